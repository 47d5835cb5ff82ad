#pragma once
// Navigation balloon tips, module side. The main frame keeps the sponsor that talks to the
// outside balloon program in the sub-application bag under "WexoBalloon"; without it (the
// program is not in use) nothing happens, quietly.
#include "modcommon_export.h"
#include <QString>

// The sponsor interface the main frame stores (a TObject in the bag that also derives from this).
class MODCOMMON_EXPORT TBalloonSponsorLink {
public:
    virtual ~TBalloonSponsorLink();   // out of line: the type information lives in this library
    virtual bool Connected() const = 0;
    virtual void SendConfig(const QString& config) = 0;   // 9473
    virtual void SendSponsorHandle() = 0;                 // 9475
    virtual void ShowTip(const QString& text, int x, int y) = 0;  // 9474
    virtual void HideTip() {}                              // 9476, the tip this sponsor showed
};

const QString kBalloonEntry = QStringLiteral("WexoBalloon");

// Texts of the five tips ("" for any other number) and the configuration sent before a tip.
MODCOMMON_EXPORT QString BalloonTipText(int tip);
QString BalloonTipConfig(int tip);

// Shows tip 1..5 at the screen point. The tip goes after its interval, by its ×, by a mouse press
// anywhere else, or by HideBalloonTip.
MODCOMMON_EXPORT void ShowBalloonTip(int x, int y, int tip);
// Hides the tip shown through the sponsor, if any.
MODCOMMON_EXPORT void HideBalloonTip();

// Shows tip 1..5 beside `window`, level with `beside`: right of the window, or left of it where
// the screen has no room on the right, so that the tip covers none of the window's fields.
class QWidget;
MODCOMMON_EXPORT void ShowBalloonTipBeside(QWidget* window, QWidget* beside, int tip);
