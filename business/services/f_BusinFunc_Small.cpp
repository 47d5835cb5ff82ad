// Operation log, id counter, encrypted settings and other small services.
#include "f_BusinFunc.h"

#include "Dorneth.h"
#include "Kestrine.h"
#include "KestrineHost.h"
#include "Palvere.h"
#include "Skarn.h"
#include "WinMsg.h"
#include "f_Encoding.h"
#include "f_IniText.h"
#include "f_SysUnit.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

// Logs one operation for the current operator. With a blank gsOperatorID it returns true without
// touching the database, so true does not prove that a row was written; false means that the id or
// the insert failed.
bool LiWriteSysLog(const QString& agent, const QString& text)
{
    if (gsOperatorID.trimmed().isEmpty())
        return true;
    // The id is drawn before the insert, and a negative one ends the call, so no row is ever
    // written under it.
    const int id = GetNextTableId(QStringLiteral("RZB"), agent);
    if (id < 0)
        return false;
    TADOQuery q;
    // The time goes in as local-time text, and every value is bound as a parameter, so quotes in
    // the agent code or the text cannot break the statement.
    return ExecADOQuery(QStringLiteral("INSERT INTO RZB (rzid, kjywrbm, yhm, czsj, cznr) VALUES (:id, :a, :o, :t, :x)"), q,
                        false,
                        TDBParams{{QStringLiteral("id"), id},
                                  {QStringLiteral("a"), agent},
                                  {QStringLiteral("o"), gsOperatorID},
                                  {QStringLiteral("t"), QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
                                  {QStringLiteral("x"), text}});
}

int GetNextTableId(const QString& tableName, const QString& agentCode)
{
    return DBNextTableId(tableName, agentCode);
}

namespace {

// The decrypted text of an encrypted settings file; false when missing or refused.
bool readEncryptedIni(const QString& file, QString& text)
{
    // Cleared first, so that a missing or refused file leaves an empty text instead of what the
    // caller's string held before.
    text.clear();
    if (!IniFileIsExist(file))
        return false;
    QByteArray plain;
    if (!CommonDecryptFileToBytes(file, SkarnFileKey(), plain))
        return false;
    text = DecodeTextBytes(plain);
    return true;
}

}  // namespace

// The result speaks of the file, not of the key: a readable file without the key gives the default
// and true, while a file that is missing or cannot be decrypted gives the default and false. The
// whole file is decrypted again at each call.
bool ReadIniValueStr_Encrypt(const QString& encryptedFile, const QString& copyFile, const QString& section,
                             const QString& key, const QString& defaultValue, QString& value)
{
    (void)copyFile;   // decrypted in memory: no clear copy is written
    QString text;
    if (!readEncryptedIni(encryptedFile, text)) {
        value = defaultValue;
        return false;
    }
    if (!initext::Read(text, section, key, value))
        value = defaultValue;
    return true;
}

bool ReadIniValueFloat_Encrypt(const QString& encryptedFile, const QString& copyFile, const QString& section,
                               const QString& key, double defaultValue, double& value)
{
    QString s;
    value = defaultValue;
    if (!ReadIniValueStr_Encrypt(encryptedFile, copyFile, section, key, QString(), s))
        return false;
    bool ok = false;
    const double d = s.trimmed().toDouble(&ok);
    if (ok)
        value = d;
    return true;
}

// Changes one key by reading the whole text, editing it in memory and encrypting all of it again,
// which keeps the other keys. A file that does not exist yet starts from an empty text, so the
// first write creates it.
bool WriteIniValueStr_Encrypt(const QString& encryptedFile, const QString& section, const QString& key,
                              const QString& value)
{
    QString text;
    if (QFileInfo::exists(encryptedFile) && !readEncryptedIni(encryptedFile, text))
        return false;   // never overwrite a file we cannot read
    const QString changed = initext::Write(text, section, key, value);
    // The three leading bytes are the UTF-8 byte order mark; they label the encoding for the
    // decoding step in readEncryptedIni.
    return CommonEncryptBytesToFile(QByteArrayLiteral("\xEF\xBB\xBF") + changed.toUtf8(), encryptedFile, SkarnFileKey());
}

// The success flag of the read is dropped on purpose of the simple signature: a missing file, a
// refused one and an absent key all end in the trimmed default, and the caller cannot tell them
// apart.
QString ReadSysConfigSwitch(const QString& key, const QString& defaultValue)
{
    QString v;
    ReadIniValueStr_Encrypt(gsAppPath + QStringLiteral("SysConfig.dat"), QString(), QStringLiteral("SysConfig"), key,
                            defaultValue, v);
    return v.trimmed();
}

// Finds the first open tab, in tab order, that belongs to the editing pages and returns a name to
// show for it. An empty result means that no such page is open, and DataFormEdit relies on exactly
// that.
QString DataFormEditPage()
{
    QStringList codes;
    try {
        GetCurTabList(codes);
    } catch (...) {
        // When the tab list cannot be read, editing is assumed: this text is not empty, so
        // DataFormEdit answers true.
        return QStringLiteral("数据编辑");
    }
    static const QStringList editing{QStringLiteral("03012"), QStringLiteral("03021"), QStringLiteral("03022"),
                                     QStringLiteral("03023"), QStringLiteral("03051")};
    // Only the part before the first '-' is compared, so a tab "03012-2" counts as 03012. The
    // entry is then looked up with the full code.
    for (const QString& code : codes)
        if (editing.contains(code.section(QLatin1Char('-'), 0, 0))) {
            const TFuncEntry* entry = KestrineHost::FindFuncEntry(code);
            // Without an entry, or with a blank caption, the code itself is returned, so a match
            // never gives an empty name.
            return entry && !entry->Caption.trimmed().isEmpty() ? entry->Caption.trimmed() : code;
        }
    return QString();
}

bool DataFormEdit()
{
    return !DataFormEditPage().isEmpty();
}

// Meant for use once DataFormEdit has answered true. The tabs are looked up again here, and with
// no editing page open the quotation marks in the message would stay empty.
QString DataFormEditMessage()
{
    return QStringLiteral("当前有数据正在编辑（“%1”页面），请保存并关闭该页面后，再使用本功能！").arg(DataFormEditPage());
}

// Copies the wysbh of the agent's sbzb row for the month into the two register tables. Only rows
// whose span covers the month are touched: for 202403 a row from 202401 to 202412 is updated, one
// that begins in 202404 is not.
bool RefreshWYSBH(const QString& agentCode, const QString& month)
{
    TADOQuery q;
    if (!ExecADOQuery(QStringLiteral("SELECT wysbh FROM sbzb WHERE kjywrbm = :a AND sbyf = :m"), q, true,
                      TDBParams{{QStringLiteral("a"), agentCode}, {QStringLiteral("m"), month}}))
        return false;
    // Finding no sbzb row is not an error: the updates still run and replace the number that the
    // rows held.
    const QString number = q.IsEmpty() ? QString() : q.FieldByName(QStringLiteral("wysbh")).AsString();
    const TDBParams p{{QStringLiteral("n"), number}, {QStringLiteral("a"), agentCode}, {QStringLiteral("m"), month}};
    // One transaction spans both tables, and a failed update returns before Commit is reached.
    TDBTransaction tr;
    if (!tr.Started())
        return false;
    for (const char* table : {"nsrjcxxzb", "wjryjcxxb"}) {
        const QString sql = QStringLiteral("UPDATE %1 SET wysbh = :n WHERE kjywrbm = :a AND sdyf <= :m AND bdyf >= :m "
                                           "AND scbz = 0 AND drbz = 1")
                                .arg(QLatin1String(table));
        if (!ExecADOQuery(sql, q, false, p))
            return false;
    }
    return tr.Commit();
}

namespace {
// A failed query counts as no row, so NeedSbNsr and NeedSbWjr also answer false when the database
// refuses. The statement must take the agent as :a, the only parameter bound.
bool anyRow(const QString& agent, const QString& sql)
{
    TADOQuery q;
    return ExecADOQuery(sql, q, true, TDBParams{{QStringLiteral("a"), agent}}) && !q.IsEmpty();
}
}  // namespace

// The nested NOT comes down to this: sfgd is not 0, or gj is '156' and sfyzs is 1. A row with sfgd
// 0 and gj '156' therefore counts only when sfyzs is 1.
bool NeedSbNsr(const QString& agent)
{
    return anyRow(agent, QStringLiteral("SELECT 1 FROM nsrjcxxzb WHERE kjywrbm = :a AND sfysc = 1 AND scbz = 0 "
                                 "AND NOT (sfgd = 0 AND NOT (gj = '156' AND sfyzs = 1)) AND bdyf <> '000000' LIMIT 1"));
}

bool NeedSbWjr(const QString& agent)
{
    // From the foreigners (few, often none) to their register rows, not the other way round: a
    // register of many taxpayers to upload would be probed once a taxpayer.
    return anyRow(agent, QStringLiteral("SELECT 1 FROM wjryjcxxb w WHERE w.kjywrbm = :a AND EXISTS (SELECT 1 FROM nsrjcxxzb n "
                                 "WHERE n.kjywrbm = w.kjywrbm AND n.zzlx = w.zzlx AND n.zzhm = w.zzhm AND n.sdyf = w.sdyf "
                                 "AND n.sfysc = 1 AND n.scbz = 0 AND n.bdyf <> '000000') LIMIT 1"));
}

// Clears the mark on all rows of the agent, also those that the checks above skip. Both of them
// test sfysc = 1, so they find nothing for the agent until it is set again. A failure is not
// reported.
void UpdateNsrjcxxzbSfysc(const QString& agent)
{
    TADOQuery q;
    ExecADOQuery(QStringLiteral("UPDATE nsrjcxxzb SET sfysc = 0 WHERE kjywrbm = :a"), q, false,
                 TDBParams{{QStringLiteral("a"), agent}});
}

// Builds a bracketed, comma-separated list of quoted numbers, ready to follow IN in a statement.
// No rows or a failed query gives an empty string and not "()", so callers must test for it before
// building SQL. Rows whose sbfk is NULL drop out too, as <> is not true for them.
QString getNsrSbWysbhList(const QString& agent)
{
    TADOQuery q;
    if (!ExecADOQuery(QStringLiteral("SELECT wysbh FROM sbzb WHERE sbfk <> 3 AND kjywrbm = :a "
                                     "AND wysbh NOT LIKE '%000000000'"),
                      q, true, TDBParams{{QStringLiteral("a"), agent}})
        || q.IsEmpty())
        return QString();
    QStringList numbers;
    for (q.First(); !q.Eof(); q.Next())
        numbers << DBQuoted(q.FieldByName(QStringLiteral("wysbh")).AsString());
    return QLatin1Char('(') + numbers.join(QLatin1Char(',')) + QLatin1Char(')');
}

// Leaves an empty folder at the path, creating it if needed. True is returned on every path, also
// when the folder was refused or a removal failed, so it says nothing about the outcome.
bool EmptyDir(const QString& folder)
{
    const QString path = QDir::cleanPath(folder.trimmed());
    if (path.isEmpty() || path == QLatin1String(".") || QDir(path).isRoot())
        return true;   // never a whole file system or the process's current folder by accident
    const QFileInfo fi(path);
    // The link test has to come before isDir, which is also true for a link that points to a
    // folder.
    if (fi.isSymLink())
        QFile::remove(path);   // the link goes, not what it points to
    else if (fi.isDir())
        QDir(path).removeRecursively();   // entries that are links are removed, never followed
    else if (fi.exists())
        QFile::remove(path);
    QDir().mkpath(path);
    // what is written into it next holds personal data: the operator's alone, as the start makes it
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return true;
}

// Returns 0 when the window is not found, which looks the same as a window that answers 0.
intptr_t DLLSendMsg_BLGJ(int messageNumber)
{
    const intptr_t h = FindWindow(QStringLiteral("Tfrm_Blgj"));
    return h ? SendMessage(h, unsigned(messageNumber), 0, 0) : 0;
}

void WriteDebugLog(const QString& module, const QString& code, const QString& data, const QString& answer)
{
    const QString sep = QStringLiteral("--------------------------------NewDebug--------------------------------");
    QStringList lines{QString(), sep,
                      QStringLiteral("[Request Time]:") + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                      QStringLiteral("[Request Module]:") + module, QStringLiteral("[Request Code]:") + code,
                      QStringLiteral("[Request Data]:") + data, QStringLiteral("{"), QStringLiteral("<Respones Log>"), answer,
                      QStringLiteral("}"), sep};
    // Only exceptions derived from std::exception are swallowed; others still reach the caller.
    try {
        WriteStrToFile(lines.join(QLatin1String("\r\n")), gsAppPath + QStringLiteral("Debug.txt"));
    } catch (const std::exception&) {
        // a debug log that cannot be written is not worth stopping for
    }
}
