#pragma once
// The one store of a declaration's feedback and the one store of its deduction feedback,
// whichever way they came: fetched or answered over the network (the exchange's feedback files)
// or taken from a media feedback package (the declaration module). A declaration feedback's
// result becomes the declaration's state in sbzb and sbfb, with the merges, clean-ups and
// restores that go with it; a deduction feedback's result becomes the deduction state, and its
// amounts go to the months of sbfb. Either feedback is kept with its text record in fkb.
// Everything runs inside the caller's transaction; the caller commits or rolls back.
#include "morvid_export.h"

#include <QString>
#include <QStringList>
#include <QVariant>

class TComBuisin;
class TDealFKXX;

// A declaration feedback (kind element SBFK) as its way read it.
struct TSBFKFeedback {
    QString FFYF;     // month of the feedback (BTXX)
    QString FKXX;     // the authority's text
    int SFCG = 0;     // result; a file without one reads as a failed declaration
    int SBLX = -1;    // declaration type, -1 when missing
    int SBCS = -1;    // declaration count, -1 when missing
    int SFCF = 0;     // 1: the agent is under an administrative penalty
    QString FileName; // the feedback file's name without folder
    QString FileText; // the file's text, kept after the record
};

// What the way a feedback came in does differently; the table from a result to the state is the
// same for both.
struct MORVID_EXPORT TSBFKWay {
    int FKFS = 0;                     // feedback way written to sbzb: 0 network, 1 media package
    bool Report = true;               // the operator is told each step (the network's result text);
                                      // otherwise only what failed or was left undone is told
    bool Penalty = true;              // a penalty holds the acceptance until it is handled and the
                                      // feedback fetched again (only the network can fetch again)
    bool ProcessingMarksDeclared = true; // sbzt 1 again while the authority processes; the media
                                         // import leaves the mark its declaration wrote
    bool UnknownReopens = false;      // a result outside the table reopens the declaration
    QString StateFailed;              // the state could not be written
    QString MergeFailed;              // an accepted declaration's merge or clean-up failed
    QString RowFailed;                // the feedback row could not be written
    static TSBFKWay Network();
    static TSBFKWay Media();
};

// Stores the declaration feedback of com.WYSBH (the acceptance number com.QQID when it has one).
// False with the reason added to `message`; the caller rolls back. `accepted` tells whether the
// declaration now reads accepted (sbfk 3). A void asks for the main page's reload after the
// commit (com.RefreshMainAfterCommit).
MORVID_EXPORT bool StoreSBFKFeedback(TComBuisin& com, const TSBFKFeedback& feedback, const TSBFKWay& way, QString& message,
    bool* accepted = nullptr);

// The first part of StoreSBFKFeedback, the declaration's state without the feedback row: sbzb
// and sbfb from the feedback's result, with the merges, clean-ups and restores that go with it.
// `fkxx` becomes the text the row keeps (the authority's, or what a penalty asks for); `accepted`
// as there. False with the reason added to `message`; the caller rolls back.
MORVID_EXPORT bool StoreSBFKState(TComBuisin& com, const TSBFKFeedback& feedback, const TSBFKWay& way, QString& message,
    QString& fkxx, bool* accepted = nullptr);

// A deduction feedback (kind element KKFK) as its way read it.
struct TKKFKFeedback {
    QString FFYF;        // month of the feedback (BTXX)
    int SFCG = 0;        // result; a file without one reads as a failed deduction
    int SBCS = 1;        // declaration count, as the way reads it
    QString FKXX;        // the month lines of the authority's texts
    QStringList Amounts; // "YYYYMM=due|deducted" per month, the amounts as the file writes them
    QString FilePath;    // the feedback file (its payment lines are read from it)
    QString FileText;    // the file's text, kept after the record
};

// What the way a deduction feedback came in does differently; the table from a result to the
// deduction state is the same for both.
struct MORVID_EXPORT TKKFKWay {
    int FKFS = 0;                // feedback way written to sbzb: 0 network, 1 media package
    bool Report = true;          // the operator is told each step; otherwise only what failed
                                 // or was left out is told
    int StartedKkfk = 4;         // the state of a deduction the authority has started (SFCG 2):
                                 // the network fetches its result later; a media package's
                                 // batch stays open (0) for the package with the result
    bool RowKeepsResult = false; // fkb's fkclbz holds SFCG as the file gives it, not the state
    bool MarksAccepted = false;  // the batch is written accepted with the state (sbbz 1, sbfk 3,
                                 // its months' sbzt 2), as the media package records it
    bool PaymentLines = true;    // the file's payment lines (JKMX) are stored
    QString StateFailed;         // the state or the months' amounts could not be written
    QString CleanupFailed;       // a deducted declaration's copies could not be cleared
    QString RowFailed;           // the feedback row could not be written
    static TKKFKWay Network();
    static TKKFKWay Media();
};

// Stores the deduction feedback of com.WYSBH (the acceptance number com.QQID when it has one).
// An amount that is no number or lies outside what an amount column holds is taken as 0 for the
// feedback row and leaves its month's sbfb row alone; the operator is told of it in `message`.
// False with the reason added to `message`; the caller rolls back.
MORVID_EXPORT bool StoreKKFKFeedback(TComBuisin& com, const TKKFKFeedback& feedback, const TKKFKWay& way,
    QString& message);

// An amount text of a deduction feedback as a number an amount column holds: false, with
// `value` 0, for a text that is no number (inf and NaN included) or lies outside the range.
MORVID_EXPORT bool TakeDeductionAmount(const QString& text, double& value);
// The due and deducted amount of `month` in a deduction feedback's amount list ("YYYYMM=due|
// deducted"), each 0 when missing or not taken; false when the month's entry holds an amount
// that is not taken.
MORVID_EXPORT bool DeductionAmountsOf(const QStringList& amounts, const QString& month, double& due, double& paid);
// The due and deducted amounts of the list into the sbfb rows of the agent and `wysbh`,
// each row by its month; a row whose entry is missing, holds one amount only or an amount not
// taken is left alone. False when a statement failed.
MORVID_EXPORT bool WriteDeductionMonths(const QString& agent, const QString& wysbh, const QStringList& amounts);

// One feedback row of fkb (kind 0 declaration feedback, 1 deduction feedback) of the agent: a new
// row, or the existing one rewritten with the new record before the earlier ones.
struct TFeedbackRow {
    QString WYSBH;
    int FKLB = 0;
    QString FileName; // without folder
    QString FileText;
    QString FFYF;
    int FKCLBZ = 0;
    QVariant YNSE, SJSE; // kind 1: due and deducted; null leaves a stored row's amounts
};
// False with "查询反馈表信息出错！" or `failed` added to `message`.
MORVID_EXPORT bool WriteFeedbackRow(const QString& agent, const TFeedbackRow& row, const TDealFKXX& record,
    const QString& failed, QString& message);
