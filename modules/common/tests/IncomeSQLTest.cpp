/*
 * Tests the income module's SQL log and its switch, the declared-month query, the taxpayer search
 * of a month, and the passing of a parameter text to a registered host function. The tests steer
 * the code through run-wide globals and the ini file, so they rely on the values the fixture puts
 * back before each test. A test that runs SQL opens the database itself first.
 */
#include "IncomeHelpers.h"
#include "IncomeSQL.h"
#include "Kestrine.h"
#include "KestrineHost.h"
#include "ModCommonFixture.h"

#include <QFile>

namespace {
QString S(const char* s) { return QString::fromUtf8(s); }
}

class IncomeSQLTest : public ModCommonTest {};

TEST_F(IncomeSQLTest, LogWritesEveryStatementEvenFailedOnesAndHidesPasswords)
{
    OpenDatabase();
    wexotest::writeFile(work.path(), S("RarAzuzoziz.Ini"), "[SystemLog]\r\nSQLLog=1\r\n");
    // ExecIncomeSQL takes no switch of its own: rewriting the ini file takes effect once the
    // switch is read again, here and at SQLLog=0 below.
    ASSERT_TRUE(ReadSQLLogSwitch());
    TADOQuery q;
    EXPECT_FALSE(ExecIncomeSQL(S("select nothing from nowhere"), q, true));
    EXPECT_TRUE(ExecIncomeSQL(S("select :yhm as a, :yhmm as b"), q, true,
                              TDBParams{{S("yhm"), S("admin")}, {S("yhmm"), S("s3cret")}}));
    QFile f(work.file(S("Temp/InComeSQL.log")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString log = QString::fromUtf8(f.readAll());
    const QStringList lines = log.split(S("\r\n"), Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 4);
    // The failed statement stands second in the log, after one leading line, so two calls give at
    // least four lines.
    EXPECT_EQ(lines[1], S("select nothing from nowhere"));
    EXPECT_TRUE(log.contains(S("yhm=admin")));
    EXPECT_FALSE(log.contains(S("s3cret")));

    wexotest::writeFile(work.path(), S("RarAzuzoziz.Ini"), "[SystemLog]\r\nSQLLog=0\r\n");
    EXPECT_FALSE(ReadSQLLogSwitch());
    f.close();
    // The third statement is judged by the file size: with logging off, not a byte may be added.
    const qint64 before = QFile(work.file(S("Temp/InComeSQL.log"))).size();
    ExecIncomeSQL(S("select 1"), q, true);
    EXPECT_EQ(QFile(work.file(S("Temp/InComeSQL.log"))).size(), before);
}

TEST_F(IncomeSQLTest, MonthDeclaredAndSelfCheckOverride)
{
    OpenDatabase();
    EXPECT_FALSE(IsMonthDeclared(S("A001"), S("200901"), TRunState::Current()));
    Exec(S("INSERT INTO SBZB (KJYWRBM, WYSBH, SBYF, SBBZ, SBFK, SBLX) VALUES ('A001', 'W1', '200901', 1, 0, 0)"));
    Exec(S("INSERT INTO SBCB (KJYWRBM, WYSBH, LBID) VALUES ('A001', 'W1', 4)"));
    EXPECT_TRUE(IsMonthDeclared(S("A001"), S("200901"), TRunState::Current()));
    // The quote and the dashes must be compared as part of the agent code; if they ended the SQL
    // literal early, the row of A001 would be found.
    EXPECT_FALSE(IsMonthDeclared(S("A001'--"), S("200901"), TRunState::Current()));
    // The stored batch has SBLX 0, so it does not count while giSBLX is 1.
    giSBLX = 1;
    EXPECT_FALSE(IsMonthDeclared(S("A001"), S("200901"), TRunState::Current()));
    giSBLX = 0;

    // Self-check mode: an open self-check without a declaration number counts as not declared.
    gsCBBZ = 2;
    Exec(S("INSERT INTO SBFB (KJYWRBM, SBYF, SDYF, WYSBH, SBZT) VALUES ('A001', '200902', '200901', '', 0)"));
    EXPECT_FALSE(IsMonthDeclared(S("A001"), S("200901"), TRunState::Current()));
    Exec(S("DELETE FROM SBFB"));
    Exec(S("INSERT INTO SBFB (KJYWRBM, SBYF, SDYF, WYSBH, SBZT) VALUES ('A001', '200902', '200901', 'S1', 0)"));
    // S1 stays at SBZT 0 throughout, so the step from true to false below comes from S2 alone: 3
    // counts as declared, 0 does not.
    Exec(S("INSERT INTO SBFB (KJYWRBM, SBYF, SDYF, WYSBH, SBZT) VALUES ('A001', '200902', '200901', 'S2', 3)"));
    EXPECT_TRUE(IsMonthDeclared(S("A001"), S("200901"), TRunState::Current()));
    Exec(S("UPDATE SBFB SET SBZT = 0 WHERE WYSBH = 'S2'"));
    EXPECT_FALSE(IsMonthDeclared(S("A001"), S("200901"), TRunState::Current()));
}

TEST_F(IncomeSQLTest, MonthTaxpayersSearch)
{
    OpenDatabase();
    // Both rows run from 200801 to 209912, which covers 200901 but not the 200712 tried at the
    // end. The doubled quote stores the name as O'Neil.
    Exec(S("INSERT INTO NSRJCXXZB (GH, KJYWRBM, ZZLX, ZZHM, XM, GJ, SFGY, SFYZS, NSRZT, SCBZ, DRBZ, SDYF, BDYF) "
           "VALUES ('1', 'A001', 1, '110', 'O''Neil', '156', 1, 1, 0, 0, 1, '200801', '209912')"));
    Exec(S("INSERT INTO NSRJCXXZB (GH, KJYWRBM, ZZLX, ZZHM, XM, GJ, SFGY, SFYZS, NSRZT, SCBZ, DRBZ, SDYF, BDYF) "
           "VALUES ('2', 'A001', 2, '220', 'Smith', '840', 1, 0, 0, 0, 1, '200801', '209912')"));
    TADOQuery q;
    // Without a single criterion the search is expected to refuse, although both rows are valid in
    // this month.
    EXPECT_FALSE(GetMonthTaxpayers(q, gsCurrentEnterpriseId, gsSDYF, {}, {}, {}, {}, 0, false, false));
    EXPECT_TRUE(GetMonthTaxpayers(q, gsCurrentEnterpriseId, gsSDYF, {}, S("O'Neil"), {}, {}, 1, false, false));
    EXPECT_EQ(q.RecordCount(), 1);
    EXPECT_FALSE(GetMonthTaxpayers(q, gsCurrentEnterpriseId, gsSDYF, {}, S("O'Neil"), {}, {}, 2, false, false));
    EXPECT_TRUE(GetMonthTaxpayers(q, gsCurrentEnterpriseId, gsSDYF, {}, {}, S("2"), {}, 0, false, false));
    EXPECT_EQ(q.AsString(S("GH")), S("2"));
    EXPECT_FALSE(GetMonthTaxpayers(q, gsCurrentEnterpriseId, gsSDYF, {}, {}, S("x"), {}, 0, false, false));
    gsSDYF = S("200712");
    EXPECT_FALSE(GetMonthTaxpayers(q, gsCurrentEnterpriseId, gsSDYF, S("1"), {}, {}, {}, 0, false, false));
}

TEST_F(IncomeSQLTest, ExecFuncByCodeBoundsTheParameterText)
{
    QString seen;
    KestrineHost::RegisterHostFunction(S("03000-08-01-00-00"), [&seen](QWidget*, QString& params) {
        seen = params;
        params = S("ExecuteMsg=ok;");
        return true;
    });
    QString params = S("A=1;");
    EXPECT_TRUE(ExecFuncByCode(nullptr, S("03000-08-01-00-00"), params));
    EXPECT_EQ(seen, S("A=1;"));
    EXPECT_EQ(params, S("ExecuteMsg=ok;"));

    seen.clear();
    // The text is 603 characters long: the handler must not run, and the refusal comes back as
    // ExecuteMsg in the same string.
    QString longText = S("A=") + QString(600, QLatin1Char('x')) + S(";");
    EXPECT_FALSE(ExecFuncByCode(nullptr, S("03000-08-01-00-00"), longText));
    EXPECT_TRUE(seen.isEmpty());
    EXPECT_FALSE(GetFuncParamsValue(longText, S("ExecuteMsg")).isEmpty());
}
