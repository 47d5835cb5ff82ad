/*
 * Shows an accounting month's open declarations as rows and drives sending them and fetching their
 * feedback. LoadDeclareList queries the batches, BuildDeclareInfos splits them into type and month
 * entries, and each entry becomes rows; ShowDeclareState then derives result text, note and tax
 * amounts from the batch's stored flags. The send and feedback actions run their long work through
 * runOneTask, then read the stored state again. The running_ flag holds back reloads asked for
 * during an action, and endAction makes them afterwards. Rows, CurrentDeclaration and the texts
 * are shared by these steps, and changed() tells the view to read them again. The free functions
 * at the end are separate queries on stored declarations.
 */
#include "c_declare_presenter.h"

#include "Dorneth.h"
#include "Kestrine.h"
#include "Palvere.h"
#include "declare/UnitSelfDef.h"
#include "Tovrin.h"
#include "f_BusinFunc.h"
#include "f_FeedbackPackage.h"
#include "f_MediumDeclare.h"
#include "f_HttpInvoker.h"
#include "f_ProgressUnit.h"
#include "f_ResultDisplay.h"
#include "f_SysUnit.h"
#include "f_income_data.h"
#include "f_DateUtils.h"
#include "f_DeclaredTax.h"

#include <QElapsedTimer>
#include <QSet>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// LIKE pattern for batch numbers ending in nine zeros. The month list, the month's latest batch
// and the pending feedback list leave such numbers out; DeclarationsToFetch does not.
const QString kBackEntryTail = QStringLiteral("%000000000");
// Set at the start of a load. It stays on the page when the month has no batch, because
// ShowDeclareState is then not called to replace it.
const QString kWaitingNote = QStringLiteral("待申报！");
const QString kVoidedResult = QStringLiteral("申报作废");
const QString kPaidAwaitingFeedbackNote = QStringLiteral("税款已缴纳，请点击“获取反馈”获取税务机关的缴款确认！");
const QString kFeedbackHint = QStringLiteral("系统提示：获取反馈信息后，请点击 左侧菜单“首页”，查看最新的申报情况！");

// Names are given without the colon that the SQL text puts before them. They are read as Latin-1,
// so keep them plain ASCII.
TDBParams P(std::initializer_list<std::pair<const char*, QVariant>> values)
{
    TDBParams p;
    for (const auto& v : values) p.append({QString::fromLatin1(v.first), v.second});
    return p;
}

// A failed statement and an empty result both give 0, so a caller cannot tell them apart; the list
// simply shows no row in either case.
int Count(const QString& sql, const TDBParams& p)
{
    TADOQuery q;
    if (!ExecADOQuery(sql, q, true, p) || q.IsEmpty()) return 0;
    return q.Fields(0).AsInteger();
}

// NOT covers only the bracketed pair gj and sfyzs, so the month and scbz conditions hold for both
// groups. Rows with sfysc = 1 count whatever batch they belong to. A row for which the bracket
// evaluates to NULL falls into neither group.
int CountTaxpayers(const QString& wysbh, const QString& month, bool resident)
{
    return Count(QStringLiteral("SELECT count(*) FROM NSRJCXXZB WHERE (wysbh = :w OR sfysc = 1) AND scbz = 0 AND %1 "
                                "(gj = '156' AND sfyzs = 1) AND sdyf = :m AND bdyf >= :m")
                     .arg(resident ? QString() : QStringLiteral("NOT")),
                 P({{"w", wysbh}, {"m", month}}));
}

// Counts distinct pairs of zzlx and zzhm, so a person with three report lines in the month counts
// once. An empty item means no filter; its parameter is added only together with its placeholder.
int CountReportTaxpayers(const QString& wysbh, const QString& month, const QString& item)
{
    TADOQuery q;
    TDBParams p = P({{"w", wysbh}, {"m", month}});
    QString sql = QStringLiteral("SELECT DISTINCT zzlx, zzhm FROM kjsdsbgb WHERE wysbh = :w AND ffyf = :m");
    if (!item.isEmpty()) {
        sql += QStringLiteral(" AND sdxm = :i");
        p.append({QStringLiteral("i"), item});
    }
    if (!ExecADOQuery(sql, q, true, p)) return 0;
    return q.RecordCount();
}

// Sums of a declaration month: false when the statement fails.
bool Sums(const QString& sql, const QString& wysbh, const QString& month, double& sre, double& tax)
{
    TADOQuery q;
    // On failure the two outputs keep their former values, so a caller must test the result before
    // using them.
    if (!ExecADOQuery(sql, q, true, P({{"w", wysbh}, {"m", month}}))) return false;
    sre = q.IsEmpty() ? 0 : q.Fields(0).AsFloat();
    tax = q.IsEmpty() ? 0 : q.Fields(1).AsFloat();
    return true;
}

// The tax the declaration's report declares, over all its months (what the list's report rows
// sum to while they are listed); 0 when the query fails.
double DeclaredReportTax(const QString& wysbh)
{
    TADOQuery q;
    // sum() over no rows still returns one row, holding NULL. The null test is therefore what
    // turns a batch without report lines into 0; IsEmpty alone would not catch it.
    if (!ExecADOQuery(QStringLiteral("SELECT sum(sjynse) FROM kjsdsbgb WHERE wysbh = :w"), q, true, P({{"w", wysbh}})) ||
        q.IsEmpty() || q.Fields(0).IsNull())
        return 0;
    return q.Fields(0).AsFloat();
}

// Rounds to two decimals with halves away from zero: 1234.567 becomes 123456.7, then 123457, then
// 1234.57.
double Round2(double v)
{
    return std::round(v * 100.0) / 100.0;
}

// Milliseconds since the first call. The added 1 makes the first value 1, because 0 in giStrat
// means that no feedback was requested yet. The 32-bit value wraps after about 49 days, which
// HoldRemaining allows for.
quint32 SystemTicks()
{
    static QElapsedTimer since;
    if (!since.isValid()) since.start();
    return quint32(since.elapsed() + 1);
}

}  // namespace

// One set of hooks for the whole process, returned by reference so that callers can fill it. Where
// a hook is unset, the presenter calls the built-in function instead.
TDeclareHooks& DeclareHooks()
{
    static TDeclareHooks hooks;
    return hooks;
}

// The clock is kept as a callable member. FeedbackClicked stores its value and HoldTick compares
// against it, so both readings must come from the same clock.
TDeclarePresenter::TDeclarePresenter(const TRunState& run, QObject* parent)
    : QObject(parent), Run(run), TickCount(SystemTicks)
{
}

// Any other code gives an empty text, which leaves the type column blank.
QString TDeclarePresenter::DeclareTypeText(const QString& typeCode)
{
    if (typeCode == QLatin1String("0")) return QStringLiteral("正常申报");
    if (typeCode == QLatin1String("1")) return QStringLiteral("修正申报");
    if (typeCode == QLatin1String("2")) return QStringLiteral("自查申报");
    return QString();
}

void TDeclarePresenter::clearRows()
{
    Rows.clear();
}

void TDeclarePresenter::addRow(const TDeclareInfo& info, const QString& name, const QVariant& sre, const QVariant& tax,
                               const QVariant& count)
{
    // All cells start as invalid variants. Amounts passed as QVariant() stay invalid, which shows
    // an empty cell and lets ShowDeclareState leave the row out of the tax total.
    QVariantList r(colCount);
    r[colSDYF] = YMToChnText(info.Month);
    r[colReportName] = name;
    r[colZfsre] = sre;
    r[colYnse] = tax;
    r[colNsrs] = count;
    r[colDeclareType] = DeclareTypeText(info.SBLX);
    r[colWysbh] = info.WYSBH;
    r[colDeclareStatus] = info.Status;
    r[colFFYF] = info.Month;
    // Only these two kinds of row need the type code, because PreviewRow passes it on as their
    // filter.
    if (name == declaretables::Taxpayers || name == declaretables::Foreigners) r[colSBLX] = info.SBLX;
    Rows << r;
}

// Expands each batch into entries of type and month. With accounting month 201905, a type 0 batch
// whose bs = 2 report lines lie in 201903 and 201904 gives three entries: type 0 for 201905 and
// type 2 for each of the two earlier months. A type 1 batch gives one entry, a type 2 batch only
// its bs = 2 months. On failure infos may be partly filled.
bool TDeclarePresenter::BuildDeclareInfos(const QList<TDeclareInfo>& open, TArryDeclareInfo& infos, QString& message)
{
    for (const TDeclareInfo& d : open) {
        if (d.SBLX != QLatin1String("0") && d.SBLX != QLatin1String("1") && d.SBLX != QLatin1String("2")) continue;
        if (d.SBLX != QLatin1String("2")) infos << TDeclareInfo{d.WYSBH, d.SBLX, d.Status, Run.AccountantYM};
        if (d.SBLX == QLatin1String("1")) continue;
        TADOQuery q;
        if (!ExecADOQuery(QStringLiteral("SELECT DISTINCT ffyf FROM kjsdsbgb WHERE wysbh = :w AND bs = 2"), q, true,
                          P({{"w", d.WYSBH}}))) {
            message = GetLastErrMsg(6402021);
            return false;
        }
        for (q.First(); !q.Eof(); q.Next())
            infos << TDeclareInfo{d.WYSBH, QStringLiteral("2"), d.Status, q.Fields(0).AsString()};
    }
    return true;
}

// Replaces the stored run and send method and clears the old state before any check, so after a
// refusal the page shows no rows of the previous month. The reason is returned in message; putting
// it on the page is left to the caller.
bool TDeclarePresenter::LoadDeclareList(const TRunState& run, int sendMethod, QString& message)
{
    Run = run;
    SendMethod = sendMethod;
    clearRows();
    // Nothing of an earlier load stays: the state is the month's as it is now.
    CurrentDeclaration.clear();
    ResultText.clear();
    NoteText = kWaitingNote;
    Ynse = Sjse = Wjse = 0;
    // The checks sit in a lambda so that each early return still reaches the single changed()
    // below. Without that, the view would keep showing rows that are already cleared.
    bool result = [&] {
        if (Run.SFBL) {
            message = QStringLiteral("当前正在补录数据，不能进行申报与反馈操作，请在补录数据页面进行操作！");
            return false;
        }
        TADOQuery q;
        // Leaves out batches sent and answered with sbfk 1, 3 or 5. Batches not sent, and those
        // sent but unanswered or refused, are kept. Grouping folds identical rows of a batch into
        // one, and the descending order decides which batch ends up current.
        if (!ExecADOQuery(QStringLiteral("SELECT wysbh, sbbz, sblx FROM sbzb WHERE kjywrbm = :a AND sbyf = :m "
                                         "AND wysbh NOT LIKE :t AND NOT (sbbz = 1 AND sbfk IN (1, 3, 5)) "
                                         "GROUP BY wysbh, sbbz, sblx ORDER BY wysbh DESC"),
                          q, true, P({{"a", Run.Agent}, {"m", Run.AccountantYM}, {"t", kBackEntryTail}}))) {
            message = GetLastErrMsg(6402021);
            return false;
        }
        QList<TDeclareInfo> open;
        QStringList numbers;
        for (q.First(); !q.Eof(); q.Next()) {
            const QString w = q.AsString(QStringLiteral("wysbh"));
            open << TDeclareInfo{w, q.AsString(QStringLiteral("sblx")), BatchStatusText(Run.Agent, w, true), QString()};
            numbers << w;
        }
        // With nothing open the month may still have a finished batch, so its state is shown
        // without rows, and the load counts as successful.
        if (open.isEmpty()) {
            ShowMonthState();
            return true;
        }
        // Refuses the whole list when any of its batches has changed categories; NetDeclare asks
        // the same question again just before sending.
        if (HasChangedCategories(numbers)) {
            message = GetLastErrMsg(6401003);
            return false;
        }
        QString czMessage;
        if (CheckCZTF(Run.Agent, Run.SDYF, czMessage) != 0) {
            message = czMessage;
            return false;
        }
        TArryDeclareInfo infos;
        if (!BuildDeclareInfos(open, infos, message)) return false;
        for (const TDeclareInfo& e : infos) {
            // Overwritten on each pass, so the last entry's batch becomes current: the last one in
            // descending order of number.
            CurrentDeclaration = e.WYSBH;
            // Entries of type 2 stand for single report months, so the agent row is not repeated
            // for them.
            const bool withAgent = e.SBLX == QLatin1String("0") || e.SBLX == QLatin1String("1");
            if (withAgent && DeclarationHasCategory(1, e.WYSBH) &&
                Count(QStringLiteral("SELECT count(*) FROM KJYWRXXB WHERE kjywrbm = :a"),
                      P({{"a", Run.Agent}})) > 0)
                addRow(e, declaretables::Agent, QVariant(), QVariant(), QVariant());
            if (DeclarationHasCategory(2, e.WYSBH)) {
                const int n = CountTaxpayers(e.WYSBH, e.Month, true);
                if (n > 0) addRow(e, declaretables::Taxpayers, QVariant(), QVariant(), n);
            }
            if (DeclarationHasCategory(20, e.WYSBH)) {
                const int n = CountTaxpayers(e.WYSBH, e.Month, false);
                if (n > 0) addRow(e, declaretables::Foreigners, QVariant(), QVariant(), n);
            }
            // The report row is added whenever its query succeeds, even with sums of 0, while the
            // two taxpayer rows need a count above 0.
            double sre = 0, tax = 0;
            if (Sums(QStringLiteral("SELECT sum(sre), sum(sjynse) FROM kjsdsbgb WHERE wysbh = :w AND ffyf = :m"), e.WYSBH,
                     e.Month, sre, tax))
                addRow(e, declaretables::Report, Round2(sre), Round2(tax),
                       CountReportTaxpayers(e.WYSBH, e.Month, QString()));
            if (DeclarationHasCategory(22, e.WYSBH) &&
                Sums(QStringLiteral("SELECT sum(SJZRSRE), sum(SJYNSE) FROM XSGZRSDB WHERE wysbh = :w AND ffyf = :m"),
                     e.WYSBH, e.Month, sre, tax))
                addRow(e, declaretables::Shares, QVariant(), QVariant(),
                       CountReportTaxpayers(e.WYSBH, e.Month, QStringLiteral("0904")));
        }
        // Must come after the rows are built, since the tax total is summed from them. It may also
        // empty the list again: a batch with sbbz 1, sbfk 0 and sbfs other than 1 passes the query
        // above but counts as through there.
        ShowDeclareState(CurrentDeclaration);
        return true;
    }();
    Q_EMIT changed();
    return result;
}

// max() returns one row even when nothing matches, so the test for an empty text is what detects a
// month without batches; the waiting note then stays. ShowSentHint has to run second, because it
// only fills a note that ShowDeclareState left empty.
void TDeclarePresenter::ShowMonthState()
{
    TADOQuery q;
    if (!ExecADOQuery(QStringLiteral("SELECT max(wysbh) FROM sbzb WHERE kjywrbm = :a AND sbyf = :m AND wysbh NOT LIKE :t"),
                      q, true, P({{"a", Run.Agent}, {"m", Run.AccountantYM}, {"t", kBackEntryTail}})) ||
        q.IsEmpty() || q.Fields(0).AsString().isEmpty())
        return;
    CurrentDeclaration = q.Fields(0).AsString();
    ShowDeclareState(CurrentDeclaration);
    ShowSentHint(CurrentDeclaration);
}

// Serves results that have no note of their own. With sbbz 1, sbfk 1 and kkfk 0 the result is 接收成功
// and the hint is set. With sbfk 3 and kkfk 3 the note stays empty, since no deduction is
// outstanding.
void TDeclarePresenter::ShowSentHint(const QString& wysbh)
{
    // Sent, and a feedback fetch still has something to bring for it.
    if (!NoteText.isEmpty()) return;
    TADOQuery q;
    if (ExecADOQuery(QStringLiteral("SELECT 1 FROM sbzb WHERE kjywrbm = :a AND wysbh = :w AND sbbz = 1 AND "
                                    "COALESCE(kkfk, 0) IN (0, 2, 4)"),
                     q, true, P({{"a", Run.Agent}, {"w", wysbh}})) &&
        !q.IsEmpty())
        NoteText = QStringLiteral("申报发送成功，请及时获取反馈！");
}

bool TDeclarePresenter::Reload(const TRunState& run)
{
    // Taken before the load, which clears CurrentDeclaration.
    const QString focused = CurrentDeclaration;
    QString message;
    if (!LoadDeclareList(run, SendMethod, message)) {
        // LoadDeclareList has already emitted changed() with the waiting note, so a second signal
        // is needed to show the reason.
        NoteText = message;
        Q_EMIT changed();
        return false;
    }
    // The load picks its own current batch. The earlier one is put back only if it still has a
    // row; otherwise the load's choice stands.
    if (!focused.isEmpty() && focused != CurrentDeclaration)
        for (int r = 0; r < Rows.size(); ++r)
            if (Cell(r, colWysbh) == focused) {
                CurrentDeclaration = focused;
                ShowDeclareState(focused);
                // Leaving the loop matters: a batch can have several rows, and ShowDeclareState
                // may just have emptied Rows.
                break;
            }
    return true;
}

// During an action the rows and the current batch are in use, so the request is only remembered. A
// later request replaces an earlier one; endAction makes one reload with the last run asked for.
void TDeclarePresenter::RequestReload(const TRunState& run)
{
    if (running_) {
        reloadPending_ = true;
        pendingRun_ = run;
        return;
    }
    Reload(run);
}

void TDeclarePresenter::ShowDeclareState(const QString& wysbh)
{
    // These zeros stand when the batch has no row or the query fails, which gives an empty result
    // and the note to send the report.
    int sbfs = 0, sbbz = 0, sbfk = 0, kkfk = 0, sblx = 0;
    {
        TADOQuery q;
        if (ExecADOQuery(QStringLiteral("SELECT sbfs, sbbz, sbfk, kkfk, sblx FROM sbzb WHERE wysbh = :w"), q, true,
                         P({{"w", wysbh}})) &&
            !q.IsEmpty()) {
            sbfs = q.Fields(0).AsInteger();
            sbbz = q.Fields(1).AsInteger();
            sbfk = q.Fields(2).AsInteger();
            kkfk = q.Fields(3).AsInteger();
            sblx = q.Fields(4).AsInteger();
        }
    }
    // Combinations not listed here, such as sbbz 0 with sbfk 1, leave ResultText as it was.
    if (sbbz == 0 && sbfk == 0) ResultText.clear();
    else if (sbbz == 0 && sbfk == 4) ResultText = QStringLiteral("申报失败");
    else if (sbbz == 0 && sbfk == 6) ResultText = kVoidedResult;
    else if (sbbz == 1) {
        switch (sbfk) {
        case 0: ResultText = QStringLiteral("已申报未反馈"); break;
        case 1: ResultText = QStringLiteral("接收成功"); break;
        case 2: ResultText = QStringLiteral("接收失败"); break;
        case 3:
            if (kkfk == 0) ResultText = QStringLiteral("申报成功未扣款");
            else if (kkfk == 1) ResultText = QStringLiteral("申报成功已扣款");
            else if (kkfk == 2) ResultText = QStringLiteral("申报成功扣款未成功");
            else if (kkfk == 4) ResultText = QStringLiteral("申报成功扣款已发起");
            else if (kkfk == 3) ResultText = QStringLiteral("申报成功");   // nothing to deduct
            break;
        case 4: ResultText = QStringLiteral("申报失败"); break;
        case 5: ResultText = QStringLiteral("局端数据处理中"); break;
        case 6: ResultText = QStringLiteral("修正申报"); break;
        case 7: ResultText = QStringLiteral("申报数据接收处理中"); break;
        default: break;
        }
    }
    // The note is chosen by comparing the result text itself. Changing a wording above without
    // changing it here would drop the result into the last branch, which clears the note.
    const QString& r = ResultText;
    if (r == QStringLiteral("申报失败")) NoteText = QStringLiteral("申报反馈失败，请重新申报！");
    else if (r == QStringLiteral("已申报未反馈"))
        NoteText = sbfs == 1 ? QStringLiteral("申报数据导出成功,请及时申报并获取反馈！")
                             : QStringLiteral("申报发送成功，请及时获取反馈！");
    else if (r == QStringLiteral("申报成功未扣款")) NoteText = QStringLiteral("申报成功，请及时获取扣款反馈！");
    else if (r == QStringLiteral("申报成功已扣款")) NoteText = QStringLiteral("恭喜您，申报扣款已经成功！");
    else if (r == QStringLiteral("申报成功扣款未成功")) NoteText = QStringLiteral("扣款未成功，请查找原因并及时获取反馈信息！");
    else if (r == QStringLiteral("局端数据处理中")) NoteText = QStringLiteral("主管税务机关正在处理，请稍候再获取反馈信息！");
    else if (r == kVoidedResult) NoteText = QStringLiteral("申报已作废，请核对申报数据后重新申报！");
    else if (r.isEmpty() || r == QStringLiteral("待申报")) NoteText = QStringLiteral("等待发送报表！");
    else NoteText.clear();

    // Adds up all listed rows, not just those of wysbh. Only report rows carry a tax value, so
    // agent, taxpayer and share rows add nothing.
    Ynse = 0;
    for (const QVariantList& row : std::as_const(Rows))
        if (row.value(colYnse).isValid()) Ynse += row.value(colYnse).toDouble();
    // A declaration through for its send method has left the list: its tax is what its report
    // declared.
    if (Rows.isEmpty() && !wysbh.isEmpty()) Ynse = DeclaredReportTax(wysbh);
    Sjse = Wjse = 0;
    bool deductionFedBack = false;
    {
        TADOQuery q;
        // A stored deduction feedback (fklb = 1) replaces the total taken from the rows: 500 due
        // and 300 collected leave Wjse at 200.
        if (ExecADOQuery(QStringLiteral("SELECT ynse, sjse FROM fkb WHERE kjywrbm = :a AND wysbh = :w AND fklb = 1"), q,
                         true, P({{"a", Run.Agent}, {"w", wysbh}})) &&
            !q.IsEmpty()) {
            Ynse = q.Fields(0).AsFloat();
            Sjse = q.Fields(1).AsFloat();
            Wjse = Ynse - Sjse;
            deductionFedBack = true;
        }
    }
    // Accepted, and its deduction not fed back yet: all of the declared tax is still to be
    // collected but what an earlier deduction of the month collected before a correction.
    if (!deductionFedBack && sbbz == 1 && sbfk == 3 && kkfk == 0) {
        double before = 0;
        // Only Sjse is used from this call; the other output is needed just to make it. With 500
        // declared and 120 collected before the correction, 380 remains.
        DeductionBeforeCorrection(Run.Agent, wysbh, before, Sjse);
        Wjse = Ynse - Sjse;
    }
    // The amounts of each sbfb row are added to what the steps above found, and the remainder is
    // worked out once from the final totals. sblx is also 0 here when no sbzb row was read.
    if (sblx == 0) {
        TADOQuery q;
        if (ExecADOQuery(QStringLiteral("SELECT ynse, sjse FROM sbfb WHERE kjywrbm = :a AND wysbh = :w"), q, true,
                         P({{"a", Run.Agent}, {"w", wysbh}})) &&
            !q.IsEmpty()) {
            for (q.First(); !q.Eof(); q.Next()) {
                Ynse += q.Fields(0).AsFloat();
                Sjse += q.Fields(1).AsFloat();
            }
            Wjse = Ynse - Sjse;
        }
    }
    // What 税款缴纳 paid after a deduction left tax to pay is paid, though the authority confirms it
    // only with the next deduction feedback.
    if (deductionFedBack && sbbz == 1 && sbfk == 3 && kkfk == 2) {
        const double paid = PaidSinceLastDeduction(Run.Agent, wysbh);
        // Half a cent is the threshold, so rounding remains such as 0.004 do not count as a
        // payment, while 0.01 does. With 500 due, 300 collected and 200 paid since, Sjse becomes
        // 500 and Wjse 0, and the note about the failed deduction is replaced.
        if (paid >= 0.005) {
            Sjse += paid;
            Wjse = Ynse - Sjse;
            NoteText = kPaidAwaitingFeedbackNote;
        }
    }
    // For sbfs 1 being sent is not enough: an answer of 1, 3 or 5 is needed. For other ways an
    // unanswered batch (sbfk 0) is through as well. Answers 2, 4, 6 and 7 keep the rows in both
    // cases.
    const bool through = sbbz == 1 && (sbfs == 1 ? (sbfk == 1 || sbfk == 3 || sbfk == 5)
                                                 : (sbfk == 0 || sbfk == 1 || sbfk == 3 || sbfk == 5));
    // Clearing comes last because Ynse was summed from these rows. A later call for the same batch
    // finds the list empty and takes the tax from DeclaredReportTax instead.
    if (through) clearRows();
    Q_EMIT changed();
}

// More than a question: when sbfk is 3 it also runs a function of the main program and empties the
// list. A failed query or a missing batch counts as not accepted and changes nothing.
bool TDeclarePresenter::CheckDeclareAccepted(const QString& wysbh)
{
    TADOQuery q;
    if (!ExecADOQuery(QStringLiteral("SELECT sbfk FROM sbzb WHERE wysbh = :w"), q, true, P({{"w", wysbh}})) ||
        q.IsEmpty() || q.Fields(0).AsString() != QLatin1String("3"))
        return false;
    QString params;
    ExecFuncByCode(QStringLiteral("03000-05-00-00-00"), params);
    clearRows();
    Q_EMIT changed();
    return true;
}

// Passes params through a fixed 500-byte block that serves as both input and output, so params
// holds the block's content afterwards even when the call returns false.
bool TDeclarePresenter::ExecFuncByCode(const QString& funcCode, QString& params)
{
    constexpr std::size_t kBlock = 500;
    std::vector<char> block(kBlock, 0);
    // Keeps at most 499 bytes, so the zero-filled block still ends in a terminator. The limit
    // counts UTF-8 bytes, and a Chinese character usually takes three.
    const QByteArray in = params.toUtf8().left(int(kBlock) - 1);
    std::memcpy(block.data(), in.constData(), size_t(in.size()));
    const bool ok = ExecuteFunc(GetCurParentForm(), funcCode.toUtf8().constData(), block.data(), kBlock);
    // The called function may have filled the block to its end; without this terminator the
    // conversion below could read beyond it.
    block[kBlock - 1] = 0;
    params = QString::fromUtf8(block.data());
    return ok;
}

void TDeclarePresenter::ClearTempFolder()
{
    // The folder name is appended directly, so gsAppPath has to end with a separator.
    EmptyDir(gsAppPath + QStringLiteral("Temp/"));
}

// Runs one piece of work as a task with a progress display. The callers' lambdas capture local
// variables by reference, so the run must have ended before this returns. The error of a failed
// task goes into ResultLines here, so callers add only their own message.
void TDeclarePresenter::runOneTask(const QString& title, const QString& taskName, const std::function<void()>& work)
{
    f_ProgressUnit::TTaskList list(title, false, true, false);
    f_ProgressUnit::TTask task(taskName, work);
    list.AddTask(&task);
    list.Excute();
    if (list.HasFailed() && !task.sError.isEmpty()) ResultLines << task.sError;
}

void TDeclarePresenter::DeclareClicked()
{
    // Set before anything else, so that a reload requested while the action runs is put off until
    // endAction.
    running_ = true;
    ClearTempFolder();
    if (SendMethod == 1) {
        if (DeclareHooks().MediumDeclare) DeclareHooks().MediumDeclare();
        else MediumDeclare(*this);
    } else {
        NetDeclare();
    }
    CheckDeclareAccepted(CurrentDeclaration);
    // No reload of its own: sending has already updated the status cells and the shown state. A
    // reload requested meanwhile is still made.
    endAction(false);
}

// A pending reload takes precedence over the action's own, so at most one is made here, and it
// uses the run it was requested with.
void TDeclarePresenter::endAction(bool reload)
{
    running_ = false;
    // A reload asked for meanwhile is made in the run it was asked in.
    if (reloadPending_) Reload(pendingRun_);
    else if (reload) Reload(Run);
    reloadPending_ = false;
}

void TDeclarePresenter::FeedbackClicked()
{
    running_ = true;
    ClearTempFolder();
    if (SendMethod == 1) {
        ImportMediumFeedback();
    } else {
        ButtonsEnabled = false;
        // 0 stands for "no request yet": a request never leaves it there.
        giStrat = qMax<quint32>(1, TickCount());
        // The start time is taken before the download, so the time the download takes counts
        // towards the waiting time. The timer is switched on only afterwards, and HoldTick enables
        // the buttons again.
        FeedbackHold = ReadFeedbackInterval();
        FeedbackCaption = QStringLiteral("获取反馈(%1)").arg(FeedbackHold);
        Q_EMIT changed();
        DownloadFeedback();
        TimerOn = true;
        Q_EMIT changed();
    }
    CheckDeclareAccepted(CurrentDeclaration);
    // A stored feedback may reopen a declaration (a void) or close it: the month is shown as it
    // now stands.
    endAction(true);
}

void TDeclarePresenter::NetDeclare()
{
    ButtonsEnabled = false;
    Q_EMIT changed();
    DeclarationList.clear();
    ResultLines.clear();
    // Each way out of this method has to go through here, or the buttons would stay disabled.
    const auto done = [this] {
        ButtonsEnabled = true;
        Q_EMIT changed();
    };
    if (DataFormEdit()) {
        InfoMsgBox(DataFormEditMessage());
        return done();
    }
    if (Rows.isEmpty()) {
        InfoMsgBox(QStringLiteral("没有可申报的数据,请先生成申报数据！"));
        return done();
    }
    // A batch has one row per report and month, so numbers are collected without duplicates and
    // each batch is sent once.
    for (const QVariantList& r : std::as_const(Rows)) AddUniqueText(DeclarationList, r.value(colWysbh).toString());
    if (HasChangedCategories(DeclarationList)) {
        InfoMsgBox(GetLastErrMsg(6401003));
        return done();
    }
    // Starts as a refusal value: if the password check succeeds without setting an answer, the
    // declaration is still stopped below.
    QString answer = QStringLiteral("-1");
    const bool passwordMode = gsPKIType == QLatin1String("0006");
    if (passwordMode) {
        if (!HttpCom(caCheckSBMM, answer, QString(), QString(), Run)) {
            // Answer 99 ends the action without a message box; other failures show the returned
            // text.
            if (answer != QLatin1String("99")) InfoMsgBox(answer);
            return done();
        }
        if (answer == QLatin1String("1") || answer == QLatin1String("-1") || answer.isEmpty()) {
            InfoMsgBox(QStringLiteral("验证申报密码不正确。"));
            return done();
        }
    }
    for (const QString& number : std::as_const(DeclarationList)) {
        TaskDeclaration = number;
        // The task talks to the authority and reads the new state; the list is updated here,
        // on the interface thread, once the run has ended.
        QString message, status;
        bool ran = false;
        // The run is copied into the task, so the work does not read the member while the
        // interface thread may change it. The other variables are references and are read only
        // after the run.
        runOneTask(QStringLiteral("申报"), QStringLiteral("开始申报..."), [&, run = Run] {
            HttpCom(caUpLoadSBSJ, message, number, QString(), run);
            BatchStatusText(run.Agent, number, true, status);
            ran = true;
        });
        // The flag stays false when the work did not reach its end. Its error is already in
        // ResultLines, and no new status was read.
        if (!ran) continue;
        // Updates the cells of all rows of this batch. An empty status means none was found, and
        // the old text stays.
        for (int i = int(Rows.size()) - 1; i >= 0; --i)
            if (Rows[i].value(colWysbh).toString() == number && !status.isEmpty()) Rows[i][colDeclareStatus] = status;
        ResultLines << message;
    }
    ShowDeclareState(CurrentDeclaration);
    ShowResultInfo(ResultLines.join(QStringLiteral("\r\n")), QStringLiteral("申报结果"), false);
    done();
    // Answer 2 marks a temporary password. The question comes after the results are shown and the
    // buttons are enabled again.
    if (passwordMode && answer == QLatin1String("2") &&
        ConfirmMsgBoxA(QStringLiteral("申报密码为临时密码，为了您的申报安全，请在“证书设置”中重新修改您的申报密码。"))) {
        QString params;
        ExecFuncByCode(QStringLiteral("03011-01-02-00-00"), params);
    }
}

// Only the value 0 switches this off; any other text, including an empty one, allows feedback of
// earlier months.
bool TDeclarePresenter::HistoryFeedbackAllowed()
{
    return ReadSysConfigSwitch(QStringLiteral("CanGetHistoryFeedback"), QStringLiteral("1")).trimmed() !=
           QLatin1String("0");
}

// Appends to list without clearing it. When history is not allowed, only batches of the accounting
// month are taken, so an unanswered batch of an earlier month is not fetched.
bool TDeclarePresenter::LoadPendingFeedback(QString& message, QStringList& list)
{
    // A declaration just sent may carry no deduction state yet: it counts as not deducted.
    QString sql = QStringLiteral("SELECT wysbh FROM sbzb WHERE kjywrbm = :a AND sbbz = 1 AND COALESCE(kkfk, 0) IN (0, 2, 4) "
                                 "AND wysbh NOT LIKE :t");
    TDBParams p = P({{"a", Run.Agent}, {"t", kBackEntryTail}});
    if (!HistoryFeedbackAllowed()) {
        sql += QStringLiteral(" AND sbyf = :m");
        p.append({QStringLiteral("m"), Run.AccountantYM});
    }
    TADOQuery q;
    if (!ExecADOQuery(sql, q, true, p)) {
        message = GetLastErrMsg(6402021);
        return false;
    }
    for (q.First(); !q.Eof(); q.Next()) list << q.Fields(0).AsString();
    return true;
}

void TDeclarePresenter::DownloadFeedback()
{
    DeclarationList.clear();
    ResultLines.clear();
    QString message;
    if (!LoadPendingFeedback(message, DeclarationList)) {
        InfoMsgBox(message);
        return;
    }
    if (DeclarationList.isEmpty()) {
        InfoMsgBox(QStringLiteral("当前无反馈信息可以下载!"));
        return;
    }
    for (const QString& number : std::as_const(DeclarationList)) {
        TaskDeclaration = number;
        QString msg;
        bool ran = false;
        runOneTask(QStringLiteral("反馈信息下载"), QStringLiteral("反馈信息下载..."), [&, run = Run] {
            HttpCom(caDownLoadFKXX, msg, number, QString(), run);
            ran = true;
        });
        if (ran) ResultLines << msg;
    }
    // When the page has no current batch, the state of the last one fetched is shown.
    ShowDeclareState(CurrentDeclaration.isEmpty() ? TaskDeclaration : CurrentDeclaration);
    const QString text = ResultLines.join(QStringLiteral("\r\n"));
    if (!text.trimmed().isEmpty())
        ShowResultInfo(text + QStringLiteral("\r\n") + kFeedbackHint, QStringLiteral("反馈信息下载结果"), false);
}

void TDeclarePresenter::ImportMediumFeedback()
{
    QString message;
    if (!HasDeclaredBatch(Run.Agent, message)) {
        ErrorMsgBox(message);
        return;
    }
    // The package is chosen before the import task starts: no dialog runs on the worker.
    gsPCurrentMsg = QStringLiteral("正在选择待导入的申报反馈文件...");
    const QString file = ChooseOpenFile(nullptr, QStringLiteral("压缩文件|*.zip"), gsAppPath);
    // Cancelling the file choice ends the import with no message and no log entry.
    if (file.isEmpty()) return;
    QStringList lines;
    bool ok = false;
    // Filled by the import on the worker and applied after the run, so it has to outlive the task.
    TNoticeHandOver notices;
    runOneTask(QStringLiteral("导入申报反馈信息"), QStringLiteral("导入申报反馈信息..."), [&, run = Run] {
        QString month;
        if (DeclareHooks().ImportFeedbackPackage)
            ok = DeclareHooks().ImportFeedbackPackage(file, lines, month);
        else
            ok = ImportFeedbackPackage(run, file, lines, month, &notices);
    });
    // The notice module and the main window are told here, on the interface thread.
    ApplyNoticeHandOver(notices);
    // Puts a task error after the import's own lines, then empties ResultLines so that it is not
    // shown again.
    lines << ResultLines;
    ResultLines.clear();
    if (ok) {
        for (QVariantList& r : Rows) {
            // Starts from the present text because BatchStatusText leaves it unchanged for a batch
            // without a row or an unknown state.
            QString t = r.value(colDeclareStatus).toString();
            BatchStatusText(Run.Agent, r.value(colWysbh).toString(), true, t);
            r[colDeclareStatus] = t;
        }
        LiWriteSysLog(Run.Agent, QStringLiteral("介质反馈成功！"));
    } else {
        LiWriteSysLog(Run.Agent, QStringLiteral("介质反馈失败，原因：") + lines.join(QString()));
    }
    ShowDeclareState(CurrentDeclaration);
    lines << QStringLiteral(" ") << kFeedbackHint;
    ShowResultInfo(lines.join(QStringLiteral("\r\n")), QStringLiteral("导入结果"), false);
}

int TDeclarePresenter::ReadFeedbackInterval()
{
    // In seconds. The same 10 is both the starting value and the default given to the read.
    int hold = 10;
    ReadIniValueInt(GetCurSubAppPath() + QStringLiteral("SysConfig.ini"), QStringLiteral("SysConfig"),
                    QStringLiteral("FkInterval"), 10, hold);
    return hold;
}

// Seconds left of the waiting time; the result may be negative. With start 1000, now 4500 and hold
// 10, 3.5 s rounds to 4 and leaves 6; 2.5 s rounds to 2 and leaves 8. If the counter wrapped, the
// part before and the part after are added: start 4294966296 and now 1000 give 1999 ms, so 8
// remain.
int TDeclarePresenter::HoldRemaining(quint32 now, quint32 start, int hold)
{
    const quint64 elapsed = now >= start ? quint64(now - start) : quint64(now) + (0xFFFFFFFFull - start);
    // Whole seconds, halves to even.
    return hold - int(std::nearbyint(double(elapsed) / 1000.0));
}

// Called when the page is shown and on timer ticks. Showing it reads the interval again and, if
// time remains, restores the disabled buttons and the timer; a tick only counts down the caption.
// Because of the rounding, a 10-second wait ends at 9.5 seconds.
void TDeclarePresenter::HoldTick(bool onShow)
{
    if (onShow) FeedbackHold = ReadFeedbackInterval();
    // No feedback request yet (the page's first show in this run): nothing to wait for.
    const int remaining = giStrat == 0 ? 0 : HoldRemaining(TickCount(), giStrat, FeedbackHold);
    if (remaining <= 0) {
        FeedbackCaption = QStringLiteral("获取反馈");
        ButtonsEnabled = true;
        TimerOn = false;
    } else {
        FeedbackCaption = QStringLiteral("获取反馈(%1)").arg(remaining);
        if (onShow) {
            ButtonsEnabled = false;
            TimerOn = true;
        }
    }
    Q_EMIT changed();
}

// Turns the row's report name into the category number used by the preview; 1, 2, 20 and 22 are
// the same numbers LoadDeclareList tests. An unknown name goes through as category 0, and a row
// index outside the list is ignored.
void TDeclarePresenter::PreviewRow(int row)
{
    if (row < 0 || row >= Rows.size()) return;
    const QString name = Cell(row, colReportName);
    QString category = QStringLiteral("0"), filter;
    if (name == declaretables::Agent) category = QStringLiteral("1");
    else if (name == declaretables::Taxpayers) category = QStringLiteral("2"), filter = Cell(row, colSBLX);
    else if (name == declaretables::Report) category = QStringLiteral("3");
    else if (name == declaretables::Foreigners) category = QStringLiteral("20"), filter = Cell(row, colSBLX);
    else if (name == declaretables::Shares) category = QStringLiteral("22");
    if (DeclareHooks().Preview)
        DeclareHooks().Preview(Run.Agent, Cell(row, colFFYF), category, Cell(row, colWysbh), name, name,
                               filter, false);
    else
        OpenPrevSBB(Run.Agent, Cell(row, colFFYF), category, Cell(row, colWysbh), name, name, filter, false);
}

// Appends to rows, so a caller that wants only this batch passes an empty list. Months after the
// accounting month are left out, and bs has to match exactly.
bool LoadSummaryRows(const TRunState& run, const QString& wysbh, int bs, QList<TSummaryRow>& rows, QString& message)
{
    TADOQuery q;
    if (!ExecADOQuery(QStringLiteral("SELECT hzxmbm, nsrs, jsje, sk FROM kjsbhzb WHERE kjywrbm = :a AND wysbh = :w "
                                     "AND ffyf <= :m AND bs = :b ORDER BY hzxmbm"),
                      q, true, P({{"a", run.Agent}, {"w", wysbh}, {"m", run.AccountantYM}, {"b", bs}}))) {
        message = GetLastErrMsg(6312007);
        return false;
    }
    for (q.First(); !q.Eof(); q.Next())
        rows.append({q.Fields(0).AsString(), q.Fields(1).AsInteger(), q.Fields(2).AsFloat(), q.Fields(3).AsFloat()});
    return true;
}

// A missing batch or a failed query gives 0, which is also the code of a normal declaration;
// callers cannot tell these apart.
int DeclarationTypeOf(const QString& agent, const QString& wysbh)
{
    TADOQuery q;
    if (!ExecADOQuery(QStringLiteral("SELECT sblx FROM sbzb WHERE kjywrbm = :a AND wysbh = :w"), q, true,
                      P({{"a", agent}, {"w", wysbh}})) ||
        q.IsEmpty())
        return 0;
    return q.Fields(0).AsInteger();
}

// Looks for the same bs = 2 mark from which BuildDeclareInfos makes its type 2 entries. A failed
// query also gives false.
bool HasSelfCheckReportRows(const QString& agent, const QString& wysbh)
{
    TADOQuery q;
    return ExecADOQuery(QStringLiteral("SELECT 1 FROM kjsdsbgb WHERE kjywrbm = :a AND wysbh = :w AND bs = 2 LIMIT 1"), q,
                        true, P({{"a", agent}, {"w", wysbh}})) &&
           !q.IsEmpty();
}

// Wider than LoadPendingFeedback: it takes all months up to the given one, any kkfk other than 1
// and 3, and does not leave out numbers ending in nine zeros. Numbers are appended to the list.
bool DeclarationsToFetch(const QString& agent, const QString& month, QStringList& numbers)
{
    TADOQuery q;
    // A declaration just sent has no deduction state yet (NULL): it counts as 0, still to fetch.
    if (!ExecADOQuery(QStringLiteral("SELECT wysbh FROM sbzb WHERE kjywrbm = :a AND sbbz = 1 AND "
                                     "COALESCE(kkfk, 0) NOT IN (1, 3) AND sbyf <= :m"),
                      q, true, P({{"a", agent}, {"m", month}})))
        return false;
    for (q.First(); !q.Eof(); q.Next()) numbers << q.Fields(0).AsString();
    return true;
}

// The month comparison relies on year-first values of equal length, as in 201812 before 201901. A
// failed query reads as no declaration.
bool HasDeclarationUpTo(const QString& agent, const QString& month)
{
    TADOQuery q;
    return ExecADOQuery(QStringLiteral("SELECT 1 FROM sbzb WHERE kjywrbm = :a AND sbbz = 1 AND sbyf <= :m LIMIT 1"), q,
                        true, P({{"a", agent}, {"m", month}})) &&
           !q.IsEmpty();
}
