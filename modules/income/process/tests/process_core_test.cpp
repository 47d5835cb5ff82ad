// The generic income process over every wage-type kind.
#include "ProcessFixture.h"

using namespace processtest;

namespace {

// Exercises the generic process that Make returns for an item code: writing, listing, paging,
// month states, taxpayer look-ups and month deletion. Rows are built by NewRow or KindRow, changed
// through the process, then checked both through QueryList with ListedRows and by direct counts on
// the table the kind names. The current mode decides which rows a list or delete touches, while an
// insert follows the CBBZ carried by the row. Tests that switch modes or read the global mark
// therefore set them before the step concerned.
class ProcessCore : public ProcessTest {};

// Builds a filter for one person's rows of one item in one mode. It names no month, so a count of
// 1 holds only while a test keeps a single row per mode. The three strings go in together, and the
// number needs its own arg call.
QString where(const TIncomeKindDesc& kind, int cbbz)
{
    return QStringLiteral("kjywrbm='%1' and zzhm='%2' and sdxm='%3' and cbbz=%4")
        .arg(kAgent, kPerson, kind.itemCode)
        .arg(cbbz);
}

// Insert, list, update and delete through the family for every kind, with the kind's category
// marked after each change and the delete keyed by the row's own declaration flag.
TEST_F(ProcessCore, RowsOfEveryKindAreWrittenListedAndDeletedByTheirOwnKey)
{
    for (const TIncomeKindDesc& kind : IncomeKinds()) {
        SCOPED_TRACE(kind.itemCode.toStdString());
        auto p = Make(kind.itemCode);
        ASSERT_TRUE(p);
        // Compares addresses, not contents: the process must refer to the shared descriptor in
        // IncomeKinds, not hold a copy.
        EXPECT_EQ(&p->Kind, &kind);
        TIncomeRow row = p->NewRow();
        EXPECT_EQ(row.AgentCode(), kAgent);
        EXPECT_EQ(row.Value(QStringLiteral("SDXM")).toString(), kind.itemCode);
        EXPECT_EQ(row.PayMonth(), kMonth);
        EXPECT_EQ(row.Value(QStringLiteral("GXBZ")).toInt(), 1);
        row.SetValue(QStringLiteral("GH"), QStringLiteral("001"));
        row.SetValue(QStringLiteral("XM"), QStringLiteral("张三"));
        row.SetValue(QStringLiteral("ZZLX"), 10);
        row.SetValue(QStringLiteral("ZZHM"), kPerson);
        // The income column differs by kind, so it is taken from the descriptor; a fixed name
        // would work for some tables only.
        row.SetValue(kind.incomeColumn, 1000);

        // The mark is emptied again before the update and the delete as well. Otherwise the flag
        // raised by this insert would satisfy the later checks even if those steps marked nothing.
        mark.Clear();
        mark.WYSBH = QStringLiteral("OPEN0001");
        QString err;
        ASSERT_EQ(p->InsertRow(row, false, &err), TRowResult::Done) << err.toStdString();
        EXPECT_TRUE(mark.Flag(kind.category));
        // The same person in the supplementary mode: a second row of another key.
        TIncomeRow other = row;
        // The process is still in mode 0 here, yet the row is stored under 1, because an insert
        // keeps the flag the row carries.
        other.SetValue(QStringLiteral("CBBZ"), 1);
        ASSERT_EQ(p->InsertRow(other, false, &err), TRowResult::Done) << err.toStdString();

        // The period is taken from the row itself, cut to year and month, since the list needs a
        // six-character period that matches what NewRow chose.
        const QString period = DateToYMDStr(row.PeriodStart()).left(6);
        ASSERT_TRUE(p->QueryList(kMonth, period));
        const QList<TIncomeRow> listed = p->ListedRows();
        // Two rows are stored by now, but only the one of mode 0 may be listed.
        ASSERT_EQ(listed.size(), 1);
        EXPECT_NEAR(listed[0].Income(), 1000, 0.005);

        mark.Clear();
        mark.WYSBH = QStringLiteral("OPEN0001");
        row.SetValue(kind.incomeColumn, 2500);
        ASSERT_EQ(p->UpdateRow(row, false, &err), TRowResult::Done) << err.toStdString();
        EXPECT_TRUE(mark.Flag(kind.category));
        EXPECT_NEAR(Number(kind.table, kind.incomeColumn, where(kind, 0)), 2500, 0.005);
        // The update to 2500 must reach one row only; the supplementary row keeps its 1000.
        EXPECT_NEAR(Number(kind.table, kind.incomeColumn, where(kind, 1)), 1000, 0.005);

        mark.Clear();
        mark.WYSBH = QStringLiteral("OPEN0001");
        // A delete goes by the current mode, whatever flag the row passed in carries.
        ASSERT_EQ(p->DeleteRow(other, &err), TRowResult::Done) << err.toStdString();
        EXPECT_TRUE(mark.Flag(kind.category));
        EXPECT_EQ(Count(kind.table, where(kind, 0)), 0);
        EXPECT_EQ(Count(kind.table, where(kind, 1)), 1) << "the row of the other mode must stay";
        // The opposite crossing: the mode is now 1 and the row passed in carries 0, and it is the
        // row of mode 1 that goes.
        SetMode(*p, 1);
        ASSERT_EQ(p->DeleteRow(row, &err), TRowResult::Done);
        SetMode(*p, 0);
        EXPECT_EQ(Count(kind.table, where(kind, 1)), 0);
    }
}

// Stored income = shown − YSBSRE and shown = stored + YSBSRE, under the same condition in every
// mode: saving a row again as shown never changes what is stored.
TEST_F(ProcessCore, ShownAndStoredIncomeStaySymmetricInEveryMode)
{
    struct Case {
        int mode;
        double stored;
    };
    // YSBSRE is 5000 throughout. Modes 0 and 1 store the shown 8000 unchanged, while mode 2 stores
    // 8000 − 5000 = 3000.
    for (const Case c : {Case{0, 8000}, Case{1, 8000}, Case{2, 3000}}) {
        SCOPED_TRACE(c.mode);
        // Set before Make and KindRow run, so that the process and the row both start out in this
        // mode.
        gsCBBZ = c.mode;
        for (const QString item : {QStringLiteral("0101"), QStringLiteral("0103")}) {
            const TIncomeKindDesc& kind = KindOf(item);
            auto p = Make(item);
            TIncomeRow row = KindRow(item);
            row.SetValue(kind.incomeColumn, 8000);
            row.SetValue(QStringLiteral("YSBSRE"), 5000);
            QString err;
            ASSERT_EQ(p->InsertRow(row, false, &err), TRowResult::Done) << err.toStdString();
            EXPECT_NEAR(Number(kind.table, kind.incomeColumn, where(kind, c.mode)), c.stored, 0.005);
            // Two rounds expose drift. In mode 2, if listing added 5000 but saving did not take it
            // off, the first update would store 8000 and the second list would show 13000.
            for (int round = 0; round < 2; ++round) {
                ASSERT_TRUE(p->QueryList(kMonth, kMonth));
                const QList<TIncomeRow> shown = p->ListedRows();
                ASSERT_EQ(shown.size(), 1);
                EXPECT_NEAR(shown[0].Income(), 8000, 0.005);
                ASSERT_EQ(p->UpdateRow(shown[0], false, &err), TRowResult::Done) << err.toStdString();
                EXPECT_NEAR(Number(kind.table, kind.incomeColumn, where(kind, c.mode)), c.stored, 0.005);
            }
            ASSERT_EQ(p->DeleteRow(row), TRowResult::Done);
        }
    }
}

// The month list carries the stored row id: the page pages by it, 100 rows a page, and every
// listed row comes with its own id.
TEST_F(ProcessCore, TheListCarriesTheRowIdAndPagesByIt)
{
    for (const QString item : {QStringLiteral("0101"), QStringLiteral("0110")}) {
        SCOPED_TRACE(item.toStdString());
        const TIncomeKindDesc& kind = KindOf(item);
        auto p = Make(item);
        {
            // One transaction covers the 130 inserts, and the block closes it before the list is
            // read.
            TDBTransaction tran;
            for (int i = 0; i < 130; ++i) {
                // The number is padded to four digits, P0000 to P0129, giving every row an
                // identity of its own that the id check below can use.
                TIncomeRow row = KindRow(item, kMonth, QStringLiteral("P%1").arg(i, 4, 10, QLatin1Char('0')));
                row.SetValue(kind.incomeColumn, 1000 + i);
                ASSERT_EQ(p->InsertRow(row), TRowResult::Done);
            }
            ASSERT_TRUE(tran.Commit());
        }
        // Starts a new division at page 1 with 100 rows a page, keyed by id. Paged must also be on
        // before the query; 130 rows then make 2 pages.
        SetDataDivPageProp(p->PageProp, ddNew, 1, 100, QStringLiteral("id"));
        p->Paged = true;
        ASSERT_TRUE(p->QueryList(kMonth, kMonth));
        EXPECT_EQ(p->PageProp.RecordCount, 130);
        EXPECT_EQ(p->PageProp.PageCount, 2);
        QList<qint64> ids;
        QList<TIncomeRow> rows = p->ListedRows(&ids);
        ASSERT_EQ(rows.size(), 100);
        ASSERT_EQ(ids.size(), 100);
        for (int i = 0; i < rows.size(); ++i) {
            EXPECT_GT(ids[i], 0);
            const QString where = QStringLiteral("rowid=%1").arg(ids[i]);
            // The id and the person must match on the same record. An id shifted by one row would
            // still exist in the table, but the count would drop to 0.
            EXPECT_EQ(Count(kind.table, where + QStringLiteral(" and zzhm='") + rows[i].IdNumber() + QStringLiteral("'")), 1)
                << "row " << i << " carries another row's id";
        }
        // Kept aside because the next ListedRows call refills ids with those of the second page.
        const qint64 lastOfFirst = ids.last();

        SetDataDivPageProp(p->PageProp, ddNext, 0, 100, QStringLiteral("id"));
        // Moving on repeats the statement saved in LastListSql, so the month arguments stay empty.
        // The position comes from PageProp, which still holds the first page's state.
        ASSERT_TRUE(p->QueryList(QString(), QString(), QString(), nullptr, p->LastListSql));
        rows = p->ListedRows(&ids);
        ASSERT_EQ(rows.size(), 30);
        // The second page must begin beyond the last id of the first, so no row appears on both;
        // 100 and 30 then add up to the 130 inserted.
        EXPECT_GT(ids.first(), lastOfFirst);
        EXPECT_EQ(p->PageProp.CurrentPage, 2);
        // Paging is switched off before the rows are cleared for the next item.
        p->Paged = false;
        ASSERT_EQ(p->DeleteMonth(kMonth, kMonth), TRowResult::Done);
    }
}

TEST_F(ProcessCore, MonthStatesFollowTheDeclarationAndAFailedStateQueryRefuses)
{
    auto p = Make(QStringLiteral("0103"));
    // Starts as a non-empty text, so that finding it empty proves LoadMonth cleared it.
    QString message = QStringLiteral("x");
    EXPECT_EQ(p->LoadMonth(kMonth, kMonth, message), TIncomeMonthState::OpenEmpty);
    EXPECT_TRUE(message.isEmpty());
    EXPECT_TRUE(p->Editable);
    // A malformed month is reported as open and empty, the same state as a real month without
    // rows. Only QueryList's false result tells the two apart.
    EXPECT_EQ(p->LoadMonth(QStringLiteral("20111"), kMonth, message), TIncomeMonthState::OpenEmpty);
    EXPECT_FALSE(p->QueryList(QStringLiteral("20111"), kMonth)) << "a five-character month runs nothing";

    ASSERT_EQ(p->InsertRow(KindRow(QStringLiteral("0103"))), TRowResult::Done);
    EXPECT_EQ(p->LoadMonth(kMonth, kMonth, message), TIncomeMonthState::OpenRows);
    EXPECT_TRUE(p->IsMonthUndeclared(kMonth));

    DeclareMonth(kMonth);
    EXPECT_FALSE(p->IsMonthUndeclared(kMonth));
    EXPECT_EQ(p->LoadMonth(kMonth, kMonth, message), TIncomeMonthState::DeclaredRows);
    EXPECT_FALSE(p->Editable);
    // November has no declaration of its own yet, so December's must not close it.
    EXPECT_EQ(p->LoadMonth(QStringLiteral("201111"), QStringLiteral("201111"), message),
              TIncomeMonthState::OpenEmpty);
    DeclareMonth(QStringLiteral("201111"), QStringLiteral("SB0002"));
    // Declared but without rows is a state of its own, reached here because nothing was ever
    // inserted for November.
    EXPECT_EQ(p->LoadMonth(QStringLiteral("201111"), QStringLiteral("201111"), message),
              TIncomeMonthState::DeclaredEmpty);

    // A month whose state cannot be read is never writable.
    TADOQuery q;
    // Renaming the table makes the state query itself fail. October 2011 was never declared, so
    // the refusals that follow come from the failure and not from a declaration.
    ASSERT_TRUE(ExecADOQuery(QStringLiteral("alter table SBZB rename to SBZB_GONE"), q, false));
    EXPECT_FALSE(p->IsMonthUndeclared(QStringLiteral("201110")));
    p->LoadMonth(QStringLiteral("201110"), QStringLiteral("201110"), message);
    EXPECT_FALSE(p->Editable);
    ASSERT_TRUE(ExecADOQuery(QStringLiteral("alter table SBZB_GONE rename to SBZB"), q, false));
}

// Two taxpayers, one domestic and one foreign, are looked up under three items. Item 0101 accepts
// the domestic one only, 0102 the foreign one only, and 0103 accepts both and tells them apart
// through the message, "0" for domestic and "1" for foreign.
TEST_F(ProcessCore, TaxpayerLookUpsFollowTheKindsGroups)
{
    Taxpayer(kPerson, QStringLiteral("001"));
    Taxpayer(QStringLiteral("F0001"), QStringLiteral("002"), QStringLiteral("840"), 0);
    struct Case {
        const char* item;
        const char* zzhm;
        bool found;
        const char* message;   // on success
    };
    const Case cases[] = {
        {"0101", "110101198001010011", true, ""}, {"0101", "F0001", false, nullptr},
        {"0103", "110101198001010011", true, "0"}, {"0103", "F0001", true, "1"},
        {"0102", "F0001", true, ""},               {"0102", "110101198001010011", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " " + c.zzhm);
        auto p = Make(QString::fromLatin1(c.item));
        TIncomeRow row = KindRow(QString::fromLatin1(c.item), kMonth, QString::fromLatin1(c.zzhm));
        // Staff number and name are blanked so that a hit depends on the ID number. The look-up
        // must then fill the row in, which is why a found row is expected to have a GH and ID type
        // 10 in place of −1.
        row.SetValue(QStringLiteral("GH"), QString());
        row.SetValue(QStringLiteral("XM"), QString());
        row.SetValue(QStringLiteral("ZZLX"), -1);   // by number alone
        QString message;
        ASSERT_EQ(p->CheckTaxpayer(row, message), c.found) << message.toStdString();
        if (c.found) {
            // On success the message carries the group or stays empty, so a caller cannot take a
            // non-empty message for an error; the return value decides.
            EXPECT_EQ(message, QString::fromLatin1(c.message));
            EXPECT_EQ(row.IdType(), 10);
            EXPECT_FALSE(row.Value(QStringLiteral("GH")).toString().isEmpty());
        } else {
            EXPECT_TRUE(message.contains(QString::fromLatin1(c.zzhm))) << message.toStdString();
        }
    }
    auto p = Make(QStringLiteral("0101"));
    // With neither ID number nor staff number there is nothing to search by, and the call must
    // refuse with an explanation.
    TIncomeRow nobody = KindRow(QStringLiteral("0101"), kMonth, QString());
    nobody.SetValue(QStringLiteral("GH"), QString());
    QString message;
    EXPECT_FALSE(p->CheckTaxpayer(nobody, message));
    EXPECT_FALSE(message.isEmpty());
}

TEST_F(ProcessCore, RegularRowExistsForThePeriodWhateverThePayMonth)
{
    auto p = Make(QStringLiteral("0101"));
    TIncomeRow row = KindRow(QStringLiteral("0101"));
    row.SetValue(QStringLiteral("FFYF"), QStringLiteral("201201"));   // paid later, same period
    ASSERT_EQ(p->InsertRow(row), TRowResult::Done);
    // The probe is paid in December and the stored row in January 2012. They agree on the period
    // only, and that is enough for a regular wage to count as existing.
    TIncomeRow probe = KindRow(QStringLiteral("0101"));
    QString message;
    EXPECT_TRUE(p->CheckRowExists(probe, message));
    EXPECT_FALSE(message.isEmpty());
    // The process and the probe are both moved to mode 1, so the row stored under mode 0 is out of
    // sight.
    SetMode(*p, 1);
    probe.SetValue(QStringLiteral("CBBZ"), 1);
    EXPECT_FALSE(p->CheckRowExists(probe, message)) << "another mode's row does not count";
}

TEST_F(ProcessCore, MonthDeleteRemovesOnlyTheCurrentModeOfThePeriod)
{
    auto p = Make(QStringLiteral("0103"));
    ASSERT_EQ(p->InsertRow(KindRow(QStringLiteral("0103"))), TRowResult::Done);
    TIncomeRow other = KindRow(QStringLiteral("0103"));
    other.SetValue(QStringLiteral("CBBZ"), 1);
    ASSERT_EQ(p->InsertRow(other), TRowResult::Done);
    // Same mode as the December row, so only its month can keep it from being deleted, while the
    // row of mode 1 shares the month and is kept by its mode.
    TIncomeRow nov = KindRow(QStringLiteral("0103"), QStringLiteral("201111"));
    ASSERT_EQ(p->InsertRow(nov), TRowResult::Done);
    mark.Clear();
    mark.WYSBH = QStringLiteral("OPEN0001");
    ASSERT_EQ(p->DeleteMonth(kMonth, kMonth), TRowResult::Done);
    EXPECT_TRUE(mark.Flag(7));
    EXPECT_EQ(Count(QStringLiteral("QNYCXSR"), QStringLiteral("cbbz=0 and ffyf='201112'")), 0);
    EXPECT_EQ(Count(QStringLiteral("QNYCXSR"), QStringLiteral("cbbz=1")), 1);
    EXPECT_EQ(Count(QStringLiteral("QNYCXSR"), QStringLiteral("ffyf='201111'")), 1);
    // An incomplete month is reported as Failed; Done would suggest that a month had been cleared.
    EXPECT_EQ(p->DeleteMonth(QStringLiteral("2011"), kMonth), TRowResult::Failed);
}

}  // namespace
