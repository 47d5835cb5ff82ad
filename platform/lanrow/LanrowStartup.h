#pragma once
// The start of the launcher: the working folder (made from the install image on first start),
// the desktop database, the operator's sign-in (the administrator's password is set on first
// start; there is no built-in password), the first agent's registration data, and the main
// window.
#include <QString>

class Tfrm_MainFrame;

namespace Lanrow {

// Installs the host's hooks into the runtime packages: Obrisk's messages to the user are shown
// in the host's information box (answered by ScriptedAnswers, kind "MsgBox"), on the interface
// thread even when a worker thread reports them. `Start` installs them; `Stop` removes them.
void InstallHostHooks();
void RemoveHostHooks();

// $WEXO_WORKDIR, else "run/" under the current directory; always ends with '/'.
QString WorkDir();
// <program folder>/../install when it exists, else the install image of the source tree.
QString InstallDir();

// Copies the install image into the working folder, leaving files that are there already.
// `fresh` tells whether the folder was new. False with the reason (nothing half-copied is
// reported as a working folder: a failed copy removes what it created).
bool PrepareWorkFolder(const QString& installDir, const QString& workDir, bool& fresh, QString& err);

// The operator table: true when the administrator "001" has a password.
bool AdminHasPassword(QString& err);
// Stores the administrator's password (salted PBKDF2 hash) in one transaction.
bool SetAdminPassword(const QString& password, QString& err);
// Checks operator and password against the operator table; on success the host knows the
// operator (code and name). In-use operators only.
bool VerifyOperator(const QString& code, const QString& password, QString& name, QString& err);

// Asks for the administrator's password twice (ScriptedAnswers kind "Password", text
// "设置系统管理员密码": a text answer is the password typed twice). False when cancelled.
bool AskAdminPassword(QString& password);
// Asks operator and password (kind "Login", text "操作员登录": a QStringList {code, password});
// three attempts. False when cancelled or after the third wrong attempt.
bool SignIn(QString& err);

class TLanrowApp {
public:
    TLanrowApp();
    ~TLanrowApp();
    TLanrowApp(const TLanrowApp&) = delete;
    TLanrowApp& operator=(const TLanrowApp&) = delete;

    // Runs the whole start; false with the reason (the program then ends). After a failed
    // start `Stop` (or the destructor) releases what the start had opened.
    bool Start(const QString& installDir, const QString& workDir, QString& err);
    Tfrm_MainFrame* MainFrame() const { return frame_; }
    void Stop();

private:
    Tfrm_MainFrame* frame_ = nullptr;
    bool begun_ = false;
};

}  // namespace Lanrow
