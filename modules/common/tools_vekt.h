#pragma once
// Small text and date helpers.
#include "modcommon_export.h"
#include "f_DateUtils.h"

#include <QChar>
#include <QString>

MODCOMMON_EXPORT QString ReplicateChar(QChar c, int count);                      // "" for count <= 0
MODCOMMON_EXPORT QString LeftPadStr(const QString& text, int length, QChar c);  // unchanged when already long enough
int YearOfDate(TDateTime d);
