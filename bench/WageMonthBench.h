#pragma once
// What the import benchmarks share: the agent's working month with its database and formulas,
// the month's employees, the regular-wage workbook of the same persons, and the rows as the
// import stored them with their bare prepared re-insert as the floor of an import.
#include "BenchSupport.h"
#include "RulesFixture.h"

#include "Dorneth.h"
#include "ExcelBook.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace wagebench {

inline const QString kMapping = QStringLiteral("1|*证照类型|*证照号码|*应发工资|基本养老保险金");

// The working folder's database and formulas, the test agent's December 2011 open, first
// declaration, and row limits above any benchmark's size.
inline void OpenWorkingMonth(const wexotest::TempWorkDir& dir)
{
    benchsupport::CreateDatabaseIn(dir);
    if (!Get_Xml_Jsgs_Pchar_Ready(GetConfigXML(QStringLiteral("1002"), QStringLiteral("999")))) qFatal("formulas");
    gsCurrentEnterpriseId = rulestest::kAgent;
    gsSDYF = gsAccountantYM = QStringLiteral("201112");
    gsCBBZ = 0;
    giMaxRec = giPrompt = 20000;
}

inline QString PersonId(int i) { return QStringLiteral("P%1").arg(i, 6, 10, QLatin1Char('0')); }

// `n` employed taxpayers P000001… with work numbers G1…, in one transaction.
inline void InsertEmployees(int n)
{
    DBBeginTran();
    for (int i = 1; i <= n; ++i) rulestest::InsertTaxpayer(PersonId(i), QStringLiteral("G%1").arg(i));
    DBCommit();
}

// The workbook of their wages: ID type, ID number, wage 5000 + i, pension 100.
inline void WriteWorkbook(const QString& file, int n)
{
    TXlsxWriter w(file);
    w.writeRow(0, {QStringLiteral("证照类型"), QStringLiteral("证照号码"), QStringLiteral("应发工资"),
                   QStringLiteral("基本养老保险金")});
    for (int r = 1; r <= n; ++r) {
        w.writeText(r, 0, QStringLiteral("身份证"));
        w.writeText(r, 1, PersonId(r));
        w.writeNumber(r, 2, 5000 + r, QStringLiteral("0.00"));
        w.writeNumber(r, 3, 100, QStringLiteral("0.00"));
    }
    QString err;
    if (!w.close(err)) qFatal("workbook: %s", qPrintable(err));
}

// The rows of a table exactly as stored (every column but the id).
struct StoredRows {
    QStringList columns;
    QList<QList<QVariant>> rows;
};

inline StoredRows ReadStoredRows(const QString& table)
{
    StoredRows s;
    TADOQuery q;
    if (!ExecADOQuery(QStringLiteral("select * from ") + table, q, true)) qFatal("stored rows");
    for (int i = 0; i < q.FieldCount(); ++i)
        if (q.FieldName(i).compare(QLatin1String("id"), Qt::CaseInsensitive) != 0) s.columns << q.FieldName(i);
    for (q.First(); !q.Eof(); q.Next()) {
        QList<QVariant> row;
        for (const QString& c : s.columns) row << q.Value(c);
        s.rows << row;
    }
    return s;
}

// The rows exactly as one import into the emptied table stores them, the table emptied again.
inline StoredRows RowsOfOneImport(const QString& table, void (*clear)(), const std::function<void()>& importOnce)
{
    clear();
    importOnce();
    StoredRows s = ReadStoredRows(table);
    clear();
    return s;
}

// The floor of an import's save: one prepared insert of every column per row, one transaction.
inline void InsertStoredRows(const QString& table, const StoredRows& stored)
{
    QStringList marks, names;
    for (int i = 0; i < stored.columns.size(); ++i) {
        names << QStringLiteral("c%1").arg(i);
        marks << QLatin1Char(':') + names.last();
    }
    const QString sql = QStringLiteral("insert into %1 (%2) values (%3)")
                            .arg(table, stored.columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    TADOQuery q;
    DBBeginTran();
    for (const QList<QVariant>& row : stored.rows) {
        TDBParams p;
        p.reserve(row.size());
        for (int i = 0; i < row.size(); ++i) p.append({names[i], row[i]});
        ExecADOQuery(sql, q, false, p);
    }
    DBCommit();
}

// The floor of an import: the bare read of the workbook and the stored rows' re-insert; false,
// with the reader's message, when the workbook could not be read.
inline bool BareReadAndInsert(const QString& workbook, const QString& table, const StoredRows& stored, QString& err)
{
    TWorkbookSheet sheet;
    if (!ReadWorkbookFirstSheet(workbook, sheet, err)) return false;
    InsertStoredRows(table, stored);
    return true;
}

// The floor of an import measured, from an emptied table each time.
inline void BareReadAndInserts(benchmark::State& state, const QString& workbook, const QString& table,
                               const StoredRows& stored, void (*clear)())
{
    for (auto _ : state) {
        state.PauseTiming();
        clear();
        state.ResumeTiming();
        QString err;
        if (!BareReadAndInsert(workbook, table, stored, err)) state.SkipWithError("read");
    }
}

}  // namespace wagebench
