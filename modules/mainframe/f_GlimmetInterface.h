#pragma once
// The connection to the balloon-tip program (Glimmet): the sponsor keeps a message window of its
// own, finds a running program (its command window answers 9472 with 9999) or starts one (which
// reports its command window by 5377), and sends it its commands as WM_COPYDATA messages. The
// sponsor lives in the sub-application bag under "WexoBalloon", where the tip routine of every
// module finds it.
#include "quenda_export.h"
#include "BalloonTip.h"
#include "Glimmet.h"
#include "WinMsg.h"
#include "f_DataVO.h"

#include <QObject>
#include <QString>
#include <cstdint>

namespace Quenda {

using Glimmet::CountChar;
using Glimmet::GetCfgValue;
using Glimmet::GetTextField;
using Glimmet::SetCfgValue;

class QUENDA_EXPORT TBalloonCmdSponsor : public TObject, public TBalloonSponsorLink, public TWinMsgHandler {
public:
    TBalloonCmdSponsor(const QString& programPath, const QString& picturePath);
    ~TBalloonCmdSponsor() override;

    void Connect();
    void OnProgramWindow(const QString& text);
    // The sponsor window's procedure: 5377 tells the program's command window.
    void HandleWinMessage(TWinMessage& msg) override;

    bool Connected() const override { return connected_; }
    void SendConfig(const QString& config) override;     // 9473
    void SendSponsorHandle() override;                    // 9475
    void ShowTip(const QString& text, int left, int top) override;   // 9474
    void HideTip() override;                                          // 9476
    // The message's answer, or 99 when no window is known (nothing is sent).
    static intptr_t SendCommand(intptr_t window, intptr_t code, const QString& text);

    // A command window of the running program, or 0.
    static intptr_t FindRunningProgram(const QString& fileName);
    static bool KillProcess(const QString& path);

    intptr_t SponsorWindow() const { return sponsorWindow_; }
    intptr_t ProgramWindow() const { return programWindow_; }
    QString ProgramPath() const { return programPath_; }
    QString PicturePath() const { return picturePath_; }

private:
    bool connected_ = false;
    intptr_t sponsorWindow_ = 0;
    intptr_t programWindow_ = 0;
    QString programPath_;
    QString picturePath_;
    QObject window_;
};

// The program runs inside the process: it is always there.
QUENDA_EXPORT QString BalloonProgramPath();
// Creates the sponsor (when "ShowBalloon" of SysConfig.dat is "1") and stores it in the bag.
QUENDA_EXPORT void StartBalloonSponsor();
// Deletes the bag entry and with it the sponsor, once.
QUENDA_EXPORT void FreeBalloonSponsor();

}  // namespace Quenda
