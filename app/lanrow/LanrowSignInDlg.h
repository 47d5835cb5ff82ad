#pragma once
// The launcher's password dialog and the two questions asked with it: the administrator's
// password on first start and the operator's sign-in on every later start. Tests answer them
// through ScriptedAnswers instead of the dialog.
#include <QDialog>
#include <QString>

class QLineEdit;

namespace Lanrow {

// A small modal dialog with password edits: "Tfrm_Login" (operator code edtCZYDM, password
// edtMM) or "Tfrm_SetAdminPwd" (password edtMM, confirmation edtQRMM); buttons btnOK, btnCancel.
class TPasswordDlg : public QDialog {
public:
    TPasswordDlg(const QString& title, bool login, QWidget* parent = nullptr);
    QString User() const;
    QString Password() const;
    QString Again() const;

private:
    QLineEdit* user_ = nullptr;
    QLineEdit* pwd_ = nullptr;
    QLineEdit* again_ = nullptr;
};

// Asks for the administrator's password twice (ScriptedAnswers kind "Password", text
// "设置系统管理员密码": a text answer is the password typed twice). False when cancelled.
bool AskAdminPassword(QString& password);
// Asks operator and password (kind "Login", text "操作员登录": a QStringList {code, password});
// three attempts. False when cancelled or after the third wrong attempt.
bool SignIn(QString& err);

}  // namespace Lanrow
