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

// Opens a file by its extension: ".txt" (and anything else) as tab-separated text, ".xls" and
// ".xlsx" as workbooks (first sheet, displayed texts). Null with a message when the file is
// missing, unreadable, not a workbook or empty.
MODCOMMON_EXPORT std::unique_ptr<TImportRowSource> OpenImportRows(const QString& file, QString& msg);
MODCOMMON_EXPORT bool IsWorkbookFile(const QString& file);
// Reads the first sheet of a workbook for an import. False with the message 6300010 (missing),
// 6300016 (not a workbook or damaged, with the reader's reason) or 6300014 (no values).
MODCOMMON_EXPORT bool ReadImportWorkbook(const QString& file, TWorkbookSheet& sheet, QString& msg,
                        const TWorkbookReadOptions& options = {});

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
