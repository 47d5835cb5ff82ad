/*
 * Shows the certificate type page and changes the declaration password. LoadCertSettings must run
 * after construction: it reads the installation's PKI setting and either shows one fixed entry or
 * offers two, with Codes parallel to them. A pick by the user goes through cbxCertTypeChange to
 * writeChoice, which asks for permission before it changes gsPKIType, UserConfig.ini and the log.
 * The save button uses writeChoice too and then closes the page. When a choice is offered, the
 * password box is shown for code 0006, and its button sends the old and new password in one
 * exchange.
 */
#include "f_CertConfigInner.h"

#include "Kestrine.h"
#include "ModuleGlue.h"
#include "Morvid.h"
#include "Palvere.h"
#include "Tessel.h"
#include "f_HttpInvoker.h"
#include "f_Operator.h"
#include "f_SysUnit.h"

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
// A QPointer turns null by itself when the page is destroyed, which WA_DeleteOnClose brings about
// on closing, so this does not dangle.
QPointer<Tfrm_CertConfigInner> gPage;

QString entryName(const QString& code)
{
    if (code == QLatin1String("0004")) return QStringLiteral("总局加密算法");
    if (code == QLatin1String("0006")) return QStringLiteral("申报密码+总局加密算法");
    return QStringLiteral("第三方CA");
}
}  // namespace

Tfrm_CertConfigInner* NewCertConfigPage()
{
    gPage = new Tfrm_CertConfigInner();
    return gPage.data();
}

// Pads in base ten to a width of four: " 6 " gives "0006" and "12" gives "0012". Text that toInt
// refuses, such as "A1" or an empty part, comes back trimmed.
QString FourDigitCode(const QString& part)
{
    bool ok = false;
    const int n = part.trimmed().toInt(&ok);
    return ok ? QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0')) : part.trimmed();
}

Tfrm_CertConfigInner::Tfrm_CertConfigInner(QWidget* parent) : Tfrm_Custom(parent)
{
    setObjectName(QStringLiteral("frm_CertConfigInner"));
    setAttribute(Qt::WA_DeleteOnClose);
    tbtnSave = ModuleToolbar()->addAction(QStringLiteral("保存"));
    tbtnSave->setObjectName(QStringLiteral("tbtnSave"));
    tbtnClose = ModuleToolbar()->addAction(QStringLiteral("关闭"));
    tbtnClose->setObjectName(QStringLiteral("tbtnClose"));
    connect(tbtnSave, &QAction::triggered, this, [this] { tbtnSaveClick(); });
    connect(tbtnClose, &QAction::triggered, this, [this] { CloseModuleForm(this); });

    auto* body = new QWidget(this);
    auto* vl = new QVBoxLayout(body);
    auto* label1 = new QLabel(QStringLiteral("您可以在这里设置证书信息。\n您可以根据所持有的证书来源对证书的相关信息进行设置。"), body);
    label1->setObjectName(QStringLiteral("Label1"));
    vl->addWidget(label1);
    auto* row = new QHBoxLayout;
    auto* label2 = new QLabel(QStringLiteral("证书类型："), body);
    label2->setObjectName(QStringLiteral("Label2"));
    cbxCertType = new TTesselComboBox(body);
    cbxCertType->setObjectName(QStringLiteral("cbxCertType"));
    cbxCertType->setMinimumWidth(240);
    row->addWidget(label2);
    row->addWidget(cbxCertType);
    row->addStretch(1);
    vl->addLayout(row);
    gbxSettingSBMM = new QGroupBox(QStringLiteral("个税申报密码修改"), body);
    gbxSettingSBMM->setObjectName(QStringLiteral("gbxSettingSBMM"));
    gbxSettingSBMM->setMaximumWidth(520);
    auto* g = new QGridLayout(gbxSettingSBMM);
    // btnUpdatePwdClick joins the two passwords with "=", so a wider pattern must still keep that
    // sign out.
    auto* validator = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[-0-9@A-Za-z]*")), this);
    auto pwd = [&](const char* name, const QString& label, int r) {
        auto* e = new TTozzelEdit(gbxSettingSBMM);
        e->setObjectName(QLatin1String(name));
        e->setEchoMode(QLineEdit::Password);
        e->setValidator(validator);   // "=" never enters a password
        g->addWidget(new QLabel(label, gbxSettingSBMM), r, 0, Qt::AlignRight);
        g->addWidget(e, r, 1);
        auto* star = new QLabel(QStringLiteral("*"), gbxSettingSBMM);
        star->setStyleSheet(QStringLiteral("color: red;"));
        g->addWidget(star, r, 2);
        return e;
    };
    edtOldPwd = pwd("edtOldPwd", QStringLiteral("请输入原密码："), 0);
    edtNewPwd = pwd("edtNewPwd", QStringLiteral("请输入新密码："), 1);
    edtRePwd = pwd("edtRePwd", QStringLiteral("请再次输入密码："), 2);
    btnUpdatePwd = new QPushButton(QStringLiteral("修改密码"), gbxSettingSBMM);
    btnUpdatePwd->setObjectName(QStringLiteral("btnUpdatePwd"));
    g->addWidget(btnUpdatePwd, 3, 1, Qt::AlignRight);
    vl->addWidget(gbxSettingSBMM);
    vl->addStretch(1);
    PageLayout()->addWidget(body, 1);
    SetXPCtrls(this);
    // The list stays disabled until LoadCertSettings finds a choice; cbxCertTypeChange and
    // tbtnSaveClick both test this state before they write.
    cbxCertType->setEnabled(false);
    gbxSettingSBMM->setVisible(false);
    // activated fires on a pick by the user, not on setCurrentIndex, so loading the page or
    // putting back a refused choice does not lead into writeChoice again.
    connect(cbxCertType, &QComboBox::activated, this, [this](int) { cbxCertTypeChange(); });
    connect(btnUpdatePwd, &QPushButton::clicked, this, [this] { btnUpdatePwdClick(); });
}

void Tfrm_CertConfigInner::LoadCertSettings()
{
    ReadIniValueStr_Encrypt(gsAppPath + QStringLiteral("SysConfig.dat"), gsAppPath + QStringLiteral("Temp/SysConfig.dat"),
                            QStringLiteral("SysConfig"), QStringLiteral("PKIType"), QStringLiteral("0004"), PKIType);
    cbxCertType->clear();
    Codes.clear();
    // Without a bar there is one type: its entry is shown for information and Codes stays empty.
    // The default 0004 takes this branch.
    if (!PKIType.contains(QLatin1Char('|'))) {
        cbxCertType->setEnabled(false);
        cbxCertType->addItem(entryName(FourDigitCode(PKIType)));
        cbxCertType->setCurrentIndex(0);
        return;
    }
    const QString first = FourDigitCode(GetCol(PKIType, 0, QLatin1Char('|')));
    const QString second = FourDigitCode(GetCol(PKIType, 1, QLatin1Char('|')));
    // 0006 stands second whichever side of the bar it came from: "4|6" and "6|4" both give Codes
    // 0004, 0006.
    Codes << (first == QLatin1String("0006") ? second : first) << QStringLiteral("0006");
    cbxCertType->addItem(QStringLiteral("第三方CA"));
    cbxCertType->addItem(QStringLiteral("申报密码+总局加密算法"));
    cbxCertType->setEnabled(true);
    QString chosen;
    ReadIniValueStr(gsAppPath + QStringLiteral("UserConfig.ini"), QStringLiteral("SysConfig"), QStringLiteral("PKIType"),
                    QString(), chosen);
    // A missing user setting reads as the empty default and selects index 0, as does any code
    // other than 0006.
    const bool sbmm = chosen == QLatin1String("0006");
    cbxCertType->setCurrentIndex(sbmm ? 1 : 0);
    gbxSettingSBMM->setVisible(sbmm);
}

QString Tfrm_CertConfigInner::ChosenCode() const
{
    // Codes is empty while the type is fixed. Callers test isEnabled first, because an empty code
    // would differ from gsPKIType and be written as a choice.
    if (Codes.size() < 2) return QString();
    return cbxCertType->currentIndex() == 1 ? Codes[1] : Codes[0];
}

bool Tfrm_CertConfigInner::writeChoice(const QString& code)
{
    QString msg;
    // The permission is asked first, so a refusal leaves gsPKIType, the ini file and the log
    // untouched.
    if (!ManageAllowed(TManageAction::SwitchCertType, msg)) {
        InfoMsgBox(msg);
        // The list goes back to the type in force.
        cbxCertType->setCurrentIndex(gsPKIType == QLatin1String("0006") ? 1 : 0);
        gbxSettingSBMM->setVisible(gsPKIType == QLatin1String("0006"));
        return false;
    }
    gsPKIType = code;
    WriteIniValueString(GetCurSubAppPath() + QStringLiteral("UserConfig.ini"), QStringLiteral("SysConfig"),
                        QStringLiteral("PKIType"), code);
    WriteSysLog(QStringLiteral("证书类型设置为[%1]").arg(code));
    return true;
}

void Tfrm_CertConfigInner::cbxCertTypeChange()
{
    if (!cbxCertType->isEnabled()) return;
    const QString code = ChosenCode();
    // Picking the type in force again writes and logs nothing; the box is just brought in line.
    // After a refusal writeChoice has already set the box, hence the return.
    if (code != gsPKIType && !writeChoice(code)) return;
    gbxSettingSBMM->setVisible(code == QLatin1String("0006"));
}

void Tfrm_CertConfigInner::tbtnSaveClick()
{
    if (cbxCertType->isEnabled()) {
        const QString code = ChosenCode();
        // A pick was already stored by cbxCertTypeChange, so this writes when the shown entry
        // still differs from gsPKIType, for instance when the page opened on another type than the
        // one in force. The page closes after a refusal too.
        if (code != gsPKIType && writeChoice(code)) InfoMsgBox(QStringLiteral("保存成功。"));
    }
    CloseModuleForm(this);
}

void Tfrm_CertConfigInner::btnUpdatePwdClick()
{
    const QString oldPwd = edtOldPwd->text().trimmed();
    if (oldPwd.isEmpty()) {
        InfoMsgBox(QStringLiteral("原密码不能为空！"));
        edtOldPwd->setFocus();
        return;
    }
    const QString newPwd = edtNewPwd->text().trimmed();
    const QString again = edtRePwd->text().trimmed();
    if (newPwd.isEmpty()) {
        InfoMsgBox(QStringLiteral("新密码不能为空！"));
        edtNewPwd->setFocus();
        return;
    }
    if (newPwd != again) {
        InfoMsgBox(QStringLiteral("两次输入的新申报密码不一致！\r\n请重新输入。"));
        edtNewPwd->clear();
        edtRePwd->clear();
        edtNewPwd->setFocus();
        return;
    }
    // text carries the request out and the answer back: "old=new" goes in, and after a successful
    // exchange the same variable holds the code compared below.
    QString text = oldPwd + QStringLiteral("=") + newPwd;
    if (!HttpCom(6029, text, QString(), QString(), TRunState::Current())) {
        InfoMsgBox(QStringLiteral("申报密码修改失败。"));
        return;
    }
    if (text == QLatin1String("0")) InfoMsgBox(QStringLiteral("申报密码修改成功。"));
    else if (text == QLatin1String("1")) InfoMsgBox(QStringLiteral("申报密码修改失败。"));
    else if (text == QLatin1String("2")) InfoMsgBox(QStringLiteral("验证原申报密码不正确。"));
}
