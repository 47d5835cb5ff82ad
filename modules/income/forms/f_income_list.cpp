/*
 * Runs the page of one income kind: it builds the toolbar, search panel, month bar and grid, and
 * passes what the operator does to the presenter. The presenter answers through callbacks, which
 * rewrite the grid and the enabled states. Presenter->Rows and the grid share their row indices,
 * so both must change together and in the same order. Presenter->SaveOn marks a row that is
 * changed but not yet saved; most actions that would leave it settle it first. While loading_ is
 * set, cell and row events come from the page itself and are ignored.
 */
#include "f_income_list.h"

#include "IncomeHelpers.h"
#include "IncomeSQL.h"
#include "Kestrine.h"
#include "KindGrid.h"
#include "ModuleGlue.h"
#include "Palvere.h"
#include "Tessel.h"
#include "TesselTreeList.h"
#include "c_consterror.h"
#include "f_BusinFunc.h"
#include "f_custom_col.h"
#include "c_income_normal_presenter.h"
#include "c_income_prize_presenter.h"
#include "f_income_edit.h"
#include "f_income_others.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QPointer>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The map is created at its first use, whatever the order of static initialisation. A QPointer
// turns null by itself when its page is destroyed, so a stale entry cannot be followed.
QMap<int, QPointer<Tfrm_income_list>>& pages()
{
    static QMap<int, QPointer<Tfrm_income_list>> m;
    return m;
}

QToolButton* pageButton(QWidget* parent, const char* name, const QString& caption, const QString& hint)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    return b;
}
}  // namespace

namespace {
// Registration happens during static initialisation, so that EnsureIncomePage can find these page
// classes when a page is first requested.
const bool formsRegistered = RegisterIncomeForms<Tfrm_income_normal, TIncomeNormalPresenter>() &&
                             RegisterIncomeForms<Tfrm_income_prize, TIncomePrizePresenter>();
}  // namespace

// Null when no page of this kind is open: a missing key gives an empty QPointer.
Tfrm_income_list* IncomePage(int kindNo)
{
    return pages().value(kindNo);
}

// At most one page per kind number: an open one is returned as it is. Otherwise a registered page
// class comes first, then the page for kinds with payMonthAlone, then the plain list.
Tfrm_income_list* EnsureIncomePage(const TIncomeKindDesc& kind)
{
    if (Tfrm_income_list* p = IncomePage(kind.kindNo)) return p;
    Tfrm_income_list* p = nullptr;
    if (const TIncomeKindForms* f = IncomeKindForms(kind); f && f->page) p = f->page(kind);
    else if (kind.payMonthAlone) p = new Tfrm_income_other(kind);
    else p = new Tfrm_income_list(kind);
    pages().insert(kind.kindNo, p);
    return p;
}

Tfrm_income_list::Tfrm_income_list(const TIncomeKindDesc& kind, QWidget* parent)
    : Tfrm_income_list(kind, CreateIncomePresenter(kind), parent)
{
}

// Derived pages come in here with a presenter of their own; the public constructor lets the kind
// choose one.
Tfrm_income_list::Tfrm_income_list(const TIncomeKindDesc& kind, std::unique_ptr<TIncomePresenter> presenter,
                                   QWidget* parent)
    : Tfrm_income_data(parent), Kind(kind), Presenter(std::move(presenter))
{
    // The object name is the class name without its first letter: "Tfrm_income_prize" gives
    // "frm_income_prize".
    setObjectName(kind.pageClass.mid(1));
    // Closing destroys the page, and the destructor then takes it out of the map, so the next
    // request builds a new one.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(kind.title);
    buildControls();
    OnReload = [this] { SetupPage(TRunState::Current()); };   // the host switched the run
    // The controls must exist before any of these callbacks runs. They call the virtual rowValues,
    // which is fine because nothing fires them during construction, when a derived override would
    // not yet be in effect.
    Presenter->OnRowsReset = [this] { refreshRows(); };
    Presenter->OnRowChanged = [this](int r) { writeRow(r); };
    // The row is appended at the end of the grid, so r must be the last index of Presenter->Rows;
    // otherwise the focus and all later writes would hit another row.
    Presenter->OnRowAdded = [this](int r) {
        TLMain->Model()->AppendRow(rowValues(Presenter->Rows[r]));
        TLMain->SetFocusedRow(r);
    };
    Presenter->OnRowsRemoved = [this](const QList<int>& rows) { TLMain->Model()->RemoveRows(rows); };
    Presenter->OnStateChanged = [this] { refreshState(); };
}

Tfrm_income_list::~Tfrm_income_list()
{
    // Entries whose page is already gone are dropped along with this one. erase returns the next
    // position, so the iterator is not advanced a second time.
    for (auto it = pages().begin(); it != pages().end();)
        it = (it.value() == this || it.value().isNull()) ? pages().erase(it) : std::next(it);
}

void Tfrm_income_list::buildControls()
{
    // Tool bar: the base's actions under the page's captions and button names.
    QToolBar* tb = ModuleToolbar();
    // The base's delete action clears a whole month here. It moves to the popup menu, and its
    // place on the toolbar goes to the deletion of selected rows.
    tb->removeAction(ActDelete);
    ActDeleteRows = new QAction(QStringLiteral("删除"), this);
    ActDeleteRows->setObjectName(QStringLiteral("ActDeleteRows"));
    tb->insertAction(ActEdit, ActDeleteRows);
    connect(ActDeleteRows, &QAction::triggered, this, [this] { Guarded([this] { DeleteSelectedRows(); }); });
    const struct { QAction* a; const char* name; const char* caption; } buttons[] = {
        {ActSave, "ToolButton5", "保存"},  {ActAdd, "ToolButton6", "增加"},  {ActDeleteRows, "ToolButton3", "删除"},
        {ActEdit, "ToolButton7", "修改"},  {ActSearch, "ToolButton4", "查找"}, {ActImport, "ToolButton8", "导入"},
        {ActExport, "ToolButton10", "导出"}, {ActPrint, "ToolButton1", "打印"}, {ActClose, "ToolButton9", "关闭(&X)"},
    };
    for (const auto& b : buttons) {
        b.a->setIconText(QString::fromUtf8(b.caption));
        // An action without a button on this toolbar still gets its caption; only the button's
        // name and width are skipped.
        if (QWidget* w = tb->widgetForAction(b.a)) {
            w->setObjectName(QString::fromLatin1(b.name));
            w->setMinimumWidth(70);
        }
    }
    ActSearch->setCheckable(true);
    MenuDc = new QMenu(this);
    MenuDc->setObjectName(QStringLiteral("MenuDc"));
    DcDy = MenuDc->addAction(QStringLiteral("导出当页"));
    DcDy->setObjectName(QStringLiteral("DcDy"));
    DcQb = MenuDc->addAction(QStringLiteral("导出全部"));
    DcQb->setObjectName(QStringLiteral("DcQb"));
    connect(DcDy, &QAction::triggered, this, [this] { Guarded([this] { Presenter->Export(false); }); });
    connect(DcQb, &QAction::triggered, this, [this] { Guarded([this] { Presenter->Export(true); }); });
    // With InstantPopup a click opens the menu instead of triggering the export action, so the
    // operator has to choose between the current page and everything.
    if (auto* exp = qobject_cast<QToolButton*>(tb->widgetForAction(ActExport))) {
        exp->setMenu(MenuDc);
        exp->setPopupMode(QToolButton::InstantPopup);
    }
    BtnOption->setText(QStringLiteral("高级"));
    ActDelete->setText(QStringLiteral("整月数据清除"));
    ActDelete->setObjectName(QStringLiteral("N3"));
    PopupMenu1->addAction(ActDelete);

    // Search panel.
    PnlSearch = new QWidget(this);
    PnlSearch->setObjectName(QStringLiteral("PnlSearch"));
    auto* sl = new QHBoxLayout(PnlSearch);
    sl->setContentsMargins(6, 2, 6, 2);
    auto addEdit = [&](const char* label, const char* name) {
        sl->addWidget(new QLabel(QString::fromUtf8(label), PnlSearch));
        auto* e = new TTozzelEdit(PnlSearch);
        e->setObjectName(QString::fromLatin1(name));
        e->setMaxLength(40);
        e->setFixedWidth(120);
        sl->addWidget(e);
        return e;
    };
    edGH = addEdit("工号：", "edGH");
    edXM = addEdit("姓名：", "edXM");
    sl->addWidget(new QLabel(QStringLiteral("证照类型："), PnlSearch));
    cbZZLX = new TTesselComboBox(PnlSearch);
    cbZZLX->setObjectName(QStringLiteral("cbZZLX"));
    cbZZLX->setFixedWidth(130);
    sl->addWidget(cbZZLX);
    edZZHM = addEdit("证照号码：", "edZZHM");
    btnSearch = new TModalSpeedButton(QStringLiteral("查 找"), PnlSearch);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    btnClear = new TModalSpeedButton(QStringLiteral("清 除"), PnlSearch);
    btnClear->setObjectName(QStringLiteral("btnClear"));
    sl->addWidget(btnSearch);
    sl->addWidget(btnClear);
    sl->addStretch();
    PnlSearch->hide();
    PageLayout()->addWidget(PnlSearch);
    connect(btnSearch, &QPushButton::clicked, this, [this] { Guarded([this] { BtnSearchClick(); }); });
    connect(btnClear, &QPushButton::clicked, this, [this] { BtnClearClick(); });

    // Month bar and paging bar.
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("Panel3"));
    auto* bl = new QHBoxLayout(bar);
    bl->setContentsMargins(6, 2, 6, 2);
    auto* lm = new QLabel(QStringLiteral("所得月份："), bar);
    lm->setObjectName(QStringLiteral("Label1"));
    bl->addWidget(lm);
    monthLabel_ = lm;
    cbSDYF = new TTesselComboBox(bar);
    cbSDYF->setObjectName(QStringLiteral("cbSDYF"));
    cbSDYF->setFixedWidth(120);
    bl->addWidget(cbSDYF);
    bl->addSpacing(20);
    // The pointer over the month label or the month shows the month's help.
    for (QWidget* w : {static_cast<QWidget*>(lm), static_cast<QWidget*>(cbSDYF)}) {
        // Without mouse tracking a widget reports moves only while a button is held down, and the
        // event filter would miss a pointer that merely passes over.
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }
    sbtnFirst = pageButton(bar, "sbtnFirst", QStringLiteral("首页"), QStringLiteral("1"));
    sbtnPrevious = pageButton(bar, "sbtnPrevious", QStringLiteral("上页"), QStringLiteral("2"));
    Label5 = new QLabel(QStringLiteral("0/0"), bar);
    Label5->setObjectName(QStringLiteral("Label5"));
    sbtnNext = pageButton(bar, "sbtnNext", QStringLiteral("下页"), QStringLiteral("3"));
    sbtnLast = pageButton(bar, "sbtnLast", QStringLiteral("末页"), QStringLiteral("4"));
    lblText = new QLabel(QStringLiteral("总共0条记录"), bar);
    lblText->setObjectName(QStringLiteral("lblText"));
    for (QWidget* w : {static_cast<QWidget*>(sbtnFirst), static_cast<QWidget*>(sbtnPrevious), static_cast<QWidget*>(Label5),
                       static_cast<QWidget*>(sbtnNext), static_cast<QWidget*>(sbtnLast), static_cast<QWidget*>(lblText)})
        bl->addWidget(w);
    sbtnFirst->hide();
    sbtnLast->hide();
    bl->addStretch();
    bl->addWidget(new QLabel(QStringLiteral("实际应纳税额："), bar));
    lbl_sjynse = new QLabel(QStringLiteral("0.00"), bar);
    lbl_sjynse->setObjectName(QStringLiteral("lbl_sjynse"));
    lbl_sjynse->setMinimumWidth(90);
    bl->addWidget(lbl_sjynse);
    PageLayout()->addWidget(bar);
    // Each direction is copied into its handler, because the loop variable no longer exists when
    // the button is clicked. The pending row is settled before the page changes, as its index
    // means nothing on another page.
    const struct { QToolButton* b; int dir; } paging[] = {
        {sbtnFirst, ddFirst}, {sbtnPrevious, ddPrior}, {sbtnNext, ddNext}, {sbtnLast, ddLast}};
    for (const auto& p : paging)
        connect(p.b, &QToolButton::clicked, this, [this, dir = p.dir] {
            Guarded([this, dir] {
                Presenter->AskSavePending(Presenter->Codes.pageAsk, TLMain->FocusedRow());
                Presenter->GotoPage(dir, 1);
            });
        });
    // The activated signal comes from the operator's choice only, so refreshState can set the
    // index without loading the month again. The index is valid for Periods because the list is
    // filled in that order.
    connect(cbSDYF, qOverload<int>(&QComboBox::activated), this, [this](int i) {
        Guarded([this, i] {
            if (i >= 0 && i < Presenter->Periods.size()) Presenter->SelectPeriod(Presenter->Periods[i]);
        });
    });

    // The grid.
    TLMain = new TTreeListGrid(this);
    TLMain->setObjectName(QStringLiteral("TLMain"));
    TLMain->SetMultiSelect(true);
    SetupKindGrid(TLMain, Kind);
    // The grid's footer row: the row count under the kind's count column ("记录数：n"), each
    // summed column's sum under it (amounts "#,##0.00;-#,##0.00", counts of months "0").
    int countColumn = -1;
    for (int c = 0; c < Kind.columns.size(); ++c)
        if (Kind.columns[c].footer == TColumnFooter::Count) countColumn = c;
    TLMain->ShowUsualFooter(countColumn);
    // The identity columns stay at the left while the others scroll.
    TLMain->SetFrozenBand(true);
    PageLayout()->addWidget(TLMain, 1);
    connect(TLMain, &TTreeListGrid::cellEdited, this, &Tfrm_income_list::onCellEdited);
    connect(TLMain, &TTreeListGrid::focusedRowChanged, this, &Tfrm_income_list::onFocusedRowChanged);
    connect(TLMain, &TTreeListGrid::focusedColumnChanged, this, &Tfrm_income_list::onFocusedColumnChanged);
    connect(TLMain, &TTreeListGrid::rowDoubleClicked, this, [this](int) { Guarded([this] { OpenEditDialog(false); }); });
}

// Gives exactly one value per column, in column order. A field the row lacks yields an empty
// value, since leaving it out would shift every later column to the left.
QVariantList Tfrm_income_list::rowValues(const TIncomeRow& row) const
{
    QVariantList v;
    for (const TKindColumn& c : Kind.columns) {
        const int i = row.IndexOf(c.field);
        if (i < 0) {
            v << QVariant();
            continue;
        }
        const QVariant x = row.Value(c.field);
        // The id type is stored as a code and shown by name; dates are stored as numbers and
        // converted for Qt. Everything else passes unchanged.
        if (c.field == QLatin1String("ZZLX")) v << Presenter->IdTypeName(x.toInt());
        else if (row.FieldTypeOf(i) == FieldType::Date) v << QVariant(DateToQt(x.toDouble()));
        else v << x;
    }
    return v;
}

// Rewrites one grid row from the presenter's row, after a recalculation or to undo a refused edit.
// An index outside the rows is ignored.
void Tfrm_income_list::writeRow(int row)
{
    if (row < 0 || row >= Presenter->Rows.size()) return;
    // Without the flag each SetValue could come back through onCellEdited as if the operator had
    // typed it.
    loading_ = true;
    const QVariantList v = rowValues(Presenter->Rows[row]);
    for (int c = 0; c < v.size(); ++c) TLMain->Model()->SetValue(row, c, v[c]);
    loading_ = false;
    refreshState();
}

void Tfrm_income_list::refreshRows()
{
    loading_ = true;
    // Read before the model is cleared, because the focus is lost with the rows.
    const int column = TLMain->FocusedColumn();
    TTreeListModel* m = TLMain->Model();
    m->BeginUpdate();
    m->Clear();
    for (const TIncomeRow& r : Presenter->Rows) m->AppendRow(rowValues(r));
    m->EndUpdate();
    if (!Presenter->Rows.isEmpty()) {
        TLMain->SetFocusedRow(0);
        // A reload keeps the operator in the column he was in.
        if (column > 0) TLMain->SetFocusedColumn(column);
    }
    // The row handler returned early while loading, so the row last focused is recorded here. An
    // old index left in lastRow_ could make the next move save the wrong row.
    lastRow_ = TLMain->FocusedRow();
    loading_ = false;
}

void Tfrm_income_list::refreshState()
{
    // Month bar: the periods the month really holds, the shown one selected.
    {
        const QSignalBlocker b(cbSDYF);
        cbSDYF->clear();
        for (const QString& p : Presenter->Periods) cbSDYF->addItem(YMToChnText(p));
        // A period missing from the list gives index -1, which leaves the box without a selection.
        cbSDYF->setCurrentIndex(int(Presenter->Periods.indexOf(Presenter->Period)));
        cbSDYF->setEnabled(Presenter->Periods.size() > 1);
    }
    if (Presenter->Process) {
        const TDataDivPageProp& pp = Presenter->Process->PageProp;
        // Both the key mark and the page number must allow the move. On page 1 of 3 only the next
        // page can be open, on page 3 of 3 only the previous one, and with a single page neither.
        const bool prev = pp.FirstKey != kNoEarlierPageMark && pp.CurrentPage > 1;
        const bool next = pp.LastKey != kNoLaterPageMark && pp.CurrentPage < pp.PageCount;
        sbtnFirst->setEnabled(prev);
        sbtnPrevious->setEnabled(prev);
        sbtnNext->setEnabled(next);
        sbtnLast->setEnabled(next);
        // The larger number is shown, so rows added since the count was taken are included: 20
        // counted and 21 loaded gives 21.
        lblText->setText(QStringLiteral("总共%1条记录").arg(qMax(pp.RecordCount, int(Presenter->Rows.size()))));
        Label5->setText(QStringLiteral("%1/%2").arg(pp.CurrentPage).arg(pp.PageCount));
    }
    lbl_sjynse->setText(Presenter->TaxSum);
    UpdateEditState();
}

void Tfrm_income_list::UpdateEditState()
{
    const bool editable = Presenter->Editable();
    const bool rows = !Presenter->Rows.isEmpty();
    // This comes first, because the lines below set some of the same actions by the page's own
    // conditions and the last setting wins.
    EnableActions(editable, rows);
    ActSave->setEnabled(Presenter->SaveOn);
    ActDelete->setEnabled(editable && rows);
    ActDeleteRows->setEnabled(editable && rows);
    // A declared month's rows open read-only by a double click only.
    ActEdit->setEnabled(editable && rows);
    TLMain->Model()->SetEditable(editable);
}

void Tfrm_income_list::RunChanged(const TRunState&)
{
    Guarded([this] {
        // A recomputed row not yet saved is offered for saving in the month it was typed in.
        Presenter->AskSavePending(Presenter->Codes.saveAsk, TLMain->FocusedRow());
        SetupPage(Run);
    });
}

void Tfrm_income_list::SetupPage(const TRunState& run)
{
    Run = run;
    // Which buttons a declaration mode shows.
    QToolBar* tb = ModuleToolbar();
    // With CBBZ 2 and rowsOnPage off, adding and deleting rows are offered while import, export
    // and whole-month clearing are hidden. With another CBBZ it is the reverse. A kind with
    // rowsOnPage has adding, deleting and clearing in either case.
    const bool selfCheck = run.CBBZ == 2;
    const bool rowsOnPage = Kind.rowsOnPage;
    auto show = [tb](QAction* a, bool on) { a->setVisible(on); if (QWidget* w = tb->widgetForAction(a)) w->setVisible(on); };
    show(ActImport, !selfCheck);
    show(ActExport, !selfCheck);
    show(ActAdd, selfCheck || rowsOnPage);
    show(ActDeleteRows, selfCheck || rowsOnPage);
    ActDelete->setVisible(!selfCheck || rowsOnPage);
    {
        // Only the placeholder goes in for now, since the names come from the business data, which
        // is asked for after the presenter's Setup. The placeholder must stay at index 0, because
        // SearchFields reads that index as no choice.
        const QSignalBlocker b(cbZZLX);
        cbZZLX->clear();
        cbZZLX->addItem(QStringLiteral("－请选择－"));
    }
    // Ocean-shipping agents type the deduction of some kinds in the grid.
    if (Kind.typedDeduction) {
        const int c = TLMain->Model()->ColumnIndex(QStringLiteral("TLColumnFYKCBZ"));
        // The column must be read-only exactly when gbYyyshy is off. Equal values therefore mean a
        // wrong state: both true turns into ReadOnly false. The repaint is needed only after such
        // a change.
        if (c >= 0 && TLMain->Model()->Column(c).ReadOnly == gbYyyshy) {
            TLMain->Model()->ColumnRef(c).ReadOnly = !gbYyyshy;
            TLMain->viewport()->update();
        }
    }
    Presenter->Setup(run);
    {
        const QSignalBlocker b(cbZZLX);
        if (Presenter->Process && Presenter->Business().IdTypes)
            for (const QString& n : Presenter->Business().IdTypes->MCList())
                if (n != QStringLiteral("－请选择－")) cbZZLX->addItem(n);
    }
    refreshState();
}

TIncomeSearch Tfrm_income_list::SearchFields() const
{
    TIncomeSearch s;
    s.gh = edGH->text();
    s.xm = edXM->text();
    s.zzhm = edZZHM->text();
    // The placeholder at index 0, or no selection at all, gives -1 instead of a type code.
    s.zzlx = cbZZLX->currentIndex() > 0 ? Presenter->IdTypeCode(cbZZLX->currentText()) : -1;
    return s;
}

void Tfrm_income_list::BtnSearchClick()
{
    // The pending row is known only by the grid's focus, so it must be settled before the search
    // replaces the rows.
    Presenter->AskSavePending(Presenter->Codes.saveAsk, TLMain->FocusedRow());
    btnSearch->setEnabled(false);
    Presenter->Search(SearchFields());
    btnSearch->setEnabled(true);
}

// Only empties the fields; the rows on display stay until the next search.
void Tfrm_income_list::BtnClearClick()
{
    edGH->clear();
    edXM->clear();
    edZZHM->clear();
    cbZZLX->setCurrentIndex(0);
}

void Tfrm_income_list::DeleteSelectedRows()
{
    Presenter->AskSavePending(Presenter->Codes.deleteAsk, TLMain->FocusedRow());
    // The selection is read after the pending row is settled, so the indices fit the rows as they
    // are then. The grid loses its rows through OnRowsRemoved.
    const QList<int> rows = TLMain->SelectedRows();
    Presenter->DeleteRows(rows);
}

void Tfrm_income_list::OpenEditDialog(bool add)
{
    if (!add && Presenter->Rows.isEmpty()) return;
    Presenter->AskSavePending(Presenter->Codes.saveAsk, TLMain->FocusedRow());
    // Editing works on the focused row, so the first one is taken when none has the focus.
    if (!add && TLMain->FocusedRow() < 0) TLMain->SetFocusedRow(0);
    ShowIncomeEdit(*this, add, Presenter->Editable());
    // After adding, the page is read again under the current search fields, so a new person who
    // does not match them may not appear.
    if (add) Presenter->Search(SearchFields());
    Presenter->UpdateTaxSum();
    refreshState();
}

void Tfrm_income_list::ExecuteAction(TPageAction action)
{
    switch (action) {
    case TPageAction::Save:
        if (Presenter->SaveRow(TLMain->FocusedRow())) refreshState();
        break;
    case TPageAction::Add:
        OpenEditDialog(true);
        break;
    case TPageAction::Edit:
        OpenEditDialog(false);
        break;
    case TPageAction::Search:
        PnlSearch->setVisible(!PnlSearch->isVisible());
        // The button follows what the panel really shows, because a checkable action also changes
        // its own state when it is clicked.
        ActSearch->setChecked(PnlSearch->isVisible());
        break;
    case TPageAction::CustomCol:
        ShowCustomCol(TLMain, Kind.title);
        break;
    case TPageAction::EditCol: {
        if (Presenter->Rows.isEmpty()) break;
        // A declared month is refused with a message before the dialog opens, instead of letting
        // the operator fill it in for nothing.
        if (!Presenter->Editable()) {
            InfoMsgBox(GetErrMsgByCode(Presenter->Codes.declared, YMToChnText(Presenter->PayMonth())));
            break;
        }
        if (TLMain->FocusedRow() < 0) TLMain->SetFocusedRow(0);
        TEditColRec rec;
        if (ShowEditCol(TLMain, Kind.title, rec)) {
            // The grid is disabled while the column is changed, so no cell can be edited in
            // between. The search afterwards loads the changed values.
            TLMain->setEnabled(false);
            Presenter->EditColumn(rec, rec.OnlySelected ? TLMain->SelectedRows() : QList<int>());
            TLMain->setEnabled(true);
            Presenter->Search(SearchFields());
        }
        break;
    }
    case TPageAction::Import:
        Presenter->AskSavePending(Presenter->Codes.saveAsk, TLMain->FocusedRow());
        Presenter->Import();
        break;
    case TPageAction::Export:
        Presenter->Export(false);
        break;
    case TPageAction::Delete:
        Presenter->AskSavePending(Presenter->Codes.saveAsk, TLMain->FocusedRow());
        Presenter->ClearMonth();
        break;
    case TPageAction::Print:
        Presenter->Print();
        break;
    case TPageAction::Close: {
        if (Presenter->SaveOn) {
            if (ConfirmMsgBoxA(GetErrMsgByCode(Presenter->Codes.saveAsk))) Presenter->SaveRow(TLMain->FocusedRow());
            // Cleared whatever the answer was, so that closeEvent does not ask the same question
            // again.
            Presenter->SaveOn = false;
        }
        if (Run.SFBL) {
            QString params;
            ExecFuncByCode(GetCurParentForm(), QStringLiteral("03000-08-01-00-00"), params);
            // The second function starts with an empty parameter string, not with what the first
            // may have left in it.
            params.clear();
            ExecFuncByCode(GetCurParentForm(), QStringLiteral("03000-08-02-00-00"), params);
        }
        CloseModuleForm(this);
        break;
    }
    default:
        break;
    }
}

// Also covers closing by the window itself, without the toolbar. Answering no drops the pending
// change; the page closes either way.
void Tfrm_income_list::closeEvent(QCloseEvent* e)
{
    if (Presenter->SaveOn && ConfirmMsgBoxA(GetErrMsgByCode(Presenter->Codes.saveAsk))) Presenter->SaveRow(TLMain->FocusedRow());
    Presenter->SaveOn = false;
    Tfrm_income_data::closeEvent(e);
}

void Tfrm_income_list::onCellEdited(int row, int col)
{
    if (loading_) return;
    Guarded([&] {
        const QVariant v = TLMain->Model()->Value(row, col);
        // An accepted value leaves the row pending, so saving is switched on at once.
        if (Presenter->CellEdited(row, col, v)) {
            ActSave->setEnabled(true);
            return;
        }
        writeRow(row);   // the old values back
        // The operator stays on the refused cell, unless he left the grid meanwhile.
        auto back = [this, row, col] {
            // If another control has the focus, the operator is left there. No focus at all counts
            // as still being in the grid.
            const QWidget* f = QApplication::focusWidget();
            if (f && f != TLMain && !TLMain->isAncestorOf(f)) return;
            // The delayed call may find fewer rows than there were at the edit.
            if (row >= TLMain->Model()->RowCount()) return;
            if (TLMain->FocusedRow() != row) TLMain->SetFocusedRow(row);
            TLMain->SetFocusedColumn(col);
        };
        back();
        // The edit may end through a move the grid makes after this: undo that move too.
        QTimer::singleShot(0, this, back);
    });
}

bool Tfrm_income_list::eventFilter(QObject* watched, QEvent* event)
{
    // The event is only observed: it goes on to the base, so the month box still reacts to the
    // mouse.
    if ((watched == monthLabel_ || watched == cbSDYF) &&
        (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter))
        showHelp(Presenter->HelpPage(0, 1));
    return Tfrm_income_data::eventFilter(watched, event);
}

void Tfrm_income_list::showHelp(const QString& help)
{
    if (help.isEmpty()) return;
    SetgsHelpHtml(help);
    // The pointer raises many move events over the same control; the main frame is told only when
    // the text differs from the last one this page sent.
    if (gsHelpHtml != lastHelp_) {
        lastHelp_ = gsHelpHtml;
        SendMainFrameMsg(WEXO_MSG_HELPCHANGED);
    }
}

void Tfrm_income_list::onFocusedRowChanged(int row)
{
    if (loading_) return;
    Guarded([&] {
        // Leaving a pending row saves it without asking. The focus has already moved, so the row
        // to save is the remembered one: going from row 3 to row 5 saves row 3 and then remembers
        // 5.
        if (Presenter->SaveOn && lastRow_ >= 0 && lastRow_ != row) Presenter->SaveRow(lastRow_);
        lastRow_ = row;
        refreshState();
    });
}

void Tfrm_income_list::onFocusedColumnChanged(int col)
{
    // No focused column, or one beyond the kind's columns, has no help tag, so the current help
    // stays.
    if (col < 0 || col >= Kind.columns.size()) return;
    showHelp(Presenter->HelpPage(Kind.columns[col].tag));
}
