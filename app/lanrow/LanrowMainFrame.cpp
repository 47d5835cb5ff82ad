/*
 * Builds the launcher's main window and keeps pages, tabs and navigation buttons in step.
 * RunFunction has the host execute a function in the page area; a widget left there is noticed by
 * TPageArea through its child events and announced one event-loop turn later, upon which the
 * window adds a tab. The way back runs through pageRemoved, sent when a page is destroyed or given
 * another parent. Modules reach the window by messages, which HandleWinMessage records and
 * answers. The host keeps handlers that capture the window, so they are set after its widgets
 * exist and cleared in the destructor.
 */
#include "LanrowMainFrame.h"

#include "Fendry.h"
#include "Kestrine.h"
#include "KestrineHost.h"
#include "MegMain.h"
#include "ScriptedAnswers.h"
#include "VektListBox.h"
#include "Yarrel.h"

#include <QChildEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

// ---- TPageArea -------------------------------------------------------------------------------

TPageArea::TPageArea(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pnlPageArea"));
    welcome_ = new QLabel(QStringLiteral("欢迎使用扣缴个人所得税代扣代缴系统\n\n请从左侧导航栏选择功能"), this);
    welcome_->setObjectName(QStringLiteral("lblWelcome"));
    welcome_->setAlignment(Qt::AlignCenter);
    QFont f = welcome_->font();
    f.setPointSize(f.pointSize() + 4);
    welcome_->setFont(f);
    SetWidgetBackColor(this, gclModuleBackColor);
}

// ~QWidget deletes the child pages after this body has run and known_ is gone, while their
// destroyed connections would still be in place; without the disconnect the handler would work on
// a dead list.
TPageArea::~TPageArea()
{
    // The pages go with the area; nobody is told any more.
    for (const QPointer<QWidget>& p : known_)
        if (p)
            disconnect(p, nullptr, this, nullptr);
    known_.clear();
    blockSignals(true);
}

// Pages come in the order they were announced. One added in the current event turn is not listed
// until its timer has run.
QList<QWidget*> TPageArea::Pages() const
{
    QList<QWidget*> pages;
    for (const QPointer<QWidget>& p : known_)
        if (p && p->parentWidget() == this)
            pages << p.data();
    return pages;
}

// Runs from the timer set in event(), so the child may have died, moved away or become a window
// since; such a child is passed over, as is the welcome label. A page still in known_ is not
// reported a second time.
void TPageArea::announce(QWidget* page)
{
    if (!page || page == welcome_ || page->isWindow() || page->parentWidget() != this)
        return;
    for (const QPointer<QWidget>& p : known_)
        if (p == page)
            return;
    known_.append(page);
    // When destroyed is emitted the QPointers to the page are already null, so dropping the null
    // entries drops this page. The pointer sent on then serves only for comparing addresses.
    connect(page, &QObject::destroyed, this, [this](QObject* o) {
        known_.removeAll(nullptr);
        Q_EMIT pageRemoved(static_cast<QWidget*>(o));
    });
    Q_EMIT pageAdded(page);
}

// A page without a layout gives a hint of -1 x -1, which the expansion lifts to at least 0 x 0. A
// hint of 300 x 200 with a minimum size of 400 x 100 yields 400 x 200.
QSize TPageArea::minimumSizeHint() const
{
    QWidget* page = CurrentPage();
    if (!page)
        return QSize(0, 0);
    return page->minimumSizeHint().expandedTo(page->minimumSize()).expandedTo(QSize(0, 0));
}

// raise() moves a child to the end of children(), so reading backwards meets the page on top
// first. isVisibleTo(this) is asked instead of isVisible() so that the answer also holds while the
// main window itself is not shown yet.
QWidget* TPageArea::CurrentPage() const
{
    const QObjectList kids = children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it)
        if (auto* w = qobject_cast<QWidget*>(*it); w && w != welcome_ && !w->isWindow() && w->isVisibleTo(this))
            return w;
    return nullptr;
}

bool TPageArea::event(QEvent* e)
{
    const bool r = QWidget::event(e);
    if (e->type() == QEvent::ChildAdded) {
        // A page is announced once it is fully made (the event comes while it is being built).
        QPointer<QObject> child = static_cast<QChildEvent*>(e)->child();
        // The lambda holds a QPointer because the child can be deleted before the timer fires; the
        // cast then gives null and announce returns.
        QTimer::singleShot(0, this, [this, child]() { announce(qobject_cast<QWidget*>(child.data())); });
    } else if (e->type() == QEvent::ChildRemoved) {
        // Serves pages taken out alive, for example by a new parent. A page being deleted no
        // longer matches, since its QPointer is null by now, and is reported through destroyed
        // instead.
        auto* w = static_cast<QChildEvent*>(e)->child();
        for (const QPointer<QWidget>& p : known_)
            if (p == w) {
                // The list changes under the loop here, so the loop has to be left right after.
                known_.removeAll(p);
                Q_EMIT pageRemoved(static_cast<QWidget*>(w));
                break;
            }
    }
    if (e->type() == QEvent::ChildAdded || e->type() == QEvent::ChildRemoved || e->type() == QEvent::ChildPolished
        || e->type() == QEvent::LayoutRequest) {
        updateGeometry();   // the page on top may need other room
        fit();
    }
    return r;
}

void TPageArea::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    fit();
}

// Child, client-aligned, borderless, maximised: every page takes the whole area.
void TPageArea::fit()
{
    // Creating the label with this area as parent already raises ChildAdded, before welcome_ is
    // assigned, so the first call arrives with a null pointer.
    if (!welcome_)
        return;   // still being built
    welcome_->setGeometry(rect());
    for (QObject* o : children())
        if (auto* w = qobject_cast<QWidget*>(o); w && w != welcome_ && !w->isWindow() && w->geometry() != rect())
            w->setGeometry(rect());
    // Hidden pages count as absent, so the label also returns when pages exist but none of them is
    // visible.
    welcome_->setVisible(CurrentPage() == nullptr);
}

// ---- Tfrm_MainFrame --------------------------------------------------------------------------

Tfrm_MainFrame::Tfrm_MainFrame(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Tfrm_MainFrame"));
    setWindowTitle(GetMainFrameInfo()->Caption);
    resize(1024, 700);
    auto* central = new QWidget(this);
    auto* v = new QVBoxLayout(central);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    top_ = new QWidget(central);
    top_->setObjectName(QStringLiteral("pnlTop"));
    top_->setFixedHeight(48);
    auto* th = new QHBoxLayout(top_);
    auto* logo = new QLabel(top_);
    logo->setObjectName(QStringLiteral("imgLogo"));
    logo->setPixmap(QPixmap(GetCurSubAppPath() + QStringLiteral("Image/logo.png")));
    th->addWidget(logo);
    title_ = new QLabel(GetMainFrameInfo()->Caption, top_);
    title_->setObjectName(QStringLiteral("lblTitle"));
    QFont tf = title_->font();
    tf.setPointSize(tf.pointSize() + 6);
    tf.setBold(true);
    title_->setFont(tf);
    th->addWidget(title_);
    th->addStretch();
    v->addWidget(top_);
    auto* body = new QHBoxLayout;
    body->setSpacing(0);
    navBar_ = new TVektListBox(central);
    navBar_->setObjectName(QStringLiteral("navBar"));
    navBar_->setFixedWidth(180);
    navBar_->SetButtonHeight(36);
    body->addWidget(navBar_);
    auto* right = new QVBoxLayout;
    right->setSpacing(0);
    tabs_ = new QTabBar(central);
    tabs_->setObjectName(QStringLiteral("tabPages"));
    tabs_->setTabsClosable(true);
    tabs_->setDocumentMode(true);
    tabs_->setExpanding(false);
    // addTab shows the bar with the first page and removeTab hides it again with the last.
    tabs_->hide();
    right->addWidget(tabs_);
    // The pages lie in a scroll area: a page taller or wider than its room scrolls, and the
    // window never grows past the screen for it.
    auto* scroller = new QScrollArea(central);
    scroller->setObjectName(QStringLiteral("sclPageArea"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    pageArea_ = new TPageArea(scroller);
    scroller->setWidget(pageArea_);
    right->addWidget(scroller, 1);
    body->addLayout(right, 1);
    v->addLayout(body, 1);
    connect(pageArea_, &TPageArea::pageAdded, this, &Tfrm_MainFrame::addTab);
    connect(pageArea_, &TPageArea::pageRemoved, this, &Tfrm_MainFrame::removeTab);
    // The index is -1 once the last tab is gone. The first tab added to an empty bar becomes
    // current before addTab has stored its page, so the data can be empty here too; both cases do
    // nothing. Raising the page is what makes it CurrentPage.
    connect(tabs_, &QTabBar::currentChanged, this, [this](int i) {
        if (QWidget* page = i >= 0 ? tabs_->tabData(i).value<QPointer<QWidget>>().data() : nullptr) {
            page->show();
            page->raise();
            pageArea_->updateGeometry();
        }
    });
    // The tab is not removed here: a page with a window handle is asked to close by message,
    // another is deleted later, and the tab goes when pageRemoved arrives. A page that stays open
    // thus keeps its tab.
    connect(tabs_, &QTabBar::tabCloseRequested, this, [this](int i) {
        QWidget* page = tabs_->tabData(i).value<QPointer<QWidget>>().data();
        if (!page)
            return;
        if (intptr_t h = HandleOfObject(page))
            PostMessage(h, WEXO_MSG_CLOSEPAGE);
        else
            page->deleteLater();
    });
    setCentralWidget(central);
    // Panel 2 takes the stretch and carries the messages; setStatus ignores panel numbers outside
    // 0 to 2.
    for (int i = 0; i < 3; ++i) {
        auto* l = new QLabel(this);
        l->setObjectName(QStringLiteral("stbPanel%1").arg(i));
        status_ << l;
        statusBar()->addWidget(l, i == 2 ? 1 : 0);
    }
    // Registration comes after the widgets are made, because HandleWinMessage uses navBar_ and the
    // status labels.
    RegisterAsWindow(this, QStringLiteral("Tfrm_MainFrame"));
    KestrineHost::SetMainFrame(this, pageArea_);
    KestrineHost::SetStatusBarHandler([this](int panel, const QString& text) { setStatus(panel, text); });
    // The page may carry an anchor: "a.htm#tax" is looked up as the file "a.htm" and opened at
    // "tax". A scripted answer ends the call before the file is checked or opened.
    KestrineHost::SetHelpHandler([](const QString& page) {
        const QString file = GetCurSubAppPath() + QStringLiteral("Help/") + page.section(QLatin1Char('#'), 0, 0);
        if (ScriptedAnswers::take(QStringLiteral("Help"), page))
            return;
        // An empty page needs its own test, since the path would then be the Help folder itself,
        // which can exist.
        if (page.isEmpty() || !QFileInfo::exists(file)) {
            SetFrameStatusBar(2, QStringLiteral("没有找到帮助页面%1").arg(page));
            return;
        }
        // The anchor is set separately because fromLocalFile would encode a "#" as part of the
        // file name.
        QUrl url = QUrl::fromLocalFile(file);
        url.setFragment(page.section(QLatin1Char('#'), 1));
        QDesktopServices::openUrl(url);
    });
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    // With the application context F1 also works while another window of the program, such as a
    // function's own window, is active.
    f1->setContext(Qt::ApplicationShortcut);
    connect(f1, &QShortcut::activated, this, []() { KestrineHost::ShowHelp(); });
    ApplyColors();
}

// The child widgets are destroyed only after this body and the members are gone. Cutting the page
// area's signals and the host's handlers first keeps them from calling into a window that is half
// taken down.
Tfrm_MainFrame::~Tfrm_MainFrame()
{
    disconnect(pageArea_, nullptr, this, nullptr);
    KestrineHost::SetStatusBarHandler(nullptr);
    KestrineHost::SetHelpHandler(nullptr);
    KestrineHost::SetMainFrame(nullptr, nullptr);
}

void Tfrm_MainFrame::ApplyColors()
{
    SetSkinSchemeCtrls(this);
    SetWidgetBackColor(centralWidget(), gclFrameBackColor);
    // A color of zero leaves the top bar's style sheet as it is. The #pnlTop selector keeps the
    // background off the child widgets, while their labels turn white.
    if (gclTopBarColor) {
        top_->setStyleSheet(QStringLiteral("#pnlTop{background:%1;} QLabel{color:white;}").arg(HostColor(gclTopBarColor).name()));
    }
    SetWidgetBackColor(navBar_, gclFrameBackColor);
    SetWidgetBackColor(pageArea_, gclModuleBackColor);
}

// Discards the old items and reasons and reads the configuration again. switchedOff_ is kept on
// purpose and applied to the new buttons.
void Tfrm_MainFrame::RebuildNavBar()
{
    navBar_->ClearItems();
    unavailable_.clear();
    const QString images = GetCurSubAppPath() + QStringLiteral("Image/");
    for (const TNavGroup& g : KestrineHost::NavGroups()) {
        // A function whose module is not installed is not offered; one whose module is installed
        // but does not load (or lacks the entry) is offered disabled, saying why.
        QStringList codes;
        for (const QString& c : g.Codes)
            if (KestrineHost::IsFuncInstalled(c)) {
                codes << c;
                const QString why = KestrineHost::FuncUnavailableReason(c);
                if (!why.isEmpty())
                    unavailable_.insert(c, why);
            }
        if (codes.isEmpty())
            continue;
        // The group's caption as a picture item.
        navBar_->AddBtnImage(TImageAttr{false, 26, QString()});
        // The picture item just added is the last one, hence count - 1.
        if (auto* img = qobject_cast<TVektImage*>(navBar_->Item(navBar_->GetButtonCount() - 1))) {
            QPixmap pm(navBar_->width(), 26);
            pm.fill(gclTopBarColor ? HostColor(gclTopBarColor) : QColor(58, 120, 195));
            QPainter p(&pm);
            p.setPen(Qt::white);
            QFont f = font();
            f.setBold(true);
            p.setFont(f);
            p.drawText(pm.rect().adjusted(10, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, g.Caption);
            // The painter has to let go of the pixmap before it is handed on.
            p.end();
            img->SetPicture(pm);
        }
        for (const QString& c : codes) {
            const TFuncEntry* e = KestrineHost::FindFuncEntry(c);
            TButtonAttr a;
            a.Code = c;
            a.Caption = e ? e->Caption : c;
            if (e && !e->Image.isEmpty())
                a.IconFile = images + e->Image;
            // The code is read from the clicked button, so the lambda needs no copy of its own.
            a.OnClick = [this](TVektBtnBmp* b) { RunFunction(b->Code); };
            navBar_->AddButton(a);
            if (auto* b = navBar_->ButtonByCode(c)) {
                // The tooltip prefers the reason for being unavailable, then the configured hint,
                // then the bare code. The button is enabled only when there is no such reason and
                // the function is not switched off.
                const QString why = unavailable_.value(c);
                b->setToolTip(!why.isEmpty() ? why : e && !e->Hint.isEmpty() ? e->Hint : c);
                b->SetBtnEnabled(why.isEmpty() && !switchedOff_.contains(c));
            }
        }
    }
    // At start the window is not up yet: the start reports once it is shown.
    if (isVisible())
        ReportModuleFailures();
}

// Each failure is logged on its own, then all are shown in one box, so three broken modules give
// three log entries and one message.
void Tfrm_MainFrame::ReportModuleFailures()
{
    const QStringList failures = KestrineHost::TakeModuleFailures();
    if (failures.isEmpty())
        return;
    for (const QString& f : failures)
        Error(QStringLiteral("ERROR"), f);
    Message::ErrorMsgBox(failures.join(QStringLiteral("\r\n")));
}

// `page` must not be null: a tab whose page has died holds a null QPointer and would match it.
int Tfrm_MainFrame::tabOf(QWidget* page) const
{
    for (int i = 0; i < tabs_->count(); ++i)
        if (tabs_->tabData(i).value<QPointer<QWidget>>() == page)
            return i;
    return -1;
}

// Names the tab by the page's window title, else by the current function's caption, else by the
// object name.
void Tfrm_MainFrame::addTab(QWidget* page)
{
    if (!page || tabOf(page) >= 0)
        return;
    const TFuncEntry* e = KestrineHost::FindFuncEntry(GetCurFuncCode());
    QString caption = page->windowTitle();
    if (caption.isEmpty())
        caption = e ? e->Caption : page->objectName();
    const int i = tabs_->addTab(caption);
    // The page is stored before the tab is made current, so that the currentChanged handler finds
    // it and brings it to the front.
    tabs_->setTabData(i, QVariant::fromValue(QPointer<QWidget>(page)));
    tabs_->setCurrentIndex(i);
    tabs_->show();
}

void Tfrm_MainFrame::removeTab(QWidget* page)
{
    // Counts down because removing a tab shifts those behind it. A destroyed page is recognised by
    // its null QPointer, one moved elsewhere by its address.
    for (int i = tabs_->count() - 1; i >= 0; --i) {
        const QPointer<QWidget> p = tabs_->tabData(i).value<QPointer<QWidget>>();
        if (p.isNull() || p == page)
            tabs_->removeTab(i);
    }
    tabs_->setVisible(tabs_->count() > 0);
}

void Tfrm_MainFrame::selectTab(QWidget* page)
{
    const int i = tabOf(page);
    if (i >= 0)
        tabs_->setCurrentIndex(i);
}

// Returns true when the function ran, whether or not it left a page. Both refusals are tested here
// as well as on the buttons, since a caller can pass a code without clicking one.
bool Tfrm_MainFrame::RunFunction(const QString& code)
{
    QString params;
    setStatus(2, QString());
    if (const QString why = unavailable_.value(code); !why.isEmpty()) {
        Message::ErrorMsgBox(why);
        return false;
    }
    if (switchedOff_.contains(code)) {
        const TFuncEntry* e = KestrineHost::FindFuncEntry(code);
        Message::InfoMsgBox(QStringLiteral("“%1”功能当前不可用！").arg(e && !e->Caption.isEmpty() ? e->Caption : code));
        return false;
    }
    // The state before the call is kept because the call's success alone does not tell whether a
    // page came up.
    QWidget* const before = pageArea_->CurrentPage();
    const int tabsBefore = tabs_->count();
    if (ExecuteFunc(pageArea_, code, params)) {
        // A function that leaves a page keeps its button chosen until the page goes (1302); one
        // that was a window of its own is over when it returns, and its button may be chosen again.
        QWidget* const now = pageArea_->CurrentPage();
        // With page A on top and two tabs, a function that opens B gives now = B while the count
        // is still 2, as the tab follows from the timer; selectTab then finds nothing and addTab
        // selects it later. If B was already open behind A and is raised, selectTab switches to
        // its tab.
        if (now && (now != before || tabs_->count() != tabsBefore)) {
            navBar_->SetBtnSelected(code);
            selectTab(now);
        } else {
            navBar_->SetBtnUnSelected(code);
        }
        return true;
    }
    navBar_->SetBtnUnSelected(code);
    Message::ErrorMsgBox(KestrineHost::LastExecuteMsg());
    return false;
}

void Tfrm_MainFrame::setStatus(int panel, const QString& text)
{
    if (panel >= 0 && panel < status_.size())
        status_[panel]->setText(text);
}

QString Tfrm_MainFrame::StatusText(int panel) const
{
    return panel >= 0 && panel < status_.size() ? status_[panel]->text() : QString();
}

// The message is recorded and answered with result 1 before it is sorted by kind, so one without a
// case below is listed and counts as handled too. Code and Text stay 0 and empty unless it is
// WM_COPYDATA.
void Tfrm_MainFrame::HandleWinMessage(TWinMessage& m)
{
    TFrameMessage rec;
    rec.Msg = m.msg;
    rec.WParam = m.wParam;
    if (m.msg == WM_COPYDATA) {
        rec.Code = int(CopyDataCode(m));
        rec.Text = CopyDataText(m);
    }
    messages_.append(rec);
    m.handled = true;
    m.result = 1;
    switch (m.msg) {
    case WM_COPYDATA:
        switch (rec.Code) {
        case WEXO_CD_MODALPAGE: {
            // "value|page handle|help flag": the page comes to the front.
            const QStringList parts = rec.Text.split(QLatin1Char('|'));
            // A text with fewer than two parts brings no page forward, and a handle that yields no
            // widget is skipped.
            if (parts.size() >= 2)
                if (QWidget* page = WidgetOfHandle(parts[1].toLongLong())) {
                    page->show();
                    page->raise();
                }
            // Splitting an empty text still gives one empty part, so the second test is what keeps
            // the present status text from being wiped.
            if (!parts.isEmpty() && !parts[0].isEmpty())
                setStatus(2, parts[0]);
            break;
        }
        case WEXO_CD_PAGEDESTROYED:
            // The text is the function's code; its button can be chosen again from here on.
            navBar_->SetBtnUnSelected(rec.Text);
            break;
        case WEXO_CD_FUNCSWITCH: {
            // "code=0" switches the function off, "code=1" on again; the state outlives a
            // rebuild of the navigation bar.
            const QString code = rec.Text.section(QLatin1Char('='), 0, 0).trimmed();
            // Takes everything after the first "=", so "0201=0" gives state "0", while "0201=1=2"
            // gives "1=2" and is ignored.
            const QString state = rec.Text.section(QLatin1Char('='), 1).trimmed();
            if (code.isEmpty() || (state != QLatin1String("0") && state != QLatin1String("1")))
                break;
            const bool on = state == QLatin1String("1");
            if (on)
                switchedOff_.remove(code);
            else
                switchedOff_.insert(code);
            // The set is updated even when no button has this code; RunFunction and the next
            // RebuildNavBar go by the set.
            if (auto* b = navBar_->ButtonByCode(code))
                b->SetBtnEnabled(on);
            break;
        }
        default:
            break;
        }
        break;
    case WEXO_MSG_HELP:
        KestrineHost::ShowHelp();
        break;
    case WEXO_MSG_APPLYCOLORS:
        ApplyColors();
        break;
    case WM_NCACTIVATE:
        if (m.wParam)
            activateWindow();
        break;
    default:
        break;
    }
}
