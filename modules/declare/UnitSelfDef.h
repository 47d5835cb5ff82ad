#pragma once
// Batches of the declaration module: a declaration sent by the agent is one SBZB row per agent and
// declaration number, with its categories in SBCB and its months in SBFB. Here: the refusals and
// the transaction of a media feedback package's declaration and deduction feedback (both are
// stored by the exchange's stores, as a network feedback is, with the media package's way), the
// multi-month (back-entry) feedback,
// recording a media declaration, and the questions the declaration page asks about batches.
//
// Statements take their outside values through bound parameters. The stores run as one
// transaction each: a refusal or a failed write leaves the database as it was.
#include "harlox_export.h"
#include <QDateTime>
#include <functional>
#include <QString>
#include <QStringList>

namespace pugi {
class xml_node;
}
struct TRunState;

// The state written into a batch.
struct TFKInfor {
    QString WYSBH;
    int SBFK = 0;
    int KKFK = 0;
    int SBBZ = 0;
    int FKFS = 0;
};

// Declaration feedback (the SBFK element of a feedback file), for the agent and up to the
// accounting month of `run`. False with the reason added to
// `messages`; `month` becomes FFYF of the feedback on success. A feedback already stored as
// accepted is not stored again; its re-import only finishes the taxpayers' declared marks that
// it finds not done (true, and told).
HARLOX_EXPORT bool SaveSBFKFeedback(const TRunState& run, const pugi::xml_node& sbfk, const QString& file, QStringList& messages, QString& month);
// Called right after a declaration feedback's store is committed (unset: nothing).
extern HARLOX_EXPORT std::function<void()> OnFeedbackStored;
// Deduction feedback (the KKFK element). Same contract.
HARLOX_EXPORT bool SaveDeductFeedback(const TRunState& run, const pugi::xml_node& kkfk, const QString& file, QStringList& messages, QString& month);
// Multi-month feedback files (root BLGJ_FKXX); SB_HEAD.xml of the package is skipped.
HARLOX_EXPORT bool ImportMultiMonthFeedback(const QString& agent, const QStringList& files, QStringList& messages);

// Writes the declaration state of a media feedback, as the one store of a declaration feedback
// writes it (StoreSBFKState), in one transaction; `message` stays empty on success, else it
// holds the reason ("写申报总表数据失败!").
bool WriteBatchState(const TRunState& run, const TFKInfor& state, QString& message);
// Records a media declaration (sent flag, send time, send way) on the batch and its months in
// one transaction; message on failure.
HARLOX_EXPORT bool MarkBatchDeclared(const TRunState& run, const QString& wysbh, int sbbz, const QDateTime& sendTime, QString& message,
                                     int sendWay);
// Called between the batch's and its months' marks of MarkBatchDeclared (unset: nothing).
extern HARLOX_EXPORT std::function<void()> OnBatchDeclaredHalfway;

// The state text of a batch of `agent`; `text` is left as it was for a batch without
// row or an unknown combination.
HARLOX_EXPORT void BatchStatusText(const QString& agent, const QString& wysbh, bool failedFlag, QString& text);
QString BatchStatusText(const QString& agent, const QString& wysbh, bool failedFlag);
// Open batches of a month list (mode 0: not through for the media ways, 1: for the network).
bool BatchListForMonths(const QString& agent, QStringList& months, int mode, bool failedFlag, QStringList& statuses, QStringList& numbers,
                        QString& message);

bool CheckFeedbackAllowed(const QString& wysbh, QStringList& messages);
bool CheckFeedbackExists(const QString& wysbh, QStringList& messages, bool& exists);

HARLOX_EXPORT bool HasDeclaredBatch(const QString& agent, QString& message);
HARLOX_EXPORT bool HasChangedCategories(const QStringList& numbers);
HARLOX_EXPORT bool DeclarationHasCategory(int category, const QString& wysbh);
bool BatchExists(const QString& wysbh);
bool HasFeedbackRow(const QString& agent, const QString& wysbh);
bool IsBatchAccepted(const QString& agent, const QString& wysbh);

int GetBatchSBFK(const QString& agent, const QString& wysbh, const QString& month);
bool GetBatchTypeAndCount(int& type, int& count, const QString& agent, const QString& wysbh, const QString& month);
bool UpdateBatchTypeAndCount(const QString& agent, const QString& wysbh, const QString& month);
bool BatchTypeAndCountMatch(const QString& agent, const QString& wysbh, int type, int count);
bool SetSBFBState(const QString& agent, const QString& wysbh, int sbbz, int sbfk);

// Deduction amounts of a KKFK element's XML text: lines "YYYYMM=due|paid" in `list`, and the
// two amounts of `month`.
bool ReadDeductAmounts(const QString& xml, const QString& month, double& amount1, QStringList& list,
                       double& amount2);
HARLOX_EXPORT void ReadDeductMessages(const QString& xml, QString& text);
// The months' amounts into sbfb of the run's agent, as the one store of a deduction feedback
// writes them (WriteDeductionMonths).
bool UpdateSBFBAmounts(const TRunState& run, const QString& month, const QString& wysbh, const QStringList& list);

// Change marks: the agent's row, and the batch's taxpayer rows.
bool ResetAgentChangeFlag(const QString& agent);
bool ResetTaxpayerChangeFlags(const QString& wysbh, const QString& agent);

bool AddUniqueText(QStringList& list, const QString& text);
void QuotedList(const QStringList& list, QString& text);
void MonthInClause(const QStringList& list, QString& text);
