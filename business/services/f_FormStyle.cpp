/*
 * Small helpers that give the dialogs one font, the host's colours and a centred position, and
 * turn a scripted answer into a button number.
 */
#include "f_FormStyle.h"

#include "Yarrel.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace morvidform {

QFont DialogFont()
{
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(12);
    return f;
}

void ApplyFrameColour(QWidget* window)
{
    if (window && IsHostColor(gcFrameBackGroudColor()))
        SetWidgetBackColor(window, gcFrameBackGroudColor());
}

QRgb HostColourOr(QRgb hostColour, QRgb fallback)
{
    return IsHostColor(hostColour) ? hostColour : fallback;
}

void CentreOnScreen(QWidget* window)
{
    if (!window)
        return;
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The size must settle first, because the move below halves the window's width and height.
    window->adjustSize();
    const QRect r = screen->availableGeometry();
    window->move(r.center() - QPoint(window->width() / 2, window->height() / 2));
}

int ScriptedButton(bool oneButton, const QVariant& answer)
{
    if (!answer.isValid())
        return oneButton ? 2 : 3;
    // Tested before toInt, which would turn true into 1; a one-button box needs 2, its only
    // button.
    if (answer.typeId() == QMetaType::Bool)
        return answer.toBool() ? (oneButton ? 2 : 1) : 3;
    bool ok = false;
    const int n = answer.toInt(&ok);
    return ok && n >= 1 && n <= 3 ? n : 3;
}

}  // namespace morvidform
