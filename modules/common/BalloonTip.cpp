/*
 * Shows and hides a balloon tip through a sponsor object that is looked up afresh in the current
 * sub-application's bag on every call, so no pointer to it is kept between calls. ShowBalloonTip
 * sends the configuration, then the sponsor handle, then the text and its screen point.
 * ShowBalloonTipBeside works out that point from the two widgets, the picture's size and the free
 * screen area, and passes it on.
 */
#include "BalloonTip.h"

#include "Kestrine.h"
#include "Palvere.h"
#include "f_DataVO.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <algorithm>

QString BalloonTipText(int tip)
{
    switch (tip) {
    case 1: return QStringLiteral(" 纳税人信息可在配套工具箱\r\n中批量修改");
    case 2: return QStringLiteral(" 可在工具箱中将15位号码\r\n转换成18位");
    case 3: return QStringLiteral(" 可在工具箱的数据清理模\r\n块中隐藏非正常状态的纳税人");
    case 4: return QStringLiteral(" 使用配套的工资导入工具\r\n可以方便地导入工资数据");
    case 5: return QStringLiteral(" 配套工具箱可以帮助您\r\n清理数据");
    default: return QString();
    }
}

namespace {
QString tipPicture(int tip)
{
    return gsAppPath + (tip == 3 ? QStringLiteral("Image/wexoBalloon1.png") : QStringLiteral("Image/wexoBalloon.png"));
}
}  // namespace

QString BalloonTipConfig(int tip)
{
    const QString picture = tipPicture(tip);
    return QStringLiteral("Interval=10000;DisturbVisible=0;DisturbBkColor=;DisturbLeft=;DisturbTop=;DisturbTag=NavigationTip;"
                          "CloseBtnVisible=1;CloseBtnLeft=145;CloseBtnTop=6;UserCfgFile=;PNGFile=%1;TipFontColor=$0008523f;"
                          "HideOnClick=1")
        .arg(picture);
}

namespace {
TBalloonSponsorLink* connectedSponsor()
{
    TDataVO* bag = GetCurSubAppVo();
    if (!bag) return nullptr;
    // An entry of another type makes the cast null, which counts as no sponsor.
    auto* sponsor = dynamic_cast<TBalloonSponsorLink*>(bag->getObjectParameter(kBalloonEntry, nullptr));
    return sponsor && sponsor->Connected() ? sponsor : nullptr;
}
}  // namespace

void HideBalloonTip()
{
    if (TBalloonSponsorLink* sponsor = connectedSponsor()) sponsor->HideTip();
}

void ShowBalloonTip(int x, int y, int tip)
{
    TBalloonSponsorLink* sponsor = connectedSponsor();
    if (!sponsor) return;
    sponsor->SendConfig(BalloonTipConfig(tip));
    const QString text = BalloonTipText(tip);
    sponsor->SendSponsorHandle();
    sponsor->ShowTip(text, x, y);
}

TBalloonSponsorLink::~TBalloonSponsorLink() = default;

void ShowBalloonTipBeside(QWidget* window, QWidget* beside, int tip)
{
    if (!window || !beside) return;
    QSize size = QPixmap(tipPicture(tip)).size();
    if (size.isEmpty()) size = QSize(220, 90);   // the tip's own size without its picture
    const QRect frame = window->frameGeometry();
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const int gap = 4;
    // QRect::right() is left + width - 1, hence the added 1: a frame at 100, 400 wide, puts the
    // tip at 504.
    int x = frame.right() + 1 + gap;
    if (x + size.width() > room.right() + 1 && frame.left() - gap - size.width() >= room.left())
        x = frame.left() - gap - size.width();
    const int middle = beside->mapToGlobal(QPoint(0, beside->height() / 2)).y();
    // The inner max keeps clamp's upper bound from falling below its lower one, which would be
    // undefined; a tip taller than the screen starts at its top.
    const int y = std::clamp(middle - size.height() / 2, room.top(), std::max(room.top(), room.bottom() + 1 - size.height()));
    ShowBalloonTip(x, y, tip);
}
