// The annual-bonus page's rules: what it adds to the family's page.
#include "c_income_prize_presenter.h"

#include "IncomeHelpers.h"
#include "Palvere.h"
#include "c_consterror.h"
#include "f_BusinFunc.h"
#include "f_MultitaskProgress.h"
#include "f_import_config.h"
#include "f_income_data.h"

TIncomePrizePresenter::TIncomePrizePresenter(const TIncomeKindDesc& kind) : TIncomePresenter(kind) {}

TIncomeMonthState TIncomePrizePresenter::OpenMonth()
{
    return openOwnMonth();
}

// Returns true only once the delete has succeeded; a month that is not editable, an empty period,
// a declined question and a failed delete each return false.
bool TIncomePrizePresenter::ClearMonth()
{
    const QString month = PayMonth();
    if (!Editable()) {
        InfoMsgBox(GetErrMsgByCode(Codes.declared, monthText(month)));
        return false;
    }
    auto* p = Prize();
    // The count is asked for the same month and Period that DeleteMonth gets below, so the
    // question and the closing message name that number. The list's own length stands in when
    // there are no prize operations.
    const int n = p ? p->CountMonthRows(month, Period) : int(Rows.size());
    if (n == 0) {
        InfoMsgBox(GetErrMsgByCode(6300030));
        return false;
    }
    if (!ConfirmMsgBoxA(QStringLiteral("确认要删除这%1位纳税人本月的全年一次性奖金收入明细数据吗？").arg(n))) return false;
    // On a failed delete Rows stays as it was; only the tax sum and the page state are refreshed.
    if (Process->DeleteMonth(month, Period) != TRowResult::Done) {
        InfoMsgBox(GetErrMsgByCode(6300031));
        UpdateTaxSum();
        emitState();
        return false;
    }
    // Rows and the paging are emptied before emitReset, so that whoever handles it finds the
    // cleared list.
    Rows.clear();
    Process->PageProp = TDataDivPageProp();
    Log(QStringLiteral("删除%1条").arg(n) + monthText(month) + QStringLiteral("数据记录！"));
    InfoMsgBox(QStringLiteral("本月的%1条数据已经删除成功！").arg(n));
    UpdateTaxSum();
    emitReset();
    return true;
}

TStoreResult TIncomePrizePresenter::StoreDialogRow(TIncomeRow& row, bool add, int gridRow, QString* error)
{
    if (add) {
        // Only a new row is looked up; an edit goes straight to the base class. The month found is
        // not passed on, and error is left untouched when the row is refused here.
        auto* p = Prize();
        QString month;
        if (p && p->FindYearBonus(row, month)) return TStoreResult::RowExists;
    }
    return TIncomePresenter::StoreDialogRow(row, add, gridRow, error);
}

void TIncomePrizePresenter::Import()
{
    if (!Editable()) {
        InfoMsgBox(GetErrMsgByCode(Codes.importClosed));
        return;
    }
    const QString month = PayMonth();
    QString source, file;
    QString target = monthText(month);
    ShowImportPrompt(Run, Kind.title, QStringLiteral("生成全年一次性奖金记录"), GetErrMsgByCode(6303016, monthText(month)),
                     QStringList{monthText(month)}, QStringList(), source, file, target);
    // Asked after the prompt returns, and for the pay month, whatever target was chosen there.
    if (!Process->IsMonthUndeclared(month)) {
        InfoMsgBox(GetErrMsgByCode(6314075));
        return;
    }
    if (source == QLatin1String("2")) {
        ImportFromFile(month, month, file);
    } else if (source == QLatin1String("3")) {
        auto* p = Prize();
        if (!p) return;
        TRec_Import rec;
        rec.CurrentYM = month;
        // The chosen target counts only if it converts to six characters, as 202412 would;
        // otherwise the pay month is used.
        rec.TargetYM = ChnTextToYM(target).size() == 6 ? ChnTextToYM(target) : month;
        // Preset to failure: a run that ends as Done without setting Result to 0 is reported as
        // failed below.
        rec.Result = 1;
        const TMonthTaskRun run = RunMonthTask(QStringLiteral("生成全年奖金数据"), &rec,
                                               [p](void* v, TProgressText& m, TProgressPos& pos) {
                                                   return p->GenerateZeroRows(v, m, pos);
                                               });
        if (run == TMonthTaskRun::Cancelled) {
            InfoMsgBox(kRunCancelled);
        } else if (run != TMonthTaskRun::Done || rec.Result != 0) {
            InfoMsgBox(QStringLiteral("生成零奖金记录失败！"));
            Log(QStringLiteral("批量生成") + monthText(month) + QStringLiteral("全年奖金数据失败！"));
        } else {
            Search();
            InfoMsgBox(rec.Msg.isEmpty() ? QStringLiteral("生成零奖金记录成功！") : rec.Msg);
            Log(QStringLiteral("批量生成") + monthText(month) + QStringLiteral("全年奖金数据成功！"));
        }
    }
    UpdateTaxSum();
    emitState();
}
