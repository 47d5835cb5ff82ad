#pragma once
// The authority's feedback packages read from disk: the single-month package (declaration and
// deduction feedback, foreign-personnel changes, notices) and the multi-month package of the
// back-entry months, and the notices they may carry.
//
// An import unpacks into a folder of its own under Temp/ (decrypted copies too) and removes it
// afterwards; the chosen package is never changed. An entry name that is absolute or climbs out
// with ".." refuses the whole package (6405002) before anything is written. The imports touch no
// widget and run on a worker: the notices found are handed over afterwards, on the interface
// thread (ApplyNoticeHandOver).
#include "harlox_export.h"
#include "Noviel.h"

#include <QString>
#include <QStringList>

struct TRunState;

// What a notice run leaves for the interface thread.
struct TNoticeHandOver {
    TNovielNoticeList Notices;
    QString NewestTime; // the newest notice package stamp seen
    bool Handed = false;
};

// The notice module's library: Modules/libnoviel.so of the host folder (and, for a host that
// keeps its modules beside the program, the host's module path). Empty when it is missing.
HARLOX_EXPORT QString NovielModuleFile();

// The notices package "TZGGXX.zip": new notices unpacked below the sub-application folder and
// listed in `handOver`. True also when there is nothing new or the notice module is missing;
// false with `error` only when the package cannot be unpacked. Notices without content or with
// an unsafe id or file name are skipped with a line in `log`.
HARLOX_EXPORT bool ImportNotices(const QString& packagePath, QString& error, TNoticeHandOver& handOver, QStringList& log);
// Hands the notices to the notice module, tells the main window (1318) and writes the cookie.
HARLOX_EXPORT void ApplyNoticeHandOver(const TNoticeHandOver& handOver);

// The declaration type and count in a single-month feedback name match the stored batch.
bool CheckFeedbackFileName(const QString& file);
// The XML files of the list (".xml" in any case, SB_HEAD.xml left out): declaration feedback
// first, then deduction feedback, then foreign-personnel changes; the rest drops out.
void OrderFeedbackFiles(QStringList& files);

// Imports a single-month feedback package for the agent and accounting month of `run`. `month` becomes the month of the last stored
// feedback; notices go to `notices` (skipped when null).
HARLOX_EXPORT bool ImportFeedbackPackage(const TRunState& run, const QString& file, QStringList& messages, QString& month, TNoticeHandOver* notices);
// Imports a multi-month feedback package of `agent`.
HARLOX_EXPORT bool ImportMultiMonthPackage(const QString& agent, const QString& file, QStringList& messages);
