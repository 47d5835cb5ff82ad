/*
 * Checks one income kind from two sides: the grid gets its columns from the kind's description,
 * and a record turned into a list of values and back keeps its contents. The column index found in
 * the grid is also used on the value list, so both must keep the same order.
 */
#include "KindGrid.h"
#include "f_DateUtils.h"

#include <gtest/gtest.h>

namespace {
QString S(const char* s) { return QString::fromUtf8(s); }
}

// The regular-wage grid follows its description and carries a row there and back.
TEST(KindGrid, RegularWageGridAndRowValues)
{
    const TIncomeKindDesc* kind = IncomeKindByNo(kindZCGZXJ);
    ASSERT_NE(kind, nullptr);
    TTreeListGrid grid;
    SetupKindGrid(&grid, *kind);
    TTreeListModel* m = grid.Model();
    ASSERT_EQ(m->ColumnCount(), 25);
    const int yfgz = m->ColumnIndex(S("TLColumnYFGZ"));
    ASSERT_GE(yfgz, 0);
    EXPECT_EQ(m->Column(yfgz).Caption, S("应发工资"));
    EXPECT_FALSE(m->Column(yfgz).ReadOnly);
    EXPECT_TRUE(m->Column(yfgz).FooterSum);
    EXPECT_TRUE(m->Column(m->ColumnIndex(S("TLColumnSL"))).ReadOnly);
    EXPECT_FALSE(m->Column(m->ColumnIndex(S("TLColumnSL"))).FooterSum);
    EXPECT_FALSE(m->Column(m->ColumnIndex(S("TLColumnQSRQ"))).Visible);
    EXPECT_TRUE(m->Column(m->ColumnIndex(S("TLColumnZZHM"))).FixedLeft);

    TRec_ZCGZXJ r;
    r.GH = S("7");
    r.ZZLX = 10;
    r.QSRQ = EncodeDate(2009, 1, 1);
    r.YFGZ = 5000.5;
    r.CBYNSE = 3;
    const QVariantList values = KindRowValues(*kind, r);
    ASSERT_EQ(values.size(), 25);
    EXPECT_EQ(values[0].toString(), S("7"));
    // QSRQ is a number in the record but must reach the grid as a date.
    EXPECT_EQ(values[4].toDate(), QDate(2009, 1, 1));
    EXPECT_DOUBLE_EQ(values[yfgz].toDouble(), 5000.5);
    // A fresh record, so equal fields can only have come from the value list.
    TRec_ZCGZXJ back;
    KindRowFromValues(*kind, values, back);
    EXPECT_EQ(back.GH, r.GH);
    EXPECT_EQ(back.ZZLX, 10);
    EXPECT_DOUBLE_EQ(back.QSRQ, r.QSRQ);
    EXPECT_DOUBLE_EQ(back.CBYNSE, 3);
}
