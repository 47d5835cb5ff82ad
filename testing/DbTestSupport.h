#pragma once
// Database helpers of the tests. Header only: the shared test library links Qt and GoogleTest alone,
// these helpers are built into the programs that link the database layer.
#include "Dorneth.h"

#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QVariantList>

#include <algorithm>
#include <functional>
#include <map>

namespace wexotest {

// Values bound by their position: :p1, :p2, …
inline TDBParams numberedParams(const QVariantList& values)
{
    TDBParams p;
    for (int i = 0; i < values.size(); ++i)
        p.append({ QStringLiteral("p%1").arg(i + 1), values[i] });
    return p;
}

// The statements a run issues (text, the values of its first run, how often it ran).
struct IssuedStatement {
    TDBParams params;
    int runs = 0;
};
using IssuedStatements = std::map<QString, IssuedStatement>;

inline IssuedStatements recordStatements(const std::function<void()>& run)
{
    IssuedStatements issued;
    DBSetStatementObserver([&issued](const QString& sql, const TDBParams& p) {
        IssuedStatement& i = issued[sql];
        if (i.runs++ == 0) i.params = p;
    });
    run();
    DBSetStatementObserver({});
    return issued;
}

// The tables (upper case) of at least `rows` rows.
inline QSet<QString> tablesOfAtLeast(int rows)
{
    QSet<QString> large;
    TADOQuery t;
    if (!ExecADOQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'"), t,
                      true))
        return large;
    for (t.First(); !t.Eof(); t.Next()) {
        const QString name = t.Fields(0).AsString();
        TADOQuery c;
        if (ExecADOQuery(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(name), c, true) && c.Fields(0).AsInteger() >= rows)
            large << name.toUpper();
    }
    return large;
}

// The plan of one statement that reads or writes rows, each step with the table (upper case) it
// loops over, if any. False for texts that are no single statement of rows (scripts, schema and
// transaction statements); a statement the database cannot explain gives one step saying so.
struct PlanStep {
    int id = 0, parent = 0;
    QString detail;
    QString table;   // of a SCAN or SEARCH step
    bool scan = false;
};

inline bool planOf(const QString& sql, const TDBParams& params, QList<PlanStep>& steps)
{
    steps.clear();
    static const QRegularExpression dml(QStringLiteral("^\\s*(select|insert|update|delete|with|replace)\\b"),
                                        QRegularExpression::CaseInsensitiveOption);
    QString one = sql.trimmed();
    if (one.endsWith(u';')) one.chop(1);
    if (!dml.match(one).hasMatch() || one.contains(u';')) return false;
    // The tables by the names the plan shows (alias or table).
    static const QRegularExpression named(
        QStringLiteral("\\b(?:from|join|into|update)\\s+([A-Za-z_][A-Za-z0-9_]*)(?:\\s+(?:as\\s+)?([A-Za-z_][A-Za-z0-9_]*))?"),
        QRegularExpression::CaseInsensitiveOption);
    static const QStringList keywords{QStringLiteral("where"), QStringLiteral("on"), QStringLiteral("left"),
                                      QStringLiteral("inner"), QStringLiteral("join"), QStringLiteral("group"),
                                      QStringLiteral("order"), QStringLiteral("limit"), QStringLiteral("set"),
                                      QStringLiteral("select"), QStringLiteral("values"), QStringLiteral("union")};
    QMap<QString, QString> names;
    for (auto it = named.globalMatch(one); it.hasNext();) {
        const auto g = it.next();
        names.insert(g.captured(1).toUpper(), g.captured(1).toUpper());
        if (!g.captured(2).isEmpty() && !keywords.contains(g.captured(2), Qt::CaseInsensitive))
            names.insert(g.captured(2).toUpper(), g.captured(1).toUpper());
    }
    TADOQuery q;
    if (!ExecADOQuery(QStringLiteral("EXPLAIN QUERY PLAN ") + one, q, true, params)) {
        steps << PlanStep{0, 0, QStringLiteral("no plan: ") + q.LastError(), QString(), false};
        return true;
    }
    static const QRegularExpression loop(QStringLiteral("^(SCAN|SEARCH) ([A-Za-z_][A-Za-z0-9_]*)"));
    for (q.First(); !q.Eof(); q.Next()) {
        PlanStep st{int(q.FieldByName(QStringLiteral("id")).AsInteger()), int(q.FieldByName(QStringLiteral("parent")).AsInteger()),
                    q.AsString(QStringLiteral("detail")), QString(), false};
        const auto m = loop.match(st.detail);
        if (m.hasMatch()) {
            st.table = names.value(m.captured(2).toUpper(), m.captured(2).toUpper());
            st.scan = m.captured(1) == QLatin1String("SCAN");
        }
        steps << st;
    }
    return true;
}

// What is wrong with the plan of one statement: a table of `large` scanned inside a correlated
// subquery or as the inner loop of a join, or searched through an index the database builds for
// the statement alone. Empty for a sound plan and for texts that are no statement of rows.
inline QStringList nestedScans(const QString& sql, const TDBParams& params, const QSet<QString>& large)
{
    QList<PlanStep> steps;
    if (!planOf(sql, params, steps)) return {};
    auto correlated = [&](int parent) {
        for (int guard = 0; parent != 0 && guard < 64; ++guard) {
            auto it = std::find_if(steps.begin(), steps.end(), [&](const PlanStep& r) { return r.id == parent; });
            if (it == steps.end()) return false;
            if (it->detail.startsWith(QLatin1String("CORRELATED"))) return true;
            parent = it->parent;
        }
        return false;
    };
    QStringList faults;
    QMap<int, int> loopsUnder;   // loops seen so far under each parent: a later one is an inner loop
    for (const PlanStep& r : steps) {
        if (r.detail.startsWith(QLatin1String("no plan: "))) faults << r.detail;
        if (r.table.isEmpty()) continue;
        const int outer = loopsUnder[r.parent]++;
        if (!large.contains(r.table)) continue;
        if (r.detail.contains(QLatin1String("AUTOMATIC")))
            faults << QStringLiteral("index built for the statement: ") + r.detail;
        else if (r.scan && (outer > 0 || correlated(r.parent)))
            faults << QStringLiteral("scan under another loop: ") + r.detail;
    }
    return faults;
}

// The steps of the plan that scan a table of `large` whole.
inline QStringList wholeScans(const QString& sql, const TDBParams& params, const QSet<QString>& large)
{
    QList<PlanStep> steps;
    planOf(sql, params, steps);
    QStringList out;
    for (const PlanStep& r : steps)
        if (r.scan && large.contains(r.table)) out << r.detail;
    return out;
}

// The faults of a recorded statement: nestedScans, and for a statement run more than once a
// whole scan of a table of `large` too.
inline QStringList planFaults(const QString& sql, const IssuedStatement& issued, const QSet<QString>& large)
{
    QStringList faults = nestedScans(sql, issued.params, large);
    if (issued.runs > 1)
        for (const QString& scan : wholeScans(sql, issued.params, large))
            faults << QStringLiteral("scan in a statement run %1 times: ").arg(issued.runs) + scan;
    return faults;
}

}  // namespace wexotest
