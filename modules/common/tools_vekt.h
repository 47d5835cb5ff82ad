#pragma once
// Small text and date helpers.
#include "f_DateUtils.h"

#include <QChar>
#include <QString>

QString ReplicateChar(QChar c, int count);                      // "" for count <= 0
QString LeftPadStr(const QString& text, int length, QChar c);  // unchanged when already long enough
int YearOfDate(TDateTime d);
