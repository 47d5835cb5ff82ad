// The code dictionaries and parameter objects loading any configuration document.
#include "Calvet.h"
#include "Dorneth.h"
#include "FuzzSupport.h"
#include "Palvere.h"

#include <cstdlib>

// Runs once before the first input and leaves pzb empty; each input then fills it. A database that
// cannot be opened or a table that cannot be created ends the run here.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QString err;
    if (!DBOpenDatabase(wexofuzz::scratchDir() + QStringLiteral("Data.db"), err) ||
        !DBExecScript(QStringLiteral("PRAGMA synchronous=OFF;"
                                     "CREATE TABLE pzb (LXID TEXT COLLATE NOCASE, LXSM TEXT, KJYWRBM TEXT COLLATE NOCASE,"
                                     " GXSJ TEXT, XMLWJ BLOB, sylx INTEGER, MD5BM TEXT);"),
                      err))
        wexofuzz::fail(qPrintable(err), __FILE__, __LINE__);
    // Same id as the KJYWRBM of the rows each input inserts; change both together.
    gsCurrentEnterpriseId = QStringLiteral("A001");
    gsSDYF = QStringLiteral("201109");
    return 0;
}

namespace {

// Rules shared by the code lists: names and codes stay paired by index, and a list with entries
// starts with the prompt entry.
template <class T>
void checkList(const T& d)
{
    // A list that failed to load must hold no entries and must give a reason.
    if (!d.IsValid()) FUZZ_CHECK(d.Count() == 0 && !d.LastError().isEmpty());
    FUZZ_CHECK(d.MCList().size() == d.BMList().size());
    if (d.Count() > 0) FUZZ_CHECK(d.BMList().first() == kBMZDPromptBM);
    // Only the first 16 codes are looked up, which bounds the work on a huge document. Asking for
    // an index of at least 0, not the code's own position, lets duplicate codes pass.
    for (const QString& bm : d.BMList().mid(0, 16)) FUZZ_CHECK(d.IndexOfBM(bm) >= 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TADOQuery q;
    // The delete clears the previous input's rows, as no transaction is rolled back here. The same
    // bytes are then stored under six LXIDs, so each reader meets the document whether or not it
    // is of its kind. Binding them as :x keeps quotes and zero bytes out of the SQL text.
    if (!ExecADOQuery(QStringLiteral("DELETE FROM pzb"), q, false) ||
        !ExecADOQuery(QStringLiteral("INSERT INTO pzb (LXID, KJYWRBM, GXSJ, XMLWJ, sylx) SELECT t, 'A001',"
                                     " '2011-09-01 00:00:00', :x, 1 FROM (SELECT '1001' AS t UNION ALL SELECT '1007'"
                                     " UNION ALL SELECT '1015' UNION ALL SELECT '1012' UNION ALL SELECT '1016'"
                                     " UNION ALL SELECT '1017')"),
                      q, false, TDBParams{{QStringLiteral("x"), wexofuzz::bytes(data, size)}}))
        wexofuzz::fail(qPrintable(DBLastError()), __FILE__, __LINE__);

    const TBMZDSDXM sdxm(TRunState::Current().Agent);
    checkList(sdxm);
    sdxm.GetBM_SupportMC(QStringLiteral("07"));
    const TBMZDGJDQ gjdq(TRunState::Current().Agent);
    checkList(gjdq);
    const TBMZDBIZH bizh(TRunState::Current().Agent);
    checkList(bizh);
    QStringList list;
    bizh.SetListFromMC(list);
    const TBMZDHGYE hgye(TRunState::Current().Agent);
    checkList(hgye);
    const TBMZDZHCS zhcs(TRunState::Current().Agent, TRunState::Current().SDYF);
    // 201109 is the month set at start-up, 200001 lies years before it, and the last is a null
    // string. The answers are dropped; the calls only have to return.
    for (const QString& month : {QStringLiteral("201109"), QStringLiteral("200001"), QString()}) {
        zhcs.GetYZSFYKCS(month);
        zhcs.GetDDZGPJGZ(month);
        zhcs.GetYYCYFYFJJCS(month);
    }
    const TBMZDYWCS ywcs(TRunState::Current().Agent);
    return 0;
}
