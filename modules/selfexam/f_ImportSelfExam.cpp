/*
 * Lets the operator pick a self-examination kind, shows that kind's rows for the month in a grid
 * and passes a chosen file on for import. Each choice replaces report_, which lays out the grid's
 * columns before its rows are queried; the import button goes through the same object and then
 * reloads the rows. Run steers all of this: it decides whether the controls are enabled, which
 * month is shown and where the import writes, so it is taken afresh before it is used. codes_ and
 * business_ are handed to each new report and must be ready before the first one is made.
 */
#include "f_ImportSelfExam.h"

#include "Kestrine.h"
#include "Yarrel.h"
#include "ModuleGlue.h"
#include "Palvere.h"
#include "Tessel.h"
#include "TesselTreeList.h"
#include "c_business_mgr.h"
#include "f_BusinFunc.h"
#include "f_income_data.h"
#include "IncomeUiHelpers.h"
#include "f_DateUtils.h"

#include <QAction>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QToolBar>

namespace {

QString S(const char* t)
{
    return QString::fromUtf8(t);
}

// Turns null by itself once the page is deleted, so the entry function can tell a closed page from
// an open one without a dangling pointer.
QPointer<TfrmImportSelfExam> gPage;

}  // namespace

TfrmImportSelfExam::TfrmImportSelfExam(const TRunState& run, QWidget* parent) : Tfrm_Custom(parent)
{
    Run = run;
    setObjectName(QStringLiteral("frmImportSelfExam"));
    if (QToolBar* bar = ModuleToolbar()) {
        ToolButton1 = bar->addAction(S("关闭(&X)"));
        ToolButton1->setObjectName(QStringLiteral("ToolButton1"));
        connect(ToolButton1, &QAction::triggered, this, [this] { CloseModuleForm(this); });
    }
    pnlInfo = new QWidget(this);
    pnlInfo->setObjectName(QStringLiteral("pnlInfo"));
    pnlInfo->setFixedHeight(71);
    pnlInfo->setAutoFillBackground(true);
    auto* row = new QHBoxLayout(pnlInfo);
    auto* mark = new QLabel(pnlInfo);
    mark->setObjectName(QStringLiteral("imgTitleDQ"));
    mark->setFixedSize(12, 12);
    mark->setStyleSheet(QStringLiteral("background:#3a6ea5;border-radius:2px;"));
    row->addWidget(mark);
    lblSdyf = new QLabel(pnlInfo);
    lblSdyf->setObjectName(QStringLiteral("lblSdyf"));
    row->addWidget(lblSdyf);
    row->addSpacing(40);
    auto* label = new QLabel(S("导入类型："), pnlInfo);
    label->setObjectName(QStringLiteral("Label1"));
    row->addWidget(label);
    cbxImportType = new TTesselComboBox(pnlInfo);
    cbxImportType->setObjectName(QStringLiteral("cbxImportType"));
    cbxImportType->setEditable(false);
    cbxImportType->setFixedWidth(173);
    cbxImportType->installEventFilter(this);
    row->addWidget(cbxImportType);
    btnImpt = new TModalSpeedButton(pnlInfo);
    btnImpt->setObjectName(QStringLiteral("btnImpt"));
    btnImpt->setText(S("导入"));
    row->addWidget(btnImpt);
    row->addStretch(1);
    PageLayout()->addWidget(pnlInfo);

    TLMain = new TTreeListGrid(this);
    TLMain->setObjectName(QStringLiteral("TLMain"));
    TLMain->setRootIsDecorated(false);
    TLMain->SetMultiSelect(true);
    // The wage kinds' identity columns stay at the left; the footer row carries the sums and
    // the row count under their columns.
    TLMain->SetFrozenBand(true);
    TLMain->SetFooterVisible(true);
    PageLayout()->addWidget(TLMain, 1);

    codes_.LoadAll(Run.Agent);
    business_ = std::make_unique<TIncomeBusiness>(Run.Agent, Run.SDYF, Run.SDYF, Run);
    // The activated signal comes only from a choice by the user, so refilling the list in code
    // loads nothing; PageShown therefore calls the handler itself.
    connect(cbxImportType, &QComboBox::activated, this, [this](int) { cbxImportTypeChange(); });
    connect(btnImpt, &QPushButton::clicked, this, &TfrmImportSelfExam::btnImptClick);
    SetXPControls();
}

TfrmImportSelfExam::~TfrmImportSelfExam() = default;

void TfrmImportSelfExam::SetXPControls()
{
    Tfrm_Custom::SetXPControls();
    if (TLMain) TLMain->SetHeaderColor(QColor(gclModuleToolBarColor));
    if (pnlInfo) {
        // The window colour is painted only because the constructor switched on autoFillBackground
        // for this panel.
        QPalette pal = pnlInfo->palette();
        pal.setColor(QPalette::Window, QColor(gclModuleBackColor));
        pnlInfo->setPalette(pal);
    }
}

bool TfrmImportSelfExam::eventFilter(QObject* o, QEvent* e)
{
    // The backspace key never clears the kind list.
    if (o == cbxImportType && e->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(e)->key() == Qt::Key_Backspace)
        return true;
    return Tfrm_Custom::eventFilter(o, e);
}

void TfrmImportSelfExam::showEvent(QShowEvent* e)
{
    Tfrm_Custom::showEvent(e);
    Run = TRunState::Current();   // the run the page is shown in
    PageShown();
}

// The argument is not used; the page is rebuilt from the Run member.
void TfrmImportSelfExam::RunChanged(const TRunState&)
{
    PageShown();
}

// The list is filled first because cbxImportTypeChange reads its current index. Refilling puts the
// choice back to the first kind, so a kind picked earlier is not kept when the page is shown
// again.
void TfrmImportSelfExam::PageShown()
{
    FillImportTypes();
    ShowSelfExamMonth();
    if (Run.CBBZ == 2) cbxImportTypeChange();
}

void TfrmImportSelfExam::FillImportTypes()
{
    cbxImportType->clear();
    // The table name travels as the item's data and is the key by which CreateSelfExamReport finds
    // the kind; the caption is only for display.
    for (const TSelfExamKind& k : SelfExamKinds()) cbxImportType->addItem(k.Caption, k.Table);
    cbxImportType->setCurrentIndex(0);
}

void TfrmImportSelfExam::ShowSelfExamMonth()
{
    const bool selfCheck = Run.CBBZ == 2;
    cbxImportType->setEnabled(selfCheck);
    btnImpt->setEnabled(selfCheck);
    lblSdyf->setText(selfCheck ? S("自查所得月份") + YMToChnText(Run.SDYF) : S("自查所得月份--"));
}

void TfrmImportSelfExam::cbxImportTypeChange()
{
    report_.reset();
    const int i = cbxImportType->currentIndex();
    if (i < 0) return;
    report_.reset(CreateSelfExamReport(cbxImportType->itemData(i).toString(), codes_, *business_));
    if (!report_) return;
    // This also gives the report its grid. RefreshSelfExamData returns at once for a report
    // without one, so the two calls must stay in this order.
    report_->ApplyColumns(TLMain);
    RefreshSelfExamData(report_.get(), Run);
}

void TfrmImportSelfExam::btnImptClick()
{
    Run = TRunState::Current();   // the run the import starts in
    // The years are compared as four-digit texts. With AccountantYM "202405", an SDYF of "202403"
    // gives "2024" against "2024" and is refused, while "202312" gives "2023" and passes.
    if (report_ && report_->FCaption == S("全年一次性奖金收入") && Run.SDYF.left(4) >= Run.AccountantYM.left(4)) {
        InfoMsgBox(S("不允许自查本年的全年一次性奖金！"));
        return;
    }
    const QString file = ChooseOpenFile(this, GetImportFileFilter(), gsAppPath);
    if (file.isEmpty()) return;
    if (!QFileInfo::exists(file)) {
        InfoMsgBox(S("系统没有找到可以导入的文件，请检查！"));
        return;
    }
    const QString ext = QFileInfo(file).suffix().toLower();
    // Workbooks of both kinds are read directly, so .xlsx passes with .xls.
    if (ext != QLatin1String("txt") && ext != QLatin1String("xls") && ext != QLatin1String("xlsx")) {
        InfoMsgBox(S("您指定的导入文件类型不符合要求，目前系统支持两种格式[*.txt、*.xls]！"));
        return;
    }
    if (!report_) {
        ErrorMsgBox(S("导入失败！"));
        return;
    }
    report_->ImportFromFile(file, Run);
    // The rows are read again whatever ImportFromFile returned, so the grid shows what the tables
    // hold after a partial import too.
    RefreshSelfExamData(report_.get(), Run);
}

// The host calls this through a C interface, so no exception may leave it; each one becomes the
// result 0.
int ShowImportSelfExamProc(intptr_t appHandle, intptr_t parentWindow, char* params)
{
    try {
        if (GetMainFrameInfo()->Version.contains(QStringLiteral("1.1"))) SendMainFrameCopyData(1316, QString());
        SetModuleAppHandle(appHandle);
        // One page at a time: a second call shows the open page again.
        if (gPage.isNull()) {
            gPage = new TfrmImportSelfExam(TRunState::Current());
            // Closing deletes the page, which clears gPage and lets the next call build a new one.
            gPage->setAttribute(Qt::WA_DeleteOnClose);
        }
        ShowFormInMainFrame(parentWindow, gPage.data(), params ? QString::fromUtf8(params) : QString());
        return 1;
    } catch (...) {
        return 0;
    }
}
