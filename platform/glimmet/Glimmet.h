#pragma once
// Glimmet, the balloon-tip program, running inside the process. A started program owns one
// command window (a winmsg window of class "TPUTILWINDOW") and one tip window. Sponsors talk to
// it only through messages:
//   plain 9472             probe: answered 9999
//   WM_COPYDATA 9477       registers a sponsor window (text: its handle)
//   WM_COPYDATA 9473       configuration, a pair text (Interval, PNGFile, CloseBtnVisible,
//                          CloseBtnLeft, CloseBtnTop, TipFontColor, SponsorHandle,
//                          HideOnClick: 1 = a mouse press anywhere but on the tip hides it, ...)
//   WM_COPYDATA 9475       the sponsor window about to show a tip (text: its handle)
//   WM_COPYDATA 9474       shows a tip (SponsorHandle, TipText, Left, Top)
//   WM_COPYDATA 9476       hides the tip shown for a sponsor (text: its handle)
//   WM_COPYDATA 9478       unregisters a sponsor window; the program ends with its last sponsor
// Every command is answered 1 once taken. A program started for a sponsor reports its command
// window to it by WM_COPYDATA 5377 (the handle as decimal text).
//
// Pair texts: entries "name=value" joined by ";"; inside a value "=" travels as "&eq%" and ";"
// as "&lim%".
#include "glimmet_export.h"
#include <QList>
#include <QString>
#include <cstdint>

class QWidget;

namespace Glimmet {

constexpr unsigned kProbe = 9472;
constexpr intptr_t kProbeAnswer = 9999;
constexpr intptr_t kConfigure = 9473;
constexpr intptr_t kShowTip = 9474;
constexpr intptr_t kSponsorHandle = 9475;
constexpr intptr_t kHideTip = 9476;
constexpr intptr_t kRegister = 9477;
constexpr intptr_t kUnregister = 9478;
constexpr intptr_t kProgramWindow = 5377;   // program -> sponsor
const QString kCommandWindowClass = QStringLiteral("TPUTILWINDOW");

// ---- Pair texts ----
// The unescaped value of the first entry of that name (compared exactly) whose value is not
// empty; empty when there is none.
GLIMMET_EXPORT QString GetCfgValue(const QString& text, const QString& name);
// The text with the entry's value replaced (the whole text then rebuilt with a ";" after every
// entry) or, when the name is new, the entry appended after a ";" (none added when the text
// already ends with one). An empty text becomes the one entry.
GLIMMET_EXPORT QString SetCfgValue(const QString& text, const QString& name, const QString& value);
// The field of that 0-based index ("" past the last).
GLIMMET_EXPORT QString GetTextField(const QString& text, int index, QChar separator);
GLIMMET_EXPORT int CountChar(const QString& text, QChar c);

// ---- The program ----
// The name a program is started under unless another is given.
const QString kProgramName = QStringLiteral("Glimmet");
// Whether `fileName` (a file name or path, with or without ".exe") names the program `name`:
// compared without letter case.
bool ProgramNamed(const QString& name, const QString& fileName);
// Starts a program under the name with its command-line parameters
// (" SponsorHandle=<handle>;"): its command window is registered and, when the parameters name
// a sponsor window, reported to it (5377). True when started.
GLIMMET_EXPORT bool StartProgram(const QString& parameters, const QString& name = kProgramName);
// The command windows of the running programs of that name (every program with an empty
// name), oldest first.
GLIMMET_EXPORT QList<intptr_t> ProgramWindows(const QString& fileName = QString());
// Ends the running programs of that name (every program with an empty name); their windows go.
// True when one was running.
GLIMMET_EXPORT bool TerminatePrograms(const QString& fileName = QString());

// What a running program shows, for the one whose command window is given (tests and the
// screenshot look at it): its tip window (null when that program has none) and the sponsors
// registered with it.
GLIMMET_EXPORT QWidget* TipWindow(intptr_t commandWindow);
GLIMMET_EXPORT QList<intptr_t> Sponsors(intptr_t commandWindow);

}  // namespace Glimmet
