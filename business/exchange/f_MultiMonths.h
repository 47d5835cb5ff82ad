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

namespace pugi {
class xml_node;
}

// ---- The month result rule, one for both ways: the network's answers (6013, 6024) and the
// media's feedback import.

// One ROW of a result file's RECORDS.
struct TMultiMonthResult {
    int SFCG = 0; // the result code; "11": the month failed
    QString SFCGText;
    QString FFYF; // the month, "YYYYMM"
    QString MES; // the reason of a failed month
};
// The ROW elements of RECORDS in document order (other children are skipped). False at a row
// whose SFCG is no whole number or whose FFYF is no month: such a file is refused whole.
MORVID_EXPORT bool ReadMultiMonthResults(const pugi::xml_node& records, QList<TMultiMonthResult>& rows);
// Applies the rows inside the caller's transaction: each failed month adds its line ("YYYY年MM月
// 处理失败，原因： " and the reason) to `failures`; each month before `firstMonth` (the first month
// declared through the system, gsFirstSBYF) takes its result in the agent's sbzb rows whose sbfk
// is not 10 (sbbz 0 when failed, else 1; sbfk the code; the operator; `fkfs` the feedback way:
// 0 network, 1 media); later months are left. False when a statement fails (`refusal` empty: the
// caller names the failure), and, before anything is written, when `firstMonth` is no month: then
// no month can be told a back-entry month, and `refusal` says so.
MORVID_EXPORT bool ApplyMultiMonthResults(const QString& agent, const QString& firstMonth, int fkfs,
    const QList<TMultiMonthResult>& rows, QStringList& failures, QString& refusal);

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
