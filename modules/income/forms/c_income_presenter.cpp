/*
 * Drives a wage page without touching widgets: it opens a month, lists, searches, edits, deletes,
 * imports, exports and prints, and tells the page through its On... callbacks. Setup comes first,
 * because it creates the Process that most methods use without a test. Listing runs in two steps:
 * a query is opened on Process, then LoadList moves its rows into Rows and closes it. Rows,
 * Period, Periods, SaveOn and TaxSum are the state the methods share. Kinds change the behaviour
 * through virtual methods and message codes, and a registry keyed by page class picks the
 * presenter.
 */
#include "c_income_presenter.h"

#include "Dorneth.h"
#include "IncomeHelpers.h"
#include "IncomeSQL.h"
#include "IncomeUiHelpers.h"
#include "ModuleGlue.h"
#include "Palvere.h"
#include "Rembow.h"
#include "c_consterror.h"
#include "c_income_forms.h"
#include "c_income_others_presenter.h"
#include "f_BusinFunc.h"
#include "f_MultitaskProgress.h"
#include "f_import_config.h"
#include "f_income_data.h"
#include "f_income_pbar.h"
#include "f_income_promt.h"

#include <QHash>
#include <QDate>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <ostream>

// GetErrMsgByCode takes one parameter text, so several values travel in it separated by the
// character with code 1: {"a", "b"} becomes a, that character, b. Unlike a comma, it does not turn
// up in ordinary names or numbers.
QString JoinMsgParams(const QStringList& params)
{
    return params.join(QChar(1));
}

namespace {
// The map is a static inside the function because page classes register from initializers in other
// source files, whose order is not fixed. It is thus built by whichever call comes first.
QMap<QString, TIncomeKindForms>& kindForms()
{
    static QMap<QString, TIncomeKindForms> m;
    return m;
}
}  // namespace

// A second registration under the same class name replaces the first. The constant true lets a
// caller use the call as a variable's initializer.
bool RegisterIncomeForms(const char* pageClass, const TIncomeKindForms& forms)
{
    kindForms().insert(QString::fromLatin1(pageClass), forms);
    return true;
}

// The pointer leads into the registry itself, so the caller must not free it.
const TIncomeKindForms* IncomeKindForms(const TIncomeKindDesc& kind)
{
    auto it = kindForms().constFind(kind.pageClass);
    return it == kindForms().constEnd() ? nullptr : &*it;
}

// A page class's own presenter comes first, even for a kind that is entered for the pay month
// alone; after that payMonthAlone decides between the two shared presenters.
std::unique_ptr<TIncomePresenter> CreateIncomePresenter(const TIncomeKindDesc& kind)
{
    if (const TIncomeKindForms* f = IncomeKindForms(kind); f && f->presenter) return f->presenter(kind);
    if (kind.payMonthAlone) return std::make_unique<TIncomeOncePresenter>(kind);
    return std::make_unique<TIncomePresenter>(kind);
}

// Codes is a copy of the kind's codes, so a derived presenter can change its messages without
// touching the kind's description.
TIncomePresenter::TIncomePresenter(const TIncomeKindDesc& kind) : Kind(kind), Codes(kind.codes) {}
TIncomePresenter::~TIncomePresenter() = default;

// Drops a closing "表" (table) from the title, so that the name reads well inside sentences such as
// the delete question.
QString TIncomePresenter::Subject() const
{
    QString s = Kind.title;
    if (s.endsWith(QStringLiteral("表"))) s.chop(1);
    return s;
}

// Before Setup there is no process yet, and the month of the run stands in for it.
QString TIncomePresenter::PayMonth() const
{
    return Process ? Process->PayMonth : Run.SDYF;
}

QString TIncomePresenter::monthText(const QString& ym) const
{
    return YMToChnText(ym);
}

// The number itself is returned when the dictionary is missing or has no name for it.
QString TIncomePresenter::IdTypeName(int zzlx) const
{
    if (!Process || !Business().IdTypes) return QString::number(zzlx);
    const QString n = Business().IdTypes->GetMC(QString::number(zzlx));
    return n.isEmpty() ? QString::number(zzlx) : n;
}

// The reverse of IdTypeName. An unknown name yields a text that does not convert to a number,
// which ends as -1, the value that a search takes as "no type".
int TIncomePresenter::IdTypeCode(const QString& name) const
{
    if (!Process || !Business().IdTypes) return -1;
    const QString bm = Business().IdTypes->GetBM(name.trimmed());
    bool ok = false;
    const int v = bm.toInt(&ok);
    return ok ? v : -1;
}

void TIncomePresenter::emitReset()
{
    if (OnRowsReset) OnRowsReset();
    emitState();
}

void TIncomePresenter::emitState()
{
    if (OnStateChanged) OnStateChanged();
}

void TIncomePresenter::Log(const QString& action) const
{
    LiWriteSysLog(Run.Agent, Kind.title + QStringLiteral("，") + action);
}

// ---- Opening and listing ---------------------------------------------------------------------

// The paged kinds list page by page (the process's list select leads with the paging key "id");
// the other kinds list every row of the month at once.
bool TIncomePresenter::pagedList() const
{
    return Kind.pagedList;
}

// Back to the first page with 100 rows a page. The remembered list query is cleared too, so
// GotoPage does nothing until a new list has been queried.
void TIncomePresenter::resetPaging()
{
    SetDataDivPageProp(Process->PageProp, ddNew, 1, 100, QStringLiteral("id"));
    Process->LastListSql.clear();
}

// The period is set before the listing because LoadList fires the callbacks, and a page that reads
// Period in them must find the new one. Paged is raised just for this listing and lowered again,
// so that later queries read whole lists.
void TIncomePresenter::showPeriodFromStart(const QString& month, const QString& period)
{
    setPeriods(Periods, period);
    resetPaging();
    Process->Paged = pagedList();
    Process->QueryList(month, period);
    LoadList();
    Process->Paged = false;
}

// Rows holds only the shown period, so its content says something about the target only when both
// are the same; for another target those two checks are skipped. A copy over existing rows needs
// consent, zero rows over existing rows are refused, and a declared month refuses every source.
bool TIncomePresenter::importSourceAllowed(const QString& source, bool shownPeriod, const QString& month)
{
    if (shownPeriod && source == QLatin1String("1") && !Rows.isEmpty() && !ConfirmMsgBoxA(GetErrMsgByCode(6303017)))
        return false;
    if (shownPeriod && source == QLatin1String("3") && !Rows.isEmpty()) {
        InfoMsgBox(QStringLiteral("当月已经存在数据，无需生成零工资数据。"));
        return false;
    }
    if (!Process->IsMonthUndeclared(month)) {
        InfoMsgBox(GetErrMsgByCode(6314075));
        return false;
    }
    return true;
}

TRec_Import TIncomePresenter::monthTaskRecord(const QString& month, const QString& target, const QString& source)
{
    TRec_Import rec;
    rec.CurrentYM = month;
    rec.TargetYM = target;
    rec.SourceYM = source;
    // Stands for "not done": the callers accept only 0, so a task must set it to count as
    // successful.
    rec.Result = 1;
    return rec;
}

// Closes a copy or a generation. A cancel is announced and, if asked for, logged and listed; a
// failure is announced and logged with the grid left alone; a success lists the target from its
// first page before the message appears.
void TIncomePresenter::endMonthTask(const TMonthTaskEnd& end, TMonthTaskRun run, bool ok, const QString& failure,
                                    const QString& success)
{
    if (run == TMonthTaskRun::Cancelled) {
        InfoMsgBox(kRunCancelled);
        if (end.cancelListed) {
            Log(QStringLiteral("导入") + monthText(end.target) + QStringLiteral("信息已取消！"));
            Search();
        }
        return;
    }
    const QString logged = end.work == mwCopy
                               ? QStringLiteral("从已录入月份导入") + monthText(end.target) + QStringLiteral("信息")
                               : QStringLiteral("生成") + monthText(end.target) + QStringLiteral("零工资信息");
    // a run that failed (its commit, say) wrote nothing, whatever its record says
    if (!ok || run == TMonthTaskRun::Failed) {
        InfoMsgBox(failure);
        Log(logged + QStringLiteral("失败！"));
        return;
    }
    if (end.setPeriod) Period = end.target;
    showPeriodFromStart(end.month, end.target);
    InfoMsgBox(success);
    Log(logged + QStringLiteral("成功！"));
}

// The pay month is in the list even when it holds no rows, and so is a valid shown period. With
// pay month 202403, periods {} and shown 202402, the list becomes 202402, 202403 and Period is
// 202402. A shown value that is not six characters long falls back to the pay month.
void TIncomePresenter::setPeriods(const QStringList& periods, const QString& shown)
{
    // Works on a copy because showPeriodFromStart passes the member Periods itself.
    QStringList list = periods;
    const QString pay = PayMonth();
    if (!list.contains(pay)) list << pay;
    if (shown.size() == 6 && !list.contains(shown)) list << shown;
    list.removeAll(QString());
    // Year and month as six digits sort by time when they are sorted as text.
    list.sort();
    list.removeDuplicates();
    Periods = list;
    Period = shown.size() == 6 ? shown : pay;
}

void TIncomePresenter::Setup(const TRunState& run)
{
    SaveOn = false;
    // A page kept open across a switch of the run works in the new one as a page opened in it
    // would: the process is made anew there, with the run's month as its pay and period month.
    // The process is the class the kind's description names, in the run (its agent, its income
    // month as pay and period month).
    if (!Process || run != Run) Process = CreateIncomeProcess(Kind, run.Agent, run.SDYF, run.SDYF, run);
    // Must follow the comparison above, which needs the old run to notice a switch.
    Run = run;
    resetPaging();
    Process->Paged = pagedList();
    OpenMonth();
    Process->Paged = false;
    emitState();
    // Process kinds with SelfCheck that opened without rows are listed once more by a plain
    // search.
    if (Process->SelfCheck() && Rows.isEmpty()) Search();
}

// loadMonth decides the state and may move the process's PeriodMonth; that is why PeriodMonth is
// read only after it. The state then decides whether to list, to offer the import or to tell the
// operator something.
TIncomeMonthState TIncomePresenter::OpenMonth()
{
    const QString month = PayMonth();
    QString message;
    QStringList periods;
    const TIncomeMonthState state = loadMonth(month, periods, message);
    setPeriods(periods, Process->PeriodMonth);
    switch (state) {
    case TIncomeMonthState::OpenEmpty:
        Rows.clear();
        emitReset();
        // The import is offered only by kinds with an import prompt that do not check themselves.
        // Import is virtual, so the kind's own source step opens.
        if (!Process->SelfCheck() && Kind.importPrompt && ConfirmMsgBoxA(GetErrMsgByCode(Codes.emptyAsk, monthText(month))))
            Import();
        break;
    case TIncomeMonthState::OpenRows:
        LoadList();
        // Tests the periods that were loaded, not the member Periods: setPeriods adds the pay
        // month there, so one period with rows could look like two.
        if (periods.size() >= 2)
            InfoMsgBox(GetErrMsgByCode(Codes.periods, JoinMsgParams({monthText(month), periods.join(QStringLiteral("、")),
                                                                     monthText(Period)})));
        else if (Codes.otherPeriod && Period != month)
            InfoMsgBox(GetErrMsgByCode(Codes.otherPeriod,
                                       JoinMsgParams({monthText(month), monthText(Period), monthText(Period)})));
        break;
    case TIncomeMonthState::ZeroRowsAdded:
        LoadList();
        break;
    // The states left over are handled as declared: the rows are listed and the operator is told
    // that the month is closed.
    default:
        LoadList();
        InfoMsgBox(GetErrMsgByCode(Codes.declared, monthText(month)));
        break;
    }
    return state;
}

// For kinds whose period is the pay month itself: an empty period list makes setPeriods offer just
// that month. No import is offered for an empty month.
TIncomeMonthState TIncomePresenter::openOwnMonth()
{
    const QString month = PayMonth();
    QString message;
    const TIncomeMonthState state = Process->LoadMonth(month, month, message);
    setPeriods({}, month);
    if (state == TIncomeMonthState::OpenEmpty) {
        Rows.clear();
        emitReset();
    } else {
        LoadList();
    }
    if (IsDeclaredState(state))
        InfoMsgBox(GetErrMsgByCode(Codes.declared, monthText(month)));
    return state;
}

// Takes over whatever query is open on the process. Without one the grid ends up empty and the
// result is false. Unsaved cell edits are dropped along with the old rows.
bool TIncomePresenter::LoadList()
{
    SaveOn = false;
    Rows.clear();
    bool read = false;
    if (Process->Query->Active()) {
        TProcBar bar(Kind.title, QStringLiteral("数据装载"), false);
        Rows = Process->ListedRows();
        read = true;
        // Closing the query here keeps a later LoadList from reading the same result again.
        Process->Query->Close();
    }
    // Comes before emitReset, so that listeners already see the new total.
    UpdateTaxSum();
    emitReset();
    return read;
}

QString TIncomePresenter::SearchConditionOfCountry(const TIncomeSearch& s, const QString& country,
                                                   TDBParams& params) const
{
    // The class is named on purpose: a plain call would go to the derived override, which calls
    // this method, and the two would recurse without end.
    QString c = TIncomePresenter::BuildSearchCondition(s, params);
    if (!country.isEmpty()) {
        c += QStringLiteral("and gj=:s_gj ");
        params << TDBParam{QStringLiteral("s_gj"), country};
    }
    return c;
}

// Adds a condition for each filled field and puts its value into params, so text and values must
// be used together. The name "李" gives "and xm like :s_xm " with %李% bound to s_xm. A search
// without filled fields gives an empty text.
QString TIncomePresenter::BuildSearchCondition(const TIncomeSearch& s, TDBParams& params) const
{
    // The texts are looked for anywhere in the column, as bound values.
    auto contains = [&params](const char* column, const QString& value) {
        const QString name = QStringLiteral("s_") + QLatin1String(column);
        params << TDBParam{name, QLatin1Char('%') + value + QLatin1Char('%')};
        return QStringLiteral("and %1 like :%2 ").arg(QLatin1String(column), name);
    };
    QString c;
    const QString gh = s.gh.trimmed();
    // The word "无" (none) is not searched for as text but finds the rows with an empty gh.
    if (gh == QStringLiteral("无"))
        c += QStringLiteral("and gh='' ");
    else if (!gh.isEmpty())
        c += contains("gh", gh);
    const QString xm = s.xm.trimmed();
    if (!xm.isEmpty()) c += contains("xm", xm);
    // Put into the text directly, as it is an integer; a negative value means any type.
    if (s.zzlx >= 0) c += QStringLiteral("and zzlx=%1 ").arg(s.zzlx);
    const QString zzhm = s.zzhm.trimmed();
    if (!zzhm.isEmpty()) c += contains("zzhm", zzhm);
    return c;
}

// Starts again at the first page, because the old page number means nothing for another result.
// BuildSearchCondition is virtual, so a kind's extra filter takes part.
void TIncomePresenter::Search(const TIncomeSearch& s)
{
    resetPaging();
    Process->Paged = pagedList();
    TDBParams params;
    const QString condition = BuildSearchCondition(s, params);
    Process->QueryList(PayMonth(), Period, condition, nullptr, QString(), params);
    LoadList();
    Process->Paged = false;
    emitState();
}

// Selecting the period already shown does not query again. The new period is listed with the
// default search, not with the one last typed.
void TIncomePresenter::SelectPeriod(const QString& period)
{
    if (period.size() != 6 || period == Period) return;
    Period = period;
    Search();
}

// Repeats the remembered query with its own parameters, so the pages keep the filter of the last
// search. The page position has to change before the query runs.
void TIncomePresenter::GotoPage(int direction, int value)
{
    if (Process->LastListSql.isEmpty()) return;
    SetDataDivPageProp(Process->PageProp, direction, value, 100, QStringLiteral("id"));
    Process->Paged = pagedList();
    Process->QueryList(QString(), QString(), QString(), nullptr, Process->LastListSql, Process->LastListParams);
    LoadList();
    Process->Paged = false;
    emitState();
}

// Sums over the whole pay month in the database, whatever period, page or filter the grid shows.
void TIncomePresenter::UpdateTaxSum()
{
    // Set first, so that a failed or empty query shows 0.00 and not the previous total.
    TaxSum = QStringLiteral("0.00");
    TADOQuery q;
    if (ExecIncomeSQL(QStringLiteral("select sum(Sjynse) as se from ") + Kind.table +
                          QStringLiteral(" where kjywrbm=:a and Ffyf=:m and cbbz = :c"),
                      q, true,
                      TDBParams{{QStringLiteral("a"), Run.Agent}, {QStringLiteral("m"), Run.SDYF},
                                {QStringLiteral("c"), Run.CBBZ}}) &&
        !q.IsEmpty())
        TaxSum = QString::number(RoundByKind(2, q.FieldByName(QStringLiteral("se")).AsFloat()), 'f', 2);
}

// The flag is cleared whatever the answer, so the same edit is not asked about twice. With a
// focused row of -1 the question still appears but nothing is stored.
void TIncomePresenter::AskSavePending(int code, int focusedRow)
{
    if (!SaveOn) return;
    if (ConfirmMsgBoxA(GetErrMsgByCode(code)) && focusedRow >= 0) SaveRow(focusedRow);
    SaveOn = false;
}

// ---- Rows ------------------------------------------------------------------------------------

bool TIncomePresenter::CellEdited(int rowIndex, int column, const QVariant& value)
{
    if (rowIndex < 0 || rowIndex >= Rows.size() || column < 0 || column >= Kind.columns.size()) return false;
    if (!Editable()) return false;
    // The change is tried on a copy: if CalcRow refuses it, the grid's row has not been altered.
    TIncomeRow row = Rows[rowIndex];
    row.SetValue(Kind.columns[column].field, value);
    QString message;
    bool ok = false;
    // The column's tag tells the calculation which value was typed; its sign is dropped, so tags
    // -12 and 12 mean the same column.
    Process->CalcRow(row, qAbs(Kind.columns[column].tag), message, ok);
    if (!ok) {
        InfoMsgBox(message);
        return false;
    }
    // A message with a successful calculation is only a notice; the edit is kept.
    if (!message.isEmpty()) InfoMsgBox(message);
    Rows[rowIndex] = row;
    // The edit so far lives in the grid only; SaveRow writes it to the database.
    SaveOn = true;
    if (OnRowChanged) OnRowChanged(rowIndex);
    return true;
}

bool TIncomePresenter::SaveRow(int rowIndex)
{
    if (rowIndex < 0 || rowIndex >= Rows.size()) return false;
    // Rows of other kinds may depend on this one. The kind's rules name them, and a non-empty list
    // asks the process to recompute.
    const bool recompute = !Kind.rules().DependentKinds().isEmpty();
    if (Process->UpdateRow(Rows[rowIndex], recompute) != TRowResult::Done) {
        InfoMsgBox(GetErrMsgByCode(6300002));
        return false;
    }
    SaveOn = false;
    UpdateTaxSum();
    emitState();
    return true;
}

// The database comes first and the grid follows only on success. An edited row whose gridRow is
// outside the grid is appended, so what was stored is still shown.
TStoreResult TIncomePresenter::StoreDialogRow(TIncomeRow& row, bool add, int gridRow, QString* error)
{
    const bool recompute = !Kind.rules().DependentKinds().isEmpty();
    const TRowResult r =
        add ? Process->InsertRow(row, recompute, error) : Process->UpdateRow(row, recompute, error);
    if (r != TRowResult::Done) return TStoreResult::NotStored;
    if (add || gridRow < 0 || gridRow >= Rows.size()) {
        Rows.append(row);
        if (OnRowAdded) OnRowAdded(int(Rows.size()) - 1);
    } else {
        Rows[gridRow] = row;
        if (OnRowChanged) OnRowChanged(gridRow);
    }
    UpdateTaxSum();
    emitState();
    return TStoreResult::Stored;
}

// The switch has no default, which lets a compiler warn when a new result gets no case; a value
// outside the enumeration is printed as its number.
std::ostream& operator<<(std::ostream& os, TStoreResult r)
{
    switch (r) {
    case TStoreResult::Stored: return os << "Stored";
    case TStoreResult::NotStored: return os << "NotStored";
    case TStoreResult::RowExists: return os << "RowExists";
    }
    return os << "TStoreResult(" << static_cast<int>(r) << ")";
}

std::ostream& operator<<(std::ostream& os, TIncomePresenter::TMonthTaskRun r)
{
    switch (r) {
    case TIncomePresenter::TMonthTaskRun::Done: return os << "Done";
    case TIncomePresenter::TMonthTaskRun::Failed: return os << "Failed";
    case TIncomePresenter::TMonthTaskRun::Cancelled: return os << "Cancelled";
    }
    return os << "TMonthTaskRun(" << static_cast<int>(r) << ")";
}

// The kind's numbered message is used if it has one, else the sentence is built here;
// deleteManyAsk follows the same rule.
QString TIncomePresenter::deleteOneAsk(const TIncomeRow& r) const
{
    if (Codes.askOne)
        return GetErrMsgByCode(Codes.askOne, JoinMsgParams({IdTypeName(r.IdType()), r.IdNumber().trimmed()}));
    return QStringLiteral("确认要删除纳税人[") + IdTypeName(r.IdType()) + QStringLiteral(" 号码为： ") +
           r.IdNumber().trimmed() + QStringLiteral("] 本月的") + Subject() + QStringLiteral("吗？");
}

QString TIncomePresenter::deleteManyAsk(int n) const
{
    if (Codes.askMany) return GetErrMsgByCode(Codes.askMany, QString::number(n));
    return QStringLiteral("确认要删除选择的[%1]位纳税人本月的").arg(n) + Subject() + QStringLiteral("吗？");
}

// The partial case is tested first, so one selected row that could not be deleted is reported as 1
// selected, 0 deleted, and never as a success.
void TIncomePresenter::reportDeleted(int selected, int deleted, const TIncomeRow& first) const
{
    if (deleted < selected)
        InfoMsgBox(GetErrMsgByCode(Codes.deletedSome, JoinMsgParams({QString::number(selected), QString::number(deleted)})));
    else if (selected == 1 && Codes.doneOne)
        InfoMsgBox(GetErrMsgByCode(Codes.doneOne, JoinMsgParams({IdTypeName(first.IdType()), first.IdNumber().trimmed()})));
    else if (selected == 1)
        InfoMsgBox(QStringLiteral("您选择的纳税人[%1 号码为： %2]本月的").arg(IdTypeName(first.IdType()), first.IdNumber()) +
                   Subject() + QStringLiteral("数据已经删除成功！"));
    else
        InfoMsgBox(GetErrMsgByCode(Codes.deletedMany, QString::number(deleted)));
}

int TIncomePresenter::DeleteRows(const QList<int>& selection)
{
    QList<int> rows;
    for (int i : selection)
        if (i >= 0 && i < Rows.size() && !rows.contains(i)) rows << i;
    // Ascending order is needed for the removal further down, which runs from the end of the list.
    std::sort(rows.begin(), rows.end());
    if (rows.isEmpty()) {
        InfoMsgBox(Codes.noSelection ? GetErrMsgByCode(Codes.noSelection)
                                     : QStringLiteral("请选择要删除的") + Subject() + QStringLiteral("数据！"));
        return 0;
    }
    // Rows of a declared month stay: the database would take the delete, the declaration not.
    if (!Editable()) {
        InfoMsgBox(GetErrMsgByCode(Codes.declared, monthText(PayMonth())));
        return 0;
    }
    const QString ask = rows.size() == 1 ? deleteOneAsk(Rows[rows.first()]) : deleteManyAsk(int(rows.size()));
    if (!ConfirmMsgBoxA(ask)) return 0;
    // Copied before the rows go, as the closing report still names this person.
    const TIncomeRow first = Rows[rows.first()];
    QList<int> deleted;
    // Rows are deleted one at a time; a failure does not stop the rest and shows up as a smaller
    // count in the report.
    for (int i : rows)
        if (Process->DeleteRow(Rows[i]) == TRowResult::Done) deleted << i;
    // From the last to the first: with {1, 3}, taking out 3 leaves index 1 valid, while the other
    // order would shift row 3 to 2. The listener gets the old indexes after Rows has already
    // shrunk.
    for (int k = int(deleted.size()) - 1; k >= 0; --k) Rows.removeAt(deleted[k]);
    if (!deleted.isEmpty() && OnRowsRemoved) OnRowsRemoved(deleted);
    // Kept in step by hand because the list is not queried again; it does not go below 0.
    Process->PageProp.RecordCount = qMax(0, Process->PageProp.RecordCount - int(deleted.size()));
    reportDeleted(int(rows.size()), int(deleted.size()), first);
    Log(QStringLiteral("删除%1条").arg(deleted.size()) + monthText(Period) + QStringLiteral("数据记录！"));
    UpdateTaxSum();
    emitState();
    return int(deleted.size());
}

// Clears the shown period of the pay month. The process is asked first whether it may be done and
// how many rows it concerns, so that the question can name the number. On failure the grid keeps
// its rows.
bool TIncomePresenter::ClearMonth()
{
    if (!Editable()) {
        InfoMsgBox(GetErrMsgByCode(Codes.clearClosed));
        return false;
    }
    const QString month = PayMonth();
    int count = 0;
    QString message;
    if (Process->CheckDeleteMonth(month, Period, count, message) == TDeleteCheck::Refused) {
        InfoMsgBox(message);
        return false;
    }
    QString ask = GetErrMsgByCode(Codes.clearAsk, monthText(Period));
    // The period goes in through the message's parameter; the count has a placeholder of its own,
    // which is filled in here.
    ask.replace(QStringLiteral("%d"), QString::number(count));
    if (!ConfirmMsgBoxA(ask)) return false;
    bool done = false;
    if (Process->DeleteMonth(month, Period, QString(), &message) != TRowResult::Done) {
        message = GetErrMsgByCode(Codes.clearFailed, monthText(Period));
        Log(QStringLiteral("删除") + monthText(Period) + QStringLiteral("整月记录失败！"));
    } else {
        message = GetErrMsgByCode(Codes.clearDone, monthText(Period));
        message.replace(QStringLiteral("%d"), QString::number(count));
        Rows.clear();
        Process->PageProp = TDataDivPageProp();
        Process->PageProp.CurrentPage = 0;
        Log(QStringLiteral("删除") + monthText(Period) + QStringLiteral("整月记录成功！"));
        done = true;
    }
    InfoMsgBox(message);
    UpdateTaxSum();
    emitReset();
    return done;
}

// Each row is changed, calculated and stored by itself. A row that fails is left as it was and
// noted with its person, while the others stay stored; true means that no row was refused.
bool TIncomePresenter::EditColumn(const TEditColRec& rec, const QList<int>& selection)
{
    if (rec.ColIndex == 0 || Rows.isEmpty()) return false;
    // The whole column of a paged list is every row of the list query, not the page shown: those
    // rows are read apart, and the shown page is read again afterwards.
    const bool allPages = selection.isEmpty() && pagedList() && !Process->LastListSql.isEmpty() &&
                          Process->PageProp.PageCount > 1;
    QList<TIncomeRow> listed;
    if (allPages) {
        const bool paged = Process->Paged;
        Process->Paged = false;
        const bool read =
            Process->QueryList(QString(), QString(), QString(), nullptr, Process->LastListSql, Process->LastListParams);
        // Restored before the result is examined, so the early return leaves the paging flag as it
        // was found.
        Process->Paged = paged;
        if (!read) {
            InfoMsgBox(GetErrMsgByCode(6300002));
            return false;
        }
        listed = Process->ListedRows();
        Process->Query->Close();
    }
    // From here on one loop serves both cases: row numbers refer to the rows read apart or to the
    // grid, whichever target is.
    QList<TIncomeRow>& target = allPages ? listed : Rows;
    QList<int> rows = selection;
    if (rows.isEmpty())
        for (int i = 0; i < target.size(); ++i) rows << i;
    bool dependants = !Kind.rules().DependentKinds().isEmpty();
    if (Kind.columnEditAsksMonth) {
        bool blocking = false, hasRows = false;
        // Of the three answers only dependants is used below; it replaces the value taken from the
        // kind's rules.
        Business().CheckMonthData(Kind.kindNo, Process->AgentCode, PayMonth(), Period, blocking, dependants, hasRows);
    }
    QStringList messages;
    {
        TProcBar bar(Kind.title, QStringLiteral("编辑整列数据"));
        bar.SetRange(int(rows.size()), 0);
        for (int k = 0; k < rows.size(); ++k) {
            const int i = rows[k];
            if (i < 0 || i >= target.size()) continue;
            bar.ShowStep(QStringLiteral("修改指定列及相关数据...[%1/%2]").arg(k + 1).arg(rows.size()), k + 1);
            // A copy again, so a refused step does not leave a half-changed row in target.
            TIncomeRow row = target[i];
            const QChar sep(0x01);
            const QString label = GetErrMsgByCode(6301043, QString::number(k + 1) + sep + IdTypeName(row.IdType()) + sep +
                                                               row.IdNumber());
            double old = 0;
            QString message;
            if (!Kind.rules().ColumnEdit(Business(), row, rec, old, message)) {
                messages << label + QStringLiteral("：") + message;
                continue;
            }
            bool ok = false;
            Process->CalcRow(row, rec.ColIndex == 0 ? 1 : rec.ColIndex, message, ok);
            if (!ok) {
                messages << label + QStringLiteral("：") + message;
                continue;
            }
            if (Process->UpdateRow(row, dependants) != TRowResult::Done) {
                messages << label + QStringLiteral("：") + GetErrMsgByCode(6300002);
                continue;
            }
            // Happens only after the row was stored, so target does not run ahead of the database.
            target[i] = row;
            if (!allPages && OnRowChanged) OnRowChanged(i);
        }
    }
    // The edited rows were a separate list; reading the page again brings the stored values into
    // the grid. The page number is at least 1.
    if (allPages) GotoPage(ddGoto, qMax(1, Process->PageProp.CurrentPage));
    if (!messages.isEmpty())
        ShowIncomeMsgList(Kind.title, GetErrMsgByCode(6300028, rec.ColCaption), GetErrMsgByCode(6300029), messages);
    Log(QStringLiteral("编辑") + monthText(Period) + QStringLiteral("整列记录！"));
    UpdateTaxSum();
    emitState();
    return messages.isEmpty();
}

// ---- Files -----------------------------------------------------------------------------------

TRec_Btxx TIncomePresenter::FileHeader(const QString& month) const
{
    TRec_Btxx h;
    TAgentInfoRec agent;
    Business().GetAgentInfo(agent);
    h.KJYWRBM = Process->AgentCode;
    h.KJYWRMC = agent.Name;
    h.SWDJZH = agent.NSRSBH;
    h.FFYF = month;
    h.SBRQ = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    h.WJLX = Kind.headerKind;
    h.FILEVERSION = QStringLiteral("1.00");
    return h;
}

const QString TIncomePresenter::kRunCancelled = QStringLiteral("操作已取消，本月数据保持不变。");

// Runs one task under a progress window that can be cancelled, and tells a cancel from a failure.
// The task and its list are local and refer to each other, so the run must be over before this
// method returns.
TIncomePresenter::TMonthTaskRun TIncomePresenter::RunMonthTask(const QString& name, TRec_Import* rec,
                                                               f_MultitaskProgress::TProgressRunEvent event,
                                                               QString* error)
{
    f_MultitaskProgress::TTaskList list;
    list.bCanCancel = true;
    // The task's own transaction nests in this one, which commits only when the run was not
    // cancelled: a cancel confirmed while the task ran takes everything it wrote back.
    f_MultitaskProgress::TTask task(name, rec, [&list, event](void* p, TProgressText& m, TProgressPos& pos) {
        TDBTransaction outer;
        if (!outer.Started()) return false;
        const bool ok = event(p, m, pos);
        // Cancelling is checked after the work and before the commit; that is the last moment at
        // which everything can still be undone.
        if (!ok || list.IsCancelled()) return false;
        return outer.Commit();
    });
    list.AddTask(&task);
    DoMultiTaskProgress(&list, name, QStringLiteral("正在生成"));
    if (error) *error = list.sError;
    if (list.IsCancelled()) return TMonthTaskRun::Cancelled;
    // Exactly one task was added, so success means no failed task and a count of one.
    return list.iFailedTask < 0 && list.iDoneCount == 1 ? TMonthTaskRun::Done : TMonthTaskRun::Failed;
}

// The pay month serves as its own period. The period list stays empty, and setPeriods then
// supplies the pay month.
TIncomeMonthState TIncomePresenter::loadMonth(const QString& month, QStringList& periods, QString& message)
{
    (void)periods;
    return Process->LoadMonth(month, month, message);
}

void TIncomePresenter::Import()
{
    ImportPlainFile();
}

void TIncomePresenter::ImportPlainFile()
{
    if (!Editable()) {
        InfoMsgBox(GetErrMsgByCode(Codes.importClosed, monthText(PayMonth())));
        return;
    }
    const QString title = Codes.importTitle ? GetErrMsgByCode(Codes.importTitle)
                                            : QStringLiteral("导入") + Subject() + QStringLiteral("数据");
    // the chooser offers what ImportFromFile takes: text files and workbooks
    const QString file = ChooseOpenFile(nullptr, GetImportFileFilter(), gsAppPath, title);
    if (file.isEmpty()) return;
    // The empty target marks a straight import: ImportFromFile then asks for the column mapping
    // and takes the period from the file.
    ImportFromFile(PayMonth(), QString(), file);
}

// Does nothing for most of the family; a kind that completes a file import with zero rows
// overrides it. Only the wizard's path calls it.
void TIncomePresenter::AddZeroRowsAfterImport(const QString& month, const QString& target)
{
    (void)month;
    (void)target;
}

// An empty target means a straight import, a filled one the wizard's. Both check the file, load
// the saved column mapping and let the process import; they differ in who names the period and in
// how the result is listed.
void TIncomePresenter::ImportFromFile(const QString& month, QString target, const QString& file)
{
    if (file.trimmed().isEmpty() || !QFileInfo::exists(file)) {
        InfoMsgBox(GetErrMsgByCode(Codes.fileMissing));
        return;
    }
    // What the import reads: text files and workbooks (.xls and .xlsx alike).
    const QString ext = QFileInfo(file).suffix().toLower();
    if (ext != QLatin1String("txt") && ext != QLatin1String("xls") && ext != QLatin1String("xlsx")) {
        InfoMsgBox(GetErrMsgByCode(Codes.fileType));
        return;
    }
    // Both workbook extensions share one mode, while text files have a mapping rule of their own.
    const int mode = ext == QLatin1String("txt") ? fmText : fmExcel;
    // A straight import first takes the file's column mapping from the operator.
    const bool straight = target.isEmpty();
    if (straight && !(mode == fmText ? ShowImportConfig(Title(), GetErrMsgByCode(Codes.importText), Kind.ruleKey, file)
                                     : ShowImportExcel(Title(), GetErrMsgByCode(6303070), Kind.ruleKey, file)))
        return;
    TDrGZSZ rule;
    const QString mapping = mode == fmText ? rule.LoadTextRule(Kind.ruleKey) : rule.LoadExcelRule(Kind.ruleKey);
    TRec_Btxx header = FileHeader(month);
    // A straight import of a kind without a file type of its own checks the file against its category.
    if (straight && header.WJLX.isEmpty()) header.WJLX = QString::number(Kind.category);
    QStringList messages;
    QString message;
    QString period = target;
    // period goes in as the target and may come back as the period found in the file, which the
    // code below checks by its length of six.
    const TIncomeImportResult r = Process->ImportFile(file, header, mode, mapping, messages, message, period, true);
    // The period the log names: a straight import's the one the file held (else the pay month), the
    // wizard's its target.
    const QString shown = monthText(straight ? (period.size() == 6 ? period : month) : target);
    switch (r) {
    // The collected row messages are listed; if there are none, the single message takes their
    // place, so the window is not empty.
    case TIncomeImportResult::Stopped: {
        const QString caption = Codes.importErrors ? GetErrMsgByCode(Codes.importErrors, monthText(month))
                                                   : QStringLiteral("导入") + monthText(month) + QStringLiteral("的") +
                                                         Subject() + QStringLiteral("数据");
        ShowIncomeMsgList(Title(), caption, GetErrMsgByCode(Codes.importErrorsTitle),
                          messages.isEmpty() ? QStringList{message} : messages);
        Log(QStringLiteral("外部数据导入") + shown + QStringLiteral("信息失败！"));
        break;
    }
    case TIncomeImportResult::UserStopped:
        if (!message.isEmpty()) InfoMsgBox(message);
        break;
    case TIncomeImportResult::NoValidRow:
        Log(QStringLiteral("外部数据导入") + shown + QStringLiteral("信息失败！"));
        break;
    case TIncomeImportResult::AllImported:
    case TIncomeImportResult::SomeImported:
        if (straight) {
            Process->QueryList(month, period.size() == 6 ? period : month);
            LoadList();
            if (!message.isEmpty()) InfoMsgBox(message);
        } else {
            if (!message.isEmpty()) InfoMsgBox(message);
            // The file's own period wins over the target chosen in the wizard; the shown period is
            // the last resort.
            if (period.size() == 6) target = period;
            if (target.size() != 6) target = Period;
            // Must come before the listing below, or the added rows would be missing from the
            // grid.
            AddZeroRowsAfterImport(month, target);
            Period = target;
            showPeriodFromStart(month, target);
        }
        Log(QStringLiteral("外部数据导入") + (straight ? shown : monthText(target)) + QStringLiteral("信息成功！"));
        break;
    default:
        break;
    }
    // The wizard's callers refresh the total and the state themselves when they end.
    if (straight) {
        UpdateTaxSum();
        emitState();
    }
}

// With all set the process exports the pay month by itself; otherwise the rows now in the grid are
// written. An empty grid stops both.
void TIncomePresenter::Export(bool all, QString file)
{
    if (Rows.isEmpty()) {
        InfoMsgBox(GetErrMsgByCode(Codes.exportEmpty));
        return;
    }
    // A kind without a header type has no export file and leaves without a message.
    if (Kind.headerKind.isEmpty()) return;
    if (file.isEmpty())
        file = ChooseSaveFile(nullptr, QStringLiteral("文本文件(*.txt)|*.txt"), gsAppPath,
                              Codes.exportTitle ? GetErrMsgByCode(Codes.exportTitle) : QString());
    if (file.isEmpty()) return;
    // Appended, not exchanged: "wages.xls" becomes "wages.xls.txt", while "wages.TXT" stays as it
    // is.
    if (QFileInfo(file).suffix().toLower() != QLatin1String("txt")) file += QStringLiteral(".txt");
    if (!ConfirmExportFile(file)) return;
    const TRec_Btxx header = FileHeader(PayMonth());
    QString error, message;
    const TExportResult r = all ? Process->ExportAll(PayMonth(), file, header, fmText, message)
                                : Process->ExportFile(Rows, file, header, fmText, error, message);
    if (r == TExportResult::Written) {
        if (!message.isEmpty()) InfoMsgBox(message);
        Log(QStringLiteral("导出") + monthText(PayMonth()) + QStringLiteral("信息成功！"));
    } else {
        // Exporting everything returns no separate error text, so its message is shown in that
        // case.
        InfoMsgBox(error.isEmpty() ? message : error);
        Log(QStringLiteral("导出") + monthText(PayMonth()) + QStringLiteral("信息失败！"));
    }
}

QStringList TIncomePresenter::ReportParams() const
{
    // The month is cut from six digits: 202403 gives year=2024 and month=03.
    return {QStringLiteral("kjywrbm=") + Run.Agent, QStringLiteral("year=") + Run.SDYF.left(4),
            QStringLiteral("month=") + Run.SDYF.mid(4, 2), QStringLiteral("nsrsbh=") + gsCurrentEnterpriseSwdjzh,
            QStringLiteral("kjywrmc=") + gsCurrentEnterpriseName};
}

// Repeats the list query into a query of its own, so the one used for the grid is not disturbed.
// messageOut receives the text also when it is not shown here.
bool TIncomePresenter::Print(QString* messageOut)
{
    // The rows of the list query, every page, the ID type shown by its name.
    QString sql = Process->LastListSql.trimmed();
    // Nothing has been listed yet, so the list query is run once to have its text remembered.
    if (sql.isEmpty()) {
        Process->QueryList(PayMonth(), Period);
        sql = Process->LastListSql.trimmed();
    }
    TADOQuery q;
    TReportData data;
    if (!sql.isEmpty() &&
        Process->QueryList(QString(), QString(), QString(), &q, sql, Process->LastListParams)) {
        data.Fields = q.FieldNames();
        const int zzlx = data.FieldIndex(QStringLiteral("zzlx"));
        for (q.First(); !q.Eof(); q.Next()) {
            QStringList row;
            for (int i = 0; i < q.FieldCount(); ++i) row << q.Fields(i).AsString();
            if (zzlx >= 0) row[zzlx] = IdTypeName(row[zzlx].toInt());
            // Shown as the whole income, as the grid shows it.
            if (Process->SelfCheck()) {
                const int inc = data.FieldIndex(Kind.incomeColumn), dec = data.FieldIndex(QStringLiteral("YSBSRE"));
                // With 5000.00 in the income column and 1200.00 in YSBSRE the report shows
                // 6200.00. If either column is missing the row stays as read.
                if (inc >= 0 && dec >= 0) row[inc] = QString::number(row[inc].toDouble() + row[dec].toDouble(), 'f', 2);
            }
            data.Rows << row;
        }
    }
    QString message;
    const QString report = QString(Kind.report).replace(QLatin1Char('\\'), QLatin1Char('/'));
    const bool ok = PrintReport(gsAppPath + QStringLiteral("Taxreport.rav"), gsAppPath + report,
                                gsAppPath + QStringLiteral("RarAzuzoziz.ini"), true, false, ModuleAppHandle(),
                                data, ReportParams(), message);
    // The missing report component is not announced here; the caller can recognise it from
    // messageOut and the result.
    if (!ok && message != kReportComponentError && !message.isEmpty()) InfoMsgBox(message);
    if (messageOut) *messageOut = message;
    return ok;
}

namespace {

// The help anchor of a kind's column by its absolute tag (TIncomeKindDesc::helpAnchors). The
// identity columns (101-104: 3, the period 105-106: 4) are the same for every kind; a tag not
// listed leaves the help page as it is.
int HelpAnchor(const TIncomeKindDesc& kind, int tag)
{
    if (tag >= 101 && tag <= 104) return 3;
    if (tag == 105 || tag == 106) return 4;
    // Items have the form range=anchor, separated by spaces, and the equals sign must be there. In
    // "1-5=6 8=7" tag 3 gives 6 and tag 8 gives 7, since a single number is both ends of its
    // range. The first match wins.
    for (const QString& item : kind.helpAnchors.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList kv = item.split(QLatin1Char('='));
        const QStringList range = kv[0].split(QLatin1Char('-'));
        if (tag >= range.first().toInt() && tag <= range.last().toInt()) return kv[1].toInt();
    }
    return 0;
}

}  // namespace

// Mode 1 leads to anchor 2 whatever the tag. Otherwise the tag's sign is ignored, and an empty
// result tells the caller to leave the help page unchanged.
QString TIncomePresenter::HelpPage(int tag, int mode) const
{
    const int n = mode == 1 ? 2 : HelpAnchor(Kind, qAbs(tag));
    if (n == 0) return QString();
    return Kind.helpPage + QStringLiteral(".htm#capacity_attachment%1").arg(n);
}
