/*
 * Lets the signed-in operator change its own password in a modal dialog. The constructor shows the
 * operator's code and name and offers three password boxes. Saving loads the operator afresh,
 * checks the old password against the stored hash, then the new one against its repetition and the
 * password rule, and leaves hashing and storing to TOperator. A wrong entry keeps the dialog open;
 * once a write has been tried, it closes.
 */
#include "f_OperatorUpdatePwd.h"

#include "Dorneth.h"
#include "Morvid.h"
#include "Palvere.h"
#include "Tessel.h"
#include "f_Operator.h"
#include "f_OperatorPassword.h"
#include "f_WendakCommon.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>

Tfrm_OperatorUpdatePwd::Tfrm_OperatorUpdatePwd(QWidget* parent) : Tfrm_CustomDlg(parent)
{
    setObjectName(QStringLiteral("frm_OperatorUpdatePwd"));
    auto* body = new QWidget(this);
    auto* grid = new QGridLayout(body);
    auto edit = [&](const char* name, bool password) {
        auto* e = new TTozzelEdit(body);
        e->setObjectName(QLatin1String(name));
        if (password) {
            LimitToOperatorPassword(e);
            e->setEchoMode(QLineEdit::Password);
        }
        return e;
    };
    edtUserId = edit("edtUserId", false);
    lblUserName = new QLabel(body);
    lblUserName->setObjectName(QStringLiteral("lblUserName"));
    edtOldPwd = edit("edtOldPwd", true);
    edtNewPwd = edit("edtNewPwd", true);
    edtReNewPwd = edit("edtReNewPwd", true);
    // Built from the constant, so the text follows when the limit changes.
    const QString hint = QStringLiteral("(0-%1个字符)").arg(kMaxOperatorPasswordLength);
    grid->addWidget(new QLabel(QStringLiteral("当前操作员编码："), body), 0, 0, Qt::AlignRight);
    grid->addWidget(edtUserId, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("姓名："), body), 1, 0, Qt::AlignRight);
    grid->addWidget(lblUserName, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("请输入原密码："), body), 2, 0, Qt::AlignRight);
    grid->addWidget(edtOldPwd, 2, 1);
    grid->addWidget(new QLabel(hint, body), 2, 2);
    grid->addWidget(new QLabel(QStringLiteral("请输入新密码："), body), 3, 0, Qt::AlignRight);
    grid->addWidget(edtNewPwd, 3, 1);
    grid->addWidget(new QLabel(hint, body), 3, 2);
    grid->addWidget(new QLabel(QStringLiteral("请再次输入密码："), body), 4, 0, Qt::AlignRight);
    grid->addWidget(edtReNewPwd, 4, 1);
    grid->addWidget(new QLabel(hint, body), 4, 2);
    // The empty row 5 takes up spare height, which keeps the five filled rows together at the top.
    grid->setRowStretch(5, 1);
    ClientLayout()->addWidget(body);
    sBtnSave = AddButtonBefore(this, ButtonLayout(), sBtnClose, "sBtnSave", QStringLiteral("确定"));
    sBtnClose->setText(QStringLiteral("取消"));
    connect(sBtnSave, &QPushButton::clicked, this, [this] { sBtnSaveClick(); });
    SetTitles(QStringLiteral("修改密码"), QStringLiteral("修改密码"));
    SetXPCtrls(this);
    edtUserId->setText(gsOperatorID);
    // Read-only because the save step takes the code from this box; only the signed-in operator
    // can be changed here.
    edtUserId->setReadOnly(true);
    lblUserName->setText(gsOperatorName);
    edtOldPwd->setFocus();
    resize(420, 280);
}

void Tfrm_OperatorUpdatePwd::sBtnSaveClick()
{
    TOperator op(edtUserId->text().trimmed());
    // An operator whose row is missing has no stored hash, so it fails here with the same message
    // as a wrong password.
    if (!op.VerifyPassword(edtOldPwd->text())) {
        ErrorMsgBox(GetLastErrMsg(6100001));
        edtOldPwd->clear();
        edtOldPwd->setFocus();
        return;
    }
    // A mismatch is reported first; the password rule is asked only about a text that both boxes
    // share.
    const QString problem = edtNewPwd->text() != edtReNewPwd->text() ? GetLastErrMsg(6100002)
                                                                      : OperatorPasswordProblem(edtNewPwd->text());
    if (!problem.isEmpty()) {
        WarningMsgBox(problem);
        edtNewPwd->clear();
        edtReNewPwd->clear();
        edtNewPwd->setFocus();
        return;
    }
    // Set even when the new password is empty, unlike in the modify dialog, where empty boxes keep
    // the stored one.
    op.SetPassword(edtNewPwd->text());
    QString msg;
    // The code is the signed-in operator's own, so UpdateOperator treats this as a change of its
    // own password; the name goes back as loaded.
    if (op.UpdateOperator(msg)) {
        InfoMsgBox(GetLastErrMsg(6100083));
        WriteSysLog(GetLastErrMsg(6100083));
    } else {
        WarningMsgBox(GetLastErrMsg(6100003));
        WriteSysLog(GetLastErrMsg(6100003));
    }
    done(QDialog::Accepted);
}

void ShowOperatorPwdDlg()
{
    Tfrm_OperatorUpdatePwd dlg;
    // The result is not needed: the save step has already told the operator how it went.
    RunWendakModal(dlg);
}
