/*
 * Runs ReadWorkbookFirstSheet over .xlsx, .xls and delimited text files and compares the sheet it
 * fills with what should be displayed. Most inputs are built in a temporary directory, by
 * TXlsxWriter, by zipping hand-written XML parts or by writing raw bytes; the old binary format
 * starts from a stored sample. Two helpers carry most reads: readOk expects success and hands back
 * the sheet, readFails expects a clean refusal and hands back the error code. DetectWorkbookKind
 * is checked beside them, since the content of a file and not just its name decides how it is
 * read.
 */
#include "ExcelBook.h"
#include "ExcelTestSupport.h"

#include "TestSupport.h"
#include "f_DateUtils.h"
#include "f_Encoding.h"

#include <QFile>
#include <QStringEncoder>
#include <gtest/gtest.h>

using exceltest::minimalXlsx;
using exceltest::writeZip;

namespace {

QString u8(const char* s) { return QString::fromUtf8(s); }

// The code starts as Damaged, so the check for None also proves that the reader sets it on
// success. The EXPECT checks do not stop the test: after a failed read the sheet is still
// returned, which is why callers assert the row count before they index into rows.
TWorkbookSheet readOk(const QString& file, const TWorkbookReadOptions& opt = {})
{
    TWorkbookSheet sheet;
    QString err;
    TWorkbookError code = TWorkbookError::Damaged;
    EXPECT_TRUE(ReadWorkbookFirstSheet(file, sheet, err, opt, &code)) << err.toStdString();
    EXPECT_EQ(code, TWorkbookError::None);
    return sheet;
}

// Everything starts in the state a failure must change: the sheet holds a stale row and the code
// is None. A reader that returned false without clearing the sheet or setting the code would be
// caught, the first here and the second by the caller's comparison.
TWorkbookError readFails(const QString& file, QString* message = nullptr)
{
    TWorkbookSheet sheet;
    sheet.rows.append({"stale"});
    QString err;
    TWorkbookError code = TWorkbookError::None;
    EXPECT_FALSE(ReadWorkbookFirstSheet(file, sheet, err, {}, &code));
    EXPECT_TRUE(sheet.rows.isEmpty());   // nothing partial
    EXPECT_EQ(sheet.rowCount, 0);
    EXPECT_FALSE(err.isEmpty());
    if (message)
        *message = err;
    return code;
}

}  // namespace

// The writer counts rows and columns from 0, while firstRow and firstColumn count from 1: the
// heading written at row 1, column 1 is reported as row 2, column 2. Rows in the result are
// relative to that corner, so writer row 4 becomes rows[3].
TEST(ReadXlsx, WrittenWorkbookReadsAsDisplayed)
{
    wexotest::TempWorkDir dir;
    const QString file = dir.file("in.xlsx");
    {
        // The inner block ends the writer's life before the file is read; close must succeed
        // first, as the reader needs the finished package.
        TXlsxWriter w(file);
        ASSERT_TRUE(w.addSheet(u8("工资表")));
        w.writeRow(1, {"", u8("工号"), u8("姓名"), u8("收入额"), u8("日期")}, true);
        w.writeText(2, 1, "001");
        w.writeText(2, 2, u8("张三"));
        w.writeNumber(2, 3, 12345.5, "0.00");
        w.writeDate(2, 4, EncodeDate(2008, 1, 5));
        w.writeText(4, 1, "002");
        // Written without a format, so the sum, which in binary is slightly more than 0.3, has to
        // come back in the General form as 0.3.
        w.writeNumber(4, 3, 0.1 + 0.2);
        w.writeNumber(4, 4, 1234567.891, "#,##0.00");
        w.addSheet("Second");
        w.writeText(0, 0, "not read");
        QString err;
        ASSERT_TRUE(w.close(err)) << err.toStdString();
    }
    EXPECT_EQ(DetectWorkbookKind(file), TWorkbookKind::Xlsx);
    const TWorkbookSheet s = readOk(file);
    EXPECT_EQ(s.name, u8("工资表"));
    EXPECT_EQ(s.firstRow, 2);
    EXPECT_EQ(s.firstColumn, 2);
    EXPECT_EQ(s.rowCount, 4);
    EXPECT_EQ(s.columnCount, 4);
    ASSERT_EQ(s.rows.size(), 4);
    EXPECT_EQ(s.rows[0], (QStringList{u8("工号"), u8("姓名"), u8("收入额"), u8("日期")}));
    EXPECT_EQ(s.rows[1], (QStringList{"001", u8("张三"), "12345.50", "2008-01-05"}));
    EXPECT_EQ(s.rows[2], (QStringList{"", "", "", ""}));   // blank rows of the range stay
    EXPECT_EQ(s.rows[3], (QStringList{"002", "", "0.3", "1,234,567.89"}));

    // the short form and the row limit
    QList<QStringList> rows;
    QString err;
    ASSERT_TRUE(ReadWorkbookFirstSheet(file, rows, err));
    EXPECT_EQ(rows.size(), 4);
    TWorkbookReadOptions opt;
    // The limit cuts only the rows handed back. rowCount still tells the size of the whole used
    // range, so a caller can show a preview and know how much there is.
    opt.maxRows = 2;
    const TWorkbookSheet head = readOk(file, opt);
    EXPECT_EQ(head.rows.size(), 2);
    EXPECT_EQ(head.rowCount, 4);
}

TEST(ReadXlsx, CellKindsOfHandWrittenXml)
{
    wexotest::TempWorkDir dir;
    const QString file = dir.file("kinds.xls");   // named .xls: the content decides
    // Cells refer to these by position, from 0. The second joins its rich text runs into "rich "
    // and leaves out the phonetic text in rPh; in the third, the escape _x000D_ stands for a
    // carriage return; the fourth is a single space that must not be trimmed.
    const QByteArray shared =
        "<si><t>plain</t></si>"
        "<si><r><t>ri</t></r><r><rPr/><t xml:space=\"preserve\">ch </t></r><rPh><t>ignored</t></rPh></si>"
        "<si><t>a_x000D_b</t></si>"
        "<si><t xml:space=\"preserve\"> </t></si>";
    // A cell's s attribute is an index into cellXfs, not a format id: s=1 leads to the custom date
    // format 176, s=2 to the text format 49 and s=3 to the built-in date format 14.
    const QByteArray styles =
        "<numFmts count=\"1\"><numFmt numFmtId=\"176\" formatCode=\"yyyy&quot;年&quot;mm&quot;月&quot;\"/></numFmts>"
        "<cellXfs count=\"4\"><xf numFmtId=\"0\"/><xf numFmtId=\"176\"/><xf numFmtId=\"49\"/><xf numFmtId=\"14\"/></cellXfs>";
    // The cells of row 2 carry no r attribute, so their columns follow from their order. D3 names
    // style 9 where only four exist; it is still read, as a plain number, and 2.50 becomes 2.5.
    const QByteArray data =
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c><c r=\"C1\" t=\"s\"><v>2</v></c>"
        "<c r=\"D1\" t=\"s\"><v>3</v></c></row>"
        "<row r=\"2\"><c t=\"inlineStr\"><is><t>inline</t></is></c><c t=\"str\"><f>A1</f><v>formula</v></c>"
        "<c t=\"b\"><v>1</v></c><c t=\"e\"><v>#N/A</v></c></row>"
        "<row r=\"3\"><c r=\"A3\" s=\"1\"><v>39452</v></c><c r=\"B3\" s=\"2\"><v>110101</v></c>"
        "<c r=\"C3\" s=\"3\"><v>0</v></c><c r=\"D3\" s=\"9\"><v>2.50</v></c></row>"
        "<row r=\"4\"><c r=\"A4\" s=\"1\"/><c r=\"E4\" s=\"1\"/></row>";   // styled, no value: outside the range
    ASSERT_TRUE(writeZip(file, minimalXlsx(data, shared, styles, "date1904=\"1\"")));
    const TWorkbookSheet s = readOk(file);
    EXPECT_EQ(s.rowCount, 3);
    EXPECT_EQ(s.columnCount, 4);
    ASSERT_EQ(s.rows.size(), 3);
    EXPECT_EQ(s.rows[0], (QStringList{"plain", "rich ", QString("a\rb"), " "}));
    EXPECT_EQ(s.rows[1], (QStringList{"inline", "formula", "TRUE", "#N/A"}));
    // 1904 dates: serial 39452 is four years and a day later than in the 1900 system; dates read
    // as "YYYY-MM-DD" whatever their format shows
    EXPECT_EQ(s.rows[2], (QStringList{"2012-01-06", "110101", "1904-01-01", "2.5"}));
}

// The first sheet is the one listed first in the workbook part, whatever its sheetId or part name.
// Here that is "First", with sheetId 2, reached through the relationship rId9; the sheet that
// minimalXlsx supplies comes second and must not be read.
TEST(ReadXlsx, PrefixedNamesAndSheetOrder)
{
    wexotest::TempWorkDir dir;
    const QString file = dir.file("order.xlsx");
    exceltest::Entries parts = minimalXlsx("<x:row r=\"1\"><x:c r=\"A1\"><x:v>1</x:v></x:c></x:row>");
    for (auto& p : parts) {
        if (p.first == "xl/workbook.xml")
            p.second = "<x:workbook xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                       "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><x:sheets>"
                       "<x:sheet name=\"First\" sheetId=\"2\" r:id=\"rId9\"/><x:sheet name=\"S1\" sheetId=\"1\" r:id=\"rId1\"/>"
                       "</x:sheets></x:workbook>";
        // The target starts with a slash, so it counts from the package root and not from xl/. It
        // also says Other.xml while the part added below is other.xml: part names are matched
        // without regard to case.
        if (p.first == "xl/_rels/workbook.xml.rels")
            p.second.replace("</Relationships>",
                             "<Relationship Id=\"rId9\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                             "relationships/worksheet\" Target=\"/xl/worksheets/Other.xml\"/></Relationships>");
        // The row given to minimalXlsx uses the prefix x, so the root element has to declare it
        // and the elements around the row take it too.
        if (p.first == "xl/worksheets/sheet1.xml")
            p.second.replace("sheetData>", "x:sheetData>").replace("<worksheet xmlns", "<x:worksheet xmlns:x")
                .replace("</worksheet>", "</x:worksheet>");
    }
    parts.append(QPair<QString, QByteArray>{"xl/worksheets/other.xml",
                  "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
                  "<row r=\"3\"><c r=\"C3\" t=\"inlineStr\"><is><t>first sheet</t></is></c></row></sheetData></worksheet>"});
    ASSERT_TRUE(writeZip(file, parts));
    const TWorkbookSheet s = readOk(file);
    EXPECT_EQ(s.name, "First");
    ASSERT_EQ(s.rows.size(), 1);
    EXPECT_EQ(s.rows[0], QStringList{"first sheet"});
    EXPECT_EQ(s.firstRow, 3);
    EXPECT_EQ(s.firstColumn, 3);
}

// Each input breaks at a different stage, and the code tells which: NotWorkbook when the content
// is no workbook at all, Damaged when it is recognised as one but cannot be read through.
TEST(ReadXlsx, BrokenFilesGiveAMessageAndNothingElse)
{
    wexotest::TempWorkDir dir;
    QString msg;

    EXPECT_EQ(readFails(dir.file("none.xlsx"), &msg), TWorkbookError::FileMissing);
    EXPECT_TRUE(msg.contains(u8("不存在")));

    // The length is given because the first byte is zero; without it the array would be empty.
    const QString binary = wexotest::writeFile(dir.path(), "binary.xlsx", QByteArray("\x00\x01\x02\xff\xfe", 5));
    EXPECT_EQ(DetectWorkbookKind(binary), TWorkbookKind::Unknown);
    EXPECT_EQ(readFails(binary, &msg), TWorkbookError::NotWorkbook);
    EXPECT_TRUE(msg.contains(u8("不是有效的Excel工作簿")));

    // binary heads without a NUL byte: control bytes, or bytes no text encoding has
    for (const QByteArray& head : {QByteArray("\x89PNG\r\n\x1a\n\x01\x02"), QByteArray("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n\xFF\xD8"),
                                   QByteArray("GIF89a\x80\x80\x80\x80 \x81\x20")}) {
        const QString fake = wexotest::writeFile(dir.path(), "fake.xlsx", head);
        EXPECT_EQ(DetectWorkbookKind(fake), TWorkbookKind::Unknown) << head.toHex().toStdString();
        EXPECT_EQ(readFails(fake), TWorkbookError::NotWorkbook);
    }

    // This is readable text, yet markup is refused rather than taken in as lines of cells.
    const QString html = wexotest::writeFile(dir.path(), "page.xls", "<html><table></table></html>");
    EXPECT_EQ(readFails(html), TWorkbookError::NotWorkbook);

    // A sound zip archive is not enough: without a workbook part it is no workbook.
    const QString noBook = dir.file("nobook.xlsx");
    ASSERT_TRUE(writeZip(noBook, {{"hello.txt", "hi"}}));
    EXPECT_EQ(readFails(noBook), TWorkbookError::NotWorkbook);

    // Index 5 points past a table holding one string.
    const QString badIndex = dir.file("badindex.xlsx");
    ASSERT_TRUE(writeZip(badIndex, minimalXlsx("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>5</v></c></row>", "<si><t>x</t></si>")));
    EXPECT_EQ(readFails(badIndex), TWorkbookError::Damaged);

    const QString badRef = dir.file("badref.xlsx");
    ASSERT_TRUE(writeZip(badRef, minimalXlsx("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>x1</v></c></row>", "<si><t>x</t></si>")));
    EXPECT_EQ(readFails(badRef), TWorkbookError::Damaged);   // not silently string 0

    // The closing tag of the cell is missing, so the XML is not well formed.
    const QString badXml = dir.file("badxml.xlsx");
    ASSERT_TRUE(writeZip(badXml, minimalXlsx("<row r=\"1\"><c r=\"A1\"><v>1</v></row>")));
    EXPECT_EQ(readFails(badXml, &msg), TWorkbookError::Damaged);
    EXPECT_TRUE(msg.contains(u8("已损坏")));

    // A number must be valid to its last character; reading it as 12 would bring in a wrong amount
    // without notice.
    const QString badNumber = dir.file("badnumber.xlsx");
    ASSERT_TRUE(writeZip(badNumber, minimalXlsx("<row r=\"1\"><c r=\"A1\"><v>12abc</v></c></row>")));
    EXPECT_EQ(readFails(badNumber), TWorkbookError::Damaged);

    // a good workbook cut short
    const QString good = dir.file("good.xlsx");
    ASSERT_TRUE(writeZip(good, minimalXlsx("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>")));
    QFile f(good);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // A zip archive keeps its directory at the end, so the first half loses it while the opening
    // signature remains. That is why the file counts as damaged and not as something else.
    const QString cut = wexotest::writeFile(dir.path(), "cut.xlsx", bytes.left(bytes.size() / 2));
    EXPECT_EQ(readFails(cut), TWorkbookError::Damaged);
}

// A sheet of several megabytes is parsed a slice at a time: every row comes back whatever slice
// it fell in, a damaged row far into the sheet is refused, and a sheet whose slices do not parse
// on their own (a comment across a slice's end, a second sheetData) is read whole, to the same
// rows.
TEST(ReadXlsx, LargeSheetReadsEveryRowAcrossItsSlices)
{
    wexotest::TempWorkDir dir;
    const int n = 60000;
    QByteArray data;
    data.reserve(n * 100);
    // A single arg call fills every %1, so row 7 holds the text 名字&7 in A7 and the number 7.5 in
    // B7. Each row thus carries its own number, and a lost, doubled or misplaced row shows up in
    // the comparison.
    for (int r = 1; r <= n; ++r)
        data += QStringLiteral("<row r=\"%1\"><c r=\"A%1\" t=\"inlineStr\"><is><t>名字&amp;%1</t></is></c>"
                               "<c r=\"B%1\"><v>%1.5</v></c></row>")
                    .arg(r)
                    .toUtf8();
    // Guards the premise of the test: should the rows ever get shorter, the sheet could fit in
    // fewer slices and the checks below would prove less.
    ASSERT_GT(data.size(), 5 << 20);   // several slices
    // The assertions leave only this lambda, not the test, so the later cases still run after a
    // mismatch. The count is compared first, which keeps the indexing within the list.
    const auto expectRows = [n](const TWorkbookSheet& s) {
        ASSERT_EQ(s.rows.size(), n);
        for (int r = 1; r <= n; ++r)
            ASSERT_EQ(s.rows[r - 1], (QStringList{u8("名字&") + QString::number(r), QString::number(r) + ".5"})) << r;
    };
    const QString file = dir.file("large.xlsx");
    ASSERT_TRUE(writeZip(file, minimalXlsx(data)));
    expectRows(readOk(file));

    // a comment among the rows, short and long enough to lie across a slice's end; a second
    // sheetData, which is not read
    for (const QByteArray& extra : {QByteArray("<!-- <row r=\"9\"> -->"),
                                    "<!-- " + QByteArray(3 << 20, 'x') + " <row r=\"9\"> -->"}) {
        // Works on a fresh copy, so the second comment is not added to a sheet that already has
        // the first.
        QByteArray commented = data;
        commented.insert(commented.indexOf("<row r=\"30000\""), extra);
        ASSERT_TRUE(writeZip(file, minimalXlsx(commented)));
        expectRows(readOk(file));
    }
    // The inserted text closes the first sheetData and opens another, which minimalXlsx then
    // closes. If row 70000 were read, the count would no longer be 60000.
    ASSERT_TRUE(writeZip(file, minimalXlsx(data + "</sheetData><sheetData><row r=\"70000\"><c r=\"A70000\">"
                                                  "<v>1</v></c></row>")));
    expectRows(readOk(file));

    QByteArray broken = data;
    const qsizetype at = broken.indexOf("<row r=\"55000\"");
    // Takes out the first closing cell tag after the start of row 55000, leaving A55000 open. The
    // rows before it are sound, yet readFails expects none of them back.
    broken.remove(broken.indexOf("</c>", at), 4);
    ASSERT_TRUE(writeZip(file, minimalXlsx(broken)));
    QString msg;
    EXPECT_EQ(readFails(file, &msg), TWorkbookError::Damaged);
    EXPECT_TRUE(msg.contains(u8("已损坏")));
}

TEST(ReadXlsx, ProgressSeesEveryRowAndMayCancel)
{
    wexotest::TempWorkDir dir;
    const QString file = dir.file("p.xlsx");
    QByteArray data;
    for (int r = 1; r <= 5; ++r)
        data += QStringLiteral("<row r=\"%1\"><c r=\"A%1\"><v>%1</v></c></row>").arg(r).toUtf8();
    ASSERT_TRUE(writeZip(file, minimalXlsx(data)));
    QList<int> seen;
    TWorkbookReadOptions opt;
    // Called with the number of the row, from 1, and the total; returning true lets the reading go
    // on.
    opt.progress = [&](int row, int rows) {
        EXPECT_EQ(rows, 5);
        seen.append(row);
        return true;
    };
    EXPECT_EQ(readOk(file, opt).rows.size(), 5);
    EXPECT_EQ(seen, (QList<int>{1, 2, 3, 4, 5}));

    // Gives false at row 3, after two rows have been accepted. Cancelling counts as a failure with
    // its own code, and the rows already read are dropped.
    opt.progress = [](int row, int) { return row < 3; };
    TWorkbookSheet sheet;
    QString err;
    TWorkbookError code = TWorkbookError::None;
    EXPECT_FALSE(ReadWorkbookFirstSheet(file, sheet, err, opt, &code));
    EXPECT_EQ(code, TWorkbookError::Cancelled);
    EXPECT_TRUE(sheet.rows.isEmpty());
}

// The sample has the same layout as the workbook written in the first .xlsx test, but the amount
// comes back as 12345.5, without padded decimals.
TEST(ReadXls, FirstSheetOfAnOldWorkbook)
{
    const QString file = QStringLiteral(WEXO_TEST_DATA_DIR "/sample.xls");
    EXPECT_EQ(DetectWorkbookKind(file), TWorkbookKind::Xls);
    const TWorkbookSheet s = readOk(file);
    EXPECT_EQ(s.name, u8("工资表"));
    EXPECT_EQ(s.firstRow, 2);
    EXPECT_EQ(s.firstColumn, 2);
    ASSERT_EQ(s.rows.size(), 4);
    EXPECT_EQ(s.rows[0], (QStringList{u8("工号"), u8("姓名"), u8("收入额"), u8("日期")}));
    EXPECT_EQ(s.rows[1], (QStringList{"001", u8("张三"), "12345.5", "2008-01-05"}));
    EXPECT_EQ(s.rows[2], (QStringList{"", "", "", ""}));
    EXPECT_EQ(s.rows[3], (QStringList{"002", u8("李四"), "100", "0.25"}));

    wexotest::TempWorkDir dir;
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The header of a compound file takes 512 bytes, so 700 bytes keep it whole and cut into the
    // first sector after it: the kind is still recognised, the content is gone.
    const QString cut = wexotest::writeFile(dir.path(), "cut.xls", bytes.left(700));
    EXPECT_EQ(readFails(cut), TWorkbookError::Damaged);

    // an .xlsx saved with a password is a compound file too: its stream "EncryptedPackage"
    // stands here in place of the stream "Workbook"
    auto utf16 = [](const char* s) {
        QByteArray b;
        for (; *s; ++s)
            b += QByteArray(1, *s) + '\0';
        return b;
    };
    QByteArray locked = bytes;
    // The two zero bytes at the end are the name's terminator, so a longer name that merely begins
    // with Workbook does not match.
    const qsizetype at = locked.indexOf(utf16("Workbook") + QByteArray(2, '\0'));
    ASSERT_GE(at, 0);
    // The new name has 16 characters, 32 bytes, and replaces exactly 32 bytes, so nothing behind
    // it in the file moves. The name field is 64 bytes wide and its length follows it: (16 + 1) *
    // 2 = 34.
    locked.replace(at, 32, utf16("EncryptedPackage"));
    locked[at + 64] = char(34);   // the name's length in bytes, closing zero included
    QString msg;
    EXPECT_EQ(readFails(wexotest::writeFile(dir.path(), "locked.xlsx", locked), &msg), TWorkbookError::Damaged);
    EXPECT_TRUE(msg.contains(u8("密码"))) << msg.toStdString();
}

// A blank line between others stays as a row, so the four lines give four rows and 002 is found at
// index 3.
TEST(ReadText, TabTextNamedLikeAWorkbook)
{
    wexotest::TempWorkDir dir;
    const QString file = wexotest::writeFile(dir.path(), "export.xls",
                                             ToGBK(u8("工号\t姓名\t收入额\r\n001\t张三\t0012.50\r\n\r\n002\t\t7\r\n")));
    EXPECT_EQ(DetectWorkbookKind(file), TWorkbookKind::Text);
    const TWorkbookSheet s = readOk(file);
    ASSERT_EQ(s.rows.size(), 4);
    EXPECT_EQ(s.rows[1], (QStringList{"001", u8("张三"), "0012.50"}));   // texts kept as written
    EXPECT_EQ(s.rows[3], (QStringList{"002", "", "7"}));

    // the encoding is found from the bytes, whatever the name: UTF-8 with or without a mark,
    // UTF-16 with its mark (as Excel saves "Unicode text"), GBK (above)
    const QString text = u8("证件类型\t姓名\r\n身份证\t张三\r\n");
    const QStringList row = {u8("身份证"), u8("张三")};
    auto utf16 = [&](QStringConverter::Encoding e) {
        QStringEncoder enc(e, QStringConverter::Flag::WriteBom);
        return QByteArray(enc.encode(text));
    };
    const QByteArray forms[] = {text.toUtf8(), "\xEF\xBB\xBF" + text.toUtf8(), utf16(QStringConverter::Utf16LE),
                                utf16(QStringConverter::Utf16BE)};
    // Each encoding is tried under both names, eight files in all, and must give the same second
    // row.
    for (const QByteArray& bytes : forms) {
        for (const char* name : {"in.txt", "in.xls"}) {
            const QString f = wexotest::writeFile(dir.path(), name, bytes);
            EXPECT_EQ(DetectWorkbookKind(f), TWorkbookKind::Text) << name << " " << bytes.left(4).toHex().toStdString();
            TWorkbookSheet sheet;
            QString err;
            EXPECT_TRUE(ReadWorkbookFirstSheet(f, sheet, err)) << err.toStdString();
            // value(1) gives an empty list when the row is missing, so a failed read is reported
            // as a mismatch instead of indexing past the end.
            EXPECT_EQ(sheet.rows.value(1), row) << name << " " << bytes.left(4).toHex().toStdString();
        }
    }
    // UTF-16 holding control characters is no text
    QStringEncoder le(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    const QString binary16 = wexotest::writeFile(dir.path(), "bin16.xls", le.encode(u8("a\x01b")));
    EXPECT_EQ(DetectWorkbookKind(binary16), TWorkbookKind::Unknown);

    // an .xlsx is a zip package whatever it holds: text under that name is refused as no workbook
    for (const char* name : {"in.xlsx", "IN.XLSX", "in.xlsm"}) {
        const QString f = wexotest::writeFile(dir.path(), name, text.toUtf8());
        QString msg;
        EXPECT_EQ(readFails(f, &msg), TWorkbookError::NotWorkbook) << name;
        EXPECT_TRUE(msg.contains(u8("不是有效的Excel工作簿"))) << msg.toStdString();
    }

    // A file of no bytes under the .xls name is not an error: it reads as a sheet without rows.
    const QString empty = wexotest::writeFile(dir.path(), "empty.xls", QByteArray());
    const TWorkbookSheet e = readOk(empty);
    EXPECT_EQ(e.rowCount, 0);
    EXPECT_TRUE(e.rows.isEmpty());
}
