#pragma once
// TThink: the migration engine. One run takes the older installation's database into a stage
// beside the new installation's database (an older database of this client copied through the
// online backup, an Access file read table by table into a fresh database of the current schema),
// compacts and checks it, asks before going on when the older data hold a declaration still
// waiting for feedback, runs the statements of the script `alters.alt` and lets the owner finish
// the data (OnAfterMigration), all on the stage. Only then is the new database kept as a numbered
// backup and the stage put in its place with one rename: whatever fails or stops the run before
// leaves the new database as it was, and the next start undoes what a killed run left.
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "f_MigrationChecks.h"

class TDBConnection;

// One statement of the script: its text and whether the attributes `except` / `for` are present.
struct TAlterSql {
    QString Text;
    bool Except = false;
    bool For = false;
};
struct TAlter {
    QString Desc;
    std::vector<TAlterSql> Sqls;
};

// The script `alters.alt`: the configuration file's path, the alters, the texts and `del`.
struct TMigrationScript {
    QString ConfigPath;            // NewDataInfo/RelativePath
    std::vector<TAlter> Alters;
    QString Welcome, Done, Del;
    bool Load(const QString& file, QString& err);
};

// The percentage reported after statement j (from 0) of n of alter i (from 0) of N, and after
// the whole alter i (j = n - 1, or n = 0): the nearest integer, halves to the even neighbour.
int AlterProgress(int i, int N, int j, int n);

class TThink {
public:
    // Loads alters.alt from `workDir` (the new installation's working folder, ends with "/").
    explicit TThink(const QString& workDir);
    ~TThink();

    bool ScriptLoaded() const { return loaded_; }
    QString ScriptError() const { return scriptErr_; }

    QString OldDatabasePath;       // set before each run
    QString NewDatabasePath() const { return newDb_; }
    // The database passwords of the two versions: settings with the defaults of the tool. The
    // databases of this client carry no password, so neither is applied to anything.
    QString OldVersionPassword = QStringLiteral("KqbeTmvna8461");
    QString NewVersionPassword = QStringLiteral("TRWQNPX4731Vkmo6942");

    bool RunMigration();
    // At the tool's start: undoes what a run that ended half-way left beside the new database,
    // as the client's start does (DBRecoverInterruptedSwap). `note` gets the user's message when
    // something was done or found. False with the reason.
    bool RecoverInterruptedRun(QString& note, QString& err);
    // What the last run found of an earlier run that ended half-way and undid ("" when nothing).
    QString RecoveredNote() const { return recovered_; }
    QString GetWelcomeText() const;
    QString GetDoneText() const;
    const TMigrationScript& Script() const { return script_; }
    // The backup of the new database taken by the last run ("" when there was none).
    QString BackupFile() const { return backup_; }
    // Operators whose passwords were emptied by the last run (not this client's salted hashes).
    int EmptiedPasswords() const { return emptiedPasswords_; }
    // The last run ended because the operator declined to go on.
    bool Declined() const { return declined_; }

    std::function<void(const QString&, int)> OnProgress;
    std::function<void(const QString&)> OnStep;
    std::function<void()> OnStart;
    std::function<void()> OnFinish;
    // After the script ran, on the staged database before it is put in place; false (with a
    // message) undoes the run.
    std::function<bool(TDBConnection*, QString&)> OnAfterMigration;
    std::function<void(const QString&)> OnMessage;
    // The question when the older data hold a declaration waiting for feedback; true goes on.
    std::function<bool()> OnAskPending;
    // What the compacted copy of an older database of this client must pass, in this order
    // (f_MigrationChecks.cpp).
    std::vector<TMigrationCheck> CopyChecks = MigratedCopyChecks();

    // Reads the first DATABASES/DATABASE of the decrypted configuration text: the new database
    // path (DATASOURCE without a leading "/" or "\", relative to the working folder). False for
    // a text that is no configuration or names another database type.
    static bool ParseDatabaseConfig(const QString& xml, QString& dataSource, QString& err);

private:
    bool fail(const QString& text);
    bool stageOldDatabase(const QString& stage, QString& err);
    bool readAgentIdentity(const QString& file, QString& code, QString& name, QString& taxNo, QString& err);
    // VACUUM INTO a copy, the copy checked (CopyChecks) and put in the stage's place. False with
    // the run's message in `failure` and the reason in `err`.
    bool compact(const QString& stage, QString& failure, QString& err);
    bool noPendingFeedback(bool& none, QString& err);
    bool resolveNewDatabase(QString& err);
    bool recover(QString& note, QString& err);
    void dropStage(const QString& stage);
    bool emptyForeignPasswords(QString& err);
    void closeNew();

    QString work_;
    QString newDb_;
    QString backup_;
    TMigrationScript script_;
    bool loaded_ = false;
    QString scriptErr_;
    QString lastSql_;
    QString recovered_;
    int emptiedPasswords_ = 0;
    bool declined_ = false;
    bool newOpen_ = false;
    bool builtFromAccess_ = false;
};

// The connection name of the new database while a run holds it open.
inline constexpr const char* kHoxmereNewConnection = "HoxmereNew";
