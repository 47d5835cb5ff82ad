/*
 * Shows item 0104's page and edit dialog by narrowing the common list page and edit dialog through
 * virtual overrides. The page wraps the presenter's state callback, so the buttons and the country
 * list are adjusted before the common refresh on every state change. In the dialog a typed day
 * count is checked when its field is left and again at saving. A refusal on leaving sets SkipNext,
 * which swallows the save click that follows it. In add mode the amounts are kept after a field is
 * left, and come back when the same person is entered again.
 */
#include "f_income_foreignprize.h"

#include "IncomeHelpers.h"
#include "IncomeUiHelpers.h"
#include "Palvere.h"
#include "Tessel.h"
#include "TesselTreeList.h"
#include "c_consterror.h"
#include "f_BusinFunc.h"
#include "f_income_foreign.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

namespace {
const QString kChoose = QStringLiteral("－请选择－");
}  // namespace

// ---- Page ----------------------------------------------------------------------------------

Tfrm_income_foreignprize::Tfrm_income_foreignprize(const TIncomeKindDesc& kind, QWidget* parent)
    : Tfrm_income_foreignprize(kind, new TIncomeForeignPrizePresenter(kind), parent)
{
}

// The base takes ownership of the presenter, while prize_ refers to the same object by its own
// type. The reference therefore stays valid as long as the base's Presenter is not replaced.
Tfrm_income_foreignprize::Tfrm_income_foreignprize(const TIncomeKindDesc& kind, TIncomeForeignPrizePresenter* presenter,
                                                   QWidget* parent)
    : Tfrm_income_list(kind, std::unique_ptr<TIncomePresenter>(presenter), parent), prize_(*presenter)
{
    cbGJ = AddCountrySearch(*this, Prize().Country);
    // No drop-down export, no whole-month clearing, no paging bar.
    if (auto* exp = qobject_cast<QToolButton*>(ModuleToolbar()->widgetForAction(ActExport))) exp->setMenu(nullptr);
    // The base constructor put the whole-month clearing into this menu, so it can only be taken
    // out after the base is built.
    PopupMenu1->removeAction(ActDelete);
    for (QWidget* w : {static_cast<QWidget*>(sbtnFirst), static_cast<QWidget*>(sbtnPrevious),
                       static_cast<QWidget*>(sbtnNext), static_cast<QWidget*>(sbtnLast), static_cast<QWidget*>(Label5),
                       static_cast<QWidget*>(lblText)})
        w->hide();
    // The base's callback is kept and called from the new one; assigning without it would stop the
    // month bar, the totals and the enabled states from being refreshed.
    auto state = Presenter->OnStateChanged;
    Presenter->OnStateChanged = [this, state] {
        adjust();
        if (state) state();
    };
}

std::unique_ptr<Tfrm_income_edit> Tfrm_income_foreignprize::CreateEdit(bool add, bool editable)
{
    return std::make_unique<Tfrm_income_foreignprize_edit>(*this, prize_, add, editable);
}

void Tfrm_income_foreignprize::adjust()
{
    // Rows are added and deleted on this page in every mode.
    QToolBar* tb = ModuleToolbar();
    // SetupPage shows these two by declaration mode and kind, so they are switched on again here
    // whenever the state changes.
    for (QAction* a : {ActAdd, ActDeleteRows}) {
        a->setVisible(true);
        if (QWidget* w = tb->widgetForAction(a)) w->setVisible(true);
    }
    ActDelete->setVisible(false);
    // The countries are filled in once: with more than one entry the list is already there, and
    // without a process or a country list the next state change tries again.
    if (cbGJ->count() > 1 || !Presenter->Process || !Presenter->Business().Countries) return;
    const QSignalBlocker b(cbGJ);
    for (const QString& n : Presenter->Business().Countries->MCList())
        if (n != kChoose && !n.isEmpty()) cbGJ->addItem(n);
}

QVariantList Tfrm_income_foreignprize::rowValues(const TIncomeRow& row) const
{
    QVariantList v = Tfrm_income_list::rowValues(row);
    // The grid shows the country's name, but the row keeps the code. Only the displayed list is
    // changed.
    for (int c = 0; c < Kind.columns.size() && c < v.size(); ++c)
        if (Kind.columns[c].field == QLatin1String("GJ")) v[c] = Prize().CountryName(row.Value(QStringLiteral("GJ")).toString());
    return v;
}

// ---- Dialog --------------------------------------------------------------------------------

Tfrm_income_foreignprize_edit::Tfrm_income_foreignprize_edit(Tfrm_income_list& page, TIncomeForeignPrizePresenter& prize,
                                                             bool add, bool editable, QWidget* parent)
    : Tfrm_income_edit(page, add, editable, parent), PrizePage(prize)
{
}

QString Tfrm_income_foreignprize_edit::editName(const QString& field) const
{
    if (field == QLatin1String("JNTS") || field == QLatin1String("JJE")) return QStringLiteral("ed") + field;
    return Tfrm_income_edit::editName(field);
}

QWidget* Tfrm_income_foreignprize_edit::fieldWidget(const TKindColumn& c)
{
    if (c.field != QLatin1String("GJ")) return nullptr;
    lbGJ = new QLabel(this);
    lbGJ->setObjectName(QStringLiteral("lbGJ"));
    return lbGJ;
}

TIncomeRow Tfrm_income_foreignprize_edit::GetRow() const
{
    TIncomeRow row = Tfrm_income_edit::GetRow();
    row.SetValue(QStringLiteral("SDXM"), Kind.itemCode);
    // The month is filled in only when it is empty, so an edited row keeps the one it was stored
    // with.
    if (row.Value(QStringLiteral("ZCYF")).toString().isEmpty()) row.SetValue(QStringLiteral("ZCYF"), Process.WorkMonth);
    return row;
}

void Tfrm_income_foreignprize_edit::ShowRow(const TIncomeRow& row)
{
    // Set before the base writes the values, so that a count such as 12.5 keeps its half day on
    // display.
    if (TTozzelEdit* days = Edits.value(QStringLiteral("JNTS"))) days->SetDecimals(1);
    Tfrm_income_edit::ShowRow(row);
    if (lbGJ)
        lbGJ->setText(PrizePage.CountryName(row.Value(QStringLiteral("GJ")).toString()));
}

void Tfrm_income_foreignprize_edit::RecDataExit(TTozzelEdit* e)
{
    // Only a change made by the operator is checked, not a value written by ShowRow. On refusal
    // the old value returns and the base's handler is not reached, so nothing is computed from the
    // refused count.
    if (Changed && !showing_ && e == Edits.value(QStringLiteral("JNTS"))) {
        QString message;
        if (!TIncomeForeignPrizePresenter::CheckDays(row_, e->Value(), message)) {
            SkipNext = true;
            InfoMsgBox(message);
            e->SetValue(oldValue_.value(e, row_.Amount(QStringLiteral("JNTS"))));
            Changed = false;
            if (isVisible()) e->setFocus();
            return;
        }
    }
    Tfrm_income_edit::RecDataExit(e);
    if (AddMode) keepAmounts(row_);
}

void Tfrm_income_foreignprize_edit::fillTaxpayerRow()
{
    TIncomeRow row = identityRow();
    Changed = false;
    if (row.Value(QStringLiteral("GH")).toString().isEmpty() && row.IdNumber().isEmpty()) return;
    // Kept amounts go in before the register's data and before ShowRow, so the dialog shows both
    // together. The person is remembered last, for the comparison at the next entry.
    if (samePersonAgain(row)) restoreKeptAmounts(row);
    QString message;
    Process.CheckTaxpayer(row, message);   // fills the register's identity and country
    ShowRow(row);
    rememberPerson(row);
}

void Tfrm_income_foreignprize_edit::BtnSaveClick()
{
    if (SkipNext) {
        SkipNext = false;
        return;
    }
    TIncomeRow row = GetRow();
    if (!Editable) return;
    QString message;
    if (!TIncomeForeignPrizePresenter::CheckDays(row, row.Amount(QStringLiteral("JNTS")), message)) {
        InfoMsgBox(message);
        return;
    }
    if (AddMode) {
        if (row.Value(QStringLiteral("GH")).toString().isEmpty() && row.IdNumber().isEmpty()) {
            InfoMsgBox(GetErrMsgByCode(6306012));
            if (edGH->isEnabled()) edGH->setFocus();
            return;
        }
        // CheckTaxpayer may change the row, so the search for an existing row and the calculation
        // come after it and work on the completed identity.
        if (!Process.CheckTaxpayer(row, message)) {
            InfoMsgBox(message);
            return;
        }
        if (Process.CheckRowExists(row, message)) {
            InfoMsgBox(GetErrMsgByCode(6306011, JoinMsgParams({Page.IdTypeName(row.IdType()), row.IdNumber()})));
            return;
        }
        bool ok = false;
        Process.CalcRow(row, 0, message, ok);
        if (!storeAdded(row)) return;
        // The new snapshot makes the stored person count as unchanged, and the focus returns to
        // the first field for the next one.
        takeSnapshot();
        if (isVisible()) edGH->setFocus();
        return;
    }
    // An unchanged dialog writes nothing.
    if (!IsDlgChanged(this, Snapshot)) return;
    storeEdited(row);
}

void Tfrm_income_foreignprize_edit::reject()
{
    if (SkipNext) {
        SkipNext = false;
        Tfrm_CustomDlg::reject();
        return;
    }
    Tfrm_income_edit::reject();
}

namespace {
const bool formsRegistered = RegisterIncomeForms<Tfrm_income_foreignprize, TIncomeForeignPrizePresenter>();
}  // namespace
