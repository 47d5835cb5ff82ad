/*
 * Fills and left-pads text and takes years from dates; "7" padded to 3 with "0" gives "007".
 */
#include "tools_vekt.h"

#include <QDate>

QString ReplicateChar(QChar c, int count)
{
    return count <= 0 ? QString() : QString(count, c);
}

QString LeftPadStr(const QString& text, int length, QChar c)
{
    return text.size() >= length ? text : QString(length - text.size(), c) + text;
}

int YearOfDate(TDateTime d)
{
    return DateToQt(d).year();
}
