/*
 * Shows a progress gauge for a long loop and keeps the application's other windows disabled for as
 * long as it lives. SetRange must come first: it sets the drawing step, shows the window and lets
 * it paint. ShowStep then counts each call and draws only some of them. Without a QApplication no
 * dialog exists, yet the counting still works, so the methods test dlg_ before touching a widget.
 */
#include "f_income_pbar.h"

#include "Tessel.h"
#include "Yarrel.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <cmath>

Tfrm_income_pbar::Tfrm_income_pbar(QWidget* parent) : Tfrm_CustomDlg(parent)
{
    setObjectName(QStringLiteral("frm_income_pbar"));
    setWindowTitle(QStringLiteral("frm_income_pbar"));
    // CustomizeWindowHint with just the title hint drops the system close button; with sBtnClose
    // hidden as well, the gauge offers no button to dismiss it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    resize(315, 96);
    Bevel1->setVisible(false);
    sBtnClose->setVisible(false);
    pnlTop->setFixedHeight(0);
    lbTitle = new QLabel(this);
    lbTitle->setObjectName(QStringLiteral("lbTitle"));
    lbTitle->setAlignment(Qt::AlignCenter);
    lbpromt = new QLabel(this);
    lbpromt->setObjectName(QStringLiteral("lbpromt"));
    lbpromt->setAlignment(Qt::AlignCenter);
    PBar = new QProgressBar(this);
    PBar->setObjectName(QStringLiteral("PBar"));
    PBar->setFixedSize(282, 23);
    ClientLayout()->addWidget(lbTitle);
    ClientLayout()->addWidget(lbpromt);
    ClientLayout()->addWidget(PBar, 0, Qt::AlignHCenter);
    Tfrm_income_pbar::SetXPControls();
}

void Tfrm_income_pbar::SetXPControls()
{
    Tfrm_CustomDlg::SetXPControls();
    // PBar is null until the constructor has made it, so a call before that point must pass by.
    if (PBar && IsHostColor(gclTopBarColor)) {
        QPalette p = PBar->palette();
        p.setColor(QPalette::Highlight, HostColor(gclTopBarColor));
        PBar->setPalette(p);
    }
}

TProcBar::TProcBar(const QString& caption, const QString& businessName, bool disableApp)
{
    if (disableApp && qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // Keep the operator off the host while the gauge is up.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->isEnabled()) {
                // Windows that were already disabled are not recorded, so the destructor cannot
                // enable one that somebody else had locked. The gauge is created after this loop
                // and stays enabled.
                disabledWindows_ << QPointer<QWidget>(w);
                w->setEnabled(false);
            }
        disabled_ = true;
    }
    // Without a widget application (a console tool, a worker) the gauge only counts.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    dlg_ = new Tfrm_income_pbar(nullptr);
    dlg_->setWindowTitle(caption);
    dlg_->lbBusinessName->setText(businessName);
}

TProcBar::~TProcBar()
{
    // The windows come back before the gauge closes, so activation has an enabled window to go to.
    // A window destroyed meanwhile reads as null in its QPointer.
    if (disabled_)
        for (const auto& w : disabledWindows_)
            if (w) w->setEnabled(true);
    if (dlg_) {
        dlg_->close();
        delete dlg_;
    }
}

// A maximum of 250 gives 2.5 and so step 2, 350 gives step 4, and anything small gives 1. User
// input is left out of the event pass, so the window paints but no click is handled inside the
// loop.
void TProcBar::SetRange(int maximum, int minimum)
{
    counter_ = 0;
    // Round half to even, as the gauge's step always was.
    step_ = std::max<int>(1, int(std::nearbyint(double(maximum) / 100.0)));
    if (!dlg_) return;
    dlg_->PBar->setMaximum(maximum);
    dlg_->PBar->setMinimum(minimum);
    dlg_->show();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TProcBar::ShowStep(const QString& prompt, int position, const QString& title)
{
    ++counter_;
    // With step 4 the calls 1, 4, 7 and 10 draw, because the counter restarts at 1 and not 0. With
    // step 1 or 2 every call draws.
    if (counter_ >= 2 && counter_ < step_) return;
    counter_ = 1;
    ++draws_;
    if (!dlg_) return;
    if (position < 2) dlg_->lbBusinessName->repaint();
    if (dlg_->lbTitle->text() != title) dlg_->lbTitle->setText(title);
    dlg_->lbpromt->setText(prompt);
    dlg_->PBar->setValue(position);
    dlg_->lbTitle->repaint();
    dlg_->lbpromt->repaint();
}

void TProcBar::SetPrompt(const QString& prompt)
{
    if (!dlg_) return;
    dlg_->lbpromt->setText(prompt);
    dlg_->lbpromt->repaint();
}

void TProcBar::AddSteps(int steps)
{
    if (!dlg_) return;
    // QProgressBar ignores a value outside its range, so an overshoot is cut to the maximum
    // instead of being lost.
    dlg_->PBar->setValue(std::min(dlg_->PBar->maximum(), dlg_->PBar->value() + steps));
}
