/*
 * Builds the two penalty document windows of the payment flow, the notification and the decision,
 * and prints them. A shared frame supplies a white scrolling page, the helpers that lay out text
 * and read-only fields, and the list of overdue declarations; the two derived windows put their
 * own wording around these. The constructors only lay out the page, and FormShow then reads the
 * head of the document and the overdue rows for the order in the module state. Printing takes the
 * head from the fields on screen but reads the overdue rows again from the database.
 */
#include "f_PenaltyNotice.h"

#include "ModuleGlue.h"
#include "Morvid.h"
#include "Palvere.h"
#include "Tessel.h"
#include "TesselTreeList.h"
#include "c_bmzd_mgr.h"
#include "c_taxpay_rules.h"
#include "f_MathUtils.h"
#include "f_TaxPay.h" // the exchange side of the payment (Morvid)
#include "f_TaxPayList.h"
#include "f_TaxPayState.h"
#include "f_TaxPayText.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The load methods of both documents show their own text instead of this one, so in these windows
// the operator sees it when the read for a print fails.
const QString kOverdueFailed = QStringLiteral("数据库操作失败！");

// The order number of the module state.
QString Order()
{
    // Read afresh at every call, so a load or a print follows the order that is current at that
    // moment, while Agent is fixed when the window is built.
    return TaxPayState().CurrentOrder;
}

// The text of a row's column (empty when the rows have no such column).
QString Cell(const TReportData& rows, int row, const QString& column)
{
    // The column is looked up by name for each cell; `row` is not checked and has to be a valid
    // index of rows.Rows.
    const int i = rows.FieldIndex(column);
    return i >= 0 ? rows.Rows[row][i] : QString();
}

} // namespace

// ---- Overdue rows ----------------------------------------------------------------------------

bool FillOverdueList(TTreeListGrid* list, const TBMZDZSPM& zspm, const QString& agent, QString& message)
{
    // The rows are read before the model is touched, so a failed read leaves the list as it was.
    TReportData rows;
    if (!ReadOverdueRows(agent, Order(), rows)) {
        message = kOverdueFailed;
        return false;
    }
    TTreeListModel* m = list->Model();
    // Every BeginUpdate needs its EndUpdate: an early return added between the two would leave the
    // model in its update state.
    m->BeginUpdate();
    m->Clear();
    for (int r = 0; r < rows.Rows.size(); ++r) {
        // The values go by position and have to keep the order of the AddListColumn calls in the
        // TPenaltyDocument constructor. The first one is a running number, so row index 0 shows 1;
        // the stored NBBH is not shown.
        m->AppendRow({ r + 1, TaxKindText(Cell(rows, r, QStringLiteral("ZSXM_DM")), false),
            zspm.GetMC(Cell(rows, r, QStringLiteral("ZSPM_DM"))),
            FormatDateText(Cell(rows, r, QStringLiteral("SKSSQ_S"))),
            FormatDateText(Cell(rows, r, QStringLiteral("SKSSQ_Z"))), Cell(rows, r, QStringLiteral("YQTS")) });
    }
    m->EndUpdate();
    return true;
}

bool TPrintYQXX::OpenOverdueRows(TReportData& data, QString& message)
{
    TReportData rows;
    if (!ReadOverdueRows(agent_, Order(), rows)) {
        message = kOverdueFailed;
        return false;
    }
    // Restarts the numbering, so that a second call on the same object begins at 1 again.
    counter_ = 0;
    // `data` is replaced only once the read has succeeded; after a failed read the caller still
    // has its old content.
    data = std::move(rows);
    const auto period = [this](const QString& v) { return GetPeriodDateText(v); };
    // Codes and dates are turned into display texts in the report data itself. The NBBH function
    // ignores the stored value and puts a running number in its place.
    ShowColumnTexts(data,
        { { QStringLiteral("ZSXM_DM"), [this](const QString& v) { return GetZsxmText(v); } },
            { QStringLiteral("ZSPM_DM"), [this](const QString& v) { return GetZspmText(v); } },
            { QStringLiteral("SKSSQ_S"), period }, { QStringLiteral("SKSSQ_Z"), period },
            { QStringLiteral("NBBH"), [this](const QString&) { return GetRowNumberText(); } } });
    // No rows counts as a failure with its own message, though `data` has already been replaced by
    // the empty result.
    if (data.Rows.isEmpty()) {
        message = QStringLiteral("数据为空！");
        return false;
    }
    return true;
}

QString TPrintYQXX::GetZsxmText(const QString& zsxm) const
{
    // The print passes true where the list on screen passes false, so the two ask TaxKindText for
    // different forms of the text.
    return TaxKindText(zsxm, true);
}
QString TPrintYQXX::GetZspmText(const QString& zspm) const
{
    return zspm_.GetMC(zspm);
}
QString TPrintYQXX::GetPeriodDateText(const QString& date) const
{
    return FormatDateText(date);
}
QString TPrintYQXX::GetRowNumberText()
{
    // Counts up before it converts: from the reset value 0 the first three calls give 1, 2 and 3.
    // A call made for anything but a row would leave a gap in the numbering.
    return QString::number(++counter_);
}

// ---- The document frame ----------------------------------------------------------------------

TPenaltyDocument::TPenaltyDocument(QWidget* parent)
    : Tfrm_CustomDlg(parent), Agent(TRunState::Current().Agent)
{
    pnlTop->setVisible(false);
    sBtnClose->setVisible(false);
    resize(900, 700);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("sbDocument"));
    // The page takes the width of the scroll area, so wrapped paragraphs reflow with the window.
    // With the horizontal bar off, a line that is too wide cannot be scrolled into view.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::StyledPanel);
    page_ = new QWidget;
    page_->setObjectName(QStringLiteral("pnlDocument"));
    page_->setAutoFillBackground(true);
    QPalette pal = page_->palette();
    pal.setColor(QPalette::Window, Qt::white);
    page_->setPalette(pal);
    // The layout is set before the page is handed to the scroll area, as Qt requires for the page
    // to become visible. setWidget also takes ownership of the page, which was created without a
    // parent.
    auto* lay = new QVBoxLayout(page_);
    lay->setContentsMargins(30, 20, 30, 20);
    lay->setSpacing(8);
    scroll->setWidget(page_);
    ClientLayout()->addWidget(scroll, 1);

    // Has to exist before the overdue list is filled or printed, since both dereference it.
    Zspm = std::make_unique<TBMZDZSPM>(Agent);
    // The list is created here but not yet placed: each derived constructor adds it to the page
    // between its own paragraphs.
    TLMain = new TTreeListGrid(page_);
    TLMain->setObjectName(QStringLiteral("TLMain"));
    AddListColumn(TLMain, QStringLiteral("TLColumnXH"), QStringLiteral("序号"), 50, TColumnKind::Integer);
    AddListColumn(TLMain, QStringLiteral("TLColumnSZ"), QStringLiteral("税种"), 110);
    AddListColumn(TLMain, QStringLiteral("TLColumnSM"), QStringLiteral("税目"), 170);
    AddListColumn(TLMain, QStringLiteral("TLColumnSKSSQS"), QStringLiteral("税款所属期起"), 120);
    AddListColumn(TLMain, QStringLiteral("TLColumnSKSSQZ"), QStringLiteral("税款所属期止"), 120);
    AddListColumn(TLMain, QStringLiteral("TLColumnYQTS"), QStringLiteral("逾期天数"), 80);
    SetupDialogList(TLMain, false);
    TLMain->setMinimumHeight(120);
    TLMain->setMaximumHeight(160);
}

TPenaltyDocument::~TPenaltyDocument() = default;

// Creates a display field as a child of the page without placing it. The caller has to pass it to
// AddLine or AddWidget, otherwise it stays at the page's top left corner.
TTozzelEdit* TPenaltyDocument::Field(const QString& name, int width)
{
    auto* e = new TTozzelEdit(page_);
    e->setObjectName(name);
    e->setReadOnly(true);
    e->SetBottomLineOnly(true);
    e->setFixedWidth(width);
    e->setAlignment(Qt::AlignCenter);
    return e;
}

QLabel* TPenaltyDocument::Text(const QString& text, bool wrap)
{
    auto* l = new QLabel(text, page_);
    l->setWordWrap(wrap);
    return l;
}

// Puts the parts side by side with a small gap, so that labels and fields read as one sentence.
// The stretch goes before the parts to push them right, or after them to keep them left. Such a
// line does not wrap as a whole, so long sentences are divided over several calls.
void TPenaltyDocument::AddLine(std::initializer_list<QWidget*> parts, bool rightAligned)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(2);
    if (rightAligned)
        row->addStretch();
    for (QWidget* w : parts)
        row->addWidget(w);
    if (!rightAligned)
        row->addStretch();
    static_cast<QVBoxLayout*>(page_->layout())->addLayout(row);
}

void TPenaltyDocument::AddWidget(QWidget* w)
{
    page_->layout()->addWidget(w);
}

TModalSpeedButton* TPenaltyDocument::AddButton(const QString& name, const QString& caption)
{
    auto* b = new TModalSpeedButton(caption, this);
    b->setObjectName(name);
    b->setFixedSize(75, 22);
    // Qt makes push buttons in a dialog auto-default, which would let the Enter key press one of
    // them.
    b->setAutoDefault(false);
    auto* buttons = static_cast<QHBoxLayout*>(ButtonLayout());
    // Inserts before the last item of the button row, so buttons appear in the order of the calls:
    // with one item X in the row, adding A and then B gives A, B, X. The row must already hold at
    // least one item.
    buttons->insertWidget(buttons->count() - 1, b);
    return b;
}

// Fills the fields both documents have. AddHead creates only three of them, so a derived
// constructor must also have created edtSwjgmc2, edtSwjgmc3, edtFj and edtRq before this runs. The
// capitals of the fine and the legal basis are left to the caller, as the two documents get them
// differently.
void TPenaltyDocument::ShowHead(const TPenaltyHead& head)
{
    edtSwjgmc->setText(head.Office);
    edtSwjgmc2->setText(head.Office);
    edtSwjgmc3->setText(head.Office);
    edtKjywrmc->setText(gsCurrentEnterpriseName);
    edtFj->setText(head.Fine);
    edtWsbh->setText(head.Number);
    edtRq->setText(DateToChineseNumerals(head.Date));
}

void TPenaltyDocument::PrintDocument(const QString& templateName, const QStringList& params)
{
    // Judged by the list on screen, so a document whose overdue rows could not be loaded is not
    // printed either.
    if (TLMain->Model()->RowCount() == 0) {
        InfoMsgBox(QStringLiteral("没有数据！"));
        return;
    }
    TPrintYQXX feeder(*Zspm, Agent);
    TReportData data;
    QString message;
    if (!feeder.OpenOverdueRows(data, message)) {
        ErrorMsgBox(message);
        return;
    }
    // One template name gives both report paths: rpt_swxzcfgz becomes report/rpt_swxzcfgz.rav and
    // report/rpt_swxzcfgz.xml. gsAppPath must end with a separator, because the parts are simply
    // joined.
    const bool ok = PrintReport(gsAppPath + QStringLiteral("report/") + templateName + QStringLiteral(".rav"),
        gsAppPath + QStringLiteral("report/") + templateName + QStringLiteral(".xml"),
        gsAppPath + QStringLiteral("RarAzuzoziz.ini"), true, false, ModuleAppHandle(), data, params, message);
    // A failure reported as kReportComponentError gets no message box here; other failures show
    // their text.
    if (!ok && message != kReportComponentError)
        InfoMsgBox(message);
}

// ---- The notification ------------------------------------------------------------------------

namespace {

// Enlarges relative to the label's own font, so 9 points become 15. The font has to be sized in
// points, as Qt gives -1 as the point size of a font sized in pixels. Returns the same label so
// the call can be nested in AddLine.
QLabel* Heading(QLabel* l)
{
    QFont f = l->font();
    f.setPointSize(f.pointSize() + 6);
    f.setBold(true);
    l->setFont(f);
    return l;
}

} // namespace

void TPenaltyDocument::AddHead(const QString& title)
{
    SetTitles(title, title);
    edtSwjgmc = Field(QStringLiteral("edtSwjgmc"), 220);
    edtWsbh = Field(QStringLiteral("edtWsbh"), 200);
    edtKjywrmc = Field(QStringLiteral("edtKjywrmc"), 260);
    // Overrides the centring that Field sets: the name is followed by a colon and reads as the
    // salutation.
    edtKjywrmc->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    AddLine({ edtSwjgmc, Heading(Text(title)) });
    AddLine({ edtWsbh }, true);
    AddLine({ edtKjywrmc, Text(QStringLiteral("：")) });
}

// The order of the AddWidget and AddLine calls below is the order on the page, whereas the order
// in which the fields are created has no effect on it.
Tfrm_Cfgz::Tfrm_Cfgz(QWidget* parent)
    : TPenaltyDocument(parent)
{
    setObjectName(QStringLiteral("frm_Cfgz"));
    AddHead(QStringLiteral("税务行政处罚告知书"));
    edtFj = Field(QStringLiteral("edtFj"), 90);
    edtFjcn = Field(QStringLiteral("edtFjcn"), 230);
    edtGzqxN = Field(QStringLiteral("edtGzqxN"), 50);
    edtGzqxY = Field(QStringLiteral("edtGzqxY"), 30);
    edtGzqxR = Field(QStringLiteral("edtGzqxR"), 30);
    edtSwjgmc2 = Field(QStringLiteral("edtSwjgmc2"), 220);
    edtSwjgmc3 = Field(QStringLiteral("edtSwjgmc3"), 220);
    edtRq = Field(QStringLiteral("edtRq"), 220);

    AddWidget(Text(
        QStringLiteral(
            "    我局（所）即将对你（单位）做出税务行政处罚决定，根据《中华人民共和国行政处罚法》第三十一条"
            "和第四十二条的规定，现将有关事项告知如下："),
        true));
    AddWidget(Text(
        QStringLiteral(
            "    "
            "一：据查，你（单位）未按照主管分局（所）的规定向主管税务机关办理纳税申报手续，具体情况如下："),
        true));
    AddWidget(TLMain);
    AddWidget(Text(
        QStringLiteral(
            "    二：根据《中华人民共和国税收征收管理法》第六十二条的规定，对你（单位）的违法行为拟处于罚款"),
        true));
    AddLine({ edtFj, Text(QStringLiteral("元（大写：人民币")), edtFjcn, Text(QStringLiteral("）。")) });
    // The deadline is one stored date shown in three fields, for year, month and day;
    // LoadNotification splits it.
    AddLine({ Text(QStringLiteral("限你（单位）于")), edtGzqxN, Text(QStringLiteral("年")), edtGzqxY,
        Text(QStringLiteral("月")), edtGzqxR, Text(QStringLiteral("日前予以改正，到")), edtSwjgmc2,
        Text(QStringLiteral("进行申报。")) });
    AddWidget(Text(QStringLiteral("    三：你有陈述申辩的权利。")));
    AddWidget(Text(
        QStringLiteral(
            "    四：根据《中华人民共和国行政处罚法》和《深圳市行政听证办法》（深圳市人民政府令第157号）的"
            "规定，对个人罚款人民币5000元以上，个人享有听证的权利，对法人或其他组织罚款人民币50000元以上，"
            "法人或其他组织享有听证的权利。"),
        true));
    AddWidget(Text(
        QStringLiteral(
            "    如你符合上述听证条件并要求举行听证，应当在收到本告知书次日起三日内向本税务机关书面提出听证"
            "申请；逾期不提出的，视为放弃听证的权利。"),
        true));
    AddLine({ Text(QStringLiteral("税务机关（公章）")) }, true);
    AddLine({ edtSwjgmc3 }, true);
    AddLine({ edtRq }, true);
    AddWidget(Text(
        QStringLiteral(
            "说明：本告知书供逾期申报处罚专用，一式二联，第一联交被处罚当事人，第二联征收机关征收科留存。"),
        true));
    // Takes up the spare height at the bottom, so the lines stay together when the page is taller
    // than its text.
    static_cast<QVBoxLayout*>(Page()->layout())->addStretch();

    BtnAccept = AddButton(QStringLiteral("BtnAccept"), QStringLiteral("接受"));
    BtnPrint = AddButton(QStringLiteral("BtnPrint"), QStringLiteral("打印"));
    BtnRefuse = AddButton(QStringLiteral("BtnRefuse"), QStringLiteral("不接受"));
    connect(BtnAccept, &QPushButton::clicked, this, &Tfrm_Cfgz::BtnAcceptClick);
    connect(BtnPrint, &QPushButton::clicked, this, &Tfrm_Cfgz::BtnPrintClick);
    connect(BtnRefuse, &QPushButton::clicked, this, &Tfrm_Cfgz::BtnRefuseClick);
}

void Tfrm_Cfgz::FormShow()
{
    LoadNotification();
    // An operator without permission can still read, print and refuse the notification. Nothing
    // here enables the button again.
    if (!IsOperatorAllowed())
        BtnAccept->setEnabled(false);
}

void Tfrm_Cfgz::LoadNotification()
{
    const QString failed = QStringLiteral("初始化税务行政处罚告知书失败！");
    bool found = false;
    TPenaltyHead head;
    // A failed read stops the loading, but a missing document is no error: its fields, the
    // enterprise name among them, just stay as they are.
    if (!ReadPenaltyNotification(Agent, Order(), found, head)) {
        ErrorMsgBox(failed);
        return;
    }
    if (found) {
        ShowHead(head);
        edtFjcn->setText(head.FineInCapitals);
    }
    QString gzqx;
    // `found` can be used again because the read resets it before it runs its statement.
    if (!ReadRectifyDeadline(Agent, Order(), found, gzqx)) {
        ErrorMsgBox(failed);
        return;
    }
    if (found) {
        edtGzqxN->setText(GetDatePart(gzqx, 0));
        edtGzqxY->setText(GetDatePart(gzqx, 1));
        edtGzqxR->setText(GetDatePart(gzqx, 2));
    }
    QString message;
    // The message that comes back is dropped; all three steps of the loading report the same
    // failure text.
    if (!FillOverdueList(TLMain, *Zspm, Agent, message))
        ErrorMsgBox(failed);
}

void Tfrm_Cfgz::BtnAcceptClick()
{
    // The order is copied into the function handed over, so the exchange works with the order of
    // the click even if the module state changes meanwhile.
    const QString order = Order();
    RunDialogExchange(
        TRunState::Current(), QStringLiteral("下载行政处罚决定书"),
        [order](const TRunState& run, QString& message) { return HttpCom(caDownLoadCFJDS, message, order, QString(), run); },
        ExchangeSucceeded, MessageLines, &LastResultText);
    // Without success the notification stays open, and the operator can accept again or refuse.
    if (ExchangeSucceeded)
        accept();
}

// Nothing is sent or stored on refusal; the caller learns of it from the dialog's rejected result.
void Tfrm_Cfgz::BtnRefuseClick()
{
    reject();
}

// The parameters are name=value texts taken from the fields, so whatever the loading left blank
// prints blank. The office is passed once, since ShowHead gives its three fields the same text.
void Tfrm_Cfgz::BtnPrintClick()
{
    PrintDocument(QStringLiteral("rpt_swxzcfgz"),
        { QStringLiteral("swjgmc=") + edtSwjgmc->text(), QStringLiteral("wsbh=") + edtWsbh->text(),
            QStringLiteral("kjywrmc=") + edtKjywrmc->text(), QStringLiteral("fj=") + edtFj->text(),
            QStringLiteral("fjcn=") + edtFjcn->text(), QStringLiteral("GZQXN=") + edtGzqxN->text(),
            QStringLiteral("GZQXY=") + edtGzqxY->text(), QStringLiteral("GZQXR=") + edtGzqxR->text(),
            QStringLiteral("rq=") + edtRq->text() });
}

// ---- The decision ----------------------------------------------------------------------------

Tfrm_Cfjd::Tfrm_Cfjd(QWidget* parent)
    : TPenaltyDocument(parent)
{
    setObjectName(QStringLiteral("frm_Cfjd"));
    AddHead(QStringLiteral("税务行政处罚决定书"));
    edtFlyj = Field(QStringLiteral("edtFlyj"), 300);
    edtFj = Field(QStringLiteral("edtFj"), 90);
    edtFjcn = Field(QStringLiteral("edtFjcn"), 230);
    edtSwjgmc2 = Field(QStringLiteral("edtSwjgmc2"), 220);
    edtSwjgmc3 = Field(QStringLiteral("edtSwjgmc3"), 220);
    edtRq = Field(QStringLiteral("edtRq"), 220);

    AddWidget(
        Text(QStringLiteral(
                 "    你（单位）未按主管分局（所）的规定向主管税务机关办理纳税申报手续，具体情况如下："),
            true));
    AddWidget(TLMain);
    AddLine({ Text(QStringLiteral("    根据")), edtFlyj,
        Text(QStringLiteral("（法律依据）的规定，决定对你（单位）处")) });
    AddLine({ Text(QStringLiteral("以")), edtFj, Text(QStringLiteral("元（大写：人民币")), edtFjcn,
        Text(QStringLiteral("）。请你（单位）于本处罚决定书送达之")) });
    // The sentence is broken by hand, because a field cannot sit inside a wrapping label. It runs
    // on from the line above into the one below, so a change of wording has to keep the joins
    // intact.
    AddWidget(Text(QStringLiteral(
        "日起15日内，从你开户银行的纳税帐户中向税务机关划缴罚款；如未开设纳税帐户的，应于本决定书送达之")));
    AddLine({ Text(QStringLiteral("日起15日内到（缴款地点）")), edtSwjgmc2,
        Text(QStringLiteral("缴纳罚款（处罚的履行方式）。（处罚的种类")) });
    AddWidget(Text(
        QStringLiteral(
            "为罚款的，如你不按期履行义务，将自超过法定期限之日起，每日按罚款数额的百分之三加处罚款）。"),
        true));
    AddWidget(Text(
        QStringLiteral(
            "    如对本处罚决定不服的，可在接到本决定书之日起六十日内向做出本处罚决定的上一级税务机关申请复"
            "议；也可以在接到本决定书三个月之内依法向人民法院起诉，你对本决定逾期不申请复议也不向人民法院起"
            "诉、又不履行的，我分局将依法采取强制执行措施或申请人民法院强制执行。"),
        true));
    AddLine({ Text(QStringLiteral("税务机关（签章）")) }, true);
    AddLine({ edtSwjgmc3 }, true);
    AddLine({ edtRq }, true);
    static_cast<QVBoxLayout*>(Page()->layout())->addStretch();

    BtnOK = AddButton(QStringLiteral("BtnOK"), QStringLiteral("确定"));
    BtnPrint = AddButton(QStringLiteral("BtnPrint"), QStringLiteral("打印"));
    connect(BtnOK, &QPushButton::clicked, this, &Tfrm_Cfjd::BtnOKClick);
    connect(BtnPrint, &QPushButton::clicked, this, &Tfrm_Cfjd::BtnPrintClick);
}

void Tfrm_Cfjd::FormShow()
{
    LoadDecision();
}

void Tfrm_Cfjd::LoadDecision()
{
    const QString failed = QStringLiteral("初始化税务行政处罚决定书失败！");
    bool found = false;
    TPenaltyHead head;
    if (!ReadPenaltyDecision(Agent, Order(), found, head)) {
        ErrorMsgBox(failed);
        return;
    }
    if (found) {
        ShowHead(head);
        double fine = 0;
        // The decision is read without stored capitals, so they are worked out from the fine. This
        // reads back the field that ShowHead has just filled and must stay after it; a fine that
        // does not parse as a number leaves the capitals empty.
        edtFjcn->setText(TryStrToFloat(edtFj->text(), fine) ? AmountToChineseCapitals(fine) : QString());
        edtFlyj->setText(head.LegalBasis);
    }
    QString message;
    if (!FillOverdueList(TLMain, *Zspm, Agent, message))
        ErrorMsgBox(failed);
}

// Only closes the window as accepted; unlike accepting the notification, it starts no exchange.
void Tfrm_Cfjd::BtnOKClick()
{
    accept();
}

// Passes the legal basis where the notification passes the three parts of the deadline, which the
// decision does not show.
void Tfrm_Cfjd::BtnPrintClick()
{
    PrintDocument(QStringLiteral("rpt_swxzcfjds"),
        { QStringLiteral("swjgmc=") + edtSwjgmc->text(), QStringLiteral("wsbh=") + edtWsbh->text(),
            QStringLiteral("kjywrmc=") + edtKjywrmc->text(), QStringLiteral("flyj=") + edtFlyj->text(),
            QStringLiteral("fj=") + edtFj->text(), QStringLiteral("fjcn=") + edtFjcn->text(),
            QStringLiteral("rq=") + edtRq->text() });
}
