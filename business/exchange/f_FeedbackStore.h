#pragma once
// The one store of a declaration's feedback, whichever way it came: fetched or answered over the
// network (the exchange's feedback files) or taken from a media feedback package (the
// declaration module). A declaration feedback's result becomes the declaration's state in sbzb
// and sbfb, with the merges, clean-ups and restores that go with it, and the feedback is kept with
// its text record in fkb. Everything runs inside the caller's transaction; the caller commits or
// rolls back.
#include "morvid_export.h"

#include <QString>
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

// One feedback row of fkb (kind 0 declaration feedback, 1 deduction feedback) of the current
// agent: a new row, or the existing one rewritten with the new record before the earlier ones.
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
MORVID_EXPORT bool WriteFeedbackRow(const TFeedbackRow& row, const TDealFKXX& record, const QString& failed,
    QString& message);
