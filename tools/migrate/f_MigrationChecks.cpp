/*
 * Holds the ordered checks for a compacted copy and the loop that applies them. A check reports
 * what it found through the detail text, while the loop supplies the user's message from the
 * failing entry.
 */
#include "f_MigrationChecks.h"

#include "Dorneth.h"

namespace {

// The first value of the first row of `sql` on the copy.
bool firstValue(TDBConnection* copy, const QString& sql, QString& value, QString& err)
{
    TADOQuery q(copy);
    if (!ExecADOQuery(sql, q, true, false, err))
        return false;
    q.First();
    // No row gives an empty value and still counts as success; only a failed statement returns
    // false.
    value = q.Eof() ? QString() : q.Fields(0).AsString();
    return true;
}

}  // namespace

QString CompactionFailedText() { return QStringLiteral("数据库升级失败：错误号[1000]。"); }

const std::vector<TMigrationCheck>& MigratedCopyChecks()
{
    static const std::vector<TMigrationCheck> checks = {
        // the copy's pages and indexes read back whole
        {QStringLiteral("quick_check"), CompactionFailedText(),
         [](TDBConnection* copy, QString& detail) {
             QString result;
             if (!firstValue(copy, QStringLiteral("PRAGMA quick_check"), result, detail))
                 return false;
             detail = result;
             return result == QLatin1String("ok");
         }},
    };
    return checks;
}

bool RunMigrationChecks(const std::vector<TMigrationCheck>& checks, TDBConnection* copy, QString& failure,
                        QString& detail)
{
    for (const TMigrationCheck& c : checks) {
        // Cleared for each check so that an earlier result, such as "ok", is not reported with a
        // later failure.
        detail.clear();
        if (!c.Passes(copy, detail)) {
            failure = c.Failure;
            return false;
        }
    }
    return true;
}
