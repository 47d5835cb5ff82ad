// The month's road on loopback: wages entered through the income process, the declaration
// built by the build's entry, declared through the page's presenter against the simulated
// authority and its feedback fetched; failures leave a state the operator can act on.
#include "DeclareFixture.h"
#include "RoadSteps.h"

#include "ScriptedAnswers.h"
#include "c_declare_presenter.h"
#include "f_MainFrame.h"
#include "Tessel.h"
#include "TesselTreeList.h"
#include "f_DeclareAndFeedback.h"
#include "f_SysUnit.h"
#include "Kestrine.h"
#include "WinMsg.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QTest>
#include <vector>

using namespace declaretest;
using wexoauth::Answer;
using wexoauth::AnswerKind;
using wexoauth::AuthorityFile;

namespace {

class Road : public DeclareTest {
protected:
    void SetUp() override
    {
        DeclareTest::SetUp();
        p.Run = TRunState::Current();
    }

    // Two employees' wages of the month, computed and saved by the regular-wage process, then built.
    QString EnterAndBuild()
    {
        rulestest::InsertTaxpayer(QStringLiteral("110101198001010011"), QStringLiteral("001"));
        rulestest::InsertTaxpayer(QStringLiteral("110101198001010022"), QStringLiteral("002"));
        wexotest::enterWage(QStringLiteral("110101198001010011"), 9000);
        wexotest::enterWage(QStringLiteral("110101198001010022"), 5200);
        wexotest::buildDeclaration();
        return Scalar(QStringLiteral("SELECT wysbh FROM sbzb WHERE kjywrbm = 'A1'")).toString();
    }
    static Answer Accepted()
    {
        Answer a;
        a.kind = AnswerKind::Code;
        a.code = 7001;
        a.qqid = QStringLiteral("SL20120001");
        return a;
    }
    static Answer Feedback(const QString& wysbh, const QString& body)
    {
        Answer a;
        a.zyxx = QStringLiteral("Z1");
        a.files << AuthorityFile{QStringLiteral("FK_%1.xml").arg(wysbh),
                                 wexoauth::toGbk(QStringLiteral("<?xml version=\"1.0\" encoding=\"GBK\"?><DZSBB><SBFK>"
                                                                "<BTXX FFYF=\"201112\" WJLX=\"21\" KJYWRBM=\"A1\"/>"
                                                                "<WYSBH>%1</WYSBH>%2</SBFK></DZSBB>")
                                                     .arg(wysbh, body))};
        return a;
    }
    // Made before the working folder: it works in the fixture's run once SetUp has run.
    TDeclarePresenter p{TRunState()};
};

TEST_F(Road, EnteredBuiltDeclaredAndAccepted)
{
    const QString wysbh = EnterAndBuild();
    ASSERT_FALSE(wysbh.isEmpty());
    QString message;
    ASSERT_TRUE(p.LoadDeclareList(TRunState::Current(), 0, message)) << message.toStdString();
    int report = -1;
    for (int r = 0; r < p.Rows.size(); ++r)
        if (p.Cell(r, colReportName) == QStringLiteral("扣缴个人所得税报告表")) report = r;
    ASSERT_GE(report, 0);
    EXPECT_DOUBLE_EQ(p.Rows[report][colZfsre].toDouble(), 14200);
    EXPECT_NEAR(p.Rows[report][colYnse].toDouble(),
                Scalar(QStringLiteral("SELECT sum(sjynse) FROM ZCGZXJMXB")).toDouble(), 0.005);
    EXPECT_GT(p.Rows[report][colYnse].toDouble(), 0);
    EXPECT_EQ(p.Rows[report][colNsrs].toInt(), 2);
    EXPECT_EQ(p.NoteText, QStringLiteral("等待发送报表！"));

    server.setHandler(6012, [](const wexoauth::ReceivedRequest&) { return Accepted(); });
    p.DeclareClicked();
    EXPECT_EQ(State(wysbh), QStringLiteral("1/1/"));
    ASSERT_EQ(p.ResultLines.size(), 1);
    EXPECT_TRUE(p.ResultLines[0].contains(QStringLiteral("操作完成"))) << p.ResultLines[0].toStdString();
    EXPECT_TRUE(p.Rows.isEmpty()) << "a received declaration leaves the list";
    EXPECT_TRUE(p.ButtonsEnabled);

    server.setHandler(6022, [&](const wexoauth::ReceivedRequest&) {
        return Feedback(wysbh, QStringLiteral("<SFCG>1</SFCG><SBLX>0</SBLX><SBCS>1</SBCS><FKXX>受理成功</FKXX>"));
    });
    p.FeedbackClicked();
    EXPECT_EQ(State(wysbh), QStringLiteral("1/3/"));
    EXPECT_EQ(p.ResultText, QStringLiteral("申报成功未扣款"));
    EXPECT_EQ(p.NoteText, QStringLiteral("申报成功，请及时获取扣款反馈！"));
    EXPECT_FALSE(p.ButtonsEnabled) << "the buttons are held after a feedback request";
    EXPECT_EQ(p.FeedbackCaption, QStringLiteral("获取反馈(10)"));
    EXPECT_TRUE(ScriptedAnswers::asked().contains(QStringLiteral("Result: 反馈信息下载结果")));
    ASSERT_TRUE(p.LoadDeclareList(TRunState::Current(), 0, message));
    EXPECT_TRUE(p.Rows.isEmpty()) << "an accepted declaration is done";

    // The main page's list of past months shows the month as declared and accepted.
    Quenda::Tfrm_MainFrame home;
    home.LoadPastMonths(kAgent, QStringLiteral("201201"));
    TTreeListModel* past = home.tlWY->Model();
    int month = -1;
    for (int r = 0; r < past->RowCount(); ++r)
        if (past->Text(r, 1) == QStringLiteral("2011年12月")) month = r;
    ASSERT_GE(month, 0) << "rows: " << past->RowCount();
    EXPECT_EQ(past->Text(month, 4), QStringLiteral("申报成功"));
}

// The page open in the host while the month is built, declared and fed back elsewhere: it shows
// the month as it stands after each turn and when it is shown again.
TEST_F(Road, AnOpenPageFollowsTheBuildAndTheFeedbackAndIsCurrentWhenShownAgain)
{
    WriteIniValueString(gsSysConfigFile, QStringLiteral("SysConfig"), QStringLiteral("SendMethod"), QStringLiteral("0"));
    wexotest::writeFile(dir.path(), QStringLiteral("SysConfig.ini"), "[SysConfig]\r\nFkInterval=0\r\n");
    QWidget host;
    host.resize(1366, 700);
    const intptr_t hostHandle = RegisterWindow(&host, QStringLiteral("THostArea"), nullptr);
    std::vector<char> params(kParamTextCapacity, '\0');
    ASSERT_EQ(ShowDeclareAndFeedback(0, hostHandle, params.data()), 1);
    QPointer<Tfrm_DeclareAndFeedback> page = DeclarePage();
    ASSERT_TRUE(page);
    host.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(page->TL->Model()->RowCount(), 0);
    EXPECT_EQ(page->pnlNote->text(), QStringLiteral("待申报！"));

    // Built while the page is open: the page lists it, and 申 报 sends it.
    const QString wysbh = EnterAndBuild();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_GT(page->TL->Model()->RowCount(), 0);
    EXPECT_EQ(page->pnlNote->text(), QStringLiteral("等待发送报表！"));
    server.setHandler(6012, [](const wexoauth::ReceivedRequest&) { return Accepted(); });
    ScriptedAnswers::clear();
    QTest::mouseClick(page->tbtnDeclare, Qt::LeftButton);
    EXPECT_FALSE(ScriptedAnswers::asked().join('\n').contains(QStringLiteral("没有可申报的数据")))
        << ScriptedAnswers::asked().join('\n').toStdString();
    EXPECT_EQ(State(wysbh), QStringLiteral("1/1/"));

    server.setHandler(6022, [&](const wexoauth::ReceivedRequest&) {
        return Feedback(wysbh, QStringLiteral("<SFCG>1</SFCG><SBLX>0</SBLX><SBCS>1</SBCS><FKXX>受理成功</FKXX>"));
    });
    QTest::mouseClick(page->tbtnFeedback, Qt::LeftButton);
    EXPECT_EQ(page->edtDeclareResult->text(), QStringLiteral("申报成功未扣款"));
    // Accepted and not yet deducted: the tax declared is due, none of it collected yet.
    const QString declared =
        QStringLiteral("￥") + QLocale(QLocale::English).toString(
                                   Scalar(QStringLiteral("SELECT sum(sjynse) FROM kjsdsbgb WHERE wysbh = :p1"), {wysbh}).toDouble(), 'f', 2);
    ASSERT_NE(declared, QStringLiteral("￥0.00"));
    EXPECT_EQ(page->edtynse->text(), declared);
    EXPECT_EQ(page->edtsjse->text(), QStringLiteral("￥0.00"));
    EXPECT_EQ(page->edtwjse->text(), declared);

    // Deducted as a deduction feedback stores it: shown again from the menu, the page says so.
    Exec(QStringLiteral("UPDATE sbzb SET kkfk = 1"));
    Exec(QStringLiteral("INSERT INTO fkb (mid, wysbh, kjywrbm, fklb, ynse, sjse, ffyf) VALUES (99, :p1, 'A1', 1, 120.5, "
                        "120.5, :p2)"),
         {wysbh, kMonth});
    ASSERT_EQ(ShowDeclareAndFeedback(0, hostHandle, params.data()), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(page->edtDeclareResult->text(), QStringLiteral("申报成功已扣款"));
    EXPECT_EQ(page->pnlNote->text(), QStringLiteral("恭喜您，申报扣款已经成功！"));
    EXPECT_EQ(page->edtsjse->text(), QStringLiteral("￥120.50"));

    // Raised over another page (its tab chosen): read again.
    Exec(QStringLiteral("UPDATE sbzb SET kkfk = 2"));
    auto* other = new QWidget(&host);
    other->show();
    other->raise();
    page->raise();
    QCoreApplication::processEvents();
    EXPECT_EQ(page->edtDeclareResult->text(), QStringLiteral("申报成功扣款未成功"));

    // Not all deducted, the rest paid with 税款缴纳 (the authority took the payment): the page counts
    // it as paid and says that the confirmation comes with the next feedback.
    Exec(QStringLiteral("UPDATE fkb SET sjse = 20.5"));
    Exec(QStringLiteral("INSERT INTO JKMXXX (WYSBH, SBBH, ZSXM_DM, ZSPM_DM, SKSSQ_S, SKSSQ_Z, SDYF, KJYWRBM, SJYNSE, SJYJSE, "
                        "DQJKJE, BCJNJE, SKSX, JKZT) VALUES (:p1, 'SB1', '06', '0100', '20111201', '20111231', :p2, 'A1', "
                        "120.5, 20.5, 0, 100, '10', 3)"),
         {wysbh, kMonth});
    other->raise();
    page->raise();
    QCoreApplication::processEvents();
    EXPECT_EQ(page->edtynse->text(), QStringLiteral("￥120.50"));
    EXPECT_EQ(page->edtsjse->text(), QStringLiteral("￥120.50"));
    EXPECT_EQ(page->edtwjse->text(), QStringLiteral("￥0.00"));
    EXPECT_EQ(page->pnlNote->text(), QStringLiteral("税款已缴纳，请点击“获取反馈”获取税务机关的缴款确认！"));

    if (const QByteArray shots = qgetenv("WEXO_SCREENSHOT_DIR"); !shots.isEmpty())
        host.grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/declare_page_current.png"));
    delete page.data();
}

TEST_F(Road, FailuresOnTheWayLeaveAStateToActOn)
{
    const QString wysbh = EnterAndBuild();
    QString message;
    ASSERT_TRUE(p.LoadDeclareList(TRunState::Current(), 0, message)) << message.toStdString();

    // The authority refuses the upload: the declaration is not marked sent and stays listed.
    Answer refused;
    refused.kind = AnswerKind::AuthorityError;
    refused.errorCode = QStringLiteral("9001");
    refused.errorText = QStringLiteral("申报期已过");
    server.setHandler(6012, [&](const wexoauth::ReceivedRequest&) { return refused; });
    p.DeclareClicked();
    EXPECT_EQ(State(wysbh).left(1), QStringLiteral("0"));
    ASSERT_EQ(p.ResultLines.size(), 1);
    EXPECT_TRUE(p.ResultLines[0].contains(QStringLiteral("申报期已过")));
    ASSERT_TRUE(p.LoadDeclareList(TRunState::Current(), 0, message));
    EXPECT_FALSE(p.Rows.isEmpty()) << "it can be declared again";

    // Sent, then the feedback says it failed: declare again.
    server.setHandler(6012, [](const wexoauth::ReceivedRequest&) { return Accepted(); });
    p.DeclareClicked();
    ASSERT_EQ(State(wysbh), QStringLiteral("1/1/"));
    server.setHandler(6022, [&](const wexoauth::ReceivedRequest&) {
        return Feedback(wysbh, QStringLiteral("<SFCG>0</SFCG><FKXX>数据有误</FKXX>"));
    });
    p.FeedbackClicked();
    EXPECT_EQ(State(wysbh).left(4), QStringLiteral("0/4/"));
    EXPECT_EQ(p.ResultText, QStringLiteral("申报失败"));
    EXPECT_EQ(p.NoteText, QStringLiteral("申报反馈失败，请重新申报！"));
    ASSERT_TRUE(p.LoadDeclareList(TRunState::Current(), 0, message));
    ASSERT_FALSE(p.Rows.isEmpty());
    EXPECT_EQ(p.Cell(0, colDeclareStatus), QStringLiteral("申报失败"));

    // Sent again and voided by the authority.
    p.DeclareClicked();
    ASSERT_EQ(State(wysbh), QStringLiteral("1/1/"));
    server.setHandler(6022, [&](const wexoauth::ReceivedRequest&) {
        return Feedback(wysbh, QStringLiteral("<SFCG>6</SFCG><SBLX>0</SBLX><FKXX>作废</FKXX>"));
    });
    giStrat = 0;
    p.FeedbackClicked();
    EXPECT_EQ(State(wysbh).left(4), QStringLiteral("0/6/"));
    EXPECT_EQ(p.ResultText, QStringLiteral("申报作废"));
    EXPECT_EQ(p.NoteText, QStringLiteral("申报已作废，请核对申报数据后重新申报！"));
    ASSERT_FALSE(p.Rows.isEmpty()) << "the voided declaration is listed to be declared again";
    EXPECT_EQ(p.Cell(0, colWysbh), wysbh);

    // A feedback that cannot be fetched is shown and changes nothing.
    Exec(QStringLiteral("UPDATE sbzb SET sbbz = 1, sbfk = 1"));
    Answer down;
    down.kind = AnswerKind::HttpStatus;
    server.setHandler(6022, [&](const wexoauth::ReceivedRequest&) { return down; });
    p.FeedbackClicked();
    EXPECT_EQ(State(wysbh).left(4), QStringLiteral("1/1/"));
    ASSERT_EQ(p.ResultLines.size(), 1);
    EXPECT_FALSE(p.ResultLines[0].isEmpty());
}

}  // namespace
