#pragma once
// Text forms of the payment documents: the fine in Chinese financial capitals, the date of
// issue in Chinese numerals, and the periods of the lists as "YYYY-MM-DD". Pure functions; only
// the fall-backs to today's date read the clock.
#include "nurrel_export.h"
#include <QString>

// "壹拾贰圆零叁角肆分" for 12.34; "零圆" below one cent (no sign), "负" in front of a negative
// amount, no "整" at the end. Whole numbers of more than ten digits (and NaN, infinities) give
// the empty text.
NURREL_EXPORT QString AmountToChineseCapitals(double amount);

// "二〇〇八年一月二十一日" for "20080121" or "2008-01-21"; an eight-digit text that is no valid
// date gives "XXXX年XX月XX日", the empty text gives "日". Any other length counts as no valid date.
NURREL_EXPORT QString DateToChineseNumerals(const QString& text);

// "YYYYMMDD" -> "YYYY-MM-DD"; a text that is not exactly eight characters long gives today's date.
NURREL_EXPORT QString FormatDateText(const QString& text);

// Year (part 0, four characters), month (1) or day (2) of "YYYYMMDD"; a text that is not exactly
// eight characters long stands for today's date. Any other part gives the empty text.
NURREL_EXPORT QString GetDatePart(const QString& text, int part);
