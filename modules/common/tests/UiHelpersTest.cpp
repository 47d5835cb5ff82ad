/*
 * Tests text snapshots that tell whether a dialog or a wage record was edited, the question asked
 * before an export overwrites a file, and the reading of a workbook into tab-separated lines. The
 * snapshot tests take one snapshot, change something and compare again. Questions are answered
 * from ScriptedAnswers, so an answer has to be pushed before the call that asks.
 */
#include "ExcelBook.h"
#include "IncomeUiHelpers.h"
#include "ModCommonFixture.h"
#include "Tessel.h"
#include "f_CustomDlg.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QVBoxLayout>

namespace {
QString S(const char* s) { return QString::fromUtf8(s); }
}

class UiHelpersTest : public ModCommonTest {};

TEST_F(UiHelpersTest, DialogSnapshotTakesVisibleControlsOnly)
{
    Tfrm_CustomDlg dlg;
    auto* shown = new TTozzelEdit(&dlg);
    shown->setText(S("张三"));
    auto* hidden = new TTozzelEdit(&dlg);
    hidden->setText(S("secret"));
    hidden->setVisible(false);
    auto* check = new TTesselCheckBox(S("c"), &dlg);
    check->setChecked(true);
    auto* label = new QLabel(S("lbValue"), &dlg);
    auto* other = new QLabel(S("标题"), &dlg);
    (void)label;
    (void)other;
    const QString snap = GetDlgSnapshot(&dlg);
    // The ticked box gives 是. Neither label has an object name, so only the text tells them apart:
    // lbValue is taken, 标题 is not.
    EXPECT_EQ(snap, S("张三是lbValue"));
    EXPECT_FALSE(IsDlgChanged(&dlg, snap));
    hidden->setText(S("changed"));
    EXPECT_FALSE(IsDlgChanged(&dlg, snap));
    shown->setText(S("李四"));
    EXPECT_TRUE(IsDlgChanged(&dlg, snap));
}

TEST_F(UiHelpersTest, ForeignWageSnapshotSeesCurrencyEntries)
{
    TRec_WJRYXJ r;
    r.XM = S("Tom");
    r.PJ1 = 6.83125;
    const QString snap = GetWJRYXJSnapshot(r);
    EXPECT_TRUE(snap.contains(S("6.8313")));
    r.YSBSRE = 100;   // not in the snapshot
    EXPECT_FALSE(IsWJRYXJChanged(r, snap));
    // No plain field changes here; the entry added to a currency list must be enough.
    r.currencyList(2).append(TRec_BZJEPJ{S("502"), 10, 6.8});
    EXPECT_TRUE(IsWJRYXJChanged(r, snap));
}

TEST_F(UiHelpersTest, ExportFileGuard)
{
    EXPECT_TRUE(ConfirmExportFile(work.file(S("new.txt"))));
    const QString existing = wexotest::writeFile(work.path(), S("old.txt"), "x");
    ScriptedAnswers::push(3);   // "取消"
    EXPECT_FALSE(ConfirmExportFile(existing));
    EXPECT_TRUE(ScriptedAnswers::asked().last().contains(S("文件已存在，是否覆盖？\r\n文件：") + existing))
        << ScriptedAnswers::asked().last().toStdString();
    ScriptedAnswers::push(1);   // "确定"
    EXPECT_TRUE(ConfirmExportFile(existing));
    // On a read-only file the answer 确定 is not enough: the helper must refuse with a message of
    // its own.
    QFile::setPermissions(existing, QFile::ReadOwner);
    ScriptedAnswers::push(1);
    const bool writable = QFileInfo(existing).isWritable();   // root may still write
    EXPECT_EQ(ConfirmExportFile(existing), writable);
    if (!writable) {
        EXPECT_TRUE(ScriptedAnswers::asked().last().contains(S("文件为只读文件，不能覆盖！")));
    }
}

TEST_F(UiHelpersTest, ReadExcelToListSkipsBlankRows)
{
    const QString file = work.file(S("book.xlsx"));
    TXlsxWriter w(file);
    w.writeRow(0, {S("a"), S("b")});
    // Row 1 is left out, so the list must have two lines, not three with an empty one between.
    w.writeRow(2, {S("c"), S("d")});
    QString err;
    ASSERT_TRUE(w.close(err));
    QString msg;
    QStringList lines;
    EXPECT_TRUE(ReadExcelToList(S("正常工资薪金收入"), file, msg, lines));
    EXPECT_EQ(lines, (QStringList{S("a\tb"), S("c\td")}));
    // The length is given because the bytes contain a zero, which would otherwise end the text
    // after one byte.
    const QString bad = wexotest::writeFile(work.path(), S("bad.xls"), QByteArray("\x01\x00\x02 not a workbook", 18));
    EXPECT_FALSE(ReadExcelToList(S("t"), bad, msg, lines));
    EXPECT_TRUE(msg.contains(S("读取导入文件时出错！")));
    EXPECT_EQ(GetImportFileFilter(), S("导入数据文件(*.txt 或 *.xls)|*.txt;*.xls;*.xlsx"));
}
