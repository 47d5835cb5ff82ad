// An older installation kept in an Access file: its dates, and a whole migration of it.
#include "MigrateFixture.h"

#include "f_Danger.h"
#include "f_OldDbReader.h"
#include "f_Think.h"

#include <QCryptographicHash>
#include <QDir>
#include <QtEndian>

#include <cmath>
#include <limits>

using namespace hoxtest;

namespace {

// ---------------------------------------------------------------------------------------------
// Dates as Access stores them

TEST(AccessDates, StoredDoublesBecomeTheClientsDates)
{
    struct Case {
        double stored;
        const char* text;
    };
    const Case cases[] = {
        {0.0, "1899-12-30"},
        {0.5, "1899-12-30 12:00:00"},
        {33725.771006944444, "1992-05-01 18:30:15"},
        // libmdb converts none of these
        {2958465.0, "9999-12-31"},
        {2958465.0 + 86399.0 / 86400.0, "9999-12-31 23:59:59"},
        {2958101.0, "9999-01-01"},
        {1000000.0, "4637-11-26"},
        // before 1899-12-30 the whole days count back, the fraction still forward from midnight
        {-1.0, "1899-12-29"},
        {-1.25, "1899-12-29 06:00:00"},
        {-0.5, "1899-12-30 12:00:00"},
        {-363.0, "1899-01-01"},
        {-728.0, "1898-01-01"},
        {-463005.0, "0632-05-01"},
        {-462760.75, "0633-01-01 18:00:00"},
        {-462031.0, "0634-12-31"},
        {-657434.0, "0100-01-01"},
        {-657434.5, "0100-01-01 12:00:00"},
        // a time that rounds to the next midnight is that day
        {1.9999999, "1900-01-01"},
        {-1.9999999, "1899-12-30"},
    };
    for (const Case& c : cases) {
        QString text;
        EXPECT_TRUE(AccessDateText(c.stored, text)) << c.stored;
        EXPECT_EQ(text.toStdString(), c.text) << c.stored;
    }

    // no date Access can hold: refused, never a text
    const double refused[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(), 2958466.0, 2958465.9999999, -657435.0,
                              -657435.5, 1e300, -1e300, 1e19};
    for (double v : refused) {
        QString text = QStringLiteral("untouched");
        EXPECT_FALSE(AccessDateText(v, text)) << v;
        EXPECT_EQ(text.toStdString(), "untouched") << v;
    }
}

// The older installation's file: this client's table names, GB18030 memos of about 21 KB, two
// dates the reader library cannot convert.
#define OWN_TABLES_MDB "access/own-tables-jet3.mdb"

QHash<QString, QString> datesById(TOldDbReader& reader)
{
    const QStringList cols = reader.Columns(QStringLiteral("RZB"));
    const int id = int(cols.indexOf(QStringLiteral("rzid")));
    const int at = int(cols.indexOf(QStringLiteral("czsj")));
    QHash<QString, QString> out;
    QString err;
    EXPECT_TRUE(reader.ReadRows(QStringLiteral("RZB"), [&](const QVariantList& v) {
        out.insert(v.value(id).toString(), v.value(at).toString());
        return true;
    }, err)) << err.toStdString();
    return out;
}

TEST(MdbReader, DatesOutsideTheLibrarysRangeConverted)
{
    WEXO_SHARED_FIXTURE(mdb, "Access数据库", OWN_TABLES_MDB);
    std::unique_ptr<TOldDbReader> reader = NewMdbReader();
    QString err;
    ASSERT_TRUE(reader->Open(mdb, err)) << err.toStdString();
    const QHash<QString, QString> czsj = datesById(*reader);
    ASSERT_EQ(czsj.size(), 9);
    EXPECT_EQ(czsj.value(QStringLiteral("1")).toStdString(), "1992-05-01 18:30:15");
    EXPECT_EQ(czsj.value(QStringLiteral("2")).toStdString(), "9999-12-31");
    EXPECT_EQ(czsj.value(QStringLiteral("3")).toStdString(), "1899-12-29");
    EXPECT_EQ(czsj.value(QStringLiteral("4")).toStdString(), "1899-12-30 12:00:00");
    EXPECT_EQ(czsj.value(QStringLiteral("9")).toStdString(), "1994-11-15");
}

// A stored date that is no date at all refuses the whole read, naming where it lies; a migration
// of such a file touches nothing.
TEST_F(MigrateTest, AccessFileWithAnImpossibleDateRefused)
{
    WEXO_SHARED_FIXTURE(original, "Access数据库", OWN_TABLES_MDB);
    QByteArray bytes = readAll(original);
    // RZB.czsj of the second row holds 9999-12-31, the only place of that double in the file
    QByteArray last(8, '\0');
    qToLittleEndian(2958465.0, last.data());
    const qsizetype at = bytes.indexOf(last);
    ASSERT_GE(at, 0);
    ASSERT_EQ(bytes.indexOf(last, at + 1), -1);

    struct Case {
        double stored;
        const char* shown;
    };
    for (const Case& c : {Case{std::nan(""), "nan"}, Case{2958466.0, "2958466"}, Case{-700000.0, "-700000"}}) {
        qToLittleEndian(c.stored, bytes.data() + at);
        QDir().mkpath(old.file("Data"));
        const QString mdb = wexotest::writeFile(old.path(), QStringLiteral("Data/Data.mdb"), bytes);
        std::unique_ptr<TOldDbReader> reader = NewMdbReader();
        QString err;
        ASSERT_TRUE(reader->Open(mdb, err)) << err.toStdString();
        int rows = 0;
        EXPECT_FALSE(reader->ReadRows(QStringLiteral("RZB"), [&](const QVariantList&) {
            ++rows;
            return true;
        }, err));
        EXPECT_EQ(rows, 1) << c.shown;
        EXPECT_EQ(err.toStdString(), std::string("表RZB第2行的czsj（") + c.shown + "）不是有效的日期，无法读取");

        const QString before = signature(newDb);
        const QStringList messages = refusedRun(mdb);
        ASSERT_FALSE(messages.isEmpty());
        EXPECT_TRUE(messages.last().startsWith(QStringLiteral("原数据库无法读取：复制表RZB失败："))) << messages.last().toStdString();
        EXPECT_TRUE(messages.last().contains(QStringLiteral("第2行的czsj"))) << messages.last().toStdString();
        EXPECT_EQ(signature(newDb), before);
        EXPECT_EQ(QDir(fresh.file("Data")).entryList(QDir::Files), QStringList{QStringLiteral("Data.db")});
    }
}

// ---------------------------------------------------------------------------------------------
// A whole migration of the older installation's Access file, as the tool runs it

TEST_F(MigrateTest, OlderInstallationOnAccessTakenOver)
{
    WEXO_SHARED_FIXTURE(mdb, "Access数据库", OWN_TABLES_MDB);
    const QByteArray oldBytes = digest(mdb);
    const QString before = signature(newDb);
    TDanger form(fresh.path());
    QStringList messages;
    const auto shown = form.Engine().OnMessage;
    form.Engine().OnMessage = [&](const QString& m) {
        messages << m;
        shown(m);
    };
    ASSERT_TRUE(form.StartMigration(mdb)) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(form.Renumbered());
    EXPECT_EQ(messages.value(0).toStdString(), "纳税人识别号：\r\n单位名称：甲快运有限公司");
    EXPECT_EQ(digest(mdb), oldBytes);
    EXPECT_EQ(signature(form.Engine().BackupFile()), before);
    EXPECT_EQ(scalar(newDb, QStringLiteral("PRAGMA integrity_check")).toString().toStdString(), "ok");

    // every row of every table, counted with mdb-export
    const std::pair<const char*, int> counts[] = {
        {"KJYWRXXB", 3}, {"RZB", 9}, {"pzb", 8}, {"SBFB", 830}, {"KJSBHZB", 2155},
        {"BFGZB", 830}, {"GDTZZXXB", 77}, {"NSRJCXXZB", 91}, {"WJRYJCXXB", 29},
    };
    for (const auto& [table, n] : counts)
        EXPECT_EQ(scalar(newDb, QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))).toInt(), n) << table;
    EXPECT_EQ(scalar(newDb, QStringLiteral("SELECT group_concat(KJYWRBM || ':' || KJYWRMC, ',') FROM (SELECT * FROM KJYWRXXB ORDER BY KJYWRBM)")).toString().toStdString(),
              "1:甲快运有限公司,2:乙联合包装公司,3:丙联邦航运总公司");

    // the longest memo (21,722 bytes of GB18030) arrived whole, as mdb-export reads it
    const QString memo = scalar(newDb, QStringLiteral("SELECT cznr FROM RZB WHERE rzid = 3")).toString();
    EXPECT_EQ(memo.size(), 11034);
    EXPECT_TRUE(memo.startsWith(QStringLiteral("第2位职工的备注：本单位代扣代缴个人所得税，工资薪金所得按月申报；"))) << memo.left(40).toStdString();
    EXPECT_EQ(QCryptographicHash::hash(memo.toUtf8(), QCryptographicHash::Sha256).toHex().toStdString(),
              "ae4d42cac1404aa761656e30e062ebbd610af3be8d91194b68849aec0172bc8c");
    // currency values to the fourth decimal, dates in the client's form
    EXPECT_EQ(scalar(newDb, QStringLiteral("SELECT printf('%.4f', YNSE) FROM SBFB WHERE WYSBH = '10330'")).toString().toStdString(), "1234567890.1234");
    EXPECT_EQ(scalar(newDb, QStringLiteral("SELECT printf('%.4f', YFGZ) FROM BFGZB WHERE ZZHM = '10330'")).toString().toStdString(), "12.7500");
    EXPECT_EQ(scalar(newDb, QStringLiteral("SELECT SBYF || '|' || SDYF FROM SBFB WHERE WYSBH = '10330'")).toString().toStdString(), "1994-11-16|1994-11-28");
    EXPECT_EQ(scalar(newDb, QStringLiteral("SELECT count(*) FROM BFGZB WHERE FFYF IS NULL")).toInt(), 21);
    // the two dates the reader library cannot convert, and no text that is no date anywhere
    EXPECT_EQ(scalar(newDb, QStringLiteral("SELECT group_concat(czsj, '|') FROM (SELECT czsj FROM RZB ORDER BY rzid)")).toString().toStdString(),
              "1992-05-01 18:30:15|9999-12-31|1899-12-29|1899-12-30 12:00:00|1993-10-17|1993-10-17|1994-01-02|1994-03-05|1994-11-15");
    const QString datePattern = QStringLiteral("[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9]*");
    for (const char* column : {"RZB.czsj", "SBFB.SBYF", "SBFB.SDYF", "BFGZB.QSRQ", "BFGZB.ZZRQ", "BFGZB.FFYF"}) {
        const QStringList tc = QString::fromLatin1(column).split(QLatin1Char('.'));
        EXPECT_EQ(scalar(newDb, QStringLiteral("SELECT count(*) FROM %1 WHERE %2 IS NOT NULL AND (%2 NOT GLOB '%3' OR %2 GLOB '*-00*')")
                                    .arg(tc[0], tc[1], datePattern)).toInt(), 0) << column;
    }
}

}  // namespace
