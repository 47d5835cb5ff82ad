// The taxpayer import of the self-examination page: the first line of the input is the column
// rule ("1|工号|姓名|*证照类型|…", as the settings file holds it), the rest the text file the operator
// chose (its encoding told from its bytes). The first byte chooses the run: self-check, normal or
// correction mode, the agent's share capital and the block size. Agent A1 holds a person in force and a removed one, put
// back before every input.
#include "DesktopWorld.h"

#include "ScriptedAnswers.h"
#include "c_selfexam_codes.h"
#include "c_selfexam_process.h"

#include <QFile>

using wexofuzz::exec;

namespace {

const QString kAgent = QStringLiteral("A1");

TSelfExamCodes* gCodes = nullptr;

void storeDocument(const char* type, const char* xml)
{
    exec(QStringLiteral("INSERT INTO pzb (LXID, KJYWRBM, GXSJ, XMLWJ) VALUES (:t, :a, '2099-01-01 00:00:00', :x)"),
         {{QStringLiteral("t"), QString::fromLatin1(type)}, {QStringLiteral("a"), kAgent},
          {QStringLiteral("x"), QByteArray(xml)}});
}

// The agent's persons as every input finds them.
void resetPersons()
{
    exec(QStringLiteral("DELETE FROM NSRJCXXZB"));
    exec(QStringLiteral("DELETE FROM WJRYJCXXB"));
    exec(QStringLiteral("DELETE FROM WJRYRCXXB"));
    const char* const persons[][3] = {{"110101198506150027", "0", "201101"}, {"110101199003070011", "1", "201101"}};
    for (const auto& p : persons)
        exec(QStringLiteral("INSERT INTO NSRJCXXZB (GH, KJYWRBM, ZZLX, ZZHM, XM, GJ, XB, SFGD, SFGY, SFYZS, NSRZT, DRBZ, "
                            "SCBZ, CBBZ, SDYF, BDYF, ZZ, YZBM, HJSZD) VALUES (:h, :a, 10, :h, '旧名', '156', 1, 0, 1, 1, "
                            "0, 1, :s, 0, :m, '999999', 'old', '100000', 'old')"),
             {{QStringLiteral("h"), QString::fromLatin1(p[0])}, {QStringLiteral("a"), kAgent},
              {QStringLiteral("s"), QString::fromLatin1(p[1])}, {QStringLiteral("m"), QString::fromLatin1(p[2])}});
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    wexofuzz::setUpDesktopWorld();
    const QString work = wexofuzz::scratchDir();
    storeDocument("1007", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><GJDQ><Record><Row Gjdm=\"156\" Gjjc=\"中国\"/>"
                          "<Row Gjdm=\"840\" Gjjc=\"美国\"/></Record></GJDQ>");
    storeDocument("1014", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ZY><Record><Row Zydm=\"020000\" Zymc=\"专业技术人员\"/>"
                          "<Row Zydm=\"030000\" Zymc=\"办事人员\"/></Record></ZY>");
    gsSysConfigFile = work + QStringLiteral("SysConfig.ini");
    QFile ini(gsSysConfigFile);
    if (!ini.open(QIODevice::WriteOnly)) wexofuzz::fail("SysConfig.ini", __FILE__, __LINE__);
    ini.write("[DRXXGZ]\n");
    ini.close();
    gsCurrentEnterpriseId = kAgent;
    gsSDYF = QStringLiteral("201106");
    gsAccountantYM = QStringLiteral("201112");
    giSBLX = 2;
    gbSFBL = false;
    giMaxRec = 10000;
    giPrompt = 10000;
    ScriptedAnswers::enable(true);
    static TSelfExamCodes codes;
    codes.LoadAll(TRunState::Current().Agent);
    gCodes = &codes;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QString rule;
    QByteArray body;
    if (!wexofuzz::splitRuleAndFile(data, size, rule, body)) return 0;
    const QString file = wexofuzz::writeInput(QStringLiteral("nsrxx.txt"),
                                              reinterpret_cast<const uint8_t*>(body.constData()), size_t(body.size()));
    resetPersons();
    // A self-check run, or a normal or correction declaration's revival.
    gsCBBZ = (data[0] & 1) ? 2 : 0;
    giSBLX = (data[0] & 1) ? 2 : (data[0] & 8) ? 1 : 0;
    TNsrxxImportProcess run(*gCodes, (data[0] & 2) ? 1000 : 0, TRunState::Current());
    run.BlockSize = (data[0] & 4) ? 1 : 2000;
    run.Confirm = [](const QString&) { return true; };
    QStringList messages;
    TProgressText progress;
    TProgressPos position{0};
    const bool ran = run.ImportNsrxxFromText(file, rule, messages, progress, position);
    FUZZ_CHECK(DBTranLevel() == 0);
    FUZZ_CHECK(run.Imported >= 0 && run.Imported <= run.Total);
    if (!ran) FUZZ_CHECK(run.Imported == 0 && !messages.isEmpty());
    // A run adds people or versions of them; it never takes a person away.
    TADOQuery q;
    if (!ExecADOQuery(QStringLiteral("SELECT COUNT(DISTINCT ZZLX || '|' || ZZHM) AS n FROM NSRJCXXZB WHERE KJYWRBM = :a"),
                      q, true, TDBParams{{QStringLiteral("a"), kAgent}}))
        wexofuzz::fail(qPrintable(DBLastError()), __FILE__, __LINE__);
    FUZZ_CHECK(q.AsString(QStringLiteral("n")).toInt() >= 2);
    return 0;
}
