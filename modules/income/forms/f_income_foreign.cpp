/*
 * Shows, edits and recalculates monthly wage rows of foreign persons in a Qt list page, an edit
 * dialog and two detail dialogs, one for wages by payer and currency, one for exempt items. Each
 * dialog gathers its controls into a row, hands it to Process.CalcRow with a mode number, and
 * shows the result or puts the old value back. The detail dialogs work on their own copy of the
 * row, and the edit dialog takes it over only when they are accepted. Three flags steer the
 * handlers: showing_ silences them while controls are filled, changed_ marks typed input, and
 * SkipNext makes the next button click do nothing after a refused entry.
 */
#include "f_income_foreign.h"

#include "IncomeHelpers.h"
#include "IncomeUiHelpers.h"
#include "Palvere.h"
#include "Tessel.h"
#include "TesselTreeList.h"
#include "c_consterror.h"
#include "f_DateUtils.h"
#include "f_MathUtils.h"
#include "c_income_foreign.h"
#include "f_BusinFunc.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The largest amount a field accepts. The checks use "greater than", so 999999999.99 itself passes
// and 1000000000 is refused.
constexpr double kMaxAmount = 999999999.99;
// This entry sits at index 0 of the combo boxes here, so the code reads index 0 as "nothing
// chosen" and a positive index as a real choice.
const QString kChoose = QStringLiteral("－请选择－");
// When set, it is called once for each detail dialog that is opened, see runDetail.
std::function<void(Tfrm_CustomDlg&)> g_detailHook;

using WageRules = TForeignWageRules;

// Both overloads return a reference into the row, so writing through this one changes the row
// itself, and the row must outlive the reference.
TRec_WJRYXJ& wage(TIncomeRow& row) { return row.As<TRec_WJRYXJ>(); }
const TRec_WJRYXJ& wage(const TIncomeRow& row) { return row.As<TRec_WJRYXJ>(); }

// Sides are numbered 1 to 4 and stored at side - 1. Sides 1 and 2 are income from China, 3 and 4
// income from abroad; odd sides are paid by the domestic employer, even ones by the foreign
// employer. Both arrays must keep this order.
const char* const kSideGrids[4] = {"cxJNSDJNZF", "cxJNSDJWZF", "cxJWSDJNZF", "cxJWSDJWZF"};
const char* const kSideButtons[4] = {"JNSDJNZF", "JNSDJWZF", "JWSDJNZF", "JWSDJWZF"};

TTozzelEdit* numberEdit(QWidget* parent, const char* name, int decimals)
{
    auto* e = new TTozzelEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->SetInputStyle(ISNumber);
    e->SetDecimals(decimals);
    // Twelve characters are just enough for the largest amount: nine digits, the point and two
    // decimals.
    e->setMaxLength(12);
    e->setAlignment(Qt::AlignRight);
    return e;
}

// Day counts stay plain text, unlike the number edits, and are read with ParseDays. Four
// characters hold a value such as "15.5".
TTozzelEdit* dayEdit(QWidget* parent, const char* name)
{
    auto* e = new TTozzelEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(4);
    e->setAlignment(Qt::AlignRight);
    // The pattern also lets through text with several points, such as "1.2.", so whoever reads the
    // field must still handle a failed parse.
    e->setFixedWidth(60);
    // Digits and the point only.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), e));
    return e;
}

// Must be called before exec(), which blocks until the dialog closes: the zero timer fires once
// the dialog's event loop runs. The dialog is the timer's context object, so a call still pending
// when it is destroyed is dropped.
void runDetail(Tfrm_CustomDlg& dlg)
{
    if (g_detailHook) {
        // A copy is captured, so replacing the global hook before the timer fires does not affect
        // this dialog.
        auto hook = g_detailHook;
        QTimer::singleShot(0, &dlg, [hook, d = &dlg] { hook(*d); });
    }
}
}  // namespace

// An empty function switches the hook off again.
void SetForeignDetailHook(std::function<void(Tfrm_CustomDlg&)> hook)
{
    g_detailHook = std::move(hook);
}

// ---- Page ----------------------------------------------------------------------------------

TTesselComboBox* AddCountrySearch(Tfrm_income_list& page, QString& country)
{
    // The handlers below keep a reference to the caller's country string, so that string must live
    // at least as long as the combo box.
    TTesselComboBox* cb = new TTesselComboBox(page.PnlSearch);
    cb->setObjectName(QStringLiteral("cbGJ"));
    cb->setFixedWidth(130);
    cb->addItem(kChoose);
    if (auto* sl = qobject_cast<QHBoxLayout*>(page.PnlSearch->layout())) {
        // The label goes in at the search button's place and the box right after it, which puts
        // both in front of the button.
        const int at = sl->indexOf(page.btnSearch);
        sl->insertWidget(at, new QLabel(QStringLiteral("国家或地区："), page.PnlSearch));
        sl->insertWidget(at + 1, cb);
    }
    TIncomePresenter* p = page.Presenter.get();
    QObject::connect(cb, qOverload<int>(&QComboBox::currentIndexChanged), cb, [p, cb, &country](int i) {
        // The search holds the country's code, not its name. The first entry, or a list that is
        // not there yet, gives an empty string.
        country = (i > 0 && p->Process && p->Business().Countries) ? p->Business().Countries->GetBM(cb->currentText())
                                                                  : QString();
    });
    // Going back to index 0 emits currentIndexChanged, so the handler above also empties the
    // country string.
    QObject::connect(page.btnClear, &QPushButton::clicked, cb, [cb] { cb->setCurrentIndex(0); });
    return cb;
}

Tfrm_income_foreign::Tfrm_income_foreign(const TIncomeKindDesc& kind, QWidget* parent)
    : Tfrm_income_foreign(kind, new TIncomeForeignPresenter(kind), parent)
{
}

// The base class takes ownership of the presenter, and foreign_ refers to the same object under
// its concrete type. The caller must not delete it.
Tfrm_income_foreign::Tfrm_income_foreign(const TIncomeKindDesc& kind, TIncomeForeignPresenter* presenter,
                                         QWidget* parent)
    : Tfrm_income_list(kind, std::unique_ptr<TIncomePresenter>(presenter), parent), foreign_(*presenter)
{
    cbGJ = AddCountrySearch(*this, Foreign().Country);
    // The toolbar's delete takes the chosen persons.
    disconnect(ActDeleteRows, &QAction::triggered, this, nullptr);
    // This has to follow the disconnect, which cuts every connection from the action to this page
    // and would remove the new one too. Without the disconnect the base page's handler would run
    // as well.
    connect(ActDeleteRows, &QAction::triggered, this, [this] { Guarded([this] { DeletePersons(); }); });
    // The formula's name is long.
    const int formula = TLMain->Model()->ColumnIndex(QStringLiteral("TLColumnSYGS"));
    // A negative index means the column is absent, and then the widths stay as they are.
    if (formula >= 0) {
        TLMain->Model()->ColumnRef(formula).Width = 190;
        TLMain->ApplyColumns();
    }
    // No cell changes in place: the amounts change in the edit dialog, and 实际捐赠额,
    // 准予扣除的捐赠额 and 减免税额 also through the whole-column edit.
    TLMain->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The earlier handler is kept and called from the new one, because assigning OnStateChanged
    // replaces it. The country list may not be available when the page is built, so each state
    // change tries to fill it.
    auto state = Presenter->OnStateChanged;
    Presenter->OnStateChanged = [this, state] {
        fillCountries();
        if (state) state();
    };
}

std::unique_ptr<Tfrm_income_edit> Tfrm_income_foreign::CreateEdit(bool add, bool editable)
{
    return std::make_unique<Tfrm_income_foreign_edit>(*this, foreign_, add, editable);
}

// Fills the search box once: more than one entry means the countries are already there. Until the
// process and its list exist it returns and leaves the work to a later state change.
void Tfrm_income_foreign::fillCountries()
{
    if (cbGJ->count() > 1 || !Presenter->Process || !Presenter->Business().Countries) return;
    // Blocked signals keep the filling from reaching the handler that rewrites the search country.
    const QSignalBlocker b(cbGJ);
    for (const QString& n : Presenter->Business().Countries->MCList())
        if (n != kChoose && !n.isEmpty()) cbGJ->addItem(n);
}

// The row stores codes for country and formula. The base class delivers the values in column
// order, and the two codes are then replaced by names for display, while the row keeps its codes.
QVariantList Tfrm_income_foreign::rowValues(const TIncomeRow& row) const
{
    QVariantList v = Tfrm_income_list::rowValues(row);
    for (int c = 0; c < Kind.columns.size() && c < v.size(); ++c) {
        const QString& f = Kind.columns[c].field;
        if (f == QLatin1String("GJ")) v[c] = Foreign().CountryName(row.Value(f).toString());
        else if (f == QLatin1String("SYGS")) v[c] = Foreign().FormulaName(row.Value(f).toInt());
    }
    return v;
}

void Tfrm_income_foreign::DeletePersons()
{
    // Pending edits are dealt with first, before the rows to delete are collected.
    Presenter->AskSavePending(Presenter->Codes.deleteAsk, TLMain->FocusedRow());
    QList<int> rows = TLMain->SelectedRows();
    // With nothing selected the focused row is deleted instead. Without a focused row either, the
    // presenter gets an empty list.
    if (rows.isEmpty() && TLMain->FocusedRow() >= 0) rows << TLMain->FocusedRow();
    Presenter->DeleteRows(rows);
}

// ---- Edit dialog ---------------------------------------------------------------------------

Tfrm_income_foreign_edit::Tfrm_income_foreign_edit(Tfrm_income_list& page, TIncomeForeignPresenter& foreign,
                                                   bool add, bool editable, QWidget* parent)
    : Tfrm_income_edit(page, add, editable, parent), ForeignPage(foreign)
{
}

QString Tfrm_income_foreign_edit::editName(const QString& field) const
{
    // These two fields have editors with the prefix "edt", the others have "ed". Code that looks
    // an editor up by object name depends on this.
    if (field == QLatin1String("YSBSRE") || field == QLatin1String("CBYNSE")) return QStringLiteral("edt") + field;
    return QStringLiteral("ed") + field;
}

bool Tfrm_income_foreign_edit::isInput(const TKindColumn& c) const
{
    // Typed fields only. The wage total and the exempt total are not among them, because they
    // change through their detail dialogs.
    static const QStringList typed{QStringLiteral("SJJZE"), QStringLiteral("ZYKCJZE"), QStringLiteral("JMSE"),
                                   QStringLiteral("YSBSRE"), QStringLiteral("CBYNSE")};
    return typed.contains(c.field);
}

int Tfrm_income_foreign_edit::fieldTag(const QString& field) const
{
    // The amount already declared changes the wage total shown.
    if (field == QLatin1String("YSBSRE")) return 2;
    return Tfrm_income_edit::fieldTag(field);
}

// Builds the special controls for country, formula and the two totals, and returns null for any
// other column.
QWidget* Tfrm_income_foreign_edit::fieldWidget(const TKindColumn& c)
{
    // Puts a read-only total next to its detail button. The label is registered in Labels under
    // the field name, and the button goes back through the reference so that the caller can
    // connect it and applyEditability can reach it.
    auto detail = [this](const char* label, const char* button, const QString& field, TModalSpeedButton*& btn) {
        auto* w = new QWidget(this);
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        auto* l = new QLabel(w);
        l->setObjectName(QString::fromLatin1(label));
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setFrameShape(QFrame::StyledPanel);
        Labels.insert(field, l);
        btn = new TModalSpeedButton(QStringLiteral("详细信息.."), w);
        btn->setObjectName(QString::fromLatin1(button));
        h->addWidget(l, 1);
        h->addWidget(btn);
        return w;
    };
    if (c.field == QLatin1String("GJ")) {
        lbGJ = new QLabel(this);
        lbGJ->setObjectName(QStringLiteral("lbGJ"));
        return lbGJ;
    }
    if (c.field == QLatin1String("SYGS")) {
        cbSYGS = new TTesselComboBox(this);
        cbSYGS->setObjectName(QStringLiteral("cbSYGS"));
        // The same number as the mode formulaChosen passes to CalcRow.
        cbSYGS->setProperty("Tag", 1);
        QStringList names;
        if (Page.Business().Formulas) Page.Business().Formulas->SetListFromMC(names);
        // Added only if the list does not already start with it, so index 0 means "no formula" in
        // either case, as GetRow and BtnGZXJXXClick expect.
        if (names.isEmpty() || names.first() != kChoose) names.prepend(kChoose);
        cbSYGS->addItems(names);
        // The activated signal comes from a user's choice, not from setCurrentIndex, so showing a
        // row does not start a calculation.
        connect(cbSYGS, qOverload<int>(&QComboBox::activated), this, [this] { formulaChosen(); });
        return cbSYGS;
    }
    if (c.field == QLatin1String("GZXJZE")) {
        QWidget* w = detail("lbGZXJZE", "btnGZXJXX", c.field, btnGZXJXX);
        connect(btnGZXJXX, &QPushButton::clicked, this, [this] { BtnGZXJXXClick(); });
        return w;
    }
    if (c.field == QLatin1String("MSXMHJ")) {
        QWidget* w = detail("lbMSXMHJ", "btnMSXMXX", c.field, btnMSXMXX);
        connect(btnMSXMXX, &QPushButton::clicked, this, [this] { BtnMSXMXXClick(); });
        return w;
    }
    return nullptr;
}

TIncomeRow Tfrm_income_foreign_edit::gridRow(int i) const
{
    return ForeignPage.DetailedRow(i);
}

// Starts from the fields the base dialog reads and adds what only this kind of row has: item code,
// month and formula.
TIncomeRow Tfrm_income_foreign_edit::GetRow() const
{
    TIncomeRow row = Tfrm_income_edit::GetRow();
    TRec_WJRYXJ& w = wage(row);
    w.SDXM = Kind.itemCode;
    // A month already in the row is kept; an empty one becomes the current work month.
    w.ZCYF = row_.As<TRec_WJRYXJ>().ZCYF.isEmpty() ? Process.WorkMonth : row_.As<TRec_WJRYXJ>().ZCYF;
    if (cbSYGS) {
        const QString bm = Page.Business().Formulas ? Page.Business().Formulas->GetBM(cbSYGS->currentText()) : QString();
        bool ok = false;
        const int code = bm.toInt(&ok);
        // The formula becomes -1 when nothing is chosen or when the name has no numeric code.
        w.SYGS = (cbSYGS->currentIndex() <= 0 || !ok) ? -1 : code;
    }
    return row;
}

// Also records the formula's index in oldFormula_, which is what formulaChosen returns to after a
// refusal. A negative or unknown formula selects the first entry.
void Tfrm_income_foreign_edit::ShowRow(const TIncomeRow& row)
{
    Tfrm_income_edit::ShowRow(row);
    showing_ = true;
    const TRec_WJRYXJ& w = wage(row);
    if (lbGJ) lbGJ->setText(ForeignPage.CountryName(w.GJ));
    if (cbSYGS) {
        const int i = cbSYGS->findText(ForeignPage.FormulaName(w.SYGS));
        cbSYGS->setCurrentIndex(w.SYGS < 0 || i < 0 ? 0 : i);
        oldFormula_ = cbSYGS->currentIndex();
    }
    showing_ = false;
}

// Recalculates the whole row for the new formula. The calculation works on a copy, so a refusal
// needs no more than a message and the old combo index; on success ShowRow displays the result and
// remembers the new index.
void Tfrm_income_foreign_edit::formulaChosen()
{
    // Choosing the current entry again also emits activated, and it must not trigger another
    // calculation.
    if (showing_ || cbSYGS->currentIndex() == oldFormula_) return;
    SkipNext = false;
    TIncomeRow row = GetRow();
    QString message;
    bool ok = false;
    Process.CalcRow(row, 1, message, ok);
    Changed = false;
    SkipNext = !ok;
    if (ok) {
        if (!message.isEmpty()) InfoMsgBox(message);
        ShowRow(row);
    } else {
        InfoMsgBox(message);
        const QSignalBlocker b(cbSYGS);
        cbSYGS->setCurrentIndex(oldFormula_);
        if (isVisible()) cbSYGS->setFocus();
    }
}

void Tfrm_income_foreign_edit::BtnGZXJXXClick()
{
    // A refused entry set the flag. This click only clears it, so that the dialog does not open on
    // a value that was just turned down; the following click works normally.
    if (SkipNext) {
        SkipNext = false;
        return;
    }
    // The wage details depend on the formula, which decides for instance whether income from
    // abroad is offered, so nothing opens until one is chosen.
    if (!cbSYGS || cbSYGS->currentIndex() <= 0) return;
    TIncomeRow row = GetRow();
    if (ShowIncomeForeignGzxj(GetErrMsgByCode(6304003), Process, row)) ShowRow(row);
}

void Tfrm_income_foreign_edit::BtnMSXMXXClick()
{
    if (SkipNext) {
        SkipNext = false;
        return;
    }
    // Unlike the wage details, the exempt items open without a chosen formula.
    TIncomeRow row = GetRow();
    if (ShowIncomeForeignMsxm(GetErrMsgByCode(6304004), Process, row)) ShowRow(row);
}

void Tfrm_income_foreign_edit::fillTaxpayerRow()
{
    // The looked-up person takes the dialog's row: what was entered stays and is recomputed.
    TIncomeRow row = GetRow();
    // Keeps the identity as entered, because loading the declared row below may overwrite it.
    const TIncomeRow id = row;
    Changed = false;
    // With number, name and ID number all empty there is nobody to look up, and the dialog stays
    // as it is.
    if (row.Value(QStringLiteral("GH")).toString().isEmpty() && row.Value(QStringLiteral("XM")).toString().isEmpty() &&
        row.IdNumber().isEmpty())
        return;
    // In self-check the declared data replaces the row, and then the five identity fields are put
    // back so that the person entered is kept.
    if (Process.SelfCheck()) {
        Process.LoadDeclaredRow(row);
        for (const char* f : {"KJYWRBM", "GH", "XM", "ZZLX", "ZZHM"})
            row.SetValue(QLatin1String(f), id.Value(QLatin1String(f)));
    }
    QString message;
    bool ok = false;
    Process.CalcRow(row, 1, message, ok);
    ShowRow(row);
}

void Tfrm_income_foreign_edit::applyEditability()
{
    Tfrm_income_edit::applyEditability();
    // The pointers are tested because fieldWidget creates these controls only for columns it is
    // asked to build.
    if (cbSYGS) cbSYGS->setEnabled(Editable);
    if (btnMSXMXX) btnMSXMXX->setEnabled(Editable && !Process.SelfCheck());
    // The wage details open read-only in a month that is not editable.
}

void Tfrm_income_foreign_edit::takeSnapshot()
{
    // The snapshot is taken from GetRow, as are the rows later compared with it, so both sides
    // have passed through the same controls. The temporary row lives until the end of this
    // statement, long enough for the reference wage() returns.
    Snapshot = GetWJRYXJSnapshot(wage(GetRow()));
}

void Tfrm_income_foreign_edit::BtnSaveClick()
{
    if (SkipNext) {
        SkipNext = false;
        return;
    }
    TIncomeRow row = GetRow();
    row_ = row;
    // Changed: the dialog's own row, every currency entry included, against its snapshot.
    if (!IsWJRYXJChanged(wage(row), Snapshot)) return;
    // Saved, the next entry is a fresh row in either mode: no currency entry of the saved person
    // stays. In edit mode the next row is reached with 上一条 or 下一条.
    saveShownRow(row);
}

void Tfrm_income_foreign_edit::reject()
{
    // Without an ID type and an ID number there is no person to save, so closing asks nothing.
    if (lbZZLX->text().trimmed().size() && lbZZHM->currentText().trimmed().size()) {
        // Moving the focus makes the current field finish its editing, so a value still being
        // typed is handled before the comparison.
        if (Changed) focusNextChild();
        if (IsWJRYXJChanged(wage(GetRow()), Snapshot) && ConfirmMsgBoxA(GetErrMsgByCode(6300027))) BtnSaveClick();
    }
    Tfrm_CustomDlg::reject();
}

// ---- Wage details --------------------------------------------------------------------------

Tfrm_income_foreign_gzxj::Tfrm_income_foreign_gzxj(const QString& caption, TIncomeProcess& process,
                                                   const TIncomeRow& row, QWidget* parent)
    : Tfrm_CustomDlg(parent), Process(process), Editable(process.Editable), row_(row)
{
    // The dialog changes row_, its own copy. The caller's row stays untouched until
    // ShowIncomeForeignGzxj copies the result back.
    setObjectName(QStringLiteral("frm_income_foreign_gzxj"));
    SetTitles(caption, QStringLiteral("修改") + caption + QStringLiteral("数据"));
    if (Process.Business->Currencies) Process.Business->Currencies->SetListFromMC(currencyNames_);
    // Wages paid in RMB have their own fields: the entries take foreign currencies only.
    currencyNames_.removeAll(kChoose);
    currencyNames_.removeAll(QStringLiteral("人民币元"));
    // GetRow reads any index above 0 as a real currency, so the prompt has to be first.
    currencyNames_.prepend(kChoose);
    const TRec_WJRYXJ& w = wage(row_);

    // Identity.
    auto* id = new QGridLayout;
    auto idLabel = [&](int r, int c, const char* caption, const char* name, const QString& text) {
        // Each cell of this layout takes two grid columns, caption and value: r = 1, c = 2 uses
        // columns 4 and 5.
        id->addWidget(new QLabel(QString::fromUtf8(caption), this), r, c * 2);
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        id->addWidget(l, r, c * 2 + 1);
    };
    const QString idType = Process.Business->IdTypes ? Process.Business->IdTypes->GetMC(QString::number(w.ZZLX)) : QString();
    idLabel(0, 0, "工号：", "lbGH", w.GH.trimmed());
    idLabel(0, 1, "姓名：", "lbXM", w.XM);
    idLabel(0, 2, "证照类型：", "lbZZLX", idType);
    idLabel(1, 0, "证照号码：", "lbZZHM", w.ZZHM);
    idLabel(1, 1, "所得起始日期：", "lbQSRQ", w.QSRQ > 0 ? DateToIso(w.QSRQ) : QString());
    idLabel(1, 2, "所得终止日期：", "lbZZRQ", w.ZZRQ > 0 ? DateToIso(w.ZZRQ) : QString());
    id->addWidget(new QLabel(QStringLiteral("当月天数："), this), 2, 0);
    lbDYTS = new QLabel(this);
    lbDYTS->setObjectName(QStringLiteral("lbDYTS"));
    id->addWidget(lbDYTS, 2, 1);
    ClientLayout()->addLayout(id);

    // The two halves: income from China, income from abroad.
    auto half = [&](const char* title, const char* days, TTozzelEdit*& daysEdit, const char* rmb, TTozzelEdit*& rmbEdit,
                    int firstSide, int dayTag, int rmbTag) {
        // Builds one half with its day count, its RMB amount and two currency grids. The two
        // editors are returned through the reference parameters, and the box itself is returned so
        // that the abroad half can be hidden.
        auto* box = new QGroupBox(QString::fromUtf8(title), this);
        auto* v = new QVBoxLayout(box);
        auto* top = new QHBoxLayout;
        top->addWidget(new QLabel(QString::fromUtf8(firstSide == 1 ? "当月境内工作天数：" : "当月境外工作天数："), box));
        daysEdit = dayEdit(box, days);
        daysEdit->setProperty("Tag", dayTag);
        top->addWidget(daysEdit);
        top->addWidget(new QLabel(QStringLiteral("天"), box));
        top->addSpacing(30);
        top->addWidget(new QLabel(QStringLiteral("境内雇主支付：人民币："), box));
        rmbEdit = numberEdit(box, rmb, 2);
        rmbEdit->setProperty("Tag", rmbTag);
        rmbEdit->setFixedWidth(130);
        top->addWidget(rmbEdit);
        top->addStretch();
        v->addLayout(top);
        auto* sides = new QHBoxLayout;
        v->addLayout(sides);
        // With firstSide 3 this builds sides 3 and 4. The odd side gets the domestic employer's
        // caption, the even side the foreign employer's.
        for (int s = firstSide; s <= firstSide + 1; ++s) {
            auto* holder = new QWidget(box);
            sides->addWidget(holder);
            buildSide(s, holder, QString::fromUtf8(s % 2 ? "境内雇主支付：" : "境外雇主支付："));
        }
        ClientLayout()->addWidget(box);
        return box;
    };
    // The last two numbers are the Tags of the day and RMB fields. RecDataExit passes them to
    // CalcRow as the mode, which tells the calculation which field was left.
    half("来源于中国境内所得", "edJNTS", edJNTS, "edRMB1", edRMB1, 1, 4, 5);
    // This half is built even for formulas that hide it, because ShowRow and GetRow go through all
    // four sides.
    pnlJWSD = half("来源于中国境外所得", "edJWTS", edJWTS, "edRMB2", edRMB2, 3, 12, 13);
    pnlJWSD->setObjectName(QStringLiteral("pnlJWSD"));

    auto* total = new QHBoxLayout;
    total->addStretch();
    total->addWidget(new QLabel(QStringLiteral("工资薪金所得总额："), this));
    lbGZXJZE = new QLabel(this);
    lbGZXJZE->setObjectName(QStringLiteral("lbGZXJZE"));
    lbGZXJZE->setMinimumWidth(120);
    lbGZXJZE->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbGZXJZE->setFrameShape(QFrame::StyledPanel);
    total->addWidget(lbGZXJZE);
    ClientLayout()->addLayout(total);

    // "关闭" is the dialog's own close button.
    btnSave = new TModalSpeedButton(QStringLiteral("保存"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    if (auto* bl = qobject_cast<QBoxLayout*>(ButtonLayout())) {
        // The stretch at 0 and the button at 1 push "保存" to the right, in front of the buttons
        // already there.
        bl->insertStretch(0);
        bl->insertWidget(1, btnSave);
    }
    connect(btnSave, &QPushButton::clicked, this, [this] { BtnSaveClick(); });
    for (TTozzelEdit* e : {edJNTS, edRMB1, edJWTS, edRMB2}) {
        // Remembers the value on entry, which RecDataExit puts back after a refusal. A day count
        // that cannot be parsed is remembered as 0.
        connect(e, &TTozzelEdit::entered, this, [this, e] {
            double v = 0;
            oldValue_ = e->InputStyle() == ISNumber ? e->Value() : (WageRules::ParseDays(e->text(), v) ? v : 0);
        });
        // The textEdited signal reports typing, not text set by code. A field that has been
        // emptied becomes 0 at once, so a later read finds a number.
        connect(e, &QLineEdit::textEdited, this, [this, e] {
            if (showing_) return;
            changed_ = true;
            if (e->text().trimmed().isEmpty()) {
                if (e->InputStyle() == ISNumber) e->SetValue(0);
                else e->setText(QStringLiteral("0"));
            }
        });
        connect(e, &QLineEdit::editingFinished, this, [this, e] { RecDataExit(e); });
    }

    // Formulas that know no income from abroad show the China half alone.
    if (!WageRules::OffersAbroad(w.SYGS)) pnlJWSD->hide();
    // All four grids must exist by now, since ShowRow fills each of them.
    ShowRow();
    if (!Editable) {
        for (TTozzelEdit* e : {edJNTS, edRMB1, edJWTS, edRMB2}) e->setEnabled(false);
        for (int s = 0; s < 4; ++s) {
            // Disabling a grid also disables the editors placed in its cells.
            Sides[s]->setEnabled(false);
            AddButtons[s]->setEnabled(false);
            DelButtons[s]->setEnabled(false);
        }
    }
    resize(900, WageRules::OffersAbroad(w.SYGS) ? 640 : 420);
}

// Takes side as 1 to 4 and fills slot side - 1 of the three arrays. Side 2, for example, creates
// the grid cxJNSDJWZF with the buttons sbtnJNSDJWZFAdd and sbtnJNSDJWZFDel.
void Tfrm_income_foreign_gzxj::buildSide(int side, QWidget* holder, const QString& payer)
{
    auto* v = new QVBoxLayout(holder);
    v->setContentsMargins(0, 0, 0, 0);
    auto* head = new QHBoxLayout;
    head->addWidget(new QLabel(payer, holder));
    head->addStretch();
    auto* add = new QToolButton(holder);
    add->setObjectName(QStringLiteral("sbtn%1Add").arg(QLatin1String(kSideButtons[side - 1])));
    add->setText(QStringLiteral("+"));
    add->setToolTip(QStringLiteral("增加"));
    auto* del = new QToolButton(holder);
    del->setObjectName(QStringLiteral("sbtn%1Del").arg(QLatin1String(kSideButtons[side - 1])));
    del->setText(QStringLiteral("-"));
    del->setToolTip(QStringLiteral("删除"));
    head->addWidget(add);
    head->addWidget(del);
    v->addLayout(head);
    auto* grid = new QTableWidget(0, 3, holder);
    grid->setObjectName(QString::fromLatin1(kSideGrids[side - 1]));
    grid->setHorizontalHeaderLabels({QStringLiteral("币种"), QStringLiteral("金额"), QStringLiteral("牌价")});
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grid->verticalHeader()->setDefaultSectionSize(26);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setMinimumHeight(120);
    v->addWidget(grid);
    Sides[side - 1] = grid;
    AddButtons[side - 1] = add;
    DelButtons[side - 1] = del;
    connect(add, &QToolButton::clicked, this, [this, side] { AddEntry(side); });
    connect(del, &QToolButton::clicked, this, [this, side, grid] {
        // The current row is -1 while nothing is selected, and then the click does nothing.
        if (grid->currentRow() >= 0) RemoveEntry(side, grid->currentRow());
    });
}

// Has to be called after each change of the row count: adding stops at kMaxEntries, and deleting
// needs at least one row.
void Tfrm_income_foreign_gzxj::updateSideButtons(int side)
{
    const int n = Sides[side - 1]->rowCount();
    AddButtons[side - 1]->setEnabled(Editable && n < kMaxEntries);
    DelButtons[side - 1]->setEnabled(Editable && n > 0);
}

namespace {
// One entry's controls in a side grid: currency combo, amount, rate.
void setEntryRow(QTableWidget* grid, int r, const QStringList& names, const QString& name, double je, double pj,
                 const std::function<void()>& changed)
{
    auto* cb = new QComboBox(grid);
    cb->addItems(names);
    // A name missing from the list falls back to the first entry, so a caller that wants to keep
    // an unusual currency must put it into names first.
    const int i = cb->findText(name);
    cb->setCurrentIndex(i < 0 ? 0 : i);
    auto* a = numberEdit(grid, "edJE", 2);
    a->SetValue(je);
    auto* p = numberEdit(grid, "edPJ", 6);
    p->SetValue(pj);
    grid->setCellWidget(r, 0, cb);
    grid->setCellWidget(r, 1, a);
    grid->setCellWidget(r, 2, p);
    // Connected after the values are set, so filling the row does not report a change.
    QObject::connect(cb, qOverload<int>(&QComboBox::activated), grid, [changed] { changed(); });
    QObject::connect(a, &QLineEdit::editingFinished, grid, [changed] { changed(); });
    QObject::connect(p, &QLineEdit::editingFinished, grid, [changed] { changed(); });
}
}  // namespace

// Rewrites every control from row_, then clears both flags, so what is shown counts as unchanged.
void Tfrm_income_foreign_gzxj::ShowRow()
{
    showing_ = true;
    const TRec_WJRYXJ& w = wage(row_);
    lbDYTS->setText(QString::number(PeriodDays(row_)) + QStringLiteral("天"));
    edJNTS->setText(FloatToStr(w.JNTS));
    edRMB1->SetValue(w.RMB1);
    edJWTS->setText(FloatToStr(w.JWTS));
    edRMB2->SetValue(w.RMB2);
    lbGZXJZE->setText(FormatFloatByKind(2, w.GZXJZE));
    // Every entry of every side is shown, the first one too when it has no currency.
    for (int s = 1; s <= 4; ++s) {
        QTableWidget* grid = Sides[s - 1];
        // Going down to zero rows first discards the old cell controls, and each entry then gets
        // new ones.
        grid->setRowCount(0);
        const QList<TRec_BZJEPJ> entries = WageRules::SideEntries(w, s);
        grid->setRowCount(int(entries.size()));
        for (int r = 0; r < entries.size(); ++r) {
            const TRec_BZJEPJ& e = entries[r];
            // Without a currency list the stored code itself is shown.
            QString name = WageRules::NoCurrency(e.BZ) ? kChoose : (Process.Business->Currencies ? Process.Business->Currencies->GetMC(e.BZ) : e.BZ);
            // A stored entry keeps its currency even where the list no longer offers it.
            QStringList names = currencyNames_;
            // The extra name goes into this row's copy of the list and is not offered in other
            // rows. An empty name is shown as the prompt.
            if (!names.contains(name)) {
                if (name.isEmpty()) name = kChoose;
                else names << name;
            }
            setEntryRow(grid, r, names, name, e.JE, e.PJ, [this, s] { sideChanged(s); });
        }
        updateSideButtons(s);
    }
    showing_ = false;
    changed_ = false;
}

bool Tfrm_income_foreign_gzxj::GetRow()
{
    TRec_WJRYXJ& w = wage(row_);
    double jnts = 0, jwts = 0;
    // Both day counts are parsed before anything is written, so a false result leaves row_
    // unchanged.
    if (!WageRules::ParseDays(edJNTS->text(), jnts) || !WageRules::ParseDays(edJWTS->text(), jwts)) {
        InfoMsgBox(WageRules::DaysMessage(WageRules::TDays::NotANumber));
        return false;
    }
    // The days of the period are worked out from the row's dates again, not read from the label.
    w.DYTS = PeriodDays(row_);
    w.JNTS = jnts;
    w.RMB1 = edRMB1->Value();
    w.JWTS = jwts;
    w.RMB2 = edRMB2->Value();
    for (int s = 1; s <= 4; ++s) {
        QTableWidget* grid = Sides[s - 1];
        QList<TRec_BZJEPJ> entries;
        for (int r = 0; r < grid->rowCount(); ++r) {
            auto* cb = qobject_cast<QComboBox*>(grid->cellWidget(r, 0));
            auto* a = qobject_cast<TTozzelEdit*>(grid->cellWidget(r, 1));
            auto* p = qobject_cast<TTozzelEdit*>(grid->cellWidget(r, 2));
            if (!cb || !a || !p) continue;
            // An entry without a currency, or with a name that has no code, is kept under "-1" and
            // not dropped, so its amount and rate stay in the row.
            QString bz = QStringLiteral("-1");
            if (cb->currentIndex() > 0 && Process.Business->Currencies) {
                bz = Process.Business->Currencies->GetBM(cb->currentText());
                if (bz.isEmpty()) bz = QStringLiteral("-1");
            }
            entries << TRec_BZJEPJ{bz, a->Value(), p->Value()};
        }
        // An emptied grid empties the side, its list included.
        WageRules::SetSideEntries(w, s, entries);
    }
    return true;
}

// Updates only the total. A full ShowRow would rebuild the grids and replace the very controls the
// user is working in.
void Tfrm_income_foreign_gzxj::recompute(int mode)
{
    QString message;
    bool ok = false;
    Process.CalcRow(row_, mode, message, ok);
    // After a refusal the next click on "保存" is ignored once.
    SkipNext = !ok;
    if (!message.isEmpty()) InfoMsgBox(message);
    lbGZXJZE->setText(FormatFloatByKind(2, wage(row_).GZXJZE));
}

void Tfrm_income_foreign_gzxj::sideChanged(int side)
{
    (void)side;
    if (showing_) return;
    SkipNext = false;
    if (GetRow()) recompute(0);
}

void Tfrm_income_foreign_gzxj::AddEntry(int side)
{
    if (!Editable) return;
    QTableWidget* grid = Sides[side - 1];
    // The button is disabled at the limit as well, but direct calls are held to it here.
    if (grid->rowCount() >= kMaxEntries) return;
    const int r = grid->rowCount();
    grid->setRowCount(r + 1);
    // The new entry has amount and rate 0, so nothing is calculated until one of its controls
    // changes.
    setEntryRow(grid, r, currencyNames_, kChoose, 0, 0, [this, side] { sideChanged(side); });
    grid->setCurrentCell(r, 0);
    updateSideButtons(side);
}

// Sides count from 1, entries from 0; an entry out of range is ignored. The removed amount may
// have been part of the total, so the row is read and calculated again.
void Tfrm_income_foreign_gzxj::RemoveEntry(int side, int entry)
{
    if (!Editable) return;
    QTableWidget* grid = Sides[side - 1];
    if (entry < 0 || entry >= grid->rowCount()) return;
    grid->removeRow(entry);
    updateSideButtons(side);
    if (GetRow()) recompute(0);
}

// Fills an existing entry from code. Setting a combo index or a value this way emits neither
// activated nor editingFinished, so sideChanged is called explicitly. An unknown currency selects
// the prompt.
void Tfrm_income_foreign_gzxj::SetEntry(int side, int entry, const QString& currency, double amount, double rate)
{
    QTableWidget* grid = Sides[side - 1];
    if (entry < 0 || entry >= grid->rowCount()) return;
    if (auto* cb = qobject_cast<QComboBox*>(grid->cellWidget(entry, 0))) {
        const int i = cb->findText(currency);
        cb->setCurrentIndex(i < 0 ? 0 : i);
    }
    if (auto* a = qobject_cast<TTozzelEdit*>(grid->cellWidget(entry, 1))) a->SetValue(amount);
    if (auto* p = qobject_cast<TTozzelEdit*>(grid->cellWidget(entry, 2))) p->SetValue(rate);
    sideChanged(side);
}

void Tfrm_income_foreign_gzxj::RecDataExit(TTozzelEdit* e)
{
    // The editingFinished signal also arrives when a field is left without typing, and then there
    // is nothing to check.
    if (!changed_ || showing_) return;
    SkipNext = false;
    const bool days = e == edJNTS || e == edJWTS;
    // Puts back the value from when the field was entered. Leaving the field may be due to a click
    // on "保存", so SkipNext makes that click do nothing. Focus is set only while the dialog is
    // visible.
    auto restore = [&] {
        if (days) e->setText(FloatToStr(oldValue_));
        else e->SetValue(oldValue_);
        SkipNext = true;
        if (isVisible()) e->setFocus();
    };
    // With 1000000000 typed, the message appears and the field returns to oldValue_. Day counts
    // have their own check below, against the length of the period.
    if (!days && e->Value() > kMaxAmount) {
        InfoMsgBox(GetErrMsgByCode(6300026));
        restore();
        return;
    }
    if (days) {
        const WageRules::TDays checked = WageRules::CheckDays(e->text(), PeriodDays(row_));
        if (checked != WageRules::TDays::Ok) {
            InfoMsgBox(WageRules::DaysMessage(checked));
            restore();
            return;
        }
    }
    // GetRow and CalcRow write straight into row_, so this copy is needed to undo them when the
    // calculation refuses.
    const TIncomeRow before = row_;
    if (!GetRow()) {
        restore();
        return;
    }
    QString message;
    bool ok = false;
    // The Tag is the mode: 4 or 5 for days and RMB in China, 12 or 13 for those abroad.
    Process.CalcRow(row_, e->property("Tag").toInt(), message, ok);
    changed_ = false;
    SkipNext = !ok;
    if (ok) {
        if (!message.isEmpty()) InfoMsgBox(message);
        ShowRow();
    } else {
        InfoMsgBox(message);
        row_ = before;
        restore();
    }
}

bool Tfrm_income_foreign_gzxj::CheckCurrencySides()
{
    // The result is 0 if no side lacks a currency, otherwise the number of the side to name in the
    // message.
    const int side = WageRules::SideWithoutCurrency(wage(row_));
    if (side == 0) return true;
    InfoMsgBox(WageRules::NoCurrencyMessage(side));
    return false;
}

void Tfrm_income_foreign_gzxj::BtnSaveClick()
{
    // Declining the question leaves the dialog open with its entries.
    if (WageRules::AsksNoDaysInChina(wage(row_).SYGS, edJNTS->text()) &&
        !ConfirmMsgBoxA(QStringLiteral("当月境内工作天数为0，则纳税人无需纳税！请确定。")))
        return;
    if (SkipNext) {
        SkipNext = false;
        return;
    }
    // In a read-only month the dialog closes without reading the controls, so the row goes back as
    // it came.
    if (!Editable) {
        accept();
        return;
    }
    // The two checks that follow look at row_, so the controls must be read into it first.
    if (!GetRow()) return;
    // Each day count is a number of half days within the period.
    if (!WageRules::HalfDayCounts(wage(row_))) {
        InfoMsgBox(WageRules::DaysMessage(WageRules::TDays::NotHalfDays));
        return;
    }
    if (!CheckCurrencySides()) return;
    QString message;
    bool ok = false;
    // Mode 0, as after a grid change: no single field caused this calculation.
    Process.CalcRow(row_, 0, message, ok);
    accept();
}

// Returns true only if the dialog was accepted, and only then replaces the caller's row. Formulas
// from -5 to -1, which include the -1 for "none chosen", get a message and no dialog.
bool ShowIncomeForeignGzxj(const QString& caption, TIncomeProcess& process, TIncomeRow& row)
{
    const int formula = wage(row).SYGS;
    if (formula >= -5 && formula <= -1) {
        InfoMsgBox(GetErrMsgByCode(6304063));
        return false;
    }
    Tfrm_income_foreign_gzxj dlg(caption, process, row);
    runDetail(dlg);
    if (dlg.exec() != QDialog::Accepted) return false;
    row = dlg.Row();
    return true;
}

// ---- Exempt items --------------------------------------------------------------------------

Tfrm_income_foreign_msxm::Tfrm_income_foreign_msxm(const QString& caption, TIncomeProcess& process,
                                                   const TIncomeRow& row, QWidget* parent)
    : Tfrm_CustomDlg(parent), Process(process), row_(row)
{
    setObjectName(QStringLiteral("frm_income_foreign_msxm"));
    SetTitles(caption, QStringLiteral("修改") + caption + QStringLiteral("数据"));
    const TRec_WJRYXJ& w = wage(row_);
    auto* g = new QGridLayout;
    const QString idType = Process.Business->IdTypes ? Process.Business->IdTypes->GetMC(QString::number(w.ZZLX)) : QString();
    const struct { const char* caption; const char* name; QString text; } ids[] = {
        {"所得月份：", "lbFFYF", YMToChnText(w.FFYF)}, {"工号：", "lbGH", w.GH.trimmed()}, {"姓名：", "lbXM", w.XM},
        {"证照类型：", "lbZZLX", idType},                {"证照号码：", "lbZZHM", w.ZZHM}};
    int r = 0;
    for (const auto& i : ids) {
        // Two pairs share a grid row. The fifth entry, r = 4, lands in row 2, columns 0 and 1.
        g->addWidget(new QLabel(QString::fromUtf8(i.caption), this), r / 2, (r % 2) * 2);
        auto* l = new QLabel(i.text, this);
        l->setObjectName(QString::fromLatin1(i.name));
        g->addWidget(l, r / 2, (r % 2) * 2 + 1);
        ++r;
    }
    // Rounds up to an even number so that the items start on a new line: after five entries r goes
    // from 5 to 6, which is row 3.
    r = (r + 1) / 2 * 2;
    // Each field name serves as the editor's object name after "ed", as the key in Edits and as
    // the field read from and written to the row. The tag is the mode CalcRow gets when that
    // editor is left.
    const struct { const char* field; const char* caption; int tag; } items[] = {
        {"ZFBT", "住房补贴：", 21}, {"HSBT", "伙食补贴：", 22},   {"XYF", "洗衣费：", 23},
        {"BQF", "搬迁费：", 24},    {"CCBT", "出差补贴：", 25},   {"TQF", "探亲费：", 26},
        {"YYPXF", "语言培训费：", 27}, {"ZNJYF", "子女教育经费：", 28}, {"QTFY", "其他：", 29}};
    for (const auto& it : items) {
        g->addWidget(new QLabel(QString::fromUtf8(it.caption), this), r / 2, (r % 2) * 2);
        TTozzelEdit* e = numberEdit(this, "", 2);
        e->setObjectName(QStringLiteral("ed") + QLatin1String(it.field));
        e->setProperty("Tag", it.tag);
        e->setEnabled(Process.Editable);
        g->addWidget(e, r / 2, (r % 2) * 2 + 1);
        Edits.insert(QLatin1String(it.field), e);
        connect(e, &TTozzelEdit::entered, this, [this, e] { oldValue_ = e->Value(); });
        connect(e, &QLineEdit::textEdited, this, [this, e] {
            // Values set by ShowRow must not count as input, so nothing is marked while it runs.
            if (showing_) return;
            changed_ = true;
            if (e->text().isEmpty()) e->SetValue(0);
        });
        connect(e, &QLineEdit::editingFinished, this, [this, e] { RecDataExit(e); });
        ++r;
    }
    // Nine items take r from 6 to 15; rounding to 16 puts the total alone in row 8.
    r = (r + 1) / 2 * 2;
    g->addWidget(new QLabel(QStringLiteral("免税项目合计："), this), r / 2, 0);
    lbMSXMHJ = new QLabel(this);
    lbMSXMHJ->setObjectName(QStringLiteral("lbMSXMHJ"));
    lbMSXMHJ->setFrameShape(QFrame::StyledPanel);
    lbMSXMHJ->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    g->addWidget(lbMSXMHJ, r / 2, 1);
    ClientLayout()->addLayout(g);
    ClientLayout()->addStretch();
    btnSave = new TModalSpeedButton(QStringLiteral("保存"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    if (auto* bl = qobject_cast<QBoxLayout*>(ButtonLayout())) {
        bl->insertStretch(0);
        bl->insertWidget(1, btnSave);
    }
    connect(btnSave, &QPushButton::clicked, this, [this] { BtnSaveClick(); });
    // Comes after all editors and the total label exist, since it writes to each of them.
    ShowRow();
    resize(560, 380);
}

void Tfrm_income_foreign_msxm::ShowRow()
{
    showing_ = true;
    // The keys of Edits are field names, so each editor gets the amount of its own field.
    for (auto it = Edits.begin(); it != Edits.end(); ++it) it.value()->SetValue(row_.Amount(it.key()));
    lbMSXMHJ->setText(FormatFloatByKind(2, wage(row_).MSXMHJ));
    showing_ = false;
    changed_ = false;
}

void Tfrm_income_foreign_msxm::RecDataExit(TTozzelEdit* e)
{
    if (!changed_ || showing_) return;
    SkipNext = false;
    if (e->Value() > kMaxAmount) {
        InfoMsgBox(GetErrMsgByCode(6300026));
        e->SetValue(oldValue_);
        SkipNext = true;
        return;
    }
    // Unlike the wage dialog, this one calculates on a copy and assigns row_ only on success, so a
    // refusal needs no rollback of the row.
    TIncomeRow row = row_;
    // All editors are read, not just the one being left, so the calculation sees what the dialog
    // shows.
    for (auto it = Edits.begin(); it != Edits.end(); ++it) row.SetValue(it.key(), it.value()->Value());
    QString message;
    bool ok = false;
    Process.CalcRow(row, e->property("Tag").toInt(), message, ok);
    changed_ = false;
    SkipNext = !ok;
    if (ok) {
        if (!message.isEmpty()) InfoMsgBox(message);
        row_ = row;
        ShowRow();
    } else {
        InfoMsgBox(message);
        // Only the editor that was left returns to its earlier value; the others keep theirs.
        e->SetValue(oldValue_);
        if (isVisible()) e->setFocus();
    }
}

void Tfrm_income_foreign_msxm::BtnSaveClick()
{
    // The click right after a refused amount only clears the flag, and the dialog stays open.
    if (SkipNext) {
        SkipNext = false;
        return;
    }
    // In a read-only month row_ is not touched and the dialog just closes.
    if (Process.Editable) {
        for (auto it = Edits.begin(); it != Edits.end(); ++it) row_.SetValue(it.key(), it.value()->Value());
        QString message;
        bool ok = false;
        Process.CalcRow(row_, 0, message, ok);
    }
    accept();
}

// The caller's row is replaced only when the dialog is accepted; any other way of closing returns
// false and leaves it as it was.
bool ShowIncomeForeignMsxm(const QString& caption, TIncomeProcess& process, TIncomeRow& row)
{
    Tfrm_income_foreign_msxm dlg(caption, process, row);
    runDetail(dlg);
    if (dlg.exec() != QDialog::Accepted) return false;
    row = dlg.Row();
    return true;
}

// ---- Registration --------------------------------------------------------------------------

namespace {
// The initializer runs at program start and registers the page together with its presenter, so no
// explicit call is needed. The constant exists to give that call a place.
const bool formsRegistered = RegisterIncomeForms<Tfrm_income_foreign, TIncomeForeignPresenter>();
}  // namespace
