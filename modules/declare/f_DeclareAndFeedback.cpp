/*
 * Shows the declaration page and passes the user's actions on to a presenter that holds the data
 * and the rules. ShowDeclareAndFeedback creates one page, or finds the one still open, and embeds
 * it in the main frame; a new page then loads its list, while an existing one queues a reload.
 * Clicks, timer ticks and the chosen send method go to the presenter, whose changed signal makes
 * refresh copy its state back into the widgets. The send method is read from the configuration
 * before the first load and written back on close.
 */
#include "f_DeclareAndFeedback.h"

#include "Kestrine.h"
#include "ModuleGlue.h"
#include "Palvere.h"
#include "Tessel.h"
#include "TesselTreeList.h"
#include "WinMsg.h"
#include "Yarrel.h"
#include "f_BusinFunc.h"
#include "f_SysUnit.h"

#include <QAction>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The page currently open, or null. The QPointer drops to null when the page is deleted, and
// closing clears it earlier, so a page that is closed but not yet deleted is not reused.
QPointer<Tfrm_DeclareAndFeedback> gPage;

TTozzelEdit* MoneyEdit(QWidget* parent, const char* name)
{
    auto* e = new TTozzelEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(true);
    e->setText(QStringLiteral("￥0.00"));
    return e;
}

// English grouping with two decimals whatever the system locale: 1234.5 gives ￥1,234.50, and 0
// gives the same text MoneyEdit starts with.
QString Money(double v)
{
    return QStringLiteral("￥") + QLocale(QLocale::English).toString(v, 'f', 2);
}

}  // namespace

Tfrm_DeclareAndFeedback* DeclarePage()
{
    return gPage.data();
}

// Builds and wires the widgets but loads nothing; the list is first filled in FormShow, after the
// page has been embedded.
Tfrm_DeclareAndFeedback::Tfrm_DeclareAndFeedback(QWidget* parent) : Tfrm_Custom(parent)
{
    setObjectName(QStringLiteral("frm_DeclareAndFeedback"));
    Presenter = new TDeclarePresenter(Run, this);   // the run the page is made in
    if (ModuleToolbar()) {
        QAction* close = ModuleToolbar()->addAction(QStringLiteral("关闭(&X)"));
        close->setObjectName(QStringLiteral("ToolButton1"));
        connect(close, &QAction::triggered, this, [this] { CloseModuleForm(this); });
        ModuleToolbar()->hide();
    }

    auto* upper = new QLabel(QStringLiteral("您即将报送的申报表如下："), this);
    PageLayout()->addWidget(upper);
    TL = new TTreeListGrid(this);
    TL->setObjectName(QStringLiteral("TL"));
    TL->setRootIsDecorated(false);
    TL->SetSortingAllowed(false);
    auto column = [](const char* name, const QString& caption, TColumnKind kind, int width, bool visible = true) {
        TTreeListColumn c;
        c.Name = QLatin1String(name);
        c.Caption = caption;
        c.Kind = kind;
        c.Width = width;
        c.Visible = visible;
        return c;
    };
    // The order must match TDeclareColumn, because refresh appends the presenter's rows by
    // position. The last four columns are hidden and have no caption; they only carry values.
    TL->Model()->SetColumns({
        column("cxTLColumnSDYF", QStringLiteral("所得月份"), TColumnKind::Text, 100),
        column("cxTLColumnReportName", QStringLiteral("报表名称"), TColumnKind::Text, 200),
        column("cxTLColumnZfsre", QStringLiteral("支付收入额（元）"), TColumnKind::Number, 140),
        column("cxTLColumnYnse", QStringLiteral("实际应纳税额（元）"), TColumnKind::Number, 140),
        column("cxTLColumnNsrs", QStringLiteral("纳税人数（个）"), TColumnKind::Number, 110),
        column("cxTLColumnDeclareType", QStringLiteral("申报类型"), TColumnKind::Text, 100),
        column("cxTLColumnWysbh", QString(), TColumnKind::Text, 80, false),
        column("cxTLColumnDeclareStatus", QString(), TColumnKind::Text, 80, false),
        column("cxTLColumnFFYF", QString(), TColumnKind::Text, 80, false),
        column("cxTLColumnSBLX", QString(), TColumnKind::Text, 80, false),
    });
    TL->Model()->ColumnRef(colNsrs).Decimals = 0;
    TL->ApplyColumns();
    PageLayout()->addWidget(TL, 1);

    auto* lower = new QGroupBox(QStringLiteral("申报与反馈："), this);
    auto* grid = new QGridLayout(lower);
    grid->addWidget(new QLabel(QStringLiteral("申报方式："), lower), 0, 0);
    cbxSendMethod = new TTesselComboBox(lower);
    cbxSendMethod->setObjectName(QStringLiteral("cbxSendMethod"));
    grid->addWidget(cbxSendMethod, 0, 1);
    tbtnDeclare = new TModalSpeedButton(QStringLiteral("申  报"), lower);
    tbtnDeclare->setObjectName(QStringLiteral("tbtnDeclare"));
    tbtnFeedback = new TModalSpeedButton(QStringLiteral("获取反馈"), lower);
    tbtnFeedback->setObjectName(QStringLiteral("tbtnFeedback"));
    for (auto* b : {tbtnDeclare, tbtnFeedback}) b->setToolTip(QStringLiteral("03012-01-05-00-00"));
    grid->addWidget(tbtnDeclare, 0, 2);
    grid->addWidget(tbtnFeedback, 0, 3);
    pnlNote = new QLabel(QStringLiteral("待申报！"), lower);
    pnlNote->setObjectName(QStringLiteral("pnlNote"));
    grid->addWidget(pnlNote, 1, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("申报结果："), lower), 2, 0);
    edtDeclareResult = new TTozzelEdit(lower);
    edtDeclareResult->setObjectName(QStringLiteral("edtDeclareResult"));
    edtDeclareResult->setReadOnly(true);
    grid->addWidget(edtDeclareResult, 2, 1, 1, 3);
    edtynse = MoneyEdit(lower, "edtynse");
    edtsjse = MoneyEdit(lower, "edtsjse");
    edtwjse = MoneyEdit(lower, "edtwjse");
    grid->addWidget(new QLabel(QStringLiteral("应纳税额："), lower), 3, 0);
    grid->addWidget(edtynse, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("实缴税额："), lower), 3, 2);
    grid->addWidget(edtsjse, 3, 3);
    grid->addWidget(new QLabel(QStringLiteral("未缴税额："), lower), 4, 0);
    grid->addWidget(edtwjse, 4, 1);
    PageLayout()->addWidget(lower);

    // Ticks once a second for the feedback hold. It is not started here: refresh starts and stops
    // it to follow the presenter's TimerOn.
    TimerFk = new QTimer(this);
    TimerFk->setObjectName(QStringLiteral("TimerFk"));
    TimerFk->setInterval(1000);

    connect(Presenter, &TDeclarePresenter::changed, this, &Tfrm_DeclareAndFeedback::refresh);
    // A row of -1 means no focus; ignoring it keeps the current declaration instead of replacing
    // it with an empty number.
    connect(TL, &TTreeListGrid::focusedRowChanged, this, [this](int row) {
        if (row >= 0) Presenter->CurrentDeclaration = Presenter->Cell(row, colWysbh);
    });
    connect(TL, &TTreeListGrid::rowDoubleClicked, this, [this](int row) { Presenter->PreviewRow(row); });
    connect(tbtnDeclare, &QPushButton::clicked, this, [this] { Presenter->DeclareClicked(); });
    connect(tbtnFeedback, &QPushButton::clicked, this, [this] { Presenter->FeedbackClicked(); });
    connect(TimerFk, &QTimer::timeout, this, [this] { Presenter->HoldTick(); });
    // This handler follows every index change, including one made by code, and only records the
    // method. The activated handler below fires on a user's choice alone, and that is what reloads
    // the list.
    connect(cbxSendMethod, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int index) { Presenter->SendMethod = index == 0 ? 0 : 1; });
    connect(cbxSendMethod, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { sendMethodSelected(index); });
}

Tfrm_DeclareAndFeedback::~Tfrm_DeclareAndFeedback()
{
    // The comparison protects a newer page: after this one was closed, gPage may already point to
    // its successor.
    if (gPage == this) gPage = nullptr;
}

// Fills the choices and restores the stored one. Anything but 0 or 1 falls back to media: "0"
// selects network, while "2" or "abc" selects index 1.
void Tfrm_DeclareAndFeedback::InitSendMethods()
{
    // Signals are blocked while the items are rebuilt, so the index handler does not run and
    // SendMethod has to be set by hand at the end.
    QSignalBlocker block(cbxSendMethod);
    cbxSendMethod->clear();
    cbxSendMethod->addItem(QStringLiteral("网络申报"));
    cbxSendMethod->addItem(QStringLiteral("介质申报"));
    QString stored;
    ReadIniValueStr(gsSysConfigFile, QStringLiteral("SysConfig"), QStringLiteral("SendMethod"), QStringLiteral("1"),
                    stored);
    bool number = false;
    const int index = stored.trimmed().toInt(&number);
    cbxSendMethod->setCurrentIndex(number && index >= 0 && index < 2 ? index : 1);
    Presenter->SendMethod = cbxSendMethod->currentIndex() == 0 ? 0 : 1;
}

// First load of a new page. The send method must be known before the list is loaded with it. On
// failure the message is shown, the page closes and shown_ stays false, so later reload requests
// are ignored.
bool Tfrm_DeclareAndFeedback::FormShow()
{
    InitSendMethods();
    QString message;
    if (!Presenter->LoadDeclareList(TRunState::Current(), Presenter->SendMethod, message)) {
        InfoMsgBox(message);
        CloseModuleForm(this);
        return false;
    }
    if (Presenter->SendMethod == 0) Presenter->HoldTick(true);
    shown_ = true;
    return true;
}

// Merges requests arriving close together into one reload on the next pass of the event loop.
// Requests before the first successful load are dropped.
void Tfrm_DeclareAndFeedback::QueueReload()
{
    if (!shown_ || reloadQueued_) return;
    reloadQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the reload runs, so a request raised during it is queued again rather
        // than lost.
        reloadQueued_ = false;
        Presenter->RequestReload(TRunState::Current());
    });
}

void Tfrm_DeclareAndFeedback::HandlePageMessage(TWinMessage& msg)
{
    if (msg.msg == WEXO_MSG_RELOADLIST) {
        QueueReload();
        // The sender gets its answer at once; the reload itself runs later.
        msg.handled = true;
        msg.result = 1;
    }
}

bool Tfrm_DeclareAndFeedback::event(QEvent* e)
{
    // The host raises the page of the tab chosen: the page shows the month as it is now.
    if (e->type() == QEvent::ZOrderChange && isVisible()) QueueReload();
    return Tfrm_Custom::event(e);
}

void Tfrm_DeclareAndFeedback::sendMethodSelected(int index)
{
    Presenter->SendMethod = index == 0 ? 0 : 1;
    QString message;
    if (!Presenter->LoadDeclareList(TRunState::Current(), Presenter->SendMethod, message)) {
        InfoMsgBox(message);
        CloseModuleForm(this);
    }
}

void Tfrm_DeclareAndFeedback::refresh()
{
    // Amounts as ",0.00", counts as ",0".
    const QLocale grouped(QLocale::English);
    TTreeListModel* m = TL->Model();
    const int focused = TL->FocusedRow();
    {
        // Clearing and refilling the list would otherwise emit focus changes that overwrite the
        // presenter's CurrentDeclaration.
        QSignalBlocker block(TL);
        m->BeginUpdate();
        m->Clear();
        // Each row is copied, so the formatted text stays in the grid and the presenter keeps its
        // raw values. Invalid cells are left unformatted.
        for (QVariantList row : std::as_const(Presenter->Rows)) {
            for (int c : {int(colZfsre), int(colYnse)})
                if (row.value(c).isValid()) row[c] = grouped.toString(row[c].toDouble(), 'f', 2);
            if (row.value(colNsrs).isValid()) row[colNsrs] = grouped.toString(row[colNsrs].toLongLong());
            m->AppendRow(row);
        }
        m->EndUpdate();
    }
    // Focus returns by row index, and only if the shorter or longer new list still has that row.
    if (focused >= 0 && focused < m->RowCount()) TL->SetFocusedRow(focused);
    edtDeclareResult->setText(Presenter->ResultText);
    pnlNote->setText(Presenter->NoteText);
    edtynse->setText(Money(Presenter->Ynse));
    edtsjse->setText(Money(Presenter->Sjse));
    edtwjse->setText(Money(Presenter->Wjse));
    tbtnDeclare->setEnabled(Presenter->ButtonsEnabled);
    tbtnFeedback->setEnabled(Presenter->ButtonsEnabled);
    tbtnFeedback->setText(Presenter->FeedbackCaption);
    // Starting a running QTimer would restart its interval, so frequent refreshes could delay the
    // next tick; hence the isActive checks.
    if (Presenter->TimerOn && !TimerFk->isActive()) TimerFk->start();
    if (!Presenter->TimerOn && TimerFk->isActive()) TimerFk->stop();
}

void Tfrm_DeclareAndFeedback::SetXPControls()
{
    Tfrm_Custom::SetXPControls();
    if (TL) TL->SetHeaderColor(QColor(gclModuleToolBarColor));
}

void Tfrm_DeclareAndFeedback::closeEvent(QCloseEvent* e)
{
    // Stores the index, 0 or 1, in the form InitSendMethods reads back.
    WriteIniValueString(gsSysConfigFile, QStringLiteral("SysConfig"), QStringLiteral("SendMethod"),
                        QString::number(cbxSendMethod->currentIndex()));
    TimerFk->stop();
    if (gPage == this) gPage = nullptr;
    Tfrm_Custom::closeEvent(e);
}

// Entry point for the host. Returns 1 once the page was shown or reused and 0 on any exception, so
// none crosses into the caller.
int ShowDeclareAndFeedback(intptr_t appHandle, intptr_t parentWindow, char* params)
{
    try {
        SetModuleAppHandle(appHandle);
        if (GetMainFrameInfo()->Version.contains(QStringLiteral("1.1")))
            SendMainFrameCopyData(WEXO_CD_BEFORESHOW, QString());
        // Noted before the page is made, since afterwards gPage no longer tells a new page from a
        // reused one.
        const bool created = gPage.isNull();
        if (created) gPage = new Tfrm_DeclareAndFeedback();
        Tfrm_DeclareAndFeedback* page = gPage.data();
        ShowFormInMainFrame(parentWindow, page, params ? QString::fromUtf8(params) : QString());
        if (created) page->FormShow();
        else page->QueueReload();
        return 1;
    } catch (...) {
        return 0;
    }
}
