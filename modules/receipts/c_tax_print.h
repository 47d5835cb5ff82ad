#pragma once
// TTaxPrintProcess: the data side of the withholding tax receipts. For the current agent it lists
// the taxpayers with rows in declarations that were declared and accepted (and whose deduction
// went through) within a range of payment months, with their taxable amount, tax paid and
// receipt print state; it loads one receipt's content, writes it as an HTML page for the preview,
// prints it sheet by sheet and records printing and voiding in KJSDSBGB.SFDY.
//
// "Accepted" is one rule everywhere: the declaration's SBZB row has SBBZ = 1, SBFK = 3 and KKFK
// 1 (deducted) or 3 (no deduction needed). The month lists, the list, the list amounts, the
// receipt's content and the print marks all use it.
#include "drosk_export.h"
#include "Dorneth.h"
#include "f_DateUtils.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class TBMZDCtrl;
class TBMZDSDXM;
class TBMZDZZLX;
class TReceiptPrinter;

// The condition on an SBZB row (alias `sb`) under which its rows count for receipts.
const QString kReceiptAccepted = QStringLiteral("sb.SBBZ=1 And sb.SBFK=3 And sb.KKFK In (1,3)");

// Print states of a list row.
const QString kStatePrinted = QStringLiteral("已打印");
const QString kStateNotPrinted = QStringLiteral("未打印");
const QString kStatePartly = QStringLiteral("部分打印");

// One item line of a receipt.
struct TSKPZMX {
    QString SZ;          // tax kind, "个人所得税"
    QString SDXM;        // income item code
    double KSSL = 0;     // taxable quantity (always 0)
    double JSJE = 0;     // taxable amount
    double SL = 0;       // rate (0 when the item's rows carry different rates)
    double KCE = 0;      // deduction
    double SJJE = 0;     // tax paid
};

// The current receipt. Texts are cut to the form's byte widths (GBK).
struct TSKPZXX {
    bool Valid = false;
    QString XM;          // 100 bytes
    int ZZLX = 0;
    QString ZZHM;        // 50
    QString ZZ;          // 200
    QString DJZCLXMC;
    QString FFYFBgn;     // "YYYYMM"
    QString FFYFEnd;
    TDateTime TFRQ = 0;  // fill date
    QString KJYWRBM;     // 30
    QString KJYWRMC;     // 100
    QString KJYWRDZ;     // 200
    QString ZGSWJGMC;    // 100
    QList<TSKPZMX> Items;
};

// A print state from the list row's aggregates.
DROSK_EXPORT QString ReceiptPrintState(int hasYDY, int hasWDY, int hasCount, int dyCount);
// "YYYY年MM月", or "YYYY年MM月至YYYY年MM月" when the months differ.
DROSK_EXPORT QString GetPeriodText(const QString& begin, const QString& end);
// Reads a period text back: 1 with both months, 0 (outputs untouched) when it is no period text.
DROSK_EXPORT int SplitPeriodText(const QString& text, QString& begin, QString& end);
// Sheets of a receipt: three item lines to a sheet; 0 when the receipt is not valid.
DROSK_EXPORT int GetPageCount(const TSKPZXX& receipt);
// The detail table (and taxable-amount expression) that holds an item's rows; empty when none.
DROSK_EXPORT QString DetailTableOfItem(const QString& itemCode, QString* amountExpression = nullptr);

// Statements of the temporary list table by database type (empty for a type without one).
DROSK_EXPORT QString TempTableCreateSQL(int dbType);
// The fill of the temporary table; `condition` is " And ..." on kj.NSRXM/ZZLX/ZZHM with bound
// parameters :xm, :zzlx, :zzhm (the page's search condition), :agent, :bgn and :end.
DROSK_EXPORT QString TempTableFillSQL(int dbType, const QString& condition);

// The page's search condition and its values.
struct TReceiptCondition {
    QString Name;        // NSRXM, empty: any
    QString IdType;      // ZZLX code, empty: any
    QString IdNumber;    // ZZHM, empty: any
    QString Sql() const;             // " And kj.NSRXM=:xm ..." (empty without values)
    TDBParams Params() const;
};

class DROSK_EXPORT TTaxPrintProcess {
public:
    TTaxPrintProcess(const QString& agent, const QString& accountMonth);
    ~TTaxPrintProcess();
    TTaxPrintProcess(const TTaxPrintProcess&) = delete;
    TTaxPrintProcess& operator=(const TTaxPrintProcess&) = delete;

    // ---- Taxpayer list ----
    // Payment months with printable rows, newest first, "YYYY年MM月" one per line; empty on failure.
    void GetPrintMonths(QString& text);
    QStringList PrintMonths();
    // 0 the opened page has rows, 1 not run or failed (message set when the fill failed), 2 empty.
    // An empty list SQL starts a new search; the stored one reopens a page of it.
    int QueryPrintList(const TReceiptCondition& condition, const QString& begin, const QString& end,
                       const QString& listSQL);
    QString Message() const { return message_; }
    double RecalcListJSJE(int zzlx, const QString& zzhm, const QString& begin, const QString& end, double amount);
    bool RecreateTempTable();
    bool UpdatePrintState(const TSKPZXX& receipt, int state);

    TADOQuery& ListQuery() { return list_; }
    TDataDivPageProp PageProp;
    bool Paged = true;
    QString LastListSQL;

    // ---- Receipt content ----
    // 0 loaded, 1 taxpayer or agent missing or an error, 2 not valid, 3 no printable rows.
    int LoadReceiptData(TSKPZXX& receipt);
    void RecalcItemWithBB(const TSKPZXX& receipt, const QString& item, int rowCount, double& jsje, double& sjse,
                          double& maxSL, double& minSL, double& kce);
    void LookupDetailSL(const QString& agent, const QString& zzlx, const QString& zzhm, const QString& item,
                        const QString& ffyf, const QString& wysbh, double& ynssde, double& sl);

    // ---- HTML page ----
    // 0 written, 1 an error while building, 2 not valid, 3 the file could not be written.
    int BuildReceiptHtml(const TSKPZXX& receipt);
    // The page's text (what BuildReceiptHtml writes).
    QString ReceiptHtml(const TSKPZXX& receipt) const;
    QString HtmlFile() const { return htmlFile_; }

    // ---- One-receipt operations ----
    int PrintReceipt(const QString& zzlx, const QString& zzhm, const QString& begin, const QString& end, bool prompt,
                     QString& message, bool plain);
    int PreviewReceipt(const QString& zzlx, const QString& zzhm, const QString& begin, const QString& end,
                       QString& message);
    int CancelReceipt(const QString& zzlx, const QString& zzhm, const QString& begin, const QString& end,
                      QString& message);
    // 0 printed and marked, 1 failed, 2 not valid or without sheets, 3 cancelled by the user.
    int PrintReceiptSheets(bool prompt, QString& message, bool plain);
    // The value list of a sheet (name=value lines) as PrintReceiptSheets hands it to the renderer.
    QStringList SheetValues(int sheet);
    // The sheet laid out on the receipt form (plain: with the form's lines and labels).
    QString SheetHtml(int sheet, bool plain);

    // A batch keeps one print job open over its receipts (one prompt, one document); the job
    // ends with EndPrintBatch. A receipt of the batch is marked printed only once the job that
    // holds it has ended sound; a job that fails marks none of its receipts, and the job opened
    // after it asks for the printer again.
    void BeginPrintBatch();
    // The same, opening the job at once (the printer is asked for before anything is shown):
    // 0 open, 1 failed (message), 3 cancelled by the user.
    int BeginPrintBatch(bool plain, QString& message);
    // Ends the job and marks its receipts: false, with the message, when the job or the marking
    // failed (then none of that job's receipts is marked).
    bool EndPrintBatch();
    bool EndPrintBatch(QString& message);
    // The receipts the last batch marked printed, by ReceiptKey.
    QStringList BatchMarked() const { return marked_; }
    // The key of a receipt as the list page names it.
    static QString ReceiptKey(const QString& zzlx, const QString& zzhm, const QString& begin, const QString& end);

    TSKPZXX Receipt;                 // the current receipt (last print or preview)
    int PageCount = 0;
    QString AgentCode() const { return agent_; }
    TDateTime FillDate() const { return fillDate_; }
    void SetFillDate(TDateTime d);   // tests
    std::shared_ptr<TBMZDZZLX> IdTypes;
    std::shared_ptr<TBMZDSDXM> IncomeItems;

private:
    void setup(TSKPZXX& r, const QString& zzlx, const QString& zzhm, const QString& begin, const QString& end);
    QString itemName(const QString& code) const;
    bool openPage(const QString& sql);

    QString agent_, accountMonth_, htmlFile_, message_;
    TDateTime fillDate_ = 0;
    TADOQuery list_, rows_, lookup_;
    std::unique_ptr<TBMZDCtrl> ctrl_;
    std::unique_ptr<TReceiptPrinter> printer_;
    TDBParams listParams_;
    bool batch_ = false;
    QList<TSKPZXX> pending_; // receipts in the open job of the batch, not yet marked
    QStringList marked_;
};
