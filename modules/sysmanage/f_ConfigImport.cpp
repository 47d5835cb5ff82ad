/*
 * Unpacks a configuration package and stores its XML files for one agent. ImportConfigPackage runs
 * the steps: a scratch folder, a check that the files have a known shape, StorePackageFiles inside
 * one transaction, and after the commit the refresh callback and the write-back of the agent
 * record. StorePackageFiles reads the update list first, because storeDocument takes the digest
 * and time of a document from it. Failures travel up as false with a text in msg, and one before
 * the commit rolls the stored rows back.
 */
#include "f_ConfigImport.h"

#include "c_wendak_rules.h"

#include "Calvet.h"
#include "Dorneth.h"
#include "Palvere.h"
#include "Pundle.h"
#include "f_DateUtils.h"
#include "f_HttpInvoker.h"
#include "f_Hxxx.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <pugixml.hpp>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// A missing attribute gives a null string and an empty one a non-null empty string; isEmpty is
// true for both.
QString attr(const pugi::xml_node& n, const char* name)
{
    const pugi::xml_attribute a = n.attribute(name);
    return a ? QString::fromUtf8(a.value()) : QString();
}

QString fileName(const QString& path)
{
    return QFileInfo(path).fileName();
}

// Nodes taken from doc are handles into it, so the caller must keep doc alive while it uses them.
// A file without a root element counts as not loaded.
bool loadDoc(const QString& path, pugi::xml_document& doc)
{
    QString text;
    return LoadXmlFile(path, text, doc) && doc.document_element();
}

// The agent part of one file. False with the message on a failure.
bool storeAgent(const QString& agentCode, const QString& file, const pugi::xml_node& agentNode, QString& msg,
                std::unique_ptr<TEnInfo>& agent)
{
    // The row may lie under JCXX or directly under the agent node. In pugixml a child of a null
    // node is again null, so the chain needs no tests in between.
    pugi::xml_node row = agentNode.child("JCXX") ? agentNode.child("JCXX").child("ROW") : agentNode.child("ROW");
    if (!row) {
        msg += fileName(file) + GetLastErrMsg(6205009);
        return false;
    }
    // A record the caller already holds is reused and initialised again, so with several agent
    // parts in a package the last one read remains.
    if (!agent) agent = std::make_unique<TEnInfo>();
    InitPEnInfo(agent.get());
    TEnInfo& e = *agent;
    e.KJYWRBM = attr(row, "KJYWRBM");
    e.KJYWRMC = attr(row, "KJYWRMC");
    e.DZ = attr(row, "KJYWRDZ");
    e.YZBM = attr(row, "YZBM");
    e.DH = attr(row, "LXDH");
    e.DZXX = attr(row, "DZXX");
    e.CWFZR = attr(row, "CWFZR");
    e.FRDB = attr(row, "FRXM");
    e.ZGSWJG = attr(row, "SB_KJYWRJBXX_SWJGBM");
    e.NSRSBH = attr(row, "SWDJZH");
    e.HY = attr(row, "HY");
    e.DJZCLX = attr(row, "JJLX");
    bool ok = false;
    e.GSGBZE = attr(row, "GSGBZE").trimmed().toDouble(&ok);
    if (!ok) e.GSGBZE = 0;
    e.ZGSWJGMC = attr(row, "SB_KJYWRJBXX_SWJGMC");
    // The default stands in for a missing attribute; one that is present but empty stays empty.
    e.SFSS = row.attribute("SFSS") ? attr(row, "SFSS") : QStringLiteral("0");
    if (e.KJYWRBM.trimmed().isEmpty()) {
        msg += fileName(file) + GetLastErrMsg(6205010) + kCrLf;
        return false;
    }
    // This test must stay before StoreAgentRow, which writes under agentCode: another agent's data
    // would otherwise land in this agent's row.
    if (e.KJYWRBM != agentCode) {
        msg += GetLastErrMsg(6205011) + kCrLf;
        return false;
    }
    switch (StoreAgentRow(agentCode, e)) {
    case TStoreFailure::None:
        return true;
    case TStoreFailure::Lookup:
        msg += fileName(file) + GetLastErrMsg(6205024) + kCrLf;
        return false;
    case TStoreFailure::Insert:
        msg += fileName(file) + GetLastErrMsg(6205025) + kCrLf;
        return false;
    default:
        msg += fileName(file) + GetLastErrMsg(6205026) + kCrLf;
        return false;
    }
}

bool storeAccounts(const QString& agentCode, const pugi::xml_node& zhxx, QString& msg)
{
    for (pugi::xml_node acc = zhxx.first_child(); acc; acc = acc.next_sibling()) {
        // Comments and other nodes between the accounts have no attributes and would fail the
        // agent test below, so they are passed over.
        if (acc.type() != pugi::node_element) continue;
        // When the third account is refused, two are already written; the caller's rollback takes
        // them back.
        if (attr(acc, "KJYWRBM") != agentCode) {
            msg = QStringLiteral("下发的缴款帐户信息不属于当前企业！");
            return false;
        }
        bool ok = false;
        int ztbz = attr(acc, "ZTBZ").trimmed().toInt(&ok);
        // A missing or non-numeric state becomes 1, the same value as the default in
        // TPaymentAccount.
        if (!ok) ztbz = 1;
        // The values fill TPaymentAccount by position, so their order must follow the order of its
        // fields.
        TPaymentAccount a{attr(acc, "KJYWRBM"), attr(acc, "JKFSDM"), attr(acc, "JKFSMC"), attr(acc, "YHZLDM"),
                          attr(acc, "YHMC"),    attr(acc, "ZHDM"),   attr(acc, "ZHMC"),   attr(acc, "SFMRZH"), ztbz};
        switch (StorePaymentAccount(a)) {
        case TStoreFailure::None:
            break;
        case TStoreFailure::Lookup:
            msg = QStringLiteral("更新缴款帐户信息失败！");
            return false;
        case TStoreFailure::Insert:
            msg = QStringLiteral("插入缴款帐户信息表数据出错！");
            return false;
        default:
            msg = QStringLiteral("更新缴款帐户信息表数据出错！");
            return false;
        }
    }
    return true;
}

bool storeDocument(const QString& agentCode, const QString& file, const pugi::xml_node& head,
                   const QList<TConfigUpdateRec>& list, QString& msg)
{
    // A HEAD without a type id has nothing to be stored under; it counts as success and does not
    // stop the package.
    if (!head.child("LxID")) return true;
    const QString typeId = QString::fromUtf8(head.child("LxID").text().get());
    const QString description = QString::fromUtf8(head.child("Wjsm").text().get());
    const TConfigUpdateRec* rec = nullptr;
    // When the list names a type twice, its first record gives the digest and the time.
    for (const TConfigUpdateRec& r : list)
        if (r.LXID == typeId) {
            rec = &r;
            break;
        }
    if (!rec) return true;   // not in the update list: not stored
    const QString time = rec->GXSJ.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Passed as a function so that the file is read when its bytes are to be written; a stored
    // copy of the same digest needs no reading. It holds file by reference and must not outlive
    // this call.
    const auto content = [&file] {
        QFile f(file);
        QByteArray bytes;
        if (f.open(QIODevice::ReadOnly)) bytes = f.readAll();
        return bytes;
    };
    switch (StoreConfigDocument(agentCode, typeId, description, rec->MD5BM, time, content)) {
    case TStoreFailure::None:
        return true;
    case TStoreFailure::Lookup:
        msg += fileName(file) + GetLastErrMsg(6100021) + kCrLf;
        return false;
    case TStoreFailure::Touch:
        msg = GetLastErrMsg(6100024);
        return false;
    default:
        msg += GetLastErrMsg(6100025);
        return false;
    }
}

}  // namespace

bool CheckPackageFiles(const QStringList& files)
{
    for (const QString& f : files) {
        pugi::xml_document doc;
        if (!loadDoc(f, doc)) return false;
        const pugi::xml_node root = doc.document_element();
        // One file without any of the three parts fails the whole package. An empty list of files
        // passes here and is stopped by ReadUpdateList, which finds no update list in it.
        if (!root.child("HEAD") && !root.child("SB_KJYWRJBXX") && !root.child("QQGXLBXX")) return false;
    }
    return true;
}

bool ReadUpdateList(const QStringList& files, QString& msg, QList<TConfigUpdateRec>& list)
{
    list.clear();
    for (const QString& f : files) {
        pugi::xml_document doc;
        // A file that cannot be loaded is passed over, as another may hold the list;
        // StorePackageFiles loads each file again and fails there.
        if (!loadDoc(f, doc)) continue;
        const pugi::xml_node l = doc.document_element().child("QQGXLBXX");
        if (!l) continue;
        for (pugi::xml_node r = l.child("RECORD").child("ROWS"); r; r = r.next_sibling("ROWS")) {
            TConfigUpdateRec rec;
            rec.LXID = attr(r, "LXID");
            rec.GXSJ = ReadAnswerDateTime(attr(r, "GXSJ"));
            // An unreadable time becomes the time of the import, so storeDocument has a valid GXSJ
            // to format.
            if (!rec.GXSJ.isValid()) rec.GXSJ = QDateTime::currentDateTime();
            rec.MD5BM = attr(r, "MD5BM");
            list.append(rec);
        }
        // The first file with a QQGXLBXX part decides. Its list may be empty, which is no failure;
        // documents are then passed over.
        return true;
    }
    msg += GetLastErrMsg(6100026);
    return false;
}

bool StorePackageFiles(const QString& agentCode, const QStringList& files, QString& msg, std::unique_ptr<TEnInfo>& agent)
{
    QList<TConfigUpdateRec> list;
    if (!ReadUpdateList(files, msg, list)) return false;
    for (const QString& f : files) {
        pugi::xml_document doc;
        if (!loadDoc(f, doc)) {
            msg += fileName(f) + GetLastErrMsg(6100020);
            return false;
        }
        const pugi::xml_node root = doc.document_element();
        const pugi::xml_node agentNode = root.child("SB_KJYWRJBXX");
        if (agentNode) {
            if (!storeAgent(agentCode, f, agentNode, msg, agent)) return false;
            if (!agentNode.child("ZHXX")) continue;
            if (!storeAccounts(agentCode, agentNode.child("ZHXX"), msg)) return false;
        }
        const pugi::xml_node head = root.child("HEAD");
        if (head && !storeDocument(agentCode, f, head, list, msg)) return false;
    }
    return true;
}

bool ImportConfigPackage(const TRunState& run, const QString& packageFile, const QString& workingCopy, QString& msg,
                         std::unique_ptr<TEnInfo>& agent, const std::function<bool(QString&)>& refresh)
{
    const QString& agentCode = run.Agent;
    if (!QFileInfo::exists(workingCopy)) {
        msg += fileName(packageFile) + GetLastErrMsg(6100017);
        return false;
    }
    const QString scratch = gsAppPath + QStringLiteral("Temp/") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!QDir().mkpath(scratch)) {
        msg += scratch + GetLastErrMsg(6100018);
        return false;
    }
    // Declared as soon as the folder exists, so the destructor removes it with its contents on
    // each return below.
    struct Cleanup {
        QString dir;
        ~Cleanup() { QDir(dir).removeRecursively(); }
    } cleanup{scratch};

    // Pundle refuses absolute entry names and names that climb out with "..".
    QStringList files;
    if (!UnZipFileList(workingCopy, scratch, files)) {
        msg += fileName(packageFile) + GetLastErrMsg(6100019);
        return false;
    }
    if (!CheckPackageFiles(files)) {
        msg += fileName(packageFile) + GetLastErrMsg(6100020);
        return false;
    }
    {
        // The inner block ends the transaction object before the refresh, which then reads
        // committed rows.
        TDBTransaction tran;
        if (!tran.Started()) {
            msg += DBLastError();
            return false;
        }
        if (!StorePackageFiles(agentCode, files, msg, agent)) return false;   // rolled back whole
        if (!tran.Commit()) {
            msg += DBLastError();
            return false;
        }
    }
    // The data is committed from here on: a failing refresh or write-back still returns false but
    // does not undo the store.
    if (refresh && !refresh(msg)) return false;
    if (agent) {
        if (!BuildQydsxxVO(run, *agent, msg)) return false;
        if (!BuildQyjcxxVO(agentCode, *agent, msg)) return false;
    }
    return true;
}
