/*
 * Builds and runs the modal message box and turns the way it ended into a button number. MsgDlg is
 * the entry: it takes a scripted answer if there is one, and otherwise constructs the dialog,
 * calls Prepare, runs exec and reads ResultNumber. Prepare stores the type and texts and lets
 * arrange size the form to the label and pick the buttons. A button click goes through press,
 * which records the number and accepts; any ending without accept counts as 3.
 */
#include "f_MsgDlgBox.h"

#include "ScriptedAnswers.h"
#include "Tessel.h"
#include "Yarrel.h"

#include <QApplication>
#include <QFont>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QTextEdit>

#include <algorithm>

namespace Message {

namespace {
constexpr int kDesignWidth = 292;
// Height with the detail panel open; with the panel hidden the form is 249 - 150 = 99 high.
constexpr int kDesignHeight = 249;
constexpr int kDetailHeight = 150;
constexpr int kButtonWidth = 67;

// These types use only the centre button, whose own number is 2, so their result has to be
// translated to 1.
bool oneButton(TMsgType t)
{
    return t == mtInfo || t == mtError || t == mtWarning;
}
}  // namespace

// The caption is also part of the text MsgDlg passes to ScriptedAnswers, so changing it changes
// the recorded questions too.
QString MsgTypeCaption(TMsgType t)
{
    switch (t) {
    case mtInfo:
        return QStringLiteral("提示信息");
    case mtError:
        return QStringLiteral("错误信息");
    case mtWarning:
        return QStringLiteral("警告信息");
    default:
        return QStringLiteral("确认信息");
    }
}

Tfrm_MsgDlg::Tfrm_MsgDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Tfrm_MsgDlg"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    QFont f(QStringLiteral("宋体"));
    f.setPointSize(9);
    setFont(f);
    setFixedSize(kDesignWidth, kDesignHeight);

    pnlMsg_ = new QFrame(this);
    pnlMsg_->setObjectName(QStringLiteral("pnlMsg"));
    pnlMsg_->setGeometry(0, 10, kDesignWidth, 50);
    auto* iconPanel = new QFrame(pnlMsg_);
    iconPanel->setGeometry(8, 0, 47, 38);
    // The order must match the icon index computed in arrange: info, error, warning, question.
    const QStyle::StandardPixmap pix[4] = {QStyle::SP_MessageBoxInformation, QStyle::SP_MessageBoxCritical,
                                           QStyle::SP_MessageBoxWarning, QStyle::SP_MessageBoxQuestion};
    const char* iconNames[4] = {"imgInfo", "imgError", "imgWarning", "imgQuestion"};
    for (int i = 0; i < 4; ++i) {
        icons_[i] = new QLabel(iconPanel);
        icons_[i]->setObjectName(QString::fromLatin1(iconNames[i]));
        icons_[i]->setGeometry(8, 3, 32, 32);
        icons_[i]->setPixmap(style()->standardIcon(pix[i]).pixmap(32, 32));
        icons_[i]->hide();
    }
    lblMsg_ = new QLabel(pnlMsg_);
    lblMsg_->setObjectName(QStringLiteral("lblMsg"));
    lblMsg_->move(62, 11);
    // Plain text keeps a message that looks like markup from being rendered as rich text.
    lblMsg_->setTextFormat(Qt::PlainText);

    pnlButtons_ = new QFrame(this);
    pnlButtons_->setObjectName(QStringLiteral("pnlButtons"));
    pnlButtons_->setGeometry(0, 60, kDesignWidth, 40);
    // Buttons start hidden at x = 0; arrange gives them their position and shows the ones the type
    // needs.
    auto mk = [this](const char* name, int width, int top) {
        auto* b = new TModalSpeedButton(pnlButtons_);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(0, top, width, 22);
        b->hide();
        return b;
    };
    sBtnLeft_ = mk("sBtnLeft", kButtonWidth, 11);
    sBtnCenter_ = mk("sBtnCenter", kButtonWidth, 11);
    sBtnRight_ = mk("sBtnRight", kButtonWidth, 11);
    sBtnDetail_ = mk("sBtnDetail", 80, 10);
    connect(sBtnLeft_, &QPushButton::clicked, this, [this]() { press(1); });
    connect(sBtnCenter_, &QPushButton::clicked, this, [this]() { press(2); });
    connect(sBtnRight_, &QPushButton::clicked, this, [this]() { press(3); });
    connect(sBtnDetail_, &QPushButton::clicked, this, &Tfrm_MsgDlg::toggleDetail);

    pnlDetail_ = new QFrame(this);
    pnlDetail_->setObjectName(QStringLiteral("pnlDetail"));
    pnlDetail_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pnlDetail_->setGeometry(0, 100, kDesignWidth, kDetailHeight);
    auto* header = new QLabel(QStringLiteral(" 详细信息"), pnlDetail_);
    header->setGeometry(2, 2, kDesignWidth - 4, 20);
    moInfo_ = new QTextEdit(pnlDetail_);
    moInfo_->setObjectName(QStringLiteral("moInfo"));
    moInfo_->setReadOnly(true);
    moInfo_->setLineWrapMode(QTextEdit::NoWrap);
    moInfo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    moInfo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    moInfo_->setStyleSheet(QStringLiteral("background:white;"));
    moInfo_->setGeometry(2, 22, kDesignWidth - 4, kDetailHeight - 24);
    pnlDetail_->hide();

    // Creation: frame colour, skin.
    SetWidgetBackColor(this, gclFrameBackColor);
    SetSkinSchemeCtrls(this);
    moInfo_->clear();
}

void Tfrm_MsgDlg::Prepare(TMsgType type, const QString& text, const QString& detail)
{
    type_ = type;
    // Same number as for a closed box, so no earlier press can carry over.
    pressed_ = 3;
    lblMsg_->setText(text + QStringLiteral("  "));
    // arrange reads the label's size, so the label must be fitted to the new text first.
    lblMsg_->adjustSize();
    // A detail of blanks only counts as none, but a real detail is shown untrimmed.
    hasDetail_ = !detail.trimmed().isEmpty();
    if (hasDetail_)
        moInfo_->setPlainText(detail);
    else
        moInfo_->clear();
    arrange();
}

// Starts from the current size, which the constructor set with the detail panel's height included;
// that height is taken off near the end.
void Tfrm_MsgDlg::arrange()
{
    // Size to the label.
    int w = width(), h = height();
    // The message panel is 50 high. A label 60 high at y = 11 needs 81, so panel and form both
    // grow by 31.
    const int need = lblMsg_->y() + lblMsg_->height() + 10;
    if (need > 50) {
        pnlMsg_->resize(pnlMsg_->width(), pnlMsg_->height() + need - 50);
        h += need - 50;
    }
    // A label at x = 62 that is 300 wide ends at 362, so the form grows by 82 to 374.
    if (lblMsg_->x() + lblMsg_->width() + 20 > 300)
        w += lblMsg_->x() + lblMsg_->width() - 280;
    setFixedSize(w, h);
    pnlMsg_->resize(w, pnlMsg_->height());
    // QRect::bottom() is top + height - 1, hence the + 1: a panel at y = 10 with height 50 has
    // bottom 59 and the buttons start at 60.
    pnlButtons_->setGeometry(0, pnlMsg_->geometry().bottom() + 1, w, 40);
    pnlDetail_->setGeometry(0, pnlButtons_->geometry().bottom() + 1, w, kDetailHeight);

    const int W = w;
    const int centre = (W - kButtonWidth) / 2;
    setWindowTitle(MsgTypeCaption(type_));
    const int icon = type_ == mtInfo ? 0 : type_ == mtError ? 1 : type_ == mtWarning ? 2 : 3;
    for (int i = 0; i < 4; ++i)
        icons_[i]->setVisible(i == icon);
    auto place = [](TModalSpeedButton* b, const QString& caption, int left) {
        b->setText(caption);
        b->move(left, b->y());
        b->show();
    };
    sBtnLeft_->hide();
    sBtnCenter_->hide();
    sBtnRight_->hide();
    switch (type_) {
    case mtInfo:
    case mtError:
    case mtWarning:
        place(sBtnCenter_, QStringLiteral("确定(&O)"), centre);
        break;
    case mtConfirmA:
        // At the design width the left button lands at 146 - 67 - 5 = 74 and the right one at 74 +
        // 67 + 15 = 156.
        place(sBtnLeft_, QStringLiteral("确定(&O)"), W / 2 - kButtonWidth - 5);
        place(sBtnRight_, QStringLiteral("取消"), sBtnLeft_->x() + kButtonWidth + 15);
        break;
    case mtConfirmB:
        // At the design width the centre button is at 112, the left one at 35 and the right one at
        // 189, with gaps of 10.
        place(sBtnCenter_, QStringLiteral("否(&N)"), centre);
        place(sBtnLeft_, QStringLiteral("是(&Y)"), centre - 10 - kButtonWidth);
        place(sBtnRight_, QStringLiteral("取消"), centre + kButtonWidth + 10);
        break;
    case mtConfirmC:
        place(sBtnLeft_, QStringLiteral("是(&Y)"), W / 2 - kButtonWidth - 5);
        // "No" sits on the right button, so it gives 3, the same as closing the box.
        place(sBtnRight_, QStringLiteral("否(&N)"), sBtnLeft_->x() + kButtonWidth + 15);
        break;
    }
    sBtnDetail_->setVisible(hasDetail_);
    if (hasDetail_) {
        sBtnDetail_->setText(QStringLiteral("显示详细信息"));
        // the caption is never cut: the button takes the width its text needs
        sBtnDetail_->resize(std::max(80, sBtnDetail_->sizeHint().width()), sBtnDetail_->height());
        // In a one-button box the button moves left to make room: 74 for it and 156 for the detail
        // button at the design width.
        sBtnCenter_->move(W / 2 - kButtonWidth - 5, sBtnCenter_->y());
        sBtnDetail_->move(sBtnCenter_->x() + kButtonWidth + 15, sBtnDetail_->y());
    } else if (sBtnCenter_->isVisibleTo(this)) {
        sBtnCenter_->move(centre, sBtnCenter_->y());
    }
    pnlDetail_->hide();
    setFormHeight(false);
    // Centring uses rect(), so it has to follow the final height change.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// The change is relative, which keeps any growth made for a tall label. Calls must therefore
// alternate between showing and hiding.
void Tfrm_MsgDlg::setFormHeight(bool detailShown)
{
    setFixedSize(width(), height() + (detailShown ? kDetailHeight : -kDetailHeight));
}

bool Tfrm_MsgDlg::DetailShown() const
{
    // isVisibleTo reports the panel's own state even while the dialog itself is not on screen.
    return pnlDetail_->isVisibleTo(this);
}

void Tfrm_MsgDlg::toggleDetail()
{
    const bool show = !DetailShown();
    pnlDetail_->setVisible(show);
    sBtnDetail_->setText(show ? QStringLiteral("隐藏详细信息") : QStringLiteral("显示详细信息"));
    setFormHeight(show);
}

void Tfrm_MsgDlg::press(int number)
{
    // Stored before accept() ends exec, so ResultNumber finds it.
    pressed_ = number;
    accept();
}

void Tfrm_MsgDlg::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(e);
}

int Tfrm_MsgDlg::ResultNumber() const
{
    // Also covers the one-button types: closing an info box gives 3, not 1.
    if (result() != QDialog::Accepted)
        return 3;
    return oneButton(type_) ? 1 : pressed_;
}

int MsgDlg(TMsgType type, const QString& text, const QString& detail)
{
    if (auto answer = ScriptedAnswers::take(QStringLiteral("MsgBox"), MsgTypeCaption(type) + QStringLiteral("：") + text)) {
        bool ok = false;
        const int n = answer->toInt(&ok);
        // An invalid, non-integer or out-of-range answer is treated as closing the box.
        if (!answer->isValid() || !ok || n < 1 || n > 3)
            return 3;
        // For one-button types 1 and 2 both become 1, while 3 still stands for closing.
        return oneButton(type) && n != 3 ? 1 : n;
    }
    Tfrm_MsgDlg dlg(QApplication::activeWindow());
    dlg.Prepare(type, text, detail);
    dlg.exec();
    return dlg.ResultNumber();
}

}  // namespace Message
