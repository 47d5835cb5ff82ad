/*
 * Keeps one small window for the process and pushes each new text to the screen by hand, because
 * the caller's own work holds up the event loop between calls.
 */
#include "f_Status.h"

#include "f_FormStyle.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QThread>
#include <QVBoxLayout>

namespace {

class Tfrm_Status : public QFrame {
public:
    Tfrm_Status() : QFrame(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool)
    {
        setObjectName(QStringLiteral("frm_Status"));
        setFrameShape(QFrame::Panel);
        setFrameShadow(QFrame::Raised);
        setFixedSize(294, 69);
        auto* l = new QVBoxLayout(this);
        label = new QLabel(this);
        label->setObjectName(QStringLiteral("lblStatus"));
        label->setWordWrap(true);
        label->setFont(morvidform::DialogFont());
        l->addWidget(label);
        morvidform::ApplyFrameColour(this);
    }
    QLabel* label = nullptr;
};

// Becomes null by itself when the window is destroyed, so the next SplashStatus builds a new one.
QPointer<Tfrm_Status> gStatus;

}  // namespace

void SplashStatus(const QString& text)
{
    if (!gStatus) {
        gStatus = new Tfrm_Status;
        morvidform::CentreOnScreen(gStatus);
    }
    gStatus->show();
    gStatus->label->setText(text);
    gStatus->repaint();
    // Lets the window be drawn while clicks and keys stay queued, so that they cannot start other
    // work in the middle of the caller's.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    QThread::msleep(100);
}

void CloseSplash()
{
    if (!gStatus)
        return;
    gStatus->close();
    delete gStatus.data();
    gStatus = nullptr;
}
