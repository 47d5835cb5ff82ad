#pragma once
// The column catalog of the detail tables and the descriptions of the ten wage-type kinds.
//
// Income code never selects "*": it asks the catalog for a table's explicit column list so that
// every query returns the columns in one fixed order. The kind descriptions drive everything that
// is the same for all wage-type kinds (list page, grid, import, export, declaration marks); the
// item's own tax rules are the only per-kind code.
#include <QList>
#include <QString>
#include <QStringList>

// ---- Catalog -------------------------------------------------------------------------------

// The catalog's column list of a table (name case-insensitive); null for a table outside it.
const QStringList* CatalogColumns(const QString& table);
// Every table of the catalog, in catalog order.
QStringList CatalogTables();

// "*" (or a prefix such as "a.*") becomes the table's catalog columns joined by ", ", each with
// the prefix; an explicit column list, or a table outside the catalog, leaves the text unchanged.
void ExpandTableColumns(const QString& table, const QString& columns, QString& result);
QString ExpandTableColumns(const QString& table, const QString& columns = QStringLiteral("*"));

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
};

// Everything the generic page, process and import code need to know about one wage-type kind.
struct TIncomeKindDesc {
    int kindNo;              // TIncomeKindNo
    QString itemCode;        // income item "0101"
    QString table;           // detail table "ZCGZXJMXB"
    QString recordName;      // "TRec_ZCGZXJ"
    QString title;           // "正常工资薪金收入明细表" (dialogs, progress, operation log)
    int category;            // declaration category marked changed on every change
    QString ruleKey;         // import rule key in section DRXXGZ ("ZCGZXJ")
    QString headerKind;      // WJLX of the file header; empty: no export
    QString report;          // report template under the working folder
    QString helpPage;        // help page number ("6303")
    QString funcCode;        // function code of the menu entry
    QString showEntry;       // exported show entry ("ShowIncomeNormal")
    QString pageClass;       // "Tfrm_income_normal"
    QString processClass;    // "TIncomeNomalProcess"
    bool importPrompt;       // imports through the wizard's source step (else straight to mapping)
    QList<TKindColumn> columns;  // grid columns in node-value order
};

// The ten wage-type kinds, in menu order (0101, 0102, 0103, 0104, 0106 … 0111).
const QList<TIncomeKindDesc>& IncomeKinds();
// Look-ups; null when unknown.
const TIncomeKindDesc* IncomeKindByNo(int kindNo);
const TIncomeKindDesc* IncomeKindByItem(const QString& itemCode);
const TIncomeKindDesc* IncomeKindByTable(const QString& table);
const TIncomeKindDesc* IncomeKindByTitle(const QString& title);
