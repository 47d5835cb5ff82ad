/*
 * Asks for passwords in a modal dialog and repeats the question until it is answered, cancelled or
 * used up. AskAdminPassword checks a new password with CheckNewPassword and hands it back without
 * storing it; SignIn passes code and password to VerifyOperator, which sets the current operator.
 * Both try ScriptedAnswers first and open the dialog only when it has no answer.
 */
#include "LanrowSignInDlg.h"

#include "LanrowOperators.h"

#include "Fendry.h"
#include "MegMain.h"
#include "ScriptedAnswers.h"
#include "f_OperatorPassword.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace Lanrow {

// `login` chooses the fields: the code edit exists only for sign-in, the confirmation only for a
// new password. The other pointer stays null, and its accessor then returns an empty string.
TPasswordDlg::TPasswordDlg(const QString& title, bool login, QWidget* parent) : QDialog(parent)
{
    setObjectName(login ? QStringLiteral("Tfrm_Login") : QStringLiteral("Tfrm_SetAdminPwd"));
    setWindowTitle(title);
    auto* v = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    if (login) {
        user_ = new QLineEdit(this);
        user_->setObjectName(QStringLiteral("edtCZYDM"));
        user_->setMaxLength(10);
        user_->setText(kAdminCode);
        form->addRow(QStringLiteral("操作员代码："), user_);
    } else {
        auto* hint = new QLabel(QStringLiteral("首次使用，请设置系统管理员（001）的密码（0-20个字符）："), this);
        v->addWidget(hint);
    }
    pwd_ = new QLineEdit(this);
    pwd_->setObjectName(QStringLiteral("edtMM"));
    pwd_->setEchoMode(QLineEdit::Password);
    LimitToOperatorPassword(pwd_);
    form->addRow(QStringLiteral("密码："), pwd_);
    if (!login) {
        again_ = new QLineEdit(this);
        again_->setObjectName(QStringLiteral("edtQRMM"));
        again_->setEchoMode(QLineEdit::Password);
        LimitToOperatorPassword(again_);
        form->addRow(QStringLiteral("确认密码："), again_);
    }
    v->addLayout(form);
    auto* h = new QHBoxLayout;
    h->addStretch();
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    h->addWidget(ok);
    h->addWidget(cancel);
    v->addLayout(h);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The code is already filled in with the administrator's, so typing can start at the password.
    if (login)
        pwd_->setFocus();
}

QString TPasswordDlg::User() const { return user_ ? user_->text().trimmed() : QString(); }
QString TPasswordDlg::Password() const { return pwd_->text(); }
QString TPasswordDlg::Again() const { return again_ ? again_->text() : QString(); }

bool AskAdminPassword(QString& password)
{
    for (;;) {
        QString p, again;
        if (auto answer = ScriptedAnswers::take(QStringLiteral("Password"), QStringLiteral("设置系统管理员密码"))) {
            // A null string stands for cancelling, while an empty one goes on to the check as an
            // empty password.
            if (!answer->isValid() || answer->toString().isNull())
                return false;
            p = again = answer->toString();
        } else {
            TPasswordDlg dlg(QStringLiteral("设置系统管理员密码"), false);
            if (dlg.exec() != QDialog::Accepted)
                return false;
            p = dlg.Password();
            again = dlg.Again();
        }
        // `password` is written only once the check passes; a refused entry by hand brings up a
        // fresh dialog.
        const QString problem = CheckNewPassword(p, again);
        if (problem.isEmpty()) {
            password = p;
            return true;
        }
        Message::WarningMsgBox(problem);
        if (ScriptedAnswers::enabled())
            return false;   // a scripted run does not loop on a refused password
    }
}

// The return value decides: after a success on the second attempt `err` still holds the text of
// the first refusal.
bool SignIn(QString& err)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        QString code, pwd;
        if (auto answer = ScriptedAnswers::take(QStringLiteral("Login"), QStringLiteral("操作员登录"))) {
            const QStringList parts = answer->toStringList();
            // Anything but exactly two parts, code and password, counts as cancelled and ends the
            // sign-in at once.
            if (parts.size() != 2) {
                err = QStringLiteral("操作员取消了登录。");
                return false;
            }
            code = parts[0];
            pwd = parts[1];
        } else {
            // The dialog is made anew for each attempt, so the code is back at the administrator's
            // and the password is empty.
            TPasswordDlg dlg(QStringLiteral("操作员登录"), true);
            if (dlg.exec() != QDialog::Accepted) {
                err = QStringLiteral("操作员取消了登录。");
                return false;
            }
            code = dlg.User();
            pwd = dlg.Password();
        }
        QString name;
        if (VerifyOperator(code, pwd, name, err))
            return true;
        // The UTF-8 buffer is a temporary that lives until the end of this statement, long enough
        // for the call.
        Error("1", (QStringLiteral("操作员") + code + QStringLiteral("登录失败")).toUtf8().constData());
        Message::ErrorMsgBox(err);
    }
    // Replaces the last attempt's reason, which has already been shown.
    err = QStringLiteral("密码连续三次错误，系统将退出！");
    return false;
}

}  // namespace Lanrow
