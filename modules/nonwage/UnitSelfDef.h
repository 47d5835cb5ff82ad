#pragma once
// Sabrel's business unit: the rows of the non-wage income items (table FGZXJB, category 12) and
// of the restricted-share transfers (table XSGZRSDB, category 22), the item table that drives
// every per-item rule, the tax through Vashel, the month and taxpayer look-ups, the imports
// (tab text and workbooks) and the text exports.
//
// Every operation works in the run its caller hands it (the agent, the accounting and income
// months, the mode) or in the agent or month it is given; none reads the host's run state.
// Outside values reach SQL as bound parameters.
#include "sabrel_export.h"
#include "Dorneth.h"
#include "Palvere.h"
#include "f_Currency.h"
#include "f_DateUtils.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <vector>

class QWidget;
class QAbstractButton;

// The gauge an import or an export moves over its rows: the page's shows a progress window.
class TNonWageProgress {
public:
    virtual ~TNonWageProgress() = default;
    // The run begins: the window's caption and business name, and the number of rows.
    virtual void Begin(const QString& caption, const QString& business, int count) = 0;
    virtual void Step(const QString& prompt, int position) = 0;
    // The run is over, done or not.
    virtual void End() = 0;
};

// ---- Item table ------------------------------------------------------------------------------

// The amount the donation ceiling is 30 % of; the taxable income is that amount less the allowed
// donation (except the shareholder group of 0701, whose taxable income is half the income).
enum class TNonWageBase {
    IncomeLessFeesAndDeduction,   // SRE − YXKCSF − FYKCBZ
    IncomeLessDeduction,          // SRE − FYKCBZ
    IncomeLessFees,               // SRE − YXKCSF
    Income                        // SRE
};
enum class TNonWageRate {
    Engine,       // rate, quick deduction and tax from the tax engine
    Agreement,    // the engine's, or an agreement rate of document 1005 for foreign taxpayers
    RentChoice    // 20 % from the engine or 10 % (residential lease)
};
enum class TNonWageHint { None, InsuranceAgent, Shareholder };

struct TNonWageItem {
    QString Code;
    QString Name;
    int Position;              // place in the dialog's item list (1-based)
    bool KeepsFees;            // YXKCSF may be entered / stays
    bool KeepsRelief;          // JMSE may be entered / stays
    bool FeeDeduction;         // 800 up to 4000, else 20 %
    TNonWageBase Base;
    TNonWageRate Rate;
    bool ShareholderHalf;      // the listed-company shareholder group is taxed on half the income
    TNonWageHint Hint;
    int DialogHeight;
};

// The eight items in their list order.
const std::vector<TNonWageItem>& NonWageItems();
// The item of a code, nullptr for any other text.
const TNonWageItem* NonWageItem(const QString& code);
// Position 1..8, or 255 for any other text.
SABREL_EXPORT int GetSdxmIndex(const QString& code);

// ---- ID types --------------------------------------------------------------------------------

void GetZZLXName(int code, QString& name);
SABREL_EXPORT QString GetZZLXName(int code);
SABREL_EXPORT int GetZZLXCode(const QString& text);

// ---- Item lists of document 1001 -------------------------------------------------------------

// The documents below are the agent's (or the shared ones where it has none).
extern QStringList glsSdxmdm;
extern QStringList glsSdxmmc;
extern Currency gcXSFZGED;            // per-occasion limit of deductible repair costs (1016)
SABREL_EXPORT void LoadSdxmLists(const QString& agent);
void LoadZHCSLimits(const QString& agent);
QStringList GetAgreementRates(const QString& agent);   // document 1005, percentages as texts
void GetSdxmCode(const QString& text, QString& code);
SABREL_EXPORT QString GetSdxmCode(const QString& text);
void GetSdxmName(const QString& code, QString& name);
QString GetSdxmName(const QString& code);

// ---- Rows ------------------------------------------------------------------------------------

struct TRec_FGZXJ {
    int ID = 0;
    QString KJYWRBM, XM;
    int ZZLX = -1;
    QString ZZHM, GZDW, SDXM;
    TDateTime QSRQ = 0, ZZRQ = 0;
    QString FFYF;
    Currency SRE, YXKCSF, FYKCBZ, SJJZE, ZYKCJZE, YNSSDE, SL, SSKCS, YNSE, JMSE, SJYNSE;
    int XDSL = -1;
    QString WYSBH;
    int GXBZ = -1;
    int CBBZ = 0;
    bool Valid = false;
    QString ZCYF;
    Currency YSBSRE, CBYNSE;
    int ZCID = 0;
};
using TArrayFGZXJ = std::vector<TRec_FGZXJ>;

struct TRec_XSGZR {
    QString KJYWRBM, XM;
    int ZZLX = -1;
    QString ZZHM, GZDW, SDXM;
    TDateTime QSRQ = 0, ZZRQ = 0;
    QString FFYF, ZQZH, GPMC, GPDM;
    Currency MGJSJG;
    int ZRGS = 0;
    Currency SJZRSRE, XSGYZ, HLSF, YZSFHJ, YNSSDE, SL, YNSE, JMSE, YSBSRE, CBYNSE;
    int CBBZ = 0;
    Currency SJYNSE;
    QString WYSBH;
    int GXBZ = -1;
    QString ZCYF;
    int ID = 0;
    int ZCID = 0;
    Currency SSKCS;
    bool Accepted = false;
};
using TArrayXSGZR = std::vector<TRec_XSGZR>;

// Field capacities in GBK bytes.
inline constexpr int kLenKJYWRBM = 20, kLenXM = 100, kLenZZHM = 32, kLenGZDW = 80, kLenSDXM = 4, kLenZQZH = 20,
                     kLenGPMC = 40, kLenGPDM = 6;

// Amount limit of imports: 999999999.99.
inline constexpr qint64 kImportAmountLimitUnits = 9999999999900LL;

// A new row of the run's mode (CBBZ), dated today.
SABREL_EXPORT void InitFGZXJRow(const TRunState& run, TRec_FGZXJ& row);
void CopyFGZXJRow(const TRec_FGZXJ& src, TRec_FGZXJ& dst);
void ClearFGZXJAmounts(TRec_FGZXJ& row);
SABREL_EXPORT void InitXSGZRRow(const TRunState& run, TRec_XSGZR& row);
void CopyXSGZRRow(const TRec_XSGZR& src, TRec_XSGZR& dst);
void ClearXSGZRShareFields(TRec_XSGZR& row);

// List state of the non-wage list page.
extern QString gsLastListSQL;
extern TDBParams gLastListParams;
extern bool gbListPaged;
extern TDataDivPageProp gListPageProp;

// Filters of a list query.
struct TNonWageFilter {
    QString Name;
    QString Item;      // item name or code (non-wage)
    QString Account;   // securities account (restricted shares)
    int ZZLX = -1;
    QString ZZHM;
};

// The lists, stores and deletes work on the rows of the run's agent, income month and mode; a
// stored row is marked with the run's working month (the later of its accounting and income
// months).
// The rows of the list: the month's rows with the filter, or again those of the last list
// statement when `listSql` is given (in pages when the list is paged).
bool QueryFGZXJList(const TRunState& run, TADOQuery& query, TArrayFGZXJ& rows, QString& message,
                    const QString& listSql, const TNonWageFilter& filter);
bool LoadFGZXJRows(const TRunState& run, TADOQuery& query, TArrayFGZXJ& rows, QString& message,
                   const TNonWageFilter& filter = {});
// A row's values in the list's column order; `listForm` for a row read from the table (the
// correction's income as declared plus the change, the self-check id), else an imported one.
QVariantList FGZXJRowValues(const TRunState& run, const TRec_FGZXJ& row, bool listForm);
SABREL_EXPORT bool InsertFGZXJRow(const TRunState& run, TADOQuery& query, const TRec_FGZXJ& row, QString& message,
                                  int mode);
SABREL_EXPORT bool UpdateFGZXJRow(const TRunState& run, TADOQuery& query, int id, const QString& agent,
                                  QString& message, const TRec_FGZXJ& row);
bool DeleteFGZXJRows(const TRunState& run, TADOQuery& query, const QStringList& ids, QString& message);
// The declared row (mode 0) of the run's income month the correction row corrects.
bool LoadDeclaredFGZXJRow(const TRunState& run, TRec_FGZXJ& row);

bool LoadXSGZRRows(const TRunState& run, TADOQuery& query, TArrayXSGZR& rows, QString& message);
bool QueryXSGZRList(const TRunState& run, TADOQuery& query, TArrayXSGZR& rows, QString& message,
                    const TNonWageFilter& filter);
// A row's values in the list's column order, the self-check id with `withZcid`.
QVariantList XSGZRRowValues(const TRec_XSGZR& row, bool withZcid);
SABREL_EXPORT bool InsertXSGZRRow(const TRunState& run, TADOQuery& query, const TRec_XSGZR& row, QString& message,
                                  bool fromImport);
SABREL_EXPORT bool UpdateXSGZRRow(const TRunState& run, TADOQuery& query, int id, const QString& agent,
                                  const TRec_XSGZR& row, QString& message);
bool DeleteXSGZRRows(const TRunState& run, TADOQuery& query, const QStringList& ids, QString& message);
bool LoadDeclaredXSGZRRow(const TRunState& run, TRec_XSGZR& row);

// The grid columns of the two lists (column catalogue of the pages).
struct TTreeListColumn;
QList<TTreeListColumn> FGZXJColumns();
QList<TTreeListColumn> XSGZRColumns();

// ---- Rules -----------------------------------------------------------------------------------

// Hands document 1002 of the agent to the tax engine (once per import or dialog).
SABREL_EXPORT bool LoadTaxFormulas(const QString& agent);
// One look-up of the engine for the income month: rate (percent), quick deduction and tax.
struct TEngineResult {
    bool Ok = false;
    Currency Rate;     // percent
    Currency Quick;
    Currency Tax;
};
TEngineResult EngineTax(const QString& month, const QString& item, Currency taxable);

// Fee deduction and donation ceiling of an item for income and fees.
Currency FeeDeduction(const TNonWageItem& item, Currency sre, Currency fees);
Currency DonationBase(const TNonWageItem& item, Currency sre, Currency fees, Currency fee);
// Taxable income before the 0 floor.
Currency TaxableIncome(const TNonWageItem& item, const TRec_FGZXJ& row);

// The tax computations look the engine up for the run's income month; an agreement rate is
// checked against the run's agent's document 1005.
SABREL_EXPORT void CalcFGZXJDeduction(TRec_FGZXJ& row);
SABREL_EXPORT bool CalcFGZXJTax(const TRunState& run, TRec_FGZXJ& row, const QString& prefix, QStringList& messages);
// The same with the messages' prefix made only when one is written (an import line's look-up).
bool CalcFGZXJTax(const TRunState& run, TRec_FGZXJ& row, const std::function<QString()>& prefix, QStringList& messages);
bool CheckAgreementRate(const QString& agent, TRec_FGZXJ& row, QStringList& messages);
bool IsForeignTaxpayer(const TRec_FGZXJ& row);
bool IsForeignTaxpayerNo(const QString& agent, int zzlx, const QString& zzhm);

// False, the row untouched, when price × shares is past what the income column takes.
SABREL_EXPORT bool CalcXSGZRRow(const TRunState& run, TRec_XSGZR& row);

// The input dialog's computation of a non-wage row while the amounts are typed.
struct TFGZXJInput {
    TRec_FGZXJ Row;              // SDXM, ZZLX, SRE, YXKCSF, SJJZE, ZYKCJZE, JMSE, YSBSRE, CBYNSE, SL (chosen)
    bool AgreementList = false;  // the rate list holds agreement rates
    bool Shareholder = false;    // the shareholder-group box is checked
    // Results.
    Currency DonationLimit;
    bool AllowedEnabled = false;
    QStringList Rates;           // the rate list ("%.2f"); empty: unchanged
    bool RateEnabled = false;
    Currency StdRate;            // the engine's rate (0601, 0701)
};
// Fee deduction and allowed donation (the amounts changed).
void CalcFGZXJDonation(TFGZXJInput& in);
// Taxable income, rate list, quick deduction, tax and actual tax.
void CalcFGZXJInput(const TRunState& run, TFGZXJInput& in);

// True when rows of the run's income month may be added, changed and deleted.
bool IsMonthEditable(const TRunState& run, TADOQuery& query);
bool IsMonthDeclarationKnown(const QString& agent, const QString& month, const QString& accountantMonth);
// The income period lies in the income month `month`.
SABREL_EXPORT bool CheckIncomePeriod(const QString& month, TDateTime start, TDateTime end, QString& message);
SABREL_EXPORT void NormalizeDateText(const QString& text, QString& dateText);
bool ImportStrToDate(const QString& text, TDateTime& date);

// The taxpayer of the run's agent in force in its income month.
void GetTaxpayerNameUnit(const TRunState& run, TADOQuery& query, int zzlx, const QString& zzhm, QString& unit,
                         QString& name);
bool IsTaxpayerRegistered(const TRunState& run, int zzlx, const QString& zzhm);
bool XSGZRRowExists(int zzlx, const QString& zzhm, const QString& agent, const QString& stockCode,
                    const QString& month);
bool IsLettersDigits(const QString& text);

void LockDialogInputs(QWidget* dialog, bool allowed, QAbstractButton* saveButton);

// ---- Files -----------------------------------------------------------------------------------

struct TBtxx {
    QString KJYWRBM, KJYWRMC, SWDJZH, FFYF, SBRQ, WJLX, FILEVERSION;
};
// The head of a file of the run's agent and income month, dated today.
SABREL_EXPORT TBtxx MakeFileHeader(const TRunState& run);

bool ReadFGZXJImportRule(QStringList& rule, int kind);
bool ReadXSGZRImportRule(QStringList& rule, int kind);
int GetRuleColumn(const QString& caption, const QStringList& rule);
// Reads a workbook or a text file into tab-joined lines (blank lines kept out by the callers); a
// workbook's cells of the columns the rule maps are taken as the imports take them (the first
// line passed over when it is a title line).
bool ReadImportLines(const QString& file, int kind, const QString& caption, QStringList& lines, QString& message,
                     const QStringList& rule = {}, bool titleLine = false);

// The imports store the rows for the run's agent, income month and mode and hand the file's rows
// to `stored` once they are committed, the stored ones marked (Valid, Accepted); a null `stored`
// or `progress` is not used.
SABREL_EXPORT bool ImportFGZXJ(const TRunState& run, TADOQuery& query, const QString& file, const TBtxx& header,
                               bool titleLine, QStringList& results, int kind, QString& message, TArrayFGZXJ* stored,
                               TNonWageProgress* progress = nullptr);
SABREL_EXPORT bool ImportXSGZR(const TRunState& run, TADOQuery& query, const QString& file, const TBtxx& header,
                               TArrayXSGZR* stored, QString& message, int kind, QStringList& results, bool titleLine,
                               TNonWageProgress* progress = nullptr);

bool CheckTargetWritable(const QString& folder, QString& message);
bool CheckDiskSpace(const QString& sourceFile, const QString& targetPath, QString& message);
bool CheckExportTarget(const QString& sourceFile, const QString& folder, QString& message);
// The exports write the rows of the run's agent, income month and mode.
SABREL_EXPORT bool ExportFGZXJ(const TRunState& run, TADOQuery& query, const QString& target, const TBtxx& header,
                               int kind, QString& message, TNonWageProgress* progress = nullptr);
SABREL_EXPORT bool ExportXSGZR(const TRunState& run, TADOQuery& query, const QString& target, const TBtxx& header,
                               QString& message, int kind, TNonWageProgress* progress = nullptr);
// The page's export around a writer: an existing target is confirmed (6312055), refused when
// read-only (6312050), moved aside into Temp/ and put back when the writer fails. The message
// is the writer's (or the refusal's); false when nothing was written.
SABREL_EXPORT bool ExportWithBackup(const QString& target, const std::function<bool(QString&)>& writer, QString& message,
                      bool& asked);

// ---- Test hooks --------------------------------------------------------------------------------

// Called before every write statement of the unit and before the commit of an import (sql
// "COMMIT"); returning false makes it fail as the database would.
SABREL_EXPORT void SetNonWageWriteHook(std::function<bool(const QString& sql)> hook);
bool NonWageWriteAllowed(const QString& sql);
