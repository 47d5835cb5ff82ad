// The regular-wage page's rules: what it adds to the family's page.
#include "c_income_normal_presenter.h"

#include "IncomeHelpers.h"
#include "IncomeUiHelpers.h"
#include "Palvere.h"
#include "c_consterror.h"
#include "f_BusinFunc.h"
#include "f_MultitaskProgress.h"
#include "f_import_config.h"
#include "f_income_data.h"

#include <QRegularExpression>

TIncomeNormalPresenter::TIncomeNormalPresenter(const TIncomeKindDesc& kind) : TIncomePresenter(kind) {}

// Runs between a wizard file import and the listing that follows it. Without a process there is
// nothing to add to, and the call does nothing.
void TIncomeNormalPresenter::AddZeroRowsAfterImport(const QString& month, const QString& target)
{
    if (TIncomeNormalOps* normal = Normal()) normal->AddZeroRows(month, target, 0);
}

// Also moves the process's PeriodMonth when the month is empty; OpenMonth reads PeriodMonth right
// after this call to choose the shown period, so it must be set here.
TIncomeMonthState TIncomeNormalPresenter::loadMonth(const QString& month, QStringList& periods, QString& message)
{
    TIncomeNormalOps* normal = Normal();
    if (!normal) return TIncomePresenter::loadMonth(month, periods, message);
    QString list;
    const TIncomeMonthState state = normal->OpenMonth(month, list, message);
    // A month with rows but no period list counts as holding the process's own period. The two
    // empty states leave periods as it came.
    if (!list.isEmpty()) periods = list.split(QStringLiteral("、"), Qt::SkipEmptyParts);
    else if (state != TIncomeMonthState::OpenEmpty && state != TIncomeMonthState::DeclaredEmpty)
        periods << Process->PeriodMonth;
    // GetNextPeriodMonth takes the pay month and replaces it with the period to enter next.
    if (state == TIncomeMonthState::OpenEmpty) {
        QString next = month;
        normal->GetNextPeriodMonth(next);
        Process->PeriodMonth = next;
    }
    return state;
}

// Kinds without the import prompt, and a page without a process, go to the plain file import,
// which does its own check for a closed month. Otherwise the source step decides between a copy
// ("1"), a file ("2") and zero rows ("3").
void TIncomeNormalPresenter::Import()
{
    TIncomeNormalOps* normal = Normal();
    if (!Kind.importPrompt || !normal) {
        ImportPlainFile();
        return;
    }
    if (!Editable()) {
        InfoMsgBox(GetErrMsgByCode(Codes.importClosed));
        return;
    }
    const QString month = PayMonth();
    QString target = Period;
    QString entered;
    normal->GetDeclaredMonths(month, entered);
    QString source, fileOrMonth;
    QString chosen = month;
    ShowImportPrompt(Run, Kind.title, GetErrMsgByCode(6303015, DateToIso(YMFirstDate(month)) + QStringLiteral(" 至 ") +
                                                              DateToIso(YMLastDate(month))),
                     GetErrMsgByCode(6303016, monthText(Period)), QStringList{monthText(Period)},
                     entered.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts), source,
                     fileOrMonth, chosen);
    // An unreadable choice falls back to the shown period.
    target = ChnTextToYM(chosen).size() == 6 ? ChnTextToYM(chosen) : Period;
    if (source == QLatin1String("0") || source.isEmpty()) {
        UpdateTaxSum();
        emitState();
        return;
    }
    // Refused choices were explained there and wrote nothing.
    if (!importSourceAllowed(source, target == Period, month)) return;
    // The end of a copy or a generation: a cancelled run left the month as it was, which is said and
    // listed; a done one shows its period, set as the shown one.
    auto ended = [&](TMonthTaskWork work) {
        return TMonthTaskEnd{.work = work, .month = month, .target = target, .setPeriod = true, .cancelListed = true};
    };
    if (source == QLatin1String("1")) {
        const QString sourceYM = ChnTextToYM(fileOrMonth);
        // A negative answer means that no deduction standard is known for the source month.
        const double standard = Business().GetZHCSParam(Process->AgentCode, sourceYM, QStringLiteral("YZSFYKCS_LIST"));
        if (standard < 0) {
            // Nothing can be copied without the source month's deduction standard: say so.
            InfoMsgBox(QStringLiteral("系统没有找到") + monthText(sourceYM) +
                       QStringLiteral("的费用扣除标准，不能从该月份导入数据，请先下载该月份的配置信息！"));
            Log(QStringLiteral("从已录入月份导入") + monthText(target) + QStringLiteral("信息失败！"));
            return;
        }
        // Without the parameter table this is -1, which equals no standard that got past the check
        // above, so the copy then goes the recomputing way.
        const double current = Business().Params ? Business().Params->GetYZSFYKCS(month) : -1;
        TMonthTaskRun run = TMonthTaskRun::Done;
        bool ok = false;
        QString note;
        // Equal standards allow a direct copy. With 5000 in both months the rows are copied as
        // they are; with 3500 against 5000 the operator is asked first, and each row is then
        // computed again under a progress window.
        if (CompareMoney(QStringLiteral("="), standard, current)) {
            ok = normal->CopyFromMonth(month, target, sourceYM, note) == TCopyResult::Done;
            if (!ok && note.isEmpty()) note = QStringLiteral("从已录入月份导入数据失败！");
        } else {
            // Saying no leaves before anything is written.
            if (!ConfirmMsgBoxA(QStringLiteral("系统检测到") + monthText(sourceYM) + QStringLiteral("的费用扣除标准与") +
                                monthText(month) + QStringLiteral("的费用扣除标准不一致！\r\n需要重新计算逐条生成，可能需要较长时间，是否继续执行?")))
                return;
            TRec_Import rec = monthTaskRecord(month, target, sourceYM);
            QString error;
            run = RunMonthTask(QStringLiteral("生成正常工资薪金数据"), &rec,
                               [normal](void* p, TProgressText& m, TProgressPos& pos) {
                                   return normal->CopyFromMonthTask(p, m, pos);
                               },
                               &error);
            // Both must hold: the run committed, and the task's record reports success.
            ok = run == TMonthTaskRun::Done && rec.Result == 0;
            note = rec.Msg;
            // The recomputing copy fills the pay month's own period: that is what to list.
            if (ok) target = month;
            if (!ok && note.isEmpty()) note = error.isEmpty() ? QStringLiteral("从已录入月份导入数据失败！") : error;
        }
        // A note left by a successful copy replaces the standard success text; after a failure the
        // same note is the reason shown.
        endMonthTask(ended(mwCopy), run, ok, note,
                     note.isEmpty() ? GetErrMsgByCode(Codes.copyDone, JoinMsgParams({sourceYM, target})) : note);
    } else if (source == QLatin1String("2")) {
        // Listing the imported period and adding the missing zero rows happen inside this call,
        // through AddZeroRowsAfterImport.
        ImportFromFile(month, target, fileOrMonth);
    } else if (source == QLatin1String("3")) {
        // The record starts as failed, so a task that ends without setting Result is reported as a
        // failure.
        TRec_Import rec = monthTaskRecord(month, target);
        const TMonthTaskRun run = RunMonthTask(QStringLiteral("生成正常工资薪金数据"), &rec,
                                               [normal](void* p, TProgressText& m, TProgressPos& pos) {
                                                   return normal->GenerateZeroRows(p, m, pos);
                                               });
        endMonthTask(ended(mwZeroRows), run, run == TMonthTaskRun::Done && rec.Result == 0,
                     GetErrMsgByCode(Codes.zeroFailed), GetErrMsgByCode(Codes.zeroDone, target));
    }
    // Reached after each source that was carried out, also when it failed or was cancelled; the
    // early returns above skip it.
    UpdateTaxSum();
    emitState();
}
