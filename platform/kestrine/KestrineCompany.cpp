// The host's company records, the communication configuration and database types.
#include "Kestrine.h"
#include "KestrineHost.h"
#include "KestrineState.h"

#include "KestrineCommuni.h"
#include "f_DataVO.h"
#include "f_SysUnit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUuid>

#include <pugixml.hpp>

using kestrine::state;

namespace {

// A communication-configuration object the host creates; it lives in a bag (TObject) and is
// read by the system as a TCommuniConfig.
class THostCommuniConfig final : public TCommuniConfig {
public:
    // The object owns its servers and frees them here, so a TCommuniServer must be added to one
    // configuration only, and once, or it would be deleted twice.
    ~THostCommuniConfig() override { qDeleteAll(servers_); }
    QString GetName() const override { return name_; }
    void SetName(const QString& v) override { name_ = v; }
    QString GetDescribe() const override { return describe_; }
    void SetDescribe(const QString& v) override { describe_ = v; }
    qint32 GetServerType() const override { return i_[0]; }
    void SetServerType(qint32 v) override { i_[0] = v; }
    qint32 GetTimeOut() const override { return i_[1]; }
    void SetTimeOut(qint32 v) override { i_[1] = v; }
    qint32 GetCommunType() const override { return i_[2]; }
    void SetCommunType(qint32 v) override { i_[2] = v; }
    qint32 GetCompressType() const override { return i_[3]; }
    void SetCompressType(qint32 v) override { i_[3] = v; }
    QString GetCompressComponent() const override { return compressComponent_; }
    void SetCompressComponent(const QString& v) override { compressComponent_ = v; }
    qint32 GetCryptType() const override { return i_[4]; }
    void SetCryptType(qint32 v) override { i_[4] = v; }
    QString GetCryptComponent() const override { return cryptComponent_; }
    void SetCryptComponent(const QString& v) override { cryptComponent_ = v; }
    qint32 GetSSLEnable() const override { return i_[5]; }
    void SetSSLEnable(qint32 v) override { i_[5] = v; }
    QString GetSSLMethod() const override { return sslMethod_; }
    void SetSSLMethod(const QString& v) override { sslMethod_ = v; }
    qint32 GetSSLVerifyPeer() const override { return i_[6]; }
    void SetSSLVerifyPeer(qint32 v) override { i_[6] = v; }
    qint32 GetSSLFailIFNOPeerCert() const override { return i_[7]; }
    void SetSSLFailIFNOPeerCert(qint32 v) override { i_[7] = v; }
    qint32 GetSSLVerifyClientOnce() const override { return i_[8]; }
    void SetSSLVerifyClientOnce(qint32 v) override { i_[8] = v; }
    qint32 GetSSLCertDepth() const override { return i_[9]; }
    void SetSSLCertDepth(qint32 v) override { i_[9] = v; }
    int GetServerCount() const override { return int(servers_.size()); }
    TCommuniServer* GetServers(int index) const override
    {
        // A null result can only mean an index outside the list, because AddServer drops null
        // pointers. Callers may therefore loop until null or use GetServerCount.
        return index >= 0 && index < servers_.size() ? servers_.at(index) : nullptr;
    }
    void AddServer(TCommuniServer* server) override
    {
        if (server)
            servers_.append(server);
    }
    QVariant GetExtendParam(const QString& name) const override { return extend_.value(name.toLower()); }
    // Names are lowered both on storing and on looking up, which makes them independent of case: a
    // value set as "AppId" is found as "APPID", and setting either name again replaces it.
    void SetExtendParam(const QString& name, const QVariant& value) override { extend_.insert(name.toLower(), value); }

private:
    QString name_, describe_, compressComponent_, cryptComponent_, sslMethod_;
    // Slots in order: 0 server type, 1 timeout, 2 communication type, 3 compress type, 4 crypt
    // type, 5 SSL enable, 6 verify peer, 7 fail without peer certificate, 8 verify client once, 9
    // certificate depth. They start at 0, and a getter and its setter must keep using the same
    // slot.
    qint32 i_[10] = {};
    TArrayCommuniSever servers_;
    QVariantMap extend_;
};

// Reads one key and trims the result, so a value made of blanks counts as empty for the callers
// that test isEmpty().
QString ini(const QString& file, const QString& section, const QString& key, const QString& def = QString())
{
    QString v;
    ReadIniValueStr(file, section, key, def, v);
    return v.trimmed();
}

// Section [Communication] Names=A,B; each [Comm_A]: ServerType, TimeOut, CommunType,
// SSLEnable, SSLMethod, SSLVerifyPeer, SSLCertDepth, Describe, Server0..ServerN as
// "address|port|path".
std::shared_ptr<TDataVO> loadComConfig(const QString& subAppCode)
{
    // Builds one configuration object per listed name and returns them in a new bag. A file
    // without names gives an empty bag rather than null, so GetComConfigVO has a pointer to return
    // in that case too.
    auto bag = std::make_shared<TDataVO>();
    QString folder = GetSubAppPath(subAppCode);
    // A code with no known folder falls back to the current sub-application's SysConfig.ini.
    // GetComConfigVO still stores the result under the code that was asked for.
    if (folder.isEmpty())
        folder = GetCurSubAppPath();
    const QString file = folder + QStringLiteral("SysConfig.ini");
    const QStringList names = ini(file, QStringLiteral("Communication"), QStringLiteral("Names"))
                                  .split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (QString name : names) {
        name = name.trimmed();
        const QString sec = QStringLiteral("Comm_") + name;
        // Compress type, crypt type, SSLFailIFNOPeerCert and SSLVerifyClientOnce are not read from
        // the file and keep the 0 they start with.
        auto* c = new THostCommuniConfig;
        c->SetName(name);
        c->SetDescribe(ini(file, sec, QStringLiteral("Describe")));
        c->SetServerType(ini(file, sec, QStringLiteral("ServerType"), QStringLiteral("0")).toInt());
        // The default stands in for an absent key. Text that toInt cannot read gives 0 instead, so
        // "TimeOut=abc" yields 0 and not 60.
        c->SetTimeOut(ini(file, sec, QStringLiteral("TimeOut"), QStringLiteral("60")).toInt());
        c->SetCommunType(ini(file, sec, QStringLiteral("CommunType"), QStringLiteral("0")).toInt());
        c->SetSSLEnable(ini(file, sec, QStringLiteral("SSLEnable"), QStringLiteral("0")).toInt());
        c->SetSSLMethod(ini(file, sec, QStringLiteral("SSLMethod")));
        // An absent key gives 1 here and 2 for the certificate depth below, although the object's
        // own slots start at 0. These defaults must therefore stay in the reading code.
        c->SetSSLVerifyPeer(ini(file, sec, QStringLiteral("SSLVerifyPeer"), QStringLiteral("1")).toInt());
        c->SetSSLCertDepth(ini(file, sec, QStringLiteral("SSLCertDepth"), QStringLiteral("2")).toInt());
        // Server keys are numbered from 0 without gaps, since the first empty one ends the list:
        // with Server0, Server1 and Server3 present, two servers are added.
        for (int i = 0;; ++i) {
            const QString s = ini(file, sec, QStringLiteral("Server%1").arg(i));
            if (s.isEmpty())
                break;
            auto* srv = new TCommuniServer;
            // Missing parts come back empty: "host|8080|/tax" gives port 8080 and path "/tax",
            // while "host" alone gives port 0 and an empty path.
            srv->Address = s.section(QLatin1Char('|'), 0, 0).trimmed();
            srv->Port = s.section(QLatin1Char('|'), 1, 1).trimmed().toInt();
            srv->Path = s.section(QLatin1Char('|'), 2, 2).trimmed();
            c->AddServer(srv);
        }
        bag->setObjectParameter(name, c);
    }
    return bag;
}

// Turns a bag entry into the text that is copied or saved. The original kind is lost on the way:
// the integer 5 becomes "5" and true becomes "1". Kinds not listed, and entries without a value,
// give an empty text.
QString valueText(const TParamRec* rec)
{
    if (!rec || !rec->Value)
        return QString();
    switch (rec->Kind) {
    case prInt:
        return QString::number(rec->Value->Scalar.AsInt);
    case prDouble:
    case prDatetime:
        // Fifteen significant digits keep a decimal such as 0.1 as "0.1"; seventeen would show the
        // binary remainder. Dates are written as their number, not as a formatted date.
        return QString::number(rec->Value->Scalar.AsDouble, 'g', 15);
    case prBool:
        return rec->Value->Scalar.AsBool ? QStringLiteral("1") : QStringLiteral("0");
    case prVariant:
        return rec->Value->Var.toString();
    case prString:
        return rec->Value->Text;
    default:
        return QString();
    }
}

// A copy of the text-like entries of a bag.
TDataVO* copyBag(const TDataVO& from)
{
    // The caller owns the new bag. Each copied entry is a string in it whatever its kind was, and
    // pointers, arrays and handles are left out because they have no text form.
    auto* to = new TDataVO;
    for (int i = 0; i < from.getCount(); ++i) {
        const TParamRec* rec = from.GetParameters(i);
        if (rec && rec->Kind != prPointer && rec->Kind != prDyArray && rec->Kind != prHandle)
            to->setStringParameter(rec->Name, valueText(rec));
    }
    return to;
}

// The sub-bags kept in the company file. Loading and saving both walk this list, so a bag with
// another name lives in memory only until it is added here.
const char* const kSubBags[] = {"QYDSXX", "QYJCXX"};

void writeBag(pugi::xml_node parent, const char* name, const TDataVO* bag)
{
    // The element is created even for a null bag, which then has no ITEM children.
    pugi::xml_node n = parent.append_child(name);
    for (int i = 0; bag && i < bag->getCount(); ++i) {
        const TParamRec* rec = bag->GetParameters(i);
        pugi::xml_node e = n.append_child("ITEM");
        e.append_attribute("name").set_value(rec->Name.toUtf8().constData());
        e.append_attribute("value").set_value(valueText(rec).toUtf8().constData());
    }
}

}  // namespace

TDataVO* GetComConfigVO(const QString& subAppCode)
{
    // The file is read on the first request for a code, and later requests get the same bag while
    // it stays in comConfigs. A change to SysConfig.ini is not seen during that time.
    HostState& s = state();
    auto it = s.comConfigs.find(subAppCode);
    if (it == s.comConfigs.end())
        it = s.comConfigs.insert(subAppCode, loadComConfig(subAppCode));
    return it.value().get();
}

bool GetDBType(const QString& connectionName, QString& message, QString& dbType)
{
    HostState& s = state();
    // SetDBType builds its key the same way, so " vuravmaincon " and "VURAVMainCon" name the same
    // connection.
    const QString key = connectionName.trimmed().toUpper();
    auto it = s.dbTypes.find(key);
    if (it != s.dbTypes.end()) {
        dbType = it.value();
        return true;
    }
    // Reached only when no type was registered, so SetDBType can override the built-in type of the
    // desktop database.
    if (key == QLatin1String("VURAVMAINCON")) {
        dbType = QStringLiteral("MSACCESS");
        return true;
    }
    dbType.clear();
    message = QStringLiteral("连接%1不存在或没有初始化，请检查！").arg(connectionName);
    return false;
}

// Drops the message; an unknown connection shows as an empty text, because the other form clears
// dbType when it fails.
QString GetDBType(const QString& connectionName)
{
    QString msg, type;
    GetDBType(connectionName, msg, type);
    return type;
}

namespace KestrineHost {

void SetDBType(const QString& connectionName, const QString& dbType)
{
    state().dbTypes.insert(connectionName.trimmed().toUpper(), dbType);
}

void SetCompanyFile(const QString& file)
{
    state().companyFile = file;
}

QString CompanyFile()
{
    HostState& s = state();
    // An empty setting selects Company.xml in the host folder, so SetCompanyFile with an empty
    // text returns to the default.
    return s.companyFile.isEmpty() ? GetAppPath() + QStringLiteral("Company.xml") : s.companyFile;
}

bool HasCurrentCompany()
{
    // The QYID decides whether there is a company; the other fields may be empty.
    // SaveCompanyRecords and WriteCompanyBag rely on this test.
    return !state().companyVo->getStringParameter(QStringLiteral("QYID")).isEmpty();
}

void SetCurrentCompany(const QString& qyid, const QString& qysbh, const QString& qymc, const QString& xzqhdm)
{
    // Changes the bag in memory only; SaveCompanyRecords writes it to the file. Sub-bags already
    // in the bag are left as they are.
    TDataVO* c = state().companyVo.get();
    QString id = qyid.trimmed();
    // An empty id means the present company keeps its id. Only when there is none is a new one
    // made, from the first 16 of the 32 hex digits of a UUID, in upper case.
    if (id.isEmpty())
        id = c->getStringParameter(QStringLiteral("QYID"));
    if (id.isEmpty())
        id = QUuid::createUuid().toString(QUuid::Id128).left(16).toUpper();
    c->setStringParameter(QStringLiteral("QYID"), id);
    c->setStringParameter(QStringLiteral("QYSBH"), qysbh);
    c->setStringParameter(QStringLiteral("QYMC"), qymc);
    c->setStringParameter(QStringLiteral("XZQHDM"), xzqhdm);
}

bool LoadCompanyRecords(QString& err)
{
    const QString file = CompanyFile();
    // The new bag is filled apart and put in place at the end, so a damaged file leaves the
    // previous company untouched.
    auto fresh = std::make_unique<TDataVO>();
    if (!QFileInfo::exists(file)) {
        // A missing file is the normal state before the first save: it gives an empty bag and
        // success, not an error.
        state().companyVo = std::move(fresh);
        return true;
    }
    pugi::xml_document doc;
    const pugi::xml_parse_result r = doc.load_file(QFile::encodeName(file).constData());
    if (!r) {
        err = QStringLiteral("企业信息文件%1已损坏：%2").arg(file, QString::fromUtf8(r.description()));
        return false;
    }
    // Only the first COMPANY element is read, as the host works with one current company.
    pugi::xml_node company = doc.child("COMPANIES").child("COMPANY");
    if (company) {
        // An absent attribute becomes an empty text, so a COMPANY without QYID loads but does not
        // count as current.
        for (const char* key : {"QYID", "XZQHDM", "QYSBH", "QYMC"})
            fresh->setStringParameter(QString::fromLatin1(key), QString::fromUtf8(company.attribute(key).as_string()));
        for (const char* sub : kSubBags) {
            pugi::xml_node n = company.child(sub);
            if (!n)
                continue;
            auto* bag = new TDataVO;
            for (pugi::xml_node item : n.children("ITEM"))
                bag->setStringParameter(QString::fromUtf8(item.attribute("name").as_string()),
                                        QString::fromUtf8(item.attribute("value").as_string()));
            fresh->setObjectParameter(QString::fromLatin1(sub), bag);
        }
    }
    // This replaces the old bag. Pointers taken earlier from GetCompanyInfoVO must be fetched
    // again after loading.
    state().companyVo = std::move(fresh);
    return true;
}

bool SaveCompanyRecords(QString& err)
{
    const TDataVO* c = state().companyVo.get();
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("COMPANIES");
    // Without a current company the file is still written, with an empty COMPANIES root.
    if (HasCurrentCompany()) {
        pugi::xml_node company = root.append_child("COMPANY");
        for (const char* key : {"QYID", "XZQHDM", "QYSBH", "QYMC"})
            company.append_attribute(key).set_value(
                c->getStringParameter(QString::fromLatin1(key)).toUtf8().constData());
        // The cast gives null for a sub-bag that is absent or is no TDataVO, and its element is
        // then left out.
        for (const char* sub : kSubBags)
            if (auto* bag = dynamic_cast<TDataVO*>(c->getObjectParameter(QString::fromLatin1(sub))))
                writeBag(company, sub, bag);
    }
    // Collects the XML in memory, so that its full length is known and can be compared with what
    // was written.
    struct Writer : pugi::xml_writer {
        QByteArray bytes;
        void write(const void* data, size_t size) override { bytes.append(static_cast<const char*>(data), qsizetype(size)); }
    } w;
    doc.save(w, "  ", pugi::format_default, pugi::encoding_utf8);
    const QString file = CompanyFile();
    QDir().mkpath(QFileInfo(file).absolutePath());
    // QSaveFile writes to a temporary file and replaces the target in commit(), so a failure at
    // any of the three steps keeps the old company file.
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(w.bytes) != w.bytes.size() || !f.commit()) {
        err = QStringLiteral("企业信息文件%1写入失败：%2").arg(file, f.errorString());
        return false;
    }
    return true;
}

bool WriteCompanyBag(const QString& qyid, const QString& bagName, const TDataVO& bag, QString& err)
{
    TDataVO* c = state().companyVo.get();
    if (!HasCurrentCompany()) {
        err = QStringLiteral("当前没有企业！");
        return false;
    }
    // Writing is refused unless the caller names the current company, so data meant for another
    // one cannot land in this record. Nothing has been changed up to here.
    if (qyid != c->getStringParameter(QStringLiteral("QYID"))) {
        err = QStringLiteral("企业编号%1不是当前企业！").arg(qyid);
        return false;
    }
    // Keep the old state so that a failed save changes nothing.
    const QString oldSbh = c->getStringParameter(QStringLiteral("QYSBH"));
    const QString oldMc = c->getStringParameter(QStringLiteral("QYMC"));
    // The old bag is copied because setting the new one below takes its place under the same name.
    TDataVO* oldBag = nullptr;
    if (auto* prev = dynamic_cast<TDataVO*>(c->getObjectParameter(bagName)))
        oldBag = copyBag(*prev);
    c->setObjectParameter(bagName, copyBag(bag));
    // For this bag, NSRSBH is carried over to the company's QYSBH and KJYWRMC to QYMC. Empty
    // values are skipped, so a partly filled bag does not wipe the company fields.
    if (bagName.compare(QLatin1String("QYDSXX"), Qt::CaseInsensitive) == 0) {
        if (!bag.getStringParameter(QStringLiteral("NSRSBH")).isEmpty())
            c->setStringParameter(QStringLiteral("QYSBH"), bag.getStringParameter(QStringLiteral("NSRSBH")));
        if (!bag.getStringParameter(QStringLiteral("KJYWRMC")).isEmpty())
            c->setStringParameter(QStringLiteral("QYMC"), bag.getStringParameter(QStringLiteral("KJYWRMC")));
    } else if (!bag.getStringParameter(QStringLiteral("QYMC")).isEmpty()) {
        c->setStringParameter(QStringLiteral("QYMC"), bag.getStringParameter(QStringLiteral("QYMC")));
    }
    if (SaveCompanyRecords(err)) {
        delete oldBag;
        return true;
    }
    // The memory was changed before saving, so it is put back by hand. A bag that did not exist
    // before is removed again instead of staying as an empty entry.
    c->setStringParameter(QStringLiteral("QYSBH"), oldSbh);
    c->setStringParameter(QStringLiteral("QYMC"), oldMc);
    if (oldBag)
        c->setObjectParameter(bagName, oldBag);
    else
        c->delParameter(bagName);
    return false;
}

}  // namespace KestrineHost

// This is the one virtual of the class that is not pure, so the vtable and type information are
// emitted with it.
TCommuniConfig::~TCommuniConfig() = default;
