/*
 * Builds the common frame of the modal dialogs: a coloured title panel, an area for the derived
 * dialog's controls, a line and a button row. The constructor lays this out, then reads the host
 * context, registers the window and applies the host's look. Registration and the input-method
 * hook run again on each show, when the derived dialog is complete. Window messages other than the
 * colour change go on to HandleDialogMessage.
 */
#include "f_CustomDlg.h"

#include "Kestrine.h"
#include "ModuleGlue.h"
#include "Tessel.h"
#include "Yarrel.h"
#include "f_CustomForm.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

Tfrm_CustomDlg::Tfrm_CustomDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frm_CustomDlg"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(491, 312);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 8);
    root->setSpacing(6);

    pnlTop = new QFrame(this);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    pnlTop->setFixedHeight(37);
    pnlTop->setAutoFillBackground(true);
    // 8375432 is 0x7FCC88 with blue in the high byte, which gives red 0x88, green 0xCC and blue
    // 0x7F here.
    SetWidgetBackColor(pnlTop, qRgb(0x88, 0xCC, 0x7F));  // 8375432 until the host colours it
    auto* topLay = new QHBoxLayout(pnlTop);
    topLay->setContentsMargins(15, 0, 15, 0);
    lbBusinessName = new QLabel(QStringLiteral("模块名称"), pnlTop);
    lbBusinessName->setObjectName(QStringLiteral("lbBusinessName"));
    QFont tf = lbBusinessName->font();
    tf.setPointSize(12);
    lbBusinessName->setFont(tf);
    lbBusinessName->setStyleSheet(QStringLiteral("color: white;"));
    topLay->addWidget(lbBusinessName);
    topLay->addStretch();
    root->addWidget(pnlTop);

    client_ = new QVBoxLayout;
    client_->setContentsMargins(12, 0, 12, 0);
    // Stretch 1 gives this area the spare height when the dialog grows.
    root->addLayout(client_, 1);

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    root->addWidget(Bevel1);

    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(12, 0, 12, 0);
    ORVEX = new QLabel(QStringLiteral("ORVEX"), this);
    ORVEX->setObjectName(QStringLiteral("ORVEX"));
    ORVEX->setVisible(false);
    ORVEX->setEnabled(false);
    bottom->addWidget(ORVEX);
    bottom->addStretch();
    sBtnClose = new TModalSpeedButton(QStringLiteral("关闭"), this);
    sBtnClose->setObjectName(QStringLiteral("sBtnClose"));
    sBtnClose->setFixedSize(67, 22);
    // Otherwise Enter could press this button and reject the dialog.
    sBtnClose->setAutoDefault(false);
    connect(sBtnClose, &QPushButton::clicked, this, &QDialog::reject);
    bottom->addWidget(sBtnClose);
    root->addLayout(bottom);
    buttons_ = bottom;

    ReadHostContext();
    RegisterUnderClassName(this);
    // While this constructor runs, an override in a derived dialog cannot be reached. The
    // qualified call makes that plain; a derived dialog has to apply its own additions itself.
    Tfrm_CustomDlg::SetXPControls();
}

Tfrm_CustomDlg::~Tfrm_CustomDlg() = default;

QLayout* Tfrm_CustomDlg::ButtonLayout() const { return buttons_; }

// Asks for the registration again instead of keeping a handle in the dialog.
intptr_t Tfrm_CustomDlg::Handle() { return RegisterUnderClassName(this); }

void Tfrm_CustomDlg::SetXPControls() { ApplyHostLook(this, pnlTop, gclTopBarColor); }

void Tfrm_CustomDlg::SetTitles(const QString& caption, const QString& businessName)
{
    setWindowTitle(caption);
    lbBusinessName->setText(businessName);
}

void Tfrm_CustomDlg::HandleWinMessage(TWinMessage& msg)
{
    if (msg.msg == WEXO_MSG_APPLYCOLORS) {
        msg.handled = true;
        SetXPControls();
        // Catches edits added since the last pass; those hooked before carry a mark and are
        // skipped.
        HookFormInputMethod(this);
        return;
    }
    HandleDialogMessage(msg);
}

void Tfrm_CustomDlg::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F1) {
        SendMainFrameMsg(WEXO_MSG_HELP);
        e->accept();
        return;
    }
    // The remaining keys need the QDialog handling, such as Escape, which rejects the dialog.
    QDialog::keyPressEvent(e);
}

void Tfrm_CustomDlg::showEvent(QShowEvent* e)
{
    // During construction the object's class was still Tfrm_CustomDlg; by now the name of the most
    // derived class is available.
    RegisterUnderClassName(this);
    HookFormInputMethod(this);
    QDialog::showEvent(e);
}
