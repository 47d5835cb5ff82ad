// The foreigners' wage page without its widgets: the month opened by the periods its rows really
// hold, the country in the search, import through the wizard's source step (the copy of an
// entered month always row by row, zero rows in the progress window only for more than a
// hundred persons), the month cleared and persons deleted on the shown period.
#include "c_income_foreign_presenter.h"

#include "IncomeHelpers.h"
#include "IncomeSQL.h"
#include "Palvere.h"
#include "c_consterror.h"
#include "f_DateUtils.h"
#include "f_MathUtils.h"
#include "c_income_foreign.h"
#include "f_BusinFunc.h"
#include "f_MultitaskProgress.h"
#include "f_import_config.h"
#include "f_income_data.h"
#include "f_income_promt.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <cmath>

// Process, and with it Foreign(), exists only after Setup; the lookups below test for that, while
// loadMonth, Import and DeleteRows count on a page already set up.
TIncomeForeignPresenter::TIncomeForeignPresenter(const TIncomeKindDesc& kind) : TIncomePresenter(kind) {}

// Works on a copy, so the grid's own row is untouched until a caller assigns the result. An index
// outside Rows starts from an empty row of this kind instead of failing.
TIncomeRow TIncomeForeignPresenter::DetailedRow(int i) const
{
    TIncomeRow row = Rows.value(i, TIncomeRow(Kind));
    if (TIncomeForeignOps* p = Foreign()) p->ReadRow(row, 1);
    return row;
}

// Falls back to the code itself when the page has no process or dictionary yet, or when the
// dictionary has no name for it, so a cell is not left blank by a missing entry.
QString TIncomeForeignPresenter::CountryName(const QString& code) const
{
    if (!Process || !Business().Countries) return code;
    const QString n = Business().Countries->GetMC(code.trimmed());
    return n.isEmpty() ? code : n;
}

// Unlike CountryName, a missing dictionary or a negative code gives an empty text, not the code.
QString TIncomeForeignPresenter::FormulaName(int code) const
{
    if (!Process || !Business().Formulas || code < 0) return QString();
    return Business().Formulas->GetMC(QString::number(code));
}

// OpenMonth hands the periods back as one text joined by "、"; "202402、202403" becomes two entries.
// Empty parts are skipped, so an empty text gives an empty list and not a list with one empty
// period.
TIncomeMonthState TIncomeForeignPresenter::loadMonth(const QString& month, QStringList& periods, QString& message)
{
    QString list;
    const TIncomeMonthState state = Foreign()->OpenMonth(month, list, message);
    periods = list.split(QStringLiteral("、"), Qt::SkipEmptyParts);
    return state;
}

QString TIncomeForeignPresenter::BuildSearchCondition(const TIncomeSearch& s, TDBParams& params) const
{
    return SearchConditionOfCountry(s, Country, params);
}

// Asks for a source and a target period, lets importSourceAllowed veto the choice, then runs one
// of three ways: "1" copies an entered month, "2" reads a file, "3" generates zero rows. Rows are
// listed anew by endMonthTask or ImportFromFile, not here.
void TIncomeForeignPresenter::Import()
{
    if (!Editable()) {
        InfoMsgBox(GetErrMsgByCode(Codes.importClosed));
        return;
    }
    TIncomeForeignOps* p = Foreign();
    const QString month = PayMonth();
    const QString shown = Period;
    QString declared;
    p->GetDeclaredMonths(month, declared);
    QString source, fileOrMonth;
    // Goes in as the shown period's text and is read back below as the operator's choice.
    QString chosen = monthText(shown);
    ShowImportPrompt(Run, Kind.title,
                     GetErrMsgByCode(6304021, DateToIso(YMFirstDate(shown)) + QStringLiteral(" 至 ") + DateToIso(YMLastDate(shown))),
                     QStringLiteral("发放月份：") + monthText(shown), QStringList{monthText(shown)},
                     declared.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts), source,
                     fileOrMonth, chosen);
    // Text that does not turn into a six-digit month falls back to the shown period, so target is
    // never a half-read month.
    const QString target = ChnTextToYM(chosen).size() == 6 ? ChnTextToYM(chosen) : shown;
    // The tax total is read again only while the month is undeclared; the page's state is
    // announced in either case.
    auto done = [&] {
        if (Process->IsMonthUndeclared(month)) UpdateTaxSum();
        emitState();
    };
    // No source was picked, so nothing is written and only the totals and the state are refreshed.
    if (source.isEmpty() || source == QLatin1String("0")) {
        done();
        return;
    }
    // A refusal has already been explained to the operator and nothing was written, so the closing
    // refresh is left out.
    if (!importSourceAllowed(source, target == shown, month)) return;
    // The end of a copy or a generation: a cancel is said; a done one shows its period.
    const auto ended = [&](TMonthTaskWork work) { return TMonthTaskEnd{.work = work, .month = month, .target = target}; };
    const QString task = QStringLiteral("生成外籍人员正常工资薪金数据");
    if (source == QLatin1String("1")) {
        TRec_Import rec = monthTaskRecord(month, target, ChnTextToYM(fileOrMonth));
        QString error;
        const TMonthTaskRun run = RunMonthTask(task, &rec, [p](void* v, TProgressText& m, TProgressPos& pos) {
            return p->CopyFromMonthTask(v, m, pos);
        }, &error);
        // The operator learns why nothing was copied.
        QString why = rec.Msg.isEmpty() ? error : rec.Msg;
        // Used only when neither the task's record nor the progress run gave a reason.
        if (why.isEmpty()) why = QStringLiteral("从已录入月份导入数据失败！");
        // The record alone is not enough: its Result may be 0 although the surrounding transaction
        // was cancelled or did not commit. endMonthTask therefore looks at run as well.
        endMonthTask(ended(mwCopy), run, rec.Result == 0, why,
                     GetErrMsgByCode(Codes.copyDone, JoinMsgParams({rec.SourceYM, target})));
    } else if (source == QLatin1String("2")) {
        // The target is not empty here, which is what makes ImportFromFile take the wizard's path
        // instead of asking for a column mapping.
        ImportFromFile(month, target, fileOrMonth);
    } else if (source == QLatin1String("3")) {
        TRec_Import rec = monthTaskRecord(month, target);
        // Stays Done on the direct path below, where no progress window runs, so that the outcome
        // rests on rec.Result alone.
        TMonthTaskRun run = TMonthTaskRun::Done;
        if (p->HasManyZeroRows(month, target)) {
            run = RunMonthTask(task, &rec, [p](void* v, TProgressText& m, TProgressPos& pos) {
                return p->GenerateZeroRows(v, m, pos);
            });
        } else {
            TProgressText text;
            TProgressPos pos{0};
            p->GenerateZeroRows(&rec, text, pos);
        }
        endMonthTask(ended(mwZeroRows), run, rec.Result == 0, GetErrMsgByCode(Codes.zeroFailed),
                     GetErrMsgByCode(Codes.zeroDone, target));
    }
    done();
}

// ImportFromFile calls this before it lists the period, so the rows added here appear in that
// listing. The result window opens only when rows were really added.
void TIncomeForeignPresenter::AddZeroRowsAfterImport(const QString& month, const QString& target)
{
    if (Foreign()->AddZeroRows(month, target) == TZeroRowsResult::Added)
        ShowIncomeResultList(Kind.title, GetErrMsgByCode(6304017), QString(),
                             GetErrMsgByCode(6304018, DateToIso(YMFirstDate(target)) + QStringLiteral(" 至 ") +
                                                          DateToIso(YMLastDate(target))),
                             QString());
}

// Works by person, not by row. With rows 0 and 2 belonging to one person, selecting row 0 alone
// deletes once and takes both rows from the grid. The result counts grid rows, not persons.
int TIncomeForeignPresenter::DeleteRows(const QList<int>& selection)
{
    // Indexes outside the grid and repeated ones are dropped first, so Rows can be indexed freely
    // below.
    QList<int> rows;
    for (int i : selection)
        if (i >= 0 && i < Rows.size() && !rows.contains(i)) rows << i;
    if (rows.isEmpty()) return 0;
    if (!Editable()) {
        InfoMsgBox(GetErrMsgByCode(Codes.clearClosed));
        return 0;
    }
    if (!ConfirmMsgBoxA(QStringLiteral("确定要删除吗？"))) return 0;
    // One delete per person; the grid loses the rows of the persons whose rows went.
    QSet<QString> tried, deletedPersons;
    bool failed = false;
    for (int i : rows) {
        const TIncomeRow& r = Rows[i];
        // ID type and number together name the person; the same key is built again below to find
        // that person's rows, so both places must stay alike.
        const QString person = QString::number(r.IdType()) + QLatin1Char('|') + r.IdNumber();
        // A person already tried is skipped even after a failure, so several selected rows of one
        // person lead to a single attempt.
        if (tried.contains(person)) continue;
        tried.insert(person);
        if (Foreign()->DeleteTaxpayerRows(Process->AgentCode, PayMonth(), r.IdType(), r.IdNumber()))
            deletedPersons.insert(person);
        else
            failed = true;
    }
    QList<int> removed;
    for (int i = 0; i < Rows.size(); ++i)
        if (deletedPersons.contains(QString::number(Rows[i].IdType()) + QLatin1Char('|') + Rows[i].IdNumber())) removed << i;
    // Removing from the end keeps the smaller indexes valid. The listener then receives the
    // indexes as they were before the removal.
    for (int k = int(removed.size()) - 1; k >= 0; --k) Rows.removeAt(removed[k]);
    if (!removed.isEmpty() && OnRowsRemoved) OnRowsRemoved(removed);
    Process->PageProp.RecordCount = qMax(0, Process->PageProp.RecordCount - int(removed.size()));
    if (failed) {
        QString text = GetErrMsgByCode(Codes.clearFailed);
        text.replace(QStringLiteral("%s"), monthText(Period));
        InfoMsgBox(text);
    } else {
        InfoMsgBox(QStringLiteral("删除成功！"));
    }
    UpdateTaxSum();
    emitState();
    return int(removed.size());
}

// An empty selection means the whole column. The detailed rows must be in place before the
// family's method runs, because that method edits and stores what it finds in Rows.
bool TIncomeForeignPresenter::EditColumn(const TEditColRec& rec, const QList<int>& rows)
{
    // The grid's rows carry no currency entries; the update rewrites a row's entries from its lists.
    if (rows.isEmpty())
        for (int i = 0; i < Rows.size(); ++i) Rows[i] = DetailedRow(i);
    else
        for (int i : rows)
            if (i >= 0 && i < Rows.size()) Rows[i] = DetailedRow(i);
    return TIncomePresenter::EditColumn(rec, rows);
}
