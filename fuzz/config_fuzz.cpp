// The configuration package imported from media: the input is the package's entries (see
// FuzzZip.h: the update list, the agent data, the configuration documents); the first byte
// chooses whether they arrive as a zip built from them or the bytes after it are the package
// itself. Each input runs in a transaction that is rolled back, so that the next one starts
// from the same database; the agent's record goes nowhere (the host's write-back is a stub).
#include "DesktopWorld.h"
#include "FuzzZip.h"

#include "ScriptedAnswers.h"
#include "f_ConfigImport.h"
#include "f_Hxxx.h"

#include <QDir>
#include <QFile>

namespace {

bool acceptWriteBack(const char*, const TDataVO*)
{
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    wexofuzz::setUpDesktopWorld();
    const QString work = wexofuzz::scratchDir();
    wexofuzz::exec(QStringLiteral("INSERT INTO KJYWRXXB (KJYWRMC, KJYWRBM, NSRSBH, SFSS, GXBZ) VALUES ('某公司', 'A1', "
                                  "'440300123', '0', 1)"));
    QDir().mkpath(work + QStringLiteral("Temp"));
    gsCurrentEnterpriseId = QStringLiteral("A1");
    gsSDYF = gsAccountantYM = QStringLiteral("202401");
    gbSFBL = false;
    SetCompanyWriteBack(acceptWriteBack, acceptWriteBack);
    ScriptedAnswers::enable(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const QString package = wexofuzz::scratchDir() + QStringLiteral("pkg.zip");
    if (data[0] & 1)
        wexofuzz::writeInput(QStringLiteral("pkg.zip"), data + 1, size - 1);
    else
        wexofuzz::writeZip(package, wexofuzz::splitEntries(wexofuzz::bytes(data + 1, size - 1)));
    {
        TDBTransaction tran;
        if (!tran.Started()) wexofuzz::fail("no transaction", __FILE__, __LINE__);
        QString msg;
        std::unique_ptr<TEnInfo> agent;
        const bool ok = ImportConfigPackage(TRunState::Current(), package, package, msg, agent, {});
        FUZZ_CHECK(ok || !msg.isEmpty());
        tran.Rollback();
    }
    FUZZ_CHECK(DBTranLevel() == 0);
    // The import's scratch folder goes on every road.
    FUZZ_CHECK(QDir(gsAppPath + QStringLiteral("Temp")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    QFile::remove(package);
    return 0;
}
