/*
 * Drives the real modal dialogs as a user would, and checks the same calls when ScriptedAnswers
 * replies in their place. A modal call blocks, so a test first schedules a step through guitest;
 * the step runs inside the dialog's event loop, reads the widgets and must close the window, or
 * the test would hang. The checks on what it collected follow when the call has returned. Scripted
 * answers are switched through static calls, so tests that open dialogs choose the mode first.
 */
#include "GuiHelpers.h"

#include "ScriptedAnswers.h"
#include "Tessel.h"
#include "TesselTranslations.h"
#include "TestSupport.h"
#include "f_BusinFunc.h"
#include "f_FileDialog.h"
#include "f_InputDeclPwd.h"
#include "f_MessageBox.h"
#include "f_MsgDlg.h"
#include "f_ResultDisplay.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QRegularExpression>
#include <QToolButton>
#include <QTreeView>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

using guitest::child;

namespace {

// What the real message dialog showed, and a press of one of its buttons (0: Esc).
struct Shown {
    QString caption;
    QStringList buttons;   // visible buttons left to right: "objectName=text"
    bool detailButton = false;
};

// Schedules the reading and the press before MsgDlg blocks, and gives back MsgDlg's result. The
// button list in shown is added to, not cleared, so a Shown used twice holds the buttons of both
// dialogs.
int showAndPress(int type, const QString& detail, const char* press, Shown* shown = nullptr)
{
    guitest::whenShown("frm_MsgDlg", [=](QWidget* w) {
        if (shown) {
            shown->caption = w->windowTitle();
            // The order of the names here is the order in which the expected lists must give the
            // buttons.
            for (const char* n : {"sBtnLeft", "sBtnCenter", "sBtnRight"}) {
                auto* b = child<QPushButton>(w, n);
                if (b->isVisible())
                    shown->buttons << QString::fromLatin1(n) + "=" + b->text();
            }
            shown->detailButton = child<QPushButton>(w, "sBtnDetail")->isVisible();
        }
        if (press)
            child<QPushButton>(w, press)->click();
        else
            QTest::keyClick(w, Qt::Key_Escape);
    });
    return MsgDlg(type, QStringLiteral("消息"), detail);
}

}  // namespace

TEST(MsgDlg, CaptionsButtonsAndResultsOfEachType)
{
    ScriptedAnswers::disable();
    // The buttons that must be visible for each type; the first in the list is the one pressed.
    const struct { int type; const char* caption; QStringList buttons; } cases[] = {
        {mtInfo, "提示信息", {"sBtnCenter=确定"}},
        {mtError, "错误信息", {"sBtnCenter=确定"}},
        {mtWarning, "警告信息", {"sBtnCenter=确定"}},
        {mtConfirmA, "确认信息", {"sBtnLeft=确定", "sBtnRight=取消"}},
        {mtConfirmB, "确认信息", {"sBtnLeft=是", "sBtnCenter=否", "sBtnRight=取消"}},
        {mtConfirmC, "确认信息", {"sBtnLeft=是", "sBtnRight=否"}},
    };
    for (const auto& c : cases) {
        Shown s;
        // Cuts "sBtnLeft=确定" down to the object name "sBtnLeft".
        const QString first = c.buttons.first().section('=', 0, 0);
        // The left button gives 1 and the centre one 2. The temporary bytes behind constData()
        // live until the end of the full expression, and so through the modal call.
        EXPECT_EQ(showAndPress(c.type, QString(), first.toLatin1().constData(), &s),
                  first == "sBtnLeft" ? 1 : 2) << c.type;
        EXPECT_EQ(s.caption, QString::fromUtf8(c.caption));
        EXPECT_EQ(s.buttons, c.buttons);
        // Esc gives 3 for every type in the table, also for those with a single button.
        EXPECT_EQ(showAndPress(c.type, QString(), nullptr), 3) << "Esc, type " << c.type;
    }
    // With three buttons the right one gives 3, so the caller cannot tell it from Esc.
    EXPECT_EQ(showAndPress(mtConfirmB, QString(), "sBtnRight"), 3);
    EXPECT_EQ(showAndPress(mtConfirmB, QString(), "sBtnCenter"), 2);
}

TEST(MsgDlg, DetailButtonOnlyForErrorsWithADetail)
{
    ScriptedAnswers::disable();
    Shown s;
    // A detail of blanks alone counts as none.
    showAndPress(mtError, "   ", "sBtnCenter", &s);
    EXPECT_FALSE(s.detailButton);
    // A real detail is not enough either: the type must be an error.
    showAndPress(mtWarning, "detail", "sBtnCenter", &s);
    EXPECT_FALSE(s.detailButton);
    QString memo, afterToggle;
    guitest::whenShown("frm_MsgDlg", [&](QWidget* w) {
        auto* detail = child<QPushButton>(w, "sBtnDetail");
        EXPECT_TRUE(detail->isVisible());
        EXPECT_GE(detail->width(), detail->sizeHint().width()) << "the caption is not cut";
        detail->click();
        // Read after the click, when the button offers to hide the detail again.
        afterToggle = detail->text();
        memo = child<QPlainTextEdit>(w, "moInfo")->toPlainText();
        EXPECT_TRUE(child<QWidget>(w, "pnlDetail")->isVisible());
        child<QPushButton>(w, "sBtnCenter")->click();
    });
    EXPECT_EQ(MsgDlg(mtError, "出错了", " 原因一\n原因二 "), 2);
    // The detail keeps its line break and the blanks at both ends.
    EXPECT_EQ(memo, QStringLiteral(" 原因一\n原因二 "));
    EXPECT_EQ(afterToggle, QStringLiteral("隐藏详细信息"));

    // The numbered box puts the reason (and with the flag the solution) into the detail.
    QString numbered;
    guitest::whenShown("frm_MsgDlg", [&](QWidget* w) {
        numbered = child<QPlainTextEdit>(w, "moInfo")->toPlainText();
        QTest::keyClick(w, Qt::Key_Escape);
    });
    ErrorMsgBox(1004049, QString(), false);
    EXPECT_TRUE(numbered.startsWith(QStringLiteral("详细信息：\n可能的原因：")));
    EXPECT_FALSE(numbered.contains(QStringLiteral("可能的解决方法：")));
    guitest::whenShown("frm_MsgDlg", [&](QWidget* w) {
        numbered = child<QPlainTextEdit>(w, "moInfo")->toPlainText();
        QTest::keyClick(w, Qt::Key_Escape);
    });
    // Only the flag differs from the call above, so the solution part must come from it.
    ErrorMsgBox(1004049, QString(), true);
    EXPECT_TRUE(numbered.contains(QStringLiteral("可能的解决方法：")));
}

TEST(MsgDlg, BoxesKeepTheirButtonNumbersUnderScriptedAnswers)
{
    ScriptedAnswers::enable();
    EXPECT_EQ(InfoMsgBox("i"), 2);              // nothing queued: the only button
    EXPECT_FALSE(ConfirmMsgBoxA("a"));          // nothing queued: closed
    // A queued true stands for the first button, whatever its caption.
    ScriptedAnswers::push(true);
    EXPECT_TRUE(ConfirmMsgBoxA("a"));
    // A queued number is taken as the button's number: 1 is yes, while 3 makes the yes-or-no box
    // answer false.
    ScriptedAnswers::push(1);
    EXPECT_TRUE(ConfirmMsgBoxC("c"));
    ScriptedAnswers::push(3);
    EXPECT_FALSE(ConfirmMsgBoxC("c"));
    ScriptedAnswers::push(2);
    EXPECT_EQ(ConfirmMsgBoxB("b"), 2);
    // False stands for 3, the cancelled box, and not for 2, the "no" button.
    ScriptedAnswers::push(false);
    EXPECT_EQ(ConfirmMsgBoxB("b"), 3);
    EXPECT_EQ(WarningMsgBox("w"), 2);
    // Boxes are recorded whether or not an answer was queued: one information, two A, two C, two B
    // and one warning box make 8.
    EXPECT_EQ(ScriptedAnswers::asked().size(), 8);
    ScriptedAnswers::disable();
}

TEST(InfoMsg, UnknownTypeHasNoButtonAndEscGivesThree)
{
    ScriptedAnswers::disable();
    QString caption;
    // Stays at -1 if the step never runs, which tells that case from a window with 0 visible
    // buttons.
    int visibleButtons = -1;
    guitest::whenShown("frm_MessageBox", [&](QWidget* w) {
        caption = w->windowTitle();
        visibleButtons = 0;
        for (auto* b : w->findChildren<QPushButton*>())
            visibleButtons += b->isVisible();
        QTest::keyClick(w, Qt::Key_Escape);
    });
    // No button can be clicked for type 6, so Esc is the way out; type 5 below does have the
    // centre button.
    EXPECT_EQ(InfoMsg(6, "?"), 3);
    EXPECT_EQ(caption, QStringLiteral("未知信息"));
    EXPECT_EQ(visibleButtons, 0);
    guitest::whenShown("frm_MessageBox", [](QWidget* w) { child<QPushButton>(w, "sBtnCenter")->click(); });
    EXPECT_EQ(InfoMsg(5, "?"), 2);
}

TEST(ResultWindow, CaptionTextSaveButtonAndEsc)
{
    ScriptedAnswers::disable();
    QString caption, text;
    // Starts as true, so that false can only come from the step.
    bool saveVisible = true;
    guitest::whenShown("frm_Result", [&](QWidget* w) {
        caption = w->windowTitle();
        text = child<QTextEdit>(w, "ReInfo")->toPlainText();
        saveVisible = child<QPushButton>(w, "sbtnSave")->isVisible();
        QTest::keyClick(w, Qt::Key_Escape);
    });
    // A title of blanks gives way to the default caption, and "\r\n" in the text comes back from
    // the box as "\n".
    ShowResultInfo("第一行\r\n第二行", "   ", false, true);
    EXPECT_EQ(caption, QStringLiteral("结果显示"));
    EXPECT_EQ(text, QStringLiteral("第一行\n第二行"));
    EXPECT_FALSE(saveVisible);

    wexotest::TempWorkDir dir;
    guitest::whenShown("frm_Result", [&](QWidget* w) {
        caption = w->windowTitle();
        // Queued only when the window is already up: the answer has to go to the file chooser, and
        // a scripted window would not be shown at all.
        ScriptedAnswers::push(dir.file("result"));
        child<QPushButton>(w, "sbtnSave")->click();
        // Back to real windows as soon as the save is done.
        ScriptedAnswers::disable();
        child<QPushButton>(w, "sbtnClose")->click();
    });
    ShowResultInfo("申报成功", "申报结果", true);
    EXPECT_EQ(caption, QStringLiteral("申报结果"));
    // The chosen name had no suffix, so ".txt" was added on saving.
    QFile f(dir.file("result.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains(QByteArray("\xc9\xea\xb1\xa8", 4)));   // GBK "申报"
}

// A line longer than the box wraps: nothing is cut at the right edge, nothing needs scrolling.
TEST(ResultWindow, LongLinesWrap)
{
    ScriptedAnswers::disable();
    int scrollRange = -1;
    guitest::whenShown("frm_Result", [&](QWidget* w) {
        // Lets the pending layout finish, as the scroll range is only right afterwards.
        QApplication::processEvents();
        scrollRange = child<QTextEdit>(w, "ReInfo")->horizontalScrollBar()->maximum();
        QTest::keyClick(w, Qt::Key_Escape);
    });
    ShowResultInfo(QStringLiteral("“获取滞纳金”操作完成。\r\n本次共产生滞纳金3.73元\r\n"
                                  "您逾期申报的代扣代缴税款将计算加收滞纳金。如有异议，请在缴款前向主管税务机关申请复核，"
                                  "逾期不再受理。"),
                   QString());
    // A maximum of 0 means that no line reaches past the box's width.
    EXPECT_EQ(scrollRange, 0);
}

// A result that says nothing opens no window: separator lines, blank lines, headings with
// nothing under them.
TEST(ResultWindow, NothingToSayShowsNoWindow)
{
    // Separators, blank lines and a lone heading leave nothing. A trailing heading or separator
    // line goes while the line before it stays. In the last row the heading stays because a line
    // follows it, and the line breaks are kept as given.
    const struct { const char* text; const char* shown; } cases[] = {
        {"", ""},
        {"**********************\r\n\r\n", ""},
        {"\r\n*****\r\n-----\r\n", ""},
        {"以下记录没有导入：", ""},
        {"共导入3行。\r\n以下记录没有导入：\r\n", "共导入3行。"},
        {"下载反馈成功\r\n*****", "下载反馈成功"},
        {"第1行：证照号码重复\r\n以下记录没有导入：\r\n共2行，导入1行", "第1行：证照号码重复\r\n以下记录没有导入：\r\n共2行，导入1行"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResultTextToShow(QString::fromUtf8(c.text)), QString::fromUtf8(c.shown)) << c.text;
    // Scripted mode records the title of a window that would be shown, so a title missing from the
    // record means no window. The second call, with a real text, shows that the title is recorded
    // at all.
    ScriptedAnswers::enable();
    ShowResultInfo(QStringLiteral("*****\r\n*****"), QStringLiteral("数据通讯结果信息"));
    EXPECT_FALSE(ScriptedAnswers::asked().join(QLatin1Char('\n')).contains(QStringLiteral("数据通讯结果信息")));
    ShowResultInfo(QStringLiteral("下载成功"), QStringLiteral("数据通讯结果信息"));
    EXPECT_TRUE(ScriptedAnswers::asked().join(QLatin1Char('\n')).contains(QStringLiteral("数据通讯结果信息")));
    ScriptedAnswers::disable();
}

TEST(DeclPassword, FilterMatchAndCancel)
{
    ScriptedAnswers::disable();
    QString pwd = "old";
    // Blank and other characters are dropped; Enter in the first box does nothing.
    guitest::whenShown("frm_InputDeclPwd", [](QWidget* w) {
        auto* a = child<QLineEdit>(w, "EdtMima");
        auto* b = child<QLineEdit>(w, "EdtReMima");
        // The blank, "!" and "#" are dropped, which leaves "abc-9@Z". The second box gets just
        // that, so the two match only if the filter worked.
        QTest::keyClicks(a, "ab c!#-9@Z");
        QTest::keyClick(a, Qt::Key_Return);
        EXPECT_TRUE(w->isVisible());
        QTest::keyClicks(b, "abc-9@Z");
        QTest::keyClick(b, Qt::Key_Return);
    });
    EXPECT_TRUE(OpenInputDeclPwd(pwd));
    EXPECT_EQ(pwd, QStringLiteral("abc-9@Z"));

    // Different entries clear both boxes and keep the dialog; the close box cancels.
    // The host's message boxes in between are real ones here: close each as it comes up.
    auto closeNextHostBox = [](QStringList* seen) {
        // Waits for a modal window other than the password dialog itself, since that one stays
        // modal underneath.
        guitest::when([] {
            QWidget* m = QApplication::activeModalWidget();
            return m && m->objectName() != QLatin1String("frm_InputDeclPwd");
        }, [seen] {
            QWidget* m = QApplication::activeModalWidget();
            // Collects every label that is not blank, because the box is not known by its widget
            // names here.
            for (QLabel* l : m->findChildren<QLabel*>())
                if (!l->text().trimmed().isEmpty())
                    *seen << l->text().trimmed();
            m->close();
        });
    };
    bool cleared = false;
    QStringList boxTexts;
    guitest::whenShown("frm_InputDeclPwd", [&](QWidget* w) {
        auto* a = child<QLineEdit>(w, "EdtMima");
        auto* b = child<QLineEdit>(w, "EdtReMima");
        QTest::keyClicks(a, "abc");
        QTest::keyClicks(b, "abd");
        // Scheduled before the click, which does not return until the message box has been closed.
        closeNextHostBox(&boxTexts);
        child<QPushButton>(w, "BtnMimaOk")->click();
        // Taken after the message box is gone: both boxes empty and the dialog still open.
        cleared = a->text().isEmpty() && b->text().isEmpty() && w->isVisible();
        QTest::keyClicks(b, "abc");
        closeNextHostBox(&boxTexts);
        child<QPushButton>(w, "BtnMimaOk")->click();   // empty first box
        w->close();
    });
    pwd = "old";
    EXPECT_FALSE(OpenInputDeclPwd(pwd));
    // A cancelled dialog leaves the caller's password as it was.
    EXPECT_EQ(pwd, QStringLiteral("old"));
    EXPECT_TRUE(cleared);
    EXPECT_TRUE(boxTexts.join("|").contains(QStringLiteral("两次输入的申报密码不一致！"))) << boxTexts.join("|").toStdString();
    EXPECT_TRUE(boxTexts.join("|").contains(QStringLiteral("申报密码不能为空！")));

    ScriptedAnswers::enable();
    // The scripted text is the password itself, and one queued answer serves one call.
    ScriptedAnswers::push(QStringLiteral("s3cret"));
    EXPECT_TRUE(OpenInputDeclPwd(pwd));
    EXPECT_EQ(pwd, QStringLiteral("s3cret"));
    EXPECT_FALSE(OpenInputDeclPwd(pwd));   // nothing queued: cancelled
    ScriptedAnswers::disable();
}

TEST(SetXPCtrls, EditsEmptiedCombosFirstItemButtonsColoured)
{
    QWidget form;
    auto* text = new TTozzelEdit(&form);
    text->setText("abc");
    auto* num = new TTozzelEdit(&form);
    num->SetInputStyle(ISNumber);
    num->SetValue(123);
    auto* combo = new TTesselComboBox(&form);
    combo->addItems({"x", "y"});
    combo->setCurrentIndex(1);
    auto* empty = new TTesselComboBox(&form);
    SetXPCtrls(&form);
    EXPECT_TRUE(text->text().isEmpty());
    // A number field is emptied to the value 0.
    EXPECT_DOUBLE_EQ(num->Value(), 0);
    EXPECT_EQ(combo->currentIndex(), 0);
    // A combo box without items has no first one to select, so it stays at -1.
    EXPECT_EQ(empty->currentIndex(), -1);
    // A null form must be accepted; the test only needs the call to return.
    SetXPCtrls(nullptr);
}

// The file chooser speaks Chinese throughout: its buttons, labels and tips (Qt's translations),
// its list's captions, kinds, sizes and dates; an import chooser opens on its workbook filter.
TEST(FileChooser, ChineseWordsAndDatesAndTheWorkbookFilterFirst)
{
    // Installed before the chooser is built, so that its widgets get the translated texts.
    ASSERT_TRUE(InstallStandardTranslations());
    ScriptedAnswers::disable();
    wexotest::TempWorkDir dir;
    QDir().mkpath(dir.file("工资"));
    const QDateTime stamp(QDate(2025, 12, 18), QTime(10, 0));
    // The text file is there to be hidden: the workbook filter must leave only the folder and the
    // workbook.
    for (const char* name : {"名单.txt", "工资表.xlsx"}) {
        QFile f(dir.file(QString::fromUtf8(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(2500, 'x'));
        // Written out before the time is set; otherwise the write on closing would change the
        // modification time again.
        f.flush();
        ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    QStringList words, filters, rows;
    QString chosenFilter;
    guitest::when(
        [] {
            auto* d = qobject_cast<QFileDialog*>(guitest::topLevel("dlgFile"));
            auto* view = d ? d->findChild<QTreeView*>() : nullptr;
            // The chooser fills its list in the background, so the step has to wait for the rows.
            return view && view->model()->rowCount(view->rootIndex()) >= 2;   // the folder and the workbook
        },
        [&] {
            auto* d = qobject_cast<QFileDialog*>(guitest::topLevel("dlgFile"));
            chosenFilter = d->selectedNameFilter();
            filters = d->nameFilters();
            auto* view = d->findChild<QTreeView*>();
            QAbstractItemModel* m = view->model();
            // The four columns are name, size, kind and date.
            for (int c = 0; c < 4; ++c) words << m->headerData(c, Qt::Horizontal).toString();
            for (int r = 0; r < m->rowCount(view->rootIndex()); ++r) {
                QStringList cells;
                for (int c = 0; c < 4; ++c) cells << m->index(r, c, view->rootIndex()).data().toString();
                rows << cells.join(QLatin1Char('|'));
            }
            for (QLabel* l : d->findChildren<QLabel*>())
                if (l->isVisible()) words << l->text();
            for (QAbstractButton* b : d->findChildren<QAbstractButton*>())
                if (b->isVisible()) words << b->text() << b->toolTip();
            // Closes the chooser without a choice, which the caller gets as an empty name.
            d->reject();
        });
    // Captions and patterns alternate between the bars. The Qt form puts the patterns in brackets,
    // with blanks instead of semicolons.
    const QString filter = QStringLiteral("文本文件|*.txt|Excel文件|*.xls;*.xlsx");
    EXPECT_TRUE(ChooseOpenFile(nullptr, filter, dir.path()).isEmpty()) << "cancelled";
    EXPECT_EQ(filters, (QStringList{QStringLiteral("文本文件 (*.txt)"), QStringLiteral("Excel文件 (*.xls *.xlsx)")}));
    EXPECT_EQ(chosenFilter, QStringLiteral("Excel文件 (*.xls *.xlsx)")) << "workbooks first";
    // Sorted so that the view's own order does not matter: "工资|" comes before "工资表" because the
    // bar has the lower character code.
    rows.sort();
    // The folder's time was not set above, so the expected text is read from the disk.
    const QString folderDate = QFileInfo(dir.file("工资")).lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    // The folder has an empty size, and the workbook's 2500 bytes are 2500 / 1024, shown as 2.4
    // KB.
    EXPECT_EQ(rows.join(QLatin1Char('\n')).toStdString(),
              (QStringLiteral("工资||文件夹|") + folderDate + QStringLiteral("\n工资表.xlsx|2.4 KB|xlsx 文件|2025-12-18 10:00"))
                  .toStdString());
    // No English word left: letters only in file patterns ("*.xls") and in "Excel"/"KB".
    static const QRegularExpression english(QStringLiteral("[A-Za-z]{3,}"));
    for (QString w : words) {
        // The "&" marks a shortcut key and has to go as well: "N&ew" would fall into pieces too
        // short for the three-letter search.
        w.remove(QRegularExpression(QStringLiteral("\\*\\.\\w+|Excel|&")));
        EXPECT_FALSE(english.match(w).hasMatch()) << w.toStdString();
    }
    // The wage import's one entry shows the patterns it takes; without workbooks, the first entry.
    EXPECT_EQ(ToQtFileFilter(QStringLiteral("导入数据文件(*.txt 或 *.xls)|*.txt;*.xls;*.xlsx")),
              QStringLiteral("导入数据文件 (*.txt *.xls *.xlsx)"));
    // No entry takes workbooks, so the first one, index 0, is preferred.
    EXPECT_EQ(PreferredFilterIndex(QStringLiteral("压缩文件|*.zip")), 0);
    // The second entry wins although its pattern is in capitals, so case does not matter.
    EXPECT_EQ(PreferredFilterIndex(QStringLiteral("导入数据文件(*.xml 或 *.txt)|*.xml;*.txt|Excel文件|*.XLS")), 1);
}
