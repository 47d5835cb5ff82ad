/*
 * Lists tax receipts for a range of months in a paged grid, and previews, prints or voids the
 * chosen ones. A search fixes the condition and page settings, the process object runs the query,
 * and FillPrintList copies the result into the grid with a print state for each row. Row actions
 * rebuild the receipt's key from the grid cells, call the process and write the new state back to
 * the row, which in turn decides the buttons. The exported entries share one page, which needs a
 * process before its lists can be filled; closing the page drops that process.
 */
#include "f_evidence_print.h"

#include "IncomeHelpers.h"
#include "Kestrine.h"
#include "ModuleGlue.h"
#include "Palvere.h"
#include "Tessel.h"
#include "TesselTreeList.h"
#include "Yarrel.h"
#include "c_bmzd_mgr.h"
#include "f_MathUtils.h"
#include "c_tax_print.h"
#include "f_BusinFunc.h"
#include "f_evidence_prev.h"
#include "f_income_pbar.h"
#include "f_income_promt.h"

#include <QAction>
#include <QCloseEvent>
#include <QFrame>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QSpinBox>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// QPointer goes null when the page is deleted elsewhere, for instance by a parent window, so
// pageOnce then makes a new page and does not return a dangling pointer.
QPointer<Tfrm_evidence_print> gPage;

const QString kCaption = QStringLiteral("打印代扣代收税款凭证");
const QString kPrompt = QStringLiteral("－请选择－");
const QString kPageInfo = QStringLiteral("总共%1条记录，总共%2页，当前页：");
const QString kReportCaption = QStringLiteral("扣缴个人所得税报告表");

TModalSpeedButton* button(QWidget* parent, const char* name, const QString& caption, const QString& hint = QString())
{
    auto* b = new TModalSpeedButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    if (!hint.isEmpty()) b->setToolTip(hint);
    return b;
}

TTesselComboBox* combo(QWidget* parent, const char* name, int tag = 0)
{
    auto* c = new TTesselComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setProperty("tag", tag);
    return c;
}

QLabel* label(QWidget* parent, const QString& text, const char* name = nullptr)
{
    auto* l = new QLabel(text, parent);
    if (name) l->setObjectName(QString::fromLatin1(name));
    return l;
}

}  // namespace

Tfrm_evidence_print* EvidencePrintPage()
{
    return gPage.data();
}

Tfrm_evidence_print::Tfrm_evidence_print(QWidget* parent) : Tfrm_Custom(parent)
{
    setObjectName(QStringLiteral("frm_evidence_print"));
    setWindowTitle(kCaption);
    condition_ = std::make_unique<TReceiptCondition>();

    // Tool bar.
    QToolBar* bar = ModuleToolbar();
    btnPrint = button(this, "btnPrint", QStringLiteral("打印"));
    PrintMenu = new QMenu(btnPrint);
    PrintMenu->setObjectName(QStringLiteral("PrintMenu"));
    NPT = PrintMenu->addAction(QStringLiteral("普通"));
    NPT->setObjectName(QStringLiteral("NPT"));
    NDT = PrintMenu->addAction(QStringLiteral("套打"));
    NDT->setObjectName(QStringLiteral("NDT"));
    btnCancel = button(this, "btnCancel", QStringLiteral("作废"));
    find = button(this, "find", QStringLiteral("查找"));
    find->setCheckable(true);
    btnClose = button(this, "btnClose", QStringLiteral("关闭(&X)"));
    auto* barWidget = new QWidget(this);
    auto* barLayout = new QHBoxLayout(barWidget);
    barLayout->setContentsMargins(2, 2, 2, 2);
    for (QWidget* w : std::initializer_list<QWidget*>{btnPrint, btnCancel, find, btnClose}) barLayout->addWidget(w);
    barLayout->addStretch();
    // The paging bar at the right of the tool bar.
    PageBar = new QFrame(barWidget);
    PageBar->setObjectName(QStringLiteral("PageBar"));
    auto* pl = new QHBoxLayout(PageBar);
    pl->setContentsMargins(0, 0, 0, 0);
    // The tool tip is also the button's command: sbtnGotoClick gets this text and picks the
    // direction from it. Rewording a tip such as "2" would break paging.
    pre = button(PageBar, "pre", QStringLiteral("上页"), QStringLiteral("2"));
    Label5 = label(PageBar, QStringLiteral("0/0"), "Label5");
    next = button(PageBar, "next", QStringLiteral("下页"), QStringLiteral("3"));
    Label7 = label(PageBar, QStringLiteral("共0条记录"), "Label7");
    pl->addWidget(pre);
    pl->addWidget(Label5);
    pl->addWidget(next);
    pl->addWidget(Label7);
    barLayout->addWidget(PageBar);
    // Without a module tool bar the same widget goes at the top of the page, so the buttons are
    // there either way.
    if (bar) {
        bar->addWidget(barWidget);
        bar->show();
    } else {
        PageLayout()->addWidget(barWidget);
    }

    // Search panel, hidden at first.
    PnlSearch = new QFrame(this);
    PnlSearch->setObjectName(QStringLiteral("PnlSearch"));
    // A tag of -1 marks the frame as one that SetXPControls paints in the module's back colour.
    PnlSearch->setProperty("tag", -1);
    PnlSearch->setAutoFillBackground(true);
    auto* sl = new QHBoxLayout(PnlSearch);
    sl->setContentsMargins(6, 4, 6, 4);
    cbFFYFBgn = combo(PnlSearch, "cbFFYFBgn", 1);
    cbFFYFEnd = combo(PnlSearch, "cbFFYFEnd", 2);
    cbXM = combo(PnlSearch, "cbXM");
    // The name is typed freely, so this combo leaves list-only mode; FillSearchLists puts nothing
    // in it.
    cbXM->SetDropDownList(false);
    cbXM->setEditable(true);
    cbZZLX = combo(PnlSearch, "cbZZLX");
    edZZHM = new TTozzelEdit(PnlSearch);
    edZZHM->setObjectName(QStringLiteral("edZZHM"));
    btnSearch = button(PnlSearch, "btnSearch", QStringLiteral("查 找"));
    btnClear = button(PnlSearch, "btnClear", QStringLiteral("清 除"));
    cbFFYFBgn->setMinimumWidth(100);
    cbFFYFEnd->setMinimumWidth(100);
    cbXM->setMinimumWidth(80);
    cbZZLX->setMinimumWidth(100);
    edZZHM->setMinimumWidth(130);
    edZZHM->setMaximumWidth(180);
    sl->addWidget(label(PnlSearch, QStringLiteral("所得月份：")));
    sl->addWidget(cbFFYFBgn);
    sl->addWidget(label(PnlSearch, QStringLiteral("至")));
    sl->addWidget(cbFFYFEnd);
    sl->addSpacing(4);
    sl->addWidget(label(PnlSearch, QStringLiteral("姓名：")));
    sl->addWidget(cbXM);
    sl->addSpacing(4);
    sl->addWidget(label(PnlSearch, QStringLiteral("证照类型：")));
    sl->addWidget(cbZZLX);
    sl->addSpacing(4);
    sl->addWidget(label(PnlSearch, QStringLiteral("证照号码：")));
    sl->addWidget(edZZHM);
    sl->addSpacing(4);
    sl->addWidget(btnSearch);
    sl->addWidget(btnClear);
    sl->addStretch();
    PnlSearch->setVisible(false);
    // The panel never widens the host's window: on a narrow page its right end is cut off.
    PnlSearch->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    PageLayout()->addWidget(PnlSearch);

    // Grid.
    TLMain = new TTreeListGrid(this);
    TLMain->setObjectName(QStringLiteral("TLMain"));
    TLMain->SetMultiSelect(true);
    QList<TTreeListColumn> cols;
    auto col = [&](const char* name, const char* caption, int width, TColumnKind kind, bool sum = false) {
        TTreeListColumn c;
        c.Name = QStringLiteral("TLMain") + QString::fromLatin1(name);
        c.Caption = QString::fromUtf8(caption);
        c.Width = width;
        c.Kind = kind;
        c.FooterSum = sum;
        // The cells must stay read-only because rowKey reads the receipt's key back from them. An
        // edited number or period would point to another receipt.
        c.ReadOnly = true;
        if (kind == TColumnKind::Number)
            SetAmountCells(c);
        cols << c;
    };
    // This order must match both the values given to AppendRow in FillPrintList and the col
    // constants used to read cells by index. The last column, the print state, is the one that
    // drives the buttons.
    col("XM", "姓名", 120, TColumnKind::Text);
    col("ZZLX", "证照类型", 150, TColumnKind::Text);
    col("ZZHM", "证照号码", 190, TColumnKind::Text);
    col("SDYF", "所得月份", 200, TColumnKind::Text);
    col("JSJE", "计税金额", 140, TColumnKind::Number, true);
    col("SJSE", "实缴金额", 140, TColumnKind::Number, true);
    col("DYZT", "打印状态", 100, TColumnKind::Text);
    TLMain->Model()->SetColumns(cols);
    TLMain->ApplyColumns();
    // Stretch is set for all sections first; the period column's own mode follows, since the
    // general call would overwrite it.
    TLMain->header()->setSectionResizeMode(QHeaderView::Stretch);
    TLMain->header()->setSectionResizeMode(colSDYF, QHeaderView::ResizeToContents);
    // The filter lets eventFilter see the grid's key releases, for Ctrl+A.
    TLMain->installEventFilter(this);
    PageLayout()->addWidget(TLMain, 1);
    lbFooter = label(this, QString(), "lbFooter");
    lbFooter->setContentsMargins(6, 2, 6, 2);
    PageLayout()->addWidget(lbFooter);
    refreshFooter();

    // The full paging bar (kept hidden; the tool bar's pair of buttons stands for it).
    PagingBar = new QFrame(this);
    PagingBar->setObjectName(QStringLiteral("PagingBar"));
    auto* fb = new QHBoxLayout(PagingBar);
    fb->setContentsMargins(4, 2, 4, 2);
    sbtnFirst = button(PagingBar, "sbtnFirst", QStringLiteral("首页"), QStringLiteral("1"));
    sbtnPrevious = button(PagingBar, "sbtnPrevious", QStringLiteral("上页"), QStringLiteral("2"));
    sbtnNext = button(PagingBar, "sbtnNext", QStringLiteral("下页"), QStringLiteral("3"));
    sbtnLast = button(PagingBar, "sbtnLast", QStringLiteral("末页"), QStringLiteral("4"));
    lblText = label(PagingBar, kPageInfo.arg(0).arg(0), "lblText");
    sedtGoto = new QSpinBox(PagingBar);
    sedtGoto->setObjectName(QStringLiteral("sedtGoto"));
    sedtGoto->setRange(0, 999999);
    sbtnGoto = button(PagingBar, "sbtnGoto", QStringLiteral("跳转"), QStringLiteral("5"));
    for (QWidget* w : std::initializer_list<QWidget*>{sbtnFirst, sbtnPrevious, sbtnNext, sbtnLast, lblText, sedtGoto,
                                                       sbtnGoto})
        fb->addWidget(w);
    fb->addStretch();
    PagingBar->setVisible(false);
    PageLayout()->addWidget(PagingBar);

    SetXPCtrls(this);
    SetXPControls();

    connect(btnPrint, &QPushButton::clicked, this,
            [this] { PrintMenu->popup(btnPrint->mapToGlobal(QPoint(0, btnPrint->height()))); });
    connect(NPT, &QAction::triggered, this, &Tfrm_evidence_print::NPTClick);
    connect(NDT, &QAction::triggered, this, &Tfrm_evidence_print::NDTClick);
    connect(btnCancel, &QPushButton::clicked, this, &Tfrm_evidence_print::btnCancelClick);
    connect(find, &QPushButton::clicked, this, &Tfrm_evidence_print::findClick);
    connect(btnClose, &QPushButton::clicked, this, &Tfrm_evidence_print::btnCloseClick);
    connect(btnSearch, &QPushButton::clicked, this, &Tfrm_evidence_print::btnSearchClick);
    connect(btnClear, &QPushButton::clicked, this, &Tfrm_evidence_print::btnClearClick);
    // `activated` fires only on a user's choice. cbFFYFBgnSelect can therefore move the other
    // combo with setCurrentIndex without being called back in a loop.
    connect(cbFFYFBgn, QOverload<int>::of(&QComboBox::activated), this, [this] { cbFFYFBgnSelect(1); });
    connect(cbFFYFEnd, QOverload<int>::of(&QComboBox::activated), this, [this] { cbFFYFBgnSelect(2); });
    // One handler serves both paging bars. The button is captured by value, as the loop variable
    // is gone by the time of a click, and its tool tip is read at that moment.
    for (TModalSpeedButton* b : {sbtnFirst, sbtnPrevious, sbtnNext, sbtnLast, sbtnGoto, pre, next})
        connect(b, &QPushButton::clicked, this, [this, b] { sbtnGotoClick(b->toolTip()); });
    // This connects to the selection model the grid has now. Giving the grid another model later
    // would bring a new selection model and need a new connection.
    connect(TLMain->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &Tfrm_evidence_print::TLMainSelectionChanged);
    connect(TLMain, &TTreeListGrid::rowDoubleClicked, this, &Tfrm_evidence_print::TLMainDblClick);
    SetButtonStates(QStringLiteral("Init"));
}

// Defined here, where c_tax_print.h is included, because a unique_ptr needs the full type of the
// object it deletes.
Tfrm_evidence_print::~Tfrm_evidence_print() = default;

void Tfrm_evidence_print::SetXPControls()
{
    Tfrm_Custom::SetXPControls();
    // A call made before the grid exists stops after the base part. The constructor calls this
    // method once the controls are built.
    if (!TLMain) return;
    if (gclModuleToolBarColor) TLMain->SetHeaderColor(QColor::fromRgb(gclModuleToolBarColor));
    if (gclModuleBackColor)
        for (QFrame* f : findChildren<QFrame*>())
            if (f->property("tag").toInt() == -1) SetWidgetBackColor(f, gclModuleBackColor);
}

// Does nothing when a process already exists: a later call with another run keeps the first run's
// agent and month. Only closeEvent drops the process and so makes room for a new run.
void Tfrm_evidence_print::StartRun(const TRunState& run)
{
    if (!process_) process_ = std::make_unique<TTaxPrintProcess>(run.Agent, run.AccountantYM);
}

// The result is not null, so callers use it without a test. Code that reads process_ directly has
// to test it or call this first.
TTaxPrintProcess* Tfrm_evidence_print::Process()
{
    if (!process_) StartRun(Run);   // the page's first use starts the page's run
    return process_.get();
}

// A missing process_ is the sign of a page not yet set up. ShowEvidencePrint starts the run before
// it shows the page, so this branch is skipped there. After a close the process is gone, and
// showing the same page again sets it up afresh.
void Tfrm_evidence_print::showEvent(QShowEvent* e)
{
    Tfrm_Custom::showEvent(e);
    // A page placed by command 6701 has not been initialised yet.
    if (!process_) {
        StartRun(TRunState::Current());
        InitPage();
    }
}

// A reload refills the search lists and turns off the row and paging buttons. An existing process
// is kept by StartRun, and rows already in the grid stay.
void Tfrm_evidence_print::HandlePageMessage(TWinMessage& msg)
{
    if (msg.msg == WEXO_MSG_RELOADLIST) {
        StartRun(TRunState::Current());
        InitPage();
        msg.handled = true;
    }
}

// The paging buttons stay off until a search has run and RefreshPageInfo turns on those that have
// a page to go to.
void Tfrm_evidence_print::InitPage()
{
    FillSearchLists();
    lblText->setText(kPageInfo.arg(0).arg(0));
    for (QWidget* w : std::initializer_list<QWidget*>{sbtnFirst, sbtnLast, sbtnPrevious, sbtnNext, sbtnGoto, pre, next})
        w->setEnabled(false);
}

void Tfrm_evidence_print::FillSearchLists()
{
    TTaxPrintProcess* p = Process();
    QStringList ids;
    if (p->IdTypes) p->IdTypes->SetListFromMC(ids);
    cbZZLX->clear();
    cbZZLX->addItems(ids);
    // Index -1 means no selection, the only valid choice when the list is empty.
    cbZZLX->setCurrentIndex(cbZZLX->count() > 0 ? 0 : -1);
    const QStringList months = p->PrintMonths();
    for (TTesselComboBox* c : {cbFFYFBgn, cbFFYFEnd}) {
        c->clear();
        c->addItem(kPrompt);
        c->addItems(months);
        // Item 0 is the prompt, so index 1 is the first real month: three months give a count of 4
        // and select index 1. With no months the count is 1, the prompt stays selected and
        // btnSearchClick refuses to search.
        c->setCurrentIndex(c->count() > 1 ? 1 : 0);
    }
    SetButtonStates(QStringLiteral("Init"));
}

// Keeps the two months in order and within one year by moving the combo the user did not touch.
// With months as 202305, choosing begin 202305 against end 202303 moves the end to 202305. Begin
// 202212 against end 202303 is in order, but the years differ, so the end moves too. Copying the
// index works because FillSearchLists gives both combos the same items.
void Tfrm_evidence_print::cbFFYFBgnSelect(int tag)
{
    TTesselComboBox* self = tag == 2 ? cbFFYFEnd : cbFFYFBgn;
    TTesselComboBox* other = tag == 2 ? cbFFYFBgn : cbFFYFEnd;
    if (self->currentIndex() <= 0) return;
    const QString mine = ChnTextToYM(self->currentText());
    if (other->currentIndex() <= 0) {
        other->setCurrentIndex(self->currentIndex());
        return;
    }
    const QString theirs = ChnTextToYM(other->currentText());
    const bool wrongOrder = tag == 2 ? mine < theirs : mine > theirs;
    if (wrongOrder || mine.left(4) != theirs.left(4)) other->setCurrentIndex(self->currentIndex());
}

// Turns the shown type name into its code. The prompt, recognised by its text or by its code
// kBMZDPromptBM, leaves IdType at its default. The months are not part of the condition; they are
// passed separately as begin_ and end_.
TReceiptCondition Tfrm_evidence_print::BuildSearchCondition() const
{
    TReceiptCondition c;
    c.Name = cbXM->currentText().trimmed();
    if (cbZZLX->currentIndex() >= 0 && cbZZLX->currentText() != kPrompt && process_ && process_->IdTypes) {
        const QString code = process_->IdTypes->GetBM(cbZZLX->currentText());
        if (code != kBMZDPromptBM) c.IdType = code;
    }
    c.IdNumber = edZZHM->text().trimmed();
    return c;
}

// The grid is refilled whatever the query returned, so rows of an earlier search do not remain
// after a failure. The message comes last, once the grid shows the outcome.
void Tfrm_evidence_print::runList(const QString& listSQL)
{
    const int rc = Process()->QueryPrintList(*condition_, begin_, end_, listSQL);
    FillPrintList();
    if (rc == 1 && !process_->Message().isEmpty()) InfoMsgBox(process_->Message());
}

void Tfrm_evidence_print::btnSearchClick()
{
    // Index 0 is the prompt and -1 is no selection. Both must stop here, before the text is read
    // as a month.
    if (cbFFYFBgn->currentIndex() <= 0) {
        InfoMsgBox(QStringLiteral("请选择起始发放月份！"));
        return;
    }
    if (cbFFYFEnd->currentIndex() <= 0) {
        InfoMsgBox(QStringLiteral("请选择终止发放月份！"));
        return;
    }
    const QString b = ChnTextToYM(cbFFYFBgn->currentText());
    const QString e = ChnTextToYM(cbFFYFEnd->currentText());
    if (CompareYM(b, e, QStringLiteral(">"))) {
        InfoMsgBox(QStringLiteral("终止发放月份不能大于起始发放月份！"));
        return;
    }
    // The first four characters are the year, so 202212 to 202301 is refused.
    if (b.left(4) != e.left(4)) {
        InfoMsgBox(QStringLiteral("申报发放月份区间不能跨年！"));
        return;
    }
    TTaxPrintProcess* p = Process();
    *condition_ = BuildSearchCondition();
    // The condition and months are kept in members because page moves pass them to the query
    // again. By then the user may have changed the search fields, and the pages must still belong
    // to this search.
    begin_ = b;
    end_ = e;
    // A new search starts at page 1; a giPageSize of 0 or less falls back to 100 rows.
    SetDataDivPageProp(p->PageProp, ddNew, 1, giPageSize > 0 ? giPageSize : 100, QStringLiteral("ID"));
    // Cleared so that the page buttons cannot run an earlier search's text with the new condition.
    p->LastListSQL.clear();
    // Keeps a second click from starting another search inside this one, should events be handled
    // while it runs.
    btnSearch->setEnabled(false);
    runList(QString());
    btnSearch->setEnabled(true);
    RefreshPageInfo();
}

// Puts the fields back to the defaults of FillSearchLists. The grid and the stored search are left
// alone, so paging still moves through the last search.
void Tfrm_evidence_print::btnClearClick()
{
    for (TTesselComboBox* c : {cbFFYFBgn, cbFFYFEnd}) c->setCurrentIndex(c->count() > 1 ? 1 : 0);
    cbZZLX->setCurrentIndex(cbZZLX->count() > 0 ? 0 : -1);
    edZZHM->clear();
    cbXM->setCurrentText(QString());
}

void Tfrm_evidence_print::findClick()
{
    const bool show = !PnlSearch->isVisible();
    PnlSearch->setVisible(show);
    // The button is checkable and has already toggled itself on the click. Setting it from the
    // panel's state keeps the two in step.
    find->setChecked(show);
}

// `hint` is the tool tip of the clicked button: "1" first, "2" previous, "3" next, "4" last, and
// "5" the page in the spin box. The page number is taken from the spin box only for "5"; otherwise
// it stays 1.
void Tfrm_evidence_print::sbtnGotoClick(const QString& hint)
{
    TTaxPrintProcess* p = Process();
    int direction = ddNew, page = 1;
    if (hint == QLatin1String("1")) direction = ddFirst;
    else if (hint == QLatin1String("2")) direction = ddPrior;
    else if (hint == QLatin1String("3")) direction = ddNext;
    else if (hint == QLatin1String("4")) direction = ddLast;
    else if (hint == QLatin1String("5")) {
        direction = ddGoto;
        page = sedtGoto->value();
    }
    SetDataDivPageProp(p->PageProp, direction, page, 100, QStringLiteral("id"));
    btnSearch->setEnabled(false);
    // Both are off while the page loads. RefreshPageInfo sets them again from the page reached, so
    // next stays off on the last page.
    pre->setEnabled(false);
    next->setEnabled(false);
    // A page move reads the last search again; without one there is nothing to page through.
    if (!p->LastListSQL.isEmpty()) runList(p->LastListSQL);
    btnSearch->setEnabled(true);
    RefreshPageInfo();
}

// Copies the rows of the open query into the grid and closes the query. The grid is emptied first,
// so an inactive query leaves an empty list. The query must still be open when this is called,
// which is why runList calls it right after QueryPrintList.
void Tfrm_evidence_print::FillPrintList()
{
    TTaxPrintProcess* p = Process();
    TProcBar bar(kCaption, QStringLiteral("正在汇集凭证数据..."));
    TTreeListModel* m = TLMain->Model();
    m->Clear();
    TADOQuery& q = p->ListQuery();
    if (q.Active()) {
        const int count = q.RecordCount();
        bar.SetRange(count, 0);
        m->BeginUpdate();
        int n = 0;
        for (q.First(); !q.Eof(); q.Next()) {
            ++n;
            const int zzlx = q.FieldByName(QStringLiteral("ZZLX")).AsInteger();
            const QString zzhm = q.AsString(QStringLiteral("ZZHM"));
            const QString bgn = q.AsString(QStringLiteral("FFYFBgn"));
            const QString end = q.AsString(QStringLiteral("FFYFEnd"));
            double jsje = q.FieldByName(QStringLiteral("JSJE")).AsFloat();
            // When HasBB is above 0 the process works the taxable amount out again, with the
            // queried amount as one of its inputs. Otherwise the queried amount is shown as it is.
            if (q.FieldByName(QStringLiteral("HasBB")).AsInteger() > 0)
                jsje = p->RecalcListJSJE(zzlx, zzhm, bgn, end, jsje);
            // The state is not stored in the row set; it is derived from these four counts. The
            // resulting text is compared with the kState constants from here on.
            const QString state = ReceiptPrintState(
                q.FieldByName(QStringLiteral("HasYDY")).AsInteger(), q.FieldByName(QStringLiteral("HasWDY")).AsInteger(),
                q.FieldByName(QStringLiteral("HasCount")).AsInteger(),
                q.FieldByName(QStringLiteral("DYCount")).AsInteger());
            // The numeric type code goes along as the row's tag, since the cell shows only its
            // name. rowKey falls back on the tag when that name has no code.
            m->AppendRow({q.AsString(QStringLiteral("XM")),
                          p->IdTypes ? p->IdTypes->GetMC(QString::number(zzlx)) : QString::number(zzlx), zzhm,
                          GetPeriodText(bgn, end), jsje, q.FieldByName(QStringLiteral("SJSE")).AsFloat(), state},
                         zzlx);
            bar.ShowStep(QStringLiteral("当前进度[%1/%2]...").arg(n).arg(count), n);
        }
        m->EndUpdate();
    }
    q.Close();
    refreshFooter();
    // The new rows have not been chosen yet, so print and void stay off until a selection sets
    // them.
    SetButtonStates(QStringLiteral("Init"));
}

// Counts and sums only the rows now in the grid, that is, the page last loaded. The record count
// of the whole search is in Label7: a search of 250 records with 100 on the page shows 100 here
// and 250 there.
void Tfrm_evidence_print::refreshFooter()
{
    TTreeListModel* m = TLMain->Model();
    lbFooter->setText(QStringLiteral("记录数：%1      计税金额合计：%2      实缴金额合计：%3")
                          .arg(m->RowCount())
                          .arg(FormatFloat(QStringLiteral("#,##0.00"), m->ColumnSum(colJSJE)),
                               FormatFloat(QStringLiteral("#,##0.00"), m->ColumnSum(colSJSE))));
}

void Tfrm_evidence_print::RefreshPageInfo()
{
    // The process leaves a mark in FirstKey when no earlier page exists and in LastKey when no
    // later one does. The buttons follow these marks and not the page numbers.
    const TDataDivPageProp& pp = Process()->PageProp;
    const bool earlier = pp.FirstKey != kNoEarlierPageMark;
    const bool later = pp.LastKey != kNoLaterPageMark;
    sbtnFirst->setEnabled(earlier);
    sbtnPrevious->setEnabled(earlier);
    sbtnLast->setEnabled(later);
    sbtnNext->setEnabled(later);
    // The range must be set before the value, because a spin box clamps its value to the current
    // range. Going from 3 pages to 8 with page 5 current, the other order would leave 3 in the
    // box. With no pages the range is 1 to 1.
    sedtGoto->setRange(1, qMax(1, pp.PageCount));
    sedtGoto->setValue(pp.CurrentPage);
    sedtGoto->setEnabled(pp.PageCount != 1);
    sbtnGoto->setEnabled(pp.PageCount != 1);
    lblText->setText(kPageInfo.arg(pp.RecordCount).arg(pp.PageCount));
    pre->setEnabled(earlier);
    next->setEnabled(later);
    Label5->setText(QStringLiteral("%1/%2").arg(pp.CurrentPage).arg(pp.PageCount));
    Label7->setText(QStringLiteral("共%1条记录").arg(pp.RecordCount));
}

QString Tfrm_evidence_print::rowName(int row) const
{
    return TLMain->Model()->Value(row, colXM).toString();
}

// Names the taxpayer for a single row and gives only the number for several. Callers return on an
// empty selection before asking, as the text makes sense only for one row or more.
bool Tfrm_evidence_print::ConfirmRows(const QList<int>& rows, const QString& verb) const
{
    const QString ask =
        rows.size() == 1
            ? QStringLiteral("您选择了纳税人[") + rowName(rows.first()) + QStringLiteral("]，是否要") + verb +
                  QStringLiteral("代扣代收税款凭证？")
            : QStringLiteral("您选择了%1名纳税人，是否要批量").arg(rows.size()) + verb + QStringLiteral("代扣代收税款凭证？");
    return ConfirmMsgBoxA(ask);
}

// The cell text is the page's only record of a receipt's print state. Every place that changes the
// state has to write this cell, or the buttons and batch runs will go by the old one.
QString Tfrm_evidence_print::rowState(int row) const
{
    return TLMain->Model()->Value(row, colState).toString();
}

// Rebuilds the receipt's key from what the grid shows. The type starts as the row's tag and is
// replaced by the code found for the shown name, if there is one. The period is split back into
// two months, so SplitPeriodText must undo what GetPeriodText wrote. A row out of range returns
// false and leaves the outputs untouched.
bool Tfrm_evidence_print::rowKey(int row, QString& zzlx, QString& zzhm, QString& begin, QString& end) const
{
    TTreeListModel* m = TLMain->Model();
    if (row < 0 || row >= m->RowCount()) return false;
    zzlx = QString::number(m->RowTag(row));
    if (process_ && process_->IdTypes) {
        const QString code = process_->IdTypes->GetBM(m->Value(row, colZZLX).toString());
        if (!code.isEmpty()) zzlx = code;
    }
    zzhm = m->Value(row, colZZHM).toString();
    return SplitPeriodText(m->Value(row, colSDYF).toString(), begin, end) == 1;
}

bool Tfrm_evidence_print::HasUnprintedSelected() const
{
    for (int r : TLMain->SelectedRows())
        if (rowState(r) == kStateNotPrinted) return true;
    return false;
}

// A partly printed row counts here because it has a printed receipt that can be voided. It does
// not count as unprinted, so it has to be voided before it can be printed.
bool Tfrm_evidence_print::HasPrintedSelected() const
{
    for (int r : TLMain->SelectedRows())
        if (rowState(r) == kStatePrinted || rowState(r) == kStatePartly) return true;
    return false;
}

// With fewer than two rows selected the given state decides. With two or more it is ignored and
// the selection itself is searched, so one printed and one unprinted row turn both buttons on.
// "Init" turns both off whatever is selected, and so does an unmatched state such as an empty
// string when at most one row is selected.
void Tfrm_evidence_print::SetButtonStates(const QString& state)
{
    if (state == QLatin1String("Init")) {
        btnPrint->setEnabled(false);
        btnCancel->setEnabled(false);
        return;
    }
    if (TLMain->SelectedRows().size() < 2) {
        btnPrint->setEnabled(state == kStateNotPrinted);
        btnCancel->setEnabled(state == kStatePrinted || state == kStatePartly);
    } else {
        btnPrint->setEnabled(HasUnprintedSelected());
        btnCancel->setEnabled(HasPrintedSelected());
    }
}

void Tfrm_evidence_print::TLMainSelectionChanged()
{
    const int row = TLMain->FocusedRow();
    // Without a focused row the empty state turns both buttons off, unless several rows are
    // selected.
    SetButtonStates(row >= 0 ? rowState(row) : QString());
}

void Tfrm_evidence_print::SelectAllRows()
{
    TLMain->SelectAll();
    SetButtonStates(QString());
}

bool Tfrm_evidence_print::eventFilter(QObject* o, QEvent* e)
{
    // Acts on the key's release and still passes the event on, so the grid's own handling of the
    // key is not cut off.
    if (o == TLMain && e->type() == QEvent::KeyRelease) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_A && (k->modifiers() & Qt::ControlModifier)) SelectAllRows();
    }
    return Tfrm_Custom::eventFilter(o, e);
}

void Tfrm_evidence_print::TLMainDblClick(int row)
{
    TTreeListModel* m = TLMain->Model();
    if (row < 0 || row >= m->RowCount()) return;
    TTaxPrintProcess* p = Process();
    const QString name = rowName(row);
    const QString state = rowState(row);
    // A partly printed row gets no preview, because its declared data no longer agrees with the
    // printed receipt. Voiding sets the row to not printed, and a further double click then opens
    // the preview.
    if (state == kStatePartly) {
        if (!ConfirmMsgBoxA(QStringLiteral("您选择的纳税人申报数据与已打印的代扣代收税款凭证不符，\r\n"
                                           "您必须要作废原代扣代收税款凭证重新打印，是否要作废？")))
            return;
        QString message;
        if (CancelNode(row, message, false))
            InfoMsgBox(QStringLiteral("代扣代收税款凭证作废成功！"));
        else
            InfoMsgBox(message);
        return;
    }
    QString zzlx, zzhm, bgn, end, message;
    rowKey(row, zzlx, zzhm, bgn, end);
    switch (p->PreviewReceipt(zzlx, zzhm, bgn, end, message)) {
    case 0: {
        // The dialog works on a copy, so a change made there can be told from the old state. The
        // row and buttons are updated only when the two differ.
        QString shown = state;
        ShowReceiptPreview(shown, p);
        if (shown != state) {
            m->SetValue(row, colState, shown);
            SetButtonStates(shown);
        }
        break;
    }
    case 1: InfoMsgBox(QStringLiteral("纳税人[") + name + QStringLiteral("]预览出错：") + message); break;
    case 2: InfoMsgBox(QStringLiteral("纳税人[") + name + QStringLiteral("]没有找到可以打印的凭证数据！")); break;
    default: InfoMsgBox(QStringLiteral("纳税人[") + name + QStringLiteral("]生成凭证预览数据出错！")); break;
    }
}

// Prints the receipt of one row and returns whether that succeeded; `message` is empty on success
// and holds the reason otherwise. BatchPrint passes `prompt` as false because the printer was
// already chosen when the batch began.
bool Tfrm_evidence_print::PrintNode(int row, QString& message, bool batch, bool plain, bool prompt)
{
    message.clear();
    QString zzlx, zzhm, bgn, end, msg;
    rowKey(row, zzlx, zzhm, bgn, end);
    switch (Process()->PrintReceipt(zzlx, zzhm, bgn, end, prompt, msg, plain)) {
    case 0:
        // In a batch the row is marked when the batch's job has ended.
        if (!batch) {
            TLMain->Model()->SetValue(row, colState, kStatePrinted);
            SetButtonStates(kStatePrinted);
        }
        return true;
    // BatchPrint compares the message with this very text to tell a cancel from an error. The two
    // strings must be changed together.
    case 3: message = QStringLiteral("用户取消打印！"); return false;
    default:
        message = QStringLiteral("纳税人[") + rowName(row) + QStringLiteral("]凭证打印出错：") + QStringLiteral("\r\n") +
                  msg;
        return false;
    }
}

// Unlike PrintNode, this writes the new state to the row at once even in a batch, since voiding
// waits for no print job. Only the buttons are left to the batch's end. `message` is set only when
// the result is false.
bool Tfrm_evidence_print::CancelNode(int row, QString& message, bool batch)
{
    QString zzlx, zzhm, bgn, end, msg;
    if (row < 0 || row >= TLMain->Model()->RowCount()) {
        message = QStringLiteral("用户没有选择要作废的代扣代收税款凭证！");
        return false;
    }
    rowKey(row, zzlx, zzhm, bgn, end);
    if (Process()->CancelReceipt(zzlx, zzhm, bgn, end, msg) != 0) {
        message = QStringLiteral("纳税人[") + rowName(row) + QStringLiteral("]凭证更新作废状态失败！");
        return false;
    }
    TLMain->Model()->SetValue(row, colState, kStateNotPrinted);
    if (!batch) SetButtonStates(kStateNotPrinted);
    return true;
}

// Prints the selected rows as one batch in a fixed order: open the batch, send each unprinted row,
// close the batch, then mark the rows whose receipts the process reports as marked. A row sent
// successfully is not yet a printed one, so the marking cannot move into the loop.
void Tfrm_evidence_print::BatchPrint(bool plain)
{
    const QList<int> rows = TLMain->SelectedRows();
    if (rows.isEmpty()) return;
    if (!ConfirmRows(rows, QStringLiteral("打印"))) return;
    TTaxPrintProcess* p = Process();
    QStringList errors;
    // The printer is chosen before the progress shows, so that nothing stands over its dialog.
    QString opened;
    switch (p->BeginPrintBatch(plain, opened)) {
    case 0: break;
    // Code 3 stands for the user's cancel, as in PrintNode, so it ends without a message or log
    // entry.
    case 3: return;
    default:
        ShowIncomeMsgText(kReportCaption, kCaption, QStringLiteral("批量打印代扣代收税款凭证过程中出现以下错误："), opened);
        LiWriteSysLog(Process()->AgentCode(), QStringLiteral("凭证打印，批量打印代扣代收凭证失败！"));
        return;
    }
    bool cancelled = false;
    QList<int> sent; // rows whose receipt went to a job of the batch
    QString ended;
    bool endedSound = true;
    {
        // The inner scope removes the progress window before any error text is shown. It stays up
        // through EndPrintBatch, which closes the last job.
        TProcBar bar(kCaption, QStringLiteral("批量打印代扣代收税款凭证..."));
        bar.SetRange(int(rows.size()), 0);
        int pos = 0;
        for (int row : rows) {
            bar.ShowStep(QStringLiteral("当前纳税人[") + rowName(row) + QStringLiteral("]..."), ++pos);
            // Rows already printed, wholly or partly, are passed over without an error, though the
            // progress still counts them.
            if (rowState(row) != kStateNotPrinted) continue;
            QString message;
            if (PrintNode(row, message, true, plain, false)) {
                sent << row;
                continue;
            }
            // A cancel stops the remaining rows only. Receipts already sent still go through
            // EndPrintBatch and are checked below.
            if (message == QStringLiteral("用户取消打印！")) {
                cancelled = true;
                break;
            }
            errors << message;
        }
        endedSound = p->EndPrintBatch(ended);
    }
    // A row reads printed once the job that held its receipt has ended and the receipt was marked.
    const QStringList marked = p->BatchMarked();
    QStringList lost;
    for (int row : std::as_const(sent)) {
        QString zzlx, zzhm, bgn, end;
        rowKey(row, zzlx, zzhm, bgn, end);
        // The key is built from the same cells that were used for printing, so it matches what the
        // process recorded. If three rows were sent and two keys are marked, those two become
        // printed and the third taxpayer's name goes to `lost`.
        if (marked.contains(TTaxPrintProcess::ReceiptKey(zzlx, zzhm, bgn, end)))
            TLMain->Model()->SetValue(row, colState, kStatePrinted);
        else
            lost << rowName(row);
    }
    // The batch's closing text is added only when EndPrintBatch reported failure and gave a
    // reason.
    if (!lost.isEmpty())
        errors << QStringLiteral("打印作业未能完成，以下纳税人的凭证未标记为已打印：") + lost.join(QStringLiteral("、"))
                + (endedSound || ended.isEmpty() ? QString() : QStringLiteral("\r\n") + ended);
    // A cancel after which every sent row was marked ends with no error window and no log entry. A
    // lost row is reported even after a cancel, because its receipt went to a job and was not
    // marked.
    if (!cancelled || !lost.isEmpty()) {
        if (!errors.isEmpty()) {
            ShowIncomeMsgText(kReportCaption, kCaption, QStringLiteral("批量打印代扣代收税款凭证过程中出现以下错误："),
                              errors.join(QStringLiteral("\r\n")));
            LiWriteSysLog(Process()->AgentCode(), QStringLiteral("凭证打印，批量打印代扣代收凭证失败！"));
        } else {
            LiWriteSysLog(Process()->AgentCode(), QStringLiteral("凭证打印，批量打印代扣代收凭证成功！"));
        }
    }
    // For a single row the cell is read again, so a receipt that failed keeps its print button on.
    // For several rows SetButtonStates looks at the selection itself.
    SetButtonStates(rows.size() > 1 ? kStatePrinted : rowState(rows.first()));
}

// Voids the selected rows one after another; a failure is collected and the remaining rows still
// run. CancelNode is told it is in a batch even for one row, so the buttons are set once, at the
// end.
void Tfrm_evidence_print::btnCancelClick()
{
    const QList<int> rows = TLMain->SelectedRows();
    if (rows.isEmpty()) return;
    if (!ConfirmRows(rows, QStringLiteral("作废"))) return;
    QStringList errors;
    {
        TProcBar bar(kCaption, QStringLiteral("批量作废代扣代收税款凭证..."));
        bar.SetRange(int(rows.size()), 0);
        int pos = 0;
        for (int row : rows) {
            bar.ShowStep(QStringLiteral("当前纳税人[") + rowName(row) + QStringLiteral("]..."), ++pos);
            // An unprinted row has nothing to void, so it is skipped and not counted as an error.
            if (rowState(row) == kStateNotPrinted) continue;
            QString message;
            if (!CancelNode(row, message, true)) errors << message;
        }
    }
    if (!errors.isEmpty()) {
        ShowIncomeMsgText(kReportCaption, QStringLiteral("作废代扣代收税款凭证"),
                          QStringLiteral("批量作废代扣代收税款凭证过程中出现以下错误："), errors.join(QStringLiteral("\r\n")));
        LiWriteSysLog(Process()->AgentCode(), QStringLiteral("凭证打印，批量作废代扣代收凭证失败！"));
    } else {
        LiWriteSysLog(Process()->AgentCode(), QStringLiteral("凭证打印，批量作废代扣代收凭证成功！"));
    }
    // A single row's state is read from the grid again, so a failed void leaves the void button
    // on.
    SetButtonStates(rows.size() > 1 ? kStateNotPrinted : rowState(rows.first()));
}

void Tfrm_evidence_print::btnCloseClick()
{
    CloseModuleForm(this);
}

// Dropping the process makes a later showing of this page start a new run. Clearing gPage lets
// pageOnce build a fresh page even while this closed one has not been deleted.
void Tfrm_evidence_print::closeEvent(QCloseEvent* e)
{
    process_.reset();
    if (gPage == this) gPage = nullptr;
    Tfrm_Custom::closeEvent(e);
}

// ---- Module entries ----------------------------------------------------------------------------

namespace {
// Creates the page on first need and returns the same one until it is closed or deleted, so both
// exported entries work on one page. It has no parent at first; the host places it later.
Tfrm_evidence_print* pageOnce()
{
    if (gPage.isNull()) gPage = new Tfrm_evidence_print();
    return gPage.data();
}
}  // namespace

extern "C" {

// The run is started before the page is shown, so showEvent finds a process and leaves the setup
// to the InitPage call below. Exceptions end here because they must not cross the C interface: the
// result is 1 when the page was shown and 0 when something was thrown.
int ShowEvidencePrint(intptr_t appHandle, intptr_t parentWindow, char* params)
{
    try {
        SetModuleAppHandle(appHandle);
        if (GetMainFrameInfo() && GetMainFrameInfo()->Version.contains(QStringLiteral("1.1")))
            SendMainFrameCopyData(WEXO_CD_BEFORESHOW, QString());
        Tfrm_evidence_print* page = pageOnce();
        page->StartRun(TRunState::Current());   // the run the page is shown in
        // `params` is read as UTF-8, and a null pointer becomes an empty string.
        ShowFormInMainFrame(parentWindow, page, params ? QString::fromUtf8(params) : QString());
        page->InitPage();
        return 1;
    } catch (...) {
        return 0;
    }
}

// Command 6701 only creates the page and returns its window handle; the run and the lists wait for
// showEvent. The output is set to 0 first, so another command or an exception leaves 0 and not an
// old value.
void ModuleProcessProc(uint32_t command, int32_t value, intptr_t appHandle, intptr_t* outWindow)
{
    (void)value;
    try {
        SetModuleAppHandle(appHandle);
        if (outWindow) *outWindow = 0;
        if (command == 6701 && outWindow) *outWindow = pageOnce()->Handle();
    } catch (...) {
    }
}

}  // extern "C"
