#pragma once
// The several-months bonus of persons without domicile (item 0104) without its widgets: the
// country in the search, no paging, the month its own period, the days in China checked when
// typed in the grid, and the kind's own delete messages. The page and its dialog are in
// f_income_foreignprize.h.
#include "corvane_forms_export.h"
#include "c_income_presenter.h"

class CORVANE_FORMS_EXPORT TIncomeForeignPrizePresenter : public TIncomePresenter {
public:
    explicit TIncomeForeignPrizePresenter(const TIncomeKindDesc& kind);

    QString Country;   // the search's country code ("" any)
    QString CountryName(const QString& code) const;
    // The days in China of a row: a whole number of half days within the period; else false with
    // the reason.
    static bool CheckDays(const TIncomeRow& row, double days, QString& message);

    TIncomeMonthState OpenMonth() override;
    QString BuildSearchCondition(const TIncomeSearch& s, TDBParams& params) const override;
    bool CellEdited(int row, int column, const QVariant& value) override;
};
