#pragma once
// The common frame of the package's progress windows: a modal dialog on the interface thread
// that runs one job on a worker thread, refreshes itself from a timer while the job runs and
// hears on the interface thread when it has ended. Widgets are touched only there.
#include <QDialog>
#include <QString>

#include <atomic>
#include <functional>
#include <thread>

class QLabel;
class QProgressBar;
class QTimer;
class QVBoxLayout;

namespace morvidprogress {

// Runs one step of a task's work; false with what it threw ("未知错误" when it says nothing).
bool RunGuarded(const std::function<void()>& work, QString& error);

class TProgressDialogBase : public QDialog {
public:
    explicit TProgressDialogBase(const QString& objectName);
    ~TProgressDialogBase() override;

    // Starts `job` on the worker thread and the refresh timer; then shows the window modally
    // and returns when it has closed and the worker has ended.
    void RunModal(std::function<void()> job);

    bool WorkerEnded() const { return workerEnded_.load(); }

protected:
    virtual void Display() = 0;          // a refresh (timer), interface thread
    virtual void WorkerFinished() = 0;   // the worker has ended, interface thread
    // A close attempt while the run is not over: return true to let it close.
    virtual bool CanClose() { return WorkerEnded(); }
    void PauseDisplay(bool paused) { displayPaused_ = paused; }
    void StopDisplay();

    // The panels the windows stack: a heading band of zero height with the business name.
    QVBoxLayout* Body() const { return body_; }
    QWidget* AddPanel(const char* objectName, int height = -1);
    QProgressBar* AddGauge(QWidget* panel, const char* objectName);
    QLabel* AddLabel(QWidget* panel, const char* objectName, const QString& text);
    QLabel* lbBusinessName = nullptr;

    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    void onTimer();
    QVBoxLayout* body_ = nullptr;
    QTimer* timer_ = nullptr;
    std::thread worker_;
    std::atomic<bool> workerEnded_{false};
    bool displayPaused_ = false;
};

}  // namespace morvidprogress
