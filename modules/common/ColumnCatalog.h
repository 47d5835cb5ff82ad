#pragma once
// The column catalog of the detail tables and the descriptions of the ten wage-type kinds.
//
// Income code never selects "*": it asks the catalog for a table's explicit column list so that
// every query returns the columns in one fixed order. The kind descriptions drive everything that
// is the same for all wage-type kinds (list page, grid, import, export, declaration marks); the
// item's own tax rules are the only per-kind code.
#include "modcommon_export.h"
#include "modcommon_rules_export.h"
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class TIncomeKindRules;

// ---- Catalog -------------------------------------------------------------------------------
//
// The catalog is the one source of a detail table's columns: their order (the business package's
// column list, f_DetailColumns.h, which the exchange's change copies share), their types and the
// longest text each holds. The record layouts (IncomeRecords.h) take their fields from it, the
// generic readers and writers (RecordIO.h) and the rules' writers their column lists; a test
// keeps it in step with the database schema.

enum class FieldType { Text, Int, Float, Date };

// One column of a catalog table. maxLen: the longest text in GBK bytes (0 = unlimited or not a text).
struct TCatalogColumn {
    QString name;
    FieldType type = FieldType::Float;
    int maxLen = 0;
};

// The catalog's column list of a table (name case-insensitive); null for a table outside it.
MODCOMMON_EXPORT const QStringList* CatalogColumns(const QString& table);
// The same with the columns' types and lengths; null for a table outside the catalog. The types
// follow the column names: the short texts KJYWRBM 20, GH 20, XM 100, ZZHM 40, SDXM 4, FFYF 6,
// ZCYF 6 (of any length in WJRYXJMXB), WYSBH 40, GJ 3 and the currency codes BZ1 to BZ4 (and BZ) 3;
// the integers ZZLX, SYGS, DYTS, GZNX, GDYFS, FTYFS, CBBZ, GXBZ, ZFLX; the dates QSRQ, ZZRQ; every
// other column a number. (Meaningful for the detail tables that have row records.)
MODCOMMON_EXPORT const QList<TCatalogColumn>* CatalogColumnDefs(const QString& table);
// Every table of the catalog, in catalog order.
MODCOMMON_EXPORT QStringList CatalogTables();
// The columns a rewrite of a stored detail row sets, in catalog order: every column but the
// row's identity and period (KJYWRBM, GH, XM, ZZLX, ZZHM, SDXM, QSRQ, ZZRQ, FFYF), the entry
// month ZCYF and the row ids (ID, ZCID). The key column CBBZ is set too (to the same value).
MODCOMMON_EXPORT QStringList CatalogUpdateColumns(const QString& table);

// "*" (or a prefix such as "a.*") becomes the table's catalog columns joined by ", ", each with
// the prefix; an explicit column list, or a table outside the catalog, leaves the text unchanged.
void ExpandTableColumns(const QString& table, const QString& columns, QString& result);
MODCOMMON_EXPORT QString ExpandTableColumns(const QString& table, const QString& columns = QStringLiteral("*"));

// ---- Kind descriptions ---------------------------------------------------------------------

// Kind numbers of the detail tables (month check, column edit, dependent rows, process classes).
enum TIncomeKindNo {
    kindZCGZXJ = 8,      // ZCGZXJMXB regular wages
    kindWJRYXJ = 9,      // WJRYXJMXB foreigners' wages
    kindQNYCXJJ = 10,    // QNYCXSR annual one-off bonus
    kindWZSGRSYJJ = 11,  // WZSGRSYJJB several-months bonus
    kindBFGZ = 12,       // BFGZB back pay
    kindTSHYGZXJ = 13,   // TSHYGZXJB special industries
    kindGPQQXQ = 14,     // GPQQXQSRMXB stock options
    kindNTBC = 15,       // NTBCB internal retirement
    kindJCHTBC = 16,     // JCHTBCB contract termination
    kindFGZXJ = 17,      // FGZXJB non-wage income
    kindQYNJ = 18,       // QYNJB enterprise annuity
    kindTQTX = 20,       // TQTXBTB early retirement
};

// How a grid cell of a column is edited.
enum class TColumnEdit {
    ReadOnly,         // text, read-only
    Text,             // text editor, 40 characters
    Amount,           // currency editor "#,##0.00;-#,##0.00"
    AmountReadOnly,   // the same, read-only, grey background
    Integer,          // integer editor "0"
    RateReadOnly,     // percent "0.####%", read-only
    IdType,           // ID type shown by name
};

enum class TColumnFooter { None, Sum, Count };

// One grid column of a kind's list page, in node-value order.
struct TKindColumn {
    QString objectName;   // "TLColumnYFGZ"
    QString caption;      // "应发工资"
    QString field;        // row record field ("YFGZ")
    int tag = 0;          // |tag| = the row item number passed to the computation; >100 identity;
                          // negative keeps the column out of the column chooser
    bool visible = true;
    bool fixedBand = false;  // left fixed band (the identity columns)
    TColumnEdit edit = TColumnEdit::ReadOnly;
    TColumnFooter footer = TColumnFooter::None;
    int width = 100;
    int editNo = 0;          // the number a whole-column edit names the column by (TEditColRec::ColIndex,
                             // the |tag| of the grid column picked); 0: no whole-column edit changes it
};

// Who counts as a taxpayer of a kind when a row's person is looked up, and the numbered messages
// of the look-up.
struct TKindTaxpayerLookup {
    int group = 0;               // 0 any nationality, 1 Chinese with domicile, 2 foreigner or without domicile
    bool employedOnly = true;    // only employed persons (sfgy = 1)
    int defaultMsg = 0;          // nothing to look for (and the message while looking)
    int notFoundMsg = 0;
    bool tellsDomicile = false;  // success message "0" Chinese with domicile, "1" other
    bool fillsCountry = false;   // GJ of the row filled from the register
};

// The test for an existing row of the same person and period: its message, whether the payment
// month is part of the test, and how the message names the period ("YYYY年MM月", or "YYYYMM").
struct TKindRowExists {
    int msg = 6303055;
    bool samePayMonth = true;
    bool chineseMonth = true;
};

// What a kind's edit dialog names and keeps (space-separated field lists).
struct TKindEditFields {
    QString names;      // field=component name pairs of the amount edits
    QString kept;       // what an add-mode look-up of the same person keeps of the typed row
    QString selfFixed;  // fields fixed in self-check mode
};

// The standard deduction FYKCBZ a new row of a kind starts with.
enum class TKindDeduction {
    None,         // the kind's own value (0, or what its process sets)
    Resident,     // the residents' standard deduction of the pay month
    NonResident,  // the standard deduction of foreigners and persons without domicile
};

// The numbered messages of a kind's list page and edit dialog (the regular-wage codes are the
// family's; 0 where a message has a literal text of the family's).
struct TIncomePageCodes {
    int saveAsk = 6303001;       // unsaved cell change before search, add, import, clear, close
    int pageAsk = 6305001;       // unsaved change before a page change
    int deleteAsk = 6309001;     // unsaved change before deleting rows
    int declared = 6303011;      // the month is declared (payment month text)
    int emptyAsk = 6303004;      // empty open month: import?
    int periods = 6303005;       // several periods in the pay month
    int otherPeriod = 0;         // the month's rows are of another period than the pay month (0: said not)
    int importClosed = 6303014;  // import while not editable
    int clearClosed = 6303046;   // clearing while not editable
    int clearAsk = 6303047;
    int clearFailed = 6303048;
    int clearDone = 6303049;
    int noSelection = 0;         // delete without a row chosen
    int askOne = 0;              // delete one person's row? (ID type and number)
    int askMany = 0;             // delete n rows?
    int doneOne = 0;             // one person's row deleted (ID type and number)
    int deletedSome = 6309009;   // not all selected rows deleted
    int deletedMany = 6309008;
    int exportEmpty = 6303035;
    int exportTitle = 6303036;
    int fileMissing = 6303031;   // the import file does not exist
    int fileType = 6303032;      // the import file is no text file or workbook
    int importErrors = 6303033;  // caption of an import's refused rows (month); 0: "导入<month>的<subject>数据"
    int importErrorsTitle = 6303034;
    int importTitle = 0;         // title of a straight import's file chooser; 0: "导入<subject>数据"
    int importText = 0;          // what a straight import's text mapping names
    int copyDone = 6303018;
    int zeroDone = 6303023;
    int zeroFailed = 6303024;
    // The edit dialog's refusals of the kinds entered for the pay month alone.
    int zeroIncome = 0;          // the income is 0 (0: TKindOnceDialog::zeroText)
    int noId = 0;                // no work or ID number
    int exists = 0;              // the person's row exists already (ID type and number)
};

// What the edit dialog of a one-off kind does beyond the family's dialog.
struct TKindOnceDialog {
    const char* extraInputs = "";     // fields typed besides the grid's editable columns
    const char* selfCheckOnly = "";   // fields editable in self-check mode only
    const char* deductionCombo = "";  // the drop-down the standard deduction FYKCBZ is picked in; "" none
    bool pickedMonths = false;        // the prescribed months GDYFS are picked from a list
    bool pickedRate = false;          // the rate and the period are picked (periods before 2010), and the
                                      // page does not close while a taxable row has no rate
    bool alwaysLooksUp = false;       // leaving the work number or the name always looks the person up
    bool savesAsShown = false;        // a new row is stored as last computed, not computed again
    bool selfCheckNeedsDeclared = false;  // a new self-check row is saved only over a declared row
    int wageMsg = 0;                  // a new row needs the person's regular wage of the month: the
                                      // numbered message of its refusal; 0 the wage is not used
    bool wageRequired = false;        // without a usable wage row the dialog closes (a zero wage is taken)
    const char* income = "";          // the amount a row must have (not 0) to be saved; "" none
    const char* zeroText = "";        // the literal text for a 0 income when TIncomePageCodes::zeroIncome is 0
    int domicile = 0;                 // look-ups: 1 Chinese with domicile, 0 any
    bool allTaxpayers = false;        // look-ups take any active taxpayer of the month, employed or not
    bool checkOnSave = false;         // the save checks every item of the computed row
};

// What each one-off kind's process adds to the family.
struct TKindOneOff {
    int existsMsg = 0;         // numbered message of a row that exists already
    const char* ones = "";     // counts that start at 1 (the divisor of the kind's computation)
    bool standardDeduction = false;  // FYKCBZ starts at the residents' standard deduction (else 0)
    const char* declared = ""; // columns taken from the declared row, besides the identity and period
    const char* tax = "";      // the tax column SJYNSE is derived from
    const char* less = "";     // columns SJYNSE is further reduced by
};

// How the declaration build takes a kind's rows into the withholding report KJSDSBGB.
struct TKindBuild {
    QString caption;       // the kind in the build's messages ("正常薪金明细表")
    QString progress;      // the progress text while the kind is built
    int deleteStep = 1;    // progress steps of deleting the kind's report rows
    int copyWeight = 1;    // progress steps of copying them
    bool blocks = false;   // normal rows copied in blocks of giBlock rows
    int positionAfter = 0; // progress position after the kind; the build takes the kinds in its order
    // The report's values from the kind's columns: sre ylbx ylobx sybx zfgjj qtmssd msxmhj bzssd
    // fykcbz zykcdjze ynssde, then ynse jmse, then yxkcsy bz.
    QString income;
    QString tax;
    QString tail;
};

// What the self-examination's page shows and says of a kind, and how it imports the kind's file.
struct TKindSelfExam {
    int order = 0;                 // place in the page's list of kinds (after the taxpayers)
    const char* caption = "";      // the kind in the list and the view's caption
    int missingFile = 0, wrongExt = 0, listTitle = 0, listHeading = 0;  // numbered messages of the import
    bool successLog = false;       // a successful import is logged
    bool loadingWindow = false;    // the rows are loaded under a progress window
    bool firstDayPeriod = false;   // listed by the first day of the month as period start
    // The view's columns, a line each: caption | value column ("+Y": plus YSBSRE) | width | shown as
    // | flags | footer (f_SelfExamReport.cpp reads them).
    const char* layout = "";
    const char* title = nullptr;      // what the kind's import carries, when not its caption
    const char* addedName = nullptr;  // the grid's name of the column shown plus YSBSRE, when not its field's
};

// One item a kind's import template offers (TDrGZSZ): the column it fills, its caption (a leading
// "*" for a required item), its type ("string", "int", "float", "date") and its field number.
struct TKindImportItem {
    QString column;
    QString caption;
    QString type;
    int fieldNo = 0;
};

// One of the regular wage's deduction items that the rows computed from a wage row take (see
// TIncomeKindDesc::wageDeductions).
struct TWageDeduction {
    QString item;    // the column of the regular wage and of the dependent rows ("QTMSSD")
    QString column;  // the column of the wage row that gives it ("MSXMHJ"); empty: none, the item is 0
};

// Everything the generic page, process and import code need to know about one wage-type kind.
struct TIncomeKindDesc {
    int kindNo;              // TIncomeKindNo
    QString itemCode;        // income item "0101"
    QString table;           // detail table "ZCGZXJMXB"
    QString recordName;      // "TRec_ZCGZXJ"
    QString title;           // "正常工资薪金收入明细表" (dialogs, progress, operation log)
    int category;            // declaration category marked changed on every change
    QString incomeColumn;    // the income column stored net of YSBSRE in self-check mode ("YFGZ")
    QString ruleKey;         // import rule key in section DRXXGZ ("ZCGZXJ")
    QString headerKind;      // WJLX of the file header; empty: no export
    QString report;          // report template under the working folder
    QString helpPage;        // help page number ("6303")
    QString funcCode;        // function code of the menu entry
    QString showEntry;       // exported show entry ("ShowIncomeNormal")
    QString pageClass;       // "Tfrm_income_normal": its page's objectName, and the page class it opens
                             // when one of that name registered its forms (c_income_forms.h)
    QString processClass;    // "TIncomeNomalProcess": the process class that serves it (CreateIncomeProcess)
    bool importPrompt;       // imports through the wizard's source step (else straight to mapping)
    QList<TKindColumn> columns;  // grid columns in node-value order
    TKindTaxpayerLookup taxpayerLookup;
    TKindRowExists rowExists;
    QString importWord;      // the kind's name in the import's confirmation ("正常薪金"); empty: from the title
    QString resultWord;      // its short name in the import result's caption ("工资薪金"); empty: from the title
    // The fixed text export layout, when the export is not the grid's columns. Tokens, space
    // separated: a field (its grid caption; "FIELD=caption" names it otherwise; "FIELD~" writes
    // the number in its shortest form), "@" the income item's name under "所得项目", "#value:caption"
    // a literal value.
    QString textLayout;
    bool textTrailingTab = false;  // every field of the layout, the last too, followed by a TAB
    // The help anchors of the kind's columns, by the absolute tag of the focused column:
    // "tags=anchor" items, a tag range as "from-to".
    QString helpAnchors;
    TKindEditFields editFields;  // its edit dialog's field names and what a repeated look-up keeps
    TKindOnceDialog onceDialog;  // what the one-off kind's dialog adds
    TIncomePageCodes codes;      // the numbered messages of its page and dialog
    bool payMonthAlone = false;  // entered for the pay month alone: the page and dialog of those kinds
                                 // (one month, no paging, imports straight to the column mapping)
    TKindOneOff oneOff;          // what the one-off kind's process adds
    TKindBuild build;            // its rows in the declaration build
    TKindSelfExam selfExam;      // its place on the self-examination's page

    bool yearKind = false;         // a row covers the tax year of its pay month, not a period month
    bool pagedList = false;        // listed page by page (its table has its own paging key ID)
    bool listsWholeMonth = false;  // the month list (and the whole-month export) holds every period
                                   // of the pay month, and the month is cleared as it is listed
    bool declaredByPeriod = false;  // a self-check row's declared row is the one of its own period
                                    // (else the one of the pay month)
    TKindDeduction newRowDeduction = TKindDeduction::None;  // FYKCBZ of a new row
    bool taxFromDeclared = false;  // a self-check row takes the declared row's computed tax items too
    bool columnEditAsksMonth = false;  // a whole-column edit recomputes dependent rows only when the
                                       // month holds some (else whenever the kind has dependent kinds)
    bool typedDeduction = false;   // ocean-shipping agents type the standard deduction in the grid
    bool rowsOnPage = false;       // rows are added and deleted one by one outside self-check mode too
                                   // (and the month is cleared in self-check mode)
    int importLineMsg = 6301043;   // the heading of a refused text or workbook line of an import
    bool importPayMonthPeriod = false;  // a row's period is its pay month: a new row's the income
                                        // month, an imported line's or XML row's the file's pay month
                                        // (else the page's period month, or the period imported into,
                                        // the year kind's staying the tax year)
    bool updateKeepsNumber = false;  // rewriting a stored row leaves its declaration number (WYSBH)
    bool exportsStandardDeduction = false;  // the text export adds BZSSD ("标准扣除"), which its import needs
    bool textExport = true;        // the kind has a text and workbook export
    // The XML detail file: its element (empty: no XML file) and its ROW attributes, space separated:
    // "ATTR" an amount read back, "ATTR=COLUMN" of another column, ":form" (text, id, item, date,
    // zero, flag, country, number, integer, rate, formula, currency) its form, a trailing "-" not
    // read back. Empty: every field of the record in its natural form.
    QString xmlElement;
    QString xmlLayout;
    // The fixed layout of the whole-month export (tokens as textLayout); empty: as the kind's export.
    QString monthExportLayout;
    // A copy of an entered month into another: the columns a new row takes from its source row
    // (the rest are the new month's, or computed again), and those a copy that keeps the source's
    // computation takes as they stand.
    QStringList monthCopy;
    QStringList monthCopyAsComputed;
    // The items of the kind's import template (its ruleKey), in the order the wizard offers them.
    QList<TKindImportItem> importItems;
    // The columns of the row check's items by item number, the order a check of every item takes
    // them in: the grid columns by their |tag| (1 to 99), and the entry's own items (columns outside
    // the grid, or checked under another number than their tag).
    QMap<int, QString> checkItems;
    // For the two wage kinds: what the rows computed from one of its rows (the bonus, the internal-
    // retirement and the year rows) take besides its income column: the regular wage's deduction
    // items in their order, each with the column of this kind's row that gives it. Empty otherwise.
    QList<TWageDeduction> wageDeductions;
    // The declaration preview of the kind's rows, as its report lays them out: the fields shown, in
    // the report's order (by default the grid's identity and shown columns, then CBBZ), and the
    // fields the report reads without showing them.
    QStringList previewShown;
    QStringList previewHidden;
    // Columns a row carries for its computation only and stores as 0 (the internal-retirement row's
    // insurance, exempt items and non-taxable amount, taken from the month's wage).
    QStringList storedAsZero;

    // The kind's tax rules (computation, check, reading and writing a row, column edit, dependent
    // rows): see c_kind_rules.h. Defined by the tax rules library (modcommon_rules), so only code
    // linked with it may call this.
    MODCOMMON_RULES_EXPORT const TIncomeKindRules& rules() const;
};

// For tests: one more grid column at the end of a kind, stored in its table as the last column its
// change copies carry (AddDetailColumnForTest), changed by the whole-column edit of its `editNo`,
// the row check's item of its |tag|, taken along by a copy of an entered month when
// `monthCopy`, and offered last by the kind's import template as `importItem` says (an entry of the
// kind's import list, see ColumnCatalog.cpp; empty: not imported), and with `wageDeduction` one
// more of the regular wage's deduction items (TIncomeKindDesc::wageDeductions). Only before the
// kinds and the catalog are first read; false after.
MODCOMMON_EXPORT bool AddKindColumnForTest(int kindNo, const TKindColumn& column, bool monthCopy,
                                           const QString& importItem = QString(), bool wageDeduction = false);

// The column a whole-column edit of a kind's rows changes for the number it names the column by
// (TEditColRec::ColIndex, TKindColumn::editNo); empty when it changes none. Back pay (kindBFGZ),
// which has no kind description, has its own numbering in the catalog.
MODCOMMON_EXPORT QString ColumnEditField(int kindNo, int column);
// The column a kind's row check takes as item `item` (TIncomeKindDesc::checkItems); empty for none.
MODCOMMON_EXPORT QString CheckItemField(int kindNo, int item);

// The ten wage-type kinds, in menu order (0101, 0102, 0103, 0104, 0106 … 0111).
MODCOMMON_EXPORT const QList<TIncomeKindDesc>& IncomeKinds();
// Look-ups; null when unknown.
MODCOMMON_EXPORT const TIncomeKindDesc* IncomeKindByNo(int kindNo);
MODCOMMON_EXPORT const TIncomeKindDesc* IncomeKindByItem(const QString& itemCode);
MODCOMMON_EXPORT const TIncomeKindDesc* IncomeKindByTable(const QString& table);
MODCOMMON_EXPORT const TIncomeKindDesc* IncomeKindByTitle(const QString& title);
