// The SheetJS part of make_writer_workbooks.py: the books arrive as JSON on stdin (rows of texts,
// the first row the captions), the files go to the folder named by the first argument.
const XLSX = require("xlsx");
const path = require("path");
const fs = require("fs");

const books = JSON.parse(fs.readFileSync(0, "utf8"));
const out = process.argv[2];

// The month's amounts (from the fifth column on) as numbers, the rest as texts.
function wageSheet(rows) {
    return XLSX.utils.aoa_to_sheet(rows.map((r, n) => n === 0 ? r : r.map((v, c) => c < 4 ? v : Number(v))));
}

// The given columns' ISO dates as dates (midnight UTC, as SheetJS writes a date cell), the
// amounts' columns as numbers.
function datedSheet(rows, dates, amounts) {
    const cells = rows.map((r, n) => n === 0 ? r : r.map((v, c) =>
        dates.includes(c) ? new Date(v + "T00:00:00Z") : amounts.includes(c) ? Number(v) : v));
    return XLSX.utils.aoa_to_sheet(cells, {cellDates: true});
}

function write(sheet, name, file, options) {
    const wb = XLSX.utils.book_new();
    XLSX.utils.book_append_sheet(wb, sheet, name);
    XLSX.writeFile(wb, path.join(out, file), options);
}

write(wageSheet(books.wage), "工资", "sheetjs_wage_month.xls", {bookType: "biff8"});
write(wageSheet(books.wage), "工资", "sheetjs_wage_month.xlsx", {bookType: "xlsx"});
write(wageSheet(books.wage_three), "工资", "sheetjs_wage_three.xls", {bookType: "biff8"});
write(datedSheet(books.annuity, [3, 4], [5, 6, 7]), "年金", "sheetjs_annuity.xlsx", {bookType: "xlsx", cellDates: true});
write(datedSheet(books.taxpayers, [6], []), "纳税人", "sheetjs_taxpayers.xlsx", {bookType: "xlsx", cellDates: true});
