/*
 * Runs tip programs as objects inside the process and shows their balloon tips. StartProgram
 * creates a TProgram, which registers a command window and reports it to its sponsor; from then on
 * sponsors steer it by WM_COPYDATA messages that configure it, show or hide the tip and sign off.
 * When the last sponsor has signed off, the program deletes itself. The free functions find
 * running programs through gPrograms, which has no lock, and the tip is a widget, so this code
 * belongs on the GUI thread. Settings travel as "name=value;" text, read and written by
 * GetCfgValue and SetCfgValue.
 */
#include "Glimmet.h"

#include "WinMsg.h"

#include <QColor>
#include <QFileInfo>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QBitmap>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

namespace Glimmet {

namespace {

const QString kEq = QStringLiteral("&eq%");
const QString kLim = QStringLiteral("&lim%");

QString escape(QString v)
{
    return v.replace(QLatin1Char('='), kEq).replace(QLatin1Char(';'), kLim);
}

QString unescape(QString v)
{
    return v.replace(kEq, QStringLiteral("=")).replace(kLim, QStringLiteral(";"));
}

// "$00BBGGRR", the colour form of the configuration.
QColor colourOf(const QString& text, const QColor& fallback)
{
    // The lowest byte is red: "$0008523F" gives red 3F, green 52 and blue 08. Text that is not a
    // hexadecimal number gives the fallback, so a blank setting changes nothing.
    QString t = text.trimmed();
    if (t.startsWith(QLatin1Char('$')))
        t.remove(0, 1);
    bool ok = false;
    const uint v = t.toUInt(&ok, 16);
    if (!ok || t.isEmpty())
        return fallback;
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

class TProgram;
// The running programs, not owned by this list. The guarded pointers turn null when a program is
// deleted.
QList<QPointer<TProgram>> gPrograms;

class TProgram : public QObject, public TWinMsgHandler {
public:
    explicit TProgram(const QString& name) : name_(name)
    {
        setObjectName(QStringLiteral("Glimmet"));
        window_ = RegisterWindow(this, kCommandWindowClass, this);
        gPrograms.append(this);
    }
    ~TProgram() override
    {
        // The tip is a top-level widget without a parent, so nothing else deletes it with the
        // program. Its labels, button and timer are its children and go with it.
        delete tip_.data();
        gPrograms.removeAll(this);
        gPrograms.removeAll(nullptr);
    }

    intptr_t Window() const { return window_; }
    const QString& Name() const { return name_; }
    QWidget* Tip() const { return tip_.data(); }
    const QList<intptr_t>& SponsorList() const { return sponsors_; }

    void AddSponsor(intptr_t h)
    {
        // Zero, which is also what unreadable text converts to, is ignored, and a handle is kept
        // once however often it registers.
        if (h && !sponsors_.contains(h))
            sponsors_.append(h);
    }

    void HandleWinMessage(TWinMessage& m) override
    {
        if (m.msg == kProbe) {
            m.result = kProbeAnswer;
            m.handled = true;
            return;
        }
        if (m.msg != WM_COPYDATA)
            return;
        const QString text = CopyDataText(m);
        switch (CopyDataCode(m)) {
        case kRegister:
            AddSponsor(text.trimmed().toLongLong());
            break;
        case kSponsorHandle:
            // Besides registering, this makes the sender the current sponsor, to whom a later tip
            // belongs if its message names none.
            current_ = text.trimmed().toLongLong();
            AddSponsor(current_);
            break;
        case kConfigure:
            Configure(text);
            break;
        case kShowTip:
            ShowTip(text);
            break;
        case kHideTip:
            HideTip(text.trimmed().toLongLong());
            break;
        case kUnregister:
            Unregister(text.trimmed().toLongLong());
            break;
        default:
            // An unknown code leaves handled and result untouched.
            return;
        }
        m.result = 1;
        m.handled = true;
    }

private:
    QString name_;   // the program's file name, without ".exe"

    void Configure(const QString& text)
    {
        // A missing or non-numeric entry keeps the present value, so a message may carry only the
        // settings it wants to change.
        auto number = [&](const char* name, int fallback) {
            bool ok = false;
            const int v = GetCfgValue(text, QLatin1String(name)).toInt(&ok);
            return ok ? v : fallback;
        };
        interval_ = number("Interval", interval_);
        const QString png = GetCfgValue(text, QStringLiteral("PNGFile"));
        if (!png.isEmpty())
            picture_ = png;
        closeVisible_ = number("CloseBtnVisible", closeVisible_ ? 1 : 0) != 0;
        closeLeft_ = number("CloseBtnLeft", closeLeft_);
        closeTop_ = number("CloseBtnTop", closeTop_);
        fontColour_ = colourOf(GetCfgValue(text, QStringLiteral("TipFontColor")), fontColour_);
        hideOnClick_ = number("HideOnClick", hideOnClick_ ? 1 : 0) != 0;
    }

    // A mouse press anywhere but on the shown tip hides it (HideOnClick).
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        const QEvent::Type t = e->type();
        if (t != QEvent::MouseButtonPress && t != QEvent::MouseButtonDblClick && t != QEvent::NonClientAreaMouseButtonPress)
            return QObject::eventFilter(watched, e);
        // The timer and the close button hide the tip without removing the filter. The next mouse
        // press ends up here and removes it.
        if (!tip_ || !tip_->isVisible()) {
            stopWatchingClicks();
            return false;
        }
        auto* w = qobject_cast<QWidget*>(watched);
        // The watched object need not be a widget; then w is null and only the position check
        // below decides whether the press was on the tip.
        const bool onTip = w && (w == tip_ || tip_->isAncestorOf(w));
        if (!onTip && !tip_->frameGeometry().contains(static_cast<QMouseEvent*>(e)->globalPosition().toPoint())) {
            tip_->hide();
            stopWatchingClicks();
        }
        // The press is never swallowed: the widget under the mouse still gets it.
        return false;
    }

    void stopWatchingClicks()
    {
        if (watching_ && qApp) qApp->removeEventFilter(this);
        watching_ = false;
    }

    void EnsureTip()
    {
        // All parts are created together and live as long as the tip, so image_, text_, close_ and
        // timer_ may be used only while tip_ is set.
        if (tip_)
            return;
        tip_ = new QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        tip_->setObjectName(QStringLiteral("TGlimmetTip"));
        tip_->setAttribute(Qt::WA_ShowWithoutActivating);
        image_ = new QLabel(tip_);
        image_->setObjectName(QStringLiteral("imgBalloon"));
        text_ = new QLabel(tip_);
        text_->setObjectName(QStringLiteral("lblTipText"));
        text_->setWordWrap(true);
        close_ = new QToolButton(tip_);
        close_->setObjectName(QStringLiteral("btnClose"));
        close_->setText(QStringLiteral("×"));
        close_->setAutoRaise(true);
        close_->setFixedSize(16, 16);
        QObject::connect(close_, &QToolButton::clicked, tip_, &QWidget::hide);
        timer_ = new QTimer(tip_);
        timer_->setSingleShot(true);
        QObject::connect(timer_, &QTimer::timeout, tip_, &QWidget::hide);
    }

    void ShowTip(const QString& text)
    {
        EnsureTip();
        tipSponsor_ = GetCfgValue(text, QStringLiteral("SponsorHandle")).toLongLong();
        if (!tipSponsor_)
            tipSponsor_ = current_;
        // A blank or unreadable picture path gives a null pixmap, and the tip becomes a plain
        // framed box of 220 x 90.
        const QPixmap pm(picture_);
        QSize size(220, 90);
        if (!pm.isNull()) {
            image_->setPixmap(pm);
            size = pm.size();
            tip_->setStyleSheet(QString());
            // the picture's transparent corners stay out of the window
            if (pm.hasAlphaChannel())
                tip_->setMask(pm.mask());
            else
                tip_->clearMask();
        } else {
            image_->clear();
            tip_->setStyleSheet(QStringLiteral("#TGlimmetTip { background: #FFFFE1; border: 1px solid #7F7F7F; }"));
        }
        tip_->setFixedSize(size);
        image_->setGeometry(0, 0, size.width(), size.height());
        QString tipText = GetCfgValue(text, QStringLiteral("TipText"));
        tipText.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text_->setText(tipText);
        QPalette pal = text_->palette();
        pal.setColor(QPalette::WindowText, fontColour_);
        text_->setPalette(pal);
        // Leaves 12 pixels at each side, 24 above and 8 below: in the 220 x 90 box the text gets
        // 196 x 58.
        text_->setGeometry(12, 24, size.width() - 24, size.height() - 32);
        close_->setVisible(closeVisible_);
        // Keeps the button inside a narrow picture: at a width of 150 the set left of 145 becomes
        // 134, as the button is 16 wide.
        close_->move(qMin(closeLeft_, size.width() - close_->width()), closeTop_);
        close_->raise();
        tip_->move(GetCfgValue(text, QStringLiteral("Left")).toInt(), GetCfgValue(text, QStringLiteral("Top")).toInt());
        tip_->show();
        // Starting a running timer restarts it, so a tip shown again gets its full time. With an
        // interval of 0 or less no timer is started here.
        if (interval_ > 0)
            timer_->start(interval_);
        // The filter sits on the whole application to see presses in its other windows. watching_
        // keeps it from being installed again for each tip.
        if (hideOnClick_ && !watching_ && qApp) {
            qApp->installEventFilter(this);
            watching_ = true;
        }
    }

    void HideTip(intptr_t sponsor)
    {
        // A sponsor of 0 hides the tip whoever owns it.
        if (!tip_ || (sponsor && sponsor != tipSponsor_))
            return;   // another sponsor's tip stays
        tip_->hide();
        stopWatchingClicks();
    }

    void Unregister(intptr_t sponsor)
    {
        sponsors_.removeAll(sponsor);
        // The tip goes when its owner leaves, and also when nobody is left, even if it belonged to
        // a handle that never registered.
        if (tip_ && (tipSponsor_ == sponsor || sponsors_.isEmpty()))
            tip_->hide();
        if (current_ == sponsor)
            current_ = 0;
        // the program ends with its last sponsor (after this message is answered)
        if (sponsors_.isEmpty())
            deleteLater();
    }

    intptr_t window_ = 0;
    QList<intptr_t> sponsors_;
    // Last handle sent with kSponsorHandle; 0 once that sponsor has signed off.
    intptr_t current_ = 0;
    // Owner of the tip shown last; HideTip and Unregister compare against it.
    intptr_t tipSponsor_ = 0;
    int interval_ = 10000;
    QString picture_;
    bool closeVisible_ = true;
    int closeLeft_ = 145;
    int closeTop_ = 6;
    QColor fontColour_ = QColor(0x3f, 0x52, 0x08);
    bool hideOnClick_ = false;
    bool watching_ = false;
    QPointer<QWidget> tip_;
    QLabel* image_ = nullptr;
    QLabel* text_ = nullptr;
    QToolButton* close_ = nullptr;
    QTimer* timer_ = nullptr;
};

TProgram* programOf(intptr_t commandWindow)
{
    for (const QPointer<TProgram>& p : gPrograms)
        if (p && p->Window() == commandWindow)
            return p.data();
    return nullptr;
}

}  // namespace

// Gives the first entry of that name with a value; empty ones are passed over, so "a=;a=5" gives
// "5" for a. The name must match exactly, including case and blanks. Only the first "=" separates,
// so "a=b=c" gives "b=c".
QString GetCfgValue(const QString& text, const QString& name)
{
    const QStringList entries = text.split(QLatin1Char(';'));
    for (const QString& e : entries) {
        const int eq = e.indexOf(QLatin1Char('='));
        if (eq < 0 || e.left(eq) != name)
            continue;
        const QString value = e.mid(eq + 1);
        if (!value.isEmpty())
            return unescape(value);
    }
    return QString();
}

// Only the first entry of the name is replaced, and an entry without "=" counts as a bare name.
// Replacing ends the text with ";" while appending does not: setting b to 3 in "a=1;b=2" gives
// "a=1;b=3;", but setting b to 2 in "a=1" gives "a=1;b=2".
QString SetCfgValue(const QString& text, const QString& name, const QString& value)
{
    const QString v = escape(value);
    if (text.isEmpty())
        return name + QLatin1Char('=') + v;
    QStringList lines = text.split(QLatin1Char(';'));
    bool found = false;
    for (QString& line : lines) {
        const int eq = line.indexOf(QLatin1Char('='));
        const QString n = eq < 0 ? line : line.left(eq);
        if (n == name) {
            line = name + QLatin1Char('=') + v;
            found = true;
            break;
        }
    }
    if (!found)
        return text + (text.endsWith(QLatin1Char(';')) ? QString() : QStringLiteral(";")) + name + QLatin1Char('=') + v;
    // rebuilt: every entry followed by ";" (an empty last line of a trailing ";" adds nothing)
    QString out;
    for (const QString& line : lines) {
        if (line.isEmpty())
            continue;
        out += line + QLatin1Char(';');
    }
    return out;
}

// Counts from 0: field 1 of "x,y,z" is "y". An index outside the text gives an empty string.
QString GetTextField(const QString& text, int index, QChar separator)
{
    const QStringList fields = text.split(separator);
    return index >= 0 && index < fields.size() ? fields.at(index) : QString();
}

int CountChar(const QString& text, QChar c)
{
    return int(text.count(c));
}

bool ProgramNamed(const QString& name, const QString& fileName)
{
    // Backslashes become slashes first, since QFileInfo does not split at them on every platform.
    // "C:\app\Tip.EXE" is cut to "Tip" and matches the name "tip".
    QString f = QFileInfo(QString(fileName).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
    if (f.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        f.chop(4);
    return !f.isEmpty() && f.compare(name, Qt::CaseInsensitive) == 0;
}

bool StartProgram(const QString& parameters, const QString& name)
{
    // Nobody holds this pointer: the object lives until its last sponsor signs off or
    // TerminatePrograms deletes it. Started without a valid sponsor, it still runs and waits for
    // one to register.
    auto* p = new TProgram(name);
    const intptr_t sponsor = GetCfgValue(parameters.trimmed(), QStringLiteral("SponsorHandle")).toLongLong();
    if (sponsor && IsWindow(sponsor)) {
        p->AddSponsor(sponsor);
        // The sponsor learns the command window from this message and needs it to send its own.
        SendCopyData(sponsor, 0, kProgramWindow, QString::number(p->Window()));
    }
    return true;
}

QList<intptr_t> ProgramWindows(const QString& fileName)
{
    QList<intptr_t> out;
    for (const QPointer<TProgram>& p : gPrograms)
        if (p && (fileName.isEmpty() || ProgramNamed(p->Name(), fileName)))
            out << p->Window();
    return out;
}

bool TerminatePrograms(const QString& fileName)
{
    // Works on a copy, because each deletion removes entries from gPrograms through the
    // destructor. The copy's guarded pointers also skip a program that has gone in the meantime.
    const QList<QPointer<TProgram>> running = gPrograms;
    bool any = false;
    for (const QPointer<TProgram>& p : running)
        if (p && (fileName.isEmpty() || ProgramNamed(p->Name(), fileName))) {
            delete p.data();
            any = true;
        }
    return any;
}

// Null for an unknown window, and also for a program that has not shown a tip yet, as the tip is
// built on first use. The widget stays the program's own.
QWidget* TipWindow(intptr_t commandWindow)
{
    TProgram* p = programOf(commandWindow);
    return p ? p->Tip() : nullptr;
}

QList<intptr_t> Sponsors(intptr_t commandWindow)
{
    TProgram* p = programOf(commandWindow);
    return p ? p->SponsorList() : QList<intptr_t>();
}

}  // namespace Glimmet
