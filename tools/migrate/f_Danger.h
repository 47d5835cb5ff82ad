#pragma once
// TDanger: the form that shows a migration run (memo, step label, gauge) and owns the engine; and
// the renumbering of foreign persons that follows a successful migration.
#include <QDialog>
#include <memory>

#include "f_Think.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class TModalSpeedButton;
class TDBConnection;

// Gives every foreign person (WJRYJCXXB) a new number "F" + time stamp + row id, in every table
// that holds persons by agent, ID type and number (change copies included), in one transaction.
// The number is taken over only where agent, ID type and old number all match, so one person's
// rows under two agents get two numbers and a resident who happens to share the number keeps it.
// WJRYJCXXB and NSRJCXXZB get the change mark GXBZ = 1. `stamp` is "yyyyMMddhhmmsszzz" (empty:
// now). False with the reason; nothing is changed then.
bool RenumberForeignCertificates(TDBConnection* con, QString& err, const QString& stamp = QString());

class TDanger : public QDialog {
    Q_OBJECT
public:
    TDanger(const QString& workDir, QWidget* parent = nullptr);
    ~TDanger() override;

    TThink& Engine() { return *engine_; }
    // Runs the migration of `oldDatabase`; the run's result.
    bool StartMigration(const QString& oldDatabase);
    bool Renumbered() const { return renumbered_; }
    QString MemoText() const;
    QProgressBar* Gauge() const { return gauge_; }
    void ClearMemo();
    void ShowWelcome();

private:
    std::unique_ptr<TThink> engine_;
    bool renumbered_ = false;
    QPlainTextEdit* memo_;
    QLabel* label_;
    QProgressBar* gauge_;
    TModalSpeedButton* btnStart_;
    TModalSpeedButton* btnHide_;
    TModalSpeedButton* btnClose_;
    QString oldDb_;
};

// The question of a run whose older data hold a declaration waiting for feedback: true for "是".
// Tests answer it through ScriptedAnswers (kind "MsgBox", text "提示：" + the question).
bool AskPendingFeedback(QWidget* parent);
