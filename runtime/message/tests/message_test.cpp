/*
 * Checks message forming, table loading, the lookups and the dialog. Table tests write small XML
 * files into a work directory and load them through InitMsgList; their fixture clears the shared
 * table before and after, since it outlives a single test. Tests of box results queue answers in
 * ScriptedAnswers so that no dialog opens, while the dialog tests drive Tfrm_MsgDlg itself and
 * find its widgets by object name.
 */
#include "MegMain.h"
#include "ScriptedAnswers.h"
#include "TestSupport.h"
#include "Tessel.h"

#include <QLabel>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

using namespace Message;

namespace {

// An empty body leaves a root without children, which is the case the loader reports as an empty
// file.
QString errorFile(const wexotest::TempWorkDir& dir, const QString& body)
{
    return wexotest::writeFile(dir.path(), QStringLiteral("err.xml"),
                               (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><ROOT>") + body
                                + QStringLiteral("</ROOT>"))
                                   .toUtf8());
}

QString entry(int code, int type, const QString& msg, const QString& extra = QString())
{
    // Texts go in without XML escaping: extra can carry whole elements, but msg must not contain a
    // bare "<" or "&". The last arg call fills %3 and %4 in one pass, so a "%4" inside msg would
    // stay as it is.
    return QStringLiteral("<ERROR><CODE>%1</CODE><TYPE>%2</TYPE><MSG>%3</MSG>%4</ERROR>").arg(code).arg(type).arg(msg, extra);
}

struct MessageTable : ::testing::Test {
    // InitMsgList appends to an existing table, so entries left by another test would shift the
    // positions checked here.
    void SetUp() override { FreeMsgList(); }
    void TearDown() override
    {
        FreeMsgList();
        // Scripted answers are global as well and must not reach the tests that run real dialogs.
        ScriptedAnswers::disable();
    }
    wexotest::TempWorkDir dir;
};

}  // namespace

TEST(MessageForming, ParametersMarkersLineBreaksAndCode)
{
    const QChar sep('|');
    // The cases cover equal, missing and surplus parameters, a closing separator and empty
    // parameters. With "x|y|z", "A%sB%sC" splits into A, B and C; x and y fill the markers and z
    // follows C.
    struct Case {
        const char* msg;
        const char* params;
        const char* expected;
    } cases[] = {
        {"文件%s不存在", "a.txt", "文件a.txt不存在"},
        {"文件%s不存在", "", "文件%s不存在"},
        {"A%sB%SC", "x|y", "AxByC"},
        {"A%sB%sC", "x", "AxBC"},
        {"A%sB%sC", "x|y|z", "AxByCz"},
        {"A%sB", "x|", "AxB"},
        {"A%sB%sC", "||y", "ABCy"},   // two empty parameters, the third follows the last segment
        {"  第一行#2第二行 ", "", "第一行\r\n第二行"},
    };
    for (const Case& c : cases) {
        // ShowCode defaults to 0, so no code prefix appears in these results.
        TErrorMsg e;
        e.Msg = QString::fromUtf8(c.msg);
        EXPECT_EQ(FormMessage(e, QString::fromUtf8(c.params), sep), QString::fromUtf8(c.expected)) << c.msg << " / " << c.params;
    }
    TErrorMsg shown;
    shown.Code = 1001;
    shown.ShowCode = 1;
    shown.Msg = QStringLiteral("出错");
    EXPECT_EQ(FormMessage(shown, QString(), sep), QStringLiteral("错误代码：[1001]\r\n出错"));
}

TEST_F(MessageTable, LoadingSwapsOneStepAndLookups)
{
    QString msg;
    // Code 3 is appended after 2 without a swap; code 1 then changes places with 3 only, which
    // leaves 2, 1, 3.
    ASSERT_TRUE(InitMsgList(errorFile(dir, entry(2, 1, QStringLiteral("two")) + entry(3, 1, QStringLiteral("three"))
                                               + entry(1, 1, QStringLiteral("one"))),
                            msg))
        << msg.toStdString();
    ASSERT_EQ(glsErrorMsg->size(), 3);
    EXPECT_EQ(glsErrorMsg->at(0).Code, 2);
    EXPECT_EQ(glsErrorMsg->at(1).Code, 1);
    EXPECT_EQ(glsErrorMsg->at(2).Code, 3);
    // The first probe is position 1 with code 1, so the search goes right, meets code 3 and ends.
    EXPECT_EQ(GetIdCode_quick(2), -1);   // the table is not sorted: the quick search misses it
    EXPECT_EQ(GetIdCode(2), 0);
    EXPECT_EQ(GetMsg(2), QStringLiteral("two"));   // GetMsg falls back to the linear search
    EXPECT_EQ(InforLocation, 0);
    // An unknown code gives a fixed text, while code 0 gives an empty one.
    EXPECT_EQ(GetLastErrMsg(99, QString(), QChar('|')), QStringLiteral("未知信息"));
    EXPECT_EQ(GetLastErrMsg(0, QString(), QChar('|')), QString());

    // Loading appends, so the old entries have to go before the next file.
    FreeMsgList();
    // Here one step per entry is enough: 1 passes 3, then 2 passes 3, and the table ends up
    // sorted.
    ASSERT_TRUE(InitMsgList(errorFile(dir, entry(3, 1, QStringLiteral("c")) + entry(1, 1, QStringLiteral("a"))
                                               + entry(2, 1, QStringLiteral("b"))),
                            msg));
    EXPECT_EQ(glsErrorMsg->at(0).Code, 1);
    EXPECT_EQ(glsErrorMsg->at(1).Code, 2);
    EXPECT_EQ(glsErrorMsg->at(2).Code, 3);
    // In a sorted table of codes 1 to 3 each code sits at position code - 1.
    for (int code : {1, 2, 3})
        EXPECT_EQ(GetIdCode_quick(code), code - 1);
}

TEST_F(MessageTable, SkippedEntriesDefaultsAndFailures)
{
    QString msg;
    // The error number in the text tells a missing file from an empty one.
    EXPECT_FALSE(InitMsgList(dir.file("missing.xml"), msg));
    EXPECT_TRUE(msg.contains(QStringLiteral("[0000001]")));
    EXPECT_FALSE(InitMsgList(errorFile(dir, QString()), msg));
    EXPECT_TRUE(msg.contains(QStringLiteral("[0000002]")));
    // The elements are not closed, so the XML parser itself fails.
    wexotest::writeFile(dir.path(), QStringLiteral("bad.xml"), "<ROOT><ERROR>");
    EXPECT_FALSE(InitMsgList(dir.file("bad.xml"), msg));

    // The first ERROR has no children and the second has no TYPE, so both are skipped. The third
    // has an unreadable code and is kept as -1, which with code 7 makes two entries.
    ASSERT_TRUE(InitMsgList(errorFile(dir, QStringLiteral("<ERROR/><ERROR><CODE>5</CODE></ERROR>"
                                                          "<ERROR><CODE>x</CODE><TYPE>1</TYPE></ERROR>")
                                               + entry(7, 2, QString(), QStringLiteral("<REASON>r</REASON>"))),
                            msg));
    ASSERT_EQ(glsErrorMsg->size(), 2);
    EXPECT_EQ(glsErrorMsg->at(0).Code, -1);
    EXPECT_EQ(glsErrorMsg->at(1).Msg, QString());   // an empty MSG element stays empty
    // The bad TYPE is found before the entry is appended, so the table does not grow.
    EXPECT_FALSE(InitMsgList(errorFile(dir, QStringLiteral("<ERROR><CODE>9</CODE><TYPE>x</TYPE></ERROR>")), msg));
    EXPECT_EQ(glsErrorMsg->size(), 2);   // entries read before stay
}

TEST_F(MessageTable, OutsideSystemCodesAndRanges)
{
    QString msg;
    const QString systems = QStringLiteral(
        "<SYSTEMS><SYSTEM><SYSTEMNAME>DB</SYSTEMNAME><SYSTEMCODE>100..199</SYSTEMCODE></SYSTEM>"
        "<OTHER/><SYSTEM><SYSTEMNAME>NET</SYSTEMNAME><SYSTEMCODE>E42</SYSTEMCODE></SYSTEM></SYSTEMS>");
    ASSERT_TRUE(InitMsgList(errorFile(dir, entry(10, 3, QStringLiteral("db %s"), systems)), msg));
    // The OTHER element counts too: it is stored as an empty pair between DB and NET.
    ASSERT_EQ(glsErrorMsg->at(0).Systems.size(), 3u);
    // Both ends of the range belong to it, and a fraction shows that codes are compared as
    // numbers.
    for (const char* code : {"100", "150.5", "199"})
        EXPECT_EQ(GetIdCodeBySystem(QStringLiteral("DB"), QString::fromLatin1(code)), 0) << code;
    EXPECT_EQ(GetIdCodeBySystem(QStringLiteral("DB"), QStringLiteral("200")), -1);
    // A code that is not a number matches no range.
    EXPECT_EQ(GetIdCodeBySystem(QStringLiteral("DB"), QStringLiteral("abc")), -1);
    EXPECT_EQ(GetIdCodeBySystem(QStringLiteral("NET"), QStringLiteral("E42")), 0);
    // The parameter has no separator in it, so it fills the single marker whole.
    EXPECT_EQ(GetMsgBySystem(QStringLiteral("NET"), QStringLiteral("E42"), QStringLiteral("x")), QStringLiteral("db x"));
}

TEST_F(MessageTable, InforMsgTypesDetailAndUnknownCode)
{
    QString msg;
    // Type 6 opens the box with three buttons, so the answer 2 comes back unchanged. Type 9 has no
    // mapping and leads to the warning about the type.
    ASSERT_TRUE(InitMsgList(errorFile(dir, entry(1, 6, QStringLiteral("保存%s？"), QStringLiteral("<SOLUTION>重试</SOLUTION>"))
                                               + entry(2, 9, QStringLiteral("odd"))),
                            msg));
    ScriptedAnswers::enable();
    ScriptedAnswers::push(2);
    EXPECT_EQ(InforMsg(1, QStringLiteral("数据")), 2);
    ScriptedAnswers::push(1);
    // No entry has code 404, so a one-button warning is shown and the answer 1 is returned.
    EXPECT_EQ(InforMsg(404), 1);
    ScriptedAnswers::push(1);
    InforMsg(2);
    const QStringList asked = ScriptedAnswers::asked();
    ASSERT_EQ(asked.size(), 3);
    // Only the caption and text are recorded; the solution goes into the detail and does not
    // appear here.
    EXPECT_EQ(asked[0], QStringLiteral("MsgBox: 确认信息：保存数据？"));
    EXPECT_EQ(asked[1], QStringLiteral("MsgBox: 警告信息：[404]没有定义在错误信息文件！"));
    EXPECT_EQ(asked[2], QStringLiteral("MsgBox: 警告信息：[2]对应的错误信息文件的类型！"));
}

TEST(MessageBoxes, ScriptedResultsPerType)
{
    ScriptedAnswers::enable();
    ScriptedAnswers::push(2);
    // The queued 2 is the centre button's number.
    EXPECT_EQ(MsgDlg(mtInfo, QStringLiteral("x")), 1);   // one-button types give 1
    ScriptedAnswers::push(3);
    // 3 stands for Cancel, which ConfirmMsgBoxA reports as false.
    EXPECT_FALSE(ConfirmMsgBoxA(QStringLiteral("x")));
    ScriptedAnswers::push(2);
    EXPECT_EQ(ConfirmMsgBoxB(QStringLiteral("x")), 2);
    EXPECT_EQ(ConfirmMsgBoxC(QStringLiteral("x")), 3);   // nothing queued: closed
    ScriptedAnswers::disable();
}

TEST(MessageDialog, ButtonsCaptionsPerType)
{
    // A null button text means that the button must be hidden for this type.
    struct Case {
        TMsgType type;
        const char* caption;
        const char* left;
        const char* centre;
        const char* right;
    } cases[] = {
        {mtInfo, "提示信息", nullptr, "确定(&O)", nullptr},
        {mtError, "错误信息", nullptr, "确定(&O)", nullptr},
        {mtWarning, "警告信息", nullptr, "确定(&O)", nullptr},
        {mtConfirmA, "确认信息", "确定(&O)", nullptr, "取消"},
        {mtConfirmB, "确认信息", "是(&Y)", "否(&N)", "取消"},
        {mtConfirmC, "确认信息", "是(&Y)", nullptr, "否(&N)"},
    };
    for (const Case& c : cases) {
        Tfrm_MsgDlg dlg;
        dlg.Prepare(c.type, QStringLiteral("内容"), QString());
        EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8(c.caption));
        auto check = [&](const char* name, const char* text) {
            auto* b = dlg.findChild<TModalSpeedButton*>(QString::fromLatin1(name));
            // A fatal assertion inside the lambda leaves only the lambda; the remaining checks
            // still run.
            ASSERT_NE(b, nullptr);
            // The dialog is never shown, so isVisible() would be false for every button;
            // isVisibleTo gives the button's own state.
            EXPECT_EQ(b->isVisibleTo(&dlg), text != nullptr) << name << " of " << c.caption;
            if (text) {
                EXPECT_EQ(b->text(), QString::fromUtf8(text));
            }
        };
        check("sBtnLeft", c.left);
        check("sBtnCenter", c.centre);
        check("sBtnRight", c.right);
        EXPECT_FALSE(dlg.findChild<TModalSpeedButton*>(QStringLiteral("sBtnDetail"))->isVisibleTo(&dlg));
    }
}

TEST(MessageDialog, DetailToggleSizesAndEsc)
{
    Tfrm_MsgDlg dlg;
    // Three blanks count as no detail, and the form takes its height without the detail panel.
    dlg.Prepare(mtInfo, QStringLiteral("x"), QStringLiteral("   "));
    EXPECT_FALSE(dlg.HasDetail());
    EXPECT_EQ(dlg.height(), 249 - 150);

    Tfrm_MsgDlg d2;
    d2.Prepare(mtError, QStringLiteral("失败"), QStringLiteral("第一行\n第二行"));
    auto* detail = d2.findChild<TModalSpeedButton*>(QStringLiteral("sBtnDetail"));
    ASSERT_TRUE(detail->isVisibleTo(&d2));
    EXPECT_EQ(detail->text(), QStringLiteral("显示详细信息"));
    EXPECT_GE(detail->width(), detail->sizeHint().width()) << "the caption is not cut";
    EXPECT_LE(detail->geometry().right(), d2.width()) << "the button lies inside the box";
    EXPECT_EQ(d2.findChild<QTextEdit*>(QStringLiteral("moInfo"))->toPlainText(), QStringLiteral("第一行\n第二行"));
    // Measured after Prepare, with the panel hidden, so opening must add exactly its 150 and
    // closing must take it off again.
    const int h = d2.height();
    detail->click();
    EXPECT_TRUE(d2.DetailShown());
    EXPECT_EQ(d2.height(), h + 150);
    EXPECT_EQ(detail->text(), QStringLiteral("隐藏详细信息"));
    detail->click();
    EXPECT_EQ(d2.height(), h);
    EXPECT_EQ(detail->text(), QStringLiteral("显示详细信息"));

    // A wide and tall label grows the form by the excess.
    Tfrm_MsgDlg d3;
    // 200 characters exceed the design width and five lines exceed the 50 of the message panel, so
    // both directions grow.
    d3.Prepare(mtInfo, QString(200, QChar(u'宽')) + QStringLiteral("\n二\n三\n四\n五"), QString());
    auto* label = d3.findChild<QLabel*>(QStringLiteral("lblMsg"));
    EXPECT_EQ(d3.width(), 292 + label->x() + label->width() - 280);
    // 99 is the height without the panel; added to it is what the label, its offset and the margin
    // of 10 need beyond 50.
    EXPECT_EQ(d3.height(), 249 - 150 + (label->y() + label->height() + 10 - 50));

    // Esc closes with 3; the centre button of an info box gives 1.
    Tfrm_MsgDlg d4;
    d4.Prepare(mtConfirmB, QStringLiteral("?"), QString());
    // Queued before exec because exec blocks; the timer fires once the dialog's own event loop
    // runs.
    QTimer::singleShot(0, &d4, [&]() { QTest::keyClick(&d4, Qt::Key_Escape); });
    d4.exec();
    EXPECT_EQ(d4.ResultNumber(), 3);
    Tfrm_MsgDlg d5;
    d5.Prepare(mtInfo, QStringLiteral("!"), QString());
    // The click records 2 and accepts the dialog; the info type turns that into 1.
    QTimer::singleShot(0, &d5, [&]() { d5.findChild<TModalSpeedButton*>(QStringLiteral("sBtnCenter"))->click(); });
    d5.exec();
    EXPECT_EQ(d5.ResultNumber(), 1);
}
