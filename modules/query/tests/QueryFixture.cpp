/*
 * Prepares and cleans up the state the query page tests share, and writes the rows those pages
 * read. SetUp fixes the accounting month and the host version on top of the base fixture, and
 * TearDown removes both pages before the base is taken down. Declare and Report insert directly
 * into the tables, so a test sets only the values it checks and the rest are constants.
 */
#include "QueryFixture.h"

#include "KestrineHost.h"
#include "f_QueryRep.h"
#include "f_QuerySbqk.h"

namespace querytest {

void QueryTest::SetUp()
{
    TovrinTest::SetUp();
    gsAccountantYM = QStringLiteral("201112");
    KestrineHost::SetMainFrameInfo(QStringLiteral("V1.2.011"), QStringLiteral("主窗口"));
}

void QueryTest::TearDown()
{
    // The destructor empties Instance, so the next test starts without a page; deleting a null
    // pointer does nothing when a test opened none.
    delete TFrm_Rep::Instance;
    delete TFrm_Sbqk::Instance;
    // A global outlives the test that set it, so it is put back here.
    gbSFBL = false;
    TovrinTest::TearDown();
}

void QueryTest::Declare(const QString& number, const QString& sbyf, const QList<int>& categories, int sbbz, int sbfs,
                        const QString& agent)
{
    Exec(QStringLiteral("INSERT INTO SBZB (KJYWRBM, WYSBH, SBYF, SBSJ, SBBZ, SBFK, KKFK, SBFS, FKFS, SBLX, SBCS) "
                        "VALUES (:a, :n, :m, '2012-01-10 10:00:00', :b, 3, 1, :f, 0, 0, 1)"),
         {{QStringLiteral("a"), agent}, {QStringLiteral("n"), number}, {QStringLiteral("m"), sbyf},
          {QStringLiteral("b"), sbbz}, {QStringLiteral("f"), sbfs}});
    // One declaration row is followed by a row for each category: {1, 3} makes three inserts, and
    // an empty list leaves a declaration without categories.
    for (int c : categories)
        Exec(QStringLiteral("INSERT INTO SBCB (KJYWRBM, WYSBH, LBID, GXBZ) VALUES (:a, :n, :l, 0)"),
             {{QStringLiteral("a"), agent}, {QStringLiteral("n"), number}, {QStringLiteral("l"), c}});
}

void QueryTest::Report(const QString& number, const QString& ffyf, const QString& name, int zzlx, const QString& zzhm,
                       double sre, double sjynse, int bs, double sl, const QString& agent)
{
    // Some values fill two columns: sre goes to SRE and YNSSDE, sjynse to YNSE and SJYNSE. A test
    // that needs them to differ updates the row afterwards.
    Exec(QStringLiteral("INSERT INTO KJSDSBGB (KJYWRBM, WYSBH, NSRXM, ZZLX, ZZHM, SDXM, FFYF, QSRQ, ZZRQ, SRE, YNSSDE, "
                        "SL, SSKCS, YNSE, JMSE, SJYNSE, BS) VALUES (:a, :n, :x, :t, :h, '0101', :m, '2011-12-01', "
                        "'2011-12-31', :s, :s, :sl, 0, :j, 0, :j, :b)"),
         {{QStringLiteral("a"), agent}, {QStringLiteral("n"), number}, {QStringLiteral("x"), name},
          {QStringLiteral("t"), zzlx}, {QStringLiteral("h"), zzhm}, {QStringLiteral("m"), ffyf},
          {QStringLiteral("s"), sre}, {QStringLiteral("sl"), sl}, {QStringLiteral("j"), sjynse},
          {QStringLiteral("b"), bs}});
}

QString QueryTest::Shown()
{
    return Asked();
}

}  // namespace querytest
