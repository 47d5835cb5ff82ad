/*
 * Builds a stacked modal window and drives one job on a std::thread while the interface thread
 * keeps painting. RunModal() starts the thread and the timer, then blocks in exec(); timer ticks
 * lead to Display(), and the end of the job is posted back as a queued call that does a last
 * Display() and then WorkerFinished(). Subclasses fill the panels and decide in those hooks when
 * to close. Closing by the window or by Escape goes through CanClose(), while accept() does not.
 */
#include "f_ProgressBase.h"

#include "Yarrel.h"
#include "f_BusinFunc.h"
#include "f_FormStyle.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPalette>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

namespace morvidprogress {

namespace {
constexpr int kRefreshMs = 40;
}

// A null work counts as success, and on success error keeps whatever it held.
bool RunGuarded(const std::function<void()>& work, QString& error)
{
    try {
        if (work)
            work();
        return true;
    } catch (const std::exception& e) {
        error = QString::fromLocal8Bit(e.what());
    } catch (...) {
        // An exception outside std::exception carries no readable text; clearing drops an older
        // message so that the fallback below applies.
        error.clear();
    }
    if (error.isEmpty())
        error = QStringLiteral("未知错误");
    return false;
}

TProgressDialogBase::TProgressDialogBase(const QString& objectName)
{
    setObjectName(objectName);
    setWindowTitle(QStringLiteral("系统进度信息"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    QFont f(QStringLiteral("Courier New"));
    f.setPixelSize(12);
    setFont(f);
    setMinimumWidth(358);
    body_ = new QVBoxLayout(this);
    body_->setSizeConstraint(QLayout::SetFixedSize);
    body_->setContentsMargins(0, 0, 0, 0);
    body_->setSpacing(0);
    QWidget* caption = AddPanel("pnlCaption", 0);
    lbBusinessName = AddLabel(caption, "lbBusinessName", QString());
    SetWidgetBackColor(caption, morvidform::HostColourOr(gclTopBarColor, qRgb(0x88, 0xC9, 0x7F)));
    morvidform::ApplyFrameColour(this);
    timer_ = new QTimer(this);
    timer_->setInterval(kRefreshMs);
    connect(timer_, &QTimer::timeout, this, [this] { onTimer(); });
}

TProgressDialogBase::~TProgressDialogBase()
{
    // Destroying a std::thread that is still joinable would end the program.
    if (worker_.joinable())
        worker_.join();
}

QWidget* TProgressDialogBase::AddPanel(const char* objectName, int height)
{
    auto* w = new QWidget(this);
    w->setObjectName(QString::fromLatin1(objectName));
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(14, 2, 14, 2);
    // A negative height leaves the panel to its contents; 0 also drops the margins, so the band
    // takes no space.
    if (height >= 0) {
        w->setFixedHeight(height);
        if (height == 0)
            l->setContentsMargins(0, 0, 0, 0);
    }
    body_->addWidget(w);
    return w;
}

QProgressBar* TProgressDialogBase::AddGauge(QWidget* panel, const char* objectName)
{
    auto* g = new QProgressBar(panel);
    g->setObjectName(QString::fromLatin1(objectName));
    g->setFixedSize(330, 23);
    g->setRange(0, 100);
    g->setValue(0);
    if (IsHostColor(gclTopBarColor)) {
        QPalette p = g->palette();
        p.setColor(QPalette::Highlight, HostColor(gclTopBarColor));
        g->setPalette(p);
    }
    panel->layout()->addWidget(g);
    return g;
}

QLabel* TProgressDialogBase::AddLabel(QWidget* panel, const char* objectName, const QString& text)
{
    auto* l = new QLabel(text, panel);
    l->setObjectName(QString::fromLatin1(objectName));
    l->setFont(morvidform::DialogFont());
    panel->layout()->addWidget(l);
    return l;
}

void TProgressDialogBase::RunModal(std::function<void()> job)
{
    // job must not let an exception out, since one leaving a std::thread terminates the program.
    // workerEnded_ is set before the call is queued, so WorkerFinished() finds WorkerEnded() true
    // and the default CanClose() lets the window go.
    worker_ = std::thread([this, job = std::move(job)] {
        job();
        workerEnded_ = true;
        // The window outlives the worker (it joins it), so the queued call finds it alive.
        QMetaObject::invokeMethod(this, [this] {
            Display();
            WorkerFinished();
        }, Qt::QueuedConnection);
    });
    timer_->start();
    SetXPCtrls(this);
    morvidform::CentreOnScreen(this);
    exec();
    StopDisplay();
    if (worker_.joinable())
        worker_.join();
}

void TProgressDialogBase::StopDisplay()
{
    timer_->stop();
}

void TProgressDialogBase::onTimer()
{
    if (!displayPaused_)
        Display();
}

void TProgressDialogBase::closeEvent(QCloseEvent* e)
{
    if (CanClose())
        e->accept();
    else
        e->ignore();
}

void TProgressDialogBase::reject()
{
    if (CanClose())
        QDialog::reject();
}

}  // namespace morvidprogress
