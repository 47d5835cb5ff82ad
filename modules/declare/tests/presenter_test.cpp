// The declaration page's rules: the list of tables to send, the state panel, the feedback hold
// and the checks before a network declaration.
#include "DeclareFixture.h"

#include "ScriptedAnswers.h"
#include "c_declare_presenter.h"
#include "declare/UnitSelfDef.h"
#include "f_BusinFunc.h"

using namespace declaretest;
using wexoauth::Answer;
using wexoauth::AnswerKind;

namespace {

// Runs the presenter without a page: a test sets up rows and globals, calls one method and reads
// the public fields that the page would display.
class Presenter : public DeclareTest {
protected:
    void SetUp() override
    {
        DeclareTest::SetUp();
        // The member p was built with an empty TRunState before the fixture had its folder, so the
        // current run is handed over here, after the base SetUp.
        p.Run = TRunState::Current();
    }
    // Rows as "month|table|type|number" texts.
    QStringList Listed() const
    {
        QStringList out;
        for (int r = 0; r < p.Rows.size(); ++r)
            out << QStringList{p.Cell(r, colFFYF), p.Cell(r, colReportName), p.Cell(r, colSBLX), p.Cell(r, colWysbh)}
                       .join('|');
        return out;
    }
    // Adds a taxpayer to the given declaration. The default nationality 156 stores 1 in SFYZS and
    // other codes store 0, so the two columns agree; pass another code to get a foreigner.
    static void Resident(const QString& zzhm, const QString& wysbh, const QString& gj = QStringLiteral("156"))
    {
        Exec(QStringLiteral("INSERT INTO NSRJCXXZB (KJYWRBM, ZZLX, ZZHM, XM, GJ, SFGY, SFYZS, NSRZT, SCBZ, SFYSC, GXBZ, "
                            "WYSBH, SDYF, BDYF) VALUES ('A1', 10, :p1, '甲', :p2, 1, :p3, 0, 0, 0, 0, :p4, '201112', "
                            "'999912')"),
             {zzhm, gj, gj == QLatin1String("156") ? 1 : 0, wysbh});
    }
    // Made before the working folder: it works in the fixture's run once SetUp has run.
    TDeclarePresenter p{TRunState()};
};

TEST_F(Presenter, OpenDeclarationsListTheirTablesAndSelfCheckMonths)
{
    Declaration(QStringLiteral("W2"), 0, 0, 0, {1, 2, 3, 20});
    ReportRow(QStringLiteral("W2"), QStringLiteral("P1"), kMonth, 8000, 345);
    // The closing 2 marks self-check rows. They get a list row for each month, apart from the
    // ordinary report of kMonth, which is why table 3 of W2 appears three times below.
    ReportRow(QStringLiteral("W2"), QStringLiteral("P1"), QStringLiteral("201110"), 100, 3, 2);
    ReportRow(QStringLiteral("W2"), QStringLiteral("P1"), QStringLiteral("201111"), 200, 6, 2);
    Resident(QStringLiteral("P1"), QStringLiteral("W2"));
    // The 4 is the feedback state, a failed declaration. With the first number still 0 it stays
    // open and is listed, unlike W0 below with 1.
    Declaration(QStringLiteral("W1"), 0, 4, 0, {3});
    ReportRow(QStringLiteral("W1"), QStringLiteral("P9"), kMonth, 500, 0);
    Declaration(QStringLiteral("W0"), 1, 3, 0, {3});  // through: not listed

    QString message;
    ASSERT_TRUE(p.LoadDeclareList(TRunState::Current(), 0, message)) << message.toStdString();
    EXPECT_EQ(Listed(), (QStringList{"201112|扣缴义务人基础信息表||W2", "201112|纳税人基础信息表|0|W2",
                                     "201112|扣缴个人所得税报告表||W2", "201110|扣缴个人所得税报告表||W2",
                                     "201111|扣缴个人所得税报告表||W2", "201112|扣缴个人所得税报告表||W1"}))
        << "no foreigners among W2's taxpayers, so no foreigners' table";
    EXPECT_EQ(p.Cell(0, colSDYF), QStringLiteral("2011年12月"));
    EXPECT_EQ(p.Cell(3, colDeclareType), QStringLiteral("自查申报"));
    // Row 2 is W2's ordinary report: the self-check tax of 3 and 6 is kept out of its 345.
    EXPECT_DOUBLE_EQ(p.Rows[2][colYnse].toDouble(), 345);
    EXPECT_EQ(p.Rows[2][colNsrs].toInt(), 1);
    EXPECT_EQ(p.Cell(5, colDeclareStatus), QStringLiteral("申报失败"));
    // After this load the current declaration is that of the last row, W1, and the state panel
    // describes it rather than W2.
    EXPECT_EQ(p.CurrentDeclaration, QStringLiteral("W1"));
    EXPECT_EQ(p.ResultText, QStringLiteral("申报失败"));
    EXPECT_EQ(p.NoteText, QStringLiteral("申报反馈失败，请重新申报！"));
    // The panel total spans both declarations and the self-check months: 345 + 3 + 6 + 0 = 354.
    EXPECT_DOUBLE_EQ(p.Ynse, 354) << "the sum of the listed tax";
}

TEST_F(Presenter, RefusalsAndAnEmptyMonth)
{
    QString message;
    // Having nothing to declare is not an error: the load succeeds with an empty list and a
    // waiting note.
    ASSERT_TRUE(p.LoadDeclareList(TRunState::Current(), 0, message));
    EXPECT_TRUE(p.Rows.isEmpty());
    EXPECT_EQ(p.NoteText, QStringLiteral("待申报！"));
    Declaration(QStringLiteral("W0"), 1, 1, 0, {3});
    ASSERT_TRUE(p.LoadDeclareList(TRunState::Current(), 0, message));
    EXPECT_EQ(p.NoteText, QStringLiteral("申报发送成功，请及时获取反馈！")) << "the month already has a declared row";

    Declaration(QStringLiteral("W1"), 0, 0, 0, {3, 4});
    // The flag is set on one of the two tables, and that is enough to refuse the whole load.
    Exec(QStringLiteral("UPDATE sbcb SET gxbz = 1 WHERE wysbh = 'W1' AND lbid = 4"));
    EXPECT_FALSE(p.LoadDeclareList(TRunState::Current(), 0, message));
    EXPECT_EQ(message, GetLastErrMsg(6401003));

    // The flagged table from the step above is still there, so this also fixes the order: the
    // check of gbSFBL wins and its message is the one returned.
    gbSFBL = true;
    EXPECT_FALSE(p.LoadDeclareList(TRunState::Current(), 0, message));
    EXPECT_EQ(message, QStringLiteral("当前正在补录数据，不能进行申报与反馈操作，请在补录数据页面进行操作！"));
}

TEST_F(Presenter, StatePanelFollowsTheDeclarationAndItsTaxRows)
{
    // The first four numbers go straight into the columns of the same names in sbzb; the texts are
    // what the panel must then show.
    struct Case {
        int sbfs, sbbz, sbfk, kkfk;
        QString result, note;
    };
    // The sending method changes just the note: the second and third cases differ in sbfs alone.
    // The deduction state kkfk is varied where sbfk is 3, that is, after a successful declaration;
    // its value 3 there gives the plain success text and no note.
    const QList<Case> cases{
        {0, 0, 0, 0, "", "等待发送报表！"},
        {0, 1, 0, 0, "已申报未反馈", "申报发送成功，请及时获取反馈！"},
        {1, 1, 0, 0, "已申报未反馈", "申报数据导出成功,请及时申报并获取反馈！"},
        {0, 1, 3, 0, "申报成功未扣款", "申报成功，请及时获取扣款反馈！"},
        {0, 1, 3, 1, "申报成功已扣款", "恭喜您，申报扣款已经成功！"},
        {0, 1, 3, 2, "申报成功扣款未成功", "扣款未成功，请查找原因并及时获取反馈信息！"},
        {0, 1, 5, 0, "局端数据处理中", "主管税务机关正在处理，请稍候再获取反馈信息！"},
        {0, 1, 4, 0, "申报失败", "申报反馈失败，请重新申报！"},
        {0, 1, 2, 0, "接收失败", ""},
        {0, 1, 1, 0, "接收成功", ""},
        // voided: the declaration is open again
        {0, 0, 6, 0, "申报作废", "申报已作废，请核对申报数据后重新申报！"},
        {0, 1, 3, 3, "申报成功", ""},
    };
    Declaration(QStringLiteral("W1"), 0, 0);
    for (const Case& c : cases) {
        // The table holds a single declaration, so the update needs no WHERE. The same presenter
        // serves all cases, so an empty expected note also proves that the text of the case before
        // was cleared.
        Exec(QStringLiteral("UPDATE sbzb SET sbfs = :p1, sbbz = :p2, sbfk = :p3, kkfk = :p4"), {c.sbfs, c.sbbz, c.sbfk, c.kkfk});
        p.ShowDeclareState(QStringLiteral("W1"));
        EXPECT_EQ(p.ResultText, c.result) << c.sbbz << c.sbfk << c.kkfk;
        EXPECT_EQ(p.NoteText, c.note) << c.sbbz << c.sbfk << c.kkfk;
    }
    Exec(QStringLiteral("UPDATE sbfb SET ynse = 100, sjse = 40"));
    Exec(QStringLiteral("INSERT INTO fkb (mid, wysbh, kjywrbm, fklb, ynse, sjse) VALUES (1, 'W1', 'A1', 1, 300, 250)"));
    p.ShowDeclareState(QStringLiteral("W1"));
    // The amounts come from two tables, sbfb and fkb: due 100 + 300 = 400, paid 40 + 250 = 290,
    // and the rest is 400 - 290 = 110.
    EXPECT_DOUBLE_EQ(p.Ynse, 400);
    EXPECT_DOUBLE_EQ(p.Sjse, 290);
    EXPECT_DOUBLE_EQ(p.Wjse, 110);
}

TEST_F(Presenter, AMonthWithoutOpenDeclarationsShowsItsLatestDeclaration)
{
    struct Case {
        int sbbz, sbfk, kkfk;
        QString result, note;
    };
    // The notes are not quite those of ShowDeclareState called alone: with sbfk 1 that call leaves
    // the note empty, while a load of a month without open declarations says the declaration was
    // sent. The plain success case with kkfk 3 keeps its empty note on both paths.
    const QList<Case> cases{
        {1, 1, 0, "接收成功", "申报发送成功，请及时获取反馈！"},
        {1, 5, 0, "局端数据处理中", "主管税务机关正在处理，请稍候再获取反馈信息！"},
        {1, 3, 0, "申报成功未扣款", "申报成功，请及时获取扣款反馈！"},
        {1, 3, 4, "申报成功扣款已发起", "申报发送成功，请及时获取反馈！"},
        {1, 3, 3, "申报成功", ""},
        {1, 3, 1, "申报成功已扣款", "恭喜您，申报扣款已经成功！"},
    };
    // an earlier load of an open declaration leaves nothing behind
    Declaration(QStringLiteral("W1"), 0, 4, 0, {3});
    ReportRow(QStringLiteral("W1"), QStringLiteral("P1"), kMonth, 8000, 345);
    QString message;
    ASSERT_TRUE(p.LoadDeclareList(TRunState::Current(), 0, message)) << message.toStdString();
    // Makes sure the failure note really was set, so that the loop below shows it being replaced.
    ASSERT_EQ(p.NoteText, QStringLiteral("申报反馈失败，请重新申报！"));
    Exec(QStringLiteral("INSERT INTO fkb (mid, wysbh, kjywrbm, fklb, ynse, sjse) VALUES (1, 'W1', 'A1', 1, 345, 345)"));
    // With sbbz at 1 the declaration is no longer open. The load still succeeds and lists no rows,
    // but the panel is filled from the database, and each turn must pick up the new state.
    for (const Case& c : cases) {
        Exec(QStringLiteral("UPDATE sbzb SET sbbz = :p1, sbfk = :p2, kkfk = :p3"), {c.sbbz, c.sbfk, c.kkfk});
        ASSERT_TRUE(p.LoadDeclareList(TRunState::Current(), 0, message)) << message.toStdString();
        EXPECT_TRUE(p.Rows.isEmpty());
        EXPECT_EQ(p.ResultText, c.result) << c.sbfk << "/" << c.kkfk;
        EXPECT_EQ(p.NoteText, c.note) << c.sbfk << "/" << c.kkfk;
    }
    EXPECT_DOUBLE_EQ(p.Ynse, 345);
    EXPECT_DOUBLE_EQ(p.Sjse, 345);
    // Due and paid are both 345, so nothing is left to pay.
    EXPECT_DOUBLE_EQ(p.Wjse, 0);

    // the state of the month's latest declaration, not of an earlier one
    Exec(QStringLiteral("INSERT INTO sbzb (kjywrbm, wysbh, sbyf, sbbz, sbfk, kkfk, sblx) VALUES ('A1', 'W2', :p1, 1, 1, 0, "
                        "1)"),
         {gsAccountantYM});
    // W1 still has the state of the last case, successful and deducted. A panel that stayed with
    // it would show that text instead of W2's.
    ASSERT_TRUE(p.LoadDeclareList(TRunState::Current(), 0, message));
    EXPECT_EQ(p.CurrentDeclaration, QStringLiteral("W2"));
    EXPECT_EQ(p.ResultText, QStringLiteral("接收成功"));
    EXPECT_EQ(p.NoteText, QStringLiteral("申报发送成功，请及时获取反馈！"));

    // a month without any declaration: nothing to say but that it waits
    Exec(QStringLiteral("DELETE FROM sbzb"));
    // The payment row in fkb is still there, but without a declaration it must not count: the
    // amount goes back to 0 along with the texts.
    ASSERT_TRUE(p.LoadDeclareList(TRunState::Current(), 0, message));
    EXPECT_TRUE(p.CurrentDeclaration.isEmpty());
    EXPECT_TRUE(p.ResultText.isEmpty());
    EXPECT_EQ(p.NoteText, QStringLiteral("待申报！"));
    EXPECT_DOUBLE_EQ(p.Ynse, 0);
}

TEST_F(Presenter, AReloadKeepsTheFocusedDeclarationAndSaysWhyThePageCannotWork)
{
    Declaration(QStringLiteral("W2"), 0, 0, 0, {3});
    ReportRow(QStringLiteral("W2"), QStringLiteral("P1"), kMonth, 8000, 345);
    Declaration(QStringLiteral("W1"), 0, 4, 0, {3});
    ReportRow(QStringLiteral("W1"), QStringLiteral("P9"), kMonth, 500, 0);
    QString message;
    ASSERT_TRUE(p.LoadDeclareList(TRunState::Current(), 0, message)) << message.toStdString();
    ASSERT_EQ(p.CurrentDeclaration, QStringLiteral("W1"));
    // Stands for the operator focusing a row of W2; the load itself had chosen W1.
    p.CurrentDeclaration = QStringLiteral("W2");
    // Where a load picks the current declaration itself, a reload keeps the one in focus, and the
    // note follows it: W2 waits to be sent, whereas W1 had failed. Both rows stay in the list.
    EXPECT_TRUE(p.Reload(TRunState::Current()));
    EXPECT_EQ(p.CurrentDeclaration, QStringLiteral("W2"));
    EXPECT_EQ(p.NoteText, QStringLiteral("等待发送报表！"));
    EXPECT_EQ(p.Rows.size(), 2);

    // Only W2 is flagged, yet the reload empties the whole list, W1's row included. The reason
    // goes into the note, where LoadDeclareList would hand it back as a message.
    Exec(QStringLiteral("UPDATE sbcb SET gxbz = 1 WHERE wysbh = 'W2'"));
    EXPECT_FALSE(p.Reload(TRunState::Current()));
    EXPECT_TRUE(p.Rows.isEmpty());
    EXPECT_EQ(p.NoteText, GetLastErrMsg(6401003));
    EXPECT_FALSE(ScriptedAnswers::asked().join('\n').contains(QStringLiteral("MsgBox"))) << "no window for a reload";
}

TEST_F(Presenter, FeedbackHoldCountsDownAcrossATickWrap)
{
    // Ticks are in milliseconds, the hold and the remaining time in seconds.
    struct Case {
        quint32 now, start;
        int hold, remaining;
    };
    // The remaining time is the hold less the elapsed seconds, rounded with halves going to the
    // even number: 3.5 s rounds to 4 and leaves 6. In the last case the start lies 1000 ticks
    // before the 32-bit counter wraps, so about two seconds have passed and 10 - 2 = 8 remain.
    const QList<Case> cases{
        {11000, 10000, 10, 9}, {12500, 10000, 10, 8} /* 2.5 s rounds to 2 */, {13500, 10000, 10, 6},
        {20000, 10000, 10, 0}, {999, 0xFFFFFC18u, 10, 8} /* 1999 ms across the wrap: one short */,
    };
    for (const Case& c : cases)
        EXPECT_EQ(TDeclarePresenter::HoldRemaining(c.now, c.start, c.hold), c.remaining) << c.now << "/" << c.start;

    quint32 now = 50000;
    p.TickCount = [&] { return now; };
    wexotest::writeFile(dir.path(), QStringLiteral("SysConfig.ini"), "[SysConfig]\r\nFkInterval=0\r\n");
    // Puts the start of the hold at the present tick, so no time has passed yet.
    giStrat = now;
    p.HoldTick(true);
    EXPECT_TRUE(p.ButtonsEnabled) << "a hold of 0 releases the buttons at once";
    EXPECT_FALSE(p.TimerOn);
    // The same presenter is used on, so the interval must be read from the file again when a hold
    // begins and not kept from the first call.
    wexotest::writeFile(dir.path(), QStringLiteral("SysConfig.ini"), "[SysConfig]\r\nFkInterval=5\r\n");
    p.HoldTick(true);
    EXPECT_FALSE(p.ButtonsEnabled);
    EXPECT_TRUE(p.TimerOn);
    EXPECT_EQ(p.FeedbackCaption, QStringLiteral("获取反馈(5)"));
    // Exactly the five seconds of the hold: nothing remains, so the next plain tick releases the
    // buttons and drops the counter from the caption.
    now += 5000;
    p.HoldTick();
    EXPECT_TRUE(p.ButtonsEnabled);
    EXPECT_EQ(p.FeedbackCaption, QStringLiteral("获取反馈"));
}

TEST_F(Presenter, PendingFeedbackOfTheMonthOnlyWhenHistoryIsOff)
{
    Declaration(QStringLiteral("W1"), 1, 1);
    // The insert leaves kkfk out on purpose, to cover a declaration without a deduction state. W0
    // and W9 belong to an earlier month, W1 to the current one.
    Exec(QStringLiteral("INSERT INTO sbzb (kjywrbm, wysbh, sbyf, sbbz, sbfk) VALUES ('A1', 'W0', '201111', 1, 3)"));
    Exec(QStringLiteral("INSERT INTO sbzb (kjywrbm, wysbh, sbyf, sbbz, sbfk, kkfk) VALUES ('A1', 'W9', '201111', 1, 3, 1)"));
    QString message;
    QStringList list;
    ASSERT_TRUE(p.LoadPendingFeedback(message, list));
    // Sorted because the order of the result is not part of what is tested.
    list.sort();
    EXPECT_EQ(list, (QStringList{"W0", "W1"})) << "a deducted declaration is done; no deduction state counts as none";
    // The blanks around the 0 are deliberate: the setting must still be understood as off. The
    // presenter is not rebuilt, so the change has to take effect on the next call, which drops W0
    // of the earlier month.
    ASSERT_TRUE(WriteIniValueStr_Encrypt(dir.file(QStringLiteral("SysConfig.dat")), QStringLiteral("SysConfig"),
                                         QStringLiteral("CanGetHistoryFeedback"), QStringLiteral(" 0 ")));
    EXPECT_FALSE(TDeclarePresenter::HistoryFeedbackAllowed());
    list.clear();
    ASSERT_TRUE(p.LoadPendingFeedback(message, list));
    EXPECT_EQ(list, QStringList{"W1"});
}

TEST_F(Presenter, NetworkDeclarationSendsEachDeclarationOnceAndChecksThePassword)
{
    Declaration(QStringLiteral("W1"), 0, 0, 0, {3});
    ReportRow(QStringLiteral("W1"), QStringLiteral("P1"), kMonth, 8000, 345);
    // A second row of the same declaration, needed below to show that sending goes by declaration
    // and not by list row.
    ReportRow(QStringLiteral("W1"), QStringLiteral("P2"), QStringLiteral("201111"), 100, 3, 2);
    QString message;
    ASSERT_TRUE(p.LoadDeclareList(TRunState::Current(), 0, message)) << message.toStdString();
    ASSERT_EQ(p.Rows.size(), 2);

    // Declaration-password mode: a wrong password sends nothing.
    gsPKIType = QStringLiteral("0006");
    Answer pwd;
    pwd.kind = AnswerKind::AuthorityError;
    pwd.errorCode = QStringLiteral("1");
    pwd.actionCode = 7000;
    // Action 6028 is the password check and 6012 the declaration itself. The handler reads pwd by
    // reference, so changing its error code later changes the server's answer without a new
    // handler.
    server.setHandler(6028, [&](const wexoauth::ReceivedRequest&) { return pwd; });
    Answer refused;
    refused.kind = AnswerKind::AuthorityError;
    refused.errorCode = QStringLiteral("2001");
    refused.errorText = QStringLiteral("申报数据校验不通过");
    server.setHandler(6012, [&](const wexoauth::ReceivedRequest&) { return refused; });
    // Answers have to be queued before the call, since the password prompt takes its reply from
    // the queue.
    ScriptedAnswers::push(QStringLiteral("secret"));
    p.NetDeclare();
    EXPECT_TRUE(ScriptedAnswers::asked().contains(QStringLiteral("MsgBox: 验证申报密码不正确。")))
        << ScriptedAnswers::asked().join('\n').toStdString();
    // The one request is the password check; the declaration must not follow a wrong password. The
    // buttons have to be usable again, or the operator could not retry.
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_TRUE(p.ButtonsEnabled);

    // The password input cancelled: nothing is shown, nothing sent.
    ScriptedAnswers::clear();
    server.clearRequests();
    // An invalid QVariant plays the cancelled prompt. The recorded requests were cleared first, so
    // the empty list below speaks for this attempt alone.
    ScriptedAnswers::push(QVariant());
    p.NetDeclare();
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_FALSE(ScriptedAnswers::asked().join('\n').contains(QStringLiteral("MsgBox")));

    // A temporary password: the declaration is sent once for its two rows, then the operator is
    // told to change the password.
    pwd.errorCode = QStringLiteral("2");
    ScriptedAnswers::clear();
    server.clearRequests();
    ScriptedAnswers::push(QStringLiteral("secret"));
    p.NetDeclare();
    // The password check and one declaration. Sending by row would make three requests here.
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_EQ(server.requests()[1].actionCode, 6012);
    EXPECT_EQ(server.requests()[1].wysbh, QStringLiteral("W1"));
    EXPECT_TRUE(ScriptedAnswers::asked().join('\n').contains(QStringLiteral("申报密码为临时密码")));
    // The server refuses the declaration, so its text must reach the operator: one result line for
    // the one declaration.
    ASSERT_EQ(p.ResultLines.size(), 1);
    EXPECT_TRUE(p.ResultLines[0].contains(QStringLiteral("申报数据校验不通过"))) << p.ResultLines[0].toStdString();
    EXPECT_TRUE(ScriptedAnswers::asked().contains(QStringLiteral("Result: 申报结果")));
}

TEST_F(Presenter, MediumFeedbackNeedsADeclaredBatchAndACHosenFile)
{
    // Method 1 takes the feedback from a file instead of the network. No declaration exists yet,
    // so the click ends in the message for that.
    p.SendMethod = 1;
    p.FeedbackClicked();
    EXPECT_TRUE(ScriptedAnswers::asked().contains(QStringLiteral("MsgBox: ") + GetLastErrMsg(6405012)))
        << ScriptedAnswers::asked().join('\n').toStdString();
    Declaration(QStringLiteral("W1"), 1, 0);
    ScriptedAnswers::clear();
    // For the file dialog an empty path means cancelled.
    ScriptedAnswers::push(QString());
    p.FeedbackClicked();
    EXPECT_FALSE(ScriptedAnswers::asked().join('\n').contains(QStringLiteral("Result:")))
        << "a cancelled file choice shows no result window";

    QString chosen;
    // Takes the place of the package import: it notes the path it was given, adds a line and
    // reports success, so the test needs no real file.
    DeclareHooks().ImportFeedbackPackage = [&](const QString& file, QStringList& lines, QString&) {
        chosen = file;
        lines << QStringLiteral("导入完成");
        return true;
    };
    ScriptedAnswers::clear();
    ScriptedAnswers::push(dir.file(QStringLiteral("fk.zip")));
    p.FeedbackClicked();
    // The hook refers to the local variable above and would outlive it if left set.
    DeclareHooks().ImportFeedbackPackage = nullptr;
    EXPECT_EQ(chosen, dir.file(QStringLiteral("fk.zip")));
    EXPECT_TRUE(ScriptedAnswers::asked().contains(QStringLiteral("Result: 导入结果")));
}

}  // namespace
