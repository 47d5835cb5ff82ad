// Speed of the common services that run per file or per row: digests and Base64 of request
// files, sealing and opening of encrypted files and settings, the operation log and the change
// marks that every saved row goes through.
#include "BenchSupport.h"
#include "Dorneth.h"
#include "Palvere.h"
#include "Skarn.h"
#include "TestSupport.h"
#include "f_Base64.h"
#include "f_BusinFunc.h"
#include "f_DBUpgrade.h"
#include "f_MD5Digest.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {

QByteArray payload(int n)
{
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[i] = char((i * 131) ^ (i >> 3));
    return b;
}

void BM_MD5_1MB(benchmark::State& st)
{
    const QByteArray data = payload(1 << 20);
    for (auto _ : st)
        benchmark::DoNotOptimize(MD5String(data));
    st.SetBytesProcessed(int64_t(st.iterations()) * data.size());
}
BENCHMARK(BM_MD5_1MB);

void BM_Base64RoundTrip_1MB(benchmark::State& st)
{
    const QByteArray data = payload(1 << 20);
    for (auto _ : st)
        benchmark::DoNotOptimize(Base64Decode(Base64Encode(data)));
    st.SetBytesProcessed(int64_t(st.iterations()) * data.size());
}
BENCHMARK(BM_Base64RoundTrip_1MB);

void BM_SkarnSealOpen_1MB(benchmark::State& st)
{
    const QByteArray data = payload(1 << 20);
    const QString key = QStringLiteral("bench key");
    QByteArray sealed, plain;
    for (auto _ : st) {
        SkarnEncryptBytes(data, key, sealed);
        SkarnDecryptBytes(sealed, key, plain);
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * data.size());
}
BENCHMARK(BM_SkarnSealOpen_1MB);

struct Db {
    wexotest::TempWorkDir dir;
    TSBBUpdate rec;
    Db()
    {
        SkarnSetKeyFilePath(dir.file("skarn.key"));
        QString err;
        DBOpenDatabase(dir.file("Data.db"), err);
        CreateDesktopSchema(wexotest::installSourceDir(), err);
        gsAppPath = dir.path();
        gsCurrentEnterpriseId = QStringLiteral("A001");
        gsOperatorID = QStringLiteral("op");
        gsAccountantYM = QStringLiteral("201112");
        gpSBBUpdate = &rec;
        CommonEncryptBytesToFile("[SysConfig]\r\nPKIType=0004\r\nUSETYDL=0\r\n", dir.file("SysConfig.dat"), SkarnFileKey());
    }
    ~Db()
    {
        gpSBBUpdate = nullptr;
        DBCloseDatabase();
        SkarnSetKeyFilePath(QString());
    }
};

void BM_ReadSysConfigSwitch(benchmark::State& st)
{
    Db db;
    for (auto _ : st)
        benchmark::DoNotOptimize(ReadSysConfigSwitch(QStringLiteral("USETYDL"), QStringLiteral("0")));
}
BENCHMARK(BM_ReadSysConfigSwitch);

void BM_LiWriteSysLog(benchmark::State& st)
{
    Db db;
    const TRunState run = TRunState::Current();
    for (auto _ : st)
        LiWriteSysLog(run.Agent, QStringLiteral("导入正常工资薪金数据"));
}
BENCHMARK(BM_LiWriteSysLog);

// One change mark per saved row: the first writes, the rest find the flag set.
void BM_SetSBBUpdateStatus_Row(benchmark::State& st)
{
    Db db;
    db.rec.WYSBH = QStringLiteral("W1");
    bool flag = false;
    const TRunState run = TRunState::Current();
    for (auto _ : st) {
        flag = !flag;
        SetSBBUpdateStatus(run, 4, flag);   // alternates: every call writes
    }
}
BENCHMARK(BM_SetSBBUpdateStatus_Row);

}  // namespace

int main(int argc, char** argv)
{
    return benchsupport::RunInApp<QApplication>(argc, argv);
}
