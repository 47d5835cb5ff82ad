// The exchange object: settings values, component configuration, start errors, envelope.
#include "ExchangeFixture.h"

#include "Cyrrel.h"
#include "Kestrine.h"
#include "KestrineHost.h"
#include "Obrisk.h"
#include "Palvere.h"
#include "f_CommunicationConfig.h"

#include <QFile>
#include <QRegularExpression>

#include <pugixml.hpp>

// Covers the two value markers of the settings: "(*)" stands before an encrypted value and "(f)"
// before a path below the application folder. Values are expanded in both directions, from stored
// to usable and back.
TEST(ExchangeHelpers, ExpandSettingValuesDecryptsAndPlacesFiles)
{
    wexotest::TempWorkDir keys;
    CyrrelSetKeyFilePath(keys.file("cyrrel.key"));
    // One line for each rule: an encrypted value, a path, a plain value, a path marker with
    // nothing after it, a line without "=", and a value that contains "=" itself. The last must be
    // split at its first "=" only.
    QStringList lines { "USER_KEY_PWD=(*)" + EncryptStr("秘密 1"), "ROOT_CERT_FILE=(f)certs/root.pem",
        "PORT=8080", "EMPTY=(f)", "NOEQUALS", "URL=http://a/b=c" };
    // The list is rewritten in place, and the returned text is the same lines joined with CRLF. A
    // line without "=" comes out as a bare "=".
    const QString joined = ExpandSettingValues(lines);
    EXPECT_EQ(lines,
        (QStringList { "USER_KEY_PWD=秘密 1", "ROOT_CERT_FILE=" + AppPath() + "certs/root.pem", "PORT=8080",
            "EMPTY=" + AppPath(), "=", "URL=http://a/b=c" }));
    EXPECT_EQ(joined, lines.join("\r\n"));

    // An empty value and one that already has the marker pass through unchanged, so storing a
    // setting twice does not encrypt it twice.
    EXPECT_EQ(EncryptedSettingValue(""), "");
    EXPECT_EQ(EncryptedSettingValue("(*)abc"), "(*)abc");
    // A plain text that random sealed bytes cannot spell by chance (a two-letter one could).
    const QString plain = "口令 pw";
    const QString sealed = EncryptedSettingValue(plain);
    ASSERT_TRUE(sealed.startsWith("(*)"));
    EXPECT_FALSE(sealed.contains(plain));
    // The three characters of the marker are not part of the encrypted text and have to be cut off
    // before decrypting.
    EXPECT_EQ(DecryptStr(sealed.mid(3)), plain);
    // The key path holds for the whole process, so it is reset to keep later code from using this
    // test's key file.
    CyrrelSetKeyFilePath(QString());
}

// Checks small text functions by their limits, with pairs of inputs just before and just after the
// point where the result changes.
TEST(ExchangeHelpers, SmallTextRules)
{
    struct {
        const char* in;
        const char* out;
    } addresses[] = { { "10.1.2.3", "http://10.1.2.3" }, { "", "http://" }, { "http://h", "http://h" },
        { "https://h:443", "https://h:443" }, { "HTTPS://h", "HTTPS://h" },
        { "host/path?u=http://x", "http://host/path?u=http://x" } };
    for (const auto& a : addresses)
        EXPECT_EQ(TComBuisin::FormatServerIP(a.in), a.out) << a.in;

    // The counter moves on with each call, and every ten steps add one ">". From 8 it goes to 9
    // and shows none, then to 10 and shows one; from 98 it reaches 99 with nine, and the next call
    // starts again with none.
    int counter = 8;
    EXPECT_EQ(TComBuisin::WaitMsg("m", counter), "m");
    EXPECT_EQ(TComBuisin::WaitMsg("m", counter), "m>");
    counter = 98;
    EXPECT_EQ(TComBuisin::WaitMsg("m", counter), "m>>>>>>>>>");
    EXPECT_EQ(TComBuisin::WaitMsg("m", counter), "m");
    counter = 103;
    EXPECT_EQ(TComBuisin::WaitMsg("m", counter), "m");
    EXPECT_EQ(TComBuisin::EndMsg("x"), "x\r\n" + QString(66, '*'));

    // The log text drops the line of stars, the CRLF pairs and the " - " between words. The next
    // check shows that a single CR or LF stays.
    EXPECT_EQ(ComLogText(TComBuisin::EndMsg(QStringLiteral("“申报数据”操作完成。\r\n局端 - 回执"))),
        QStringLiteral("“申报数据”操作完成。局端回执"));
    EXPECT_EQ(ComLogText("a\rb\nc"), "a\rb\nc");
    // The limit is 200 bytes in GBK, where each of these characters takes two, so 100 remain. With
    // an "a" in front, 99 of them make 199 bytes; one more would make 201, and a character is
    // never cut in half.
    const QString longText(150, QChar(0x4E2D)); // 300 GBK bytes
    EXPECT_EQ(ComLogText(longText), QString(100, QChar(0x4E2D)));
    EXPECT_EQ(ComLogText("a" + longText), "a" + QString(99, QChar(0x4E2D)));

    // Blanks inside a name and Chinese characters are allowed.
    for (const char* good : { "SB_0603_A_1.XML", "a-b.c", "FK.xml", "反馈_申报.xml", "a b.xml" })
        EXPECT_TRUE(IsSafeBareFileName(QString::fromUtf8(good))) << good;
    // Refused are path separators, two dots in a row even inside a name, a drive colon, wildcards,
    // control characters, and blanks at either end.
    for (const char* bad : { "", ".", "..", "../x", "a/b", "a\\b", "/etc/passwd", "a..b", "C:x", "a*b", "a?b",
             "a|b", "a<b", "a\tb", " lead", "trail " })
        EXPECT_FALSE(IsSafeBareFileName(bad)) << bad;
    EXPECT_TRUE(IsSafeWysbh("A0001-202401_01"));
    EXPECT_FALSE(IsSafeWysbh("../x"));
    EXPECT_FALSE(IsSafeWysbh(""));
}

namespace {
// The encoding is stated so that the bytes are read as UTF-8 whatever an XML declaration says.
// load_buffer copies its input, so the document stays valid after the local byte array is gone.
pugi::xml_document parse(const QString& xml)
{
    pugi::xml_document doc;
    const QByteArray u = xml.toUtf8();
    doc.load_buffer(u.constData(), size_t(u.size()), pugi::parse_default, pugi::encoding_utf8);
    return doc;
}
QString at(const pugi::xml_document& d, const char* path)
{
    // A path that does not exist gives an empty text and no crash, so a missing element shows up
    // as a failed comparison.
    return QString::fromUtf8(d.first_element_by_path(path).text().get());
}
} // namespace

// Builds the object for a plain and for a TLS server and reads the component's configuration back
// from its XML.
TEST_F(ExchangeTest, ConfigurationDocumentTakesSettingsHostAndSafeDefaults)
{
    // Blanking these two entries brings out the defaults checked below: the Temp folder as send
    // path and a certificate depth of 2.
    setIni("HTTP", "SEND_FILE_PATH", "");
    setIni("SSL", "CERT_DEPTH", "");
    pointHostAt("10.1.2.3", 8080, "svr", 30);
    TComBuisin com(6022, "W1", TRunState::Current());
    ASSERT_EQ(com.StartError, 0);
    const auto doc = parse(com.ConfigXml);
    EXPECT_EQ(at(doc, "CONFIG/SEND_FILE_PATH"), work.path() + "Temp");
    EXPECT_EQ(at(doc, "CONFIG/PKI_MODULE_NAME"), "pki");
    EXPECT_EQ(at(doc, "CONFIG/ACTION_INI_FILE"), work.file("Action.ini"));
    EXPECT_EQ(at(doc, "CONFIG/HTTP_CONFIG/URL"), "http://10.1.2.3:8080/svr");
    EXPECT_EQ(at(doc, "CONFIG/HTTP_CONFIG/TIME_OUT"), "30");
    EXPECT_EQ(at(doc, "CONFIG/HTTP_CONFIG/USER_PROXY"), "0");
    EXPECT_EQ(at(doc, "CONFIG/HTTP_CONFIG/USE_SSL"), "0");
    EXPECT_EQ(at(doc, "CONFIG/HTTP_CONFIG/SSL/VERIFY_PEER"), "1") << "the peer check is on unless turned off";
    EXPECT_EQ(at(doc, "CONFIG/HTTP_CONFIG/SSL/METHOD"), "1");
    EXPECT_EQ(at(doc, "CONFIG/HTTP_CONFIG/SSL/CERT_DEPTH"), "2");
    EXPECT_EQ(at(doc, "CONFIG/CA_CONFIG/SJJMFS"), "4");
    QString v;
    // Creating the object also writes the host back to the settings file, the address with its
    // scheme and the port on its own.
    ReadIniValueStr(gsSysConfigFile, "NETWORK", "RECEIVE_SERVER_ADDR", "", v);
    EXPECT_EQ(v, "http://10.1.2.3");
    ReadIniValueStr(gsSysConfigFile, "NETWORK", "RECEIVE_SERVER_PORT", "", v);
    EXPECT_EQ(v, "8080");
    EXPECT_TRUE(com.TempPath.endsWith("/Temp/"));
    // Temp holds declaration data, so group and others must not be able to read it, nor others to
    // write to it.
    EXPECT_EQ(
        QFile::permissions(com.TempPath) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), 0);

    setIni("HTTP", "USE_SSL", " ");
    pointHostAt("https://secure.example", 443, "svr");
    TComBuisin tls(6022, "W1", TRunState::Current());
    const auto tlsDoc = parse(tls.ConfigXml);
    EXPECT_EQ(at(tlsDoc, "CONFIG/HTTP_CONFIG/USE_SSL"), "1") << "TLS is on by default";
    EXPECT_EQ(at(tlsDoc, "CONFIG/HTTP_CONFIG/URL"), "https://secure.example:443/svr");
}

// Follows one password along two paths: in the settings file it may appear only behind the "(*)"
// marker, while the configuration handed to the component has it in plain text.
TEST_F(ExchangeTest, ProxyPasswordIsStoredEncryptedAndReachesTheComponentInPlain)
{
    wexotest::writeFile(work.path(), "UserConfig.ini",
        "[NetWork]\r\nProxyEnable=1\r\nProxyMode=2\r\nProxyServer=127.0.0.1\r\nProxyPort=1080\r\n"
        "ProxyUser=u1\r\nProxyPassword=plain-secret\r\n");
    KestrineHost::SetPaths(work.path(), work.path());
    pointHostAt(server.address(), server.port(), server.path());
    TComBuisin com(6022, "W1", TRunState::Current());
    ASSERT_EQ(com.StartError, 0);
    QFile ini(gsSysConfigFile);
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray stored = ini.readAll();
    EXPECT_FALSE(stored.contains("plain-secret"));
    EXPECT_TRUE(stored.contains("PROXY_USER_PWD=(*)"));
    const auto doc = parse(com.ConfigXml);
    EXPECT_EQ(at(doc, "CONFIG/HTTP_CONFIG/PROXY_PWD"), "plain-secret");
    EXPECT_EQ(at(doc, "CONFIG/HTTP_CONFIG/PROXY_MODE"), "2");
}

// Each pass breaks one setting and expects its own code, both from the object and as the text
// HttpCom returns.
TEST_F(ExchangeTest, StartErrorsInTheirOrder)
{
    struct Case {
        const char* section;
        const char* key;
        const char* value;
        int code;
    } cases[] = {
        { "PKI", "ModuleName", " ", 1004007 },
        { "PKI", "ModuleClass", "", 1004008 },
        { "HTTP", "ACTION_INI_FILE", "(f)missing.ini", 1004009 },
    };
    for (const Case& c : cases) {
        // The old value is kept and put back at the end of the pass. Otherwise the first broken
        // setting would still be reported in the passes after it.
        QString old;
        ReadIniValueStr(gsSysConfigFile, c.section, c.key, "", old);
        setIni(c.section, c.key, c.value);
        TComBuisin com(6022, "W1", TRunState::Current());
        EXPECT_EQ(com.StartError, c.code) << c.key;
        EXPECT_FALSE(com.HttpClient);
        // The message starts with other text, so the comparison shows that a failed start replaces
        // it.
        QString msg = "keep";
        EXPECT_FALSE(HttpCom(6022, msg, "W1", "", TRunState::Current()));
        EXPECT_EQ(msg, TComBuisin::ErrorText(c.code));
        setIni(c.section, c.key, old);
    }
    // Removing the settings file comes last, because the passes above need it for reading and
    // writing their entries. The connection test must then fail too, although the server is
    // running.
    QFile::remove(gsSysConfigFile);
    EXPECT_EQ(TComBuisin(6022, "W1", TRunState::Current()).StartError, 1004006);
    EXPECT_FALSE(TestConnected(server.url(), TRunState::Current()));
}

// The clerk's text of a failed post is the working folder's numbered message of the component's
// code. A message file that does not know the code (one from before the codes were numbered)
// gets the text the shipped message file gives it; a start code has no such stand-in.
TEST_F(ExchangeTest, PostFailureTextsComeFromTheMessageFile)
{
    // The shipped texts are loaded into a separate list, so they stay available for comparison
    // while the process-wide list is replaced below.
    TErrMsgList shipped;
    QString err;
    ASSERT_TRUE(shipped.LoadFromFile(wexotest::installSourceDir() + "AppComs/ErrMsgList.xml", err)) << err.toStdString();
    ASSERT_TRUE(shipped.Find(kFabrinErrConnect));
    ASSERT_TRUE(shipped.Find(kFabrinErrTimeout));
    EXPECT_EQ(TComBuisin::ErrorText(kFabrinErrConnect), shipped.Find(kFabrinErrConnect)->Text);

    // This message file knows the connect code alone. That code must use the file's own wording,
    // while the timeout code falls back to the shipped text.
    const QString own = wexotest::writeFile(work.path(), "own.xml",
        "<ErrMsgList><Msg Code=\"1003004\" Text=\"本单位的连接失败提示\"/></ErrMsgList>");
    ASSERT_TRUE(InitErrorMsgList(err, own)) << err.toStdString();
    EXPECT_EQ(TComBuisin::ErrorText(kFabrinErrConnect), QStringLiteral("本单位的连接失败提示"));
    EXPECT_EQ(TComBuisin::ErrorText(kFabrinErrTimeout), shipped.Find(kFabrinErrTimeout)->Text);
    EXPECT_EQ(TComBuisin::ErrorText(1004007), GetLastErrMsg(1004007));
    // A start code unknown to the loaded file has no shipped text to fall back on, but its message
    // still names the number.
    EXPECT_TRUE(TComBuisin::ErrorText(1004007).contains("1004007"));
    // The message list is shared by the whole process, so the shipped one is loaded again for the
    // tests that follow.
    ASSERT_TRUE(InitErrorMsgList(err, wexotest::installSourceDir() + "AppComs/ErrMsgList.xml"));
}

// Compares the request byte by byte: the header fields alone first, then with two files in the
// order of RequestFiles, each encoded in Base64.
TEST_F(ExchangeTest, EnvelopeCarriesTheListedFilesInOrder)
{
    TComBuisin com(6022, "W-1", TRunState::Current());
    ASSERT_EQ(com.StartError, 0);
    EXPECT_TRUE(com.BuildHttpRequest());
    EXPECT_EQ(com.RequestText,
        QByteArray("<?xml version=\"1.0\" encoding=\"GBK\"?><SENDER>A0001</SENDER><ACTION_CODE>6022"
                   "</ACTION_CODE><RESERVED></RESERVED><WYSBH>W-1</WYSBH>"));
    const QByteArray one("<?xml version=\"1.0\" encoding=\"GBK\"?>\r\n<QQ>\xd6\xd0</QQ>");
    // The length is given because the data begins with a zero byte, which would otherwise end the
    // string at once. The bytes 00 01 FF become "AAH/" in Base64.
    const QByteArray two("\x00\x01\xff", 3);
    wexotest::writeFile(com.TempPath, "6022_A0001_1.XML", one);
    wexotest::writeFile(com.TempPath, "b.bin", two);
    com.RequestFiles = { "6022_A0001_1.XML", "b.bin" };
    ASSERT_TRUE(com.BuildHttpRequest());
    EXPECT_EQ(com.RequestText,
        QByteArray(
            "<?xml version=\"1.0\" encoding=\"GBK\"?><SENDER>A0001</SENDER><ACTION_CODE>6022</ACTION_CODE>"
            "<RESERVED></RESERVED><WYSBH>W-1</WYSBH><FILE><NAME>6022_A0001_1.XML</NAME><CONTENT>")
            + one.toBase64() + "</CONTENT></FILE><FILE><NAME>b.bin</NAME><CONTENT>AAH/</CONTENT></FILE>");
    TComBuisin marked(6022, "W<1&", TRunState::Current());
    ASSERT_TRUE(marked.BuildHttpRequest());
    EXPECT_TRUE(marked.RequestText.contains("<WYSBH>W&lt;1&amp;</WYSBH>")) << marked.RequestText.constData();

    // The file was never written, so the request must not be built without it, and the reason
    // names the missing file.
    com.RequestFiles << "gone.XML";
    QString why;
    EXPECT_FALSE(com.BuildHttpRequest(&why));
    EXPECT_TRUE(why.contains("gone.XML"));

    const QString name = com.RequestFileName();
    EXPECT_TRUE(QRegularExpression("^6022_A0001_\\d{17}\\.XML$").match(name).hasMatch())
        << name.toStdString();
    // The number follows "06" as two digits, so 2 gives SB_0602 and 36 gives SB_0636.
    EXPECT_TRUE(QRegularExpression("^SB_0602_A0001_\\d{17}\\.XML$").match(com.SBFileName(2)).hasMatch());
    EXPECT_TRUE(com.SBFileName(36).startsWith("SB_0636_"));
}

// The object deletes the files named in its request and response lists when it is destroyed, and
// leaves everything else in Temp/ alone.
TEST_F(ExchangeTest, TempFilesOfTheExchangeAreDeletedAtItsEnd)
{
    wexotest::writeFile(work.file("Temp"), "other.txt", "not ours");
    {
        // The inner block ends the object's life before the last check, because the deletion
        // happens in its destructor.
        TComBuisin com(6022, "W1", TRunState::Current());
        wexotest::writeFile(com.TempPath, "req.XML", "<x/>");
        wexotest::writeFile(com.TempPath, "ans.XML", "<y/>");
        com.RequestFiles << "req.XML";
        com.ResponseFiles << "ans.XML";
        EXPECT_EQ(tempFiles(), (QStringList { "ans.XML", "other.txt", "req.XML" }));
    }
    EXPECT_EQ(tempFiles(), QStringList { "other.txt" });
}
