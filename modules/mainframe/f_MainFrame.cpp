/*
 * Builds the declaration summary page with two lists: tlDQ for the months being filled in and tlWY
 * for earlier ones. Rules and data come from TMainFramePresenter, while the page turns rows into
 * cell texts, moves the ticks and enables the correction, self-check and cancel buttons. A click
 * in tlDQ changes the shared run state; one in tlWY sets up the buttons or shows the month's
 * feedback. After a start or a cancel the handlers reload both lists, refresh the declaration
 * status and call PostDeclarePageReload. EnsureMainFramePage keeps one shared page in gPage.
 */
#include "f_MainFrame.h"
#include "f_Blgj.h"

#include "BalloonTip.h"
#include "Dorneth.h"
#include "IncomeSQL.h"
#include "Kestrine.h"
#include "ModuleGlue.h"
#include "Palvere.h"
#include "Tessel.h"
#include "TesselTreeList.h"
#include "Yarrel.h"
#include "f_BusinFunc.h"
#include "f_DataVO.h"
#include "f_AddWSB.h"
#include "f_QuendaDialogs.h"
#include "f_Zcxz.h"
#include "f_GlimmetInterface.h"
#include "f_GlobalDefine.h"
#include "f_ResultDisplay.h"
#include "f_SysUnit.h"
#include "f_DateUtils.h"

#include <QAction>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QShowEvent>
#include <QTimer>
#include <QToolBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace Quenda {

namespace {

const QString kM = QStringLiteral("m");

// Current list columns.
enum { dqSFXZ, dqSDYF, dqSBLX, dqYNSE };
// Past list columns.
enum { wySFXZ, wySDYF, wySBSJ, wySBLX, wySBJG, wyYNSE, wySJSE };

// Names for the shared type texts, against which sbtnCXClick compares the cells of tlDQ to tell a
// correction from a self-check.
const QString& kNormal = kTypeNormal;
const QString& kCorrection = kTypeCorrection;
const QString& kSelfCheck = kTypeSelfCheck;

struct MenuItem {
    const char* caption;
    const char* code;
};
// The order here is the order in the menu. NewIncomeMenu stores each code as the action's tooltip,
// from which RunFunctionOfSender reads it back, and decodes the captions as UTF-8.
const MenuItem kMenu[] = {
    {"正常工资薪金收入", "03021-02-01-00-00"},
    {"外籍人员正常工资薪金收入", "03021-02-02-00-00"},
    {"全年一次性奖金收入", "03021-02-03-00-00"},
    {"无住所个人取得数月奖金收入", "03021-02-04-00-00"},
    {"特殊行业全年工资薪金收入", "03021-02-06-00-00"},
    {"内退一次性补偿收入", "03021-02-07-00-00"},
    {"提前退休一次性补贴收入", "03021-02-11-00-00"},
    {"解除劳动合同一次性补偿收入", "03021-02-08-00-00"},
    {"股票期权行权收入", "03021-02-09-00-00"},
    {"企业年金(企业缴纳部分)", "03021-02-10-00-00"},
    {"非工资薪金收入", "03022-02-11-00-00"},
    {"限售股转让收入", "03022-02-11-00-01"},
    {"财政统发当月已缴税额", "03023-02-13-00-00"},
};

// The pointer clears itself when the page is deleted by whatever route, so EnsureMainFramePage
// then builds a new page instead of returning a dangling one.
QPointer<Tfrm_MainFrame> gPage;

// The result cells read as links to the month's feedback: blue and underlined.
class TLinkCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        // The base call fills the option from the model, so the link look has to be set after it
        // or it could be overwritten.
        QStyledItemDelegate::initStyleOption(option, index);
        option->font.setUnderline(true);
        option->palette.setColor(QPalette::Text, Qt::blue);
    }
};

// A blank time stays blank. ISO text is tried first, then the form with a space between date and
// time, and text that fits neither is shown as stored.
QString timeText(const QString& stored)
{
    if (stored.trimmed().isEmpty())
        return QString();
    QDateTime t = QDateTime::fromString(stored.trimmed(), Qt::ISODate);
    if (!t.isValid())
        t = QDateTime::fromString(stored.trimmed(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) : stored;
}

QString money(double v)
{
    return FloatAsComma(v, false);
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

TTreeListGrid* makeList(QWidget* parent, const char* name, const QList<TTreeListColumn>& cols)
{
    auto* g = new TTreeListGrid(parent);
    g->setObjectName(QLatin1String(name));
    g->Model()->SetColumns(cols);
    g->ApplyColumns();
    g->setRootIsDecorated(false);
    g->SetSortingAllowed(false);
    g->setUniformRowHeights(true);
    g->setStyleSheet(QStringLiteral("QTreeView { background: #EFF0F5; } QTreeView::item { height: 18px; }"));
    g->SetHeaderColor(QColor(0xE4, 0xEF, 0xFF));   // 16773860 as the host's BGR value
    return g;
}

TModalSpeedButton* makeButton(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new TModalSpeedButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setMinimumWidth(100);
    return b;
}

QLabel* titleLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

}  // namespace

// ---- Rules of the page ------------------------------------------------------------------------

QString GetStatusText(int sbbz, int sbfk, int kkfk)
{
    (void)kkfk;
    // While sbbz is 0, sbfk matters just for the value 4; once sbbz is 1 it picks the text. So 0
    // with 4 gives 申报失败, 0 with 3 gives 未申报 and 1 with 3 gives 申报成功.
    if (sbbz == 0)
        return sbfk == 4 ? QStringLiteral("申报失败") : QStringLiteral("未申报");
    if (sbbz != 1)
        return QString();
    switch (sbfk) {
    case 0: return QStringLiteral("已申报未反馈");
    case 3: return QStringLiteral("申报成功");
    case 5: return QStringLiteral("局端正在处理中");
    case 7: return QStringLiteral("申报数据接收处理中");
    case 10: return QStringLiteral("补录数据审核成功");
    case 12: return QStringLiteral("补录数据审核处理中");
    // An unlisted feedback code, like any sbbz other than 0 and 1, leaves the cell empty.
    default: return QString();
    }
}

QString MonthText(const QString& ym)
{
    return YMToChnText(ym);
}

QString MonthOfText(const QString& text)
{
    // Undoes MonthText by position: characters 0 to 3 are the year, character 4 is skipped, and 5
    // to 6 are the month, so 2023年05月 gives 202305. The month has to be written with two digits
    // for this to work.
    return text.mid(0, 4) + text.mid(5, 2);
}

double SumMonthTax(const TRunState& run)
{
    return TMainFramePresenter::MonthTax(run);
}

// ---- The page ---------------------------------------------------------------------------------

Tfrm_MainFrame::Tfrm_MainFrame(QWidget* parent) : Tfrm_Custom(parent)
{
    setObjectName(QStringLiteral("Tfrm_MainFrame"));
    setWindowTitle(QStringLiteral("申报概况"));
    if (ModuleToolbar())
        ModuleToolbar()->hide();

    ScrollBox = new QScrollArea(this);
    ScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    ScrollBox->setWidgetResizable(true);
    ScrollBox->setFrameShape(QFrame::NoFrame);
    PageLayout()->addWidget(ScrollBox);
    auto* holder = new QWidget;
    auto* holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    ScrollBox->setWidget(holder);

    // pnlBLData and pnlMain share the scroll area and take turns: the first starts hidden and
    // holds an inserted page, such as the back-entry page, until ShowHome brings the second back.
    pnlBLData = new QWidget(holder);
    pnlBLData->setObjectName(QStringLiteral("pnlBLData"));
    pnlBLData->setLayout(new QVBoxLayout);
    pnlBLData->hide();
    pnlMain = new QWidget(holder);
    pnlMain->setObjectName(QStringLiteral("pnlMain"));
    holderLayout->addWidget(pnlBLData);
    holderLayout->addWidget(pnlMain);

    auto* mainLayout = new QVBoxLayout(pnlMain);
    mainLayout->setContentsMargins(20, 12, 20, 12);
    pnlTop = new QWidget(pnlMain);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    auto* divider = new QFrame(pnlMain);
    divider->setObjectName(QStringLiteral("imgDivider"));
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(7);
    pnlBottom = new QWidget(pnlMain);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    mainLayout->addWidget(pnlTop, 6);
    mainLayout->addWidget(divider);
    mainLayout->addWidget(pnlBottom, 4);

    // Current month.
    auto* top = new QVBoxLayout(pnlTop);
    lblTitleDQ = titleLabel(pnlTop, "lblTitleDQ", QStringLiteral("您当前正在填写的申报情况概况如下："));
    top->addWidget(lblTitleDQ);
    auto* topRow = new QHBoxLayout;
    // The column order has to match the dq constants, since cells are addressed by those indexes;
    // the same holds for tlWY and the wy constants.
    tlDQ = makeList(pnlTop, "tlDQ",
                    {column("tldqcolSFXZ", QString(), 30, TColumnKind::Check),
                     column("tldqcolSDYF", QStringLiteral("所得月份"), 140),
                     column("tldqcolSBLX", QStringLiteral("申报类型"), 120),
                     column("tldqcolYNSE", QStringLiteral("应纳税额"), 120, TColumnKind::Number)});
    // Hidden from view, yet the model keeps the tax, which LoadCurrentMonths fills and
    // RefreshDQYNSE updates.
    tlDQ->SetColumnVisible(dqYNSE, false);
    tlDQ->setMinimumWidth(320);
    tlDQ->setMaximumWidth(360);
    topRow->addWidget(tlDQ);
    imgLC = new QLabel(pnlTop);
    imgLC->setObjectName(QStringLiteral("imgLC"));
    imgLC->setText(QStringLiteral("填写报表 → 申报数据生成 → 网络申报/介质申报 → 获取反馈 → 税款缴纳"));
    imgLC->setWordWrap(true);
    imgLC->setAlignment(Qt::AlignCenter);
    imgLC->setStyleSheet(QStringLiteral("QLabel { border: 1px solid #9CC6E8; background: #F4F9FF; padding: 12px; "
                                        "color: #2F5F9F; font-size: 15px; }"));
    topRow->addWidget(imgLC, 1);
    top->addLayout(topRow, 1);
    auto* btnTop = new QWidget(pnlTop);
    btnTop->setObjectName(QStringLiteral("pnlBtntop"));
    auto* btnTopLayout = new QHBoxLayout(btnTop);
    btnTopLayout->setContentsMargins(0, 4, 0, 0);
    sbtnNsrxx = makeButton(btnTop, "sbtnNsrxx", QStringLiteral("纳税人信息"));
    // The tooltip is more than a hint here: FuncButtonClick runs the function whose code it holds.
    sbtnNsrxx->setToolTip(QStringLiteral("03012-01-05-00-00"));
    sbtnTxbb = makeButton(btnTop, "sbtnTxbb", QStringLiteral("填写报表"));
    btnTopLayout->addWidget(sbtnNsrxx);
    btnTopLayout->addWidget(sbtnTxbb);
    btnTopLayout->addStretch(1);
    top->addWidget(btnTop);

    PopupMenu1 = NewIncomeMenu(this);
    connect(sbtnNsrxx, &QPushButton::clicked, this, [this] { FuncButtonClick(sbtnNsrxx); });
    connect(sbtnTxbb, &QPushButton::clicked, this, [this] { sbtnTxbbClick(); });

    // Past months.
    auto* bottom = new QVBoxLayout(pnlBottom);
    lblTitleWY = titleLabel(pnlBottom, "lblTitleWY", QStringLiteral("您往月申报情况如下，您可以修正申报和自查申报："));
    bottom->addWidget(lblTitleWY);
    auto* btnBottom = new QWidget(pnlBottom);
    btnBottom->setObjectName(QStringLiteral("pnlBtnBottom"));
    auto* btnBottomLayout = new QHBoxLayout(btnBottom);
    btnBottomLayout->setContentsMargins(0, 0, 0, 0);
    btnBottomLayout->addStretch(1);
    sbtnQDXZ = makeButton(btnBottom, "sbtnQDXZ", QStringLiteral("启动修正"));
    sbtnQDZC = makeButton(btnBottom, "sbtnQDZC", QStringLiteral("启动自查"));
    sbtnAddWSB = makeButton(btnBottom, "sbtnAddWSB", QStringLiteral("增加未申报月份"));
    sbtnCX = makeButton(btnBottom, "sbtnCX", QStringLiteral("撤销"));
    for (auto* b : {sbtnQDXZ, sbtnQDZC, sbtnAddWSB, sbtnCX})
        btnBottomLayout->addWidget(b);
    // No past month is ticked yet, so the three buttons that depend on a tick start disabled.
    sbtnQDXZ->setEnabled(false);
    sbtnQDZC->setEnabled(false);
    sbtnQDZC->setToolTip(kChooseSelfCheckMonth);
    sbtnCX->setEnabled(false);
    bottom->addWidget(btnBottom);
    tlWY = makeList(pnlBottom, "tlWY",
                    {column("tlwycolSFXZ", QString(), 30, TColumnKind::Check),
                     column("tlwycolSDYF", QStringLiteral("所得月份"), 110),
                     column("tlwycolSBSJ", QStringLiteral("上次成功申报时间"), 150),
                     column("tlwycolSBLX", QStringLiteral("曾经申报类型"), 110),
                     column("tlwycolSBJG", QStringLiteral("申报结果"), 130),
                     column("tlwycolYNSE", QStringLiteral("应纳税额"), 120),
                     column("tlwycolSJSE", QStringLiteral("实缴税额"), 120)});
    tlWY->setItemDelegateForColumn(wySBJG, new TLinkCellDelegate(tlWY));
    bottom->addWidget(tlWY, 1);

    connect(sbtnQDXZ, &QPushButton::clicked, this, [this] { sbtnQDXZClick(); });
    connect(sbtnQDZC, &QPushButton::clicked, this, [this] { sbtnQDZCClick(); });
    connect(sbtnCX, &QPushButton::clicked, this, [this] { sbtnCXClick(); });
    connect(sbtnAddWSB, &QPushButton::clicked, this, [this] { sbtnAddWSBClick(); });
    connect(tlDQ, &QTreeView::clicked, this, [this](const QModelIndex&) { tlDQClick(); });
    connect(tlWY, &QTreeView::clicked, this, [this](const QModelIndex&) { tlWYClick(); });

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

    // Comes last, because filling the lists needs the widgets made above.
    InitPage(Run);   // the run the page is made in
}

Tfrm_MainFrame::~Tfrm_MainFrame()
{
    // a back-entry page goes first, while the page it reloads is still whole
    ShowHome();
}

void Tfrm_MainFrame::SetXPControls()
{
    Tfrm_Custom::SetXPControls();
    if (!tlDQ)
        return;   // still being created
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor::fromRgb(gclFrameBackColor));
    setPalette(pal);
    setAutoFillBackground(true);
    tlDQ->SetHeaderColor(QColor::fromRgb(gclModuleToolBarColor));
    tlWY->SetHeaderColor(QColor::fromRgb(gclModuleToolBarColor));
    // a cell of the result column is a link to the month's feedback
    tlWY->setStyleSheet(tlWY->styleSheet());
}

void Tfrm_MainFrame::InitPage(const TRunState& run)
{
    SetXPControls();
    LoadPastMonths(run.Agent, run.AccountantYM);
    // Besides filling tlDQ this may change the run state, because the row chosen there is taken
    // over by the presenter.
    LoadCurrentMonths(run);
}

void Tfrm_MainFrame::LoadPastMonths(const QString& agent, const QString& month)
{
    TTreeListModel* m = tlWY->Model();
    m->Clear();
    m->BeginUpdate();
    // The values follow the wy constants. The tick starts false, so a reload also clears the
    // choice made in this list.
    for (const TPastMonthRow& r : TMainFramePresenter::PastMonths(agent, month))
        m->AppendRow({false, MonthText(r.month), timeText(r.sent), r.type, GetStatusText(r.sbbz, r.sbfk, r.kkfk),
                      money(r.ynse), money(r.sjse)});
    m->EndUpdate();
}

TRunState Tfrm_MainFrame::chooseCurrent(int row)
{
    // The focus moves along with the choice, as RefreshDQYNSE writes the tax to the focused row.
    // Month and type are read back from the cells, so the month text must stay convertible by
    // MonthOfText.
    tlDQ->SetFocusedRow(row);
    TTreeListModel* m = tlDQ->Model();
    return TMainFramePresenter::TakeCurrentRow(MonthOfText(m->Text(row, dqSDYF)), m->Value(row, dqSBLX).toString());
}

void Tfrm_MainFrame::setSelfCheckButton(bool on, const QString& hint)
{
    sbtnQDZC->setEnabled(on);
    // The reason is shown while the button is disabled; an enabled one has no tooltip.
    sbtnQDZC->setToolTip(on ? QString() : hint);
}

// Tells the operator the reason itself, so the callers just return on false.
bool Tfrm_MainFrame::checkXzZcSwitch()
{
    const TXzZcSwitch s = TMainFramePresenter::XzZcSwitch();
    if (!s.on)
        InfoMsgBox(s.message);
    return s.on;
}

TRunState Tfrm_MainFrame::LoadCurrentMonths(const TRunState& run)
{
    TTreeListModel* m = tlDQ->Model();
    m->Clear();
    const TCurrentMonths current = TMainFramePresenter::CurrentMonths(run.Agent, run.AccountantYM);
    // The row count is read before the row goes in, so the first row gets the tick and the later
    // ones do not.
    for (const TCurrentMonthRow& r : current.rows)
        m->AppendRow({m->RowCount() == 0, MonthText(r.month), r.type, r.tax});
    switch (current.choice) {
    case TCurrentMonths::TChoice::CalendarMonth:
        // This choice relies on at least one row, as the first is read without a check.
        return TMainFramePresenter::TakeCurrentRow(current.rows.first().month, current.rows.first().type);
    case TCurrentMonths::TChoice::Declared:
        // Both setters change the shared state; the flag is set last so that the state returned
        // already includes the new type.
        SetDeclarationType(current.declaredType);
        return SetDeclarationFlag(0);
    case TCurrentMonths::TChoice::FirstRow:
        // With no row there is nothing to choose, and the caller gets its own run back.
        if (m->RowCount() > 0) return chooseCurrent(0);
        break;
    }
    return run;
}

void Tfrm_MainFrame::tlDQClick()
{
    TTreeListModel* m = tlDQ->Model();
    const int row = tlDQ->FocusedRow();
    // A click on the ticked row changes nothing, so the tick can move but cannot be cleared here.
    if (row < 0 || m->Value(row, dqSFXZ).toBool())
        return;
    for (int r = 0; r < m->RowCount(); ++r)
        m->SetValue(r, dqSFXZ, r == row);
    // The chosen row becomes the new run state, and the declaration status at the end is read for
    // that state, not for the one before the click.
    const TRunState chosen = TMainFramePresenter::TakeChosenRow(
        TRunState::Current(), MonthOfText(m->Text(row, dqSDYF)), m->Value(row, dqSBLX).toString());
    // Picking a current row gives up the choice in the past list, so its ticks and the buttons
    // that depend on them are reset.
    TTreeListModel* w = tlWY->Model();
    for (int r = 0; r < w->RowCount(); ++r)
        w->SetValue(r, wySFXZ, false);
    sbtnQDXZ->setEnabled(false);
    setSelfCheckButton(false, kChooseSelfCheckMonth);
    sbtnCX->setEnabled(false);
    GetSBBUpdateStatus(chosen);
}

void Tfrm_MainFrame::tlWYClick()
{
    const TRunState run = TRunState::Current();
    // Everything is switched off first, so the early returns below leave no button enabled for
    // another month.
    sbtnQDXZ->setEnabled(false);
    setSelfCheckButton(false, kChooseSelfCheckMonth);
    sbtnCX->setEnabled(false);
    TTreeListModel* m = tlWY->Model();
    const int row = tlWY->FocusedRow();
    if (row < 0)
        return;
    const QString month = MonthOfText(m->Text(row, wySDYF));
    // A click on the result opens the feedback and leaves the ticks as they are; an empty text
    // opens no window.
    if (tlWY->FocusedColumn() == wySBJG) {
        const QString text = TMainFramePresenter::MonthFeedbackText(run.Agent, month);
        if (!text.isEmpty())
            ShowResultInfo(text, QStringLiteral("反馈信息"), true, false);
        return;
    }
    // Read before the loop overwrites the ticks: the clicked row toggles and the others are
    // cleared.
    const bool ticked = !m->Value(row, wySFXZ).toBool();
    for (int r = 0; r < m->RowCount(); ++r)
        m->SetValue(r, wySFXZ, r == row && ticked);
    if (!ticked) {
        // The focus goes too, because the self-check and cancel handlers take their month from the
        // focused row and would otherwise act on an unticked one.
        tlWY->SetFocusedRow(-1);
        return;
    }
    const TPastRowButtons b = TMainFramePresenter::PastRowButtons(run, month);
    sbtnQDXZ->setEnabled(b.correction);
    setSelfCheckButton(b.selfCheck, b.selfCheckHint);
    sbtnCX->setEnabled(b.cancel);
}

QMenu* NewIncomeMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("PopupMenu1"));
    for (const MenuItem& m : kMenu) {
        QAction* a = menu->addAction(QString::fromUtf8(m.caption));
        a->setToolTip(QLatin1String(m.code));
        // The menu owns the action and is the context of the connection, so the captured pointer
        // does not outlive the link.
        QObject::connect(a, &QAction::triggered, menu, [a] { RunFunctionOfSender(a); });
    }
    return menu;
}

void Tfrm_MainFrame::FuncButtonClick(QObject* sender)
{
    RunFunctionOfSender(sender);
}

void RunFunctionOfSender(QObject* sender)
{
    QString code;
    // A sender that is neither an action nor a widget, or is null, leaves the code empty and ends
    // in the message below.
    if (auto* a = qobject_cast<QAction*>(sender))
        code = a->toolTip();
    else if (auto* w = qobject_cast<QWidget*>(sender))
        code = w->toolTip();
    if (code.trimmed().isEmpty()) {
        InfoMsgBox(QStringLiteral("当前模块没有配置功能编号，请核实！"));
        return;
    }
    QString params;
    if (!ExecFuncByCode(GetCurParentForm(), code, params))
        InfoMsgBox(GetFuncParamsValue(params, QStringLiteral("ExecuteMsg")));
}

void Tfrm_MainFrame::sbtnTxbbClick()
{
    PopupMenu1->popup(sbtnTxbb->mapToGlobal(QPoint(30, sbtnTxbb->height())));
}

void Tfrm_MainFrame::Timer1Timer()
{
    // Stopped first, so each start of the timer fires once and the tip is considered once per
    // showing of the page.
    Timer1->stop();
    if (!TMainFramePresenter::BalloonTipWanted(TRunState::Current().Agent))
        return;
    const QPoint corner = pnlBottom->mapToGlobal(QPoint(pnlBottom->width(), pnlBottom->height()));
    ShowBalloonTip(corner.x() - 200, corner.y() - 80, 5);
}

void Tfrm_MainFrame::sbtnQDXZClick()
{
    if (!checkXzZcSwitch())
        return;
    // the correction's agent and month; starting it switches the declaration type alone
    const TRunState run = TRunState::Current();
    if (!ConfirmMsgBoxA(QStringLiteral("确定要对[") + MonthText(run.AccountantYM) + QStringLiteral("]进行修正申报吗？")))
        return;
    QString text;
    // An empty result means failure, with the reason in text; the lists and buttons are then left
    // untouched.
    const std::optional<TRunState> started = StartXZ(run.Agent, run.AccountantYM, text);
    if (!started) {
        InfoMsgBox(text);
        LiWriteSysLog(run.Agent, QStringLiteral("启动【%1】月修正失败，失败信息为：%2！").arg(run.AccountantYM, text));
        return;
    }
    InfoMsgBox(QStringLiteral("启动修正成功！"));
    sbtnQDXZ->setEnabled(false);
    sbtnCX->setEnabled(true);
    LoadPastMonths(run.Agent, run.AccountantYM);
    // The current list is loaded with the state StartXZ returned, as run still holds the one from
    // before the start. Loading may choose a row, so the status is read for the state it returns.
    const TRunState listed = LoadCurrentMonths(*started);
    GetSBBUpdateStatus(listed);
    PostDeclarePageReload();
    LiWriteSysLog(run.Agent, QStringLiteral("启动【%1】月修正成功！").arg(run.AccountantYM));
}

void Tfrm_MainFrame::sbtnQDZCClick()
{
    if (!checkXzZcSwitch())
        return;
    const TRunState run = TRunState::Current();
    const int row = tlWY->FocusedRow();
    if (row < 0) {
        InfoMsgBox(QStringLiteral("请选择需要自查的所得月份！"));
        return;
    }
    const QString text = tlWY->Model()->Text(row, wySDYF);
    if (!ConfirmMsgBoxA(QStringLiteral("确定要对[") + text + QStringLiteral("]进行自查申报吗？")))
        return;
    // The month comes from the focused row, while run still names the accounting month, and
    // StartZC takes both.
    const QString month = MonthOfText(text);
    if (!StartZC(run.Agent, run.AccountantYM, month)) {
        const QString failed = QStringLiteral("启动【%1】月自查失败！").arg(month);
        InfoMsgBox(failed);
        LiWriteSysLog(run.Agent, failed);
        return;
    }
    // from now on the month's self-check batch lists it
    TMainFramePresenter::DropAddedMonth(run.Agent, month);
    InfoMsgBox(QStringLiteral("启动自查成功！"));
    QString why;
    // Asked for the reason alone: the button is disabled whatever the answer, and the text becomes
    // its hint.
    TMainFramePresenter::CanStartSelfCheck(run, month, &why);
    setSelfCheckButton(false, why);
    sbtnCX->setEnabled(true);
    const TRunState listed = LoadCurrentMonths(run);
    GetSBBUpdateStatus(listed);
    PostDeclarePageReload();
    LiWriteSysLog(run.Agent, QStringLiteral("启动【%1】月自查成功！").arg(month));
}

void Tfrm_MainFrame::sbtnCXClick()
{
    const TRunState run = TRunState::Current();
    const int row = tlWY->FocusedRow();
    if (row < 0) {
        InfoMsgBox(QStringLiteral("请选择需要撤销的所得月份！"));
        return;
    }
    const QString text = tlWY->Model()->Text(row, wySDYF);
    TTreeListModel* cur = tlDQ->Model();
    int found = -1;
    // Both lists format months with MonthText, so equal months have equal texts. Rows of the
    // normal type are passed over, as they hold no correction or self-check to cancel; -1 means no
    // match.
    for (int r = 0; r < cur->RowCount() && found < 0; ++r)
        if (cur->Text(r, dqSDYF) == text && cur->Value(r, dqSBLX).toString() != kNormal)
            found = r;
    if (found < 0) {
        InfoMsgBox(QStringLiteral("您选择的所得月份不能进行撤销操作！"));
        return;
    }
    // the kind being cancelled is this row's alone; the run state changes only once it is done
    const QString type = cur->Value(found, dqSBLX).toString();
    // At most one of the two is non-zero: a correction gives 1 and 0, a self-check 0 and 2.
    const int xz = type == kCorrection ? 1 : 0;
    const int zc = type == kSelfCheck ? 2 : 0;
    if (xz == 1 && !ConfirmMsgBoxA(QStringLiteral("确定要撤销[") + text + QStringLiteral("]的修正申报吗？")))
        return;
    if (zc == 2 && !ConfirmMsgBoxA(QStringLiteral("确定要撤销[") + text + QStringLiteral("]的自查申报吗？")))
        return;
    const QString month = MonthOfText(text);
    QString message;
    // The page has changed neither its lists nor the run state yet, so on failure it has nothing
    // of its own to undo.
    if (!CancelXZZC(run.Agent, month, run.AccountantYM, xz, zc, message)) {
        InfoMsgBox(message);
        LiWriteSysLog(run.Agent, (xz == 1 ? QStringLiteral("撤销【%1】月修正失败，失败信息为：%2！")
                               : QStringLiteral("撤销【%1】月自查失败，失败信息为：%2！"))
                          .arg(run.AccountantYM, message));
        return;
    }
    TRunState now = run;
    if (xz == 1) {
        now = SetDeclarationType(1);
        // found indexes the current list as it stood before the cancel, so the month is read here,
        // ahead of the reload further down.
        const int sblx = GetSBLX(run.Agent, MonthOfText(cur->Text(found, dqSDYF)));
        tlWY->Model()->SetValue(row, wySBLX, sblx == 0 ? kNormal : sblx == 1 ? kCorrection : QString());
    }
    if (zc == 2)
        now = SetDeclarationFlag(2);
    // What the cancel could not put back (rows whose copies were gone) is told with it.
    const QString left = message.trimmed();
    InfoMsgBox(left.isEmpty() ? QStringLiteral("撤销成功！") : QStringLiteral("撤销成功！\r\n") + left);
    LiWriteSysLog(run.Agent, (xz == 1 ? QStringLiteral("撤销【%1】月修正成功！") : QStringLiteral("撤销【%1】月自查成功！")).arg(month) +
                  left);
    GetSBBUpdateStatus(now);
    PostDeclarePageReload();
    sbtnCX->setEnabled(false);
    if (xz == 1)
        sbtnQDXZ->setEnabled(true);
    if (zc == 2)
        setSelfCheckButton(true, QString());
    LoadPastMonths(run.Agent, run.AccountantYM);
    LoadCurrentMonths(now);
    // The reload left no past month ticked, so with rows in the current list the first is chosen
    // and the button enabled just above goes off again.
    if (cur->RowCount() > 0) {
        for (int r = 0; r < cur->RowCount(); ++r)
            cur->SetValue(r, dqSFXZ, r == 0);
        chooseCurrent(0);
        sbtnQDXZ->setEnabled(false);
        setSelfCheckButton(false, kChooseSelfCheckMonth);
        sbtnCX->setEnabled(false);
    }
}

void Tfrm_MainFrame::sbtnAddWSBClick()
{
    Tfrm_AddWSB dlg(tlWY->Model());
    RunQuendaDialog(dlg);
}

void Tfrm_MainFrame::RefreshDQYNSE(const TRunState& run)
{
    // Without a focused row the sum is not calculated and nothing is written.
    const int row = tlDQ->FocusedRow();
    if (row >= 0)
        tlDQ->Model()->SetValue(row, dqYNSE, SumMonthTax(run));
}

void Tfrm_MainFrame::ShowHome()
{
    // The back-entry page may be the caller (its 转入 ends back-entry through here): it goes once
    // control is back in the event loop, never under its own feet.
    for (QObject* child : pnlBLData->children())
        if (auto* page = qobject_cast<Tfrm_Blgj*>(child)) {
            page->Leave();
        } else if (auto* w = qobject_cast<QWidget*>(child)) {
            w->hide();
            // The deletion is deferred, so this branch does not change the list of children under
            // the loop. The panel's layout is a child as well but matches neither cast.
            w->deleteLater();
        }
    pnlBLData->hide();
    pnlMain->show();
}

void Tfrm_MainFrame::HandlePageMessage(TWinMessage& msg)
{
    if (msg.msg == WEXO_MSG_REFRESHMAIN) {
        const TRunState run = TRunState::Current();
        LoadPastMonths(run.Agent, run.AccountantYM);
        LoadCurrentMonths(run);
        // The reloaded past list has no tick, so there is no chosen month to cancel.
        sbtnCX->setEnabled(false);
        // what changed the lists (a void fed back) changes the open declarations too
        PostDeclarePageReload();
        msg.handled = true;
    }
}

void Tfrm_MainFrame::showEvent(QShowEvent* e)
{
    Tfrm_Custom::showEvent(e);
    // Spontaneous shows come from the window system, such as restoring a minimised window, and do
    // not count as opening the page.
    if (!e->spontaneous())
        FormShow();
}

void Tfrm_MainFrame::FormShow()
{
    if (TDataVO* bag = GetCurSubAppVo())
        bag->setHandleParameter(QStringLiteral("GswexoMainHandle"), Handle());
    // A missing switch reads as empty and so counts as off; with "1" the "=0" message is not sent.
    if (ReadSysConfigSwitch(QStringLiteral("UseSelfExamImport"), QString()) != QLatin1String("1"))
        SendMainFrameCopyData(WEXO_CD_FUNCSWITCH, QStringLiteral("03081-10-01-00-00=0"));
    // the balloon-tip sponsor comes with the page's first showing
    if (TDataVO* bag = GetCurSubAppVo(); bag && !bag->getObjectParameter(kBalloonEntry, nullptr))
        StartBalloonSponsor();
    Timer1->start();
}

Tfrm_MainFrame* MainFramePage()
{
    return gPage.data();
}

Tfrm_MainFrame* EnsureMainFramePage()
{
    if (!gPage)
        gPage = new Tfrm_MainFrame;
    return gPage.data();
}

void FreeMainFramePage()
{
    // Deleting null is allowed and gPage clears itself, so a repeated call does nothing.
    delete gPage.data();
}

}  // namespace Quenda
