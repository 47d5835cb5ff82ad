/*
 * Lists the agent's payable rows and takes them through two exchanges, first the late-fee
 * computation and then the payment. FormShow fills the account lists and the rows, and a
 * successful exchange reads the rows again from the database. The pay button starts disabled, and
 * only UpdatePayButton, called after a successful computation, can enable it. Both exchanges
 * report through the same ExchangeSucceeded, MessageLines and LastResultText, so these describe
 * the latest one only.
 */
#include "f_TaxPayForm.h"

#include "ModuleGlue.h"
#include "Morvid.h"
#include "Palvere.h"
#include "Tessel.h"
#include "c_bmzd_mgr.h"
#include "c_taxpay_rules.h"
#include "f_TaxPayList.h"
#include "f_TaxPayState.h"
#include "f_TaxPayText.h"

#include "f_TaxPay.h" // the exchange side of the payment (Morvid)

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

Tfrm_TaxPay::Tfrm_TaxPay(QWidget* parent)
    : Tfrm_CustomDlg(parent), Agent(TRunState::Current().Agent)
{
    setObjectName(QStringLiteral("frm_TaxPay"));
    SetTitles(QStringLiteral("税款缴纳"), QStringLiteral("税款缴纳"));
    pnlTop->setVisible(false);
    resize(960, 460);

    // The columns are added in the order of TTaxPayColumn, because the footer, the amount format
    // and the sorting address them by those positions. A column added or moved here needs the same
    // change in the enum and in the values of LoadPaymentRows.
    TLMain = new TTreeListGrid(this);
    TLMain->setObjectName(QStringLiteral("TLMain"));
    AddListColumn(TLMain, QStringLiteral("TLColumnXH"), QStringLiteral("序号"), 75, TColumnKind::Integer);
    AddListColumn(
        TLMain, QStringLiteral("TLColumnSBBH"), QStringLiteral("申报表号"), 90, TColumnKind::Text, false);
    AddListColumn(TLMain, QStringLiteral("TLColumnZSXM"), QStringLiteral("征收项目"), 90);
    AddListColumn(TLMain, QStringLiteral("TLColumnZSPM"), QStringLiteral("征收品目"), 130);
    AddListColumn(TLMain, QStringLiteral("TLColumnSKSSQS"), QStringLiteral("所属时间起"), 85);
    AddListColumn(TLMain, QStringLiteral("TLColumnSKSSQZ"), QStringLiteral("所属时间止"), 85);
    AddListColumn(TLMain, QStringLiteral("TLColumnZNTS"), QStringLiteral("滞纳天数"), 65);
    AddListColumn(
        TLMain, QStringLiteral("TLColumnSJYNSE"), QStringLiteral("实际应纳税额"), 95, TColumnKind::Number);
    AddListColumn(
        TLMain, QStringLiteral("TLColumnSJYJSE"), QStringLiteral("实际已缴税额"), 95, TColumnKind::Number);
    AddListColumn(
        TLMain, QStringLiteral("TLColumnDQJKJE"), QStringLiteral("当前缴款金额"), 95, TColumnKind::Number);
    AddListColumn(
        TLMain, QStringLiteral("TLColumnBCJNJE"), QStringLiteral("本次缴纳金额"), 95, TColumnKind::Number);
    AddListColumn(
        TLMain, QStringLiteral("TLColumnJKQX"), QStringLiteral("缴款限期"), 85, TColumnKind::Text, false);
    AddListColumn(TLMain, QStringLiteral("TLColumnJKZT"), QString(), 20, TColumnKind::Text, false);
    // The footer row: the number of rows under 序号, the sum to pay under its column.
    TLMain->SetFooterVisible(true);
    SetFooterCount(TLMain->Model()->ColumnRef(tpcXh), QStringLiteral("合计：%1 条"));
    SetFooterSum(TLMain->Model()->ColumnRef(tpcBcjnje));
    ShowAsAmounts(TLMain, { tpcSjynse, tpcSjyjse, tpcDqjkje, tpcBcjnje });
    SetupDialogList(TLMain, true);
    TLMain->sortByColumn(tpcZsxm, Qt::AscendingOrder);
    ClientLayout()->addWidget(TLMain, 1);

    // The payment method and tax account lists take no part in the payment; they stay out of view.
    pnlAccounts = new QWidget(this);
    pnlAccounts->setObjectName(QStringLiteral("pnlAccounts"));
    auto* acc = new QHBoxLayout(pnlAccounts);
    acc->addWidget(new QLabel(QStringLiteral("缴款方式："), pnlAccounts));
    CboJkfs = new QComboBox(pnlAccounts);
    CboJkfs->setObjectName(QStringLiteral("CboJkfs"));
    acc->addWidget(CboJkfs);
    acc->addWidget(new QLabel(QStringLiteral("纳税帐户："), pnlAccounts));
    CboNszh = new QComboBox(pnlAccounts);
    CboNszh->setObjectName(QStringLiteral("CboNszh"));
    acc->addWidget(CboNszh);
    DiscardBackspace(CboJkfs);
    DiscardBackspace(CboNszh);
    pnlAccounts->setVisible(false);
    ClientLayout()->addWidget(pnlAccounts);

    BtnJs = new TModalSpeedButton(QStringLiteral("计算"), this);
    BtnJs->setObjectName(QStringLiteral("BtnJs"));
    BtnSkjn = new TModalSpeedButton(QStringLiteral("税款缴纳"), this);
    BtnSkjn->setObjectName(QStringLiteral("BtnSkjn"));
    for (TModalSpeedButton* b : { BtnJs, BtnSkjn }) {
        b->setFixedSize(80, 22);
        b->setAutoDefault(false);
    }
    // Inserting at count() - 1 keeps the layout's last item last: with one item X the row becomes
    // BtnJs, X and then BtnJs, BtnSkjn, X. The cast is unchecked, so ButtonLayout() has to be a
    // QHBoxLayout.
    auto* buttons = static_cast<QHBoxLayout*>(ButtonLayout());
    buttons->insertWidget(buttons->count() - 1, BtnJs);
    buttons->insertWidget(buttons->count() - 1, BtnSkjn);
    BtnJs->setEnabled(true);
    BtnSkjn->setEnabled(false);
    connect(BtnJs, &QPushButton::clicked, this, &Tfrm_TaxPay::BtnJsClick);
    connect(BtnSkjn, &QPushButton::clicked, this, &Tfrm_TaxPay::BtnSkjnClick);

    // LoadPaymentRows uses this table without a null check, so it is made here, before FormShow
    // can run.
    Zspm = std::make_unique<TBMZDZSPM>(Agent);
}

// Defined here and not in the header, where TBMZDZSPM is only forward-declared: unique_ptr needs
// the complete type to delete it.
Tfrm_TaxPay::~Tfrm_TaxPay() = default;

// The operator check only takes buttons away. With BtnJs disabled no computation can be started
// from the dialog, so the pay button cannot become enabled either.
void Tfrm_TaxPay::FormShow()
{
    LoadAccounts();
    LoadPaymentRows();
    if (!IsOperatorAllowed()) {
        BtnJs->setEnabled(false);
        BtnSkjn->setEnabled(false);
    }
}

// Each combo box is cleared only after its read succeeded, so a failed read leaves its old items.
// If the payment methods fail, the tax accounts are not read at all.
void Tfrm_TaxPay::LoadAccounts()
{
    QStringList methods;
    if (!ReadPaymentMethods(Agent, methods)) {
        ErrorMsgBox(QStringLiteral("初始化缴款方式出错！"));
        return;
    }
    CboJkfs->clear();
    CboJkfs->addItems(methods);
    QList<TTaxAccount> accounts;
    if (!ReadTaxAccounts(Agent, accounts)) {
        ErrorMsgBox(QStringLiteral("初始化纳税帐户出错！"));
        return;
    }
    CboNszh->clear();
    // The user sees the bank followed by the code, as in A【123】 for bank A and code 123, while the
    // bare code is kept as the item's data.
    for (const TTaxAccount& a : accounts)
        CboNszh->addItem(a.Bank + QStringLiteral("【") + a.Code + QStringLiteral("】"), a.Code);
    if (CboJkfs->count() > 0)
        CboJkfs->setCurrentIndex(0);
    if (CboNszh->count() > 0)
        CboNszh->setCurrentIndex(0);
}

// The rows are read completely before the list is cleared, so a failed read returns false with the
// old rows still shown. An agent with nothing to pay is a success: the result is true and the list
// is empty.
bool Tfrm_TaxPay::LoadPaymentRows()
{
    QList<TJkmxRow> rows;
    QString message;
    if (!ReadPayableRows(Agent, rows, message)) {
        ErrorMsgBox(QStringLiteral("初始化缴款明细出错！"));
        return false;
    }
    TTreeListModel* m = TLMain->Model();
    m->BeginUpdate();
    m->Clear();
    int n = 0;
    for (const TJkmxRow& r : rows) {
        // The thirteen values stand in TTaxPayColumn order, from tpcXh to tpcJkzt. The number is
        // raised before use, so the first row read gets 1.
        m->AppendRow({ ++n, r.SBBH, QStringLiteral("个人所得税"), Zspm->GetMC(r.ZSPM_DM),
            FormatDateText(r.SKSSQ_S), FormatDateText(r.SKSSQ_Z), QString::number(r.ZNTS), r.SJYNSE, r.SJYJSE,
            r.DQJKJE, r.BCJNJE, FormatDateText(r.JKQX), QString::number(r.JKZT) });
    }
    m->EndUpdate();
    // This step only disables. A list with rows does not enable either button, so a reload alone
    // never makes paying possible.
    if (m->RowCount() == 0) {
        BtnJs->setEnabled(false);
        BtnSkjn->setEnabled(false);
    }
    return true;
}

// When the late-fee check itself fails, the button keeps the state it had; otherwise it is enabled
// exactly when no row blocks.
void Tfrm_TaxPay::UpdatePayButton()
{
    bool blocked = false;
    QString message;
    if (!HasBlockingLateFee(Agent, blocked, message)) {
        ErrorMsgBox(QStringLiteral("执行数据库操作失败！"));
        return;
    }
    BtnSkjn->setEnabled(!blocked);
}

void Tfrm_TaxPay::BtnJsClick()
{
    // The run state is taken at the click and handed through to HttpCom. The rows are reloaded
    // only on success, so after a failed exchange the list and the pay button stay unchanged.
    RunDialogExchange(
        TRunState::Current(), QStringLiteral("获取滞纳金"),
        [](const TRunState& run, QString& message) { return HttpCom(caDownLoadZNJ, message, QString(), QString(), run); },
        ExchangeSucceeded, MessageLines, &LastResultText);
    if (ExchangeSucceeded) {
        LoadPaymentRows();
        UpdatePayButton();
    }
}

void Tfrm_TaxPay::BtnSkjnClick()
{
    // The computed late-fee rows go in the same transaction as the payment's store; a row that
    // cannot be deleted stops the payment before anything is sent.
    RunDialogExchange(
        TRunState::Current(), QStringLiteral("税款缴纳"),
        [](const TRunState& run, QString& message) { return PayWithLateFeeCleared(message, run); },
        ExchangeSucceeded, MessageLines, &LastResultText);
    if (ExchangeSucceeded) {
        LoadPaymentRows();
        if (TLMain->Model()->RowCount() == 0)
            BtnJs->setEnabled(false);
        // an open 申报与反馈 shows the tax paid now
        PostDeclarePageReload();
    }
    // Placed after the success branch so that a failed payment disables the button as well;
    // another try needs a new successful computation first.
    BtnSkjn->setEnabled(false);
}
