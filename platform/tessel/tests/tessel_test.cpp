#include "Tessel.h"
#include "TesselTreeList.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TTreeListColumn col(const char* name, TColumnKind kind, bool readOnly = true, bool sum = false)
{
    TTreeListColumn c;
    c.Name = QString::fromLatin1(name);
    c.Caption = c.Name;
    c.Kind = kind;
    c.ReadOnly = readOnly;
    c.FooterSum = sum;
    return c;
}

}  // namespace

TEST(TesselTreeList, ValuesByNameTextsSumsAndTags)
{
    TTreeListGrid grid;
    TTreeListModel* m = grid.Model();
    m->AddColumn(col("TLColumnXM", TColumnKind::Text));
    m->AddColumn(col("TLColumnSRE", TColumnKind::Number, true, true));
    m->AddColumn(col("TLColumnSel", TColumnKind::Check, false));
    m->AddColumn(col("TLColumnRQ", TColumnKind::Date));
    m->BeginUpdate();
    m->AppendRow({QStringLiteral("张三"), 1234.5, false, QStringLiteral("2011-09-01")}, 7);
    m->AppendRow({QStringLiteral("李四"), 0.125, true, QDate(2012, 1, 31)}, 9);
    m->EndUpdate();
    EXPECT_EQ(m->RowCount(), 2);
    EXPECT_EQ(m->ColumnIndex(QStringLiteral("tlcolumnsre")), 1);
    EXPECT_EQ(m->ColumnIndex(QStringLiteral("missing")), -1);
    EXPECT_EQ(m->Text(0, 1), QStringLiteral("1234.50"));
    EXPECT_EQ(m->Text(1, 3), QStringLiteral("2012-01-31"));
    EXPECT_EQ(m->Text(0, 3), QStringLiteral("2011-09-01"));
    EXPECT_EQ(m->Value(1, QStringLiteral("TLColumnXM")).toString(), QStringLiteral("李四"));
    EXPECT_FALSE(m->Value(5, 0).isValid());
    EXPECT_FALSE(m->SetValue(0, 9, 1));
    EXPECT_EQ(m->FooterText(1), QStringLiteral("1234.63"));   // 1234.625 shown with two digits
    EXPECT_EQ(m->FooterText(0), QString());
    EXPECT_EQ(m->FindRowByTag(9), 1);
    EXPECT_EQ(m->FindRowByTag(1), -1);
}

TEST(TesselTreeList, EditingOnlyWhereAllowedAndReported)
{
    TTreeListGrid grid;
    TTreeListModel* m = grid.Model();
    m->AddColumn(col("A", TColumnKind::Text, true));
    m->AddColumn(col("B", TColumnKind::Check, false));
    m->AppendRow({QStringLiteral("x"), false});
    QSignalSpy edited(&grid, &TTreeListGrid::cellEdited);
    // Grid not editable: nothing changes.
    EXPECT_FALSE(m->setData(m->index(0, 1), Qt::Checked, Qt::CheckStateRole));
    m->SetEditable(true);
    EXPECT_FALSE(m->setData(m->index(0, 0), QStringLiteral("y"), Qt::EditRole));   // read-only column
    EXPECT_TRUE(m->setData(m->index(0, 1), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(m->Value(0, 1).toBool());
    ASSERT_EQ(edited.count(), 1);
    EXPECT_EQ(edited.at(0).at(1).toInt(), 1);
}

TEST(TesselTreeList, FocusSelectionRemovalAndSort)
{
    TTreeListGrid grid;
    TTreeListModel* m = grid.Model();
    m->AddColumn(col("N", TColumnKind::Number));
    for (double v : {3.0, 1.0, 2.0, 10.0})
        m->AppendRow({v}, qint64(v));
    QSignalSpy focus(&grid, &TTreeListGrid::focusedRowChanged);
    grid.SetFocusedRow(2);
    EXPECT_EQ(grid.FocusedRow(), 2);
    EXPECT_EQ(focus.count(), 1);
    grid.SetMultiSelect(true);
    grid.SelectAll();
    EXPECT_EQ(grid.SelectedRows(), (QList<int>{0, 1, 2, 3}));
    m->sort(0, Qt::AscendingOrder);      // numeric, not textual: 10 after 3
    EXPECT_EQ(m->RowTag(3), 10);
    m->sort(0, Qt::DescendingOrder);
    EXPECT_EQ(m->RowTag(0), 10);
    m->RemoveRows({0, 2, 0});
    ASSERT_EQ(m->RowCount(), 2);
    EXPECT_EQ(m->RowTag(0), 3);
    EXPECT_EQ(m->RowTag(1), 1);
    grid.SetFocusedRow(-1);
    EXPECT_EQ(grid.FocusedRow(), -1);
}

TEST(Tessel, NumberEditAcceptsOnlyNumbersAndSchemeResets)
{
    QWidget form;
    auto* e = new TTozzelEdit(&form);
    e->SetInputStyle(ISNumber);
    e->setFocus();
    QTest::keyClicks(e, QStringLiteral("12a.345"));
    EXPECT_EQ(e->text(), QStringLiteral("12.34"));
    EXPECT_DOUBLE_EQ(e->Value(), 12.34);
    auto* c = new TTesselComboBox(&form);
    c->addItems({QStringLiteral("－请选择－"), QStringLiteral("身份证")});
    c->setCurrentIndex(1);
    auto* b = new TModalSpeedButton(QStringLiteral("确定"), &form);
    SetTesselScheme(&form, QColor(Qt::green), QColor(), QColor(), QColor(), QColor());
    EXPECT_EQ(e->text(), QStringLiteral("0.00"));
    EXPECT_EQ(c->currentIndex(), 0);
    EXPECT_EQ(b->Color(), QColor(Qt::green));
}
