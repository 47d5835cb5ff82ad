// Writes the workbooks of the reader tests that SheetJS (npm "xlsx") writes, once; the tests read
// only the files this leaves behind. Run where the package is installed:
//   npm install xlsx && NODE_PATH=node_modules node path/to/make_sheetjs_samples.js
//
//   sheetjs_small.xls   a BIFF8 workbook of one row
//   sheetjs_rows.xls    a BIFF8 workbook of 50 rows: texts, amounts, dates; like the small one its
//                       workbook stream is short enough to lie in the compound file's mini stream
//   sheetjs_dates.xlsx  the same rows as .xlsx with date cells (t="d", ISO 8601 with a zone)
const path = require('path');
const XLSX = require('xlsx');

function book(rows) {
    const wb = XLSX.utils.book_new();
    XLSX.utils.book_append_sheet(wb, XLSX.utils.aoa_to_sheet(rows, {cellDates: true}), 'Sheet1');
    return wb;
}

const here = (name) => path.join(__dirname, name);
XLSX.writeFile(book([['工号', '姓名', '金额'], ['001', '张三', 1500.5]]), here('sheetjs_small.xls'), {bookType: 'biff8'});
const rows = [['工号', '金额', '出生日期']];
for (let i = 1; i <= 50; ++i)
    rows.push([String(i).padStart(3, '0'), 3000 + i * 10.25, new Date(Date.UTC(1956, 3, i % 28 + 1))]);
XLSX.writeFile(book(rows), here('sheetjs_rows.xls'), {bookType: 'biff8'});
XLSX.writeFile(book(rows), here('sheetjs_dates.xlsx'), {bookType: 'xlsx', cellDates: true});
