// Writing .xlsx workbooks through libxlsxwriter: into a temporary file beside the target that
// replaces the target only when the whole workbook was written.
#include "ExcelBook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryFile>
#include <cmath>
#include <cstdio>
#include <xlsxwriter.h>

// State behind the writer. Errors don't stop the writing; the first one is kept in firstError, and
// close() then withholds the target. The workbook owns sheet, bold and the entries in formats, so
// workbook_close() frees them all and nothing here deletes them singly.
struct TXlsxWriter::Impl {
    QString target;
    QString temp;
    lxw_workbook* book = nullptr;
    lxw_worksheet* sheet = nullptr;
    lxw_format* bold = nullptr;
    QHash<QString, lxw_format*> formats;
    QString firstError;

    // Keeps only the earliest error, since later ones are often its consequences. Nothing resets
    // firstError, so one failed cell makes close() fail.
    void fail(const QString& what, lxw_error e)
    {
        if (firstError.isEmpty())
            firstError = QStringLiteral("%1：%2").arg(what, QString::fromUtf8(lxw_strerror(e)));
    }
    // Adds a sheet with a library-chosen name if the caller writes before addSheet().
    lxw_worksheet* current()
    {
        if (!sheet && book)
            sheet = workbook_add_worksheet(book, nullptr);
        return sheet;
    }
    lxw_format* format(const QString& code)
    {
        if (code.isEmpty() || !book)
            return nullptr;
        // One format per distinct code: a thousand cells using "0.00" share a single lxw_format
        // instead of adding a thousand to the workbook.
        auto it = formats.find(code);
        if (it != formats.end())
            return it.value();
        lxw_format* f = workbook_add_format(book);
        format_set_num_format(f, code.toUtf8().constData());
        formats.insert(code, f);
        return f;
    }
    // Gate for every cell access. Indexes are zero-based, so row LXW_ROW_MAX - 1 is the last one
    // accepted, while messages add 1 to match Excel's numbering. It also calls current(), which is
    // why callers may use d_->sheet directly after a true result.
    bool cellOk(int row, int column)
    {
        if (row < 0 || column < 0 || row >= LXW_ROW_MAX || column >= LXW_COL_MAX) {
            if (firstError.isEmpty())
                firstError = QStringLiteral("单元格位置超出范围（行%1，列%2）").arg(row + 1).arg(column + 1);
            return false;
        }
        return current() != nullptr;
    }
    void discard()
    {
        if (!temp.isEmpty())
            QFile::remove(temp);
        temp.clear();
    }
};

TXlsxWriter::TXlsxWriter(const QString& file) : d_(std::make_unique<Impl>())
{
    d_->target = file;
    const QFileInfo fi(file);
    // a unique name in the target's folder, so that the final rename stays on one file system
    QTemporaryFile probe(fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + QStringLiteral(".XXXXXX"));
    if (!probe.open()) {
        d_->firstError = QStringLiteral("无法在[%1]中创建文件").arg(fi.absolutePath());
        return;
    }
    d_->temp = probe.fileName();
    // Without this, probe's destructor would delete the file at the end of the constructor. From
    // here on, discard() or the rename in close() must deal with it.
    probe.setAutoRemove(false);
    probe.close();
    d_->book = workbook_new(QFile::encodeName(d_->temp).constData());
    if (!d_->book) {
        d_->firstError = QStringLiteral("无法创建Excel文件[%1]").arg(file);
        d_->discard();
        return;
    }
    d_->bold = workbook_add_format(d_->book);
    format_set_bold(d_->bold);
}

// If close() was never called, the workbook still has to be closed to free it, but the target
// stays untouched.
TXlsxWriter::~TXlsxWriter()
{
    if (d_->book) {
        workbook_close(d_->book);   // frees the workbook; the temporary file is dropped below
        d_->book = nullptr;
    }
    d_->discard();
}

// Makes the name acceptable to Excel, then makes the new sheet the one that later writes go to.
// For example, "Q1/Q2" becomes "Q1_Q2". A duplicate name is not altered: validation rejects it,
// the error is recorded and the current sheet stays as it was.
bool TXlsxWriter::addSheet(const QString& name)
{
    if (!d_->book)
        return false;
    QString n = name;
    for (QChar bad : {u'[', u']', u':', u'*', u'?', u'/', u'\\'})
        n.replace(bad, u'_');
    // Cutting comes before the apostrophe checks because the cut itself can leave an apostrophe at
    // the end.
    n = n.left(31);
    // a sheet name may not begin or end with an apostrophe
    if (n.startsWith(u'\''))
        n[0] = u'_';
    if (n.endsWith(u'\''))
        n[n.size() - 1] = u'_';
    const QByteArray utf8 = n.toUtf8();
    const lxw_error e = workbook_validate_sheet_name(d_->book, utf8.constData());
    // An empty name skips the validation result and is passed as null below, letting the library
    // number the sheet.
    if (!n.isEmpty() && e != LXW_NO_ERROR) {
        d_->fail(QStringLiteral("工作表名称[%1]").arg(name), e);
        return false;
    }
    d_->sheet = workbook_add_worksheet(d_->book, n.isEmpty() ? nullptr : utf8.constData());
    return d_->sheet != nullptr;
}

void TXlsxWriter::writeText(int row, int column, const QString& text)
{
    if (!d_->cellOk(row, column))
        return;
    // Empty text leaves the cell absent and is not an error.
    if (text.isEmpty())
        return;
    const lxw_error e = worksheet_write_string(d_->sheet, lxw_row_t(row), lxw_col_t(column),
                                               text.toUtf8().constData(), nullptr);
    if (e != LXW_NO_ERROR)
        d_->fail(QStringLiteral("写入第%1行第%2列").arg(row + 1).arg(column + 1), e);
}

void TXlsxWriter::writeNumber(int row, int column, double value, const QString& numberFormat)
{
    if (!d_->cellOk(row, column))
        return;
    if (!std::isfinite(value)) {
        // written as it stands, such a number makes the whole file unreadable to Excel
        if (d_->firstError.isEmpty())
            d_->firstError = QStringLiteral("第%1行第%2列的数值无效").arg(row + 1).arg(column + 1);
        return;
    }
    const lxw_error e = worksheet_write_number(d_->sheet, lxw_row_t(row), lxw_col_t(column), value,
                                               d_->format(numberFormat));
    if (e != LXW_NO_ERROR)
        d_->fail(QStringLiteral("写入第%1行第%2列").arg(row + 1).arg(column + 1), e);
}

// No conversion is needed: 1900-03-01 is 61 in both counts. Without a date format in numberFormat,
// the cell shows the bare number.
void TXlsxWriter::writeDate(int row, int column, double tdatetime, const QString& numberFormat)
{
    // serial days of the 1900 system equal days since 1899-12-30 from March 1900 on
    writeNumber(row, column, tdatetime, numberFormat);
}

// Empty texts are skipped but keep their column: "a", "", "c" fills columns 0 and 2. An
// out-of-range column ends the row, with the cells before it already written.
void TXlsxWriter::writeRow(int row, const QStringList& texts, bool bold)
{
    for (int c = 0; c < texts.size(); ++c) {
        if (!d_->cellOk(row, c))
            return;
        if (texts.at(c).isEmpty())
            continue;
        const lxw_error e = worksheet_write_string(d_->sheet, lxw_row_t(row), lxw_col_t(c),
                                                   texts.at(c).toUtf8().constData(), bold ? d_->bold : nullptr);
        if (e != LXW_NO_ERROR)
            d_->fail(QStringLiteral("写入第%1行第%2列").arg(row + 1).arg(c + 1), e);
    }
}

void TXlsxWriter::setColumnWidth(int column, double width)
{
    if (!d_->cellOk(0, column))
        return;
    worksheet_set_column(d_->sheet, lxw_col_t(column), lxw_col_t(column), width, nullptr);
}

// Finishes the file and publishes it. It works once: a second call finds no book and returns
// false, with the earlier error if there was one.
bool TXlsxWriter::close(QString& err)
{
    err.clear();
    if (!d_->book) {
        err = d_->firstError.isEmpty() ? QStringLiteral("Excel文件已关闭。") : d_->firstError;
        d_->discard();
        return false;
    }
    d_->current();   // a workbook needs at least one sheet
    // The file must be complete on disk before the rename, and the pointer is cleared whatever the
    // result, so the destructor won't close the workbook again.
    const lxw_error e = workbook_close(d_->book);
    d_->book = nullptr;
    if (e != LXW_NO_ERROR)
        d_->fail(QStringLiteral("保存Excel文件[%1]").arg(d_->target), e);
    if (d_->firstError.isEmpty()) {
        // rename() replaces an existing target in one step
        if (std::rename(QFile::encodeName(d_->temp).constData(), QFile::encodeName(d_->target).constData()) != 0)
            d_->firstError = QStringLiteral("无法写入文件[%1]").arg(d_->target);
        else {
            // The temporary name no longer exists after the rename, so discard() must have nothing
            // to remove.
            d_->temp.clear();
            // QTemporaryFile creates files only their owner can access, and the rename keeps that
            // mode, so read access for group and others is added here.
            QFile::setPermissions(d_->target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser |
                                                  QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther);
        }
    }
    // Removes the temporary file after any failure; after success temp is empty and this does
    // nothing.
    d_->discard();
    if (!d_->firstError.isEmpty()) {
        err = QStringLiteral("导出Excel文件失败：") + d_->firstError;
        return false;
    }
    return true;
}
