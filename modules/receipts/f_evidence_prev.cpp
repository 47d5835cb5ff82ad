/*
 * Shows one withholding receipt as an HTML page in a modal dialog, where the user can print or
 * void it. ShowReceiptPreview lends the dialog a process whose page is already on disk, loads that
 * page, sets the buttons from the caller's state and runs the dialog. Printing and voiding go
 * through the process, and a success switches the print and void buttons over. The print button's
 * enabled flag therefore holds the receipt's state while the dialog is open, and it is read back
 * into the caller's string at the end.
 */
#include "f_evidence_prev.h"

#include "Tessel.h"
#include "Yarrel.h"
#include "c_tax_print.h"
#include "f_BusinFunc.h"
#include "f_Encoding.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A function-local static is built on first use, so the hook can be set or tested without
// depending on the order in which globals are initialised.
std::function<void(Tfrm_evidence_prev&)>& prevHook()
{
    static std::function<void(Tfrm_evidence_prev&)> hook;
    return hook;
}

const QString kCaption = QStringLiteral("打印代扣代收税款凭证");
const QString kPrintedLabel = QStringLiteral("打印代扣代收税款凭证  (本凭证已经打印)");
const QString kNotPrintedLabel = QStringLiteral("打印代扣代收税款凭证  (本凭证未打印)");

TModalSpeedButton* button(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new TModalSpeedButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

}  // namespace

void SetEvidencePrevHook(std::function<void(Tfrm_evidence_prev&)> hook)
{
    prevHook() = std::move(hook);
}

TReceiptViewer::TReceiptViewer(QWidget* parent) : QTextBrowser(parent)
{
    // With both switches off, a click on a link neither replaces the receipt in the viewer nor
    // opens a browser.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setContextMenuPolicy(Qt::NoContextMenu);
}

// The invalid QVariant gives the document no data for an image or style sheet. The base version is
// not called because it would read local files that the page names.
QVariant TReceiptViewer::loadResource(int type, const QUrl& name)
{
    (void)type;
    (void)name;
    return QVariant();
}

Tfrm_evidence_prev::Tfrm_evidence_prev(QWidget* parent) : Tfrm_CustomDlg(parent)
{
    setObjectName(QStringLiteral("frm_evidence_prev"));
    SetTitles(kCaption, kNotPrintedLabel);
    resize(708, 512);
    // The inherited panel, bevel and close button give way to the tool bar built below, which has
    // its own close button.
    if (pnlTop) pnlTop->setVisible(false);
    if (Bevel1) Bevel1->setVisible(false);
    if (sBtnClose) sBtnClose->setVisible(false);

    ToolBar = new QFrame(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setAutoFillBackground(true);
    auto* tb = new QHBoxLayout(ToolBar);
    tb->setContentsMargins(4, 2, 4, 2);
    btnPrint = button(ToolBar, "btnPrint", QStringLiteral("打印"));
    PrintMenu = new QMenu(btnPrint);
    PrintMenu->setObjectName(QStringLiteral("PrintMenu"));
    NPT = PrintMenu->addAction(QStringLiteral("普通"));
    NPT->setObjectName(QStringLiteral("NPT"));
    NTD = PrintMenu->addAction(QStringLiteral("套打"));
    NTD->setObjectName(QStringLiteral("NTD"));
    btnCancel = button(ToolBar, "btnCancel", QStringLiteral("作废"));
    btnClose = button(ToolBar, "btnClose", QStringLiteral("关闭(&X)"));
    pnlPromt = new QLabel(ToolBar);
    pnlPromt->setObjectName(QStringLiteral("pnlPromt"));
    tb->addWidget(btnPrint);
    tb->addWidget(btnCancel);
    tb->addWidget(btnClose);
    tb->addStretch();
    tb->addWidget(pnlPromt);
    ClientLayout()->addWidget(ToolBar);

    WebMain = new TReceiptViewer(this);
    WebMain->setObjectName(QStringLiteral("WebMain"));
    ClientLayout()->addWidget(WebMain, 1);

    if (gclModuleToolBarColor) {
        SetWidgetBackColor(ToolBar, gclModuleToolBarColor);
        SetWidgetBackColor(pnlPromt, gclModuleToolBarColor);
    }

    connect(btnPrint, &QPushButton::clicked, this, &Tfrm_evidence_prev::btnPrintClick);
    connect(NPT, &QAction::triggered, this, &Tfrm_evidence_prev::NPTClick);
    connect(NTD, &QAction::triggered, this, &Tfrm_evidence_prev::NTDClick);
    connect(btnCancel, &QPushButton::clicked, this, &Tfrm_evidence_prev::btnCancelClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

void Tfrm_evidence_prev::showEvent(QShowEvent* e)
{
    Tfrm_CustomDlg::showEvent(e);
    // The zero timer puts the hook off until showEvent has returned and the event loop runs, so
    // the hook can click buttons or close the dialog. The hook is tested again inside because it
    // may have been cleared in between.
    if (prevHook()) {
        QPointer<Tfrm_evidence_prev> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self && prevHook()) prevHook()(*self);
        });
    }
}

bool Tfrm_evidence_prev::LoadPage(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return false;
    // The bytes are decoded as GBK here, so the file must be written in that encoding.
    WebMain->setHtml(FromGBK(f.readAll()));
    return true;
}

void Tfrm_evidence_prev::ApplyState(const QString& state, int pages)
{
    // Print and void are tested separately: a state that is neither not-printed nor printed leaves
    // both buttons off.
    const bool notPrinted = state == kStateNotPrinted;
    btnPrint->setEnabled(notPrinted);
    btnCancel->setEnabled(state == kStatePrinted);
    lbBusinessName->setText(notPrinted ? kNotPrintedLabel : kPrintedLabel);
    pnlPromt->setText(QStringLiteral("本凭证共分 %1 页打印  ").arg(pages));
}

void Tfrm_evidence_prev::btnPrintClick()
{
    PrintMenu->popup(btnPrint->mapToGlobal(QPoint(0, btnPrint->height())));
}

void Tfrm_evidence_prev::PrintFromPreview(bool plain)
{
    if (!process_) return;
    const QString name = process_->Receipt.XM;
    QString message;
    // -1 matches none of the cases below, so an exception is reported as an unknown cause and does
    // not leave the Qt slot.
    int rc = -1;
    try {
        rc = process_->PrintReceiptSheets(true, message, plain);
    } catch (...) {
        rc = -1;
    }
    switch (rc) {
    // Only code 0 touches the buttons. After a failure or a cancel the receipt can be printed
    // again from the same dialog.
    case 0:
        lbBusinessName->setText(kPrintedLabel);
        btnPrint->setEnabled(false);
        btnCancel->setEnabled(true);
        InfoMsgBox(QStringLiteral("纳税人[") + name + QStringLiteral("]打印凭证成功！"));
        break;
    case 1: InfoMsgBox(QStringLiteral("纳税人[") + name + QStringLiteral("]打印凭证失败：") + message); break;
    case 2:
        InfoMsgBox(QStringLiteral("纳税人[") + name + QStringLiteral("]打印凭证失败：获取凭证数据失败！"));
        break;
    case 3: InfoMsgBox(QStringLiteral("纳税人[") + name + QStringLiteral("]打印凭证失败：用户取消打印！")); break;
    default: InfoMsgBox(QStringLiteral("纳税人[") + name + QStringLiteral("]打印凭证失败：未知原因！")); break;
    }
}

void Tfrm_evidence_prev::btnCancelClick()
{
    if (!process_) return;
    const TSKPZXX& r = process_->Receipt;
    const QString name = r.XM;
    QString message;
    // The key comes from the process's own Receipt, not from the list. On a non-zero result the
    // label and buttons stay as they were.
    if (process_->CancelReceipt(QString::number(r.ZZLX), r.ZZHM, r.FFYFBgn, r.FFYFEnd, message) != 0) {
        InfoMsgBox(QStringLiteral("纳税人[") + name + QStringLiteral("]凭证更新作废状态失败！"));
        return;
    }
    lbBusinessName->setText(kNotPrintedLabel);
    btnPrint->setEnabled(true);
    btnCancel->setEnabled(false);
    InfoMsgBox(QStringLiteral("纳税人[") + name + QStringLiteral("]凭证更新作废状态成功！"));
}

void ShowReceiptPreview(QString& state, TTaxPrintProcess* process)
{
    if (!process) return;
    Tfrm_evidence_prev dlg(QApplication::activeWindow());
    dlg.SetProcess(process);
    // On this early return `state` is untouched, so the caller sees no change.
    if (!QFile::exists(process->HtmlFile()) || !dlg.LoadPage(process->HtmlFile())) {
        InfoMsgBox(QStringLiteral("税款凭证预览出错！"));
        return;
    }
    dlg.ApplyState(state, process->PageCount);
    dlg.exec();
    // A receipt printed here comes back as printed. One printed and then voided has its print
    // button on again and comes back as not printed, the same as it went in.
    state = dlg.btnPrint->isEnabled() ? kStateNotPrinted : kStatePrinted;
}
