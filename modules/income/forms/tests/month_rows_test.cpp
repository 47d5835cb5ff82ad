// A month past one page of every kind: each page shows or reaches every row, its export writes
// every row and a whole-column edit changes every row, whatever the page shows.
#include "once_forms_fixture.h"

#include "c_income_presenter.h"
#include "f_Encoding.h"
#include "f_custom_col.h"

#include <QRegularExpression>
#include <QSet>
#include <QToolButton>

using namespace oncetest;
using processtest::kMonth;

namespace {

constexpr int kPeople = 250;

QString PersonId(bool foreign, int i)
{
    return QStringLiteral("%1%2").arg(foreign ? QLatin1Char('F') : QLatin1Char('P')).arg(i, 3, 10, QLatin1Char('0'));
}

class MonthRowsTest : public OnceFormsTest {
protected:
    static bool ForeignKind(int kindNo) { return kindNo == kindWJRYXJ || kindNo == kindWZSGRSYJJ; }

    // The column a whole-column edit sets: the first the page's column editor offers.
    static const TKindColumn* EditedColumn(Tfrm_income_list* page)
    {
        Tfrm_edit_col dlg(page->TLMain);
        if (dlg.CBoxCol->count() < 2) return nullptr;
        for (const TKindColumn& c : page->Kind.columns)
            if (c.caption == dlg.CBoxCol->itemText(1)) return &c;
        return nullptr;
    }

    // kPeople rows of every kind in the month, stored in one transaction.
    static void FillMonth()
    {
        for (int i = 1; i <= kPeople; ++i) {
            Taxpayer(PersonId(false, i), QStringLiteral("G%1").arg(i));
            Taxpayer(PersonId(true, i), QStringLiteral("W%1").arg(i), QStringLiteral("840"), 0);
        }
        TDBTransaction t;
        ASSERT_TRUE(t.Started());
        for (const TIncomeKindDesc& kind : IncomeKinds()) {
            auto p = Make(kind.itemCode);
            for (int i = 1; i <= kPeople; ++i) {
                TIncomeRow r = KindRow(kind.itemCode, kMonth, PersonId(ForeignKind(kind.kindNo), i));
                r.SetValue(QStringLiteral("GH"), QStringLiteral("G%1").arg(i));
                r.SetValue(kind.incomeColumn, 5000 + i);
                if (r.IndexOf(QStringLiteral("FYKCBZ")) >= 0) r.SetValue(QStringLiteral("FYKCBZ"), 3500);
                // What the kinds' computation asks of a row: a formula, the months, the years.
                for (const auto& [field, value] : {std::pair{"SYGS", 0}, std::pair{"GDYFS", 12}, std::pair{"GZNX", 1}})
                    if (r.IndexOf(QLatin1String(field)) >= 0) r.SetValue(QLatin1String(field), value);
                for (const char* side : {"BZ1", "BZ2", "BZ3", "BZ4"})   // paid in RMB alone
                    if (r.IndexOf(QLatin1String(side)) >= 0) r.SetValue(QLatin1String(side), QStringLiteral("-1"));
                QString error;
                ASSERT_EQ(p->InsertRow(r, false, &error), TRowResult::Done) << kind.table.toStdString() << " " << error.toStdString();
            }
        }
        ASSERT_TRUE(t.Commit());
    }

    static Tfrm_income_list* OpenKind(int kindNo)
    {
        using Entry = int (*)(intptr_t, intptr_t, char*);
        const QList<QPair<int, Entry>> paged{{kindZCGZXJ, ShowIncomeNormal},
                                             {kindWJRYXJ, ShowIncomeForeign},
                                             {kindQNYCXJJ, ShowIncomeYearPrize},
                                             {kindWZSGRSYJJ, ShowIncomeForeignPrize}};
        for (const auto& e : paged)
            if (e.first == kindNo) {
                char params[4096] = "";
                EXPECT_EQ(e.second(0, 0, params), 1);
                return IncomePage(kindNo);
            }
        return Open(kindNo);
    }

    // The ID numbers a page reaches: its rows, and those of every later page.
    static QSet<QString> Reached(Tfrm_income_list* page)
    {
        QSet<QString> seen;
        for (int guard = 0; guard < 100; ++guard) {
            for (const TIncomeRow& r : page->Presenter->Rows) seen.insert(r.IdNumber().trimmed());
            if (!page->sbtnNext->isVisibleTo(page) || !page->sbtnNext->isEnabled()) break;
            page->sbtnNext->click();
        }
        return seen;
    }
};

TEST_F(MonthRowsTest, EveryKindReachesExportsAndEditsEveryRowOfTheMonth)
{
    FillMonth();
    for (const TIncomeKindDesc& kind : IncomeKinds()) {
        SCOPED_TRACE(kind.title.toStdString());
        const bool foreign = ForeignKind(kind.kindNo);
        const QString mine = QStringLiteral("zzhm like '%1%'").arg(foreign ? QLatin1Char('F') : QLatin1Char('P'));
        Tfrm_income_list* page = OpenKind(kind.kindNo);
        ASSERT_NE(page, nullptr);
        TIncomePresenter& presenter = *page->Presenter;
        const bool paged = kind.kindNo == kindZCGZXJ || kind.kindNo == kindWJRYXJ || kind.kindNo == kindQNYCXJJ;

        // Shown at once, or reached page by page through the paging bar.
        if (paged) {
            EXPECT_EQ(page->TLMain->Model()->RowCount(), 100);
            EXPECT_TRUE(page->sbtnNext->isVisibleTo(page));
        } else {
            EXPECT_EQ(page->TLMain->Model()->RowCount(), Count(kind.table));
        }
        const QSet<QString> reached = Reached(page);
        EXPECT_EQ(int(reached.size()), Count(kind.table));
        for (int i = 1; i <= kPeople; ++i) ASSERT_TRUE(reached.contains(PersonId(foreign, i))) << i;

        // The export writes every row of the month: the paged pages through 导出全部.
        if (!kind.headerKind.isEmpty()) {
            const QString file = gsAppPath + QStringLiteral("export_%1.txt").arg(kind.itemCode);
            QFile::remove(file);
            presenter.Export(paged, file);
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << AskedText().toStdString();
            const QString text = FromGBK(f.readAll());
            QSet<QString> written;
            const QRegularExpression id(foreign ? QStringLiteral("\\bF\\d{3}\\b") : QStringLiteral("\\bP\\d{3}\\b"));
            for (auto m = id.globalMatch(text); m.hasNext();) written.insert(m.next().captured());
            EXPECT_EQ(written.size(), kPeople);
        }

        // The whole column, from whichever page is shown, is every row of the month.
        const TKindColumn* column = EditedColumn(page);
        ASSERT_NE(column, nullptr);
        TEditColRec rec;
        rec.ColCaption = column->caption;
        rec.ColIndex = qAbs(column->tag);
        rec.Value = QStringLiteral("7");
        rec.Operation = 1;
        presenter.EditColumn(rec, {});
        EXPECT_EQ(Count(kind.table, mine + QStringLiteral(" and abs(%1 - 7) < 0.001").arg(column->field)), kPeople)
            << column->field.toStdString() << "\n" << AskedText().toStdString();
        ScriptedAnswers::clear();
    }
}

}  // namespace
