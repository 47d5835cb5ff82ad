#pragma once
// The foreigners' wage page without its widgets (item 0102): the month opened by the periods its
// rows really hold, the country in the search, import through the wizard's source step, the
// persons' rows deleted and the whole-column edit over each row's stored details. The page and
// its dialogs are in f_income_foreign.h.
#include "corvane_forms_export.h"
#include "c_income_ops.h"
#include "c_income_presenter.h"

class CORVANE_FORMS_EXPORT TIncomeForeignPresenter : public TIncomePresenter {
public:
    explicit TIncomeForeignPresenter(const TIncomeKindDesc& kind);

    QString Country;   // the search's country code ("" any)

    // The kind's own operations of its process (null before the page's set-up).
    TIncomeForeignOps* Foreign() const { return Process ? Process->ForeignOps() : nullptr; }
    // Row `i` of the grid over the stored details of its key (days, currency entries, exempt items).
    TIncomeRow DetailedRow(int i) const;
    QString CountryName(const QString& code) const;
    QString FormulaName(int code) const;

    QString BuildSearchCondition(const TIncomeSearch& s, TDBParams& params) const override;
    void Import() override;
    void AddZeroRowsAfterImport(const QString& month, const QString& target) override;
    // Deletes the persons of the given grid rows (each person's rows of the month) after one
    // question; the grid loses exactly the rows of the persons deleted. Returns the rows removed.
    int DeleteRows(const QList<int>& rows) override;
    // Each row is edited over its stored details, so its currency entries are written back.
    bool EditColumn(const TEditColRec& rec, const QList<int>& rows) override;

protected:
    // The month opened by the foreigners' process, with the periods it holds.
    TIncomeMonthState loadMonth(const QString& month, QStringList& periods, QString& message) override;
};
