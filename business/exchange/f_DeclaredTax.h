#pragma once
// What the screens that show a declaration's tax read beside its deduction feedback: the last
// deduction the declaration had before its open correction, and what 税款缴纳 paid of its tax that
// no deduction feedback has confirmed yet.
#include "morvid_export.h"
#include <QString>

// The deduction fed back for the declaration before its correction was started: the copy of its
// deduction feedback row (FKB, kind 1) that the start of the latest correction level kept. False
// (both 0) when there is none or the query fails.
MORVID_EXPORT bool DeductionBeforeCorrection(const QString& agent, const QString& wysbh, double& ynse, double& sjse);

// The tax of the declaration paid with 税款缴纳 since its last deduction feedback: the payment
// amounts of its tax lines (JKMXXX, SKSX "10") whose payment the authority accepted (JKZT 3); the
// next deduction feedback writes those lines anew. 0 when none or the query fails.
MORVID_EXPORT double PaidSinceLastDeduction(const QString& agent, const QString& wysbh);
