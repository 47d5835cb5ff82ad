#include "PalvereUi.h"

#include "Brevan.h"
#include "Kestrine.h"
#include "KestrineHost.h"
#include "ScriptedAnswers.h"
#include "Tessel.h"
#include "f_DataVO.h"

#include <QApplication>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

// The set-up's own boxes, over the window (a test answers them as message boxes).
void setupBox(QWidget* owner, QMessageBox::Icon icon, const QString& caption, const QString& text)
{
    if (ScriptedAnswers::take(QStringLiteral("MsgBox"), caption + QStringLiteral("：") + text))
        return;
    QMessageBox box(icon, caption, text, QMessageBox::Ok, owner);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    box.exec();
}

struct FieldDef {
    const char* key;
    const char* caption;
    bool required;
    int maxLength;
};

// The agent's registration data, in the order of the window.
const FieldDef kFields[] = {
    {"KJYWRBM", "扣缴义务人编码：", true, 20},
    {"KJYWRMC", "扣缴义务人名称：", true, 100},
    {"NSRSBH", "纳税人识别号：", true, 20},
    {"ZGSWJG", "主管税务机关代码：", true, 11},
    {"ZGSWJGMC", "主管税务机关名称：", false, 100},
    {"XZQHDM", "行政区划代码：", false, 6},
    {"DJZCLX", "登记注册类型代码：", false, 3},
    {"HY", "行业代码：", false, 4},
    {"GSGBZE", "股本总额：", false, 18},
    {"FRDB", "法定代表人：", false, 40},
    {"CWFZR", "财务负责人：", false, 40},
    {"DZ", "地址：", false, 200},
    {"YZBM", "邮政编码：", false, 6},
    {"DH", "联系电话：", false, 30},
    {"DZXX", "电子邮箱：", false, 60},
};

using Values = QMap<QString, QString>;

// The first problem of the values, or an empty text.
QString check(const Values& v)
{
    for (const FieldDef& f : kFields) {
        const QString key = QString::fromLatin1(f.key);
        const QString value = v.value(key).trimmed();
        const QString name = QString::fromUtf8(f.caption).chopped(1);
        if (f.required && value.isEmpty())
            return QStringLiteral("请输入%1！").arg(name);
        if (value.size() > f.maxLength)
            return QStringLiteral("%1不能超过%2个字符！").arg(name).arg(f.maxLength);
    }
    static const QRegularExpression code(QStringLiteral("^[0-9A-Za-z]+$"));
    const std::pair<const char*, const char*> codes[] = {
        {"KJYWRBM", "扣缴义务人编码"}, {"NSRSBH", "纳税人识别号"}, {"ZGSWJG", "主管税务机关代码"}};
    for (const auto& [key, name] : codes)
        if (!code.match(v.value(QString::fromLatin1(key)).trimmed()).hasMatch())
            return QStringLiteral("%1只能由数字和字母组成！").arg(QString::fromUtf8(name));
    const QString yzbm = v.value(QStringLiteral("YZBM")).trimmed();
    if (!yzbm.isEmpty() && !QRegularExpression(QStringLiteral("^\\d{6}$")).match(yzbm).hasMatch())
        return QStringLiteral("邮政编码应为6位数字！");
    const QString xzqh = v.value(QStringLiteral("XZQHDM")).trimmed();
    if (!xzqh.isEmpty() && !QRegularExpression(QStringLiteral("^\\d{6}$")).match(xzqh).hasMatch())
        return QStringLiteral("行政区划代码应为6位数字！");
    const QString mail = v.value(QStringLiteral("DZXX")).trimmed();
    if (!mail.isEmpty() && !QRegularExpression(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$")).match(mail).hasMatch())
        return QStringLiteral("电子邮箱格式不正确！");
    const QString gb = v.value(QStringLiteral("GSGBZE")).trimmed();
    bool ok = true;
    if (!gb.isEmpty())
        gb.toDouble(&ok);
    if (!ok)
        return QStringLiteral("股本总额必须是数字！");
    return QString();
}

// Writes the agent into the host's company records; false with a text.
bool writeAgent(const Values& v, QString& text)
{
    const QString nsrsbh = v.value(QStringLiteral("NSRSBH")).trimmed();
    const QString mc = v.value(QStringLiteral("KJYWRMC")).trimmed();
    if (!KestrineHost::HasCurrentCompany())
        KestrineHost::SetCurrentCompany(QString(), nsrsbh, mc, v.value(QStringLiteral("XZQHDM")).trimmed());
    else if (!v.value(QStringLiteral("XZQHDM")).trimmed().isEmpty())
        GetCompanyInfoVO()->setStringParameter(QStringLiteral("XZQHDM"), v.value(QStringLiteral("XZQHDM")).trimmed());
    TDataVO bag;
    for (const FieldDef& f : kFields) {
        const QString key = QString::fromLatin1(f.key);
        if (key == QLatin1String("XZQHDM"))
            continue;
        QString value = v.value(key).trimmed();
        if (key == QLatin1String("GSGBZE") && value.isEmpty())
            value = QStringLiteral("0");
        bag.setStringParameter(key, value);
    }
    bag.setStringParameter(QStringLiteral("SFSS"), v.value(QStringLiteral("SFSS"), QStringLiteral("1")));
    // Not yet in the desktop database: the tax module takes it in at its start.
    bag.setStringParameter(QStringLiteral("GXBZ"), QStringLiteral("1"));
    const QString qyid = GetCompanyInfoVO()->getStringParameter(QStringLiteral("QYID"));
    if (!CallBackToWriteQYDSXX(qyid.toUtf8().constData(), &bag)) {
        text = QStringLiteral("扣缴义务人信息保存失败，请检查工作目录是否可写！");
        return false;
    }
    text.clear();
    return true;
}

class Tfrm_AgentSetup : public QDialog {
public:
    explicit Tfrm_AgentSetup(QWidget* parent) : QDialog(parent)
    {
        setObjectName(QStringLiteral("Tfrm_AgentSetup"));
        setWindowTitle(QStringLiteral("扣缴义务人设置"));
        auto* top = new QVBoxLayout(this);
        auto* title = new QLabel(QStringLiteral("请输入扣缴义务人的登记信息（带*的为必填项）"), this);
        title->setObjectName(QStringLiteral("lblTitle"));
        top->addWidget(title);
        auto* form = new QFormLayout;
        for (const FieldDef& f : kFields) {
            auto* e = new TTozzelEdit(this);
            e->setObjectName(QStringLiteral("edt") + QString::fromLatin1(f.key));
            e->setMaxLength(f.maxLength);
            if (QString::fromLatin1(f.key) == QLatin1String("GSGBZE"))
                e->SetInputStyle(ISNumber);
            form->addRow(QString::fromUtf8(f.caption) + (f.required ? QStringLiteral("*") : QString()), e);
        }
        sfss_ = new TTesselComboBox(this);
        sfss_->setObjectName(QStringLiteral("cbxSFSS"));
        sfss_->addItems({QStringLiteral("否"), QStringLiteral("是")});
        form->addRow(QStringLiteral("是否上市公司："), sfss_);
        top->addLayout(form);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        auto* ok = new TModalSpeedButton(QStringLiteral("确定"), this);
        ok->setObjectName(QStringLiteral("btnOK"));
        auto* cancel = new TModalSpeedButton(QStringLiteral("取消"), this);
        cancel->setObjectName(QStringLiteral("btnCancel"));
        buttons->addWidget(ok);
        buttons->addWidget(cancel);
        top->addLayout(buttons);
        connect(ok, &QPushButton::clicked, this, &Tfrm_AgentSetup::save);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        SetTesselScheme(this, HostColor(gclMButtonColor), HostColor(gclMButtonColorWhenDown),
                        HostColor(gclMButtonHotTrackColor), HostColor(gclMButtonShadowColor), HostColor(gclTopBarColor));
        SetSkinSchemeCtrls(this);
        prefill();
    }

    Values values() const
    {
        Values v;
        for (const FieldDef& f : kFields)
            v.insert(QString::fromLatin1(f.key),
                     findChild<TTozzelEdit*>(QStringLiteral("edt") + QString::fromLatin1(f.key))->text());
        v.insert(QStringLiteral("SFSS"), sfss_->currentIndex() == 1 ? QStringLiteral("0") : QStringLiteral("1"));
        return v;
    }

    QString resultText;

private:
    // An agent the host already knows fills the window.
    void prefill()
    {
        TDataVO* c = GetCompanyInfoVO();
        auto* dsxx = c ? c->getObject<TDataVO>(QStringLiteral("QYDSXX")) : nullptr;
        for (const FieldDef& f : kFields) {
            const QString key = QString::fromLatin1(f.key);
            QString value = dsxx ? dsxx->getStringParameter(key) : QString();
            if (key == QLatin1String("XZQHDM") && c)
                value = c->getStringParameter(key);
            findChild<TTozzelEdit*>(QStringLiteral("edt") + key)->setText(value);
        }
        if (dsxx && dsxx->getStringParameter(QStringLiteral("SFSS")) == QLatin1String("0"))
            sfss_->setCurrentIndex(1);
    }

    void save()
    {
        const Values v = values();
        const QString problem = check(v);
        if (!problem.isEmpty()) {
            setupBox(this, QMessageBox::Warning, QStringLiteral("警告信息"), problem);
            return;
        }
        if (!writeAgent(v, resultText)) {
            setupBox(this, QMessageBox::Critical, QStringLiteral("错误信息"), resultText);
            return;
        }
        accept();
    }

    TTesselComboBox* sfss_;
};

}  // namespace

QWidget* CreateAgentSetupWindow(QWidget* parent)
{
    return new Tfrm_AgentSetup(parent);
}

bool OpenWindow(QString& text)
{
    // Tests hand the values in as a map, or "window" to drive the window itself; any other
    // answer cancels.
    auto answer = ScriptedAnswers::take(QStringLiteral("AgentSetup"), QStringLiteral("扣缴义务人设置"));
    if (answer && answer->toString() == QLatin1String("window"))
        answer.reset();
    if (answer) {
        if (answer->metaType().id() != QMetaType::QVariantMap) {
            text = QStringLiteral("扣缴义务人设置已取消！");
            return false;
        }
        Values v;
        const QVariantMap m = answer->toMap();
        for (auto it = m.begin(); it != m.end(); ++it)
            v.insert(it.key().toUpper(), it.value().toString());
        text = check(v);
        if (!text.isEmpty())
            return false;
        return writeAgent(v, text);
    }
    Tfrm_AgentSetup dlg(QApplication::activeWindow());
    if (dlg.exec() != QDialog::Accepted) {
        text = dlg.resultText.isEmpty() ? QStringLiteral("扣缴义务人设置已取消！") : dlg.resultText;
        return false;
    }
    text.clear();
    return true;
}
