/*
 * Shows the back-entry months in a grid and drives the run state that the functions started from
 * here work on. ShowBackEntryPage enters the mode, then creates or reuses the one page held in
 * gBlgj; the constructor saves the run, switches the mode on, sets the months and fills the grid.
 * A clicked row becomes the run's current month, while the build, send and feedback commands first
 * write the months they concern into the run and then start the function of their sender. Closing
 * the page or calling Leave puts the saved run back and reloads the main page's lists.
 */
#include "f_Blgj.h"

#include "Dorneth.h"
#include "IncomeSQL.h"
#include "Kestrine.h"
#include "ModuleGlue.h"
#include "Palvere.h"
#include "Tessel.h"
#include "TesselTreeList.h"
#include "f_BusinFunc.h"
#include "f_MainFrame.h"
#include "f_SetBlyf.h"
#include "f_SysUnit.h"
#include "f_DateUtils.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QHeaderView>
#include <QPointer>
#include <QToolBar>
#include <QVBoxLayout>

namespace Quenda {

namespace {

// Cell positions in tlMain. The order must stay that of SetColumns in the constructor and of
// AppendRow in fillRows, since cells are read and written by these indexes.
enum { colSelect, colMonth, colCount, colIncome, colTax, colStatus };

// The page deletes itself when closed, and a QPointer then becomes null by itself, so no stale
// page can be reached through it.
QPointer<Tfrm_Blgj> gBlgj;


// Sums arrive as whole ten-thousandths and are turned into a double for the cells only: 12345600
// gives 1234.56.
double money(qint64 tenThousandths)
{
    return double(tenThousandths) / 10000.0;
}

// `code` is kept as the tooltip and is left out for buttons that only open a menu or, as with the
// others here, may be given to a button with its own click handler.
TModalSpeedButton* button(QWidget* parent, const char* name, const QString& caption, const char* code = nullptr)
{
    auto* b = new TModalSpeedButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setFixedSize(120, 46);
    if (code)
        b->setToolTip(QLatin1String(code));
    return b;
}

TTreeListColumn column(const char* name, const QString& caption, int width, TColumnKind kind = TColumnKind::Text)
{
    TTreeListColumn c;
    c.Name = QLatin1String(name);
    c.Caption = caption;
    c.Width = width;
    c.Kind = kind;
    return c;
}

}  // namespace

// ---- The page ---------------------------------------------------------------------------------

Tfrm_Blgj::Tfrm_Blgj(QWidget* parent) : Tfrm_Custom(parent)
{
    setObjectName(QStringLiteral("Tfrm_Blgj"));
    setWindowTitle(QStringLiteral("历史数据补录"));
    // Closing thus destroys the page, and the destructor is what ends back-entry on that path.
    setAttribute(Qt::WA_DeleteOnClose);
    if (ModuleToolbar())
        ModuleToolbar()->hide();

    auto* title = new QLabel(QStringLiteral("补录月份（%1 至 %2）的申报数据如下：").arg(YMToChnText(Run.BLQSYF), YMToChnText(Run.BLZZYF)),
                             this);
    title->setObjectName(QStringLiteral("lblTitle"));
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(20, 8, 20, 12);
    row->setSpacing(16);
    auto* left = new QVBoxLayout;
    tlMain = new TTreeListGrid(this);
    tlMain->setObjectName(QStringLiteral("tlMain"));
    TTreeListColumn count = column("tlMainNSRS", QStringLiteral("支付人数"), 90, TColumnKind::Integer);
    TTreeListColumn income = column("tlMainSRE", QStringLiteral("收入额"), 140, TColumnKind::Number);
    TTreeListColumn tax = column("tlMainSJYNSE", QStringLiteral("实际应纳税额"), 140, TColumnKind::Number);
    TTreeListColumn month = column("tlMainSDYF", QStringLiteral("所得月份"), 110);
    // Money grouped by thousands ("#,##0.00;-#,##0.00"). The footer row: the number of months
    // under 所得月份, the sums under their columns (taxpayers "##0", money as in the cells).
    SetAmountCells(income);
    SetAmountCells(tax);
    count.FooterSum = income.FooterSum = tax.FooterSum = true;
    tlMain->Model()->SetColumns({column("tlMainSelect", QStringLiteral("选择"), 50, TColumnKind::Check), month, count,
                                 income, tax, column("tlMainZT", QStringLiteral("状态"), 150)});
    tlMain->ApplyColumns();
    tlMain->ShowUsualFooter(colMonth, QStringLiteral("合计：%1"));
    tlMain->setRootIsDecorated(false);
    tlMain->SetSortingAllowed(false);
    tlMain->setMinimumWidth(480);
    tlMain->header()->setStretchLastSection(true);
    left->addWidget(title);
    left->addWidget(tlMain, 1);
    row->addLayout(left, 1);

    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(6);
    sbtnNsrxx = button(this, "sbtnNsrxx", QStringLiteral("纳税人信息"), "03012-01-05-00-00");
    sbtnTxbb = button(this, "sbtnTxbb", QStringLiteral("填写报表"));
    sBtnBuildData = button(this, "sBtnBuildData", QStringLiteral("生成数据"), "03021-02-15-00-00");
    sBtnSend = button(this, "sBtnSend", QStringLiteral("发送数据"));
    sBtnFeedBack = button(this, "sBtnFeedBack", QStringLiteral("获取审核结果"));
    sBtnChangeSys = button(this, "sBtnChangeSys", QStringLiteral("转入代扣代缴"), "03071-07-03-00-00");
    sBtnExit = button(this, "sBtnExit", QStringLiteral("退出补录"), "03071-07-03-00-00");
    for (auto* b : {sbtnNsrxx, sbtnTxbb, sBtnBuildData, sBtnSend, sBtnFeedBack, sBtnChangeSys, sBtnExit})
        buttons->addWidget(b);
    buttons->addStretch(1);
    row->addLayout(buttons);
    PageLayout()->addLayout(row, 1);

    PopupMenu1 = NewIncomeMenu(this);
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    PopupMenu3 = new QMenu(this);
    PopupMenu3->setObjectName(QStringLiteral("PopupMenu3"));
    auto item = [](QMenu* menu, const char* name, const QString& caption, const char* code) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(QLatin1String(code));
        return a;
    };
    sBtnNetDeclare = item(PopupMenu2, "sBtnNetDeclare", QStringLiteral("网络发送"), "03031-03-02-00-00");
    sBtnMediumDeclare = item(PopupMenu2, "sBtnMediumDeclare", QStringLiteral("导出数据包"), "03031-03-03-00-00");
    sBtnNetFeedBack = item(PopupMenu3, "sBtnNetFeedBack", QStringLiteral("网络反馈"), "03031-03-04-00-00");
    sBtnMediumFeedback = item(PopupMenu3, "sBtnMediumFeedback", QStringLiteral("导入审核文件"), "03031-03-05-00-00");

    // Which months each command takes, by sbbz and sbfk. A month with sbbz = 0 can be sent or
    // exported but has no feedback to fetch. With sbbz = 1 and sbfk = 12 it can only get feedback;
    // with sbfk = 10 none of the three conditions takes it.
    const QString unsent = QStringLiteral("sbbz = 0");
    const QString exportable = QStringLiteral("(sbbz = 0 OR (sbbz = 1 AND sbfk <> 10 AND sbfk <> 12))");
    const QString unaudited = QStringLiteral("(sbbz = 1 AND sbfk <> 10)");
    const QString noFeedback = QStringLiteral("当前没有可反馈的数据！");
    // The condition and message strings are locals of the constructor, so the lambdas capture them
    // by copy; a reference would dangle by the time an item is chosen.
    connect(sBtnNetDeclare, &QAction::triggered, this, [=, this] {
        RunForMonths(sBtnNetDeclare, unsent,
                     QStringLiteral("系统没有检测到可以发送的数据！请检查数据是否生成，或者已经发送导出！"));
    });
    connect(sBtnMediumDeclare, &QAction::triggered, this,
            [=, this] { RunForMonths(sBtnMediumDeclare, exportable, QStringLiteral("当前没有可导出的数据！")); });
    connect(sBtnNetFeedBack, &QAction::triggered, this, [=, this] { RunForMonths(sBtnNetFeedBack, unaudited, noFeedback); });
    connect(sBtnMediumFeedback, &QAction::triggered, this,
            [=, this] { RunForMonths(sBtnMediumFeedback, unaudited, noFeedback); });

    connect(sbtnNsrxx, &QPushButton::clicked, this, [this] { FuncButtonClick(sbtnNsrxx); });
    connect(sbtnTxbb, &QPushButton::clicked, this, [this] { popup(sbtnTxbb, PopupMenu1); });
    connect(sBtnSend, &QPushButton::clicked, this, [this] { popup(sBtnSend, PopupMenu2); });
    connect(sBtnFeedBack, &QPushButton::clicked, this, [this] { popup(sBtnFeedBack, PopupMenu3); });
    connect(sBtnBuildData, &QPushButton::clicked, this, [this] { sBtnBuildDataClick(); });
    connect(sBtnChangeSys, &QPushButton::clicked, this, [this] { sBtnChangeSysClick(); });
    connect(sBtnExit, &QPushButton::clicked, this, [this] { sBtnExitClick(); });
    connect(tlMain, &QTreeView::clicked, this, [this](const QModelIndex&) { tlMainClick(); });

    // Back-entry mode lasts as long as the page.
    SetXPControls();
    // savedRun_ is a member and so was built before this body ran, which lets it hold the run as
    // it was before the mode and months are changed here. The run returned by SetBackEntryMonths
    // goes straight to fillRows, so the rows match the months just set.
    SetBackEntryMode(true);
    fillRows(SetBackEntryMonths(BackEntryMonthList(Run.BLQSYF, Run.BLZZYF)));
}

// Ends back-entry when the page is closed or destroyed with its parent. After Leave this has
// already been done, and doing it again could overwrite a run state set since.
Tfrm_Blgj::~Tfrm_Blgj()
{
    if (!leaving_) {
        restoreRunState();
        SetBackEntryMonths({});
    }
}

void Tfrm_Blgj::Leave()
{
    if (leaving_)
        return;
    // Set before anything else: a repeated call then returns at once, the destructor skips its
    // restore, and BackEntryPage stops handing out this page while it waits for deletion.
    leaving_ = true;
    restoreRunState();
    SetBackEntryMonths({});
    hide();
    deleteLater();
}

// The mode is switched off and the run restored before the main page is asked to reload, so both
// of its lists are loaded for the restored agent and accounting month, not for a back-entry month.
void Tfrm_Blgj::restoreRunState()
{
    SetBackEntryMode(false);
    const TRunState run = savedRun_.Restore();
    if (Tfrm_MainFrame* main = MainFramePage()) {
        main->LoadPastMonths(run.Agent, run.AccountantYM);
        main->LoadCurrentMonths(run);
    }
}

void Tfrm_Blgj::fillRows(const TRunState& run)
{
    const QString& agent = run.Agent;
    TTreeListModel* m = tlMain->Model();
    m->Clear();
    for (const QString& month : run.BLMonths) {
        qint64 income = 0, tax = 0;
        SumMonthIncomeTax(agent, month, income, tax);
        m->AppendRow({false, YMToChnText(month), CountMonthTaxpayers(agent, month), money(income), money(tax),
                      GetBackEntryStatusText(agent, month)});
    }
    // The first row is ticked and made the run's current month, so the commands have a month to
    // work on before any click. With no rows the current month and the declaration mode stay
    // untouched.
    if (m->RowCount() > 0) {
        tlMain->SetFocusedRow(0);
        m->SetValue(0, colSelect, true);
        SetCurrentMonth(RowMonth(0));
        SetDeclarationMode(0, 0);
    }
}

// Takes the month back out of the shown text by skipping the character after the year: "2024年03月"
// gives "202403". It depends on YMToChnText writing a four-digit year and a two-digit month.
QString Tfrm_Blgj::RowMonth(int row) const
{
    const QString t = tlMain->Model()->Text(row, colMonth);
    return t.mid(0, 4) + t.mid(5, 2);
}

// Keeps exactly one row ticked, like a radio group. A click on the row already ticked does
// nothing, so the tick can't be removed and the run's month isn't set again.
void Tfrm_Blgj::tlMainClick()
{
    TTreeListModel* m = tlMain->Model();
    const int row = tlMain->FocusedRow();
    if (row < 0 || m->Value(row, colSelect).toBool())
        return;
    for (int r = 0; r < m->RowCount(); ++r)
        m->SetValue(r, colSelect, r == row);
    const TRunState chosen = SetCurrentMonth(RowMonth(row));
    GetSBBUpdateStatus(chosen);
}

void Tfrm_Blgj::popup(TModalSpeedButton* b, QMenu* menu)
{
    // A menu is placed in screen coordinates, hence the mapping; it opens at the button's lower
    // edge, 30 pixels in from its left.
    menu->popup(b->mapToGlobal(QPoint(30, b->height())));
}

void Tfrm_Blgj::FuncButtonClick(QObject* sender)
{
    RunFunctionOfSender(sender);
}

// The months to build are put into the run before the function starts, because it is given only
// the button. When the query returns false, the run's months are left as they were.
void Tfrm_Blgj::sBtnBuildDataClick()
{
    const TRunState run = TRunState::Current();
    QStringList months;
    if (!BackEntryMonthsToBuild(run.Agent, run.BLQSYF, run.BLZZYF, months))
        return;
    SetBackEntryMonths(months);
    FuncButtonClick(sBtnBuildData);
}

void Tfrm_Blgj::RunForMonths(QObject* sender, const QString& condition, const QString& emptyMessage)
{
    const TRunState run = TRunState::Current();
    // Cleared first, so that a failed query leaves no months from an earlier command in the run.
    // An empty result is stored too and ends with the message, without starting the function.
    SetBackEntryMonths({});
    QStringList months;
    if (!BackEntryMonthsWhere(run.Agent, condition, run.BLQSYF, run.BLZZYF, months))
        return;
    SetBackEntryMonths(months);
    if (months.isEmpty()) {
        InfoMsgBox(emptyMessage);
        return;
    }
    FuncButtonClick(sender);
}

void Tfrm_Blgj::sBtnChangeSysClick()
{
    const TRunState run = TRunState::Current();
    const QString& agent = run.Agent;
    qint64 audited = 0;
    if (!CountAuditedBackEntryMonths(agent, run.BLQSYF, run.BLZZYF, audited))
        return;
    // Every listed month has to be audited: with 12 rows and 11 audited months the transfer is
    // refused. The count covers the run's whole back-entry range, not just the ticked row.
    if (audited != tlMain->Model()->RowCount()) {
        InfoMsgBox(QStringLiteral("当前还有未审核成功的数据，不能将数据转入Kelvo！"));
        return;
    }
    if (!ConfirmMsgBoxA(QStringLiteral("您确定要将数据转入Kelvo吗？")))
        return;
    QString msg;
    if (!TransferBackEntry(agent, msg)) {
        InfoMsgBox(QStringLiteral("历史数据转入Kelvo失败！") + msg);
        return;
    }
    InfoMsgBox(QStringLiteral("历史数据成功转入Kelvo，即将退出补录数据！"));
    // The run is put back before the next function is executed, so that function starts from the
    // state held before back-entry. A refused or failed transfer returns earlier and leaves
    // back-entry mode on.
    restoreRunState();
    QString params;
    ExecFuncByCode(GetCurParentForm(), QStringLiteral("03000-07-00-00-00"), params);
}

void Tfrm_Blgj::sBtnExitClick()
{
    if (GetMainFrameInfo()->Version.contains(QStringLiteral("1.1")))
        SendMainFrameCopyData(WEXO_CD_BEFORESHOW, QString());
    // The panels are swapped while the page still exists; close() then leads to its deletion, and
    // the destructor restores the run and reloads the lists.
    if (Tfrm_MainFrame* main = MainFramePage()) {
        main->pnlBLData->hide();
        main->pnlMain->show();
    }
    close();
}

// Recounts the run's income month and the later ones; earlier rows keep their count. "YYYYMM"
// strings sort by time, so with SDYF 202403 the row 202402 is skipped while 202403 and 202404 are
// counted again.
void Tfrm_Blgj::RefreshNsrs(const TRunState& run)
{
    TTreeListModel* m = tlMain->Model();
    for (int r = 0; r < m->RowCount(); ++r)
        if (!(RowMonth(r) < run.SDYF))
            m->SetValue(r, colCount, CountMonthTaxpayers(run.Agent, RowMonth(r)));
}

// Only the row of the run's income month is summed again, and the search stops there because a
// month has one row. If the month isn't listed, nothing changes.
void Tfrm_Blgj::RefreshMxData(const TRunState& run)
{
    TTreeListModel* m = tlMain->Model();
    for (int r = 0; r < m->RowCount(); ++r) {
        if (RowMonth(r) != run.SDYF)
            continue;
        qint64 income = 0, tax = 0;
        SumMonthIncomeTax(run.Agent, run.SDYF, income, tax);
        m->SetValue(r, colIncome, money(income));
        m->SetValue(r, colTax, money(tax));
        break;
    }
}

void Tfrm_Blgj::RefreshHarlox(const QString& agent)
{
    TTreeListModel* m = tlMain->Model();
    for (int r = 0; r < m->RowCount(); ++r)
        m->SetValue(r, colStatus, GetBackEntryStatusText(agent, RowMonth(r)));
}

// A page that is leaving still exists until the event loop deletes it, but counts as closed here,
// so callers don't refresh it.
Tfrm_Blgj* BackEntryPage()
{
    return gBlgj && !gBlgj->Leaving() ? gBlgj.data() : nullptr;
}

void ShowBackEntryPage()
{
    if (GetMainFrameInfo()->Version.contains(QStringLiteral("1.1")))
        SendMainFrameCopyData(WEXO_CD_BEFORESHOW, QString());
    QString message;
    // Must succeed before the page is built, since the constructor reads the range of months from
    // the run. A refusal without a message ends silently.
    if (!EnterBackEntry(TRunState::Current(), message)) {
        if (!message.isEmpty())
            InfoMsgBox(message);
        return;
    }
    Tfrm_MainFrame* main = MainFramePage();
    // An open page is reused with its rows and saved run; one that is leaving is replaced, as it
    // has already given up its state. Without a main page the new one has no parent and opens as a
    // window of its own.
    if (!gBlgj || gBlgj->Leaving())
        gBlgj = new Tfrm_Blgj(main ? main->pnlBLData : nullptr);
    if (main) {
        if (gBlgj->parentWidget() != main->pnlBLData)
            gBlgj->setParent(main->pnlBLData);
        main->pnlBLData->layout()->addWidget(gBlgj);
        main->pnlMain->hide();
        main->pnlBLData->show();
    }
    // Needed for a reused page as well, because setParent hides a widget.
    gBlgj->show();
}

}  // namespace Quenda
