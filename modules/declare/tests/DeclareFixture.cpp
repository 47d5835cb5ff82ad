/*
 * Gives the declaration tests their starting rows, written straight into the tables with SQL so
 * that they do not depend on the code under test. The rows of a declaration belong to agent 'A1'
 * and take their month from gsAccountantYM as it stands at the call. State reads a batch back as
 * one short text for comparison.
 */
#include "DeclareFixture.h"

#include "DbTestSupport.h"

namespace declaretest {

using wexotest::numberedParams;

void DeclareTest::SetUp()
{
    RoadTest::SetUp();
    // A global outlives the test that set it; cleared here, a first month set by one test does not
    // reach the next.
    gsFirstSBYF.clear();
    Exec(QStringLiteral("INSERT INTO KJYWRXXB (KJYWRMC, KJYWRBM, NSRSBH, SFSS, GXBZ) VALUES ('另一公司', 'B2', "
                        "'440300999', '0', 1)"));
}

QString DeclareTest::State(const QString& wysbh)
{
    TADOQuery q;
    if (!ExecADOQuery(QStringLiteral("SELECT sbbz, sbfk, kkfk FROM sbzb WHERE wysbh = :p1"), q, true, numberedParams({wysbh})) ||
        q.IsEmpty())
        return QStringLiteral("<none>");
    return QStringLiteral("%1/%2/%3").arg(q.AsString(QStringLiteral("sbbz")), q.AsString(QStringLiteral("sbfk")),
                                          q.AsString(QStringLiteral("kkfk")));
}

void DeclareTest::Declaration(const QString& wysbh, int sbbz, int sbfk, int sblx, const QList<int>& categories)
{
    Exec(QStringLiteral("INSERT INTO sbzb (kjywrbm, wysbh, sbyf, sbbz, sbfk, kkfk, sblx, sbcs, sbfs) "
                        "VALUES ('A1', :p1, :p2, :p3, :p4, 0, :p5, 1, 0)"),
         {wysbh, gsAccountantYM, sbbz, sbfk, sblx});
    Exec(QStringLiteral("INSERT INTO sbfb (kjywrbm, wysbh, sdyf, sbzt, ynse, sjse) VALUES ('A1', :p1, :p2, 0, 0, 0)"),
         {wysbh, gsAccountantYM});
    // One sbcb row per category, each unchanged (gxbz 0): {3, 4} gives two rows, an empty list
    // none.
    for (int c : categories)
        Exec(QStringLiteral("INSERT INTO sbcb (kjywrbm, wysbh, lbid, gxbz) VALUES ('A1', :p1, :p2, 0)"), {wysbh, c});
}

void DeclareTest::ReportRow(const QString& wysbh, const QString& zzhm, const QString& month, double sre, double tax,
                            int bs)
{
    Exec(QStringLiteral("INSERT INTO kjsdsbgb (kjywrbm, wysbh, zzlx, zzhm, sdxm, ffyf, sre, sjynse, bs) "
                        "VALUES ('A1', :p1, 10, :p2, '0101', :p3, :p4, :p5, :p6)"),
         {wysbh, zzhm, month, sre, tax, bs});
}

}  // namespace declaretest
