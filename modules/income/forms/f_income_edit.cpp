/*
 * Builds a modal dialog from a kind's column list and moves one income row between its controls,
 * the page's calculation object and the page's store. ShowIncomeEdit creates the dialog, calls
 * Prepare and runs it. ShowRow puts a row into the controls and GetRow reads one back on top of
 * row_, the row last shown. Leaving an amount sends that row through CalcRow, and looking up a
 * person replaces it with a fresh one. Changed marks an amount typed but not yet computed,
 * SkipNext makes the next button click do nothing after a refusal, and Snapshot is what saving and
 * closing compare against.
 */
#include "f_income_edit.h"

#include "IncomeHelpers.h"
#include "IncomeSQL.h"
#include "IncomeUiHelpers.h"
#include "Palvere.h"
#include "Tessel.h"
#include "TesselTreeList.h"
#include "c_consterror.h"
#include "c_income_prize_presenter.h"
#include "f_BusinFunc.h"
#include "f_income_list.h"

#include <QApplication>
#include <QGridLayout>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QTimer>

namespace {
// Empty unless SetIncomeEditHook was called. ShowIncomeEdit tests it before use, since calling an
// empty std::function throws.
std::function<void(Tfrm_income_edit&)> g_hook;
// The highest amount RecDataExit accepts: 999999999.99 passes and 1000000000 is refused. Its text
// is 12 characters long, the same as the edits' maximum length.
constexpr double kMaxAmount = 999999999.99;

// A field named here gets a label even where isInput accepts its column, so its value comes from
// CalcRow and not from the operator.
bool isComputed(const QString& f)
{
    static const QStringList computed{QStringLiteral("MSXMHJ"), QStringLiteral("YNSSDE"), QStringLiteral("SL"),
                                      QStringLiteral("SSKCS"), QStringLiteral("YNSE"), QStringLiteral("SJYNSE")};
    return computed.contains(f);
}
}  // namespace

void SetIncomeEditHook(std::function<void(Tfrm_income_edit&)> hook)
{
    g_hook = std::move(hook);
}

// Stores references into the page, so the page and its presenter must outlive the dialog. The
// control pointers stay null until Prepare, which has to be a separate call because a constructor
// would not reach the overrides of fieldWidget, editName and orderTabs in the derived dialogs.
Tfrm_income_edit::Tfrm_income_edit(Tfrm_income_list& page, bool add, bool editable, QWidget* parent)
    : Tfrm_CustomDlg(parent), Page(*page.Presenter), Process(*page.Presenter->Process), Kind(page.Kind), AddMode(add),
      Editable(editable), row_(page.Kind)
{
    // mid(1) drops the first character of the class name: Tfrm_income_list would give
    // frm_income_list_edit.
    setObjectName(Kind.pageClass.mid(1) + QStringLiteral("_edit"));
    GridRow = add ? -1 : page.TLMain->FocusedRow();
}

QString Tfrm_income_edit::editName(const QString& field) const
{
    return QStringLiteral("edt") + field;
}

bool Tfrm_income_edit::isInput(const TKindColumn& c) const
{
    // These two are typed whatever edit type their column has; other columns need an Amount or
    // Integer edit.
    if (c.field == QLatin1String("YSBSRE") || c.field == QLatin1String("CBYNSE")) return true;
    return c.edit == TColumnEdit::Amount || c.edit == TColumnEdit::Integer;
}

// The number CalcRow receives to tell which field was changed. It is the absolute value of the
// column's tag, so a column tagged -5 gives 5, and 0 when the kind has no such column. YSBSRE has
// a fixed number, and CBYNSE borrows the tag of JMSE.
int Tfrm_income_edit::fieldTag(const QString& field) const
{
    if (field == QLatin1String("YSBSRE")) return 1;
    if (field == QLatin1String("CBYNSE"))
        for (const TKindColumn& c : Kind.columns)
            if (c.field == QLatin1String("JMSE")) return qAbs(c.tag);
    for (const TKindColumn& c : Kind.columns)
        if (c.field == field) return qAbs(c.tag);
    return 0;
}

// The dialog's fields in two columns of captions and controls.
struct Tfrm_income_edit::TFieldGrid {
    QGridLayout* grid;
    QWidget* owner;
    int row = 0, column = 0;

    // The caption and its control in the next place.
    void place(const QString& caption, QWidget* w)
    {
        auto* l = new QLabel(caption + QStringLiteral("："), owner);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(l, row, column * 2);
        w->setMinimumWidth(150);
        grid->addWidget(w, row, column * 2 + 1);
        if (++column == 2) {
            column = 0;
            ++row;
        }
    }
    // The next place starts a line.
    void endLine()
    {
        if (column) {
            column = 0;
            ++row;
        }
    }
};

namespace {

QLabel* namedLabel(QWidget* parent, const QString& name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    return l;
}

// An identity field that is typed into or chosen from the persons found.
TTesselComboBox* identityCombo(QWidget* parent, const QString& name)
{
    auto* c = new TTesselComboBox(parent);
    c->setObjectName(name);
    c->SetDropDownList(false);
    // Must come before setCompleter, which needs the line edit that an editable combo box has.
    // With the completer removed, typed text stays as typed and is not completed from the list of
    // an earlier look-up.
    c->setEditable(true);
    c->setCompleter(nullptr);
    return c;
}

}  // namespace

// The order matters: connectLookUps uses the identity controls, orderTabs may chain the amount
// edits and the buttons, and showFirstRow fills everything and takes the snapshot, so it comes
// last.
void Tfrm_income_edit::Prepare()
{
    SetTitles(Kind.title, (AddMode ? QStringLiteral("新增") : QStringLiteral("修改")) + Kind.title + QStringLiteral("数据"));
    auto* layout = new QGridLayout;
    layout->setHorizontalSpacing(8);
    layout->setVerticalSpacing(6);
    TFieldGrid grid{layout, this};
    buildIdentityFields(grid);
    grid.endLine();
    buildColumnFields(grid);
    ClientLayout()->addLayout(layout);
    ClientLayout()->addStretch();
    buildButtons();
    connectLookUps();
    orderTabs();
    // Thirty pixels for each grid row plus 120, but at least 360. The minimum holds up to grid.row
    // 7; a grid.row of 9 gives 420.
    resize(620, qMax(360, 120 + (grid.row + 1) * 30));
    showFirstRow();
}

void Tfrm_income_edit::buildIdentityFields(TFieldGrid& grid)
{
    edGH = new TTozzelEdit(this);
    edGH->setObjectName(QStringLiteral("edGH"));
    edGH->setMaxLength(40);
    grid.place(QStringLiteral("工号"), edGH);
    cbXM = identityCombo(this, QStringLiteral("cbXM"));
    grid.place(QStringLiteral("姓名"), cbXM);
    lbZZLX = namedLabel(this, QStringLiteral("lbZZLX"));
    grid.place(QStringLiteral("证照类型"), lbZZLX);
    lbZZHM = identityCombo(this, QStringLiteral("lbZZHM"));
    grid.place(QStringLiteral("证照号码"), lbZZHM);
    lbQSRQ = namedLabel(this, QStringLiteral("lbQSRQ"));
    grid.place(QStringLiteral("所得起始日期"), lbQSRQ);
    lbZZRQ = namedLabel(this, QStringLiteral("lbZZRQ"));
    grid.place(QStringLiteral("所得终止日期"), lbZZRQ);
    lbSDYF = namedLabel(this, QStringLiteral("lbSDYF"));
    grid.place(QStringLiteral("所得月份"), lbSDYF);
}

void Tfrm_income_edit::buildColumnFields(TFieldGrid& grid)
{
    // A column gets the kind's own control if fieldWidget returns one, before the visibility test
    // is made. Otherwise it is skipped, becomes an edit in Edits, or becomes a label in Labels.
    // GetRow reads back the edits but not the labels.
    for (const TKindColumn& col : Kind.columns) {
        if (QWidget* own = fieldWidget(col)) {
            grid.place(col.caption, own);
            continue;
        }
        // A tag above 100 drops the column even if it is visible. YSBSRE is exempt from the
        // visibility test but not from the tag test.
        if (col.tag > 100 || (!col.visible && col.field != QLatin1String("YSBSRE"))) continue;
        if (isInput(col) && !isComputed(col.field)) {
            auto* e = new TTozzelEdit(this);
            e->setObjectName(editName(col.field));
            e->SetInputStyle(ISNumber);
            e->SetDecimals(col.edit == TColumnEdit::Integer ? 0 : 2);
            e->setMaxLength(12);
            e->setAlignment(Qt::AlignRight);
            // RecDataExit hands this number to CalcRow when the edit is left.
            e->setProperty("Tag", fieldTag(col.field));
            Edits.insert(col.field, e);
            // Remembers the value on entry so that RecDataExit can put it back when the typed one
            // exceeds kMaxAmount.
            connect(e, &TTozzelEdit::entered, this, [this, e] { oldValue_[e] = e->Value(); });
            // textEdited comes from typing and not from setText, so values the program fills in do
            // not set Changed. An emptied edit becomes 0 at once.
            connect(e, &QLineEdit::textEdited, this, [this, e] {
                if (showing_) return;
                Changed = true;
                if (e->text().isEmpty()) e->SetValue(0);
            });
            // Qt emits editingFinished on Enter and on loss of focus, so both ways of finishing an
            // amount are computed by the same handler.
            connect(e, &QLineEdit::editingFinished, this, [this, e] { RecDataExit(e); });
            grid.place(col.caption, e);
        } else {
            auto* l = namedLabel(this, QStringLiteral("lb") + col.field);
            l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            l->setFrameShape(QFrame::StyledPanel);
            Labels.insert(col.field, l);
            grid.place(col.caption, l);
        }
    }
}

void Tfrm_income_edit::buildButtons()
{
    auto button = [this](const QString& caption, const QString& name) {
        auto* b = new TModalSpeedButton(caption, this);
        b->setObjectName(name);
        return b;
    };
    btnSave = button(QStringLiteral("保存"), QStringLiteral("btnSave"));
    BtnPrev = button(QStringLiteral("上一条"), QStringLiteral("BtnPrev"));
    BtnNext = button(QStringLiteral("下一条"), QStringLiteral("BtnNext"));
    // Puts the two navigation buttons at the left and, after a stretch, the save button. Buttons
    // the base dialog already put in the bar move to its right.
    if (auto* bl = qobject_cast<QBoxLayout*>(ButtonLayout())) {
        bl->insertWidget(0, BtnPrev);
        bl->insertWidget(1, BtnNext);
        bl->insertStretch(2);
        bl->insertWidget(3, btnSave);
    }
    connect(btnSave, &QPushButton::clicked, this, [this] { BtnSaveClick(); });
    connect(BtnPrev, &QPushButton::clicked, this, [this] { BtnPrevClick(); });
    connect(BtnNext, &QPushButton::clicked, this, [this] { BtnNextClick(); });
}

// Enter in a field, a choice from a list and leaving a field all end in the same three Find
// methods. activated is used because it reports only the operator's choices, so filling the lists
// from lookUp does not start another look-up.
void Tfrm_income_edit::connectLookUps()
{
    connect(edGH, &QLineEdit::returnPressed, this, [this] { FindByWorkNumber(); });
    connect(cbXM, qOverload<int>(&QComboBox::activated), this, [this] { FindByName(); });
    connect(cbXM->lineEdit(), &QLineEdit::returnPressed, this, [this] { FindByName(); });
    connect(lbZZHM, qOverload<int>(&QComboBox::activated), this, [this] { FindByIdNumber(); });
    connect(lbZZHM->lineEdit(), &QLineEdit::returnPressed, this, [this] { FindByIdNumber(); });
    // Typing in one identity field empties the others: they belonged to the person shown.
    auto typedIn = [this](QLineEdit* typed) {
        // Text set by ShowRow or lookUp must not empty the other identity fields.
        if (showing_) return;
        identityTyped_ = true;
        if (typed != edGH) edGH->clear();
        // The field being typed into is left alone. For the name box, the selected entry is
        // dropped as well as the text, with the box's signals blocked meanwhile.
        if (typed != cbXM->lineEdit()) {
            const QSignalBlocker b(cbXM);
            cbXM->setCurrentIndex(-1);
            cbXM->setEditText(QString());
        }
        if (typed != lbZZHM->lineEdit()) lbZZHM->setEditText(QString());
        lbZZLX->clear();
    };
    // The cast gives the braced list a single element type, as edGH is of a derived class.
    for (QLineEdit* line : {static_cast<QLineEdit*>(edGH), cbXM->lineEdit(), lbZZHM->lineEdit()}) {
        connect(line, &QLineEdit::textEdited, this, [typedIn, line] { typedIn(line); });
        line->installEventFilter(this);   // leaving the field looks the person up
    }
    // A combo box holds the focus for its line edit and hands the focus events on to it
    // directly, past any filter: its own events tell that the field is entered or left.
    cbXM->installEventFilter(this);
    lbZZHM->installEventFilter(this);
}

// In edit mode a GridRow outside the page's rows falls back to the new row from the process. In
// add mode the ID type becomes -1 and the other identity fields are emptied, which saveShownRow
// treats as no person given.
void Tfrm_income_edit::showFirstRow()
{
    TIncomeRow row = Process.NewRow();
    if (!AddMode && GridRow >= 0 && GridRow < Page.Rows.size()) row = gridRow(GridRow);
    else if (AddMode) {
        row.SetValue(QStringLiteral("ZZLX"), -1);
        row.SetValue(QStringLiteral("GH"), QString());
        row.SetValue(QStringLiteral("XM"), QString());
        row.SetValue(QStringLiteral("ZZHM"), QString());
    }
    BtnPrev->setVisible(!AddMode);
    BtnNext->setVisible(!AddMode);
    // An ocean-shipping agent's row whose deduction is none of the choices takes the standard
    // deduction and is computed with it: what the dialog shows is what it saves, and closing
    // asks to save it.
    bool deductionReset = false;
    // lbFYKCBZ exists only if the kind's fieldWidget made it. Index 1 is the month's standard, as
    // Tfrm_income_normal_edit::fieldWidget adds it second.
    if (lbFYKCBZ && gbYyyshy && lbFYKCBZ->count() > 1 &&
        lbFYKCBZ->findText(FormatFloatByKind(2, row.Amount(QStringLiteral("FYKCBZ")))) < 0) {
        row.SetValue(QStringLiteral("FYKCBZ"), lbFYKCBZ->itemText(1).toDouble());
        QString message;
        bool ok = false;
        Process.CalcRow(row, 0, message, ok);
        deductionReset = true;
    }
    ShowRow(row);
    applyEditability();
    updateNav();
    takeSnapshot();
    // Has to follow ShowRow, which clears Changed, and takeSnapshot, which would record the reset
    // deduction as the unchanged state.
    if (deductionReset) {
        Changed = true;
        Snapshot.clear();
    }
}

// Starts from row_, so computed values and columns without a control keep what was last shown or
// computed; the labels' formatted text is not parsed back. The agent, the month and the flags come
// from the process and overwrite whatever row_ held.
TIncomeRow Tfrm_income_edit::GetRow() const
{
    TIncomeRow row = row_;
    row.SetValue(QStringLiteral("KJYWRBM"), Process.AgentCode);
    row.SetValue(QStringLiteral("GH"), edGH->text().trimmed());
    row.SetValue(QStringLiteral("XM"), cbXM->currentText().trimmed());
    row.SetValue(QStringLiteral("ZZLX"), Page.IdTypeCode(lbZZLX->text()));
    row.SetValue(QStringLiteral("ZZHM"), lbZZHM->currentText().trimmed());
    row.SetValue(QStringLiteral("FFYF"), Process.PayMonth);
    row.SetValue(QStringLiteral("CBBZ"), Process.RunFlag);
    row.SetValue(QStringLiteral("GXBZ"), 1);
    for (auto it = Edits.begin(); it != Edits.end(); ++it) row.SetValue(it.key(), it.value()->Value());
    if (lbFYKCBZ) row.SetValue(QStringLiteral("FYKCBZ"), lbFYKCBZ->currentText().toDouble());
    return row;
}

// Makes `row` the new base in row_, which GetRow builds on and RecDataExit falls back to after a
// refusal. showing_ is set meanwhile so that the handlers ignore the texts being filled in, and
// Changed ends up false.
void Tfrm_income_edit::ShowRow(const TIncomeRow& row)
{
    showing_ = true;
    row_ = row;
    lbSDYF->setText(YMToChnText(row.PayMonth()));
    edGH->setText(row.Value(QStringLiteral("GH")).toString().trimmed());
    cbXM->setEditText(row.Value(QStringLiteral("XM")).toString());
    lbZZLX->setText(row.IdType() >= 0 ? Page.IdTypeName(row.IdType()) : QString());
    lbZZHM->setEditText(row.IdNumber());
    lbQSRQ->setText(row.PeriodStart() > 0 ? DateToIso(row.PeriodStart()) : QString());
    lbZZRQ->setText(row.PeriodEnd() > 0 ? DateToIso(row.PeriodEnd()) : QString());
    for (auto it = Edits.begin(); it != Edits.end(); ++it) it.value()->SetValue(row.Amount(it.key()));
    for (auto it = Labels.begin(); it != Labels.end(); ++it)
        it.value()->setText(it.key() == QLatin1String("SL") ? FormatPercent(row.Amount(it.key()))
                                                            : FormatFloatByKind(2, row.Amount(it.key())));
    if (lbFYKCBZ) {
        const int i = lbFYKCBZ->findText(FormatFloatByKind(2, row.Amount(QStringLiteral("FYKCBZ"))));
        // An amount that is none of the choices selects index 1, or index 0 when the box holds a
        // single choice.
        lbFYKCBZ->setCurrentIndex(i >= 0 ? i : qMin(1, lbFYKCBZ->count() - 1));
    }
    showing_ = false;
    Changed = false;
}

TIncomeRow Tfrm_income_edit::gridRow(int i) const
{
    return Page.Rows[i];
}

void Tfrm_income_edit::takeSnapshot()
{
    Snapshot = GetDlgSnapshot(this);
}

// Computes the row after an amount was typed. On success the computed row is shown and becomes
// row_; on refusal the field gets its earlier value, takes the focus again and SkipNext is set.
// SkipNext is needed because clicking a button first takes the focus from the edit, so this
// handler runs before the click's own handler.
void Tfrm_income_edit::RecDataExit(TTozzelEdit* e)
{
    // A message box shown from here takes the focus, which leaves the field once more: that
    // second leave must not recompute the value being refused nor clear SkipNext.
    if (!Changed || showing_ || exiting_) return;
    exiting_ = true;
    // The destructor clears exiting_ on each return path; if it stayed set, later changes would no
    // longer be computed.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{exiting_};
    SkipNext = false;
    if (e->Value() > kMaxAmount) {
        InfoMsgBox(GetErrMsgByCode(6300026));
        // Restores the value from entering the field, or the one in row_ if no entry was recorded.
        // Changed stays set here, so the next leave computes the row with the restored value.
        e->SetValue(oldValue_.value(e, row_.Amount(Edits.key(e))));
        SkipNext = true;
        if (isVisible()) e->setFocus();
        return;
    }
    TIncomeRow row = GetRow();
    QString message;
    bool ok = false;
    // CalcRow changes `row` in place and reports through `message` and `ok`. A message may also
    // come with a success; it is then shown and the computed row is still taken.
    Process.CalcRow(row, e->property("Tag").toInt(), message, ok);
    Changed = false;
    SkipNext = !ok;
    if (ok) {
        if (!message.isEmpty()) InfoMsgBox(message);
        ShowRow(row);
    } else {
        InfoMsgBox(message);
        // `row` is dropped and row_ is untouched, so the last accepted values remain the base for
        // the next computation.
        e->SetValue(row_.Amount(Edits.key(e)));
        if (isVisible()) e->setFocus();
    }
}

// Searches the month's taxpayers with the one key given and shows the first match; with no result
// nothing on the dialog changes. `by` tells which list to fill for choosing among several matches:
// 1 lists the ID numbers found for a name, 2 the names found for an ID number, and any other value
// empties both lists.
void Tfrm_income_edit::lookUp(const QString& gh, const QString& xm, const QString& zzhm, int by)
{
    if (showing_) return;
    TADOQuery q;
    if (!GetMonthTaxpayers(q, Process.AgentCode, Process.RunMonth, gh, xm, QString(), zzhm, domicileKind(), allStatuses(), allTaxpayers())) return;
    showing_ = true;
    if (by == 1) {          // by name: namesakes' ID numbers
        lbZZHM->clear();
        for (q.First(); !q.Eof(); q.Next()) lbZZHM->addItem(q.AsString(QStringLiteral("ZZHM")));
    } else if (by == 2) {   // by ID number: the names found
        cbXM->clear();
        for (q.First(); !q.Eof(); q.Next()) cbXM->addItem(q.AsString(QStringLiteral("XM")));
    } else {
        cbXM->clear();
        lbZZHM->clear();
    }
    // The loops above leave the query at its end, so it goes back to the first match before the
    // fields are read.
    q.First();
    edGH->setText(q.AsString(QStringLiteral("GH")).trimmed());
    cbXM->setEditText(q.AsString(QStringLiteral("XM")));
    lbZZHM->setEditText(q.AsString(QStringLiteral("ZZHM")));
    lbZZLX->setText(Page.IdTypeName(q.Value(QStringLiteral("ZZLX")).toInt()));
    showing_ = false;
    identityTyped_ = false;
    // If the focus is still in the field, as after Enter in edGH, the text just filled in counts
    // as its entry text, so leaving it does not look the same person up again.
    if (QWidget* f = focusWidget(); f == edGH || f == cbXM->lineEdit() || f == lbZZHM->lineEdit())
        enterText_ = static_cast<QLineEdit*>(f)->text().trimmed();
    // Comes last, since it reads the identity back from the controls filled above.
    fillTaxpayerRow();
}

// Compares an identity field's text on leaving with its text on entering and starts the matching
// look-up. Losing the focus to a popup, such as the box's own list, does not count as leaving, nor
// does a disabled field or a moment when showing_ is set. Events are passed on to the base class
// in every case.
bool Tfrm_income_edit::eventFilter(QObject* watched, QEvent* event)
{
    auto* line = qobject_cast<QLineEdit*>(watched);
    if (watched == cbXM) line = cbXM->lineEdit();
    else if (watched == lbZZHM) line = lbZZHM->lineEdit();
    if (line && (line == edGH || line == cbXM->lineEdit() || line == lbZZHM->lineEdit())) {
        if (event->type() == QEvent::FocusIn) {
            enterText_ = line->text().trimmed();
            identityTyped_ = false;
        } else if (event->type() == QEvent::FocusOut &&
                   static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason && !showing_ &&
                   line->isEnabled() && (identityTyped_ || line->text().trimmed() != enterText_) &&
                   looksUpOnLeaving(line, QApplication::focusWidget())) {
            // A plain pass through a field (Tab) keeps the row and what was typed into it.
            enterText_ = line->text().trimmed();
            // Both marks are reset before the look-up, so a further loss of focus while it runs
            // finds nothing new and starts no second one.
            identityTyped_ = false;
            if (line == edGH) FindByWorkNumber();
            else if (line == cbXM->lineEdit()) FindByName();
            else FindByIdNumber();
        }
    }
    return Tfrm_CustomDlg::eventFilter(watched, event);
}

bool Tfrm_income_edit::looksUpOnLeaving(const QLineEdit* line, const QWidget* next) const
{
    (void)line;
    (void)next;
    return true;
}

void Tfrm_income_edit::FindByWorkNumber()
{
    // An empty field is not looked up: it would search without any key.
    if (edGH->text().trimmed().isEmpty()) return;
    lookUp(edGH->text().trimmed(), QString(), QString(), 0);
}

void Tfrm_income_edit::FindByName()
{
    if (cbXM->currentText().trimmed().isEmpty() && lbZZHM->currentText().trimmed().isEmpty()) return;
    if (cbXM->currentText().trimmed().isEmpty()) return;
    // Only the name is passed, so an ID number still in the other box does not narrow the search.
    lookUp(QString(), cbXM->currentText().trimmed(), QString(), 1);
}

void Tfrm_income_edit::FindByIdNumber()
{
    if (lbZZHM->currentText().trimmed().isEmpty()) return;
    lookUp(QString(), QString(), lbZZHM->currentText().trimmed(), 2);
}

// Starts from a new row, so amounts of the person shown before do not carry over. `declared` is
// written only in self-check mode, so a caller passing it must set it beforehand.
TIncomeRow Tfrm_income_edit::identityRow(bool* declared)
{
    TIncomeRow row = Process.NewRow();
    const TIncomeRow id = GetRow();
    for (const char* f : {"GH", "XM", "ZZLX", "ZZHM"}) row.SetValue(QLatin1String(f), id.Value(QLatin1String(f)));
    if (Process.SelfCheck()) {
        const bool found = Process.LoadDeclaredRow(row);
        if (declared) *declared = found;
        // LoadDeclaredRow works on the whole row, so the agent code and the looked-up identity are
        // written again after it.
        row.SetValue(QStringLiteral("KJYWRBM"), Process.AgentCode);
        for (const char* f : {"GH", "XM", "ZZLX", "ZZHM"}) row.SetValue(QLatin1String(f), id.Value(QLatin1String(f)));
    }
    return row;
}

// Before the first look-up lastZZLX_ is -2, which differs from the -1 of an entry without a
// person, so a blank entry does not pass for a repeated one.
bool Tfrm_income_edit::samePersonAgain(const TIncomeRow& row) const
{
    return AddMode && row.IdType() == lastZZLX_ && row.IdNumber() == lastZZHM_;
}

void Tfrm_income_edit::restoreKeptAmounts(TIncomeRow& row) const
{
    for (auto it = kept_.constBegin(); it != kept_.constEnd(); ++it) row.SetValue(it.key(), it.value());
}

void Tfrm_income_edit::keepAmounts(const TIncomeRow& row)
{
    // `kept` is a list of field names separated by spaces: "JJE JMSE" would keep two amounts.
    // Repeated spaces add no empty name.
    for (const QString& f : Kind.editFields.kept.split(QLatin1Char(' '), Qt::SkipEmptyParts)) kept_[f] = row.Amount(f);
}

void Tfrm_income_edit::rememberPerson(const TIncomeRow& row)
{
    lastZZLX_ = row.IdType();
    lastZZHM_ = row.IdNumber();
    keepAmounts(row);
}

// Computes the found person's row as if the field with number 1 had changed, and shows it whatever
// CalcRow reports.
void Tfrm_income_edit::fillTaxpayerRow()
{
    TIncomeRow row = identityRow();
    QString message;
    bool ok = false;
    Process.CalcRow(row, 1, message, ok);
    ShowRow(row);
}

bool Tfrm_income_edit::fixedInSelfCheck(const QString& field) const
{
    return field == QLatin1String("SJJZE") || field == QLatin1String("ZYKCJZE") || field == QLatin1String("JMSE");
}

// In edit mode the person is fixed and only amounts can change. This also stops the look-ups, as
// eventFilter ignores disabled fields.
void Tfrm_income_edit::applyEditability()
{
    if (!AddMode) {
        edGH->setEnabled(false);
        cbXM->setEnabled(false);
        lbZZHM->setEnabled(false);
    }
    const bool manualDeclared = !Page.Business().IsCurrentOrDeclaredMonth();
    for (auto it = Edits.begin(); it != Edits.end(); ++it) {
        const QString& f = it.key();
        bool on = Editable;
        // These two are decided by the month alone. They are tested first, so fixedInSelfCheck has
        // no say in them.
        if (f == QLatin1String("YSBSRE") || f == QLatin1String("CBYNSE")) on = Editable && manualDeclared;
        else if (Process.SelfCheck() && fixedInSelfCheck(f))
            on = false;
        it.value()->setEnabled(on);
    }
    if (lbFYKCBZ) lbFYKCBZ->setEnabled(Editable && !Process.SelfCheck());
}

// ShowRow makes the blank row the new row_, so amounts of the saved row do not reach the next
// entry. The lists are emptied too, as they hold matches of the last look-up. The remembered
// person and the kept amounts stay, so looking the same person up again can bring them back.
void Tfrm_income_edit::showNextEntry(const TIncomeRow& saved)
{
    TIncomeRow next = Process.NewRow();
    next.SetValue(QStringLiteral("ZZLX"), -1);
    for (const char* f : {"GH", "XM", "ZZHM"}) next.SetValue(QLatin1String(f), QString());
    (void)saved;
    ShowRow(next);
    cbXM->clear();
    lbZZHM->clear();
    lbZZLX->clear();
}

// On success the dialog already shows a blank entry, so the caller has to take a new snapshot; on
// failure the typed data stays on the screen.
bool Tfrm_income_edit::storeAdded(TIncomeRow& row)
{
    if (Page.StoreDialogRow(row, true, -1) != TStoreResult::Stored) {
        InfoMsgBox(GetErrMsgByCode(6300002));
        return false;
    }
    Page.Log(QStringLiteral("新增一条数据成功！"));
    showNextEntry(row);
    return true;
}

void Tfrm_income_edit::storeEdited(TIncomeRow& row)
{
    if (Page.StoreDialogRow(row, false, GridRow) != TStoreResult::Stored) {
        InfoMsgBox(GetErrMsgByCode(6300002));
        return;
    }
    InfoMsgBox(GetErrMsgByCode(6300001));
    // The stored row stays on the screen and becomes the state later changes are compared with.
    takeSnapshot();
}

void Tfrm_income_edit::BtnSaveClick()
{
    // The flag lasts for one click: the click that caused the refusal is dropped and the next one
    // saves.
    if (SkipNext) {
        SkipNext = false;
        return;
    }
    if (!IsDlgChanged(this, Snapshot)) return;
    TIncomeRow row = GetRow();
    saveShownRow(row);
}

// The checks run from cheap to costly: a person given, the dialog editable, then in add mode the
// two checks by the process. Each failure returns before anything is stored and leaves the dialog
// as it is.
void Tfrm_income_edit::saveShownRow(TIncomeRow& row)
{
    if (row.IdType() == -1 || row.IdNumber().isEmpty()) {
        InfoMsgBox(GetErrMsgByCode(6305015));
        if (edGH->isEnabled()) edGH->setFocus();
        return;
    }
    if (!Editable) return;
    QString message;
    if (AddMode) {
        if (!Process.CheckTaxpayer(row, message)) {
            InfoMsgBox(message);
            return;
        }
        if (Process.CheckRowExists(row, message)) {
            InfoMsgBox(message);
            return;
        }
    }
    // The grid takes the row once the database did.
    if (Page.StoreDialogRow(row, AddMode, GridRow) != TStoreResult::Stored) {
        InfoMsgBox(GetErrMsgByCode(6300002));
        return;
    }
    InfoMsgBox(GetErrMsgByCode(6300001));
    showNextEntry(row);
    // Taken of the blank entry, so closing right after a save finds nothing changed.
    takeSnapshot();
}

QWidget* Tfrm_income_normal_edit::fieldWidget(const TKindColumn& c)
{
    // The deduction standard is chosen from the month's standards.
    if (c.field != QLatin1String("FYKCBZ")) return nullptr;
    // The order of the choices is relied on elsewhere: showFirstRow and ShowRow take index 1 as
    // the month's standard. With a standard of 5000 and an addition of 1300 the list reads 0, 5000
    // and, where gbYyyshy is set, 6300. Without Params the standard is 0.
    lbFYKCBZ = new TTesselComboBox(this);
    lbFYKCBZ->setObjectName(QStringLiteral("lbFYKCBZ"));
    lbFYKCBZ->addItem(QStringLiteral("0.00"));
    const double standard = Page.Business().Params ? Page.Business().Params->GetYZSFYKCS(Process.PayMonth) : 0;
    lbFYKCBZ->addItem(FormatFloatByKind(2, standard));
    if (gbYyyshy && Page.Business().Params)
        lbFYKCBZ->addItem(FormatFloatByKind(2, standard + Page.Business().Params->GetYYCYFYFJJCS(Process.PayMonth)));
    // Runs on the operator's choice but not when ShowRow sets the index, so showing a row does not
    // compute it again. The number 9 tells CalcRow that the deduction changed. On refusal row_ is
    // shown again, which also puts the old choice back.
    connect(lbFYKCBZ, qOverload<int>(&QComboBox::activated), this, [this] {
        Changed = true;
        QString message;
        bool ok = false;
        TIncomeRow row = GetRow();
        Process.CalcRow(row, 9, message, ok);
        Changed = false;
        SkipNext = !ok;
        if (!message.isEmpty()) InfoMsgBox(message);
        if (ok) ShowRow(row);
        else ShowRow(row_);
    });
    return lbFYKCBZ;
}

void Tfrm_income_normal_edit::BtnSaveClick()
{
    Tfrm_income_edit::BtnSaveClick();
}

void Tfrm_income_normal_edit::orderTabs()
{
    // The person, the wage and what was declared of it, the deductions, the donations, the tax
    // already paid and the relief, then the buttons.
    QList<QWidget*> chain{edGH, cbXM, lbZZHM};
    for (const char* f : {"YFGZ", "YSBSRE", "YLBX", "YLOBX", "SYBX", "ZFGJJ", "QTMSSD"})
        chain << Edits.value(QLatin1String(f));
    chain << lbFYKCBZ;
    for (const char* f : {"SJJZE", "ZYKCJZE", "CBYNSE", "JMSE"}) chain << Edits.value(QLatin1String(f));
    chain << btnSave << sBtnClose << BtnPrev << BtnNext;
    // Edits.value gives null for a field the kind has no edit for. Those entries must go before
    // the loop, which links each widget to the one before it.
    chain.removeAll(nullptr);
    for (int i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

bool Tfrm_income_normal_edit::checksOnClose() const
{
    // Without a person shown there is nothing the dialog could save.
    return !lbZZLX->text().trimmed().isEmpty() && !lbZZHM->currentText().trimmed().isEmpty();
}

// With GridRow -1, as in add mode, both buttons are off. With three rows, row 0 allows only the
// next one and row 2 only the previous one.
void Tfrm_income_edit::updateNav()
{
    BtnPrev->setEnabled(GridRow > 0);
    BtnNext->setEnabled(GridRow >= 0 && GridRow + 1 < Page.Rows.size());
}

// A row outside the page is ignored, so the callers can pass GridRow - 1 or GridRow + 1 unchecked.
// The snapshot comes after ShowRow, so the new row counts as unchanged.
void Tfrm_income_edit::moveTo(int row)
{
    if (row < 0 || row >= Page.Rows.size()) return;
    GridRow = row;
    if (Tfrm_income_list* p = IncomePage(Kind.kindNo)) p->TLMain->SetFocusedRow(row);
    ShowRow(gridRow(row));
    updateNav();
    takeSnapshot();
}

void Tfrm_income_edit::BtnPrevClick()
{
    // Tested here as well as in BtnSaveClick: there it would stop only the save, and the dialog
    // would still move off the row whose value was just refused.
    if (SkipNext) {
        SkipNext = false;
        return;
    }
    BtnSaveClick();
    moveTo(GridRow - 1);
}

void Tfrm_income_edit::BtnNextClick()
{
    if (SkipNext) {
        SkipNext = false;
        return;
    }
    BtnSaveClick();
    moveTo(GridRow + 1);
}

// Closing by keyboard need not take the focus from the edit, so a typed amount may still be
// uncomputed. The focused edit is computed directly; if none has the focus, moving it on lets the
// usual leave handlers run.
void Tfrm_income_edit::leaveChangedField()
{
    if (!Changed) return;
    for (TTozzelEdit* e : Edits)
        if (e->hasFocus() || e == focusWidget()) {
            RecDataExit(e);
            return;
        }
    focusNextChild();
}

void Tfrm_income_edit::reject()
{
    if (checksOnClose()) {
        // Must precede the comparison, so that the typed amount and the results computed from it
        // are part of what is compared and saved.
        leaveChangedField();
        if (IsDlgChanged(this, Snapshot) && ConfirmMsgBoxA(GetErrMsgByCode(6300027))) BtnSaveClick();
    }
    Tfrm_CustomDlg::reject();
}

// ---- Annual bonus ------------------------------------------------------------------------------

QString Tfrm_income_prize_edit::editName(const QString& field) const
{
    // These two edits are named edJJE and edJMSE; the others keep the edt prefix.
    if (field == QLatin1String("JJE") || field == QLatin1String("JMSE")) return QStringLiteral("ed") + field;
    return Tfrm_income_edit::editName(field);
}

// Looks up the wage the bonus is computed with. A current taxpayer's row is computed when
// LoadMonthWage answers Found or NoWageRow, a former taxpayer's with the wage items reset. In
// other cases the row is shown without being computed.
void Tfrm_income_prize_edit::fillTaxpayerRow()
{
    TIncomeRow row = identityRow();
    // Needed for the early return below, which does not reach ShowRow.
    Changed = false;
    if (row.Value(QStringLiteral("GH")).toString().isEmpty() && row.IdNumber().isEmpty()) return;
    // Done before CalcRow, so the tax is computed with the amounts brought back.
    if (samePersonAgain(row)) restoreKeptAmounts(row);
    QString message;
    bool ok = false;
    // CheckTaxpayer gets a copy, so whatever it writes does not reach the row that is computed and
    // shown.
    TIncomeRow check = row;
    if (Process.CheckTaxpayer(check, message)) {
        const TMonthWage r = Process.LoadMonthWage(row);
        if (r == TMonthWage::Found || r == TMonthWage::NoWageRow) Process.CalcRow(row, 0, message, ok);
    } else if (Prize.CheckFormerTaxpayer(row)) {
        Prize.ResetWageItems(row);
        Process.CalcRow(row, 0, message, ok);
    }
    ShowRow(row);
    rememberPerson(row);
}

void Tfrm_income_prize_edit::RecDataExit(TTozzelEdit* e)
{
    // Comes before the base handler, which clears Changed and may replace the typed values. The
    // conditions repeat its guards, so an amount over the limit is not kept.
    if (AddMode && Changed && !showing_ && !exiting_ && e->Value() <= kMaxAmount) keepAmounts(GetRow());
    Tfrm_income_edit::RecDataExit(e);
}

bool Tfrm_income_prize_edit::fixedInSelfCheck(const QString& field) const
{
    return field == QLatin1String("JMSE");
}

// Replaces the base save. An edited row is stored as shown, while a new one first has to pass the
// checks on the person, an existing bonus and the month's wage.
void Tfrm_income_prize_edit::BtnSaveClick()
{
    if (SkipNext) {
        SkipNext = false;
        return;
    }
    TIncomeRow row = GetRow();
    // Compares the first four characters, the year. With an AccountantYM in 2024, a pay month in
    // 2023 passes and one in 2024 is refused, in edit mode too.
    if (Process.SelfCheck() && row.PayMonth().left(4) >= Process.Run().AccountantYM.left(4)) {
        InfoMsgBox(QStringLiteral("不允许自查本年的全年一次性奖金！"));
        return;
    }
    if (!AddMode) {
        if (!IsDlgChanged(this, Snapshot)) return;
        if (!Editable) return;
        storeEdited(row);
        return;
    }
    if (row.IdType() == -1 || row.IdNumber().isEmpty()) {
        InfoMsgBox(GetErrMsgByCode(6305015));
        if (edGH->isEnabled()) edGH->setFocus();
        return;
    }
    if (!Editable) return;
    QString message;
    TIncomeRow check = row;
    bool store = false;
    if (Process.CheckTaxpayer(check, message)) {
        QString month;
        if (Prize.FindYearBonus(row, month)) {
            const QString name = Page.IdTypeName(row.IdType());
            // FindYearBonus may find a bonus without naming its month; the message without a month
            // is used then.
            if (!month.isEmpty())
                InfoMsgBox(GetErrMsgByCode(6305014, JoinMsgParams({name, row.IdNumber(), month})));
            else
                InfoMsgBox(GetErrMsgByCode(6305013, JoinMsgParams({name, row.IdNumber()})));
            return;
        }
        // Loaded into a copy, as only the answer matters here. Saving needs Found, whereas
        // fillTaxpayerRow also computes with NoWageRow.
        TIncomeRow wage = row;
        if (Process.LoadMonthWage(wage) != TMonthWage::Found) {
            InfoMsgBox(GetErrMsgByCode(6305012, JoinMsgParams({Page.IdTypeName(row.IdType()), row.IdNumber()})));
            return;
        }
        store = true;
    } else if (Prize.CheckFormerTaxpayer(check)) {
        store = true;
    } else {
        InfoMsgBox(QStringLiteral("该纳税人状态为非正常，且本年度没有进行过正常申报，不能添加全年一次性奖金收入！"));
        return;
    }
    if (!store) return;
    bool ok = false;
    Process.CalcRow(row, 0, message, ok);
    if (!storeAdded(row)) return;
    // storeAdded has already put up the blank entry, so this makes it the unchanged state before
    // the next work number is typed.
    takeSnapshot();
    if (isVisible()) edGH->setFocus();
}

Tfrm_income_prize_edit::Tfrm_income_prize_edit(Tfrm_income_list& page, TIncomePrizeOps& prize, bool add,
                                               bool editable, QWidget* parent)
    : Tfrm_income_edit(page, add, editable, parent), Prize(prize)
{
}

// ---- The pages' dialogs ----------------------------------------------------------------------

std::unique_ptr<Tfrm_income_edit> Tfrm_income_list::CreateEdit(bool add, bool editable)
{
    // The dialog gets no parent widget, so the returned pointer is its sole owner. The overrides
    // below choose the dialog class for their kind.
    return std::make_unique<Tfrm_income_edit>(*this, add, editable);
}

std::unique_ptr<Tfrm_income_edit> Tfrm_income_normal::CreateEdit(bool add, bool editable)
{
    return std::make_unique<Tfrm_income_normal_edit>(*this, add, editable);
}

Tfrm_income_prize::Tfrm_income_prize(const TIncomeKindDesc& kind, QWidget* parent)
    : Tfrm_income_prize(kind, new TIncomePrizePresenter(kind), parent)
{
}

// Takes a plain pointer so that one presenter can be given to the base, which owns it from then
// on, and also be kept by its own type in prize_. It must be allocated with new and not be deleted
// elsewhere.
Tfrm_income_prize::Tfrm_income_prize(const TIncomeKindDesc& kind, TIncomePrizePresenter* presenter, QWidget* parent)
    : Tfrm_income_list(kind, std::unique_ptr<TIncomePresenter>(presenter), parent), prize_(*presenter)
{
}

std::unique_ptr<Tfrm_income_edit> Tfrm_income_prize::CreateEdit(bool add, bool editable)
{
    // The operations are passed by reference, so Prize() must not return null here.
    return std::make_unique<Tfrm_income_prize_edit>(*this, *prize_.Prize(), add, editable);
}

void ShowIncomeEdit(Tfrm_income_list& page, bool add, bool editable)
{
    std::unique_ptr<Tfrm_income_edit> dlg = page.CreateEdit(add, editable);
    dlg->Prepare();
    if (g_hook) {
        // exec blocks, so the hook is queued before it and runs once the dialog's event loop does.
        // It works on its own copy, so setting another hook meanwhile does not affect it. Using
        // the dialog as the timer's context drops the call if the dialog is gone first.
        auto hook = g_hook;
        Tfrm_income_edit* d = dlg.get();
        QTimer::singleShot(0, d, [hook, d] { hook(*d); });
    }
    dlg->exec();
}
