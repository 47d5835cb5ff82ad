// The feedback packages read from media: the input is the package's entries (see FuzzZip.h:
// declaration and deduction feedback, foreigners' changes, notices, the multi-month answer).
// The first byte chooses the package: a single-month one in the clear or sealed with the file
// key, a multi-month one, or the bytes after it taken as the package itself. Each input runs in
// a transaction that is rolled back, so that the next one finds the same declaration open;
// before the rollback every amount the import stored lies within its column's range.
#include "ExchangeWorld.h"
#include "StoredAmounts.h"
#include "FuzzZip.h"

#include "f_Currency.h"

#include "f_FeedbackPackage.h"

#include <QDir>
#include <QFile>

using wexofuzz::kAgent;

using wexofuzz::checkStoredAmounts;

namespace {

const QString kWysbh = kAgent + QStringLiteral("_20240101000000001");

void exec(const QString& sql)
{
    TADOQuery q;
    if (!ExecADOQuery(sql, q, false)) wexofuzz::fail(qPrintable(DBLastError() + sql), __FILE__, __LINE__);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    wexofuzz::setUpExchangeWorld();
    QDir().mkpath(wexofuzz::scratchDir() + QStringLiteral("Temp"));
    exec(QStringLiteral("INSERT INTO KJYWRXXB (KJYWRMC, KJYWRBM, NSRSBH, SFSS, GXBZ) VALUES ('某公司', 'A0001', '440300123', "
                        "'0', 1)"));
    exec(QStringLiteral("INSERT INTO sbzb (kjywrbm, wysbh, sbyf, sbbz, sbfk, kkfk, sblx, sbcs, sbfs) VALUES ('A0001', "
                        "'%1', '202401', 1, 0, 0, 0, 1, 0)")
             .arg(kWysbh));
    exec(QStringLiteral("INSERT INTO sbfb (kjywrbm, wysbh, sdyf, sbzt, ynse, sjse) VALUES ('A0001', '%1', '202401', 0, 0, 0)")
             .arg(kWysbh));
    exec(QStringLiteral("INSERT INTO kjsdsbgb (kjywrbm, wysbh, zzlx, zzhm, sdxm, ffyf, sre, sjynse, bs) VALUES ('A0001', "
                        "'%1', 10, '110101198001010011', '0101', '202401', 9000, 345, 1)")
             .arg(kWysbh));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const QString folder = wexofuzz::scratchDir() + QStringLiteral("media/");
    QDir().mkpath(folder);
    const int mode = data[0] % 4;
    static const QString names[] = {
        QStringLiteral("FK_%1_0010006X.zip").arg(kWysbh),                 // crypt code 0006: in the clear
        QStringLiteral("BLFK_%1_2024010100000000069.zip").arg(kAgent),    // crypt type 6: in the clear
        QStringLiteral("FK_%1_0010004X.zip").arg(kWysbh),                 // sealed with the file key
        QStringLiteral("FK_%1_0010006X.zip").arg(kWysbh),
    };
    const QString package = folder + names[mode];
    if (mode == 3) {
        QFile f(package);
        if (!f.open(QIODevice::WriteOnly) || f.write(reinterpret_cast<const char*>(data + 1), qint64(size - 1)) != qint64(size - 1))
            wexofuzz::fail("the package was not written", __FILE__, __LINE__);
    } else {
        wexofuzz::writeZip(package, wexofuzz::splitEntries(wexofuzz::bytes(data + 1, size - 1)));
        if (mode == 2 && QFileInfo::exists(package) && CommonEncryptFile(package, package, SkarnFileKey(), 1) != 0)
            wexofuzz::fail("the package was not sealed", __FILE__, __LINE__);
    }
    const QByteArray before = [&] {
        QFile f(package);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    {
        TDBTransaction tran;
        if (!tran.Started()) wexofuzz::fail("no transaction", __FILE__, __LINE__);
        QStringList messages;
        QString month;
        TNoticeHandOver notices;
        const TRunState run = TRunState::Current();
        const bool ok = mode == 1 ? ImportMultiMonthPackage(run.Agent, package, messages)
                                  : ImportFeedbackPackage(run, package, messages, month, &notices);
        FUZZ_CHECK(ok || !messages.isEmpty());
        checkStoredAmounts(QStringLiteral("fkb"), {QStringLiteral("ynse"), QStringLiteral("sjse")}, false,
                           QStringLiteral(" WHERE fklb = 1"));
        checkStoredAmounts(QStringLiteral("sbfb"), {QStringLiteral("ynse"), QStringLiteral("sjse")}, false);
        tran.Rollback();
    }
    FUZZ_CHECK(DBTranLevel() == 0);
    // The chosen package is never changed, and the import's folders go.
    QFile f(package);
    FUZZ_CHECK(!f.exists() || (f.open(QIODevice::ReadOnly) && f.readAll() == before));
    FUZZ_CHECK(QDir(wexofuzz::scratchDir() + QStringLiteral("Temp")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    FUZZ_CHECK(QDir(folder).entryList(QDir::Files | QDir::Hidden).size() <= 1);
    QDir(folder).removeRecursively();
    return 0;
}
