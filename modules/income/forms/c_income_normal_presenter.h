#pragma once
// The regular-wage page without its widgets (item 0101): the month lists every period entered for
// it and, when empty, opens on the next period to enter; the import offers the wizard's source
// step (a copy of an entered month, a file, zero-wage rows); a file import adds the zero rows of
// the employed persons it left out. The page and its dialog: f_income_list.h, f_income_edit.h.
#include "c_income_ops.h"
#include "c_income_presenter.h"

class TIncomeNormalPresenter : public TIncomePresenter {
public:
    explicit TIncomeNormalPresenter(const TIncomeKindDesc& kind);

    // The kind's own operations of its process (null before the page's set-up).
    TIncomeNormalOps* Normal() const { return Process ? Process->NormalOps() : nullptr; }

    void Import() override;
    void AddZeroRowsAfterImport(const QString& month, const QString& target) override;

protected:
    TIncomeMonthState loadMonth(const QString& month, QStringList& periods, QString& message) override;
};
