#pragma once
// The start of the launcher: the working folder (made from the install image on first start),
// the desktop database (made on first start, brought up to date on every start), the
// operator's sign-in (LanrowSignInDlg.h; the administrator's password is set on first start),
// the first agent's registration data, and the main window.
#include <QString>

#include <memory>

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

// Copies the install image into the working folder, leaving files that are there already; an
// upgrade script that ran on the folder's database already is not copied again. The working
// folder, its Data and Temp folders are made private to the user (0700). What a killed run left
// in Temp/ is removed, unless another client still runs on the folder (it holds Temp.lock until
// its Stop). `fresh` tells whether
// the folder had no database yet. False with the reason (nothing half-copied is reported as a
// working folder: a failed copy removes what it created).
bool PrepareWorkFolder(const QString& installDir, const QString& workDir, bool& fresh, QString& err);

class TLanrowApp {
public:
    TLanrowApp();
    ~TLanrowApp();
    TLanrowApp(const TLanrowApp&) = delete;
    TLanrowApp& operator=(const TLanrowApp&) = delete;

    // Runs the whole start; false with the reason (the program then ends). After a failed
    // start `Stop` (or the destructor) releases what the start had opened.
    bool Start(const QString& installDir, const QString& workDir, QString& err);
    // The desktop database of the working folder, made or brought up to date from the install
    // image's schema and documents, with the folder's upgrade script.
    static bool OpenDatabase(const QString& installDir, const QString& workDir, QString& err);
    Tfrm_MainFrame* MainFrame() const { return frame_.get(); }
    void Stop();

private:
    std::unique_ptr<Tfrm_MainFrame> frame_;
    bool begun_ = false;
};

}  // namespace Lanrow
