// The database package against bare SQLite on the same schema and data:
//  - 100,000 regular-wage detail rows inserted in one transaction (query object with bound
//    parameters vs. one prepared sqlite3_stmt);
//  - page 500 of 100,000 rows with 100 rows a page (keyset paging vs. a bare
//    SELECT ... WHERE id > ? ORDER BY id LIMIT 100).
#include "BenchMain.h"
#include <benchmark/benchmark.h>

#include <QFile>
#include <sqlite3.h>

#include "Dorneth.h"
#include "TestSupport.h"

namespace {

const int kRows = 100000;

// Used for both sides of the insert comparison and for the paging file, so each pays for the same
// unique constraint and the same two indexes.
const char* kCreate =
    "CREATE TABLE ZCGZXJMXB (ID INTEGER PRIMARY KEY AUTOINCREMENT, KJYWRBM TEXT COLLATE NOCASE NOT NULL,"
    " GH TEXT COLLATE NOCASE, XM TEXT COLLATE NOCASE, ZZLX INTEGER NOT NULL, ZZHM TEXT COLLATE NOCASE NOT NULL,"
    " SDXM TEXT COLLATE NOCASE, QSRQ TEXT NOT NULL, ZZRQ TEXT NOT NULL, FFYF TEXT COLLATE NOCASE, YFGZ NUMERIC,"
    " YLBX NUMERIC, YLOBX NUMERIC, SYBX NUMERIC, ZFGJJ NUMERIC, QTMSSD NUMERIC, MSXMHJ NUMERIC, BZSSD NUMERIC,"
    " FYKCBZ NUMERIC, SJJZE NUMERIC, ZYKCJZE NUMERIC, YNSSDE NUMERIC, SL NUMERIC, SSKCS NUMERIC, YNSE NUMERIC,"
    " JMSE NUMERIC, YSBSRE NUMERIC, CBYNSE NUMERIC, CBBZ INTEGER NOT NULL, SJYNSE NUMERIC,"
    " WYSBH TEXT COLLATE NOCASE, GXBZ INTEGER, ZCYF TEXT COLLATE NOCASE NOT NULL,"
    " CONSTRAINT PK_ZCGZXJMXB UNIQUE (KJYWRBM, ZZLX, ZZHM, QSRQ, ZZRQ, CBBZ, ZCYF));"
    "CREATE INDEX IX_1 ON ZCGZXJMXB (KJYWRBM, FFYF, CBBZ);"
    "CREATE INDEX IX_2 ON ZCGZXJMXB (KJYWRBM, ZCYF);";

// The order is binding: rowValues lists its values in it, the bare statement binds them by
// position and the query object pairs them by index. ID is left out, so SQLite numbers the rows of
// a new table 1 to 100,000 in insertion order, and the paging keys are computed from that.
const QStringList kCols = QStringLiteral(
    "KJYWRBM,GH,XM,ZZLX,ZZHM,SDXM,QSRQ,ZZRQ,FFYF,YFGZ,YLBX,YLOBX,SYBX,ZFGJJ,QTMSSD,MSXMHJ,BZSSD,FYKCBZ,SJJZE,"
    "ZYKCJZE,YNSSDE,SL,SSKCS,YNSE,JMSE,YSBSRE,CBYNSE,CBBZ,SJYNSE,WYSBH,GXBZ,ZCYF").split(u',');

// Named marks (:KJYWRBM) for the query object, plain question marks for the bare statement;
// columns and their order are the same in both.
QString insertSql(bool named) {
    QStringList marks;
    for (const QString& c : kCols) marks << (named ? u':' + c : QStringLiteral("?"));
    return QStringLiteral("INSERT INTO ZCGZXJMXB (%1) VALUES (%2)").arg(kCols.join(u','), marks.join(u','));
}

// The values of row i, as a caller holds them.
QVariantList rowValues(int i) {
    QVariantList v;
    // Wages cycle through 5000 to 5996; row 1000, for example, gets 5003.
    const double wage = 5000 + (i % 997);
    v << QStringLiteral("AGENT0001") << QString::number(i) << QStringLiteral("职工%1").arg(i) << 10
      << QStringLiteral("1101011990%1").arg(i, 8, 10, QLatin1Char('0')) << QStringLiteral("0101")
      << QStringLiteral("2024-01-01") << QStringLiteral("2024-01-31") << QStringLiteral("202401") << wage;
    // Fills the 17 amount columns from YLBX to CBYNSE with 0 to 16 per cent of the wage. With the
    // 10 values before and the 5 after, that makes the 32 of kCols.
    for (int k = 0; k < 17; ++k) v << wage * 0.01 * k;
    // The null QString stands for WYSBH and reaches the bare statement as an SQL NULL.
    v << 0 << wage * 0.03 << QString() << 1 << QStringLiteral("202401");
    return v;
}

// Built once, on the first call. The insert benchmarks call it before their loops so that making
// 100,000 rows is not timed.
std::vector<QVariantList>& rows() {
    static std::vector<QVariantList> r = [] {
        std::vector<QVariantList> out;
        out.reserve(kRows);
        for (int i = 0; i < kRows; ++i) out.push_back(rowValues(i));
        return out;
    }();
    return r;
}

// Binds by the type each value holds: strings, doubles, and whatever remains as a 64-bit integer,
// which fits the ints of rowValues. SQLite counts parameters from 1, hence i + 1.
void bindBare(sqlite3_stmt* st, const QVariantList& v) {
    for (int i = 0; i < v.size(); ++i) {
        const QVariant& x = v[i];
        if (x.typeId() == QMetaType::QString) {
            // Reads the string inside the variant in place, without making another QString. Its
            // length is passed in bytes, two per UTF-16 unit.
            const QString& s = *static_cast<const QString*>(x.constData());
            if (s.isNull()) sqlite3_bind_null(st, i + 1);
            else sqlite3_bind_text16(st, i + 1, s.utf16(), int(s.size() * 2), SQLITE_TRANSIENT);
        } else if (x.typeId() == QMetaType::Double) {
            sqlite3_bind_double(st, i + 1, x.toDouble());
        } else {
            sqlite3_bind_int64(st, i + 1, x.toLongLong());
        }
    }
}

sqlite3* openBare(const QString& file) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(file).constData(), &db,
                    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    // With a write-ahead log and full synchronisation, a commit waits until the log is on disk, so
    // that wait is part of the timed insert. The caller closes the connection.
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", nullptr, nullptr, nullptr);
    return db;
}

// Prepares once and runs the statement for every row inside one transaction. The reset after each
// step is required, as SQLite refuses new bindings on a statement that has not been reset; old
// bindings need no clearing because each row sets all of them.
void insertBare(sqlite3* db) {
    sqlite3_stmt* st = nullptr;
    const QByteArray sql = insertSql(false).toUtf8();
    sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (const QVariantList& v : rows()) {
        bindBare(st, v);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_finalize(st);
}

void BM_InsertBareStatement(benchmark::State& state) {
    rows();
    for (auto _ : state) {
        // A new folder, database and schema for each iteration, made off the clock, since the same
        // rows inserted a second time would break the unique constraint. Preparing the statement
        // and committing are timed.
        state.PauseTiming();
        wexotest::TempWorkDir dir;
        sqlite3* db = openBare(dir.file(QStringLiteral("b.db")));
        sqlite3_exec(db, kCreate, nullptr, nullptr, nullptr);
        state.ResumeTiming();
        insertBare(db);
        state.PauseTiming();
        sqlite3_close_v2(db);
        state.ResumeTiming();
    }
    // With the three iterations fixed at registration this is 300,000 rows, from which the library
    // works out rows per second.
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_InsertQueryObject(benchmark::State& state) {
    rows();
    const QString sql = insertSql(true);
    for (auto _ : state) {
        state.PauseTiming();
        wexotest::TempWorkDir dir;
        QString err;
        DBOpenDatabase(dir.file(QStringLiteral("d.db")), err);
        DBExecScript(QString::fromLatin1(kCreate), err);
        state.ResumeTiming();
        DBBeginTran();
        TADOQuery q;
        TDBParams params;
        // The names are set once; for each row only the values change, by the same index as in
        // kCols.
        for (const QString& c : kCols) params.append(TDBParam{c, QVariant()});
        bool failed = false;
        for (const QVariantList& v : rows()) {
            for (int i = 0; i < v.size(); ++i) params[i].Value = v[i];
            if (!ExecADOQuery(sql, q, false, params)) {
                failed = true;
                break;
            }
        }
        // Runs after a failed insert as well, so the transaction is ended before the database is
        // closed.
        DBCommit();
        if (failed) {
            state.SkipWithError("insert failed");
            DBCloseDatabase();
            break;
        }
        state.PauseTiming();
        // Closing takes no handle: the package works on one current database, which has to be
        // released before the next iteration opens its own.
        DBCloseDatabase();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// One database of 100,000 rows shared by the paging benchmarks.
const QString& pagingFile() {
    // Declared ahead of the file because the initialiser below uses it; being static, it keeps the
    // folder in place for every paging benchmark.
    static wexotest::TempWorkDir dir;
    static const QString file = [] {
        const QString f = dir.file(QStringLiteral("p.db"));
        sqlite3* db = openBare(f);
        sqlite3_exec(db, kCreate, nullptr, nullptr, nullptr);
        insertBare(db);
        // Closed once filled; each paging benchmark opens a connection of its own.
        sqlite3_close_v2(db);
        return f;
    }();
    return file;
}

void BM_Page500Bare(benchmark::State& state) {
    sqlite3* db = openBare(pagingFile());
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM ZCGZXJMXB WHERE id > ? ORDER BY id LIMIT 100", -1, &st, nullptr);
    qint64 sink = 0;
    for (auto _ : state) {
        // Page 500 starts after key 499 * 100 = 49,900 and so holds the ids 49,901 to 50,000.
        sqlite3_bind_int64(st, 1, 499 * 100);
        int n = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            const int cols = sqlite3_column_count(st);
            // Every column is read, so that the floor includes fetching the values and not just
            // stepping over rows; the sum goes to DoNotOptimize to keep the reads from being
            // dropped.
            for (int c = 0; c < cols; ++c) {
                if (sqlite3_column_type(st, c) == SQLITE_TEXT) sink += sqlite3_column_bytes(st, c);
                else sink += sqlite3_column_int64(st, c);
            }
            ++n;
        }
        sqlite3_reset(st);
        if (n != 100) {
            state.SkipWithError("wrong page");
            break;
        }
    }
    benchmark::DoNotOptimize(sink);
    sqlite3_finalize(st);
    sqlite3_close_v2(db);
}

// The list statement the paging wraps: the bare statement's own (range 0), or with the agent
// filter that the list pages add (range 1).
QString pagedStatement(benchmark::State& state) {
    // All rows belong to AGENT0001, so the filter changes the statement but not the page it
    // yields.
    return state.range(0) ? QStringLiteral("SELECT * FROM ZCGZXJMXB WHERE KJYWRBM = :a")
                          : QStringLiteral("SELECT * FROM ZCGZXJMXB");
}

void BM_Page500Paged(benchmark::State& state) {
    QString err;
    DBOpenDatabase(pagingFile(), err);
    const QString sql = pagedStatement(state);
    TADOQuery q;
    TDataDivPageProp p;
    for (auto _ : state) {
        // positioned on page 499, then the next page
        state.PauseTiming();
        // The position is written by hand instead of paging 499 times: page 499 covers the keys
        // 49,801 to 49,900, and 100,000 rows make 1,000 pages. It is restored for each iteration
        // because the query moves it on to page 500.
        SetDataDivPageProp(p, ddNew, 1, 100, QStringLiteral("id"));
        p.CurrentPage = 499;
        p.PageCount = 1000;
        p.RecordCount = kRows;
        p.PageFirstKey = 498 * 100 + 1;
        p.PageLastKey = 499 * 100;
        p.FirstKey = p.PageFirstKey;
        p.LastKey = p.PageLastKey;
        SetDataDivPageProp(p, ddNext, 1, 100, QStringLiteral("id"));
        q.SetSQL(sql);
        // Only the filtered statement has the parameter :a.
        if (state.range(0)) q.SetParam(QStringLiteral("a"), QStringLiteral("AGENT0001"));
        state.ResumeTiming();
        // Besides success, the page reached and its 100 rows are checked, so a wrong page is
        // reported as an error instead of being timed.
        if (!ExecADODivPageQuery(sql, q, p) || p.CurrentPage != 500 || q.RecordCount() != 100) {
            state.SkipWithError("wrong page");
            break;
        }
    }
    DBCloseDatabase();
}

void BM_Page500Goto(benchmark::State& state) {
    QString err;
    DBOpenDatabase(pagingFile(), err);
    const QString sql = QStringLiteral("SELECT * FROM ZCGZXJMXB WHERE KJYWRBM = :a");
    TADOQuery q;
    TDataDivPageProp p;
    q.SetParam(QStringLiteral("a"), QStringLiteral("AGENT0001"));
    SetDataDivPageProp(p, ddNew, 1, 100, QStringLiteral("id"));
    // The first page is fetched before the loop, so the timed jumps start from a position that is
    // already filled in.
    ExecADODivPageQuery(sql, q, p);
    for (auto _ : state) {
        // Asks for page 500 by number, where the paged benchmark steps there from its neighbour.
        // The agent parameter set before the loop serves every iteration.
        SetDataDivPageProp(p, ddGoto, 500, 100, QStringLiteral("id"));
        if (!ExecADODivPageQuery(sql, q, p) || p.CurrentPage != 500) {
            state.SkipWithError("wrong page");
            break;
        }
    }
    DBCloseDatabase();
}

}  // namespace

// A fixed count, because each iteration writes 100,000 rows and the library would otherwise choose
// the number itself.
BENCHMARK(BM_InsertBareStatement)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_InsertQueryObject)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Page500Bare)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Page500Paged)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Page500Goto)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    return benchmain::RunBenchmarks(argc, argv);
}
