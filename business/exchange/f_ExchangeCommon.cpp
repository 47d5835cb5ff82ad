// Helpers the downloads share: answer files as received, request documents, declaration state
// look-ups and digests.
#include "f_HttpInvoker.h"
#include "f_TestHook.h"

#include "Kestrine.h"
#include "Morvid.h"
#include "Obrisk.h"
#include "Palvere.h"
#include "WinMsg.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

#include <pugixml.hpp>

// A byte order mark decides first, then an encoding named in the XML declaration; whatever does
// not say UTF-8 in one of these ways, or UTF-16 by its mark, is read as GBK.
QString DecodeXmlBytes(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder dec(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        return dec.decode(bytes.mid(2));
    }
    // The declaration names the encoding: only its first line is looked at.
    const QByteArray start = bytes.left(200);
    if (start.startsWith("<?xml")) {
        const qsizetype end = start.indexOf("?>");
        static const QRegularExpression re(QStringLiteral("encoding\\s*=\\s*[\"']([A-Za-z0-9_\\-]+)[\"']"));
        const QRegularExpressionMatch m = re.match(QString::fromLatin1(end > 0 ? start.left(end) : start));
        if (m.hasMatch()) {
            const QString enc = m.captured(1).toUpper();
            if (enc == QLatin1String("UTF-8") || enc == QLatin1String("UTF8"))
                return QString::fromUtf8(bytes);
        }
    }
    return FromGBK(bytes);
}

bool LoadXmlFile(const QString& path, QString& text, pugi::xml_document& doc)
{
    doc.reset();
    text.clear();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    text = DecodeXmlBytes(f.readAll());
    // The parser gets the decoded text as UTF-8 with the encoding forced, so a declaration in the
    // text that still says GBK cannot mislead it.
    const QByteArray utf8 = text.toUtf8();
    if (!doc.load_buffer(utf8.constData(), size_t(utf8.size()), pugi::parse_default, pugi::encoding_utf8)
        || !doc.document_element()) {
        // A half-read tree is not left to the caller, but text keeps the decoded content even when
        // parsing fails.
        doc.reset();
        return false;
    }
    return true;
}

QDateTime ReadAnswerDateTime(const QString& text)
{
    const QString t = text.trimmed();
    // The formats are tried in turn and must fit the whole text; the first valid one wins. A date
    // alone gives midnight, as "20240131" becomes 2024-01-31 00:00:00. When none fits, the result
    // is an invalid QDateTime that the caller has to test.
    for (const char* f : { "yyyy-MM-dd hh:mm:ss", "yyyy-MM-dd HH:mm:ss", "yyyyMMddhhmmss", "yyyy-MM-ddThh:mm:ss",
             "yyyy/MM/dd hh:mm:ss", "yyyy-MM-dd", "yyyyMMdd", "yyyy/MM/dd" }) {
        const QDateTime d = QDateTime::fromString(t, QString::fromLatin1(f));
        if (d.isValid())
            return d;
    }
    return QDateTime();
}

QByteArray GbkXmlBytes(const pugi::xml_document& doc, const char* afterDeclaration)
{
    struct Writer : pugi::xml_writer {
        QByteArray out;
        void write(const void* data, size_t size) override
        {
            out.append(static_cast<const char*>(data), qsizetype(size));
        }
    } w;
    // Saved without a declaration because the next line writes its own: the tree is serialised as
    // UTF-8 and then converted, so the bytes agree with the GBK named there. afterDeclaration goes
    // in as raw bytes between the declaration and the root element.
    doc.save(w, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return QByteArray("<?xml version=\"1.0\" encoding=\"GBK\"?>") + afterDeclaration + ToGBK(QString::fromUtf8(w.out));
}

bool TComBuisin::SaveRequestDocument(const pugi::xml_document& doc, QString& message, const QString& namePrefix)
{
    const QString name = namePrefix + RequestFileName();
    const QString path = TempPath + name;
    QFile::remove(path);
    QFile f(path);
    const QByteArray bytes = GbkXmlBytes(doc);
    // Registered before the file is opened, so the name is on record even when writing breaks off
    // halfway.
    OwnTempFile(name);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush()) {
        message = QStringLiteral("保存请求文件【%1】失败！").arg(name);
        return false;
    }
    f.close();
    // Replaces the whole list, so the request built next carries this document alone.
    RequestFiles = QStringList { name };
    QString why;
    if (!BuildHttpRequest(&why)) {
        message = why;
        return false;
    }
    return true;
}

namespace {
TDBParams agentNumber(const QString& agent, const QString& wysbh)
{
    return { { QStringLiteral("agent"), agent }, { QStringLiteral("wysbh"), wysbh } };
}
} // namespace

bool TComBuisin::checkUseTydl()
{
    return ReadSysConfigSwitch(QStringLiteral("USETYDL"), QStringLiteral("0")).trimmed() == QLatin1String("1");
}

void TComBuisin::getSblxSbcs(const QString& wysbh, QString& type, QString& count)
{
    TADOQuery q;
    if (!ExecADOQuery(QStringLiteral("SELECT sblx, sbcs FROM sbzb WHERE kjywrbm = :agent AND wysbh = :wysbh"), q,
            true, agentNumber(Run.Agent, wysbh)))
        return;
    // With a failed query or no row, type and count keep what the caller passed in; with several
    // rows the last one counts.
    for (q.First(); !q.Eof(); q.Next()) {
        type = q.FieldByName(QStringLiteral("sblx")).AsString();
        count = q.FieldByName(QStringLiteral("sbcs")).AsString();
    }
}

bool TComBuisin::CheckFkLxCs(const QString& agent, const QString& wysbh, int type, int count)
{
    // -1 is what DealWithSBFKWJ passes for a kind or count the file does not give, so such a
    // feedback never matches.
    if (type == -1 || count == -1)
        return false;
    TADOQuery q;
    if (!ExecADOQuery(QStringLiteral("SELECT sblx, sbcs FROM sbzb WHERE kjywrbm = :agent AND wysbh = :wysbh"), q,
            true, agentNumber(agent, wysbh))
        || q.IsEmpty())
        return false;
    return q.FieldByName(QStringLiteral("sblx")).AsInteger() == type
        && q.FieldByName(QStringLiteral("sbcs")).AsInteger() == count;
}

bool TComBuisin::IsSBFKCG(const QString& agent, const QString& wysbh)
{
    TADOQuery q;
    if (!ExecADOQuery(QStringLiteral("SELECT sbfk FROM sbzb WHERE kjywrbm = :agent AND wysbh = :wysbh"), q, true,
            agentNumber(agent, wysbh))
        || q.IsEmpty())
        return false;
    // 3 is the state StoreSBFKState writes for an accepted declaration. It asks here before
    // writing, to learn whether the declaration had been accepted earlier.
    return q.FieldByName(QStringLiteral("sbfk")).AsInteger() == 3;
}

void TComBuisin::UpdateJKMXXX(const QString& wysbh, int type)
{
    // Only what is still to pay goes (states 0 and 2): a line paid (3) or left with nothing to pay
    // by a deduction (1) is the record of tax that reached the authority, and stays.
    TADOQuery lines;
    ExecADOQuery(QStringLiteral("DELETE FROM JKMXXX WHERE kjywrbm = :agent AND wysbh = :wysbh AND JKZT IN (0, 2)"), lines,
        false, agentNumber(Run.Agent, wysbh));
    // A voided normal declaration passes 0 and loses its rows in the four tables below as well; a
    // voided self-check passes 2 and stops here.
    if (type != 0)
        return;
    for (const char* t : { "ZLXQGZTZS", "SWXZCFGZS", "SWXZCFJDS", "YQMXXX" }) {
        TADOQuery q;
        ExecADOQuery(QStringLiteral("DELETE FROM %1 WHERE kjywrbm = :agent AND wysbh = :wysbh").arg(QLatin1String(t)), q,
            false, agentNumber(Run.Agent, wysbh));
    }
}

QString TComBuisin::GetSBFKMD5(const QString& wysbh)
{
    // An empty result covers no number, no row and a failed query alike; BuildHQFKQQ then sends an
    // empty digest.
    if (wysbh.isEmpty())
        return QString();
    TADOQuery q;
    if (!ExecADOQuery(QStringLiteral("SELECT MD5BM FROM SBMD5B WHERE kjywrbm = :agent AND wysbh = :wysbh"), q,
            true, agentNumber(Run.Agent, wysbh))
        || q.IsEmpty())
        return QString();
    return q.FieldByName(QStringLiteral("MD5BM")).AsString();
}

bool TComBuisin::SaveSBMD5(const QString& wysbh, const QString& digest)
{
    // No digest counts as success, and the one stored before stays in place.
    if (digest.isEmpty())
        return true;
    TADOQuery q;
    const TDBParams key = agentNumber(Run.Agent, wysbh);
    if (!ExecADOQuery(QStringLiteral("SELECT 1 FROM SBMD5B WHERE kjywrbm = :agent AND wysbh = :wysbh"), q, true, key))
        return false;
    TDBParams p = key;
    p.append({ QStringLiteral("md5"), digest });
    // The existence query above chooses between insert and update, which keeps one row per agent
    // and declaration.
    const QString sql = q.IsEmpty()
        ? QStringLiteral("INSERT INTO SBMD5B (KJYWRBM, WYSBH, MD5BM) VALUES (:agent, :wysbh, :md5)")
        : QStringLiteral("UPDATE SBMD5B SET MD5BM = :md5 WHERE kjywrbm = :agent AND wysbh = :wysbh");
    TADOQuery w;
    return ExecADOQuery(sql, w, false, p);
}

void GetPzbMD5Of(const QString& agent, const QString& typeId, QString& digest)
{
    // Cleared first, so a missing row or a failed query gives an empty digest and not the caller's
    // old value.
    digest.clear();
    TADOQuery q;
    if (ExecADOQuery(QStringLiteral("SELECT MD5BM FROM pzb WHERE LXID = :lx AND KJYWRBM = :agent"), q, true,
            TDBParams { { QStringLiteral("lx"), typeId }, { QStringLiteral("agent"), agent } })
        && !q.IsEmpty())
        digest = q.FieldByName(QStringLiteral("MD5BM")).AsString();
}

void TComBuisin::GetPzbMD5(const QString& typeId, QString& digest)
{
    GetPzbMD5Of(Run.Agent, typeId, digest);
}

bool TComBuisin::SavePzbMD5(const QString& typeId, const QString& digest)
{
    if (digest.isEmpty())
        return true;
    const TDBParams key { { QStringLiteral("lx"), typeId }, { QStringLiteral("agent"), Run.Agent } };
    TADOQuery q;
    if (!ExecADOQuery(QStringLiteral("SELECT 1 FROM pzb WHERE LXID = :lx AND KJYWRBM = :agent"), q, true, key))
        return false;
    TDBParams p = key;
    p.append({ QStringLiteral("t"), QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) });
    p.append({ QStringLiteral("md5"), digest });
    const QString sql = q.IsEmpty()
        ? QStringLiteral("INSERT INTO pzb (LXID, KJYWRBM, GXSJ, MD5BM) VALUES (:lx, :agent, :t, :md5)")
        : QStringLiteral("UPDATE pzb SET GXSJ = :t, MD5BM = :md5 WHERE LXID = :lx AND KJYWRBM = :agent");
    TADOQuery w;
    return ExecADOQuery(sql, w, false, p);
}

namespace {
TTestHook& storedHook()
{
    static TTestHook hook;
    return hook;
}
} // namespace

void ComOnStoredForTest(std::function<void()> hook)
{
    storedHook().Set(std::move(hook));
}

// Runs one exchange from posting to commit. deal stores the answer inside a transaction and
// returns false to have it undone; message ends up as the final text for the operator in both
// outcomes. The caller must have built the request before, as SaveRequestDocument does.
bool TComBuisin::PostAndStore(const TStoreSteps& steps, const std::function<bool(QString&)>& deal, QString& message)
{
    int code = 0;
    try {
        code = PostRequest();
    } catch (...) {
        // An exception while posting becomes an ordinary error code and takes the same failure
        // path as the others.
        code = kFabrinErrInternal;
    }
    if (code != 0) {
        message = EndMsg(steps.postFailed + QStringLiteral("\r\n") + ErrorText(code));
        return false;
    }
    gsPCurrentMsg = steps.processing;
    // Opened only after the post has returned, so no transaction is held while waiting for the
    // network.
    TDBTransaction tran;
    // What is kept is committed with the exchange's log line of the final message, when the steps
    // give it: a stop right after the commit loses neither.
    auto commit = [&](const QString& final) {
        if (!steps.done.isEmpty())
            WriteComLog(final);
        if (tran.Commit())
            return true;
        // The log line was written inside the transaction that did not commit, so it no longer
        // counts as logged.
        ComLogged = false;
        return false;
    };
    // deal is not called at all when the transaction could not be started.
    bool ok = tran.Started() && deal(message);
    if (ok) {
        const QString final = steps.done.isEmpty() ? message : EndMsg(steps.done + QStringLiteral("\r\n") + message);
        ok = commit(final);
        // A failed commit replaces the success text and falls through to the failure branch below.
        message = ok ? final : steps.saveFailed;
    }
    giPCurrentPos = 100;
    if (ok) {
        storedHook().Run();
        return true;
    }
    // deal may have asked for a refresh before it failed; on this path the request is withdrawn.
    RefreshMainAfterCommit = false;
    gsPCurrentMsg = steps.processFailed;
    message = EndMsg(steps.failed + QStringLiteral("\r\n") + message);
    // A refusal by the authority is itself a result: with keepRefusal, what deal wrote before
    // returning false is committed. Other failures roll back.
    if (steps.keepRefusal && AuthorityRefused)
        commit(message);
    else
        tran.Rollback();
    return false;
}

bool TComBuisin::TakeAnswer(QString& message)
{
    bool authorityError = false;
    if (!PhraseHttpResponse(authorityError, message, false))
        return false;
    if (authorityError) {
        // PostAndStore reads this flag to tell a refusal, which may be kept, from an answer that
        // could not be processed.
        AuthorityRefused = true;
        return false;
    }
    return true;
}

void TComBuisin::NotifyMainAfterCommit()
{
    if (!RefreshMainAfterCommit)
        return;
    // Cleared before posting, so one commit leads to one refresh at the most.
    RefreshMainAfterCommit = false;
    // Posted, never sent: the worker does not wait on the interface thread, and the page reads
    // what was committed.
    TDataVO* bag = GetCurSubAppVo();
    const intptr_t h = bag ? bag->getHandleParameter(QStringLiteral("GswexoMainHandle")) : 0;
    if (h)
        PostMessage(h, WEXO_MSG_REFRESHMAIN, 0, 0);
}
