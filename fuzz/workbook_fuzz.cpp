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
    } else {
        FUZZ_CHECK(!err.isEmpty());
        FUZZ_CHECK(sheet.rows.isEmpty());
    }
    return 0;
}
