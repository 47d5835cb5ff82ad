#pragma once
// Tax payment with the authority: penalty decisions (6025), late fees (6026), the payment (6027)
// and the payment-details table JKMXXX, as the payment module uses them.
//
// The three exchanges run through the dispatcher with their action codes:
//   HttpCom(caDownLoadCFJDS, message, <declaration number of the order>, QString(), run)
//   HttpCom(caDownLoadZNJ, message, QString(), QString(), run)
//   HttpCom(caUpLoadSKJN, message, QString(), QString(), run)
// Each answers true with the result text in the message, or false with the failure text
// (an authority error block is always a failure with the authority's text). Each stores what
// its answer brings in one transaction: on failure nothing of the exchange stays.
// They run on the calling thread (a progress runner's worker) and never show a box.
#include "morvid_export.h"
#include "f_HttpInvoker.h"

#include <QList>
#include <QString>

// Payment states of JKMXXX.JKZT.
enum TJkztState : int {
    jkztToPay = 0,     // fines and late fees, to be paid
    jkztSettled = 1,   // the deduction feedback left nothing to pay
    jkztRemaining = 2, // something is left to pay
    jkztPaid = 3,      // the authority accepted the payment
};

// One row of JKMXXX.
struct TJkmxRow {
    QString WYSBH, SBBH, ZSXM_DM, ZSPM_DM, SKSSQ_S, SKSSQ_Z, SDYF, KJYWRBM, SWJG_MC, JKQX, SKSX, YHZL_DM, ZH_DM;
    double SJYNSE = 0, SJYJSE = 0, DQJKJE = 0, BCJNJE = 0;
    int ZNTS = 0;
    int JKZT = 0;
    int JGZT = 0;
    bool HasJGZT = false; // JGZT is NULL on rows the late-fee computation did not touch
};

// The payable rows (JKZT 0 or 2) of the agent, in the order the database gives them. False with
// "初始化缴款明细出错！" in `message` when the read fails (rows then empty).
MORVID_EXPORT bool ReadPayableRows(const QString& agent, QList<TJkmxRow>& rows, QString& message);

// Whether the agent has a computed late-fee row that blocks the payment (SKSX "40" with JGZT 1).
// False with "执行数据库操作失败！" in `message` when the read fails.
MORVID_EXPORT bool HasBlockingLateFee(const QString& agent, bool& blocked, QString& message);

// The amount left to pay of a deduction row and its state, in cents: payable less paid less the
// current deduction, rounded to the cent; 0 or less (overpaid) is settled (1), more is 2.
MORVID_EXPORT int PaymentStateOf(double payable, double paid, double deduction, double* toPay = nullptr);

// The payment as the payment dialog runs it: the run's agent's computed late-fee rows
// (ZSPM_DM "9900", SKSX "40") deleted and exchange 6027 run inside one transaction. A failed
// delete stops before anything is sent ("执行数据库操作失败！"); a failed exchange rolls the
// delete back with everything else. Result and message as HttpCom(caUpLoadSKJN, ...).
MORVID_EXPORT bool PayWithLateFeeCleared(QString& message, const TRunState& run);
