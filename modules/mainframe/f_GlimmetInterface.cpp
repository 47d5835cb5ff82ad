/*
 * Links the application to the balloon program through two windows: the sponsor's own, registered
 * in the constructor, and the program's, learnt either by probing in Connect or from a message
 * handled in HandleWinMessage. Commands carry a text of named values or a bare window handle and
 * go through SendCommand. connected_ gates the configuration and the showing and hiding of tips,
 * while programWindow_ decides whether anything is sent at all. StartBalloonSponsor puts the
 * object in the sub-application bag and FreeBalloonSponsor takes it out.
 */
#include "f_GlimmetInterface.h"

#include "Kestrine.h"
#include "Palvere.h"
#include "f_BusinFunc.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace Quenda {

TBalloonCmdSponsor::TBalloonCmdSponsor(const QString& programPath, const QString& picturePath)
    : programPath_(programPath), picturePath_(picturePath)
{
    window_.setObjectName(QStringLiteral("TBalloonCmdSponsor"));
    // The window is registered before Connect, because its handle is what Connect passes to the
    // program.
    sponsorWindow_ = RegisterWindow(&window_, QStringLiteral("TBalloonCmdSponsor"), this);
    if (!programPath_.isEmpty() && QFileInfo::exists(picturePath_)) {
        QCoreApplication::processEvents();
        Connect();
    }
}

TBalloonCmdSponsor::~TBalloonCmdSponsor()
{
    // With no program window SendCommand answers 99, so nothing is terminated; an answer below 1
    // from a known window counts as a failed sign-off. The sponsor window is still registered at
    // this point, as its handle goes into the message.
    if (SendCommand(programWindow_, Glimmet::kUnregister, QString::number(quintptr(sponsorWindow_))) < 1)
        KillProcess(programPath_);
    UnregisterWindow(sponsorWindow_);
}

intptr_t TBalloonCmdSponsor::FindRunningProgram(const QString& fileName)
{
    if (fileName.trimmed().isEmpty())
        return 0;
    const QList<intptr_t> windows = Glimmet::ProgramWindows(fileName.trimmed());
    return windows.isEmpty() ? 0 : windows.first();
}

bool TBalloonCmdSponsor::KillProcess(const QString& path)
{
    // only the program of that file, never every one
    if (QFileInfo(path.trimmed()).fileName().isEmpty())
        return false;
    return Glimmet::TerminatePrograms(path.trimmed());
}

void TBalloonCmdSponsor::Connect()
{
    connected_ = false;
    if (FindRunningProgram(QFileInfo(programPath_).fileName())) {
        // the command windows of the program, each followed by ";"
        QString handles;
        for (intptr_t h : Glimmet::ProgramWindows(QFileInfo(programPath_).fileName()))
            if (WindowClassName(h).compare(Glimmet::kCommandWindowClass, Qt::CaseInsensitive) == 0)
                handles += QString::number(h) + QLatin1Char(';');
        // For "100;200;" the count is 2 and fields 0 and 1 are tried; the first window that
        // answers the probe ends the loop.
        const int n = CountChar(handles, QLatin1Char(';'));
        for (int i = 0; i < n && !connected_; ++i) {
            const intptr_t h = GetTextField(handles, i, QLatin1Char(';')).toLongLong();
            if (SendMessage(h, Glimmet::kProbe, 0, 0) == Glimmet::kProbeAnswer) {
                programWindow_ = h;
                connected_ = true;
            }
        }
        if (connected_)
            SendCommand(programWindow_, Glimmet::kRegister, QString::number(quintptr(sponsorWindow_)));
        // A running program whose windows do not answer leaves the sponsor unconnected; no second
        // one is started.
        return;
    }
    // A started program counts as connected at once, but programWindow_ is filled by
    // OnProgramWindow when the report comes in; while it is 0, commands are not sent.
    if (Glimmet::StartProgram(QStringLiteral(" SponsorHandle=") + QString::number(sponsorWindow_) + QLatin1Char(';'),
                              QFileInfo(programPath_).completeBaseName()))
        connected_ = true;
}

void TBalloonCmdSponsor::OnProgramWindow(const QString& text)
{
    // Text that is no number ends the connection but keeps the earlier window handle.
    connected_ = false;
    bool ok = false;
    const intptr_t h = text.trimmed().toLongLong(&ok);
    if (!text.isEmpty() && ok) {
        programWindow_ = h;
        connected_ = true;
    }
}

void TBalloonCmdSponsor::HandleWinMessage(TWinMessage& msg)
{
    if (msg.msg == WM_COPYDATA && CopyDataCode(msg) == Glimmet::kProgramWindow) {
        OnProgramWindow(CopyDataText(msg));
        msg.result = 1;
        msg.handled = true;
    }
}

intptr_t TBalloonCmdSponsor::SendCommand(intptr_t window, intptr_t code, const QString& text)
{
    if (!window)
        return 99;
    return SendCopyData(window, 0, code, text);
}

void TBalloonCmdSponsor::SendConfig(const QString& config)
{
    if (!connected_)
        return;
    QString text = config;
    // A picture named by the caller is kept, while the sponsor's handle is overwritten in any
    // case.
    if (GetCfgValue(text, QStringLiteral("PNGFile")).isEmpty())
        text = SetCfgValue(text, QStringLiteral("PNGFile"), picturePath_);
    text = SetCfgValue(text, QStringLiteral("SponsorHandle"), QString::number(sponsorWindow_));
    SendCommand(programWindow_, Glimmet::kConfigure, text);
}

void TBalloonCmdSponsor::SendSponsorHandle()
{
    SendCommand(programWindow_, Glimmet::kSponsorHandle, QString::number(sponsorWindow_));
}

void TBalloonCmdSponsor::ShowTip(const QString& text, int left, int top)
{
    if (!connected_)
        return;
    QString t;
    t = SetCfgValue(t, QStringLiteral("SponsorHandle"), QString::number(sponsorWindow_));
    t = SetCfgValue(t, QStringLiteral("TipText"), text);
    t = SetCfgValue(t, QStringLiteral("Left"), QString::number(left));
    t = SetCfgValue(t, QStringLiteral("Top"), QString::number(top));
    SendCommand(programWindow_, Glimmet::kShowTip, t);
}

void TBalloonCmdSponsor::HideTip()
{
    if (connected_)
        SendCommand(programWindow_, Glimmet::kHideTip, QString::number(sponsorWindow_));
}

QString BalloonProgramPath()
{
    return QStringLiteral("Glimmet");
}

void StartBalloonSponsor()
{
    // A missing switch reads as "1", so the balloon is on unless it is switched off.
    if (ReadSysConfigSwitch(QStringLiteral("ShowBalloon"), QStringLiteral("1")) != QLatin1String("1"))
        return;
    TDataVO* bag = GetCurSubAppVo();
    if (!bag)
        return;
    bag->setObjectParameter(kBalloonEntry,
                            new TBalloonCmdSponsor(BalloonProgramPath(), gsAppPath + QStringLiteral("Image/wexoBalloon.png")));
}

void FreeBalloonSponsor()
{
    TDataVO* bag = GetCurSubAppVo();
    // A second call finds no entry and does nothing.
    if (bag && bag->getObjectParameter(kBalloonEntry, nullptr))
        bag->delParameter(kBalloonEntry);
}

}  // namespace Quenda
