/*
 * Runs the declaration build for one income month or, in back-entry mode, once for each listed
 * month, and shows the outcome in a dialog. RunTaxdataBuild takes a snapshot of the run state,
 * fills a task record for a pass and hands it to the progress runner. The runner calls RunTask,
 * which leaves its result and message in that same record for the loop to read. A process-wide
 * flag guards the entry, and the switched months are put back before the result dialog appears.
 */
#include "f_taxdata_build.h"

#include "IncomeHelpers.h"
#include "Kestrine.h"
#include "ModuleGlue.h"
#include "Palvere.h"
#include "c_consterror.h"
#include "f_BusinFunc.h"
#include "f_income_promt.h"

#include <optional>
#include <atomic>
#include <memory>

namespace {

std::atomic<bool> gRunning{false};

// Returns a reference to a function-local static, so the setter and showDialog share one object,
// constructed on first use whatever the order of static initialisation.
TTaxdataBuildDialog& dialogHook()
{
    static TTaxdataBuildDialog hook;
    return hook;
}

void showDialog(const QString& caption, const QString& businessName, const QString& title, const QString& text)
{
    // An empty std::function tests false; calling it would throw std::bad_function_call.
    if (dialogHook())
        dialogHook()(caption, businessName, title, text);
    else
        ShowIncomeMsgText(caption, businessName, title, text);
}

}  // namespace

void SetTaxdataBuildDialog(TTaxdataBuildDialog dialog)
{
    dialogHook() = std::move(dialog);
}

bool TTaxDataBuild::RunTask(void* p, TProgressText& progress, TProgressPos& position)
{
    auto* rec = static_cast<TShareMemRec*>(p);
    try {
        TTaxDataBuildProcess process(rec->sAgent, rec->sMonth, Run);
        QString text;
        // A refused wage check skips the build, and its text becomes the failure message that the
        // caller shows and logs.
        if (process.CheckEmployedWages(rec->sAgent, rec->sMonth, text)) {
            rec->bResult = process.Run(rec->sAgent, rec->sMonth, *rec, progress, position);
        } else {
            rec->bResult = false;
            rec->sMessage += text;
        }
    } catch (...) {
        // An exception counts as a failed month, with whatever message the record holds by then.
        rec->bResult = false;
    }
    GetSBBUpdateStatus(Run);
    return rec->bResult;
}

void RunTaxdataBuild()
{
    gbCreateTaxReportResult = false;
    if (GetMainFrameInfo()->Version.contains(QLatin1String("1.1")))
        SendMainFrameCopyData(1316, QString());
    // exchange reads and sets the flag in one atomic step, so two calls arriving together cannot
    // both find it clear.
    if (gRunning.exchange(true))
        return;

    const TRunState start = TRunState::Current();   // the run the build starts in
    const bool backEntry = start.SFBL;
    // Back entry with an empty month list gives 0 passes: the loop is skipped and the text for
    // nothing to build is shown below.
    const int passes = backEntry ? int(start.BLMonths.size()) : 1;
    // The back-entry passes switch the run's month; the months are put back at the end.
    std::optional<TRunStateScope> months;
    if (backEntry) months.emplace();
    auto restore = [&] {
        if (months) months->Restore();
    };
    QString runText, title;
    TShareMemRec rec;
    for (int i = 0; i < passes; ++i) {
        QStringList monthList;
        TTaxDataBuild build;
        build.Run = backEntry ? SetCurrentMonth(start.BLMonths.at(i)) : start;   // the run of this pass
        const TRunState& run = build.Run;
        const QString w = LaterMonth(run.AccountantYM, run.SDYF);
        // The record is new for each pass, so one month's message cannot leak into the next, but
        // it lives outside the loop because the closing text reads the last one.
        rec = TShareMemRec{run.Agent, w, QString(), false};
        title = GetErrMsgByCode(6314001, YMToChnText(w));
        // An income month equal to the current month is refused: with both at 201201 the run ends
        // here.
        if (run.SDYF == gsDQYF) {
            showDialog(QStringLiteral("扣缴个人所得税报告表"), title, GetErrMsgByCode(6314002),
                       QStringLiteral("当前时间：") + YMToChnText(gsDQYF) + QStringLiteral("不能生成") + YMToChnText(run.SDYF) +
                           QStringLiteral("的申报数据"));
            gRunning = false;
            restore();
            return;
        }
        QString czMessage;
        if (CheckFiscalPayroll(run.Agent, run.SDYF, czMessage) != TFiscalPayrollCheck::Passed) {
            showDialog(QStringLiteral("数据生成结果"), title, GetErrMsgByCode(6314002), czMessage);
            LiWriteSysLog(run.Agent, QStringLiteral("数据生成，生成") + YMToChnText(w) + QStringLiteral("申报数据，检查财政统发不通过！"));
            gRunning = false;
            restore();
            return;
        }
        f_MultitaskProgress::TTaskList list;
        // The list gets only a raw pointer. The task, the record and build, which the lambda
        // captures by reference, must all outlive the runner call below.
        auto task = std::make_unique<f_MultitaskProgress::TTask>(
            QStringLiteral("生成扣缴报告表"), &rec,
            [&build](void* p, TProgressText& m, TProgressPos& pos) { return build.RunTask(p, m, pos); });
        list.AddTask(task.get());
        DoMultiTaskProgress(&list, QStringLiteral("生成") + YMToChnText(w) + QStringLiteral("扣缴报告表"),
                            QStringLiteral("正在生成"));
        gbCreateTaxReportResult = rec.bResult;
        if (rec.bResult) {
            LiWriteSysLog(run.Agent, QStringLiteral("数据生成，生成") + YMToChnText(run.SDYF) + QStringLiteral("申报数据成功！"));
            title = GetErrMsgByCode(6314001, YMToChnText(w));
            if (backEntry)
                monthList << YMToChnText(w);
            monthList << QStringLiteral("生成申报数据成功！");
        } else {
            monthList << rec.sMessage.trimmed();
            LiWriteSysLog(run.Agent, QStringLiteral("数据生成，生成") + YMToChnText(w) + QStringLiteral("申报数据失败，具体原因为：") +
                          rec.sMessage.trimmed());
        }
        gRunning = false;
        for (const QString& line : monthList)
            AppendLine(runText, line);
    }
    if (gbCreateTaxReportResult) {
        for (const char* hint : {"系统提示：现在可以进行申报和反馈！", "系统提示：使用 查询统计-查询申报表 进行报表查询！",
                                 "请及时进行网络申报或介质申报！",
                                 "否则进入下个月为了和局端保持一致，未申报的工资薪金数据会自动删除！"})
            AppendLine(runText, QString::fromUtf8(hint));
        // A failed month's message was already added in the loop, so this adds only what a
        // successful build left.
        if (!rec.sMessage.trimmed().isEmpty())
            AppendLine(runText, rec.sMessage.trimmed());
    }
    if (passes == 0) {
        title = QStringLiteral("生成申报数据");
        runText = QStringLiteral("没有可生成的申报数据");
    }
    if (backEntry) {
        restore();
        title = QStringLiteral("生成申报数据");
    }
    showDialog(QStringLiteral("数据生成结果"), title, QStringLiteral("数据生成结果"), runText);
    gRunning = false;
    // An open declaration page lists what was built.
    PostDeclarePageReload();
}

extern "C" CORVANE_BUILD_EXPORT int ExecTaxdataBuild(intptr_t, intptr_t, char*)
{
    try {
        // An exception must not cross the C entry point into the host, and the flag is cleared so
        // that a later call gets past the guard.
        RunTaxdataBuild();
    } catch (...) {
        gRunning = false;
    }
    return 1;
}
