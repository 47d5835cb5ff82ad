// The taxpayer register over a new desktop database: the checks, storing and removing, the file
// import, and the page driven through its widgets.
#include "RulesFixture.h"
#include "TestSupport.h"
#include "f_Zcxz.h"

#include "ScriptedAnswers.h"
#include "Tessel.h"
#include "TesselTreeList.h"
#include "f_Encoding.h"
#include "f_GlobalDefine.h"
#include "f_taxpayer_page.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolBar>

#include <algorithm>
#include <cctype>
#include <vector>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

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

// In a self-check month the register is that month's: a person registered later is taken over,
// a change or a removal there leaves the other months as they were, and the self-check's cancel
// puts the month back while its merge makes the versions final.
TEST_F(Register, SelfCheckMonthKeepsVersionsOfItsOwnThatTheCancelRemovesAndTheMergeKeeps)
{
    const QString past = QStringLiteral("201111");
    const QString kId3 = QStringLiteral("110101199003070011");
    const QString kId4 = QStringLiteral("110101198702030014");
    const QString savedDqyf = gsDQYF;
    gsDQYF = QStringLiteral("201201");
    const TRunState selfCheck{kAgent, kMonth, past, 2, 0};
    // the person's versions as "SDYF-BDYF/CBBZ/SCBZ/DQYF/XM"
    const auto versions = [](const QString& zzhm) {
        TADOQuery q;
        EXPECT_TRUE(ExecADOQuery(QStringLiteral("select sdyf || '-' || bdyf || '/' || cbbz || '/' || scbz || '/' || "
                                                "coalesce(dqyf, '') || '/' || xm from NSRJCXXZB where zzhm = :h order by "
                                                "sdyf, bdyf"),
                                 q, true, TDBParams{{QStringLiteral("h"), zzhm}}));
        QStringList out;
        for (q.First(); !q.Eof(); q.Next()) out << q.Fields(0).AsString();
        return out;
    };
    const auto names = [](const QString& month) {
        QList<TTaxpayerEntry> rows;
        QString err;
        EXPECT_TRUE(List(kAgent, month, QString(), rows, err)) << err.toStdString();
        QStringList out;
        for (const TTaxpayerEntry& e : rows) out << e.XM;
        return out;
    };
    struct Case {
        const char* end;
        QStringList zhang, li, wang, zhao, listed;
    } cases[] = {
        {"cancelled",
         {U("201112-999912/0/0/201112/张三")},
         {U("201101-201110/0/0/201101/李四"), U("201111-201111/0/0//李四"), U("201112-999912/0/0/201101/李四")},
         {U("201101-201110/0/0/201101/王五"), U("201111-201111/0/0//王五"), U("201112-999912/0/0/201101/王五")},
         {U("201111-201111/2/0//赵六")},
         {U("李四"), U("王五"), U("赵六")}},
        {"merged",
         {U("201111-201111/2/0//张三"), U("201112-999912/0/0//张三")},
         {U("201101-201110/0/0//李四"), U("201111-201111/2/0//李肆"), U("201112-999912/0/0//李四")},
         {U("201101-201110/0/0//王五"), U("201111-201111/2/1//王五"), U("201112-999912/0/0//王五")},
         {U("201111-201111/2/0//赵陆")},
         {U("张三"), U("李肆"), U("赵陆")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end);
        TADOQuery clear;
        ASSERT_TRUE(ExecADOQuery(QStringLiteral("delete from NSRJCXXZB"), clear, false));
        ASSERT_TRUE(ExecADOQuery(QStringLiteral("delete from SBFB"), clear, false));
        // 张三 registered in the accounting month, 李四 and 王五 since January.
        TTaxpayerEntry zhang = Person(QStringLiteral("001"), U("张三"), kId1);
        Store(zhang);
        QString err;
        for (auto [gh, xm, zzhm] : {std::tuple{"002", "李四", kId2}, std::tuple{"003", "王五", kId3}}) {
            TTaxpayerEntry e = Person(QLatin1String(gh), U(xm), zzhm);
            ASSERT_EQ(Check(e, kAgent, QStringLiteral("201101"), countries), QString());
            ASSERT_TRUE(Save(e, kAgent, QStringLiteral("201101"), err)) << err.toStdString();
        }
        // 赵六 taken over by an earlier self-check of the month, merged since
        ASSERT_TRUE(ExecADOQuery(QStringLiteral("insert into NSRJCXXZB (GH, KJYWRBM, ZZLX, ZZHM, XM, GJ, XB, SFGY, SFYZS, "
                                                "NSRZT, DRBZ, SCBZ, CBBZ, SDYF, BDYF, DQYF) values ('004', :a, 10, :h, :x, "
                                                "'156', 1, 1, 1, 0, 1, 0, 2, :m, :m, '')"),
                                 clear, false,
                                 TDBParams{{QStringLiteral("a"), kAgent}, {QStringLiteral("h"), kId4},
                                           {QStringLiteral("x"), U("赵六")}, {QStringLiteral("m"), past}}));
        ASSERT_TRUE(StartZC(kAgent, kMonth, past));
        ASSERT_EQ(names(past), (QStringList{U("李四"), U("王五"), U("赵六")}));

        // 张三 taken over, once; his income rows of the month find him there.
        TTaxpayerEntry taken = Person(QStringLiteral("001"), U("张三"), kId1);
        ASSERT_EQ(Check(taken, selfCheck, countries), QString());
        ASSERT_TRUE(Save(taken, selfCheck, err)) << err.toStdString();
        TTaxpayerEntry again = Person(QStringLiteral("009"), U("张三"), kId1);
        EXPECT_EQ(Check(again, selfCheck, countries),
                  U("证照类型为身份证、证照号码为%1的纳税人已经存在！").arg(kId1));
        TIncomeBusiness inMonth(kAgent, past, kMonth, selfCheck);
        QString gh, xm, gj, message;
        EXPECT_TRUE(inMonth.CheckTaxpayer(kAgent, 10, kId1, gh, xm, gj, message, 1)) << message.toStdString();
        TIncomeBusiness normalPast(kAgent, past, past, NormalRun(kAgent, past));
        EXPECT_FALSE(normalPast.CheckTaxpayer(kAgent, 10, kId1, gh, xm, gj, message, 1)) << "a normal run keeps to its versions";

        // 李四 renamed and 王五 removed for the month alone.
        QList<TTaxpayerEntry> rows;
        ASSERT_TRUE(List(kAgent, past, QString(), rows, err));
        for (TTaxpayerEntry& e : rows) {
            if (e.ZZHM == kId2) {
                e.XM = U("李肆");
                ASSERT_EQ(Check(e, selfCheck, countries), QString());
                ASSERT_TRUE(Save(e, selfCheck, err)) << err.toStdString();
            } else if (e.ZZHM == kId3) {
                ASSERT_TRUE(Remove({e.ID}, selfCheck, err)) << err.toStdString();
            } else if (e.ZZHM == kId4) {
                e.XM = U("赵陆");
                ASSERT_TRUE(Save(e, selfCheck, err)) << err.toStdString();
            }
        }
        EXPECT_EQ(names(past), (QStringList{U("张三"), U("李肆"), U("赵陆")}));
        EXPECT_EQ(names(kMonth), (QStringList{U("张三"), U("李四"), U("王五")})) << "the accounting month as it was";
        EXPECT_EQ(versions(kId2), (QStringList{U("201101-201110/0/0/201101/李四"), U("201111-000000/0/0/201201/李四"),
                                               U("201111-201111/2/0/201201/李肆"), U("201112-999912/0/0/201101/李四")}));

        if (QLatin1String(c.end) == QLatin1String("cancelled")) {
            ASSERT_TRUE(CancelXZZC(kAgent, past, kMonth, 0, 2, err)) << err.toStdString();
        } else {
            ASSERT_TRUE(ClearBakData(kAgent));
        }
        EXPECT_EQ(versions(kId1), c.zhang);
        EXPECT_EQ(versions(kId2), c.li);
        EXPECT_EQ(versions(kId3), c.wang);
        EXPECT_EQ(versions(kId4), c.zhao);
        EXPECT_EQ(names(past), c.listed);
    }
    gsDQYF = savedDqyf;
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

// The page as the host shows it, in its page area; 导入 clicked on its tool bar with the mouse,
// the file chosen and each later question answered in turn. What was asked, one line each.
class RegisterPage : public Register {
protected:
    void SetUp() override
    {
        Register::SetUp();
        QString err;
        ASSERT_TRUE(InitErrorMsgList(err, wexotest::installSourceDir() + QStringLiteral("AppComs/ErrMsgList.xml")))
            << err.toStdString();
        host = std::make_unique<QWidget>();
        host->resize(1100, 600);
        const intptr_t handle = RegisterWindow(host.get(), QStringLiteral("THostArea"), nullptr);
        std::vector<char> params(kParamTextCapacity, '\0');
        ASSERT_EQ(ShowTaxpayerInfo(0, handle, params.data()), 1);
        host->show();
        page = host->findChild<Tfrm_TaxpayerPage*>();
        ASSERT_TRUE(page);
    }
    void TearDown() override
    {
        host.reset();   // the page with it
        page = nullptr;
        Register::TearDown();
    }
    QString ClickImport(const QString& file, const QVariantList& answers = {})
    {
        ScriptedAnswers::clear();
        ScriptedAnswers::push(file);
        for (const QVariant& a : answers) ScriptedAnswers::push(a);
        QAction* act = page->findChild<QAction*>(QStringLiteral("actImport"));
        QToolBar* bar = page->findChild<QToolBar*>();
        QWidget* button = act && bar ? bar->widgetForAction(act) : nullptr;
        EXPECT_TRUE(button && button->isVisible());
        if (button) QTest::mouseClick(button, Qt::LeftButton);
        return ScriptedAnswers::asked().join(QLatin1Char('\n'));
    }
    // The register as stored: every column but the row's number and its time of change.
    static QStringList StoredRows()
    {
        QStringList rows;
        TADOQuery q;
        EXPECT_TRUE(ExecADOQuery(QStringLiteral("select * from NSRJCXXZB order by GH"), q, true));
        for (q.First(); !q.Eof(); q.Next()) {
            QStringList cells;
            for (const QString& f : q.FieldNames())
                if (f.compare(QLatin1String("ID"), Qt::CaseInsensitive) != 0 &&
                    f.compare(QLatin1String("GXSJ"), Qt::CaseInsensitive) != 0)
                    cells << f + QLatin1Char('=') + q.AsString(f);
            rows << cells.join(QLatin1Char(' '));
        }
        return rows;
    }
    static void EmptyRegister()
    {
        TADOQuery q;
        EXPECT_TRUE(ExecADOQuery(QStringLiteral("delete from NSRJCXXZB"), q, false));
    }
    std::unique_ptr<QWidget> host;
    Tfrm_TaxpayerPage* page = nullptr;   // the host's child
};

// A register whose names, addresses and telephone numbers hold blanks, commas and quotes, saved
// as text by spreadsheet programs (Gnumeric: such fields quoted, UTF-16LE without a byte-order
// mark; LibreOffice: every text quoted), reads as its unquoted text twin, column by column, and
// as the workbook they were saved from.
TEST_F(RegisterPage, TextExportsImportAsTheirTextTwin)
{
    auto imported = [&](const QString& name, int count) {
        EmptyRegister();
        const QString asked = ClickImport(wexotest::workbookFixture(name));
        EXPECT_TRUE(asked.contains(U("共读取%1行，成功导入%1个纳税人。").arg(count))) << name.toStdString() << ": "
                                                                                  << asked.toStdString();
        EXPECT_EQ(page->TL->Model()->RowCount(), count) << name.toStdString();
        return StoredRows();
    };
    const QStringList twin = imported(QStringLiteral("taxpayers_quoted.txt"), 6);
    ASSERT_EQ(twin.size(), 6);
    EXPECT_TRUE(twin[0].contains(U("XM=John Smith ")) && twin[0].contains(U("ZZ=Beijing Chaoyang 1 ")))
        << twin[0].toStdString();
    EXPECT_TRUE(twin[1].contains(U("ZZ=Room \"8A\", Tower 2 "))) << twin[1].toStdString();
    EXPECT_TRUE(twin[2].contains(U("XM=\"Bud\" Miller "))) << twin[2].toStdString();
    for (const char* file : {"taxpayers_quoted_gnumeric_utf16le.txt", "taxpayers_quoted_libreoffice.txt",
                             "taxpayers_quoted.xlsx"}) {
        SCOPED_TRACE(file);
        const QStringList rows = imported(QString::fromLatin1(file), 6);
        ASSERT_EQ(rows.size(), twin.size());
        for (int i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i], twin[i]);
    }
}

// A file in which some lines are refused (a person already registered, a wrong ID number) asks,
// in the window of the income imports and above the reasons, whether the rest go in: 取消 stores
// none, 继续导入 the good lines. A file of refused lines only lists them in that window.
TEST_F(RegisterPage, RefusedLinesAskWhetherTheOthersGoIn)
{
    TTaxpayerEntry known = Person(QStringLiteral("001"), U("张三"), kId1);
    Store(known);
    page->Reload();
    const QString head = U("工号\t姓名\t证照类型\t证照号码\t国籍\t是否有住所\n");
    const QString file = WriteFile(QStringLiteral("month.txt"),
                                   head + U("001\t张三\t身份证\t110101198001010010\t中国\t有\n"
                                            "002\t李四\t身份证\t110101198506150027\t中国\t有\n"
                                            "003\t王五\t身份证\t110101198506150028\t中国\t有\n"
                                            "004\tJohn Smith\t外籍人编码\tUS0001\t美国\t\n"),
                                   true);
    const QString question = U("IncomePromt: 纳税人信息\n有2条记录不符合要求，是否继续导入其余记录？");
    QString asked = ClickImport(file, {false});
    EXPECT_TRUE(asked.contains(question)) << asked.toStdString();
    EXPECT_EQ(Stored(), 1);
    EXPECT_EQ(page->TL->Model()->RowCount(), 1);

    asked = ClickImport(file, {true});
    EXPECT_TRUE(asked.contains(question)) << asked.toStdString();
    EXPECT_TRUE(asked.contains(U("共读取4行，成功导入2个纳税人。"))) << asked.toStdString();
    EXPECT_EQ(Stored(), 3);
    EXPECT_EQ(page->TL->Model()->RowCount(), 3);

    // every line refused now: listed, nothing asked, nothing stored
    asked = ClickImport(file);
    EXPECT_TRUE(asked.contains(U("IncomePromt: 纳税人信息\n文件中有4行数据不正确，没有导入任何纳税人。")))
        << asked.toStdString();
    EXPECT_FALSE(asked.contains(U("是否继续导入"))) << asked.toStdString();
    EXPECT_EQ(Stored(), 3);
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

// A register written with its ID numbers held as numbers (xlsxwriter): 18 digits shown by the
// format 0 have lost the last ones, and the file is refused with the cell named, nobody stored;
// 15 digits, in the General form or formatted 0.00, are stored as their digits, the birth date
// and sex taken from them. A 备注 column whose look-up gives #N/A is not read and stops nothing.
TEST_F(Register, WorkbookIdNumbersHeldAsNumbers)
{
    Tfrm_TaxpayerPage page(TRunState::Current());
    page.Reload();
    auto import = [&](const char* name) {
        ScriptedAnswers::clear();
        ScriptedAnswers::push(wexotest::workbookFixture(QString::fromLatin1(name)));
        page.ImportClick();
        return ScriptedAnswers::asked().join(QLatin1Char('\n'));
    };
    const QString refused = import("taxpayers_numeric_ids.xlsx");
    EXPECT_TRUE(refused.contains(U("Excel文件[taxpayers_numeric_ids.xlsx]第2行第4列（D2）的证照号码以数值保存，已丢失位数，"
                                   "请将该列设为文本格式后重新输入。")))
        << refused.toStdString();
    EXPECT_EQ(Stored(), 0);

    const QString asked = import("taxpayers_short_ids.xlsx");
    EXPECT_TRUE(asked.contains(U("共读取2行，成功导入2个纳税人。"))) << asked.toStdString();
    QList<TTaxpayerEntry> rows;
    QString err;
    ASSERT_TRUE(List(kAgent, kMonth, QString(), rows, err));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].ZZHM, QStringLiteral("110101800101001"));
    EXPECT_EQ(rows[0].CSNY, QStringLiteral("1980-01-01"));
    EXPECT_EQ(rows[0].XB, 1);
    EXPECT_EQ(rows[1].ZZHM, QStringLiteral("110101850615002"));
    EXPECT_EQ(rows[1].CSNY, QStringLiteral("1985-06-15"));
    EXPECT_EQ(rows[1].XB, 2);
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

// The page left open and visible under the main page while a self-check month is chosen there:
// raised again as the host raises the page of the tab chosen, it lists and registers people in
// the month chosen, as does its entry when it shows the page again.
TEST_F(Register, PageLeftOpenWorksInTheMonthChosenOnTheMainPageOnceRaised)
{
    TRunStateScope restore;
    TTaxpayerEntry first = Person(QStringLiteral("001"), U("张三"), kId1);
    Store(first);
    QWidget host;
    host.resize(1100, 600);
    const intptr_t area = RegisterWindow(&host, QStringLiteral("THostArea"), nullptr);
    std::vector<char> params(kParamTextCapacity, '\0');
    ASSERT_EQ(ShowTaxpayerInfo(0, area, params.data()), 1);
    auto* page = host.findChild<Tfrm_TaxpayerPage*>();
    ASSERT_NE(page, nullptr);
    auto* mainPage = new QWidget(&host);
    mainPage->setGeometry(host.rect());
    host.show();
    QCoreApplication::processEvents();
    ASSERT_EQ(page->TL->Model()->RowCount(), 1);

    mainPage->raise();   // the main page's tab chosen
    SetIncomeMonth(QStringLiteral("201110"));
    SetDeclarationMode(2, 0);   // its self-check row ticked
    page->raise();   // the page's tab chosen again
    QCoreApplication::processEvents();
    ASSERT_TRUE(page->isVisible());
    EXPECT_EQ(page->Run.SDYF, QStringLiteral("201110"));
    EXPECT_EQ(page->Run.Agent, TRunState::Current().Agent);
    EXPECT_EQ(page->TL->Model()->RowCount(), 0) << "the person registered from 201112 on";
    SetTaxpayerEditHook([&](Tfrm_TaxpayerEdit& dlg) {
        dlg.edtGH->setText(QStringLiteral("002"));
        dlg.edtXM->setText(U("李四"));
        dlg.edtZZHM->setText(kId2);
        QTest::mouseClick(dlg.btnSave, Qt::LeftButton);
    });
    QWidget* add = page->ModuleToolbar()->widgetForAction(page->findChild<QAction*>(QStringLiteral("actAdd")));
    ASSERT_NE(add, nullptr);
    QTest::mouseClick(add, Qt::LeftButton);
    TADOQuery q;
    ASSERT_TRUE(ExecADOQuery(QStringLiteral("select SDYF from NSRJCXXZB where ZZHM = :h"), q, true,
                             TDBParams{{QStringLiteral("h"), kId2}}));
    ASSERT_FALSE(q.IsEmpty());
    EXPECT_EQ(q.Fields(0).AsString(), QStringLiteral("201110"));
    EXPECT_EQ(page->TL->Model()->RowCount(), 1);

    // Back in the month of the first person: the entry shows the open page listing it, and not
    // the person added in the self-check, who is registered for that month alone.
    SetIncomeMonth(kMonth);
    SetDeclarationMode(0, 0);
    ASSERT_EQ(ShowTaxpayerInfo(0, area, params.data()), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(page->Run.SDYF, kMonth);
    EXPECT_EQ(page->TL->Model()->RowCount(), 1);
}

}  // namespace
