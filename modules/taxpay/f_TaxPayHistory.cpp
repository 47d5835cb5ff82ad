/*
 * Shows the payment rows of one month, prints them and can start the payment flow again. FormShow
 * fills the month list and loads the accounting month; the find button loads another one through
 * the same LoadMonthRows, which also records the month shown. Paying needs both rows in the list
 * and something still open according to SomethingToPay. After the flow returns, the recorded month
 * is read again. The agent and accounting month are fixed when the dialog is constructed.
 */
#include "f_TaxPayHistory.h"

#include "IncomeHelpers.h"
#include "ModuleGlue.h"
#include "Morvid.h"
#include "Palvere.h"
#include "Rembow.h"
#include "Tessel.h"
#include "TesselTreeList.h"
#include "c_bmzd_mgr.h"
#include "c_taxpay_rules.h"
#include "f_TaxPayEntries.h"
#include "f_TaxPayList.h"
#include "f_TaxPayState.h"
#include "f_TaxPayText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <cstring>

namespace {

// Positions of the list's columns. They have to match the order of the AddListColumn calls in the
// constructor and of the values appended in LoadMonthRows.
enum THistoryColumn {
    hcZsxm = 0,
    hcZspm,
    hcSkssqS,
    hcSkssqZ,
    hcSjynse,
    hcSjyjse,
    hcDqjkje,
    hcBcjnje,
    hcSksx
};

const QString kDbFailed = QStringLiteral("执行数据库操作失败！");

} // namespace

// The whole text is compared, so "10" gives 正税 but "10" with a trailing blank gives 其他;
// LoadMonthRows therefore trims the stored value first.
QString GetSksxText(const QString& sksx)
{
    if (sksx == QStringLiteral("10"))
        return QStringLiteral("正税");
    if (sksx == QStringLiteral("20"))
        return QStringLiteral("滞纳金");
    if (sksx == QStringLiteral("30"))
        return QStringLiteral("罚款");
    return QStringLiteral("其他");
}

QString GetHistoryZsxmText(const QString& zsxm)
{
    return zsxm == QStringLiteral("06") ? QStringLiteral("个人所得税") : QStringLiteral("其他");
}

// Run is copied once and is const, so the month list, the rows and the print keep to the same
// agent even if the current run state changes while the dialog is open.
Tfrm_TaxPayHistory::Tfrm_TaxPayHistory(QWidget* parent)
    : Tfrm_CustomDlg(parent), Run(TRunState::Current())
{
    setObjectName(QStringLiteral("frm_TaxPayHistory"));
    SetTitles(QStringLiteral("历史明细查询"), QStringLiteral("历史明细查询"));
    pnlTop->setVisible(false);
    resize(900, 460);

    lblAgent = new QLabel(this);
    lblAgent->setObjectName(QStringLiteral("lblAgent"));
    lblAgent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ClientLayout()->addWidget(lblAgent);

    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("申报月份："), this));
    CboSbyf = new TTesselComboBox(this);
    CboSbyf->setObjectName(QStringLiteral("CboSbyf"));
    CboSbyf->SetDropDownList(true);
    CboSbyf->setMinimumWidth(110);
    DiscardBackspace(CboSbyf);
    bar->addWidget(CboSbyf);
    BtnFind = new TModalSpeedButton(QStringLiteral("查询"), this);
    BtnFind->setObjectName(QStringLiteral("BtnFind"));
    BtnFind->setFixedSize(67, 22);
    BtnFind->setAutoDefault(false);
    bar->addWidget(BtnFind);
    bar->addStretch();
    ClientLayout()->addLayout(bar);

    TLMain = new TTreeListGrid(this);
    TLMain->setObjectName(QStringLiteral("TLMain"));
    AddListColumn(TLMain, QStringLiteral("TLColumnZSXM"), QStringLiteral("征收项目"), 90);
    AddListColumn(TLMain, QStringLiteral("TLColumnZSPM"), QStringLiteral("征收品目"), 130);
    AddListColumn(TLMain, QStringLiteral("TLColumnSKSSQS"), QStringLiteral("税款所属期起"), 95);
    AddListColumn(TLMain, QStringLiteral("TLColumnSKSSQZ"), QStringLiteral("税款所属期止"), 95);
    AddListColumn(
        TLMain, QStringLiteral("TLColumnSJYNSE"), QStringLiteral("实际应纳税额"), 95, TColumnKind::Number);
    AddListColumn(
        TLMain, QStringLiteral("TLColumnSJYJSE"), QStringLiteral("实际已缴税额"), 95, TColumnKind::Number);
    AddListColumn(
        TLMain, QStringLiteral("TLColumnDQJKJE"), QStringLiteral("当前缴款税额"), 95, TColumnKind::Number);
    AddListColumn(
        TLMain, QStringLiteral("TLColumnBCJNJE"), QStringLiteral("未缴税额"), 95, TColumnKind::Number);
    AddListColumn(TLMain, QStringLiteral("TLColumnSKSX"), QStringLiteral("税款属性"), 70);
    ShowAsAmounts(TLMain, { hcSjynse, hcSjyjse, hcDqjkje, hcBcjnje });
    SetupDialogList(TLMain, true);
    TLMain->sortByColumn(hcZsxm, Qt::AscendingOrder);
    ClientLayout()->addWidget(TLMain, 1);

    BtnPrint = new TModalSpeedButton(QStringLiteral("打印"), this);
    BtnPrint->setObjectName(QStringLiteral("BtnPrint"));
    BtnSkjn = new TModalSpeedButton(QStringLiteral("税款缴纳"), this);
    BtnSkjn->setObjectName(QStringLiteral("BtnSkjn"));
    auto* buttons = static_cast<QHBoxLayout*>(ButtonLayout());
    // Each button goes in before the layout's last item, so print comes first, pay second, and the
    // item that was last stays last.
    for (TModalSpeedButton* b : { BtnPrint, BtnSkjn }) {
        b->setFixedSize(80, 22);
        b->setAutoDefault(false);
        buttons->insertWidget(buttons->count() - 1, b);
    }
    BtnSkjn->setEnabled(false);
    connect(BtnFind, &QPushButton::clicked, this, &Tfrm_TaxPayHistory::BtnFindClick);
    connect(BtnPrint, &QPushButton::clicked, this, &Tfrm_TaxPayHistory::BtnPrintClick);
    connect(BtnSkjn, &QPushButton::clicked, this, &Tfrm_TaxPayHistory::BtnSkjnClick);

    // Needed before rows are loaded or printed, since both look up the ZSPM_DM texts through it
    // without a null check.
    Zspm = std::make_unique<TBMZDZSPM>(Run.Agent);
}

// Defined where TBMZDZSPM can be a complete type, which unique_ptr needs to delete it; the header
// only declares the class.
Tfrm_TaxPayHistory::~Tfrm_TaxPayHistory() = default;

// A temporary state object does the copying of the parameter text, so the shared module state is
// not changed by opening the history. The dialog then owns a writable copy, which BtnSkjnClick can
// pass on as the char* that ShowNoticeZlxqgz takes.
void Tfrm_TaxPayHistory::KeepHostArguments(intptr_t appHandle, intptr_t parentWindow, const char* params)
{
    TTaxPayModuleState kept;
    kept.KeepHostArguments(appHandle, parentWindow, params);
    HostAppHandle = appHandle;
    HostParentWindow = parentWindow;
    HostParams = kept.ParamText;
}

// The months are listed by their Chinese text, and ChnTextToYM turns the chosen one back when it
// is searched or printed. A failed read leaves the list as it was.
void Tfrm_TaxPayHistory::LoadMonths()
{
    QStringList months;
    if (!ReadPaymentMonths(Run.Agent, months)) {
        ErrorMsgBox(kDbFailed);
        return;
    }
    CboSbyf->clear();
    for (const QString& month : months)
        CboSbyf->addItem(YMToChnText(month));
    // The accounting month is added when it has no rows yet, so the list holds at least one entry
    // and the last index is valid: two other months read make three entries, and index 2 is
    // selected.
    const QString accounting = YMToChnText(Run.AccountantYM);
    if (CboSbyf->findText(accounting) < 0)
        CboSbyf->addItem(accounting);
    CboSbyf->setCurrentIndex(CboSbyf->count() - 1);
}

// The list and ShownMonth change only together. When the read fails both keep their old values, so
// ShownMonth still names the rows on screen.
bool Tfrm_TaxPayHistory::LoadMonthRows(const QString& month)
{
    QList<TPaymentHistoryRow> rows;
    if (!ReadMonthPaymentRows(Run.Agent, month, rows)) {
        ErrorMsgBox(kDbFailed);
        return false;
    }
    TTreeListModel* m = TLMain->Model();
    m->BeginUpdate();
    m->Clear();
    // A paid line comes with what it was paid with counted as paid and nothing left.
    for (const TPaymentHistoryRow& r : rows) {
        // The nine values follow THistoryColumn, from hcZsxm to hcSksx.
        m->AppendRow({ QStringLiteral("个人所得税"), Zspm->GetMC(r.ZSPM_DM), FormatDateText(r.SKSSQ_S),
            FormatDateText(r.SKSSQ_Z), r.SJYNSE, r.SJYJSE, r.DQJKJE, r.BCJNJE, GetSksxText(r.SKSX.trimmed()) });
    }
    m->EndUpdate();
    // Set for a month without rows too, so that the reload after the payment flow can still find
    // lines added to it.
    ShownMonth = month;
    return true;
}

// An open penalty notice settles the answer before the unpaid tax is looked at. A result other
// than pcFound counts as nothing to pay, and the message is not shown.
bool Tfrm_TaxPayHistory::SomethingToPay() const
{
    QString message;
    if (CheckOpenPenaltyNotice(Run.Agent, TaxPayState().CurrentOrder, message) == pcFound)
        return true;
    return CheckUnpaidTax(Run.Agent, message) == pcFound;
}

void Tfrm_TaxPayHistory::FormShow()
{
    LoadMonths();
    LoadMonthRows(Run.AccountantYM);
    lblAgent->setText(gsCurrentEnterpriseName);
    if (SomethingToPay())
        BtnSkjn->setEnabled(true);
    // Comes after the check above and overrides it: with an empty list the pay button is disabled
    // even when something is open in another month.
    if (TLMain->Model()->RowCount() == 0) {
        BtnSkjn->setEnabled(false);
        BtnPrint->setEnabled(false);
    }
}

void Tfrm_TaxPayHistory::BtnFindClick()
{
    // A text that yields no month ends the search, leaving the list and the buttons untouched.
    const QString month = ChnTextToYM(CboSbyf->currentText());
    if (month.isEmpty())
        return;
    LoadMonthRows(month);
    if (TLMain->Model()->RowCount() == 0) {
        BtnSkjn->setEnabled(false);
        BtnPrint->setEnabled(false);
        return;
    }
    if (SomethingToPay())
        BtnSkjn->setEnabled(true);
    BtnPrint->setEnabled(true);
}

void Tfrm_TaxPayHistory::BtnPrintClick()
{
    // The list is checked first to spare the database read. The print then reads its own data,
    // which can turn out empty by itself and is therefore checked again below.
    if (TLMain->Model()->RowCount() == 0) {
        InfoMsgBox(QStringLiteral("没有数据！"));
        return;
    }
    TReportData data;
    if (!ReadMonthPaymentPrint(Run.Agent, ChnTextToYM(CboSbyf->currentText()), data)) {
        ErrorMsgBox(kDbFailed);
        return;
    }
    if (data.Rows.isEmpty()) {
        InfoMsgBox(QStringLiteral("数据为空！"));
        return;
    }
    // The codes are replaced by texts in the print data only, column by column; a ZSXM_DM of 06,
    // for example, prints as 个人所得税.
    ShowColumnTexts(data,
        { { QStringLiteral("ZSXM_DM"), GetHistoryZsxmText },
            { QStringLiteral("ZSPM_DM"), [this](const QString& v) { return Zspm->GetMC(v); } },
            { QStringLiteral("SKSSQ_S"), FormatDateText }, { QStringLiteral("SKSSQ_Z"), FormatDateText },
            { QStringLiteral("SKSX"), GetSksxText } });
    QString message;
    // The paths are joined without a separator, so gsAppPath has to end with one.
    const bool ok = PrintReport(gsAppPath + QStringLiteral("report/rpt_TaxPayHistory.rav"),
        gsAppPath + QStringLiteral("report/rpt_TaxPayHistory.xml"),
        gsAppPath + QStringLiteral("RarAzuzoziz.ini"), true, false, ModuleAppHandle(), data,
        { QStringLiteral("KJYWRMC=") + lblAgent->text(), QStringLiteral("sbyf=") + CboSbyf->currentText() },
        message);
    // A failure with kReportComponentError gets no message here; the other failures show theirs.
    if (!ok && message != kReportComponentError)
        InfoMsgBox(message);
}

void Tfrm_TaxPayHistory::BtnSkjnClick()
{
    // The entry's result is not used, so the month is read again even when the flow was cancelled
    // or failed.
    ShowNoticeZlxqgz(HostAppHandle, HostParentWindow, HostParams.data());
    // What the flow changed (a fine added, lines paid) shows at once: the month shown is read
    // again, and pay stays possible only while something is left to pay.
    if (ShownMonth.isEmpty() || !LoadMonthRows(ShownMonth))
        return;
    // Both buttons are set either way here, so they can become enabled or disabled. With no rows
    // the database checks of SomethingToPay are skipped.
    const bool rows = TLMain->Model()->RowCount() > 0;
    BtnPrint->setEnabled(rows);
    BtnSkjn->setEnabled(rows && SomethingToPay());
}
