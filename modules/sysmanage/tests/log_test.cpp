// The operation log page: periods, the filter on ISO texts, ticking, deletion and both exports.
#include "WendakFixture.h"

#include "ScriptedAnswers.h"
#include "Tessel.h"
#include "TesselTreeList.h"
#include "f_Encoding.h"
#include "c_wendak_rules.h"
#include "f_LogMgr.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QtTest/QTest>

using namespace wendaktest;

namespace {

// An unreadable path gives an empty array, the same as an empty file, so a missing export fails
// the caller's comparison with its expected bytes.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class LogTest : public WendakTest {
protected:
    // Inserts straight into rzb, past the module's own logging, so a test chooses the id and the
    // time itself. The time must be given as "yyyy-MM-dd hh:mm:ss", the form the page is expected
    // to show and export.
    void Log(int id, const QString& agent, const QString& op, const QString& time, const QString& text)
    {
        Exec(QStringLiteral("INSERT INTO rzb (rzid, kjywrbm, yhm, czsj, cznr) VALUES (:p1, :p2, :p3, :p4, :p5)"),
             {id, agent, op, time, text});
    }
};

TEST(LogPeriod, TableOfThePeriodItems)
{
    struct Case {
        int item;
        QDate today, begin, end;
    };
    // The dates sit where the arithmetic can slip: item 2 steps back from 1 March to 29 February
    // of a leap year, item 3 runs to the end of that February though today is the 10th, and item 4
    // goes from January into December of the year before. Item 5 also reaches past today, while
    // item 6 stops at it.
    const Case cases[] = {
        {1, QDate(2024, 5, 17), QDate(2024, 5, 17), QDate(2024, 5, 17)},
        {2, QDate(2024, 3, 1), QDate(2024, 2, 29), QDate(2024, 2, 29)},
        {3, QDate(2024, 2, 10), QDate(2024, 2, 1), QDate(2024, 2, 29)},
        {4, QDate(2024, 1, 15), QDate(2023, 12, 1), QDate(2023, 12, 31)},
        {5, QDate(2024, 7, 4), QDate(2024, 1, 1), QDate(2024, 12, 31)},
        {6, QDate(2024, 7, 4), QDate(2024, 7, 1), QDate(2024, 7, 4)},
    };
    for (const Case& c : cases) {
        QDate b, e;
        ASSERT_TRUE(LogPeriodDates(c.item, c.today, b, e)) << c.item;
        EXPECT_EQ(b, c.begin) << c.item;
        EXPECT_EQ(e, c.end) << c.item;
    }
    // Item 0 has no period: the call returns false and the preset begin date must survive, so
    // callers have to look at the result before using the dates.
    QDate b(2000, 1, 1), e(2000, 1, 2);
    EXPECT_FALSE(LogPeriodDates(0, QDate(2024, 1, 1), b, e));
    EXPECT_EQ(b, QDate(2000, 1, 1));
}

TEST_F(LogTest, FilterTakesTheWholeEndDayAndOnlyTheCurrentAgent)
{
    // Rows 1 and 2 lie on the two edges of March, row 3 is one second past the end, and row 4 is
    // inside the month but belongs to another agent. Only the first two may pass the filter.
    Log(1, kAgent, QStringLiteral("op1"), QStringLiteral("2024-03-31 23:59:59"), QStringLiteral("last second"));
    Log(2, kAgent, QStringLiteral("op2"), QStringLiteral("2024-03-01 00:00:00"), QStringLiteral("first second"));
    Log(3, kAgent, QStringLiteral("op1"), QStringLiteral("2024-04-01 00:00:00"), QStringLiteral("next month"));
    Log(4, QStringLiteral("B2"), QStringLiteral("op1"), QStringLiteral("2024-03-15 10:00:00"), QStringLiteral("other agent"));
    Tfrm_Log page;
    EXPECT_EQ(page.cxTLLog->Model()->RowCount(), 0) << "today's rows only";
    EXPECT_EQ(page.cbxOperator->count(), 4) << "--请选择--, the administrator and the two operators of A1";
    page.cbxDate->setCurrentIndex(6);
    EXPECT_TRUE(page.pnlDateCondition->isEnabled());
    page.dpBegin->setDate(QDate(2024, 3, 1));
    page.dpEnd->setDate(QDate(2024, 3, 31));
    page.sBtnFindClick();
    TTreeListModel* m = page.cxTLLog->Model();
    ASSERT_EQ(m->RowCount(), 2);
    // Row 2 was inserted after row 1 but has the earlier time, so this also holds the list to time
    // order rather than order of id.
    EXPECT_EQ(m->Text(0, Tfrm_Log::colText), QStringLiteral("first second"));
    EXPECT_EQ(m->Text(1, Tfrm_Log::colTime), QStringLiteral("2024-03-31 23:59:59"));
    EXPECT_EQ(page.lblDtBegin->text(), QStringLiteral("2024年03月01日"));

    // The item text begins with the code in brackets, so a prefix match finds the operator without
    // knowing the rest of the text.
    page.cbxOperator->setCurrentIndex(page.cbxOperator->findText(QStringLiteral("[op1]"), Qt::MatchStartsWith));
    page.sBtnFindClick();
    // The model pointer taken after the first search is used again here, so a search has to refill
    // the same model, not replace it. Rows 3 and 4 are op1's too, but the date and the agent still
    // shut them out.
    ASSERT_EQ(m->RowCount(), 1);
    EXPECT_EQ(m->Text(0, Tfrm_Log::colOperator), QStringLiteral("op1"));

    page.cbxDate->setCurrentIndex(0);
    page.cbxOperator->setCurrentIndex(0);
    page.sBtnFindClick();
    EXPECT_EQ(m->RowCount(), 3) << "no period: every row of the agent";
}

TEST_F(LogTest, DeletesExactlyTheTickedRowsOnceAndLogsIt)
{
    // Ids 101 to 104 fall on 1 to 4 March, so list row i holds id 101 + i, and ticking rows 0 and
    // 2 below means ids 101 and 103.
    for (int i = 1; i <= 4; ++i)
        Log(100 + i, kAgent, QStringLiteral("op1"), QStringLiteral("2024-03-0%1 08:00:00").arg(i), QStringLiteral("row %1").arg(i));
    Log(9, QStringLiteral("B2"), QStringLiteral("op1"), QStringLiteral("2024-03-01 08:00:00"), QStringLiteral("B2 row"));
    Tfrm_Log page;
    page.cbxDate->setCurrentIndex(0);
    page.sBtnFindClick();
    TTreeListModel* m = page.cxTLLog->Model();
    ASSERT_EQ(m->RowCount(), 4);
    TakeAsked();
    page.DeleteCheckedLogs();
    EXPECT_TRUE(TakeAsked().join(QString()).contains(GetLastErrMsg(6100046)));
    page.show();
    page.cxTLLog->setFocus();
    QTest::keyClick(page.cxTLLog, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(page.CheckedRows().size(), 4) << "Ctrl+A ticks every row";
    QTest::keyClick(page.cxTLLog, Qt::Key_U, Qt::ControlModifier);
    EXPECT_TRUE(page.CheckedRows().isEmpty());
    m->SetValue(0, Tfrm_Log::colCheck, true);
    m->SetValue(2, Tfrm_Log::colCheck, true);

    SignIn(QStringLiteral("ghost"));   // a login that is no operator in use
    page.DeleteCheckedLogs();
    EXPECT_TRUE(TakeAsked().join(QString()).contains(GetLastErrMsg(6100113)));
    // Four rows of A1 and one of B2: the refused call neither deleted a row nor logged one. The
    // ticks stay set for the next attempt.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM rzb")), 5);

    SignIn(QStringLiteral("001"));
    ScriptedAnswers::enable(true);
    page.DeleteCheckedLogs();
    EXPECT_TRUE(TakeAsked().join(QString()).contains(GetLastErrMsg(6100047, QStringLiteral("2"))));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM rzb WHERE rzid IN (101, 103)")), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM rzb WHERE rzid IN (102, 104, 9)")), 3);
    // Two deleted rows make one log entry, under the agent and the operator signed in at that
    // moment. The pattern ends in "%" because only the start of the text is fixed here.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM rzb WHERE kjywrbm = 'A1' AND yhm = '001' AND cznr LIKE :p1"),
                    {GetLastErrMsg(6100049) + QStringLiteral("%")}),
              1);
    // The deletion's own log entry belongs to A1 as well, yet the list must hold just the unticked
    // rows 102 and 104, which is not what a new search without a period would give.
    ASSERT_EQ(m->RowCount(), 2);
    EXPECT_EQ(m->Text(0, Tfrm_Log::colText), QStringLiteral("row 2"));
}

// The rules answer for the agent they are given, whatever agent the run has current.
TEST_F(LogTest, RulesReadAndDeleteTheGivenAgentsRowsOnly)
{
    Log(1, kAgent, QStringLiteral("op1"), QStringLiteral("2024-03-01 08:00:00"), QStringLiteral("A1 row"));
    Log(9, QStringLiteral("B2"), QStringLiteral("op1"), QStringLiteral("2024-03-02 08:00:00"), QStringLiteral("B2 row"));
    QList<TLogRow> rows;
    // The condition "1=1" excludes nothing, so the single row returned shows that ReadLogRows adds
    // the agent restriction itself.
    ASSERT_TRUE(ReadLogRows(QStringLiteral("B2"), QStringLiteral("1=1"), {}, rows));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].Id, 9);
    EXPECT_EQ(rows[0].Text, QStringLiteral("B2 row"));
    // The result is true although no row matched: it reports that the deletion ran, not that
    // something was removed.
    EXPECT_TRUE(DeleteLogRows(kAgent, {9}, QStringLiteral("deleted")));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM rzb WHERE rzid = 9")), 1) << "another agent's row stays";
    EXPECT_TRUE(DeleteLogRows(QStringLiteral("B2"), {9}, QStringLiteral("deleted")));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM rzb WHERE rzid = 9")), 0);
    // A condition the database cannot run is reported as false, which keeps it apart from a search
    // that finds nothing.
    EXPECT_FALSE(ReadLogRows(kAgent, QStringLiteral("no_such_column = 1"), {}, rows));
}

TEST_F(LogTest, ExportsTheTickedRowsAsFixedWidthTextAndAsXml)
{
    // An operator code longer than its 12 bytes with a two-byte character at the cut.
    Log(1, kAgent, QStringLiteral("abcdefghijk张"), QStringLiteral("2024-03-01 08:09:10"), QStringLiteral("登录系统"));
    Log(2, kAgent, QStringLiteral("op1"), QStringLiteral("2024-03-02 08:09:10"), QStringLiteral("not ticked"));
    Log(3, kAgent, QStringLiteral("op2"), QStringLiteral("2024-03-03 08:09:10"), QStringLiteral("a<b & c"));
    SignIn(QStringLiteral("op1"));   // every operator may export
    Tfrm_Log page;
    page.cbxDate->setCurrentIndex(0);
    page.sBtnFindClick();
    TTreeListModel* m = page.cxTLLog->Model();
    ASSERT_EQ(m->RowCount(), 3);
    m->SetValue(0, Tfrm_Log::colCheck, true);
    m->SetValue(2, Tfrm_Log::colCheck, true);

    const QString txt = dir.file(QStringLiteral("out.TXT"));
    // The page was built and its rows ticked under op1; changing the login now shows that the
    // right is checked when the export runs.
    SignIn(QStringLiteral("ghost"));
    TakeAsked();
    ScriptedAnswers::enable(true);
    page.ExportLogs();
    EXPECT_TRUE(TakeAsked().join(QString()).contains(GetLastErrMsg(6100113))) << "an unknown login exports nothing";
    SignIn(QStringLiteral("op1"));
    ScriptedAnswers::enable(true);
    // The scripted answer to the file dialog is the path and the chosen format: 1 gives the
    // fixed-width text, 2 the XML.
    ScriptedAnswers::push(QVariantList{txt, 1});
    page.ExportLogs();
    // Columns are measured in GBK bytes: 22, 22 and 12, then the text. The long operator code has
    // 11 letters, and its two-byte character would fill bytes 12 and 13, so it is dropped whole
    // and a blank pads the column.
    const QByteArray expected = ToGBK(QStringLiteral(
        "扣缴义务人编码        发生日期/时间         操作员      日志内容\r\n"
        "--------------        -------------         ------      --------\r\n"
        "A1                    2024-03-01 08:09:10   abcdefghijk 登录系统\r\n"
        "A1                    2024-03-03 08:09:10   op2         a<b & c\r\n"));
    EXPECT_EQ(readAll(txt + QStringLiteral(".txt")), expected) << "a name ending in capitals gets .txt appended";

    const QString xml = dir.file(QStringLiteral("out.xml"));
    ScriptedAnswers::push(QVariantList{xml, 2});
    page.ExportLogs();
    const QString text = FromGBK(readAll(xml));
    EXPECT_TRUE(text.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?>")));
    // XML has no column width, so the operator code keeps the character that the text export cut
    // off.
    EXPECT_TRUE(text.contains(QStringLiteral("<ROW KJYWRBM=\"A1\" CZSJ=\"2024-03-01 08:09:10\" CZY=\"abcdefghijk张\">")));
    EXPECT_TRUE(text.contains(QStringLiteral("<RZNR>登录系统</RZNR>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<RZNR>a&lt;b &amp; c</RZNR>")));
    EXPECT_EQ(text.count(QStringLiteral("<ROW ")), 2);

    // Replacing an existing file asks first; the second button leaves it untouched.
    ScriptedAnswers::push(QVariantList{xml, 2});
    // Answers are used in the order pushed: the file dialog takes the first, the question about
    // replacing takes this one.
    ScriptedAnswers::push(2);
    wexotest::writeFile(dir.path(), QStringLiteral("out.xml"), "keep");
    page.ExportLogs();
    EXPECT_EQ(readAll(xml), QByteArray("keep"));
    EXPECT_EQ(EnsureFileExt(QStringLiteral("a.txt"), QStringLiteral(".txt")), QStringLiteral("a.txt"));
}
