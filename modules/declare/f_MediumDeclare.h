#pragma once
// Media declaration: each open declaration written as one sealed zip package for hand-in, the
// multi-month runs of the back-entry page, and the names of the packages.
//
// A package's declaration files are the files of the exchange's declaration-file builders
// (business/exchange), named with the batch's time stamp; the summary files are written here.
// Zip and seal go through the one packing routine (PackAndSealFiles). A declaration counts as
// exported only once its package is written and sealed; on any failure nothing is left at the
// package path and its SBZB row is as before.
#include "harlox_export.h"
#include "Palvere.h"
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

class TDeclarePresenter;

// Report kinds of a package, as bits.
enum TMediumKind : int {
    mkAgent = 0x1,
    mkTaxpayers = 0x2,
    mkReport = 0x4,
    mkForeigners = 0x2000,
    mkShares = 0x10000,
};

// The kind bit of a table name of the declaration page's list (0 for none).
int MediumKindOfTable(const QString& tableName);
// Adds the taxpayer and foreigner files when rows are still to be declared.
void AddRequiredKinds(const QString& agent, int& kinds);
// "SB06_" + number + "_" + type + count ("00") + certificate part + verification code + ".zip"
// in `folder` (ending with "/").
HARLOX_EXPORT QString MediumPackageName(const QString& folder, const QString& wysbh, int sblx, int sbcs);
// The name a package is written under: with certificate type "0007" the file part becomes
// "SB06_" + "212000000000" + everything after its first "_".
HARLOX_EXPORT QString AdjustPackageName(const QString& fileName);

// The build of the declaration data has a record of the same name; this one is the declaration's.
namespace mediumdeclare {
// The batch of one package, shared by its writers.
struct TShareMemRec {
    TRunState Run;     // the agent and accounting month the package is written in
    QString WYSBH;
    QString Message;
    bool Success = true;
    int SBLX = 0;
    int SBCS = 1;
    QString Stamp;     // "yyyyMMddhhmmsszzz" of the batch start
    QStringList Files; // declaration files of the package, full paths
    QStringList Extra; // summary files (kept in Temp/, not packed)
};
}  // namespace mediumdeclare
using mediumdeclare::TShareMemRec;

// Writes the declaration files of a package of the agent and accounting month of `run` and packs
// them into `packagePath` (already adjusted). With `progress` the writers run behind the multi-task progress window; without,
// on the calling thread. True only when the package was written and sealed; `message` holds
// the writers' notes or the reason.
HARLOX_EXPORT bool ExportMediumBatch(const TRunState& run, const QString& packagePath, int kinds, const QString& wysbh,
                                     int sblx, int sbcs, QString& message, bool progress = true);

// 申报 with the media way on the declaration page, in the page's run.
void MediumDeclare(TDeclarePresenter& page);

// The multi-month runs (back-entry mode), each started from the host. Each shows its result window.
void NetDeclareMultiMonths();
void MediumDeclareMultiMonths();
HARLOX_EXPORT void DownLoadMultiMonthsFeedback();
void MediumMultiMonthsFeedback();

// The media multi-month export of the agent of `run`: the open declarations of the back-entry
// months checked, the
// folder chosen (`chooseFolder`, false when cancelled), the months' packages packed with the
// index into the outer package. True with the outer package's path; on failure no outer
// package and no month recorded as sent. The accounting month is as before in every case.
HARLOX_EXPORT bool ExportMediumMonths(const TRunState& run, const std::function<bool(QString&)>& chooseFolder,
                                      QStringList& resultLines, QString& outerPath, bool progress = true);
