#include "f_ConfigImport.h"

#include "Calvet.h"
#include "Dorneth.h"
#include "Palvere.h"
#include "Pundle.h"
#include "f_DateUtils.h"
#include "f_HttpInvoker.h"
#include "f_Hxxx.h"

#include <QDir>
#include <cmath>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <pugixml.hpp>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QString attr(const pugi::xml_node& n, const char* name)
{
    const pugi::xml_attribute a = n.attribute(name);
    return a ? QString::fromUtf8(a.value()) : QString();
}

QString fileName(const QString& path)
{
    return QFileInfo(path).fileName();
}

bool loadDoc(const QString& path, pugi::xml_document& doc)
{
    QString text;
    return LoadXmlFile(path, text, doc) && doc.document_element();
}

bool exec(const QString& sql, const TDBParams& p, TADOQuery* out = nullptr)
{
    TADOQuery q;
    return ExecADOQuery(sql, out ? *out : q, out != nullptr, p);
}

// The agent part of one file. False with the message on a failure.
bool storeAgent(const QString& agentCode, const QString& file, const pugi::xml_node& agentNode, QString& msg,
                std::unique_ptr<TEnInfo>& agent)
{
    pugi::xml_node row = agentNode.child("JCXX") ? agentNode.child("JCXX").child("ROW") : agentNode.child("ROW");
    if (!row) {
        msg += fileName(file) + GetLastErrMsg(6205009);
        return false;
    }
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
    e.SFSS = row.attribute("SFSS") ? attr(row, "SFSS") : QStringLiteral("0");
    if (e.KJYWRBM.trimmed().isEmpty()) {
        msg += fileName(file) + GetLastErrMsg(6205010) + kCrLf;
        return false;
    }
    if (e.KJYWRBM != agentCode) {
        msg += GetLastErrMsg(6205011) + kCrLf;
        return false;
    }
    TADOQuery q;
    if (!exec(QStringLiteral("SELECT 1 FROM kjywrxxb WHERE kjywrbm = :a"), {{QStringLiteral("a"), agentCode}}, &q)) {
        msg += fileName(file) + GetLastErrMsg(6205024) + kCrLf;
        return false;
    }
    const TDBParams p{{QStringLiteral("a"), agentCode}, {QStringLiteral("mc"), e.KJYWRMC},
                      {QStringLiteral("nsrsbh"), e.NSRSBH},       {QStringLiteral("zgswjg"), e.ZGSWJG},
                      {QStringLiteral("yzbm"), e.YZBM},           {QStringLiteral("dz"), e.DZ},
                      {QStringLiteral("dh"), e.DH},               {QStringLiteral("dzxx"), e.DZXX},
                      {QStringLiteral("cwfzr"), e.CWFZR},         {QStringLiteral("frdb"), e.FRDB},
                      {QStringLiteral("hy"), e.HY},               {QStringLiteral("djzclx"), e.DJZCLX},
                      {QStringLiteral("gsgbze"), std::round(e.GSGBZE * 100) / 100},
                      {QStringLiteral("zgswjgmc"), e.ZGSWJGMC},   {QStringLiteral("sfss"), e.SFSS}};
    if (q.IsEmpty()) {
        if (!exec(QStringLiteral("INSERT INTO kjywrxxb (kjywrbm, kjywrmc, nsrsbh, zgswjg, yzbm, dz, dh, dzxx, cwfzr, frdb, "
                                 "hy, djzclx, gsgbze, zgswjgmc, sfss) VALUES (:a, :mc, :nsrsbh, :zgswjg, :yzbm, :dz, :dh, "
                                 ":dzxx, :cwfzr, :frdb, :hy, :djzclx, :gsgbze, :zgswjgmc, :sfss)"),
                  p)) {
            msg += fileName(file) + GetLastErrMsg(6205025) + kCrLf;
            return false;
        }
    } else if (!exec(QStringLiteral("UPDATE kjywrxxb SET kjywrmc = :mc, nsrsbh = :nsrsbh, zgswjg = :zgswjg, yzbm = :yzbm, "
                                    "dz = :dz, dh = :dh, dzxx = :dzxx, cwfzr = :cwfzr, frdb = :frdb, hy = :hy, "
                                    "djzclx = :djzclx, gsgbze = :gsgbze, zgswjgmc = :zgswjgmc, sfss = :sfss "
                                    "WHERE kjywrbm = :a"),
                     p)) {
        msg += fileName(file) + GetLastErrMsg(6205026) + kCrLf;
        return false;
    }
    return true;
}

bool storeAccounts(const QString& agentCode, const pugi::xml_node& zhxx, QString& msg)
{
    for (pugi::xml_node acc = zhxx.first_child(); acc; acc = acc.next_sibling()) {
        if (acc.type() != pugi::node_element) continue;
        if (attr(acc, "KJYWRBM") != agentCode) {
            msg = QStringLiteral("下发的缴款帐户信息不属于当前企业！");
            return false;
        }
        bool ok = false;
        int ztbz = attr(acc, "ZTBZ").trimmed().toInt(&ok);
        if (!ok) ztbz = 1;
        const TDBParams key{{QStringLiteral("a"), attr(acc, "KJYWRBM")},
                            {QStringLiteral("fs"), attr(acc, "JKFSDM")},
                            {QStringLiteral("zh"), attr(acc, "ZHDM")},
                            {QStringLiteral("yh"), attr(acc, "YHZLDM")}};
        TADOQuery q;
        if (!exec(QStringLiteral("SELECT 1 FROM jkzhxx WHERE kjywrbm = :a AND jkfsdm = :fs AND zhdm = :zh AND yhzldm = :yh"),
                  key, &q)) {
            msg = QStringLiteral("更新缴款帐户信息失败！");
            return false;
        }
        TDBParams p = key;
        p << TDBParam{QStringLiteral("fsmc"), attr(acc, "JKFSMC")} << TDBParam{QStringLiteral("yhmc"), attr(acc, "YHMC")}
          << TDBParam{QStringLiteral("zhmc"), attr(acc, "ZHMC")} << TDBParam{QStringLiteral("mr"), attr(acc, "SFMRZH")}
          << TDBParam{QStringLiteral("zt"), ztbz};
        if (q.IsEmpty()) {
            if (!exec(QStringLiteral("INSERT INTO jkzhxx (KJYWRBM, JKFSDM, JKFSMC, YHZLDM, YHMC, ZHDM, ZHMC, SFMRZH, ZTBZ) "
                                     "VALUES (:a, :fs, :fsmc, :yh, :yhmc, :zh, :zhmc, :mr, :zt)"),
                      p)) {
                msg = QStringLiteral("插入缴款帐户信息表数据出错！");
                return false;
            }
        } else if (!exec(QStringLiteral("UPDATE jkzhxx SET YHMC = :yhmc, JKFSMC = :fsmc, ZHMC = :zhmc, SFMRZH = :mr, "
                                        "ZTBZ = :zt WHERE kjywrbm = :a AND jkfsdm = :fs AND yhzldm = :yh AND zhdm = :zh"),
                         p)) {
            msg = QStringLiteral("更新缴款帐户信息表数据出错！");
            return false;
        }
    }
    return true;
}

bool storeDocument(const QString& agentCode, const QString& file, const pugi::xml_node& head,
                   const QList<TConfigUpdateRec>& list, QString& msg)
{
    if (!head.child("LxID")) return true;
    const QString typeId = QString::fromUtf8(head.child("LxID").text().get());
    const QString description = QString::fromUtf8(head.child("Wjsm").text().get());
    const TConfigUpdateRec* rec = nullptr;
    for (const TConfigUpdateRec& r : list)
        if (r.LXID == typeId) {
            rec = &r;
            break;
        }
    if (!rec) return true;   // not in the update list: not stored
    const QString time = rec->GXSJ.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const TDBParams key{{QStringLiteral("t"), typeId}, {QStringLiteral("a"), agentCode},
                        {QStringLiteral("m"), rec->MD5BM}};
    TADOQuery q;
    if (!exec(QStringLiteral("SELECT 1 FROM pzb WHERE lxid = :t AND kjywrbm = :a AND COALESCE(md5bm, '') = :m"), key, &q)) {
        msg += fileName(file) + GetLastErrMsg(6100021) + kCrLf;
        return false;
    }
    TDBParams p = key;
    p.append({QStringLiteral("g"), time});
    if (!q.IsEmpty()) {
        if (!exec(QStringLiteral("UPDATE pzb SET gxsj = :g WHERE lxid = :t AND kjywrbm = :a AND COALESCE(md5bm, '') = :m"), p)) {
            msg = GetLastErrMsg(6100024);
            return false;
        }
        return true;
    }
    TADOQuery same;
    if (!exec(QStringLiteral("SELECT rowid AS rid FROM pzb WHERE lxid = :t AND kjywrbm = :a AND gxsj = :g"),
              {{QStringLiteral("t"), typeId}, {QStringLiteral("a"), agentCode}, {QStringLiteral("g"), time}},
              &same)) {
        msg = GetLastErrMsg(6100024);
        return false;
    }
    QFile f(file);
    QByteArray bytes;
    if (f.open(QIODevice::ReadOnly)) bytes = f.readAll();
    p << TDBParam{QStringLiteral("sm"), description} << TDBParam{QStringLiteral("x"), bytes};
    bool ok;
    if (same.IsEmpty()) {
        ok = exec(QStringLiteral("INSERT INTO pzb (lxid, lxsm, kjywrbm, gxsj, xmlwj, sylx, md5bm) "
                                 "VALUES (:t, :sm, :a, :g, :x, 1, :m)"),
                  p);
    } else {
        p.append({QStringLiteral("rid"), same.FieldByName(QStringLiteral("rid")).AsLargeInt()});
        ok = exec(QStringLiteral("UPDATE pzb SET lxid = :t, lxsm = :sm, kjywrbm = :a, gxsj = :g, xmlwj = :x, sylx = 1, "
                                 "md5bm = :m WHERE rowid = :rid"),
                  p);
    }
    if (!ok) {
        msg += GetLastErrMsg(6100025);
        return false;
    }
    return true;
}

}  // namespace

bool CheckPackageFiles(const QStringList& files)
{
    for (const QString& f : files) {
        pugi::xml_document doc;
        if (!loadDoc(f, doc)) return false;
        const pugi::xml_node root = doc.document_element();
        if (!root.child("HEAD") && !root.child("SB_KJYWRJBXX") && !root.child("QQGXLBXX")) return false;
    }
    return true;
}

bool ReadUpdateList(const QStringList& files, QString& msg, QList<TConfigUpdateRec>& list)
{
    list.clear();
    for (const QString& f : files) {
        pugi::xml_document doc;
        if (!loadDoc(f, doc)) continue;
        const pugi::xml_node l = doc.document_element().child("QQGXLBXX");
        if (!l) continue;
        for (pugi::xml_node r = l.child("RECORD").child("ROWS"); r; r = r.next_sibling("ROWS")) {
            TConfigUpdateRec rec;
            rec.LXID = attr(r, "LXID");
            rec.GXSJ = ReadAnswerDateTime(attr(r, "GXSJ"));
            if (!rec.GXSJ.isValid()) rec.GXSJ = QDateTime::currentDateTime();
            rec.MD5BM = attr(r, "MD5BM");
            list.append(rec);
        }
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
    if (refresh && !refresh(msg)) return false;
    if (agent) {
        if (!BuildQydsxxVO(run, *agent, msg)) return false;
        if (!BuildQyjcxxVO(agentCode, *agent, msg)) return false;
    }
    return true;
}
