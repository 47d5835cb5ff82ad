// The imports of the non-wage page: the first byte chooses the kind (non-wage incomes or
// restricted-share transfers) and whether the file has a title line; the first line of the rest
// is the column rule ("1|*证照类型|*证照号码|…", as the settings file holds it), the rest the text
// file the operator chose. Agent A1 of month 201112 has one registered person; the rows stored by
// one input are removed before the next.
#include "DesktopWorld.h"

#include "ScriptedAnswers.h"
#include "nonwage/UnitSelfDef.h"
#include "Vashel.h"
#include "f_Currency.h"

#include <QApplication>
#include <QFile>

using wexofuzz::exec;

namespace {

const QString kAgent = QStringLiteral("A1");

// Every stored amount of the rows lies within the column's range.
void checkStoredAmounts(const QString& table, const QStringList& columns)
{
    TADOQuery q;
    if (!ExecADOQuery(QStringLiteral("SELECT %1 FROM %2").arg(columns.join(QLatin1Char(',')), table), q, true))
        wexofuzz::fail(qPrintable(DBLastError()), __FILE__, __LINE__);
    for (q.First(); !q.Eof(); q.Next())
        for (const QString& c : columns) {
            bool ok = false;
            const QString text = q.AsString(c);
            const double v = text.toDouble(&ok);
            FUZZ_CHECK(text.isEmpty() || (ok && v > -1e15 && v < 1e15));
        }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QApplication app(*argc, *argv);
    wexofuzz::setUpDesktopWorld();
    const QString work = wexofuzz::scratchDir();
    if (!Get_Xml_Jsgs_Pchar_Ready(GetConfigXML(QStringLiteral("1002"), QStringLiteral("999"))))
        wexofuzz::fail(qPrintable(Vashel_LastError()), __FILE__, __LINE__);
    exec(QStringLiteral("INSERT INTO KJYWRXXB (KJYWRMC, KJYWRBM, NSRSBH, SFSS, GXBZ) VALUES ('某公司', 'A1', '440300123', '0', 0)"));
    exec(QStringLiteral("INSERT INTO NSRJCXXZB (KJYWRBM, ZZLX, ZZHM, XM, GZDW, GJ, SFGY, SFYZS, NSRZT, DRBZ, SCBZ, CBBZ, GXBZ, "
                        "SDYF, BDYF, DQYF) VALUES ('A1', 10, '110101198001010011', '张三', '某单位', '156', 1, 1, 0, 1, 0, 0, "
                        "1, '200901', '999912', '201201')"));
    gsSysConfigFile = work + QStringLiteral("RarAzuzoziz.Ini");
    QFile ini(gsSysConfigFile);
    if (!ini.open(QIODevice::WriteOnly)) wexofuzz::fail("RarAzuzoziz.Ini", __FILE__, __LINE__);
    ini.write("[SystemLog]\r\nSQLLog=0\r\n");
    ini.close();
    gsCurrentEnterpriseId = kAgent;
    gsCurrentEnterpriseName = QStringLiteral("某公司");
    gsCurrentEnterpriseSwdjzh = QStringLiteral("440300123");
    gsOperatorID = QStringLiteral("op");
    gsSDYF = gsAccountantYM = QStringLiteral("201112");
    gsDQYF = QStringLiteral("201201");
    gbSFBL = false;
    giSBLX = 0;
    gsCBBZ = 0;
    giMaxRec = 10000;
    giPrompt = 10000;
    ScriptedAnswers::enable(true);
    LoadSdxmLists();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QString rule;
    QByteArray body;
    if (!wexofuzz::splitRuleAndFile(data, size, rule, body)) return 0;
    const bool shares = data[0] & 1;
    const bool titleLine = data[0] & 2;
    if (!WriteIniValueString(gsSysConfigFile, QStringLiteral("DRXXGZ"), shares ? QStringLiteral("XSGZR") : QStringLiteral("FGZXJ"),
                             rule))
        wexofuzz::fail("the rule was not written", __FILE__, __LINE__);
    const QString file = wexofuzz::writeInput(QStringLiteral("in.txt"), reinterpret_cast<const uint8_t*>(body.constData()),
                                              size_t(body.size()));
    TADOQuery q;
    QStringList results;
    QString message;
    if (shares)
        ImportXSGZR(q, file, MakeFileHeader(TRunState::Current()), nullptr, message, 2, results, titleLine);
    else
        ImportFGZXJ(q, file, MakeFileHeader(TRunState::Current()), titleLine, results, 2, message, nullptr);
    FUZZ_CHECK(DBTranLevel() == 0);
    checkStoredAmounts(QStringLiteral("FGZXJB"), {QStringLiteral("SRE"), QStringLiteral("YNSSDE"), QStringLiteral("SJYNSE"),
                                                  QStringLiteral("JMSE")});
    checkStoredAmounts(QStringLiteral("XSGZRSDB"), {QStringLiteral("SJZRSRE"), QStringLiteral("YNSSDE"), QStringLiteral("YNSE"),
                                                    QStringLiteral("ZRGS")});
    exec(QStringLiteral("DELETE FROM FGZXJB"));
    exec(QStringLiteral("DELETE FROM XSGZRSDB"));
    return 0;
}
