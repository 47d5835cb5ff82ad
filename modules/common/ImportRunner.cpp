/*
 * Turns a tab-separated text file or a workbook into rows of cell texts and carries them through a
 * two-pass import. RunImportCore drives it: OpenImportRows picks the reader by file extension, a
 * convert callback checks each data row, and a save callback then writes the good ones inside one
 * transaction. Workbook cells also pass through TakeImportCells, which uses the column uses
 * derived from the rule to decide which cells must hold a value. The rule has to be loaded
 * beforehand, because its mapping and title flag steer both the reading and the conversion.
 * Nothing is written until every row has been converted and, if some were faulty, the operator has
 * agreed.
 */
#include "ImportRunner.h"

#include "Dorneth.h"
#include "ExcelBook.h"
#include "IncomeSQL.h"
#include "Morvid.h"
#include "c_consterror.h"
#include "f_Encoding.h"
#include "f_income_pbar.h"
#include "f_income_promt.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <exception>
#include <memory>
#include <vector>

namespace {

constexpr int kProgressRows = 200;   // files with more rows show the gauge

// Keeps the raw lines and splits one only when Row asks for it, so each call repeats the split.
// The index is not checked; it must lie in 0 to RowCount() - 1.
class TextRows : public TImportRowSource {
public:
    explicit TextRows(QStringList lines) : lines_(std::move(lines)) {}
    int RowCount() const override { return int(lines_.size()); }
    QStringList Row(int i) const override { return SplitTextFields(lines_[i]); }   // quoted fields unquoted
private:
    QStringList lines_;
};

class SheetRows : public TImportRowSource {
public:
    explicit SheetRows(QList<QStringList> rows) : rows_(std::move(rows)) {}
    int RowCount() const override { return int(rows_.size()); }
    QStringList Row(int i) const override { return rows_[i]; }
private:
    QList<QStringList> rows_;
};

// Runs one row's conversion or save; an exception fails the row with its reason.
template <class F>
bool guardedStep(F&& step, QString& msg)
{
    // Callers pass as msg the same string the step's lambda writes to, so an exception's text
    // replaces whatever the step had put there.
    try {
        return step();
    } catch (const std::exception& e) {
        msg = QStringLiteral("处理数据时出错：") + QString::fromUtf8(e.what());
    } catch (...) {
        msg = QStringLiteral("处理数据时发生了未知错误。");
    }
    return false;
}

// A row without cells counts as blank, and so does one whose cells hold only white space.
bool blankRow(const QStringList& cells)
{
    for (const QString& c : cells)
        if (!c.trimmed().isEmpty()) return false;
    return true;
}

}  // namespace

// Only the last suffix counts, in any letter case: "A.XLSX" is a workbook, "a.xls.txt" is text.
// RunImport uses the same test to choose between the two stored rules, so the rule and the reader
// always match.
bool IsWorkbookFile(const QString& file)
{
    const QString ext = QFileInfo(file).suffix().toLower();
    return ext == QLatin1String("xls") || ext == QLatin1String("xlsx");
}

// GetColumnItem counts from 1 while the resulting function counts from 0, so the caption of column
// 1 answers for index 0.
TImportColumnUses RuleColumnUses(const TDrGZSZ& rule)
{
    QStringList captions;
    for (int c = 1; c <= rule.ColumnCount(); ++c) captions << rule.GetColumnItem(c);
    return CaptionColumnUses(captions);
}

TImportColumnUses CaptionColumnUses(const QStringList& captions)
{
    std::vector<TImportColumnUse> uses;
    uses.reserve(size_t(captions.size()));
    for (const QString& caption : captions) {
        // The required mark is dropped before comparing, so "*证照号码" and "证照号码" are both read as ID
        // numbers. For example "*证照号码", "不导入", "姓名" give IdNumber, Skip, Value.
        const QString item = caption.startsWith(QLatin1Char('*')) ? caption.mid(1) : caption;
        uses.push_back(item.isEmpty() || caption == kNotImported ? TImportColumnUse::Skip
                       : item == QStringLiteral("证照号码")     ? TImportColumnUse::IdNumber
                                                                 : TImportColumnUse::Value);
    }
    // The function owns its vector, so it stays valid after the captions and the rule are gone. A
    // column outside the list is skipped, which covers sheets wider than the mapping.
    return [uses = std::move(uses)](int column) {
        return column >= 0 && size_t(column) < uses.size() ? uses[size_t(column)] : TImportColumnUse::Skip;
    };
}

bool TakeImportCells(TWorkbookSheet& sheet, const QString& file, bool titleLine, const TImportColumnUses& use,
                     QString& problem)
{
    // Stops at the first cell that cannot be taken; cells handled before it may already have been
    // rewritten in the sheet, so after false the rows should not be used.
    problem.clear();
    if (!use) return true;
    // The clamp keeps a negative column count from becoming a huge size_t.
    std::vector<TImportColumnUse> uses(size_t(std::max(sheet.columnCount, 0)));
    bool any = false;
    for (int c = 0; c < sheet.columnCount; ++c) {
        // the import's columns are those of the rows read, from the used range's first on
        uses[size_t(c)] = use(c);
        any = any || uses[size_t(c)] != TImportColumnUse::Skip;
    }
    if (!any || sheet.kinds.empty()) return true;   // nothing taken, or every cell a text
    static const QString kIdNumber = QStringLiteral("证照号码");
    bool titlePassed = !titleLine;
    for (int r = 0; r < sheet.rows.size(); ++r) {
        QStringList& cells = sheet.rows[r];
        // a row of blank texts still holds a formula whose result is not known
        bool blank = blankRow(cells);
        // The row stays blank only while no taken column holds an uncalculated formula. Otherwise
        // it goes on to the cell loop, where the missing result can be reported instead of the row
        // being dropped unnoticed.
        for (int c = 0; blank && c < sheet.columnCount; ++c)
            blank = uses[size_t(c)] == TImportColumnUse::Skip || sheet.kind(r, c) != TWorkbookCellKind::Uncalculated;
        if (blank) continue;
        if (!titlePassed) {
            titlePassed = true;
            continue;
        }
        for (int c = 0; c < sheet.columnCount; ++c) {
            if (uses[size_t(c)] == TImportColumnUse::Skip) continue;
            QString text;
            if (!TakeWorkbookCell(sheet, r, c, uses[size_t(c)] == TImportColumnUse::IdNumber ? kIdNumber : QString(), file,
                                  text, problem))
                return false;
            // Indexing needs a cell in the row for every taken column below columnCount.
            if (text != cells[c]) cells[c] = text;
        }
    }
    return true;
}

bool ReadImportWorkbook(const QString& file, TWorkbookSheet& sheet, QString& msg, const TWorkbookReadOptions& options,
                        bool titleLine, const TImportColumnUses& use)
{
    msg.clear();
    if (!QFileInfo::exists(file)) {
        msg = GetErrMsgByCode(6300010, file);
        return false;
    }
    QString err;
    // The cells are taken only after a successful read; both steps put their reason in err, which
    // becomes the second line of the message.
    if (!ReadWorkbookFirstSheet(file, sheet, err, options) || !TakeImportCells(sheet, file, titleLine, use, err)) {
        msg = GetFileErrMsg(6300016, file) + (err.isEmpty() ? QString() : QStringLiteral("\r\n") + err);
        return false;
    }
    // One non-blank row is enough, and a title line counts as one. A sheet with only a title
    // therefore passes here and is turned down by RunImportCore when it counts no data rows.
    for (const QStringList& r : sheet.rows)
        if (!blankRow(r)) return true;
    msg = GetFileErrMsg(6300014, file);
    return false;
}

std::unique_ptr<TImportRowSource> OpenImportRows(const QString& file, QString& msg, bool titleLine,
                                                 const TImportColumnUses& use)
{
    msg.clear();
    if (!QFileInfo::exists(file)) {
        msg = GetErrMsgByCode(6300010, file);
        return nullptr;
    }
    if (IsWorkbookFile(file)) {
        TWorkbookSheet sheet;
        std::unique_ptr<TProcBar> bar;
        TWorkbookReadOptions opt;
        // The gauge is created on the first call with more than kProgressRows rows, since the row
        // count is known only once the reader reports it. It is captured by reference and closes
        // when this branch returns.
        opt.progress = [&](int row, int rows) {
            if (rows > kProgressRows) {
                if (!bar) {
                    bar = std::make_unique<TProcBar>(QStringLiteral("读取Excel文件"), QStringLiteral("正在读取Excel文件数据"));
                    bar->SetRange(rows, 0);
                }
                bar->ShowStep(QStringLiteral("正在读取第[%1]条数据信息，共%2条").arg(row).arg(rows), row);
            }
            return true;
        };
        if (!ReadImportWorkbook(file, sheet, msg, opt, titleLine, use)) return nullptr;
        return std::make_unique<SheetRows>(std::move(sheet.rows));
    }
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        msg = GetFileErrMsg(6300016, file);
        return nullptr;
    }
    const QByteArray bytes = f.readAll();
    // UTF-16 text is let through because it stores ordinary characters with zero bytes, for
    // example "1" as 31 00.
    if (bytes.contains('\0') && !IsUtf16Text(bytes)) {
        // A text file never holds NUL bytes: this is some binary file.
        msg = GetFileErrMsg(6300016, file) + QStringLiteral("\r\n文件不是制表符分隔的文本文件。");
        return nullptr;
    }
    QStringList lines = TextFileLines(bytes);
    bool empty = true;
    for (const QString& l : lines)
        if (!QString(l).remove(QLatin1Char('\t')).trimmed().isEmpty()) { empty = false; break; }
    if (empty) {
        msg = GetFileErrMsg(6300014, file);
        return nullptr;
    }
    return std::make_unique<TextRows>(std::move(lines));
}

// Goes through all columns without stopping, so the operator sees every problem of the row in one
// message. After false the target may be partly filled; RunImport discards such a row.
bool ConvertImportRow(const TDrGZSZ& rule, const QString& tmpl, const QStringList& cells, TImportTarget& target,
                      QString& msg)
{
    QStringList problems;
    bool failed = false;   // a failed cell counts even when its message is empty
    // Cells beyond the mapping are ignored. With 5 mapped columns and 3 cells, columns 1 to 3 are
    // converted, and 4 and 5 are only checked below for being required.
    const int columns = std::min<int>(int(cells.size()), rule.ColumnCount());
    for (int c = 1; c <= columns; ++c) {
        QString m;
        if (!rule.ImportCell(c, cells[c - 1], tmpl, m, target)) {
            failed = true;
            problems << (m.isEmpty() ? QStringLiteral("第%1列[%2]不能导入").arg(c).arg(rule.GetColumnItem(c)) : m);
        }
    }
    // Required items must hold a value.
    for (int c = 1; c <= rule.ColumnCount(); ++c) {
        const QString item = rule.GetColumnItem(c);
        if (!item.startsWith(QLatin1Char('*'))) continue;
        // value() yields an empty string past the end of a short row, so a missing required cell
        // is reported just like a blank one.
        if (cells.value(c - 1).trimmed().isEmpty())
            problems << QStringLiteral("第%1列[%2]不能为空").arg(c).arg(item);
    }
    msg = problems.join(QStringLiteral("；"));
    return !failed && problems.isEmpty();
}

// Each true result of convert must add exactly one row to the caller's store, in call order,
// because save later receives the indexes 0 to Good - 1 into it.
bool RunImportCore(const QString& title, const QString& file, TDrGZSZ& rule, const QString& tmpl,
                   const std::function<bool(int rowNo, const QStringList& cells, QString& msg)>& convert,
                   const std::function<bool(int goodIndex, QString& msg)>& save, TImportReport& report)
{
    report = TImportReport();
    (void)tmpl;
    if (rule.Mapping.isEmpty()) {
        report.Error = GetErrMsgByCode(6301025);
        ErrorMsgBox(report.Error);
        return false;
    }
    QString msg;
    std::unique_ptr<TImportRowSource> rows = OpenImportRows(file, msg, rule.HasTitleLine, RuleColumnUses(rule));
    if (!rows) {
        report.Error = msg;
        ErrorMsgBox(msg);
        return false;
    }

    // The data rows: blank rows and the title line do not count (nor show in the gauge).
    std::vector<std::pair<int, QStringList>> data;
    const int n = rows->RowCount();
    data.reserve(size_t(n));
    bool titleSkipped = !rule.HasTitleLine;
    for (int i = 0; i < n; ++i) {
        QStringList cells = rows->Row(i);
        if (blankRow(cells)) continue;
        if (!titleSkipped) {
            titleSkipped = true;
            continue;
        }
        // Keeps the row's position in the source, counting title and blank rows: with a title in
        // row 1 and a blank row 2, the first data row is reported as 第3行.
        data.emplace_back(i + 1, std::move(cells));
    }
    rows.reset();
    const int total = int(data.size());
    std::unique_ptr<TProcBar> bar;
    if (total > kProgressRows) {
        bar = std::make_unique<TProcBar>(title, QStringLiteral("正在检查导入数据"));
        bar->SetRange(total, 0);
    }
    for (int k = 0; k < total; ++k) {
        if (bar) bar->ShowStep(QStringLiteral("正在检查第[%1]条数据，共%2条").arg(k + 1).arg(total), k + 1);
        ++report.Total;
        const int lineNo = data[size_t(k)].first;
        QString m;
        if (guardedStep([&] { return convert(lineNo, data[size_t(k)].second, m); }, m)) {
            ++report.Good;
        } else {
            ++report.Bad;
            report.Messages << QStringLiteral("第%1行：%2").arg(lineNo).arg(m.isEmpty() ? QStringLiteral("数据不正确") : m);
        }
    }
    // The cell texts are released before saving, so convert must have kept everything save needs.
    data.clear();
    bar.reset();

    if (report.Total == 0) {
        report.Error = GetFileErrMsg(6300014, file);
        ErrorMsgBox(report.Error);
        return false;
    }
    // With 10 rows of which 3 are faulty, the operator is asked whether to import the other 7;
    // with all 10 faulty there is only the list. Both refusals set Cancelled and leave Error
    // empty. Without faulty rows no question is asked.
    if (report.Bad > 0) {
        if (report.Good == 0) {
            ShowIncomeMsgList(title, QStringLiteral("导入数据检查"),
                              QStringLiteral("共%1条数据，全部有错误，没有导入任何数据：").arg(report.Total), report.Messages);
            report.Cancelled = true;
            return false;
        }
        if (!AskContinueImport(title, QStringLiteral("导入数据检查"),
                               QStringLiteral("共%1条数据，其中%2条有错误；继续导入将只导入其余%3条：")
                                   .arg(report.Total).arg(report.Bad).arg(report.Good),
                               report.Messages)) {
            report.Cancelled = true;
            return false;
        }
    }

    // Until the commit, leaving this function in any way undoes every row written.
    TDBTransaction tran;
    if (!tran.Started()) {
        report.Error = QStringLiteral("无法开始数据库事务，没有导入任何数据。");
        ErrorMsgBox(report.Error);
        return false;
    }
    // Common exit for a failed save or commit. It rolls back before showing the message box, so
    // the transaction is not held open while the operator reads, and resets Saved because no row
    // counts as written.
    auto undone = [&](const QString& text) {
        const bool rolledBack = tran.Rollback();
        report.Saved = 0;
        report.Error = rolledBack ? text
                                  : text + QStringLiteral("\r\n撤销导入失败，请检查数据库：") + DBLastError();
        ErrorMsgBox(report.Error);
        return false;
    };
    // Measured by the good rows alone: 250 rows with 100 faulty show a gauge while checking but
    // none while saving.
    if (report.Good > kProgressRows) {
        bar = std::make_unique<TProcBar>(title, QStringLiteral("正在保存导入数据"));
        bar->SetRange(report.Good, 0);
    }
    // The first failure ends the loop. If the fifth row fails, the four saved before it are undone
    // and Saved goes from 4 back to 0.
    for (int i = 0; i < report.Good; ++i) {
        if (bar) bar->ShowStep(QStringLiteral("正在保存第[%1]条数据，共%2条").arg(i + 1).arg(report.Good), i + 1);
        QString m;
        if (!guardedStep([&] { return save(i, m); }, m))
            return undone(QStringLiteral("保存第%1条导入数据失败，全部导入已撤销。").arg(i + 1)
                          + (m.isEmpty() ? QString() : QStringLiteral("\r\n") + m));
        ++report.Saved;
    }
    if (!tran.Commit()) return undone(QStringLiteral("提交导入数据失败，全部导入已撤销。"));
    return true;
}
