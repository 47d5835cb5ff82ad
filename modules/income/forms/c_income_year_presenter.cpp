// The special industries' page rules: the hint on an empty month, one row a person and tax year,
// and the whole-year flag that leaves only the relief of a complete year to change.
#include "c_income_year_presenter.h"

#include "IncomeHelpers.h"
#include "Palvere.h"
#include "c_consterror.h"
#include "c_income_year.h"
#include "f_BusinFunc.h"
#include "f_income_pbar.h"
#include "f_income_promt.h"

TIncomeYearPresenter::TIncomeYearPresenter(const TIncomeKindDesc& kind) : TIncomeOncePresenter(kind) {}

// A row holding another record type gives -1, the same answer as a flag not yet known.
int TIncomeYearPresenter::FlagOf(const TIncomeRow& row)
{
    return row.Is<TRec_TSHYGZXJ>() ? row.As<TRec_TSHYGZXJ>().QNBZ : -1;
}

void TIncomeYearPresenter::SetFlag(TIncomeRow& row, int flag)
{
    if (row.Is<TRec_TSHYGZXJ>()) row.As<TRec_TSHYGZXJ>().QNBZ = flag;
}

void TIncomeYearPresenter::Setup(const TRunState& run)
{
    // The base set-up comes first: Year() dereferences the process's operations, which are made
    // during set-up.
    TIncomeOncePresenter::Setup(run);
    if (Editable() && !Year().HasMonthRows())
        InfoMsgBox(QStringLiteral("本项目数据来自于全年各月正常工资薪金收入数据合计，建议先填") + QStringLiteral("\r\n\r\n") +
                   QStringLiteral("写完正常工资薪金收入数据后，再填写本项目数据！"));
}

int TIncomeYearPresenter::WholeYearFlag(int i)
{
    if (i < 0 || i >= Rows.size()) return -1;
    TIncomeRow& row = Rows[i];
    // The lookup runs while the flag is -1 and its answer is kept: a person with a full year gets
    // 1, and the next call returns 1 without asking again.
    if (FlagOf(row) == -1) SetFlag(row, Year().HasTaxpayerFullWageYear(row) ? 1 : 0);
    return FlagOf(row);
}

TStoreResult TIncomeYearPresenter::StoreDialogRow(TIncomeRow& row, bool add, int gridRow, QString* error)
{
    QString month;
    if (add && Year().FindYearWage(row, month)) return TStoreResult::RowExists;
    // Read before the base call, which gets the row by reference and could change it.
    const int flag = FlagOf(row);
    const TStoreResult r = TIncomeOncePresenter::StoreDialogRow(row, add, gridRow, error);
    // The flag is not stored: the grid's row keeps it.
    const int shown = add ? int(Rows.size()) - 1 : gridRow;
    // An added row is taken to be the last: with 5 rows after the add, index 4 gets the flag.
    if (r == TStoreResult::Stored && shown >= 0 && shown < Rows.size()) SetFlag(Rows[shown], flag);
    return r;
}

bool TIncomeYearPresenter::EditColumn(const TEditColRec& rec, const QList<int>& selection)
{
    if (rec.ColIndex == 0 || Rows.isEmpty()) return false;
    QList<int> rows = selection;
    // An empty selection means the whole list.
    if (rows.isEmpty())
        for (int i = 0; i < Rows.size(); ++i) rows << i;
    const int field = rec.ColIndex == 0 ? 1 : rec.ColIndex;
    QList<int> open;
    QStringList refused;
    for (int k = 0; k < rows.size(); ++k) {
        const int i = rows[k];
        if (i < 0 || i >= Rows.size()) continue;
        // Column 15 is open on every row and needs no flag lookup. The number in a refusal counts
        // within the selection: with rows 4 and 7 selected, a refused row 7 is listed as item 2.
        if (field != 15 && WholeYearFlag(i) == 1)
            refused << QStringLiteral("第%1条 %2 %3：").arg(k + 1).arg(IdTypeName(Rows[i].IdType()), Rows[i].IdNumber()) +
                           GetErrMsgByCode(6308032);
        else
            open << i;
    }
    bool all = refused.isEmpty();
    if (!open.isEmpty()) {
        QList<int> flags;
        for (int i : open) flags << FlagOf(Rows[i]);
        // The base edit stands left of && so that it runs even when some rows were refused. The
        // flags saved above are then put back by index, since they are not stored.
        all = TIncomeOncePresenter::EditColumn(rec, open) && all;
        for (int k = 0; k < open.size(); ++k)
            if (open[k] < Rows.size()) SetFlag(Rows[open[k]], flags[k]);
    }
    if (!refused.isEmpty())
        ShowIncomeMsgList(Kind.title, GetErrMsgByCode(6300028, rec.ColCaption), GetErrMsgByCode(6300029), refused);
    return all;
}
