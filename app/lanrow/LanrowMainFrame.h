#pragma once
// The main window: a top bar, the navigation bar filled from the menu configuration, the page
// area in which module pages are embedded, and the status bar. Registered with winmsg as
// "Tfrm_MainFrame"; modules talk to it through WM_COPYDATA and plain messages.
#include "WinMsg.h"

#include <QLabel>
#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QSet>
#include <QTabBar>

class TVektListBox;

// The page area: every child page fills it; the one shown last is on top.
class TPageArea : public QWidget {
    Q_OBJECT
public:
    explicit TPageArea(QWidget* parent = nullptr);
    ~TPageArea() override;
    QWidget* CurrentPage() const;
    QList<QWidget*> Pages() const;
    // The room the page on top needs: the area is never smaller (its scroll area scrolls).
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override { return minimumSizeHint(); }

Q_SIGNALS:
    void pageAdded(QWidget* page);
    void pageRemoved(QWidget* page);

protected:
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void fit();
    void announce(QWidget* page);
    QLabel* welcome_ = nullptr;
    QList<QPointer<QWidget>> known_;
};

struct TFrameMessage {
    unsigned Msg = 0;
    int Code = 0;        // WM_COPYDATA code
    QString Text;
    intptr_t WParam = 0;
};

class Tfrm_MainFrame : public QMainWindow, public TWinMsgWindow {
    Q_OBJECT
public:
    explicit Tfrm_MainFrame(QWidget* parent = nullptr);
    ~Tfrm_MainFrame() override;

    TPageArea* PageArea() const { return pageArea_; }
    TVektListBox* NavBar() const { return navBar_; }
    // One tab per open page; choosing a tab brings its page to the front, closing it closes
    // the page (message 1280).
    QTabBar* PageTabs() const { return tabs_; }
    // Fills the navigation bar with the groups of the menu configuration; functions whose
    // module is not available are left out.
    // Rebuilds the navigation bar from the menu configuration; once the window is shown, also logs
    // and shows (once) the module libraries that failed to load.
    void RebuildNavBar();
    void ReportModuleFailures();
    // Why a function offered in the navigation cannot run (its module failed to load); empty when
    // it can.
    QString UnavailableReason(const QString& code) const { return unavailable_.value(code); }
    // Runs a function by code in the page area; failures are shown to the operator. A
    // function switched off (message 1314 with "code=0") is refused until switched on again.
    bool RunFunction(const QString& code);
    bool IsFuncSwitchedOff(const QString& code) const { return switchedOff_.contains(code); }
    void ApplyColors();
    QString StatusText(int panel) const;
    // Every message the window received, oldest first.
    const QList<TFrameMessage>& Messages() const { return messages_; }

    void HandleWinMessage(TWinMessage& m) override;

private:
    void setStatus(int panel, const QString& text);
    void addTab(QWidget* page);
    void removeTab(QWidget* page);
    void selectTab(QWidget* page);
    int tabOf(QWidget* page) const;

    QWidget* top_;
    QLabel* title_;
    TVektListBox* navBar_;
    TPageArea* pageArea_;
    QTabBar* tabs_;
    QList<QLabel*> status_;
    QList<TFrameMessage> messages_;
    QSet<QString> switchedOff_;
    QHash<QString, QString> unavailable_;
};
