/*
 * Runs the caller's event behind a modal window whose message and gauge follow what the event
 * writes. The event writes to msg_ and pos_, Display copies both into the widgets, and
 * WorkerFinished closes the window. The text of a failure is kept in error_, from where it goes to
 * the caller or into an error box.
 */
#include "f_SimpleProgress.h"

#include "f_BusinFunc.h"
#include "f_ProgressBase.h"

#include <QLabel>
#include <QProgressBar>

namespace {

class Tfrm_SimpleProgress : public morvidprogress::TProgressDialogBase {
public:
    explicit Tfrm_SimpleProgress(int iMax) : TProgressDialogBase(QStringLiteral("frm_SimpleProgress"))
    {
        QWidget* p = AddPanel("pnlMain");
        lblMsg = AddLabel(p, "lblMsg", QString());
        Gauge = AddGauge(p, "Gauge");
        // A negative iMax counts as 0, and with a range of 0 to 0 QProgressBar shows a busy
        // indicator.
        Gauge->setRange(0, qMax(0, iMax));
        AddPanel("pnlBottom", 16);
    }

    bool Run(void* lpzVar, const f_SimpleProgress::TProgressRunEvent& event, QString* error)
    {
        bool ok = true;
        RunModal([&, lpzVar] {
            QString e;
            // An empty event is skipped, since calling an empty std::function throws.
            ok = morvidprogress::RunGuarded([&] { if (event) event(lpzVar, msg_, pos_); }, e);
            if (!ok)
                error_ = e;
        });
        if (!ok && error)
            *error = error_;
        return ok;
    }

    QString Error() const { return error_; }

protected:
    void Display() override
    {
        lblMsg->setText(msg_.text());
        // QProgressBar ignores a value outside its range, so the position is clamped: with iMax
        // 10, a position of 12 shows 10.
        Gauge->setValue(qBound(Gauge->minimum(), pos_.load(), Gauge->maximum()));
    }
    void WorkerFinished() override { accept(); }

private:
    QLabel* lblMsg = nullptr;
    QProgressBar* Gauge = nullptr;
    TProgressText msg_;
    TProgressPos pos_{0};
    QString error_;
};

}  // namespace

bool DoProgress(void* lpzVar, const f_SimpleProgress::TProgressRunEvent& event, int iMax, const QString& caption,
                const QString& businessName, bool flag, QString* error)
{
    (void)flag;
    Tfrm_SimpleProgress w(iMax);
    if (!caption.isEmpty())
        w.setWindowTitle(caption);
    w.findChild<QLabel*>(QStringLiteral("lbBusinessName"))->setText(businessName);
    if (w.Run(lpzVar, event, error))
        return true;
    // A caller that does not take the failure's text still must not pass it over in silence.
    if (!error)
        ErrorMsgBox(QStringLiteral("处理失败：") + w.Error());
    return false;
}
