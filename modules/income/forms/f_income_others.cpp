// The list page and the edit dialog of the one-off kinds (0107 to 0111); the special industries'
// year (f_income_year.cpp) builds on both.
#include "f_income_others.h"

#include "IncomeHelpers.h"
#include "IncomeSQL.h"
#include "IncomeUiHelpers.h"
#include "Palvere.h"
#include "Tessel.h"
#include "TesselTreeList.h"
#include "Vashel.h"
#include "c_consterror.h"
#include "c_income_others.h"
#include "f_BusinFunc.h"
#include "f_DateUtils.h"
#include "f_GlobalDefine.h"

#include <QAction>
#include <QDate>
#include <QDateEdit>
#include <QGridLayout>
#include <QVBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QToolButton>

namespace {

// Empty parts are dropped, so doubled or trailing blanks do no harm and an empty list yields no
// names at all, not one empty name.
QStringList fields(const QString& spaced)
{
    return spaced.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Matches whole names and respects case: in a list "SLX GH" the field "SL" is not found, which a
// plain substring search would get wrong.
bool inList(const char* spaced, const QString& field)
{
    return fields(QString::fromLatin1(spaced)).contains(field);
}

const QString kNoRate = QStringLiteral("项目[税率]不能为0，不能保存！");

}  // namespace

// ---- Page ------------------------------------------------------------------------------------------

Tfrm_income_other::Tfrm_income_other(const TIncomeKindDesc& kind, QWidget* parent)
    : Tfrm_income_other(kind, new TIncomeOncePresenter(kind), parent)
{
}

// Ownership of the raw pointer passes to the base's unique_ptr, so the caller must not delete it.
// The pointer is taken by its own type because once_ needs that type, while the base keeps it as a
// plain TIncomePresenter.
Tfrm_income_other::Tfrm_income_other(const TIncomeKindDesc& kind, TIncomeOncePresenter* presenter, QWidget* parent)
    : Tfrm_income_list(kind, std::unique_ptr<TIncomePresenter>(presenter), parent), once_(*presenter)
{
    // One month, no paging, no clearing of the month, an export without its drop-down.
    for (QWidget* w : {static_cast<QWidget*>(sbtnFirst), static_cast<QWidget*>(sbtnPrevious),
                       static_cast<QWidget*>(sbtnNext), static_cast<QWidget*>(sbtnLast), static_cast<QWidget*>(Label5),
                       static_cast<QWidget*>(lblText)})
        w->hide();
    // With the menu gone and DelayedPopup set, a click on the button triggers the export action
    // itself instead of opening a list.
    if (auto* exp = qobject_cast<QToolButton*>(ModuleToolbar()->widgetForAction(ActExport))) {
        exp->setMenu(nullptr);
        exp->setPopupMode(QToolButton::DelayedPopup);
    }
    // The callback set so far is kept and called first. adjustToolbar must come after it, so that
    // this page's choice of buttons has the last word at each state change.
    auto state = Presenter->OnStateChanged;
    Presenter->OnStateChanged = [this, state] {
        if (state) state();
        adjustToolbar();
    };
}

std::unique_ptr<Tfrm_income_edit> Tfrm_income_other::CreateEdit(bool add, bool editable)
{
    return std::make_unique<Tfrm_income_other_edit>(*this, add, editable);
}

// Sets the buttons from the run and the kind. In a self-check run (CBBZ 2) import and export are
// both hidden; a kind without a headerKind has no export in any run.
void Tfrm_income_other::adjustToolbar()
{
    QToolBar* tb = ModuleToolbar();
    // Switches the action and its button on the bar together; widgetForAction returns null for an
    // action that isn't on the bar, hence the test.
    auto show = [tb](QAction* a, bool on) {
        a->setVisible(on);
        if (QWidget* w = tb->widgetForAction(a)) w->setVisible(on);
    };
    const bool selfCheck = Presenter->Run.CBBZ == 2;
    show(ActAdd, true);
    show(ActDeleteRows, true);
    // Hidden and disabled: a disabled action can't be triggered by a shortcut either.
    // ExecuteAction drops the Delete action as well, so clearing the month is blocked at both
    // places.
    ActDelete->setVisible(false);
    ActDelete->setEnabled(false);
    show(ActImport, !selfCheck);
    show(ActExport, !selfCheck && !Kind.headerKind.isEmpty());
    if (Kind.headerKind.isEmpty()) ActExport->setEnabled(false);
}

// Filters the actions before the family's handling: a case that returns ends the action here, one
// that breaks goes on to Tfrm_income_list.
void Tfrm_income_other::ExecuteAction(TPageAction action)
{
    switch (action) {
    case TPageAction::Import:
        Once().Import();
        return;
    case TPageAction::Delete:   // these pages clear no month
        return;
    case TPageAction::Export:
        if (Kind.headerKind.isEmpty()) return;
        break;
    case TPageAction::Close:
        // RowWithoutRate gives a row's position, or a negative number when no row lacks its rate.
        // While there is one, the action stops here and the page stays open.
        if (Kind.onceDialog.pickedRate && Once().RowWithoutRate() >= 0) {
            InfoMsgBox(QStringLiteral("企业年金中存在应纳税所得额不为0而税率为零的记录，请修改。"));
            return;
        }
        break;
    default:
        break;
    }
    Tfrm_income_list::ExecuteAction(action);
}

// ---- Dialog ----------------------------------------------------------------------------------------

Tfrm_income_other_edit::Tfrm_income_other_edit(Tfrm_income_list& page, bool add, bool editable, QWidget* parent)
    : Tfrm_income_edit(page, add, editable, parent)
{
}

// The kind's names are "field=widget" pairs. With "A=edB" the field A gives "edB", and an unlisted
// field C gives "edC". An entry without "=" leaves eq at -1, so the whole entry serves as both
// field and widget name.
QString Tfrm_income_other_edit::editName(const QString& field) const
{
    for (const QString& pair : fields(Kind.editFields.names)) {
        const int eq = int(pair.indexOf(QLatin1Char('=')));
        if (pair.left(eq) == field) return pair.mid(eq + 1);
    }
    return QStringLiteral("ed") + field;
}

// The kind can add inputs to the family's choice through extraInputs but can't take one away.
bool Tfrm_income_other_edit::isInput(const TKindColumn& c) const
{
    if (inList(Kind.onceDialog.extraInputs, c.field)) return true;
    return Tfrm_income_edit::isInput(c);
}

// Makes the combo boxes for the fields a kind picks from a list and returns null for the others. A
// kind may use several of them, and the members of those it doesn't use stay null, so the other
// methods test them before use.
QWidget* Tfrm_income_other_edit::fieldWidget(const TKindColumn& c)
{
    auto combo = [this](const char* name, int mode) {
        auto* cb = new TTesselComboBox(this);
        cb->setObjectName(QString::fromLatin1(name));
        // The activated signal comes from the operator's choice and not from setCurrentIndex, so
        // filling the dialog starts no recomputation. The mode goes on to CalcRow: 0 for the
        // months, 1 for the deduction, 2 for the rate.
        connect(cb, qOverload<int>(&QComboBox::activated), this, [this, cb, mode] { recalcFromCombo(cb, mode); });
        return cb;
    };
    // The position in the list is the stored value: 0 is "please choose", 1 to 11 are months, 12
    // stands for twelve or more. GetRow and ShowRow rely on this, so entries must not be reordered
    // or inserted.
    if (Kind.onceDialog.pickedMonths && c.field == QLatin1String("GDYFS")) {
        cbGDYFS = combo("cbGDYFS", 0);
        cbGDYFS->addItem(QStringLiteral("-请选择-"));
        for (int i = 1; i <= 11; ++i) cbGDYFS->addItem(QStringLiteral("%1个月").arg(i));
        cbGDYFS->addItem(QStringLiteral("12个月以上"));
        return cbGDYFS;
    }
    // The first character is read directly, so deductionCombo must not be null; an empty text
    // means the kind has no such combo. A filled text is also the widget's object name.
    if (*Kind.onceDialog.deductionCombo && c.field == QLatin1String("FYKCBZ")) {
        cbFYKCBZ = combo(Kind.onceDialog.deductionCombo, 1);
        cbFYKCBZ->SetDropDownList(gbYyyshy);
        // Without gbYyyshy no standards are offered (offerStandards returns at once), so the box
        // takes free text and ShowRow gives it the row's amount as its one entry.
        if (!gbYyyshy) cbFYKCBZ->setEditable(true);
        offerStandards(true);
        return cbFYKCBZ;
    }
    if (Kind.onceDialog.pickedRate && c.field == QLatin1String("SL")) {
        cbSl = combo("cbSl", 2);
        // Ten entries from 0 to 45 in steps of 5 serve as a fallback: LoadRateList replaces them
        // only after it has read at least one rate.
        for (int r = 0; r <= 45; r += 5) cbSl->addItem(QStringLiteral("%1 %").arg(r));
        LoadRateList(Process.Run().AccountantYM);
        return cbSl;
    }
    return nullptr;
}

// Refills the rate list from the table of the given month (yyyyMM). On success the first rate is
// selected, so a caller that wants to keep a row's rate must select it again, as ShowRow does. On
// false the former list and selection stand.
bool Tfrm_income_other_edit::LoadRateList(const QString& month)
{
    // The rate table's answer is read whole, whatever its length.
    QString answer;
    if (!cbSl || !get_jsgs_sl(month, QStringLiteral("0101"), answer)) return false;
    const QStringList lines = GetFuncParamsValue(answer, QStringLiteral("sl")).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Tested before the clear, so an answer without rates doesn't leave the operator with an empty
    // list.
    if (lines.isEmpty()) return false;
    cbSl->clear();
    for (const QString& l : lines) cbSl->addItem(FormatPercent(l.trimmed().toDouble()));
    cbSl->setCurrentIndex(0);
    return true;
}

// The person's base amount for the pay month, resident or not, plus the ocean supplement if asked
// for. If the parameters gave 3500 and 1300, the results would be 3500 and 4800. Without loaded
// parameters it is 0.
double Tfrm_income_other_edit::standardOf(bool resident, bool ocean) const
{
    const TBMZDZHCS* p = Page.Business().Params.get();
    if (!p) return 0;
    const QString& m = Process.PayMonth;
    return (resident ? p->GetYZSFYKCS(m) : p->GetWZSFYKCS(m)) + (ocean ? p->GetYYCYFYFJJCS(m) : 0);
}

// Offers two amounts in a fixed order, without and then with the ocean supplement. The first is
// the fallback in ShowRow and takeSnapshot, so the order matters. Clearing the list loses the
// selection; callers show the row afterwards to restore it.
void Tfrm_income_other_edit::offerStandards(bool resident)
{
    if (!cbFYKCBZ || !gbYyyshy) return;
    const QSignalBlocker b(cbFYKCBZ);
    cbFYKCBZ->clear();
    cbFYKCBZ->addItem(FormatFloatByKind(2, standardOf(resident, false)));
    cbFYKCBZ->addItem(FormatFloatByKind(2, standardOf(resident, true)));
}

// True when the register holds no valid entry for this ID whose months, both ends included, cover
// the pay month. A failed query also returns false, so the caller must read ok before taking false
// to mean a foreigner.
bool Tfrm_income_other_edit::IsNotForeigner(int zzlx, const QString& zzhm, bool& ok) const
{
    TADOQuery q;
    ok = ExecIncomeSQL(QStringLiteral("select 1 as x from WJRYJCXXB where kjywrbm = :a and zzlx = :t and zzhm = :h and "
                                      "sdyf <= :m and bdyf >= :m and nsrzt = 0 and scbz = 0 and drbz = 1"),
                       q, true,
                       TDBParams{{QStringLiteral("a"), Process.AgentCode}, {QStringLiteral("t"), zzlx},
                                 {QStringLiteral("h"), zzhm}, {QStringLiteral("m"), Process.PayMonth}});
    return ok && q.IsEmpty();
}

// Both pickers stay null if the grid holding lbQSRQ isn't found, which is why the other methods
// test them. They get the row's dates from the ShowRow that takeSnapshot calls next.
void Tfrm_income_other_edit::createPeriodPickers()
{
    // The pickers take the places of the period's labels.
    QGridLayout* grid = nullptr;
    for (int i = 0; !grid && i < ClientLayout()->count(); ++i) {
        auto* g = qobject_cast<QGridLayout*>(ClientLayout()->itemAt(i)->layout());
        if (g && g->indexOf(lbQSRQ) >= 0) grid = g;
    }
    if (!grid) return;
    auto picker = [&](const char* name, QLabel* label, bool start) {
        auto* d = new QDateEdit(this);
        d->setObjectName(QLatin1String(name));
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
        int r = 0, c = 0, rs = 0, cs = 0;
        // The label is hidden but stays in the layout, so its cell can still be looked up, and the
        // picker is put into the same cell.
        grid->getItemPosition(grid->indexOf(label), &r, &c, &rs, &cs);
        label->hide();
        grid->addWidget(d, r, c);
        connect(d, &QDateEdit::editingFinished, this, [this, start] { PeriodDateLeft(start); });
        return d;
    };
    DTQSRQ = picker("DTQSRQ", lbQSRQ, true);
    DTZZRQ = picker("DTZZRQ", lbZZRQ, false);
}

// Opens the rate for a period ending before 2010: an end of 2009-12-31 allows picking, 2010-01-31
// doesn't, nor does an invalid date. GetRow takes the rate from the combo only while it is
// enabled, so this state also decides which rate is stored.
void Tfrm_income_other_edit::UpdateRateState()
{
    if (!cbSl) return;
    const QDate end = DTZZRQ ? DTZZRQ->date() : DateToQt(row_.PeriodEnd());
    cbSl->setEnabled(Editable && end.isValid() && end.year() < 2010);
}

// Brings the period into shape after one date was left, with the date just edited deciding. Then
// it reloads the rates and, if there is a contribution, recomputes the row. Calls during ShowRow
// are ignored through showing_.
void Tfrm_income_other_edit::PeriodDateLeft(bool start)
{
    if (!DTQSRQ || !DTZZRQ || showing_) return;
    QDate s = DTQSRQ->date(), e = DTZZRQ->date();
    const int y = (start ? s : e).year();
    // Before 2010 a period is a whole year: 2009-05-10 in either picker becomes 2009-01-01 to
    // 2009-12-31, with the rates of 200912.
    if (y < 2010) {
        s = QDate(y, 1, 1);
        e = QDate(y, 12, 31);
        LoadRateList(QString::number(y) + QStringLiteral("12"));
    } else if (start) {
        // From 2010 on the start moves to the first of its month. The end is kept if it lies in
        // the same year and not earlier: a start of 2010-03-15 with an end of 2010-02-28 gives
        // 2010-03-01 to 2010-03-31.
        s = QDate(s.year(), s.month(), 1);
        if (e < s || e.year() != s.year()) e = QDate(s.year(), s.month(), s.daysInMonth());
        LoadRateList(Process.Run().AccountantYM);
    } else {
        // The mirror case: an end of 2010-06-10 becomes 2010-06-30, and a start that lies later or
        // in another year becomes 2010-06-01.
        e = QDate(e.year(), e.month(), e.daysInMonth());
        if (e < s || e.year() != s.year()) s = QDate(e.year(), e.month(), 1);
        LoadRateList(Process.Run().AccountantYM);
    }
    {
        const QSignalBlocker b1(DTQSRQ), b2(DTZZRQ);
        DTQSRQ->setDate(s);
        DTZZRQ->setDate(e);
    }
    UpdateRateState();
    // With no contribution typed yet there is nothing to compute, and CalcRow's messages would
    // only disturb the entry.
    TTozzelEdit* contribution = Edits.value(QStringLiteral("QYJFE"));
    if (contribution && contribution->Value() > 0) recalcFromCombo(nullptr, 0);
}

// Lays the values of this dialog's own widgets over the row the family's dialog reads; widgets the
// kind doesn't have leave the family's value alone.
TIncomeRow Tfrm_income_other_edit::GetRow() const
{
    TIncomeRow row = Tfrm_income_edit::GetRow();
    if (DTQSRQ && DTZZRQ) {
        row.SetValue(QStringLiteral("QSRQ"), DateFromQt(DTQSRQ->date()));
        row.SetValue(QStringLiteral("ZZRQ"), DateFromQt(DTZZRQ->date()));
    }
    // An empty selection has index -1 and is stored as 0, the same as "please choose".
    if (cbGDYFS) row.SetValue(QStringLiteral("GDYFS"), qMax(0, cbGDYFS->currentIndex()));
    if (cbFYKCBZ) row.SetValue(QStringLiteral("FYKCBZ"), cbFYKCBZ->currentText().trimmed().toDouble());
    // The rate is picked only for the periods before 2010; otherwise it is the computed one.
    if (cbSl && cbSl->isEnabled() && cbSl->currentIndex() >= 0)
        row.SetValue(QStringLiteral("SL"), PercentTextToFloat(cbSl->currentText()) / 100.0);
    if (row.IndexOf(QStringLiteral("BZSSD")) >= 0) row.SetValue(QStringLiteral("BZSSD"), 0);
    return row;
}

// showing_ is set while the widgets are filled so that PeriodDateLeft and recalcFromCombo do
// nothing. It is cleared at the end, and Changed with it, since showing a row is no edit.
void Tfrm_income_other_edit::ShowRow(const TIncomeRow& row)
{
    Tfrm_income_edit::ShowRow(row);
    showing_ = true;
    if (cbGDYFS) cbGDYFS->setCurrentIndex(qBound(0, row.Value(QStringLiteral("GDYFS")).toInt(), 12));
    if (cbFYKCBZ) {
        const QString text = FormatFloatByKind(2, row.Amount(QStringLiteral("FYKCBZ")));
        if (gbYyyshy) {
            const int i = cbFYKCBZ->findText(text);
            // An amount outside the offered standards shows as the first one; takeSnapshot checks
            // for this case and recomputes the row.
            cbFYKCBZ->setCurrentIndex(i >= 0 ? i : 0);
        } else {
            cbFYKCBZ->clear();
            cbFYKCBZ->addItem(text);
            cbFYKCBZ->setCurrentIndex(0);
        }
    }
    if (cbSl) {
        const QDate start = DateToQt(row.PeriodStart());
        // The rates must be loaded before the row's own is selected, because LoadRateList selects
        // the first. A start in 2009 uses that month's table, a later or invalid one the row's pay
        // month.
        LoadRateList(start.isValid() && start.year() < 2010 ? start.toString(QStringLiteral("yyyyMM")) : row.PayMonth());
        // A rate not in the list leaves nothing selected (-1), and GetRow then doesn't overwrite
        // SL from the combo.
        cbSl->setCurrentIndex(cbSl->findText(FormatPercent(row.Amount(QStringLiteral("SL")))));
        if (DTQSRQ && DTZZRQ) {
            const QSignalBlocker b1(DTQSRQ), b2(DTZZRQ);
            DTQSRQ->setDate(DateToQt(row.PeriodStart()));
            DTZZRQ->setDate(DateToQt(row.PeriodEnd()));
        }
        UpdateRateState();
    }
    showing_ = false;
    Changed = false;
}

// Recomputes the whole row after a pick and shows the result. If CalcRow fails, the operator gets
// its message, the former row comes back, and SkipNext makes the next save or step click do
// nothing.
void Tfrm_income_other_edit::recalcFromCombo(QComboBox* combo, int mode)
{
    (void)combo;
    if (showing_) return;
    Changed = true;
    // Copied before anything is computed, so the failing case has an untouched row to go back to.
    const TIncomeRow before = row_;
    TIncomeRow row = GetRow();
    QString message;
    bool ok = false;
    Process.CalcRow(row, mode, message, ok);
    Changed = false;
    SkipNext = !ok;
    if (ok) {
        if (!message.isEmpty()) InfoMsgBox(message);
        ShowRow(row);
    } else {
        InfoMsgBox(message);
        ShowRow(before);
    }
}

// Sets which widgets can be used, from the mode, the run and the kind's field lists. The tests go
// in order: the two declared amounts first, then selfCheckOnly, then selfFixed, so a field in both
// lists is open in a self-check run.
void Tfrm_income_other_edit::applyEditability()
{
    if (!AddMode) {
        edGH->setEnabled(false);
        cbXM->setEnabled(false);
        lbZZHM->setEnabled(false);
    }
    const bool selfCheck = Process.SelfCheck();
    const bool manualDeclared = !Page.Business().IsCurrentOrDeclaredMonth();
    const QStringList fixed = fields(Kind.editFields.selfFixed);
    const QStringList selfOnly = fields(QString::fromLatin1(Kind.onceDialog.selfCheckOnly));
    for (auto it = Edits.begin(); it != Edits.end(); ++it) {
        const QString& f = it.key();
        bool on = Editable;
        if (f == QLatin1String("YSBSRE") || f == QLatin1String("CBYNSE")) on = Editable && manualDeclared;
        else if (selfOnly.contains(f)) on = Editable && selfCheck;
        else if (fixed.contains(f)) on = Editable && !selfCheck;
        it.value()->setEnabled(on);
    }
    if (cbGDYFS) cbGDYFS->setEnabled(Editable);
    if (cbFYKCBZ) cbFYKCBZ->setEnabled(Editable && gbYyyshy && !selfCheck);
    // This can close the rate but not open it, so UpdateRateState has to run first; takeSnapshot
    // gets that order by calling ShowRow before this method.
    if (cbSl) cbSl->setEnabled(Editable && cbSl->isEnabled());
    // The period is chosen for a new row only, and never for a self-check row.
    for (QDateEdit* d : {DTQSRQ, DTZZRQ})
        if (d) d->setEnabled(Editable && AddMode && !selfCheck);
    // A declared month's row is shown, never stored.
    btnSave->setEnabled(Editable && !(selfCheck && Kind.onceDialog.selfCheckNeedsDeclared && AddMode && !hasDeclared_));
}

void Tfrm_income_other_edit::takeSnapshot()
{
    if (!wired_) {
        // The first snapshot ends the set-up: 上一条 and 下一条 go through this kind's checks.
        wired_ = true;
        if (Kind.onceDialog.pickedRate) {
            createPeriodPickers();
            // The order counts: the new pickers are filled by ShowRow, and applyEditability then
            // decides whether they can be used.
            ShowRow(row_);
            applyEditability();
        }
        // The family's handlers are removed first, otherwise one click would run both them and
        // PrevNextClick.
        disconnect(BtnPrev, nullptr, this, nullptr);
        disconnect(BtnNext, nullptr, this, nullptr);
        connect(BtnPrev, &QPushButton::clicked, this, [this] { PrevNextClick(-1); });
        connect(BtnNext, &QPushButton::clicked, this, [this] { PrevNextClick(1); });
        if (cbFYKCBZ && gbYyyshy && !AddMode) {
            // The person's own standards; a stored standard outside them becomes the first one.
            bool ok = true;
            // If the register can't be read, the person counts as a resident here, so an existing
            // row can still be shown. fillTaxpayerRow is stricter and stops with a message.
            resident_ = IsNotForeigner(row_.IdType(), row_.IdNumber(), ok) || !ok;
            offerStandards(resident_);
            TIncomeRow row = row_;
            if (cbFYKCBZ->findText(FormatFloatByKind(2, row.Amount(QStringLiteral("FYKCBZ")))) < 0) {
                row.SetValue(QStringLiteral("FYKCBZ"), cbFYKCBZ->itemText(0).toDouble());
                QString message;
                bool calc = false;
                Process.CalcRow(row, 0, message, calc);
                ShowRow(row);
                Snapshot.clear();   // counts as changed from the start
                return;
            }
            // offerStandards has emptied the combo, so the row is shown again to select its stored
            // standard.
            ShowRow(row);
        }
    }
    Tfrm_income_edit::takeSnapshot();
}

// A null next widget, as when the focus leaves for another window, counts as a normal leaving and
// looks up.
bool Tfrm_income_other_edit::looksUpOnLeaving(const QLineEdit* line, const QWidget* next) const
{
    // Going to 关闭 looks nobody up from the work number or the name, nor does going from the
    // work number to 保存, unless the kind always looks up.
    if (Kind.onceDialog.alwaysLooksUp || !next) return true;
    if (line == edGH) return next != sBtnClose && next != btnSave;
    if (line == cbXM->lineEdit()) return next != sBtnClose;
    return true;
}

// Builds the row of the person just entered: identity, kept inputs, deduction standard, year sums,
// month wage, then the computation. Each step uses what the earlier ones put into the row, so the
// order has to stay.
void Tfrm_income_other_edit::fillTaxpayerRow()
{
    const TIncomeRow typed = GetRow();
    TIncomeRow row = identityRow(&hasDeclared_);
    Changed = false;
    if (row.Value(QStringLiteral("GH")).toString().trimmed().isEmpty() && row.IdNumber().trimmed().isEmpty()) return;
    // Leaving the field again without changing the person must not wipe what was typed, so a new
    // row takes back the fields the kind lists as kept. For another person they are not carried
    // over.
    const bool same = row.IdType() == lastZZLX_ && row.IdNumber() == lastZZHM_;
    if (AddMode && same)
        for (const QString& f : fields(Kind.editFields.kept)) row.SetValue(f, typed.Value(f));
    // Shows the row and records whose it is. The exits below that show a row go through here, so
    // that the next lookup can tell the same person from a new one.
    auto remember = [&] {
        ShowRow(row);
        lastZZLX_ = row.IdType();
        lastZZHM_ = row.IdNumber();
        if (Process.SelfCheck() && Kind.onceDialog.selfCheckNeedsDeclared) btnSave->setEnabled(Editable && hasDeclared_);
    };
    QString message;
    bool ok = false;
    if (cbFYKCBZ) {
        // The standard follows the foreigners' register; an unreadable register is an error, not a resident.
        bool read = true;
        resident_ = IsNotForeigner(row.IdType(), row.IdNumber(), read);
        if (!read) {
            InfoMsgBox(QStringLiteral("无法读取外籍人员登记信息，不能确定该纳税人的费用扣除标准！") + DBLastError());
            remember();
            return;
        }
        offerStandards(resident_);
        // A new person starts with the standard that fits the register, with the ocean supplement
        // if gbYyyshy is set. A new row for the same person keeps the amount already in it.
        if (!(AddMode && same)) row.SetValue(QStringLiteral("FYKCBZ"), standardOf(resident_, gbYyyshy));
    }
    if (!Process.SelfCheck()) {
        // The sums of the year the kind carries (the stock options' earlier exercises) are always
        // read, never taken from the fields.
        if (!Process.FillYearSums(row, message)) {
            InfoMsgBox(message);
            remember();
            return;
        }
    }
    // A failed check shows the row uncomputed and without a message; BtnSaveClick repeats the
    // check and reports it there.
    if (Process.CheckTaxpayer(row, message)) {
        // Found is the starting value, so kinds without a wageMsg go on as if the wage were there.
        TMonthWage wage = TMonthWage::Found;
        const TKindOnceDialog& d = Kind.onceDialog;
        if (d.wageMsg) wage = Process.LoadMonthWage(row);
        // A kind that requires the wage, without a usable wage row of the month: the row is shown,
        // the operator told, and the dialog closes without asking (nothing can be saved).
        auto closeWith = [&](const QString& text) {
            remember();
            // A fresh snapshot of the row just shown, so the dialog doesn't count as changed when
            // it closes.
            takeSnapshot();
            InfoMsgBox(text);
            done(QDialog::Rejected);
        };
        if (d.wageRequired && wage == TMonthWage::Failed) {
            closeWith(QStringLiteral("读取[") + row.Value(QStringLiteral("XM")).toString() +
                      QStringLiteral("]本月正常工资薪金数据失败！") + DBLastError());
            return;
        }
        // Skipped for a kind that looks at the wage without requiring it when the wage is zero or
        // couldn't be read; refuseNewRow reports those cases on saving.
        if (!d.wageMsg || d.wageRequired || wage == TMonthWage::Found || wage == TMonthWage::NoWageRow)
            Process.CalcRow(row, 0, message, ok);
        if (d.wageRequired && wage == TMonthWage::NoWageRow) {
            const QString name = row.Value(QStringLiteral("XM")).toString();
            closeWith(QStringLiteral("[") + name + QStringLiteral("]本月正常工资薪金未录入，请选择") +
                      QStringLiteral("“填写报表”->“正常工资薪金收入”") + QStringLiteral("\r\n") + QStringLiteral("功能填写[") +
                      name + QStringLiteral("]本月的正常工资薪金收入明细。"));
            return;
        }
    }
    remember();
}

bool Tfrm_income_other_edit::zeroIncome(bool focus)
{
    const QString field = QString::fromLatin1(Kind.onceDialog.income);
    if (field.isEmpty()) return false;
    TTozzelEdit* e = Edits.value(field);
    if (!e || qAbs(e->Value()) >= 0.005) return false;
    InfoMsgBox(OnceMsg(Kind.codes.zeroIncome, QString::fromUtf8(Kind.onceDialog.zeroText)));
    if (focus && e->isEnabled() && isVisible()) e->setFocus();
    return true;
}

// A zero rate is refused only with a taxable amount: SL 0 with YNSSDE 100 is missing, SL 0 with
// YNSSDE 0 is accepted. Kinds without the rate combo pass.
bool Tfrm_income_other_edit::rateMissing(const TIncomeRow& row) const
{
    // The rate itself, not the entry's position: a rate table may begin with a real rate.
    return cbSl && qAbs(row.Amount(QStringLiteral("SL"))) < 1e-9 && row.Amount(QStringLiteral("YNSSDE")) > 0.005;
}

// True means the person already has a row and has been named to the operator. A kind without its
// own code for this (0) gets the fixed text.
bool Tfrm_income_other_edit::refuseExisting(const TIncomeRow& row)
{
    QString message;
    if (!Process.CheckRowExists(row, message)) return false;
    const QString name = Page.IdTypeName(row.IdType());
    InfoMsgBox(Kind.codes.exists ? GetErrMsgByCode(Kind.codes.exists, JoinMsgParams({name, row.IdNumber().trimmed()}))
                            : QStringLiteral("该纳税人%1号码为：[%2]本月企业年金收入明细已经录入，不能保存！")
                                  .arg(name, row.IdNumber().trimmed()));
    return true;
}

// True refuses the row for its month wage. A found wage passes; a zero wage passes only for a kind
// that requires the wage; other results are refused with the kind's wageMsg.
bool Tfrm_income_other_edit::refuseNewRow(TIncomeRow& row)
{
    const TKindOnceDialog& d = Kind.onceDialog;
    if (!d.wageMsg) return false;
    const TMonthWage r = Process.LoadMonthWage(row);
    if (r == TMonthWage::Found || (d.wageRequired && r == TMonthWage::ZeroWage)) return false;
    InfoMsgBox(GetErrMsgByCode(d.wageMsg,
                               JoinMsgParams({Page.IdTypeName(row.IdType()), row.IdNumber().trimmed()})));
    return true;
}

void Tfrm_income_other_edit::BtnSaveClick()
{
    // The failed recomputation has already been reported and the former values are back, so this
    // one click is dropped rather than storing them.
    if (SkipNext) {
        SkipNext = false;
        return;
    }
    if (!Editable) {
        InfoMsgBox(GetErrMsgByCode(Kind.codes.declared, YMToChnText(Process.PayMonth)));
        return;
    }
    if (zeroIncome(true)) return;
    // Position 0 is the "please choose" entry and -1 no selection; neither is a number of months.
    if (cbGDYFS && cbGDYFS->currentIndex() <= 0) {
        InfoMsgBox(GetErrMsgByCode(6313028));
        if (cbGDYFS->isEnabled() && isVisible()) cbGDYFS->setFocus();
        return;
    }
    TIncomeRow row = GetRow();
    if (rateMissing(row)) {
        InfoMsgBox(kNoRate);
        return;
    }
    QString message;
    bool ok = true;
    auto checked = [&] {
        // The stock options' row is checked whole before it is stored (the actual tax below zero).
        if (!Kind.onceDialog.checkOnSave) return true;
        Process.CalcRow(row, 0, message, ok);
        QString lines;
        // Two sources of text: if the computation failed its own message is shown, otherwise the
        // lines the kind's rules collected.
        if (ok && Kind.rules().Check(Page.Business(), row, 0, lines)) return true;
        InfoMsgBox(ok ? lines : message);
        return false;
    };
    if (AddMode) {
        if (row.Value(QStringLiteral("GH")).toString().trimmed().isEmpty() && row.IdNumber().trimmed().isEmpty()) {
            InfoMsgBox(GetErrMsgByCode(Kind.codes.noId));
            if (edGH->isEnabled() && isVisible()) edGH->setFocus();
            return;
        }
        // Checked again because the lookup may have shown a row whose check failed. The duplicate
        // and wage tests follow, and nothing is stored until all have passed.
        if (!Process.CheckTaxpayer(row, message)) {
            InfoMsgBox(message);
            return;
        }
        if (refuseExisting(row) || refuseNewRow(row)) return;
        if (Kind.onceDialog.checkOnSave) {
            if (!checked()) return;
        } else if (!Kind.onceDialog.savesAsShown) {
            // A kind that stores as shown keeps the values of the last recomputation.
            Process.CalcRow(row, 0, message, ok);
        }
        if (!storeAdded(row)) return;
        // Forgets the person just stored, so the next lookup counts as a new one and doesn't carry
        // over the kept inputs, even for the same ID.
        lastZZLX_ = -2;
        lastZZHM_.clear();
        if (isVisible()) edGH->setFocus();
        return;
    }
    // An existing row that wasn't changed is neither checked nor written.
    if (!IsDlgChanged(this, Snapshot)) return;
    if (!checked()) return;
    storeEdited(row);
}

// Stores the row as the save button does and then moves by step, -1 back or 1 forward from
// GridRow.
void Tfrm_income_other_edit::PrevNextClick(int step)
{
    if (SkipNext) {
        SkipNext = false;
        return;
    }
    // These checks are made here too because BtnSaveClick returns nothing and the move follows it
    // in any case; a zero income or missing rate has to stop the step before that.
    if (zeroIncome(false)) return;
    if (rateMissing(GetRow())) {
        InfoMsgBox(kNoRate);
        return;
    }
    // A row that can't be edited is left without a save, which would otherwise bring up the
    // declared-month message at each step.
    if (Editable) BtnSaveClick();
    moveTo(GridRow + step);
}
