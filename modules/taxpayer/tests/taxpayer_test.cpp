// The taxpayer register over a new desktop database: the checks, storing and removing, the file
// import, and the page driven through its widgets.
#include "RulesFixture.h"
#include "TestSupport.h"

#include "ScriptedAnswers.h"
#include "Tessel.h"
#include "TesselTreeList.h"
#include "f_Encoding.h"
#include "f_taxpayer_page.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <cctype>
#include <vector>

namespace {

using rulestest::kAgent;
using namespace TaxpayerRules;
const QString kMonth = QStringLiteral("201112");
const QString kId1 = QStringLiteral("110101198001010010");
const QString kId2 = QStringLiteral("110101198506150027");

QString U(const char* s)
{
    return QString::fromUtf8(s);
}

class Register : public rulestest::RulesTest {
protected:
    void SetUp() override
    {
        rulestest::RulesTest::SetUp();
        countries = Countries(kAgent);
        ScriptedAnswers::enable();
    }
    void TearDown() override
    {
        ScriptedAnswers::disable();
        SetTaxpayerEditHook(nullptr);
        rulestest::RulesTest::TearDown();
    }
    TTaxpayerEntry Person(const QString& gh, const QString& xm, const QString& zzhm)
    {
        TTaxpayerEntry e;
        e.GH = gh;
        e.XM = xm;
        e.ZZHM = zzhm;
        return e;
    }
    void Store(TTaxpayerEntry& e)
    {
        ASSERT_EQ(Check(e, kAgent, kMonth, countries), QString());
        QString err;
        ASSERT_TRUE(Save(e, kAgent, kMonth, err)) << err.toStdString();
    }
    QString WriteFile(const QString& name, const QString& text, bool gbk)
    {
        const QString path = dir.path() + QLatin1Char('/') + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(gbk ? ToGBK(text) : text.toUtf8());
        return path;
    }
    // The register after the page's 导入 of a fixture into an empty register: every column but
    // the row's number and its time of change, as tab-separated "column=value" texts ordered by
    // 工号; `asked` gets what the page said.
    static QStringList ImportedFixture(Tfrm_TaxpayerPage& page, const QString& name, QString& asked)
    {
        QStringList rows;
        TADOQuery q;
        EXPECT_TRUE(ExecADOQuery(QStringLiteral("delete from NSRJCXXZB"), q, false));
        ScriptedAnswers::clear();
        ScriptedAnswers::push(wexotest::workbookFixture(name));
        page.ImportClick();
        asked = ScriptedAnswers::asked().join(QLatin1Char('\n'));
        EXPECT_TRUE(ExecADOQuery(QStringLiteral("select * from NSRJCXXZB order by GH"), q, true));
        for (q.First(); !q.Eof(); q.Next()) {
            QStringList cells;
            for (const QString& f : q.FieldNames())
                if (f.compare(QLatin1String("ID"), Qt::CaseInsensitive) != 0 && f.compare(QLatin1String("GXSJ"), Qt::CaseInsensitive) != 0)
                    cells << f + QLatin1Char('=') + q.AsString(f);
            rows << cells.join(QLatin1Char('\t'));
        }
        return rows;
    }
    int Stored()
    {
        TADOQuery q;
        EXPECT_TRUE(ExecADOQuery(QStringLiteral("select count(*) as n from NSRJCXXZB where scbz = 0"), q, true));
        return q.FieldByName(QStringLiteral("n")).AsInteger();
    }
    QList<QPair<QString, QString>> countries;
};

TEST_F(Register, ChecksRefuseWhatTheIncomePagesCouldNotUse)
{
    TTaxpayerEntry first = Person(QStringLiteral("001"), U("张三"), kId1);
    Store(first);
    struct Case {
        const char* gh;
        const char* xm;
        int zzlx;
        const char* zzhm;
        const char* gj;
        const char* message;
    } cases[] = {
        {"", "李四", 10, "110101198506150027", "156", "工号不能为空！"},
        {"002", " ", 10, "110101198506150027", "156", "姓名不能为空！"},
        {"002", "李四", 10, "110101198506150028", "156", "身份证号码不正确！"},   // check character
        {"002", "李四", 10, "440301199002290036", "156", "身份证号码不正确！"},   // no 29 February in 1990
        {"002", "李四", 10, "110101198506150027", "840", "持身份证的纳税人国籍应为中国！"},
        {"002", "李四", 99, "X1", "156", "外籍人编码的纳税人国籍不能为中国！"},
        {"002", "李四", 10, "110101198506150027", "xyz", "国籍不正确！"},
        {"002", "李四", 10, "110101198001010010", "156", "证照类型为身份证、证照号码为110101198001010010的纳税人已经存在！"},
        {"001", "李四", 10, "110101198506150027", "156", "工号001已被其他纳税人使用！"},
    };
    for (const Case& c : cases) {
        TTaxpayerEntry e = Person(QLatin1String(c.gh), U(c.xm), QLatin1String(c.zzhm));
        e.ZZLX = c.zzlx;
        e.GJ = QLatin1String(c.gj);
        EXPECT_EQ(Check(e, kAgent, kMonth, countries), U(c.message)) << c.zzhm;
    }
    // A good resident ID completes the date of birth and the sex.
    TTaxpayerEntry second = Person(QStringLiteral("002"), U("李四"), kId2);
    second.XB = 1;
    EXPECT_EQ(Check(second, kAgent, kMonth, countries), QString());
    EXPECT_EQ(second.CSNY, QStringLiteral("1985-06-15"));
    EXPECT_EQ(second.XB, 2);
}

TEST_F(Register, StoredPersonIsTakenByTheIncomeChecksAndGuardedOnceItHasIncome)
{
    TTaxpayerEntry e = Person(QStringLiteral("001"), U("张三"), kId1);
    Store(e);
    ASSERT_GT(e.ID, 0);
    QString gh, xm, gj, message;
    EXPECT_TRUE(biz->CheckTaxpayer(kAgent, 10, kId1, gh, xm, gj, message, 1)) << message.toStdString();
    EXPECT_EQ(xm, U("张三"));
    QList<TTaxpayerEntry> rows;
    QString err;
    ASSERT_TRUE(List(kAgent, kMonth, U("张"), rows, err));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].CSNY, QStringLiteral("1980-01-01"));

    // With an income row stored the person keeps the ID and cannot be removed.
    TADOQuery q;
    ASSERT_TRUE(ExecADOQuery(QStringLiteral("insert into ZCGZXJMXB (KJYWRBM, ZZLX, ZZHM, SDXM, FFYF, QSRQ, ZZRQ, CBBZ, ZCYF) values "
                                            "(:a, 10, :h, '0101', :m, '2011-12-01', '2011-12-31', 0, :m)"),
                             q, false,
                             TDBParams{{QStringLiteral("a"), kAgent}, {QStringLiteral("h"), kId1},
                                       {QStringLiteral("m"), kMonth}}))
        << DBLastError().toStdString();
    TTaxpayerEntry moved = e;
    moved.ZZHM = kId2;
    ASSERT_EQ(Check(moved, kAgent, kMonth, countries), QString());
    EXPECT_FALSE(Save(moved, kAgent, kMonth, err));
    EXPECT_EQ(err, U("该纳税人已有收入数据，不能修改证照类型和证照号码！"));
    TTaxpayerEntry renamed = e;
    renamed.XM = U("张叁");
    ASSERT_EQ(Check(renamed, kAgent, kMonth, countries), QString());
    EXPECT_TRUE(Save(renamed, kAgent, kMonth, err)) << err.toStdString();
    EXPECT_FALSE(Remove({e.ID}, kAgent, err));
    EXPECT_EQ(err, U("纳税人张叁已有收入数据，不能删除！"));
    EXPECT_EQ(Stored(), 1);

    TTaxpayerEntry other = Person(QStringLiteral("002"), U("李四"), kId2);
    Store(other);
    EXPECT_TRUE(Remove({other.ID}, kAgent, err)) << err.toStdString();
    EXPECT_EQ(Stored(), 1);
}

TEST_F(Register, ImportStoresAGoodFileWholeAndABadOneNotAtAll)
{
    const QString head = U("工号\t姓名\t证照类型\t证照号码\t国籍\t是否有住所\n");
    TImportResult r;
    QString err;
    const QString bad = WriteFile(QStringLiteral("bad.txt"),
                                  head + U("001\t张三\t身份证\t110101198001010010\t中国\t有\n"
                                           "002\t李四\t身份证\t110101198506150028\t中国\t有\n"
                                           "003\t王五\t身份证\t110101198001010010\t中国\t有\n"),
                                  true);
    EXPECT_FALSE(Import(bad, kAgent, kMonth, r, err));
    EXPECT_EQ(r.Errors, (QStringList{U("第3行：身份证号码不正确！"), U("第4行：证照号码110101198001010010在文件中重复！")}));
    EXPECT_EQ(Stored(), 0);

    const QString good = WriteFile(QStringLiteral("good.txt"),
                                   head + U("001\t张三\t身份证\t110101198001010010\t中国\t有\r\n"
                                            "002\tJohn Smith\t外籍人编码\tUS0001\t美国\t\r\n\r\n"),
                                   true);
    ASSERT_TRUE(Import(good, kAgent, kMonth, r, err)) << err.toStdString();
    EXPECT_EQ(r.Read, 2);
    EXPECT_EQ(r.Imported, 2);
    QList<TTaxpayerEntry> rows;
    ASSERT_TRUE(List(kAgent, kMonth, QString(), rows, err));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1].GJ, QStringLiteral("840"));
    EXPECT_EQ(rows[1].SFYZS, 0);   // a foreigner without the column has no domicile

    const QString noColumn = WriteFile(QStringLiteral("short.txt"), U("工号\t姓名\n001\t张三\n"), false);
    EXPECT_FALSE(Import(noColumn, kAgent, kMonth, r, err));
    EXPECT_EQ(err, U("文件的第一行缺少“证照类型”列！"));
    EXPECT_FALSE(Import(dir.path() + QStringLiteral("/none.txt"), kAgent, kMonth, r, err));
    EXPECT_EQ(err, U("文件不存在！"));
}

// The ID type as clerks write it: the dictionary's names, the codes and the cards' own names;
// anything else is refused with what would have been taken.
TEST_F(Register, ImportTakesTheIdTypeAsClerksWriteIt)
{
    const QString head = U("工号\t姓名\t证照类型\t证照号码\t国籍\t是否有住所\n");
    TImportResult r;
    QString err;
    const QString good = WriteFile(QStringLiteral("types.txt"),
                                   head + U("001\t张三\t居民身份证\t110101198001010010\t中国\t有\n"
                                            "002\t李四\t10\t110101198506150027\t中国\t有\n"
                                            "003\t王五\t中国人民解放军军官证\tJ0001\t中国\t有\n"),
                                   true);
    ASSERT_TRUE(Import(good, kAgent, kMonth, r, err)) << err.toStdString() << r.Errors.join(U("；")).toStdString();
    QList<TTaxpayerEntry> rows;
    ASSERT_TRUE(List(kAgent, kMonth, QString(), rows, err));
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].ZZLX, 10);
    EXPECT_EQ(rows[1].ZZLX, 10);
    EXPECT_EQ(rows[2].ZZLX, 30);

    const QString bad = WriteFile(QStringLiteral("bad.txt"), head + U("004\t赵六\t驾驶证\tD1\t中国\t有\n"), true);
    EXPECT_FALSE(Import(bad, kAgent, kMonth, r, err));
    ASSERT_EQ(r.Errors.size(), 1);
    for (const char* part : {"第2行", "驾驶证", "居民身份证", "军官证", "外籍人编码", "99"})
        EXPECT_TRUE(r.Errors[0].contains(U(part))) << part << ": " << r.Errors[0].toStdString();
}

// The 50-employee month's register as a spreadsheet program saved it: the .xls and the .xlsx
// (birth dates shown yyyy年m月d日, MM/DD/YY, YYYY/M/D and ISO, numbers stored as text) import
// through the page's 导入 to the same rows, column by column, as the text file.
TEST_F(Register, SavedWorkbooksImportAsTheirTextTwin)
{
    Tfrm_TaxpayerPage page(TRunState::Current());
    page.Reload();
    auto imported = [&](const QString& name) {
        QString asked;
        const QStringList rows = ImportedFixture(page, name, asked);
        EXPECT_TRUE(asked.contains(U("共读取50行，成功导入50个纳税人。"))) << name.toStdString() << ": " << asked.toStdString();
        EXPECT_EQ(page.TL->Model()->RowCount(), 50) << name.toStdString();
        return rows;
    };
    const QStringList twin = imported(QStringLiteral("taxpayers.txt"));
    ASSERT_EQ(twin.size(), 50);
    // the officers' and soldiers' birth dates are the file's own (a resident ID gives its own)
    EXPECT_TRUE(twin[6].contains(QStringLiteral("GH=007")) && twin[6].contains(QStringLiteral("CSNY=1983-01-07")))
        << twin[6].toStdString();
    for (const char* book : {"taxpayers.xls", "taxpayers.xlsx"}) {
        const QStringList rows = imported(QString::fromLatin1(book));
        ASSERT_EQ(rows.size(), twin.size()) << book;
        for (int i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i], twin[i]) << book;
    }
}

// A register as a writer other than the spreadsheet program of the fixtures above wrote it, and
// what the page's 导入 must come to: the rows its text twin stores, column by column, or, where
// `refusal` is given, a message holding it and naming the cell in one of the ways of `cell`, and
// no person stored otherwise than the twin stores them.
struct WriterRegister {
    const char* file;
    const char* twin;
    const char* refusal = nullptr;
    std::vector<const char*> cell = {};
};

void PrintTo(const WriterRegister& c, std::ostream* os) { *os << c.file; }

class WriterRegisterImport : public Register, public ::testing::WithParamInterface<WriterRegister> {};

TEST_P(WriterRegisterImport, StoresTheTwinsRowsOrIsRefusedNamingTheCell)
{
    const WriterRegister& c = GetParam();
    Tfrm_TaxpayerPage page(TRunState::Current());
    page.Reload();
    QString asked;
    const QStringList twin = ImportedFixture(page, QString::fromLatin1(c.twin), asked);
    ASSERT_EQ(twin.size(), 50) << asked.toStdString();
    const QStringList rows = ImportedFixture(page, QString::fromLatin1(c.file), asked);
    if (!c.refusal) {
        EXPECT_TRUE(asked.contains(U("共读取50行，成功导入50个纳税人。"))) << asked.toStdString();
        EXPECT_EQ(wexotest::differingRows(rows, twin).toStdString(), "");
        return;
    }
    // the page shows the import's message, and its lines' errors behind "显示详细信息"
    TImportResult r;
    QString err;
    EXPECT_FALSE(Import(wexotest::workbookFixture(QString::fromLatin1(c.file)), kAgent, kMonth, r, err));
    const QString said = asked + QLatin1Char('\n') + err + QLatin1Char('\n') + r.Errors.join(QLatin1Char('\n'));
    EXPECT_TRUE(said.contains(U(c.refusal))) << said.toStdString();
    EXPECT_TRUE(std::any_of(c.cell.begin(), c.cell.end(), [&](const char* name) { return said.contains(U(name)); }))
        << said.toStdString();
    for (const QString& row : rows) EXPECT_TRUE(twin.contains(row)) << "stored as the twin has it not: " << row.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Writers, WriterRegisterImport,
    ::testing::Values(
        // Gnumeric: workbooks with the birth dates shown four ways; text exports: the addresses
        // with a blank or a comma in double quotes, UTF-16 with a U+FEFF at every chunk it
        // writes, UTF-16LE without a byte-order mark
        WriterRegister{"gnumeric_taxpayers.xls", "taxpayers.txt"},
        WriterRegister{"gnumeric_taxpayers.xlsx", "taxpayers.txt"},
        WriterRegister{"gnumeric_taxpayers_export.txt", "taxpayers_spaced.txt"},
        WriterRegister{"gnumeric_taxpayers_utf16.txt", "taxpayers.txt"},
        WriterRegister{"gnumeric_taxpayers_utf16le.txt", "taxpayers.txt"},
        // SheetJS: the birth dates as date cells (t="d")
        WriterRegister{"sheetjs_taxpayers.xlsx", "taxpayers.txt"},
        // openpyxl: the ID numbers as numbers formatted 0, of 18 digits (more than a number
        // keeps) and of 15
        WriterRegister{"openpyxl_taxpayers_idnum.xlsx", "taxpayers.txt", "丢失位数", {"D2", "第4列", "证照号码"}},
        WriterRegister{"openpyxl_taxpayers_id15.xlsx", "taxpayers_id15.txt"}),
    [](const ::testing::TestParamInfo<WriterRegister>& info) {
        std::string name = info.param.file;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// Closing the add dialog with something typed asks whether to save: "确定" stores the person,
// "取消" drops what was typed; an untouched dialog closes without asking.
TEST_F(Register, ClosingTheDialogWithChangesAsksToSave)
{
    Tfrm_TaxpayerPage page(TRunState::Current());
    page.Reload();
    struct Case {
        bool type;
        QVariant answer;
        int stored;
        bool asked;
    } cases[] = {{false, QVariant(), 0, false}, {true, false, 0, true}, {true, true, 1, true}};
    for (const Case& c : cases) {
        ScriptedAnswers::clear();
        if (c.answer.isValid()) ScriptedAnswers::push(c.answer);
        SetTaxpayerEditHook([&](Tfrm_TaxpayerEdit& dlg) {
            if (c.type) {
                dlg.edtGH->setText(QStringLiteral("001"));
                dlg.edtXM->setText(U("张三"));
                dlg.edtZZHM->setText(kId1);
            }
            dlg.sBtnClose->click();
        });
        page.AddClick();
        EXPECT_EQ(Stored(), c.stored) << c.type << c.answer.toBool();
        EXPECT_EQ(ScriptedAnswers::asked().join(QLatin1Char('\n')).contains(U("数据已修改，是否保存？")), c.asked)
            << ScriptedAnswers::asked().join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(Register, PageAddsThroughTheDialogAndListsThePerson)
{
    Tfrm_TaxpayerPage page(TRunState::Current());
    page.resize(1100, 600);
    page.Reload();
    EXPECT_EQ(page.TL->Model()->RowCount(), 0);
    SetTaxpayerEditHook([&](Tfrm_TaxpayerEdit& dlg) {
        dlg.edtGH->setText(QStringLiteral("001"));
        dlg.edtXM->setText(U("张三"));
        dlg.edtZZHM->setText(QStringLiteral("11010119800101001x"));
        dlg.btnSave->click();   // refused: the check character is 0
        EXPECT_NE(dlg.result(), int(QDialog::Accepted));
        dlg.edtZZHM->setText(kId1);
        if (const char* shots = getenv("WEXO_SCREENSHOT_DIR")) dlg.grab().save(QString::fromLocal8Bit(shots) + "/taxpayer_edit.png");
        dlg.btnSave->click();
    });
    page.AddClick();
    ASSERT_EQ(page.TL->Model()->RowCount(), 1);
    EXPECT_EQ(page.TL->Model()->Text(0, 1), U("张三"));
    EXPECT_EQ(page.TL->Model()->Text(0, 4), U("中国"));
    EXPECT_EQ(page.lblCount->text(), U("共1人"));
    EXPECT_TRUE(ScriptedAnswers::asked().join(QLatin1Char('\n')).contains(U("身份证号码不正确！")));
    if (const char* shots = getenv("WEXO_SCREENSHOT_DIR")) page.grab().save(QString::fromLocal8Bit(shots) + "/taxpayer_page.png");

    // Removing asks first; answered yes the person is gone from the list.
    page.TL->SetFocusedRow(0);
    ScriptedAnswers::push(true);
    page.DeleteClick();
    EXPECT_EQ(page.TL->Model()->RowCount(), 0);
}

// The page kept open while the main page switches the month works, once its tab is chosen again,
// in the month it is shown in, as it did when it read the month at each click.
TEST_F(Register, PageShownAgainWorksInTheMonthItIsShownIn)
{
    TRunStateScope restore;
    Tfrm_TaxpayerPage page(TRunState::Current());
    page.show();
    ASSERT_EQ(page.Run.SDYF, gsSDYF);
    page.hide();
    gsSDYF = QStringLiteral("201201");   // a month ticked on the main page
    page.show();
    EXPECT_EQ(page.Run.SDYF, QStringLiteral("201201"));
    EXPECT_EQ(page.Run.Agent, gsCurrentEnterpriseId);
}

}  // namespace
