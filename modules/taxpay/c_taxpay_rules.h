#pragma once
// What the payment flow and its dialogs read in the database, without their widgets: the
// declaration-state check, the agent's open rectification order, the two checks of what is to be
// paid, the penalty documents of an order and its overdue rows, the agent's payment methods and
// tax accounts, and the months and rows of the payment history.
//
// The agent, the month and the order number are handed in; nothing here reads the run's globals.
// Every value is bound. A read that fails answers false (or its failure result) and leaves one
// line in the diagnostic log with the statement and the database's error, nothing for the
// operator (callers show their own texts). Everything here runs on the interface thread.
#include "nurrel_export.h"

#include "Rembow.h" // TReportData: rows as texts with the names of their fields

#include <QList>
#include <QString>
#include <QStringList>

// ---- The flow's checks ----------------------------------------------------------------------

// Results of the two checks of what is to be paid.
enum TPayCheck : int { pcFound = 0, pcNone = 1, pcFailed = 999 };

// True when payment may go on; false with the message to show. Looks at the agent's latest
// declaration of the month (by declaration time, then number).
NURREL_EXPORT bool CheckDeclarationState(const QString& agent, const QString& month, QString& message);
// The order number of the agent's first open rectification order (ascending WYSBH), or empty.
NURREL_EXPORT QString GetOpenRectifyOrder(const QString& agent);
// pcFound: an open penalty notification of the agent exists for the order number; pcNone: none
// (or no order); pcFailed: the read failed.
NURREL_EXPORT int CheckOpenPenaltyNotice(const QString& agent, const QString& order, QString& message);
// pcFound: the agent has unpaid payment rows (JKZT 0 or 2); pcNone: none; pcFailed: read failed.
NURREL_EXPORT int CheckUnpaidTax(const QString& agent, QString& message);

// ---- The penalty documents of an order --------------------------------------------------------

// The head of a penalty document as stored.
struct TPenaltyHead {
    QString Office; // SWJG_MC
    QString Fine; // FJ
    QString Number; // WSBH_CFGZS of the notification, WSBH_CFJDS of the decision
    QString Date; // FSRQ_CFGZS / FSRQ_CFJDS
    QString FineInCapitals; // FJ_CN (the notification)
    QString LegalBasis; // FLYJ (the decision)
};

// The latest notification of the order (an earlier version kept several); found false when the
// order has none.
NURREL_EXPORT bool ReadPenaltyNotification(
    const QString& agent, const QString& order, bool& found, TPenaltyHead& head);
// The correction deadline GZQX of the order's latest rectification notice; found false when none.
NURREL_EXPORT bool ReadRectifyDeadline(const QString& agent, const QString& order, bool& found, QString& deadline);
// The decision the fine to pay comes from (the JKMXXX fine row's BZ), else the order's latest one;
// found false when the order has none.
NURREL_EXPORT bool ReadPenaltyDecision(const QString& agent, const QString& order, bool& found, TPenaltyHead& head);
// The order's overdue declarations (YQMXXX) in NBBH order, every column as its text. `rows` is
// left as it was when the read fails.
NURREL_EXPORT bool ReadOverdueRows(const QString& agent, const QString& order, TReportData& rows);

// ---- The payment dialog ---------------------------------------------------------------------

// The agent's payment methods (JKFSMC), each once, in order.
NURREL_EXPORT bool ReadPaymentMethods(const QString& agent, QStringList& methods);

struct TTaxAccount {
    QString Code; // ZHDM
    QString Bank; // YHMC
};
// The agent's tax accounts in use (ZTBZ 0), the default account first.
NURREL_EXPORT bool ReadTaxAccounts(const QString& agent, QList<TTaxAccount>& accounts);

// ---- The payment history --------------------------------------------------------------------

// The income months the agent has payment rows of, in order.
NURREL_EXPORT bool ReadPaymentMonths(const QString& agent, QStringList& months);

// A payment row of the history as it is shown; the amounts are the stored texts.
struct TPaymentHistoryRow {
    QString ZSPM_DM, SKSSQ_S, SKSSQ_Z, SKSX;
    QString SJYNSE, DQJKJE;
    QString SJYJSE; // paid
    QString BCJNJE; // left to pay
    bool Paid = false; // JKZT 3
};
// The agent's payment rows of the income month, paid or not. A line whose payment the authority
// accepted (state 3) keeps the amount it was paid with as its amount to pay until the
// authority's next deduction feedback reports it: it is given paid, with that amount added to
// the paid amount (rounded to the cent, two decimals) and nothing left.
NURREL_EXPORT bool ReadMonthPaymentRows(
    const QString& agent, const QString& month, QList<TPaymentHistoryRow>& rows);
// The same rows for the month's print: every column as its stored text, but for the paid and the
// left amounts, which are those the list shows (a line paid in state 3 prints as paid, with nothing
// left). `rows` is left as it was when the read fails.
NURREL_EXPORT bool ReadMonthPaymentPrint(const QString& agent, const QString& month, TReportData& rows);
