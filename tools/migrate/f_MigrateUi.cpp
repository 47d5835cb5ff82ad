/*
 * Builds the small message dialogs and the light look shared by the forms. Both helpers construct
 * the same dialog, run it modally and turn accept or reject into true or false. Tips are first
 * noted in a process-wide list and may be answered from a script without opening a window, whereas
 * questions go straight to the dialog.
 */
#include "f_MigrateUi.h"

#include "ScriptedAnswers.h"
#include "Tessel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

namespace {
QStringList& shown()
{
    static QStringList list;
    return list;
}
}  // namespace

// Red sits in the lowest byte and blue in the third, the reverse of the usual RGB order; anything
// above bit 23 is dropped. 16446944 is 0xFAF5E0, which gives red 224, green 245, blue 250.
QColor ColorFromTColor(unsigned v) { return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF)); }

void SetFormColor(QWidget* w, unsigned value)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, ColorFromTColor(value));
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

void StyleWhiteButton(TModalSpeedButton* b)
{
    b->SetOwnerDrawn(true);
    b->SetColor(Qt::white);
    b->SetHotTrackColor(ColorFromTColor(16446944));
    b->SetLightColor(ColorFromTColor(16631174));
    b->SetShadowColor(ColorFromTColor(16559174));
    b->SetColorWhenDown(ColorFromTColor(7981700));
    b->setMinimumSize(75, 24);
}

TFrmMessage::TFrmMessage(const QString& text, bool question, QWidget* parent) : QDialog(parent)
{
    setObjectName(question ? QStringLiteral("TForm2") : QStringLiteral("TFrmMessage"));
    setWindowTitle(QStringLiteral("提示"));
    // A question gets no close button in its title bar. Escape still rejects a QDialog, which
    // counts as "否".
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | (question ? Qt::WindowFlags() : Qt::WindowCloseButtonHint));
    SetFormColor(this, 16249057);
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(question ? QStyle::SP_MessageBoxQuestion : QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    auto* label = new QLabel(text, this);
    label->setObjectName(QStringLiteral("lblMsg"));
    label->setWordWrap(true);
    label->setMinimumWidth(260);
    ok_ = new TModalSpeedButton(question ? QStringLiteral("是") : QStringLiteral("确定"), this);
    cancel_ = new TModalSpeedButton(question ? QStringLiteral("否") : QStringLiteral("取消"), this);
    ok_->setObjectName(QStringLiteral("btnOK"));
    cancel_->setObjectName(QStringLiteral("btnCancel"));
    StyleWhiteButton(ok_);
    StyleWhiteButton(cancel_);
    cancel_->setVisible(question);
    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addWidget(label, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(ok_);
    bottom->addWidget(cancel_);
    bottom->addStretch();
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(16, 16, 16, 12);
    lay->addLayout(top);
    lay->addSpacing(12);
    lay->addLayout(bottom);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

bool ShowTip(const QString& text, QWidget* parent)
{
    // Noted before the script is asked, so tips answered without a window are listed too.
    shown() << text;
    // A scripted bool is taken as it is. Otherwise the number 1 or an invalid (empty) variant
    // means accepted, and other values mean cancelled.
    if (auto a = ScriptedAnswers::take(QStringLiteral("MsgBox"), QStringLiteral("提示：") + text))
        return a->typeId() == QMetaType::Bool ? a->toBool() : a->toInt() == 1 || !a->isValid();
    TFrmMessage dlg(text, false, parent);
    return dlg.exec() == QDialog::Accepted;
}

bool ShowQuestion(QWidget* parent, const QString& text)
{
    TFrmMessage dlg(text, true, parent);
    return dlg.exec() == QDialog::Accepted;
}

QStringList TakeShownTips()
{
    QStringList out;
    out.swap(shown());
    return out;
}
