// Reading the first sheet of a workbook file (.xlsx, .xls or text: the kind is told from the
// bytes). One program per kind, each with its own seeds.
#include "ExcelBook.h"
#include "FuzzSupport.h"

#ifndef WORKBOOK_FILE_NAME
#define WORKBOOK_FILE_NAME "input.xlsx"
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString file = wexofuzz::writeInput(QStringLiteral(WORKBOOK_FILE_NAME), data, size);
    DetectWorkbookKind(file);
    TWorkbookSheet sheet;
    QString err;
    TWorkbookError code = TWorkbookError::None;
    if (ReadWorkbookFirstSheet(file, sheet, err, {}, &code)) {
        FUZZ_CHECK(sheet.rows.size() == sheet.rowCount);
        for (const QStringList& row : sheet.rows) FUZZ_CHECK(row.size() == sheet.columnCount);
        // what each cell holds: one kind a cell, one value a number
        FUZZ_CHECK(sheet.kinds.empty() || sheet.kinds.size() == size_t(sheet.rows.size()) * size_t(sheet.columnCount));
        if (!sheet.kinds.empty()) {
            FUZZ_CHECK(sheet.rowNumbers.size() == size_t(sheet.rows.size()));
            size_t numbers = 0;
            for (TWorkbookCellKind k : sheet.kinds) numbers += k == TWorkbookCellKind::Number;
            FUZZ_CHECK(numbers == sheet.numbers.size());
        }
        for (int r = 0; r < sheet.rows.size(); ++r)
            for (int c = 0; c < sheet.columnCount; ++c) {
                QString text, problem;
                const bool taken = TakeWorkbookCell(sheet, r, c, QStringLiteral("证照号码"), file, text, problem);
                FUZZ_CHECK(taken == problem.isEmpty());
            }
    } else {
        FUZZ_CHECK(!err.isEmpty());
        FUZZ_CHECK(sheet.rows.isEmpty());
    }
    return 0;
}
