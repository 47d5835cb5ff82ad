#pragma once
// The declaration-state check and the empty build entry of the tax-data module, over the
// declaration build's process class (one process object per call).
#include "c_taxdata_build.h"

#include <QString>
#include <QStringList>

// True when the declaration of that number is declared and has no feedback yet.
bool IsDeclaredWithoutFeedback(const QString& number);
// Reads the month's declaration state through the process (with the back-entry marks that
// reading makes): true for state 3 (built and unchanged); otherwise false with 6314015 (state 1),
// 6314016 (2), 6314017 (4), 6314003 (the state could not be read) added, or nothing for another
// state. `messages` is created when null.
bool CheckState(TTaxDataBuildProcess& process, const QString& agent, const QString& month, QStringList*& messages);
// Does nothing; true.
bool EmptyBuild(TTaxDataBuildProcess& process, const QString& agent, const QString& month, int unused);
