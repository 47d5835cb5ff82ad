#pragma once
// Small look helpers shared by the package's own windows (not exported to the modules).
#include <QFont>
#include <QRgb>
#include <QVariant>

class QWidget;

namespace morvidform {

// "宋体", 9 pt: the font of the package's dialogs.
QFont DialogFont();
// The host's frame background colour on the window when it sets one.
void ApplyFrameColour(QWidget* window);
// A colour of the host, or `fallback` when the host sets none.
QRgb HostColourOr(QRgb hostColour, QRgb fallback);
// Keeps the window on the interface thread's screen centre.
void CentreOnScreen(QWidget* window);
// A scripted answer of a message box as its button number (1..3): an int is the number, true
// the first button (the only one of a one-button box), false closes (3), an invalid answer
// presses the only button of a one-button box and closes a question.
int ScriptedButton(bool oneButton, const QVariant& answer);

}  // namespace morvidform
