#pragma once
// The checks of the migrated copy. A copy of an older database of this client is compacted
// (VACUUM INTO) and the compacted copy takes the stage's place only when it passes every check of
// MigratedCopyChecks(), in the list's order. The first check that fails stops the run with its
// message; the new installation's database stays as it was.
//
// A new check is one more entry of the list in f_MigrationChecks.cpp (its name, its message, the
// test on the copy) and one more case of the test MigrationChecks.EachCheckFailsOnItsCase.
#include <QString>

#include <functional>
#include <vector>

class TDBConnection;

struct TMigrationCheck {
    QString Name;      // names the check (tests, traces)
    QString Failure;   // the run's message when the check fails
    // True when the copy passes. False when it fails or cannot be read; `detail` then says what
    // was found (the statement's error, the check's result).
    std::function<bool(TDBConnection* copy, QString& detail)> Passes;
};

// The checks, in the order they run.
const std::vector<TMigrationCheck>& MigratedCopyChecks();

// Runs `checks` on `copy` in their order up to the first that fails: false with that check's
// message in `failure` and what it found in `detail`.
bool RunMigrationChecks(const std::vector<TMigrationCheck>& checks, TDBConnection* copy, QString& failure,
                        QString& detail);

// The run's message when the copy cannot be compacted, or fails the integrity check.
QString CompactionFailedText();
