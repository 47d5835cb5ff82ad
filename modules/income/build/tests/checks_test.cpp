// The checks that refuse a build, the agent and shareholder-group rows of a build, and the
// entry's run with its dialogs.
#include "BuildFixture.h"

#include "Kestrine.h"
#include "KestrineHost.h"
#include "f_DataVO.h"
#include "f_Hxxx.h"
#include "f_taxdata_build.h"

using namespace buildtest;

namespace {

class Checks : public BuildTest {};

// The steps share one database and build on each other: the rows left by one expectation are the
// starting point of the next, so their order matters.
TEST_F(Checks, FiscalPayrollCheck)
{
    QString msg;
    EXPECT_EQ(CheckFiscalPayroll(kAgent, kMonth, msg), TFiscalPayrollCheck::Passed);
    EXPECT_TRUE(msg.isEmpty());
    // A DYYJSE of 0 passes just as a month without a row does, even though no wage rows exist yet.
    Exec(QStringLiteral("INSERT INTO CZTFYJSEB (KJYWRBM, FFYF, DYYJSE) VALUES ('A1', '201112', 0)"));
    EXPECT_EQ(CheckFiscalPayroll(kAgent, kMonth, msg), TFiscalPayrollCheck::Passed);
    // The amount is now above 0 while the wage table is still empty, so the result is
    // NoRegularWage and not TaxExceeded.
    Exec(QStringLiteral("UPDATE CZTFYJSEB SET DYYJSE = 1000"));
    EXPECT_EQ(CheckFiscalPayroll(kAgent, kMonth, msg), TFiscalPayrollCheck::NoRegularWage);
    EXPECT_EQ(msg, QStringLiteral("正常工资薪金明细表没有当前所得月份数据,请先填写！"));
    // The two tax amounts add up to 600 + 400 = 1000, equal to DYYJSE, which puts the check
    // exactly on its limit.
    Wage(QStringLiteral("P1"), 8000, 10, 600);
    Wage(QStringLiteral("P2"), 8000, 10, 400);
    EXPECT_EQ(CheckFiscalPayroll(kAgent, kMonth, msg), TFiscalPayrollCheck::Passed) << "exactly the month's tax passes";
    // One hundredth above the 1000 of the wage rows is enough for TaxExceeded: the comparison has
    // no tolerance.
    Exec(QStringLiteral("UPDATE CZTFYJSEB SET DYYJSE = 1000.01"));
    EXPECT_EQ(CheckFiscalPayroll(kAgent, kMonth, msg), TFiscalPayrollCheck::TaxExceeded);
    EXPECT_TRUE(msg.startsWith(QStringLiteral("当前发放月份财政统发")));
}

TEST_F(Checks, EmployedTaxpayersMustMatchTheWageRows)
{
    TTaxDataBuildProcess p(kAgent, kMonth, TRunState::Current());
    QString msg;
    EXPECT_FALSE(p.CheckEmployedWages(kAgent, kMonth, msg));
    EXPECT_EQ(msg, QStringLiteral("系统检测到没有纳税人基础信息，不能生成申报数据！"));
    // P1 to P3 are employed and two of them get wage rows, so the message must name 3 against 2.
    // If X1 were counted it would name 4.
    for (int i = 1; i <= 3; ++i) Taxpayer(QStringLiteral("P%1").arg(i));
    Taxpayer(QStringLiteral("X1"), 0);   // not employed: not counted
    Wage(QStringLiteral("P1"), 5000, 3, 39.75);
    Wage(QStringLiteral("P2"), 5000, 3, 39.75);
    EXPECT_FALSE(p.CheckEmployedWages(kAgent, kMonth, msg));
    EXPECT_TRUE(msg.contains(QStringLiteral("正常纳税人数为3与工资薪金记录总数2"))) << msg.toStdString();
    // P3 has no wage row, but this row in WJRYXJMXB counts as one. The total becomes 2 + 1 = 3 and
    // matches the employed taxpayers.
    Exec(QStringLiteral("INSERT INTO WJRYXJMXB (KJYWRBM, ZZLX, ZZHM, QSRQ, ZZRQ, CBBZ, ZCYF) VALUES ('A1', 10, 'P3', "
                        "'2011-12-01', '2011-12-31', 0, '201112')"));
    EXPECT_TRUE(p.CheckEmployedWages(kAgent, kMonth, msg));
    // p received its run state when it was constructed, so the declaration type is set in
    // p.RunState as well as in the global.
    giSBLX = 2;
    p.RunState.SBLX = 2;
    // Without the wage rows an ordinary declaration would compare 3 taxpayers with a single
    // remaining record. Passing here shows that the comparison is skipped for type 2.
    Exec(QStringLiteral("DELETE FROM ZCGZXJMXB"));
    EXPECT_TRUE(p.CheckEmployedWages(kAgent, kMonth, msg)) << "a self-check declaration counts nothing";
}

TEST_F(Checks, EachRefusalOfTheRunHasItsMessage)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        int code;   // numbered message, 0: the annuity text
    };
    const Case cases[] = {
        {"nothing changed", [] {
             Declaration(QStringLiteral("A1_O"), 0);
             Category(QStringLiteral("A1_O"), 4, 0);
         }, 6314005},
        {"declared month", [] { Declaration(QStringLiteral("A1_D"), 1, 0); }, 6314076},
        {"zero-rate annuity", [] {
             // The refusal needs both values together: a taxable income (YNSSDE) of 100 and a rate
             // (SL) of 0.
             Exec(QStringLiteral("INSERT INTO QYNJB (KJYWRBM, ZZLX, ZZHM, QSRQ, ZZRQ, FFYF, QYJFE, YNSSDE, SL, CBBZ, ZCYF) "
                                 "VALUES ('A1', 10, 'P1', '2011-12-01', '2011-12-31', '201112', 100, 100, 0, 0, '201112')"));
         }, 0},
        {"nothing to build", [] {}, 6314070},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what an earlier case inserted, so that the refusal comes from the rows of the
        // current case. A new case that fills another table has to add that table here.
        for (const char* t : {"SBZB", "SBCB", "QYNJB"}) Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        c.arrange();
        TTaxDataBuildProcess p(kAgent, kMonth, TRunState::Current());
        TShareMemRec rec{kAgent, kMonth, QString(), false};
        TProgressText text;
        TProgressPos pos{0};
        EXPECT_FALSE(p.Run(kAgent, kMonth, rec, text, pos));
        const QString expected = c.code ? GetLastErrMsg(c.code)
                                        : QStringLiteral("本月存在应纳税所得额不为0而税率为0%的企业年金，无法生成申报数据。");
        // The message is trimmed before the comparison, so white space around it does not matter.
        // The expected text is compared as it stands.
        EXPECT_EQ(rec.sMessage.trimmed(), expected);
    }
    // An annuity row at rate 0 without taxable income does not refuse.
    Exec(QStringLiteral("UPDATE QYNJB SET YNSSDE = 0"));
    EXPECT_FALSE(TTaxDataBuildProcess(kAgent, kMonth, TRunState::Current()).HasZeroRateAnnuity(kAgent, kMonth));
}

TEST_F(Checks, AnAcceptedMonthWithNewUnnumberedRowsIsNotClosed)
{
    Declaration(QStringLiteral("A1_D"), 1, 3);
    // The same object is asked before and after the wage row is added, so the answer has to follow
    // the current rows and must not be kept from the first call.
    TTaxDataBuildProcess p(kAgent, kMonth, TRunState::Current());
    EXPECT_TRUE(p.IsMonthClosed(kAgent, kMonth));
    Wage(QStringLiteral("P1"), 5000, 3, 39.75);
    EXPECT_FALSE(p.IsMonthClosed(kAgent, kMonth));
}

// ---- The host's registration data and the shareholder group ------------------------------

class AgentData : public BuildTest {
protected:
    // Stands in for both write-back functions: it reports success and stores nothing, so
    // UpdateAgentData can finish without a real host.
    static bool writeBack(const char*, const TDataVO*) { return true; }
    // The base set-up comes first, then the company file is placed in the test's directory. The
    // current company is Q-1, the same key under which HostBag writes its data.
    void SetUp() override
    {
        BuildTest::SetUp();
        KestrineHost::SetCompanyFile(dir.file(QStringLiteral("company.xml")));
        QString err;
        ASSERT_TRUE(KestrineHost::LoadCompanyRecords(err));
        KestrineHost::SetCurrentCompany(QStringLiteral("Q-1"), QStringLiteral("440300123"), QStringLiteral("某公司"),
                                        QStringLiteral("440300"));
        SetCompanyWriteBack(&writeBack, &writeBack);
    }
    // The write-back functions are registered outside the fixture object and would otherwise stay
    // in force for the tests that follow.
    void TearDown() override
    {
        ResetCompanyWriteBack();
        BuildTest::TearDown();
    }
    // Writes the host's QYDSXX bag for company Q-1. GXBZ "1" marks the data as changed and makes
    // UpdateAgentData take them over; with "0" the agent row stays as it is.
    void HostBag(const QString& gxbz, const QString& sfss, const QString& capital = QStringLiteral("100.456"))
    {
        TDataVO bag;
        bag.setStringParameter(QStringLiteral("GXBZ"), gxbz);
        bag.setStringParameter(QStringLiteral("KJYWRBM"), kAgent);
        // The quote in the name would break an SQL statement put together from plain text, so the
        // name must arrive in the agent row unharmed.
        bag.setStringParameter(QStringLiteral("KJYWRMC"), QStringLiteral("新'名"));
        bag.setStringParameter(QStringLiteral("DZ"), QStringLiteral("深圳市1号"));
        bag.setStringParameter(QStringLiteral("YZBM"), QStringLiteral("518000"));
        bag.setStringParameter(QStringLiteral("GSGBZE"), capital);
        bag.setStringParameter(QStringLiteral("SFSS"), sfss);
        QString err;
        ASSERT_TRUE(KestrineHost::WriteCompanyBag(QStringLiteral("Q-1"), QStringLiteral("QYDSXX"), bag, err))
            << err.toStdString();
    }
    // Reads the group by its fixed key, type 50 and number XX followed by the agent's A1. The
    // result has one string per row with the columns joined by "|", and is empty when there is no
    // group.
    QStringList Group()
    {
        return Rows(QStringLiteral("SELECT xm, zz, yzbm, sdyf, bdyf FROM nsrjcxxzb WHERE zzlx = 50 AND zzhm = 'XXA1'"));
    }
};

TEST_F(AgentData, ChangedHostDataReachTheAgentRowAndTheShareholderGroup)
{
    // The bag already holds a different name and address, yet the row must keep 某公司, because GXBZ
    // is "0".
    HostBag(QStringLiteral("0"), QStringLiteral("0"));
    TTaxDataBuildProcess p(kAgent, kMonth, TRunState::Current());
    Prepare(p);
    QStringList m;
    ASSERT_TRUE(p.UpdateAgentData(m));
    EXPECT_EQ(Rows(QStringLiteral("SELECT kjywrmc, gxbz FROM kjywrxxb")), QStringList({"某公司|0"})) << "unchanged data";
    EXPECT_TRUE(Group().isEmpty());

    // Two edge values at once: an empty SFSS, which still leads to a shareholder group and is
    // stored as 1, and a capital that is not a number, which is stored as 0.00.
    HostBag(QStringLiteral("1"), QString(), QStringLiteral("abc"));
    ASSERT_TRUE(p.UpdateAgentData(m));
    EXPECT_EQ(Rows(QStringLiteral("SELECT kjywrmc, dz, sbyf, printf('%.2f', gsgbze), gxbz, sfss FROM kjywrxxb")),
              QStringList({"新'名|深圳市1号|201112|0.00|1|1"}));
    // The group is valid from the build month 201112 with the open end 999999.
    EXPECT_EQ(Group(), QStringList({"上市公司股东组|深圳市1号|518000|201112|999999"}));
    // Valid in the month: updated in place, no second version.
    HostBag(QStringLiteral("1"), QStringLiteral("0"));
    // Makes the stored address differ from the bag, so the second update has something to change.
    // The group already covers 201112, so the count must stay at 1.
    Exec(QStringLiteral("UPDATE kjywrxxb SET dz = 'x'"));
    ASSERT_TRUE(p.UpdateAgentData(m));
    EXPECT_EQ(Group().size(), 1);
}

TEST_F(AgentData, AnAgentThatIsNotListedGetsNoShareholderGroup)
{
    // The data are marked as changed, so the update itself runs and succeeds; SFSS "1" alone keeps
    // the group from being written.
    HostBag(QStringLiteral("1"), QStringLiteral("1"));
    TTaxDataBuildProcess p(kAgent, kMonth, TRunState::Current());
    Prepare(p);
    QStringList m;
    ASSERT_TRUE(p.UpdateAgentData(m));
    EXPECT_TRUE(Group().isEmpty());
    // "0", an empty text and a "0" with blanks around it ask for the group; "1" and "2" do not.
    struct {
        const char* sfss;
        bool wanted;
    } rule[] = {{"0", true}, {"", true}, {" 0 ", true}, {"1", false}, {"2", false}};
    for (const auto& r : rule)
        EXPECT_EQ(ShareholderGroupWanted(QLatin1String(r.sfss)), r.wanted) << r.sfss;
}

TEST_F(AgentData, RemovingTheShareholderGroupKeepsDeclaredRows)
{
    Declaration(QStringLiteral("A1_D"), 1);
    // Three rows that differ in WYSBH: one with the number of the declaration above, one with a
    // number that has no declaration, and one without a number. The first must survive in both
    // tables.
    for (const char* number : {"A1_D", "A1_OPEN", ""}) {
        Exec(QStringLiteral("INSERT INTO NSRJCXXZB (KJYWRBM, ZZLX, ZZHM, XM, WYSBH, SDYF, BDYF) VALUES ('A1', 50, 'XXA1', "
                            "'上市公司股东组', :n, '201101', '999999')"),
             {{QStringLiteral("n"), QString::fromLatin1(number)}});
        Exec(QStringLiteral("INSERT INTO FGZXJB (KJYWRBM, ZZLX, ZZHM, SDXM, WYSBH, CBBZ, ZCYF) VALUES ('A1', 50, 'XXA1', "
                            "'0601', :n, 0, '201112')"),
             {{QStringLiteral("n"), QString::fromLatin1(number)}});
    }
    QString msg;
    ASSERT_TRUE(RemoveUndeclaredShareholderGroup(kAgent, msg)) << msg.toStdString();
    EXPECT_EQ(Rows(QStringLiteral("SELECT wysbh FROM NSRJCXXZB WHERE zzlx = 50")), QStringList({"A1_D"}));
    EXPECT_EQ(Rows(QStringLiteral("SELECT wysbh FROM FGZXJB")), QStringList({"A1_D"}));
}

TEST_F(Checks, TextHelpers)
{
    EXPECT_EQ(ReplaceFirst(QStringLiteral("a.b.c"), QStringLiteral("."), QStringLiteral("-")), QStringLiteral("a-b.c"));
    // When the search text does not occur, the replacement is put in front: "abc" becomes "-abc"
    // and is not returned unchanged.
    EXPECT_EQ(ReplaceFirst(QStringLiteral("abc"), QStringLiteral("."), QStringLiteral("-")), QStringLiteral("-abc"));
    EXPECT_EQ(TTaxDataBuildProcess::NormalizeDateText(QStringLiteral("20111201")), QStringLiteral("2011-12-01"));
    EXPECT_EQ(TTaxDataBuildProcess::NormalizeDateText(QStringLiteral("2011/12/01")), QStringLiteral("2011-12-01"));
    // Month 13 does not exist, so the result is empty rather than a corrected date.
    EXPECT_EQ(TTaxDataBuildProcess::NormalizeDateText(QStringLiteral("2011.13.01")), QString());
    // 0 does not give 0100 but 0101, while 5 gives 0105.
    EXPECT_EQ(WageSummaryCode(0), QStringLiteral("0101"));
    EXPECT_EQ(WageSummaryCode(5), QStringLiteral("0105"));
    EXPECT_EQ(LabourSummaryCode(0), QStringLiteral("0420"));
    EXPECT_EQ(MonthFirstDayText(QStringLiteral("201112")), QStringLiteral("2011-12-01"));
}

// ---- The entry's run -----------------------------------------------------------------------

class Entry : public BuildTest {
protected:
    struct Shown {
        QString caption, business, title, text;
    };
    QList<Shown> shown;
    void SetUp() override
    {
        BuildTest::SetUp();
        // Collects the dialogs in shown instead of opening them. The function captures this, so it
        // must be removed before the fixture is destroyed, which TearDown does.
        SetTaxdataBuildDialog([this](const QString& c, const QString& b, const QString& t, const QString& x) {
            shown.append({c, b, t, x});
        });
    }
    void TearDown() override
    {
        SetTaxdataBuildDialog({});
        BuildTest::TearDown();
    }
};

TEST_F(Entry, TheCurrentMonthIsRefused)
{
    // The month to build equals the current month, 201201 in the expected text, and that is enough
    // for the refusal.
    gsSDYF = gsDQYF;
    // The return value is 1 although the build is refused; the outcome is found in
    // gbCreateTaxReportResult and in the dialog's text.
    EXPECT_EQ(ExecTaxdataBuild(0, 0, nullptr), 1);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].text, QStringLiteral("当前时间：2012年01月不能生成2012年01月的申报数据"));
    EXPECT_FALSE(gbCreateTaxReportResult);
}

TEST_F(Entry, AMonthIsBuiltBehindTheProgressWindow)
{
    Taxpayer(QStringLiteral("P1"));
    Wage(QStringLiteral("P1"), 8000, 10, 327.5);
    RunTaxdataBuild();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].caption, QStringLiteral("数据生成结果"));
    EXPECT_TRUE(shown[0].text.startsWith(QStringLiteral("生成申报数据成功！"))) << shown[0].text.toStdString();
    EXPECT_TRUE(shown[0].text.contains(QStringLiteral("请及时进行网络申报或介质申报！")));
    EXPECT_TRUE(gbCreateTaxReportResult);
    EXPECT_EQ(Count(QStringLiteral("KJSDSBGB")), 1);
}

TEST_F(Entry, BackEntryMonthsAreBuiltOneByOneAndTheMonthsComeBack)
{
    gbSFBL = true;
    RunTaxdataBuild();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].text, QStringLiteral("没有可生成的申报数据"));
    // Drops the dialog of the first run, so that the size of 1 checked below counts the second run
    // alone.
    shown.clear();

    gsBLQSYF = QStringLiteral("201101");
    gsBLZZYF = QStringLiteral("201103");
    Taxpayer(QStringLiteral("P1"));
    // 201102 is left without a wage row on purpose: its count is 1 taxpayer against 0 records, so
    // that month fails between two that succeed.
    for (const char* m : {"201101", "201103"}) Wage(QStringLiteral("P1"), 8000, 10, 327.5, 0, QLatin1String(m));
    glsSDYF = QStringList({"201101", "201102", "201103"});
    RunTaxdataBuild();
    // The three months share one dialog, and its text holds the result of the failed month beside
    // the others. 201103 is still built after the failure of 201102.
    ASSERT_EQ(shown.size(), 1);
    const QString& text = shown[0].text;
    EXPECT_TRUE(text.contains(QStringLiteral("2011年01月\r\n生成申报数据成功！"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("2011年03月\r\n生成申报数据成功！")));
    EXPECT_TRUE(text.contains(QStringLiteral("正常纳税人数为1与工资薪金记录总数0"))) << "the second month fails";
    EXPECT_TRUE(text.contains(QStringLiteral("系统提示：现在可以进行申报和反馈！")));
    // Both month globals must hold the original month again after the run, even though the months
    // built were others.
    EXPECT_EQ(gsAccountantYM, kMonth);
    EXPECT_EQ(gsSDYF, kMonth);
    // The number carries the first day of the month after the one built: 201101 gives 20110201 and
    // 201103 gives 20110401. There is no 20110301, since 201102 failed.
    EXPECT_EQ(Rows(QStringLiteral("SELECT wysbh FROM sbzb ORDER BY wysbh")),
              QStringList({"A1_20110201000000000", "A1_20110401000000000"}));
    EXPECT_EQ(Count(QStringLiteral("KJSBHZB")), 0) << "no summary in back-entry mode";
}

}  // namespace
