/*
 * Gives each test its own working folder, opens a database in it and starts a simulated server,
 * with the program's global settings pointed at all three. Set-up goes in a fixed order: key paths
 * and configuration files, then the database and its schema, then the agent's globals, and the
 * server last, whose address goes into the host configuration. Tear-down stops the server and
 * closes the database before the member objects are destroyed. The remaining helpers write rows
 * and settings or read results back.
 */
#include "ExchangeFixture.h"

#include "Cyrrel.h"
#include "Dorneth.h"
#include "Kestrine.h"
#include "KestrineHost.h"
#include "Morvid.h"
#include "Obrisk.h"
#include "Palvere.h"
#include "Skarn.h"
#include "f_CommunicationConfig.h"
#include "f_DBUpgrade.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// A failed ASSERT leaves only this function, so a derived set-up must look at HasFatalFailure
// before it goes on.
void ExchangeTest::SetUp()
{
    ASSERT_TRUE(work.isValid());
    CyrrelSetKeyFilePath(work.file("keys/cyrrel.key"));
    SkarnSetKeyFilePath(work.file("keys/skarn.key"));
    KestrineHost::SetPaths(work.path(), work.path());
    gsAppPath = work.path();
    gsSysConfigFile = work.file("GsConfig.ini");
    wexotest::writeFile(work.path(), "GsConfig.ini", "[SysConfig]\r\nPKIType=4\r\n");
    wexotest::writeFile(work.path(), "Action.ini", "[ACTION]\r\n");
    setIni("PKI", "ModuleName", "pki");
    setIni("PKI", "ModuleClass", "PkiClass");
    setIni("HTTP", "ACTION_INI_FILE", "(f)Action.ini");
    setIni("HTTP", "USE_SSL", "0");

    QDir().mkpath(work.file("Data"));
    QString err;
    ASSERT_TRUE(DBOpenDatabase(work.file("Data/Data.db"), err)) << err.toStdString();
    ASSERT_TRUE(CreateDesktopSchema(wexotest::installSourceDir(), err)) << err.toStdString();
    const QString messages = wexotest::installSourceDir() + "AppComs/ErrMsgList.xml";
    // The message list is loaded only if the file is there; its absence does not fail the set-up.
    if (QFileInfo::exists(messages))
        InitErrorMsgList(err, messages);

    gsCurrentEnterpriseId = agent;
    gsCurrentEnterpriseName = QStringLiteral("测试&<公司>");
    gsCurrentEnterpriseSwdjzh = QStringLiteral("110101000000001");
    gsAccountantYM = QStringLiteral("202401");
    gsSDYF = QStringLiteral("202401");
    gsAppVersion = QStringLiteral("V1.0.0");
    gsOperatorID.clear();
    gbSFBL = false;

    ASSERT_TRUE(server.start());
    server.setExpectedSender(agent);
    // Comes after start(), when the server's address and port can be asked for.
    pointHostAt(server.address(), server.port(), server.path());
}

void ExchangeTest::TearDown()
{
    server.stop();
    DBCloseDatabase();
    gsCurrentEnterpriseId.clear();
}

// A failure ends this helper and marks the test as failed, but the calling code runs on.
void ExchangeTest::setIni(const QString& section, const QString& key, const QString& value)
{
    ASSERT_TRUE(WriteIniValueString(gsSysConfigFile, section, key, value));
}

// Sets the same parameter at each call, so a test can call it again after set-up, for instance to
// shorten the time-out.
void ExchangeTest::pointHostAt(const QString& address, int port, const QString& path, int timeoutSeconds)
{
    auto* cfg = new TCommuniConfigImpl;
    cfg->SetServerType(0);
    cfg->SetTimeOut(timeoutSeconds);
    auto* s = new TCommuniServer;
    s->Address = address;
    s->Port = port;
    s->Path = path;
    cfg->AddServer(s);
    GetComConfigVO(GetCurSubAppCode())->setObjectParameter(QStringLiteral("GRSDSFSJSCOMMUNICATION"), cfg);
}

namespace {
// Names follow the position: the first value becomes p1, the second p2.
TDBParams bind(const QVariantList& values)
{
    TDBParams p;
    for (int i = 0; i < values.size(); ++i)
        p.append({ QStringLiteral("p%1").arg(i + 1), values[i] });
    return p;
}
} // namespace

void ExchangeTest::exec(const QString& sql, const QVariantList& values)
{
    TADOQuery q;
    QString msg;
    ASSERT_TRUE(ExecADOQuery(sql, q, false, bind(values), &msg))
        << sql.toStdString() << ": " << msg.toStdString();
}

// A query without rows counts as a failure here, not as a null value. ADD_FAILURE is used because
// ASSERT cannot leave a function that returns a value.
QVariant ExchangeTest::scalar(const QString& sql, const QVariantList& values)
{
    TADOQuery q;
    QString msg;
    if (!ExecADOQuery(sql, q, true, bind(values), &msg) || q.IsEmpty()) {
        ADD_FAILURE() << sql.toStdString() << ": " << msg.toStdString();
        return QVariant();
    }
    return q.Fields(0).Value();
}

// Takes the month from gsAccountantYM, which must be set before. Each category adds one sbcb row;
// an empty list adds none.
void ExchangeTest::seedDeclaration(const QString& wysbh, const QList<int>& categories)
{
    exec("INSERT INTO sbzb (kjywrbm, wysbh, sbyf, sbbz, sbfk, slxh, sblx, sbcs) VALUES (:p1, :p2, :p3, 0, 0, "
         "'', '0', '1')",
        { agent, wysbh, gsAccountantYM });
    exec("INSERT INTO sbfb (kjywrbm, wysbh, sbzt) VALUES (:p1, :p2, 0)", { agent, wysbh });
    for (int c : categories)
        exec(
            "INSERT INTO sbcb (kjywrbm, wysbh, lbid, gxbz) VALUES (:p1, :p2, :p3, '0')", { agent, wysbh, c });
}

void ExchangeTest::storeDocument(const QString& typeId, const QString& xml)
{
    exec("INSERT INTO pzb (LXID, KJYWRBM, GXSJ, XMLWJ) VALUES (:p1, :p2, '2024-01-01 00:00:00', :p3)",
        { typeId, agent, xml });
}

// A missing file and an empty one both give no bytes; tempFiles tells them apart.
QByteArray ExchangeTest::readTemp(const QString& name) const
{
    QFile f(work.file("Temp/" + name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList ExchangeTest::tempFiles() const
{
    return QDir(work.file("Temp")).entryList(QDir::Files, QDir::Name);
}

// The day is read once, so both forms stand for the same date. Text written before midnight and
// read after it keeps its date.
QString normalisedDates(const QString& text)
{
    QString t = text;
    const QDate today = QDate::currentDate();
    t.replace(today.toString("yyyy-MM-dd"), "TODAY-");
    t.replace(today.toString("yyyyMMdd"), "TODAY");
    return t;
}

// A file that cannot be opened gives an empty string without failing the test.
QString fixture(const QString& name)
{
    QFile f(QStringLiteral(WEXO_TEST_DATA_DIR "/") + name);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
