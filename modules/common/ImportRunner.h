#pragma once
// Reading import files (tab-separated text, .xlsx and .xls workbooks) and running an import of
// detail rows by the column rule of a template: every row is converted and checked, the faulty
// rows are listed together (one message each) and the good rows are written, only when the
// operator confirms, in one transaction.
#include "modcommon_export.h"
#include "ExcelBook.h"
#include "ImportRules.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// A file's rows as cell texts.
class TImportRowSource {
public:
    virtual ~TImportRowSource() = default;
    virtual int RowCount() const = 0;
    virtual QStringList Row(int index) const = 0;
};

// How an import takes a file column: not at all, as its cells show their values, or as the
// digits of an ID number.
enum class TImportColumnUse { Skip, Value, IdNumber };
using TImportColumnUses = std::function<TImportColumnUse(int column)>;   // column 0-based

// The columns a rule maps items to (its ID number item 证照号码 as digits).
MODCOMMON_EXPORT TImportColumnUses RuleColumnUses(const TDrGZSZ& rule);
// The columns of a list of item captions, one per file column ("不导入" or empty: not taken).
MODCOMMON_EXPORT TImportColumnUses CaptionColumnUses(const QStringList& captions);

// Takes the cells of a workbook as an import takes its rows: rows holding nothing and (with
// `titleLine`) the first other row are passed over, as every import passes them over; in each
// other row, a cell of a column `use` takes must hold a value to take. False with the reader's
// sentence naming the first cell that does not (an error value, a formula never calculated, an ID
// number held as a number that has lost digits; see TakeWorkbookCell); an ID number held as a
// number of up to 15 digits is written into `sheet.rows` as its digits.
MODCOMMON_EXPORT bool TakeImportCells(TWorkbookSheet& sheet, const QString& file, bool titleLine,
                                      const TImportColumnUses& use, QString& problem);

// Opens a file by its extension: ".txt" (and anything else) as tab-separated text, ".xls" and
// ".xlsx" as workbooks (first sheet, displayed texts, its cells taken by TakeImportCells when
// `use` is given). Null with a message when the file is missing, unreadable, not a workbook, has
// a cell the import takes without a value, or is empty.
MODCOMMON_EXPORT std::unique_ptr<TImportRowSource> OpenImportRows(const QString& file, QString& msg, bool titleLine = false,
                                                                  const TImportColumnUses& use = {});
MODCOMMON_EXPORT bool IsWorkbookFile(const QString& file);
// Reads the first sheet of a workbook for an import (its cells taken by TakeImportCells when `use`
// is given). False with the message 6300010 (missing), 6300016 (not a workbook, damaged or a cell
// without a value, with the reader's reason) or 6300014 (no values).
MODCOMMON_EXPORT bool ReadImportWorkbook(const QString& file, TWorkbookSheet& sheet, QString& msg,
                        const TWorkbookReadOptions& options = {}, bool titleLine = false,
                        const TImportColumnUses& use = {});

struct TImportReport {
    int Total = 0;          // data rows read (blank rows and the title line not counted)
    int Good = 0;
    int Bad = 0;
    int Saved = 0;
    QStringList Messages;   // one per faulty row: "第N行：..."
    bool Cancelled = false; // the operator did not confirm: nothing written
    QString Error;          // why nothing was written (rule, file, save failure)
};

// The conversion and checks of one file row into a row target; false with the row's message.
using TRowConverter = std::function<bool(const QStringList& cells, int rowNo, QString& msg)>;
using TRowCommitter = std::function<bool(int goodIndex, QString& msg)>;

// The generic core: reads the file, converts every row, asks, saves in one transaction.
MODCOMMON_EXPORT bool RunImportCore(const QString& title, const QString& file, TDrGZSZ& rule, const QString& tmpl,
                   const std::function<bool(int rowNo, const QStringList& cells, QString& msg)>& convert,
                   const std::function<bool(int goodIndex, QString& msg)>& save, TImportReport& report);

// Converts the cells of one file row with the loaded rule into the target; required items
// must not be blank. False with the row's messages joined by "；".
MODCOMMON_EXPORT bool ConvertImportRow(const TDrGZSZ& rule, const QString& tmpl, const QStringList& cells, TImportTarget& target,
                      QString& msg);

template <class R>
struct TImportJob {
    QString Title;      // kind title for dialogs and progress
    QString Template;   // rule key
    QString File;
    std::function<void(R&)> InitRow;                    // agent, month, item ... before the cells
    std::function<bool(R&, QString&)> CheckRow;         // optional: further checks of a converted row
    std::function<bool(const R&, QString&)> SaveRow;    // writes one row (inside the transaction)
};

// Loads the rule of the file's kind, converts and checks every row and saves the good ones.
// True when rows were written (or the file held none that were faulty and none to write).
template <class R>
bool RunImport(const TImportJob<R>& job, TImportReport& report)
{
    TDrGZSZ rule;
    if (IsWorkbookFile(job.File)) rule.LoadExcelRule(job.Template);
    else rule.LoadTextRule(job.Template);
    std::vector<R> good;
    auto convert = [&](int, const QStringList& cells, QString& msg) {
        R row{};
        if (job.InitRow) job.InitRow(row);
        TRecordImportTarget<R> target(row);
        if (!ConvertImportRow(rule, job.Template, cells, target, msg)) return false;
        if (job.CheckRow && !job.CheckRow(row, msg)) return false;
        good.push_back(std::move(row));
        return true;
    };
    auto save = [&](int i, QString& msg) { return job.SaveRow ? job.SaveRow(good[size_t(i)], msg) : true; };
    return RunImportCore(job.Title, job.File, rule, job.Template, convert, save, report);
}
