/*
 * A dialog that runs a database migration through its TThink engine and shows the course of it.
 * StartMigration hands the engine the old database and waits for the result, while the engine
 * reports back through hooks set in the constructor, which write to the memo, the label and the
 * progress bar. One hook gives foreign persons new certificate numbers through
 * RenumberForeignCertificates, and another asks whether to go on when declarations still lack
 * their feedback.
 */
#include "f_Danger.h"

#include "Dorneth.h"
#include "ScriptedAnswers.h"
#include "Tessel.h"
#include "f_MigrateUi.h"

#include <QApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QVBoxLayout>

// Builds a temporary map from each old key (KJYWRBM, ZZLX, ZZHM) to a new number, then applies it
// to every table that has all three columns. The new number is "F", the stamp and the lowest ID of
// the key's rows: with the stamp "S1", rows 7 and 12 sharing a key both become "FS17". Returns
// false with the reason in err at the first step that fails.
bool RenumberForeignCertificates(TDBConnection* con, QString& err, const QString& stampIn)
{
    // A stamp passed in makes the numbers repeatable; otherwise the local time down to the
    // millisecond is used.
    const QString stamp = stampIn.isEmpty() ? QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmsszzz")) : stampIn;
    // Commit is the last step, so no early return below commits tables that are only partly
    // renumbered.
    TDBTransaction tran(con);
    if (!tran.Started()) {
        err = DBLastError();
        return false;
    }
    TADOQuery q(con);
    auto run = [&](const QString& sql, const TDBParams& params = {}) {
        return ExecADOQuery(sql, q, false, params, &err);
    };
    // A temporary table lives as long as its connection, so one left from an earlier call would
    // make the CREATE fail; hence the DROP first. Rows with a NULL or empty ZZHM stay out of the
    // map and keep what they have.
    if (!run(QStringLiteral("UPDATE WJRYJCXXB SET SFXZ = 1"))
        || !run(QStringLiteral("DROP TABLE IF EXISTS temp.tmpWjr"))
        // one new number per person and agent: the person's first row gives it
        || !run(QStringLiteral("CREATE TEMP TABLE tmpWjr AS SELECT KJYWRBM, ZZLX, ZZHM, ? || CAST(MIN(ID) AS TEXT) AS T_ZZHM "
                               "FROM WJRYJCXXB WHERE COALESCE(ZZHM, '') <> '' GROUP BY KJYWRBM, ZZLX, ZZHM"),
                TDBParams{{QString(), QStringLiteral("F") + stamp}})
        || !run(QStringLiteral("CREATE INDEX temp.IX_tmpWjr ON tmpWjr (KJYWRBM, ZZLX, ZZHM)")))
        return false;
    // All names are collected before the first UPDATE, and the block ends the reading query by
    // then.
    QStringList tables;
    {
        TADOQuery t(con);
        if (!ExecADOQuery(QStringLiteral("SELECT name FROM main.sqlite_master WHERE type = 'table' ORDER BY name"), t, true, false, err))
            return false;
        for (t.First(); !t.Eof(); t.Next())
            tables << t.AsString(QStringLiteral("name"));
    }
    for (const QString& table : tables) {
        QStringList cols;
        // Upper case lets the comparison below find the columns however the table spells them.
        for (const QString& c : TableFields(table, con))
            cols << c.toUpper();
        // The join needs all three columns; a table lacking one would make the UPDATE fail and end
        // the whole run.
        if (!cols.contains(QLatin1String("KJYWRBM")) || !cols.contains(QLatin1String("ZZLX")) || !cols.contains(QLatin1String("ZZHM")))
            continue;
        // In these two tables the rows that get a new number also get GXBZ = 1; rows without a
        // match are not touched.
        const bool mark = table.compare(QLatin1String("WJRYJCXXB"), Qt::CaseInsensitive) == 0
            || table.compare(QLatin1String("NSRJCXXZB"), Qt::CaseInsensitive) == 0;
        // The old numbers are matched against the map and not against WJRYJCXXB, which is itself
        // renumbered in this loop; so the order of the tables does not matter. A row with NULL in
        // a key column equals nothing and keeps its number.
        const QString sql = QStringLiteral("UPDATE main.\"%1\" SET ZZHM = m.T_ZZHM%2 FROM tmpWjr m "
                                           "WHERE \"%1\".KJYWRBM = m.KJYWRBM AND \"%1\".ZZLX = m.ZZLX AND \"%1\".ZZHM = m.ZZHM")
                                .arg(table, mark ? QStringLiteral(", GXBZ = 1") : QString());
        if (!run(sql))
            return false;
    }
    if (!run(QStringLiteral("DROP TABLE temp.tmpWjr")))
        return false;
    if (!tran.Commit()) {
        err = DBLastError();
        return false;
    }
    return true;
}

bool AskPendingFeedback(QWidget* parent)
{
    const QString text = QStringLiteral(" 升级数据库中存在已申报未反馈数据\r                     是否要升级？");
    // A scripted answer replaces the question box. A boolean is taken as it is, any other value as
    // a number of which only 1 means yes, so 2 counts as no.
    if (auto a = ScriptedAnswers::take(QStringLiteral("MsgBox"), QStringLiteral("提示：") + text))
        return a->typeId() == QMetaType::Bool ? a->toBool() : a->toInt() == 1;
    return ShowQuestion(parent, text);
}

TDanger::TDanger(const QString& workDir, QWidget* parent) : QDialog(parent), engine_(std::make_unique<TThink>(workDir))
{
    setObjectName(QStringLiteral("TDanger"));
    setWindowTitle(QStringLiteral("数据库升级"));
    SetFormColor(this, 16249057);
    gauge_ = new QProgressBar(this);
    gauge_->setObjectName(QStringLiteral("ProgressBar1"));
    gauge_->setRange(0, 100);
    gauge_->setValue(0);
    gauge_->setTextVisible(false);
    gauge_->setFixedHeight(16);
    gauge_->setStyleSheet(QStringLiteral("QProgressBar{border:1px solid #7f9db9;background:white;}QProgressBar::chunk{background:#2b64c8;}"));
    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("Label1"));
    label_->setAlignment(Qt::AlignCenter);
    label_->hide();
    memo_ = new QPlainTextEdit(this);
    memo_->setObjectName(QStringLiteral("Memo1"));
    memo_->setReadOnly(true);
    memo_->setFrameShape(QFrame::NoFrame);
    memo_->setStyleSheet(QStringLiteral("QPlainTextEdit{background:transparent;}"));
    btnStart_ = new TModalSpeedButton(QStringLiteral("开始"), this);
    btnHide_ = new TModalSpeedButton(QStringLiteral("隐藏进度条"), this);
    btnClose_ = new TModalSpeedButton(QStringLiteral("关闭"), this);
    for (TModalSpeedButton* b : {btnStart_, btnHide_, btnClose_}) {
        b->setEnabled(false);
        b->hide();
    }
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 4, 4, 4);
    lay->addWidget(memo_, 1);
    lay->addWidget(label_);
    lay->addWidget(gauge_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnStart_);
    buttons->addWidget(btnHide_);
    buttons->addWidget(btnClose_);
    lay->addLayout(buttons);
    connect(btnHide_, &QPushButton::clicked, this, [this] {
        gauge_->setVisible(!gauge_->isVisible());
        btnHide_->setText(gauge_->isVisible() ? QStringLiteral("隐藏进度条") : QStringLiteral("显示进度条"));
    });
    connect(btnStart_, &QPushButton::clicked, this, [this] { StartMigration(oldDb_); });
    connect(btnClose_, &QPushButton::clicked, this, &QDialog::close);

    // The hooks capture this dialog, which owns the engine they are stored in. They must be set
    // before RunMigration is called.
    TThink& e = *engine_;
    // The prefix alone decides: any other text sent through this hook is shown as the reason of a
    // failure, so the engine's wording and this one must stay the same.
    e.OnMessage = [this](const QString& text) {
        // the older database's identity is no failure
        if (text.startsWith(QStringLiteral("纳税人识别号：")))
            memo_->setPlainText(text);
        else
            memo_->setPlainText(QStringLiteral("数据库升级失败，原因：") + text);
    };
    e.OnStart = [this] { memo_->setPlainText(QStringLiteral("正在执行")); };
    // The note on emptied passwords is added only when there are some, since those operators need
    // new ones. The bar is set to 100 here whatever the last reported percentage was.
    e.OnFinish = [this] {
        QString done = engine_->GetDoneText();
        if (engine_->EmptiedPasswords() > 0)
            done += QStringLiteral("\n原系统%1个操作员的密码已清空，启动系统后请由系统管理员重新设置密码。").arg(engine_->EmptiedPasswords());
        memo_->setPlainText(done);
        gauge_->setValue(100);
        btnHide_->setEnabled(true);
    };
    e.OnStep = [this](const QString& text) {
        label_->setText(text + QStringLiteral(" start..."));
        // StartMigration does not return to the event loop until the migration ends, so without
        // this call the window would not be redrawn between steps.
        QApplication::processEvents();
    };
    e.OnProgress = [this](const QString& text, int percent) {
        label_->setText(text + QStringLiteral(" done!"));
        QApplication::processEvents();
        gauge_->setValue(percent);
    };
    // The outcome is both kept in the dialog and returned to the engine, with the reason in err.
    e.OnAfterMigration = [this](TDBConnection* con, QString& err) {
        renumbered_ = RenumberForeignCertificates(con, err);
        return renumbered_;
    };
    e.OnAskPending = [this] { return AskPendingFeedback(this); };
}

TDanger::~TDanger() = default;

// The path is kept for the start button, which calls this again with it, and must reach the engine
// before RunMigration. The result is the engine's own; the texts for the user arrive through the
// hooks during the call.
bool TDanger::StartMigration(const QString& oldDatabase)
{
    oldDb_ = oldDatabase;
    btnClose_->setEnabled(false);
    btnHide_->setEnabled(false);
    label_->hide();
    gauge_->show();
    gauge_->setValue(0);
    engine_->OldDatabasePath = oldDatabase;
    const bool ok = engine_->RunMigration();
    btnStart_->setEnabled(false);
    return ok;
}

QString TDanger::MemoText() const { return memo_->toPlainText(); }
void TDanger::ClearMemo() { memo_->clear(); }
void TDanger::ShowWelcome() { memo_->setPlainText(engine_->GetWelcomeText()); }
