// A clerk's own workbooks, saved by a spreadsheet program (testing/data/workbooks, made once with
// LibreOffice Calc) or written by the libraries payroll systems use (make_library_workbooks.py),
// imported through the pages' own 导入: the 50-employee month with its amounts by formula and its
// annuity with period dates in four formats store, column by column, the rows their text twins
// store; an imported cell without a value to take (an error result, a formula never calculated,
// an ID number held as a number) refuses the file, naming the cell, and stores nothing. The same
// month and annuity as other writers leave them (Gnumeric, SheetJS, openpyxl, xlsxwriter,
// libxlsxwriter, xlwt: make_writer_workbooks.py) store the twin's rows too, or are refused naming
// the cell whose value the file does not hold; a number format of hundreds of places takes
// nothing down.
#include "once_forms_fixture.h"

#include "f_Encoding.h"
#include "f_import_config.h"

#include <QAction>
#include <QRegularExpression>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace oncetest;
using processtest::kMonth;

namespace workbooktest {

QString cn(const char* s) { return QString::fromUtf8(s); }

class SavedWorkbookImport : public OnceFormsTest {
protected:
    void SetUp() override
    {
        OnceFormsTest::SetUp();
        // the month's employees, registered as the text register has them
        QFile f(wexotest::workbookFixture(QStringLiteral("taxpayers.txt")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QStringList lines = FromGBK(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 51);
        for (int i = 1; i < lines.size(); ++i) {
            const QStringList c = lines[i].split(QLatin1Char('\t'));
            const int zzlx = c[2] == cn("身份证") ? 10 : c[2] == cn("军官证") ? 30 : 40;
            TADOQuery q;
            ASSERT_TRUE(ExecADOQuery(
                QStringLiteral("insert into NSRJCXXZB (GH, KJYWRBM, ZZLX, ZZHM, XM, GJ, SFGY, SFYZS, NSRZT, DRBZ, SCBZ, "
                               "CBBZ, SDYF, BDYF) values (:gh, :a, :t, :h, :xm, '156', 1, 1, 0, 1, 0, 0, '200901', '999912')"),
                q, false,
                TDBParams{{QStringLiteral("gh"), c[0]}, {QStringLiteral("a"), processtest::kAgent},
                          {QStringLiteral("t"), zzlx}, {QStringLiteral("h"), c[3]}, {QStringLiteral("xm"), c[1]}}))
                << DBLastError().toStdString();
        }
    }

    // A fixture copied into the working folder, as a clerk's file lies beside the program.
    static QString Fixture(const QString& name)
    {
        const QString file = gsAppPath + name;
        QFile::remove(file);
        EXPECT_TRUE(QFile::copy(wexotest::workbookFixture(name), file)) << name.toStdString();
        return file;
    }

    // Every row of a detail table, ordered by ID number, as tab-separated "column=value" texts.
    static QStringList Stored(const QString& table)
    {
        QStringList rows;
        TADOQuery q;
        EXPECT_TRUE(ExecADOQuery(QStringLiteral("select * from %1 order by ZZHM").arg(table), q, true));
        for (q.First(); !q.Eof(); q.Next()) {
            QStringList cells;
            for (const QString& f : q.FieldNames())
                if (f.compare(QLatin1String("ID"), Qt::CaseInsensitive) != 0)
                    cells << f + QLatin1Char('=') + q.AsString(f);
            rows << cells.join(QLatin1Char('\t'));
        }
        return rows;
    }

    static void Empty(const QString& table)
    {
        TADOQuery q;
        ASSERT_TRUE(ExecADOQuery(QStringLiteral("delete from %1").arg(table), q, false));
    }

    // The month's columns as the wage import maps them (the number, the name, 基本工资 and 津贴补贴
    // not imported).
    static QStringList WageMapping()
    {
        return {cn("不导入"),     cn("不导入"),         cn("*证照类型"),     cn("*证照号码"),
                cn("*应发工资"),  cn("基本养老保险金"), cn("基本医疗保险金"), cn("失业保险金"),
                cn("住房公积金"), cn("其他免税所得"),   cn("不导入"),        cn("不导入")};
    }

    // The regular-wage page's 导入: the wizard's file source, the file, its columns mapped.
    static QString ImportWages(const QString& file, const QStringList& mapping = WageMapping())
    {
        char params[4096] = "";
        ScriptedAnswers::clear();   // no answer left over for the page's question of an empty month
        EXPECT_EQ(ShowIncomeNormal(0, 0, params), 1);
        Tfrm_income_list* page = IncomePage(kindZCGZXJ);
        EXPECT_NE(page, nullptr);
        if (!page) return QString();
        ScriptedAnswers::clear();
        SetImportWizardHook([&](Tfrm_import_config& d) {
            d.RBtnWBSJ->setChecked(true);
            ScriptedAnswers::push(file);
            d.BtnBrowser->click();
            d.btnOK->click();
            if (d.Notebook1->currentIndex() == 1) {
                d.cbtnHasTitleLine->setChecked(true);
                for (int i = 0; i < mapping.size(); ++i)
                    EXPECT_TRUE(d.SetMappingCell(i, mapping[i])) << i << " " << mapping[i].toStdString();
                for (int i = int(mapping.size()); i < d.TLMain->columnCount(); ++i)   // a remarks column
                    EXPECT_TRUE(d.SetMappingCell(i, cn("不导入"))) << i;
                ScriptedAnswers::push(true);   // the import's question, and "go on with the good rows"
                ScriptedAnswers::push(true);
                d.btnOK->click();
            }
            if (d.isVisible()) d.reject();
        });
        page->Presenter->Import();
        SetImportWizardHook({});
        delete page;
        return AskedText();
    }

    // The annuity page's 导入: the file chosen under the page's title, its columns mapped.
    static QString ImportAnnuity(const QString& file)
    {
        Tfrm_income_list* page = Open(kindQYNJ);
        EXPECT_NE(page, nullptr);
        if (!page) return QString();
        const QStringList mapping{cn("*证照类型"),   cn("*证照号码"), cn("不导入"),   cn("*所得起始日期"),
                                  cn("*所得终止日期"), cn("*企业缴费额"), cn("*减免税额"), cn("不导入")};
        ScriptedAnswers::clear();
        ScriptedAnswers::push(file);
        SetImportWizardHook([&](Tfrm_import_config& d) {
            d.cbtnHasTitleLine->setChecked(true);
            for (int i = 0; i < mapping.size(); ++i)
                EXPECT_TRUE(d.SetMappingCell(i, mapping[i])) << i << " " << mapping[i].toStdString();
            ScriptedAnswers::push(true);
            ScriptedAnswers::push(true);
            d.btnOK->click();
            if (d.isVisible()) d.reject();
        });
        page->ActImport->trigger();
        SetImportWizardHook({});
        delete page;
        return AskedText();
    }

    // Each stored row of `rows` as `twin` has it, column by column.
    static void ExpectSameRows(const QStringList& rows, const QStringList& twin, const char* what)
    {
        EXPECT_EQ(wexotest::differingRows(rows, twin).toStdString(), "") << what;
    }
};

// The month as text, then as the .xls and the .xlsx a spreadsheet program saved with its amounts
// by =ROUND(...), shown #,##0.00, its ID types by a text formula and its numbers stored as text,
// and as spreadsheet programs save that workbook as text: Gnumeric's UTF-16 with the amounts as
// shown ("11,520.73" in double quotes) and a byte-order mark before every block (one inside
// 2,054.51, one before a quote), LibreOffice's UTF-16 with every text quoted, the ID numbers too.
TEST_F(SavedWorkbookImport, RegularWagesOfFormulaWorkbooksAreTheTextMonth)
{
    const QString asked = ImportWages(Fixture(QStringLiteral("wage_month.txt")));
    EXPECT_TRUE(asked.contains(cn("成功导入50条"))) << asked.toStdString();
    const QStringList twin = Stored(QStringLiteral("ZCGZXJMXB"));
    ASSERT_EQ(twin.size(), 50);
    // the housing fund, a formula of the workbooks, is in the text month as computed
    EXPECT_NEAR(Number(QStringLiteral("ZCGZXJMXB"), QStringLiteral("ZFGJJ"), QStringLiteral("zzhm='110102199404190133'")),
                1382.49, 0.005);
    for (const char* book : {"wage_month.xls", "wage_month.xlsx", "wage_month_gnumeric_utf16.txt",
                             "wage_month_libreoffice_utf16.txt"}) {
        SCOPED_TRACE(book);
        Empty(QStringLiteral("ZCGZXJMXB"));
        const QString bookAsked = ImportWages(Fixture(QString::fromLatin1(book)));
        EXPECT_TRUE(bookAsked.contains(cn("成功导入50条"))) << bookAsked.toStdString();
        ExpectSameRows(Stored(QStringLiteral("ZCGZXJMXB")), twin, book);
    }
}

// A housing fund of =1/0: the file is refused at once with the cell named, nothing is stored.
TEST_F(SavedWorkbookImport, ErrorResultRefusesTheWorkbookNamingTheCell)
{
    for (const char* book : {"wage_error.xls", "wage_error.xlsx"}) {
        SCOPED_TRACE(book);
        const QString asked = ImportWages(Fixture(QString::fromLatin1(book)));
        EXPECT_TRUE(asked.contains(cn("第3行第9列（I3）的公式结果为错误值#DIV/0!"))) << asked.toStdString();
        EXPECT_EQ(Count(QStringLiteral("ZCGZXJMXB")), 0);
    }
}

// A month written by a library without calculating its formulas (xlsxwriter stores 0 for each,
// xlwt the empty text): the imported 住房公积金 has no value, and the file is refused with the
// cell named and what to do, nothing stored. Not imported, the column stops nothing, nor does
// 基本工资 of the same kind, which the import never takes.
TEST_F(SavedWorkbookImport, FormulasNeverCalculatedRefuseTheFileWhereTheyAreImported)
{
    QStringList withoutHousing = WageMapping();
    withoutHousing[8] = cn("不导入");
    ImportWages(Fixture(QStringLiteral("wage_month.txt")), withoutHousing);
    const QStringList twin = Stored(QStringLiteral("ZCGZXJMXB"));
    ASSERT_EQ(twin.size(), 50);
    for (const char* book : {"wage_uncalculated.xlsx", "wage_uncalculated.xls"}) {
        SCOPED_TRACE(book);
        Empty(QStringLiteral("ZCGZXJMXB"));
        const QString asked = ImportWages(Fixture(QString::fromLatin1(book)));
        EXPECT_TRUE(asked.contains(cn("Excel文件[%1]第2行第9列（I2）的公式未经计算，请用电子表格程序打开并保存后再导入。")
                                       .arg(QString::fromLatin1(book))))
            << asked.toStdString();
        EXPECT_EQ(Count(QStringLiteral("ZCGZXJMXB")), 0);

        const QString without = ImportWages(Fixture(QString::fromLatin1(book)), withoutHousing);
        EXPECT_TRUE(without.contains(cn("成功导入50条"))) << without.toStdString();
        ExpectSameRows(Stored(QStringLiteral("ZCGZXJMXB")), twin, book);
    }
}

// The month with its formulas' results given, as a system that calculates them writes it (still
// asking for the workbook to be calculated on opening), and a 备注 column whose look-up gives
// #N/A: the column is not imported and stops nothing; the rows are the text month's.
TEST_F(SavedWorkbookImport, ErrorValuesOutsideTheImportedColumnsStopNothing)
{
    ImportWages(Fixture(QStringLiteral("wage_month.txt")));
    const QStringList twin = Stored(QStringLiteral("ZCGZXJMXB"));
    ASSERT_EQ(twin.size(), 50);
    Empty(QStringLiteral("ZCGZXJMXB"));
    const QString asked = ImportWages(Fixture(QStringLiteral("wage_results.xlsx")));
    EXPECT_TRUE(asked.contains(cn("成功导入50条"))) << asked.toStdString();
    ExpectSameRows(Stored(QStringLiteral("ZCGZXJMXB")), twin, "wage_results.xlsx");
}

// ID numbers held as numbers formatted 0 (openpyxl): 110102199404190133 shows 110102199404190000,
// its last digits lost; the file is refused with the cell named, nothing stored.
TEST_F(SavedWorkbookImport, IdNumbersHeldAsNumbersRefuseTheFile)
{
    const QString asked = ImportWages(Fixture(QStringLiteral("wage_numeric_ids.xlsx")));
    EXPECT_TRUE(asked.contains(cn("Excel文件[wage_numeric_ids.xlsx]第2行第4列（D2）的证照号码以数值保存，已丢失位数，"
                                  "请将该列设为文本格式后重新输入。")))
        << asked.toStdString();
    EXPECT_EQ(Count(QStringLiteral("ZCGZXJMXB")), 0);
}

// The annuity of the month: its chooser offers what the page takes (text files and .xls and
// .xlsx workbooks), and the .xls and the .xlsx with the period dates shown yyyy年m月d日,
// MM/DD/YY, YYYY/M/D and ISO store the rows of the text file.
TEST_F(SavedWorkbookImport, AnnuityWorkbookWithDatesInEveryFormatIsTheTextFile)
{
    ImportWages(Fixture(QStringLiteral("wage_month.txt")));   // the annuity is computed with the wage
    ASSERT_EQ(Count(QStringLiteral("ZCGZXJMXB")), 50);
    const QString asked = ImportAnnuity(Fixture(QStringLiteral("annuity.txt")));
    EXPECT_TRUE(asked.contains(cn("OpenFile: 导入企业年金收入明细数据\n导入数据文件(*.txt 或 *.xls)|*.txt;*.xls;*.xlsx")))
        << asked.toStdString();
    const QStringList twin = Stored(QStringLiteral("QYNJB"));
    ASSERT_EQ(twin.size(), 50) << asked.toStdString();
    EXPECT_TRUE(twin[0].contains(QStringLiteral("QSRQ=2011-12-01"))) << twin[0].toStdString();
    for (const char* book : {"annuity.xls", "annuity.xlsx"}) {
        SCOPED_TRACE(book);
        Empty(QStringLiteral("QYNJB"));
        const QString bookAsked = ImportAnnuity(Fixture(QString::fromLatin1(book)));
        ExpectSameRows(Stored(QStringLiteral("QYNJB")), twin, book);
        EXPECT_FALSE(bookAsked.contains(QStringLiteral("6301028"))) << bookAsked.toStdString();
    }
}

// The month with its housing fund in a number format of more places than a format needs (200
// "0"s; "0." and 60 "0"s): the workbook imports as the text month, those amounts shown in the
// General form. Each import runs in a child process, so that a reader that falls over on such a
// format fails this test alone and not the program.
TEST_F(SavedWorkbookImport, OverlongNumberFormatsImportAsTheTextMonth)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ImportWages(Fixture(QStringLiteral("wage_month.txt")));
    const QStringList twin = Stored(QStringLiteral("ZCGZXJMXB"));
    ASSERT_EQ(twin.size(), 50);
    for (const char* book : {"crafted_format_200_zeros.xlsx", "crafted_format_60_decimals.xlsx"}) {
        SCOPED_TRACE(book);
        EXPECT_EXIT(
            {
                Empty(QStringLiteral("ZCGZXJMXB"));
                const QString asked = ImportWages(Fixture(QString::fromLatin1(book)));
                const QString differing = wexotest::differingRows(Stored(QStringLiteral("ZCGZXJMXB")), twin);
                std::fprintf(stderr, "%s\n%s\n", qPrintable(asked), qPrintable(differing));
                std::_Exit(asked.contains(cn("成功导入50条")) && differing.isEmpty() ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

// A file of the month or its annuity as a writer other than the spreadsheet program of the
// fixtures above wrote it, for the page of `kind`, and what its 导入 must come to: the rows its
// text twin stores, or, where `refusal` is given, a message holding it and naming the cell in one
// of the ways of `cell` (its reference or its column), and no row stored that the twin does not
// store as it is.
struct WriterBook {
    const char* file;
    const char* twin;
    int kind;
    const char* refusal = nullptr;
    std::vector<const char*> cell = {};
};

void PrintTo(const WriterBook& c, std::ostream* os) { *os << c.file; }

class WriterWorkbookImport : public SavedWorkbookImport, public ::testing::WithParamInterface<WriterBook> {};

TEST_P(WriterWorkbookImport, StoresTheTwinsRowsOrIsRefusedNamingTheCell)
{
    const WriterBook& c = GetParam();
    const bool annuity = c.kind == kindQYNJ;
    const QString table = annuity ? QStringLiteral("QYNJB") : QStringLiteral("ZCGZXJMXB");
    auto import = [&](const char* name) {
        return annuity ? ImportAnnuity(Fixture(QString::fromLatin1(name))) : ImportWages(Fixture(QString::fromLatin1(name)));
    };
    if (annuity) ImportWages(Fixture(QStringLiteral("wage_month.txt")));   // the annuity is computed with the wage
    const QString twinAsked = import(c.twin);
    const QStringList twin = Stored(table);
    ASSERT_FALSE(twin.isEmpty()) << twinAsked.toStdString();
    Empty(table);
    const QString asked = import(c.file);
    const QStringList rows = Stored(table);
    if (!c.refusal) {
        const QString done = QRegularExpression(cn("成功导入\\d+条")).match(twinAsked).captured();
        ASSERT_FALSE(done.isEmpty()) << twinAsked.toStdString();
        EXPECT_TRUE(asked.contains(done)) << asked.toStdString();
        ExpectSameRows(rows, twin, c.file);
        return;
    }
    EXPECT_TRUE(asked.contains(cn(c.refusal))) << asked.toStdString();
    EXPECT_TRUE(std::any_of(c.cell.begin(), c.cell.end(), [&](const char* name) { return asked.contains(cn(name)); }))
        << asked.toStdString();
    // a refused person keeps the month's zero row the page gives every employee without a wage
    const QRegularExpression zeroRow(QStringLiteral("\tYFGZ=0\tYLBX=0\tYLOBX=0\tSYBX=0\tZFGJJ=0\tQTMSSD=0\t"));
    for (const QString& row : rows)
        EXPECT_TRUE(twin.contains(row) || row.contains(zeroRow)) << "stored as the twin has it not: " << row.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Writers, WriterWorkbookImport,
    ::testing::Values(
        // Gnumeric: amounts by =ROUND(...) with their results; its tab-separated text with the
        // grouped amounts in double quotes; a remarks column of look-ups, most of them #N/A
        WriterBook{"gnumeric_wage_month.xls", "wage_month.txt", kindZCGZXJ},
        WriterBook{"gnumeric_wage_month.xlsx", "wage_month.txt", kindZCGZXJ},
        WriterBook{"gnumeric_wage_month_export.txt", "wage_month.txt", kindZCGZXJ},
        WriterBook{"gnumeric_wage_lookup_na.xls", "wage_month.txt", kindZCGZXJ},
        WriterBook{"gnumeric_wage_lookup_na.xlsx", "wage_month.txt", kindZCGZXJ},
        // SheetJS: BIFF8, a small one in the mini stream, .xlsx, dates as date cells (t="d")
        WriterBook{"sheetjs_wage_month.xls", "wage_month.txt", kindZCGZXJ},
        WriterBook{"sheetjs_wage_three.xls", "wage_three.txt", kindZCGZXJ},
        WriterBook{"sheetjs_wage_month.xlsx", "wage_month.txt", kindZCGZXJ},
        WriterBook{"sheetjs_annuity.xlsx", "annuity.txt", kindQYNJ},
        // openpyxl: plain (marked to be recalculated, without a formula); ID numbers as numbers
        WriterBook{"openpyxl_wage_month.xlsx", "wage_month.txt", kindZCGZXJ},
        WriterBook{"openpyxl_wage_idnum.xlsx", "wage_month.txt", kindZCGZXJ, "丢失位数", {"D2", "第4列"}},
        // xlsxwriter, libxlsxwriter, xlwt: formulas without results, in imported columns or only
        // in a remarks column (one of them =NA())
        WriterBook{"xlsxwriter_wage_housing_formula.xlsx", "wage_month.txt", kindZCGZXJ, "未经计算", {"I2", "第9列"}},
        WriterBook{"xlsxwriter_wage_formulas.xlsx", "wage_month.txt", kindZCGZXJ, "未经计算",
                   {"E2", "I2", "第5列", "第9列"}},
        WriterBook{"xlsxwriter_wage_remarks.xlsx", "wage_month.txt", kindZCGZXJ},
        WriterBook{"libxlsxwriter_wage_housing_formula.xlsx", "wage_month.txt", kindZCGZXJ, "未经计算", {"I2", "第9列"}},
        WriterBook{"xlwt_wage_housing_formula.xls", "wage_month.txt", kindZCGZXJ, "未经计算", {"I2", "第9列"}},
        WriterBook{"xlwt_wage_remarks.xls", "wage_month.txt", kindZCGZXJ}),
    [](const ::testing::TestParamInfo<WriterBook>& info) {
        std::string name = info.param.file;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

}  // namespace workbooktest
