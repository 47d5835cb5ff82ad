#pragma once
// Multi-month (back-entry) declarations: the upload of several past months in one exchange
// (6013), its answer, and the fetch of the months' results (6024).
//
// The declaration numbers of a run come as one text, one number a line (the exchange object's
// WYSBH). Every number reaches SQL as a bound value.
#include "morvid_export.h"
#include "f_HttpInvoker.h"

#include <QList>
#include <QString>
#include <QStringList>

// The run's declaration numbers, in the given order (blank lines skipped, each trimmed).
QStringList MultiMonthsRunList(const QString& wysbhText);

// One month of the summary document BLGJ_HJXX.XML.
struct TMultiMonthRow {
    QString FFYF;
    int NSRS = 0;
    double SRE = 0;
    double SJYNSE = 0;
};
// The month of a declaration (sbyf of its first sbzb row; "" when none). False when the read fails.
bool GetKjny(const QString& wysbh, QString& month);
// Taxpayers of the agent valid in `month`, and the declaration's income and tax totals of that
// month. False when a read fails.
MORVID_EXPORT bool GetMultiMonthFigures(
    const QString& agent, const QString& wysbh, const QString& month, TMultiMonthRow& row);
// Writes BLGJ_HJXX.XML (GBK; agent, today, one ROW per month in order) to `path`.
MORVID_EXPORT bool SaveMultiMonthSummary(
    const QString& agent, const QString& path, const QList<TMultiMonthRow>& rows, QString& message);
// "SB06_" + number + "4" + verification digit + ".zip" (bare name).
MORVID_EXPORT QString MultiMonthPackageName(const QString& wysbh);

// ---- 6013
bool UpLoadMultiMonthsSBSJ(TComBuisin& com, QString& message);
// Builds every month's package, the summary and the envelope. Marks nothing: the run is marked
// as sent only right before the post (MarkMultiMonthsSent).
bool BuildMultiMonthSBQQ(TComBuisin& com, QString& message);
// The month's outgoing files zipped and sealed with the file key into `packagePath`; the files
// are deleted either way. False, with nothing left at the path, on any failure.
bool GenZipFileSJBL(TComBuisin& com, const QString& packagePath, QString& message);
// sbbz 1, sbfk 0, no slxh for every number of the run, all or none.
bool MarkMultiMonthsSent(TComBuisin& com);
MORVID_EXPORT bool DealWithMultiMonthsSBFKXX(TComBuisin& com, QString& message);

// ---- 6024
bool DownLoadMultiMonthsFk(TComBuisin& com, QString& message);
bool BuildMultiMonthsHQFKQQ(TComBuisin& com, QString& message);
MORVID_EXPORT bool DealWithMultiMonthsFKXX(TComBuisin& com, QString& message);
