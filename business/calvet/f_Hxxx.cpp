/*
 * Brings an agent's registration row from the kjywrxxb table into the host's company records and
 * confirms that both sides carry the same agent code. DealwithDsxxKjywrbm drives the path: if the
 * host has no code yet, the row is read into a TEnInfo, turned into two bags and handed to two
 * write-back calls, after which the host's code is read again and compared with the table. The two
 * calls sit in file-level pointers, so binding others changes every later write-back. Failures
 * travel back as false with a message.
 */
#include "f_Hxxx.h"

#include "c_bmzd_mgr.h"

#include "Dorneth.h"
#include "Kestrine.h"
#include "Palvere.h"
#include "f_DataVO.h"
#include "f_MathUtils.h"

#ifdef CALVET_HAVE_BREVAN
#include "Brevan.h"
#endif

#include <QDateTime>

namespace {

#ifdef CALVET_HAVE_BREVAN
TCompanyWriteBack gWriteQydsxx = &CallBackToWriteQYDSXX;
TCompanyWriteBack gWriteQyjcxx = &CallBackToWriteQYJCXX;
#else
// Built without the company library: the write-back fails until a host binds its calls.
TCompanyWriteBack gWriteQydsxx = nullptr;
TCompanyWriteBack gWriteQyjcxx = nullptr;
#endif

// Without a company record the id is empty, and writeBack still makes its call with that empty id.
QString companyId()
{
    TDataVO* company = GetCompanyInfoVO();
    return company ? company->getStringParameter(QStringLiteral("QYID")) : QString();
}

// No company record, no QYDSXX object and no code in it all come back as an empty string, which
// DealwithDsxxKjywrbm takes as "not written yet". The value is fetched anew on each call, so a
// second call sees what a write-back has stored.
QString hostAgentCode()
{
    TDataVO* company = GetCompanyInfoVO();
    if (!company) return QString();
    TDataVO* dsxx = company->getObject<TDataVO>(QStringLiteral("QYDSXX"));
    return dsxx ? dsxx->getStringParameter(QStringLiteral("KJYWRBM")) : QString();
}

// Calls one write-back with its bag; the messages for a refusal and for an error raised inside.
bool writeBack(TCompanyWriteBack fn, const TDataVO& bag, const QString& failed, const QString& raised,
               QString& msg)
{
    // The callback receives a pointer into this array, so the id text is valid only until
    // writeBack returns.
    const QByteArray id = companyId().toUtf8();
    try {
        // An unbound pointer is tested before the call and ends in the same refusal message as a
        // callback that answers false. On success msg is left as it was.
        if (fn && fn(id.constData(), &bag)) return true;
        msg = failed;
    } catch (...) {
        msg = raised;
    }
    return false;
}

}  // namespace

// Both pointers are replaced together, so a caller that wants to change one must pass the other
// again.
void SetCompanyWriteBack(TCompanyWriteBack qydsxx, TCompanyWriteBack qyjcxx)
{
    gWriteQydsxx = qydsxx;
    gWriteQyjcxx = qyjcxx;
}

void ResetCompanyWriteBack()
{
#ifdef CALVET_HAVE_BREVAN
    SetCompanyWriteBack(&CallBackToWriteQYDSXX, &CallBackToWriteQYJCXX);
#else
    SetCompanyWriteBack(nullptr, nullptr);
#endif
}

void InitPEnInfo(TEnInfo* info)
{
    if (info) *info = TEnInfo{};
}

void ReadEnInfoFromBag(TEnInfo& info, TDataVO* bag)
{
    // Clearing comes before the null test, so a reused record does not keep old values when there
    // is no bag.
    InitPEnInfo(&info);
    if (!bag) return;
    auto text = [bag](const char* name) { return bag->getStringParameter(QLatin1String(name)); };
    info.KJYWRBM = text("KJYWRBM");
    info.KJYWRMC = text("KJYWRMC");
    info.DZ = text("DZ");
    info.YZBM = text("YZBM");
    info.DH = text("DH");
    info.DZXX = text("DZXX");
    info.CWFZR = text("CWFZR");
    info.FRDB = text("FRDB");
    info.ZGSWJG = text("ZGSWJG");
    info.NSRSBH = text("NSRSBH");
    info.HY = text("HY");
    info.DJZCLX = text("DJZCLX");
    bool ok = false;
    const double capital = text("GSGBZE").trimmed().toDouble(&ok);
    info.GSGBZE = ok ? capital : 0.0;
    info.ZGSWJGMC = text("ZGSWJGMC");
    info.SFSS = text("SFSS");
}

// Each false return comes before the first write to the record, so on failure the caller's values
// are unchanged.
bool BuildKjywrxx(const QString& agent, TEnInfo* info)
{
    if (!info || agent.isEmpty()) return false;
    TADOQuery q;
    if (!ExecADOQuery(QStringLiteral("SELECT kjywrbm, kjywrmc, dz, yzbm, dh, dzxx, cwfzr, frdb, zgswjg, "
                                     "nsrsbh, hy, djzclx, gsgbze, zgswjgmc, sfss FROM kjywrxxb WHERE KJYWRBM = :a"),
                      q, true, TDBParams{{QStringLiteral("a"), agent}}))
        return false;
    // No row for the agent: an empty record must never be written back as the agent's data.
    if (q.IsEmpty()) return false;
    q.First();
    // Pairs each text column with the member it fills. A new text field needs its column in the
    // SELECT above as well as a row here; gsgbze stays out because it is a number and is rounded.
    static const struct { const char* column; QString TEnInfo::*field; } texts[] = {
        {"kjywrbm", &TEnInfo::KJYWRBM}, {"kjywrmc", &TEnInfo::KJYWRMC}, {"dz", &TEnInfo::DZ},
        {"yzbm", &TEnInfo::YZBM}, {"dh", &TEnInfo::DH}, {"dzxx", &TEnInfo::DZXX},
        {"cwfzr", &TEnInfo::CWFZR}, {"frdb", &TEnInfo::FRDB}, {"zgswjg", &TEnInfo::ZGSWJG},
        {"nsrsbh", &TEnInfo::NSRSBH}, {"hy", &TEnInfo::HY}, {"djzclx", &TEnInfo::DJZCLX},
        {"zgswjgmc", &TEnInfo::ZGSWJGMC}, {"sfss", &TEnInfo::SFSS},
    };
    for (const auto& t : texts) info->*t.field = q.FieldByName(QString::fromLatin1(t.column)).AsString();
    // Rounds to four decimals, so 1234.56789 is kept as 1234.5679.
    info->GSGBZE = RoundTo(q.FieldByName(QStringLiteral("gsgbze")).AsFloat(), -4);
    return true;
}

TDataVO* CreateQydsxxVO(const TRunState& run, const TEnInfo& info)
{
    // The dictionaries are built for the run's agent and supply the names stored beside the codes
    // in DJZCLXMC and HYMC.
    const TBMZDDJLX djlx(run.Agent);
    const TBMZDHGYE hgye(run.Agent);
    auto* bag = new TDataVO;
    bag->setStringParameter(QStringLiteral("QYID"), companyId());
    bag->setStringParameter(QStringLiteral("KJYWRMC"), info.KJYWRMC);
    bag->setStringParameter(QStringLiteral("KJYWRBM"), info.KJYWRBM);
    bag->setStringParameter(QStringLiteral("NSRSBH"), info.NSRSBH);
    bag->setStringParameter(QStringLiteral("ZGSWJG"), info.ZGSWJG);
    bag->setStringParameter(QStringLiteral("ZGSWJGMC"), info.ZGSWJGMC);
    bag->setStringParameter(QStringLiteral("YZBM"), info.YZBM);
    bag->setStringParameter(QStringLiteral("DZ"), info.DZ);
    bag->setStringParameter(QStringLiteral("DH"), info.DH);
    bag->setStringParameter(QStringLiteral("DZXX"), info.DZXX);
    bag->setStringParameter(QStringLiteral("CWFZR"), info.CWFZR);
    bag->setStringParameter(QStringLiteral("FRDB"), info.FRDB);
    bag->setStringParameter(QStringLiteral("DJZCLX"), info.DJZCLX);
    bag->setStringParameter(QStringLiteral("DJZCLXMC"), djlx.GetMC(info.DJZCLX));
    bag->setStringParameter(QStringLiteral("HY"), info.HY);
    bag->setStringParameter(QStringLiteral("HYMC"), hgye.GetMC(info.HY));
    // The month comes from the run, not from the agent's row.
    bag->setStringParameter(QStringLiteral("SBYF"), run.AccountantYM);
    bag->setStringParameter(QStringLiteral("GSGBZE"), FloatToStr(info.GSGBZE));
    // Stamped with the local clock when the bag is built, so two bags made from one record can
    // differ here.
    bag->setStringParameter(QStringLiteral("GXSJ"),
                            QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    bag->setStringParameter(QStringLiteral("GXBZ"), QStringLiteral("0"));
    bag->setStringParameter(QStringLiteral("SFSS"), info.SFSS);
    return bag;
}

// Carries part of the same record under other keys: DZ becomes ZCDZ, DZXX becomes EMAIL and DH
// becomes QYDHHM. The company id is not in this bag; writeBack passes it beside the bag.
TDataVO* CreateQyjcxxVO(const QString& agent, const TEnInfo& info)
{
    const TBMZDHGYE hgye(agent);
    auto* bag = new TDataVO;
    bag->setStringParameter(QStringLiteral("QYMC"), info.KJYWRMC);
    bag->setStringParameter(QStringLiteral("FDDBRMC"), info.FRDB);
    bag->setStringParameter(QStringLiteral("CWFZR"), info.CWFZR);
    bag->setStringParameter(QStringLiteral("ZCDZ"), info.DZ);
    bag->setStringParameter(QStringLiteral("YZBM"), info.YZBM);
    bag->setStringParameter(QStringLiteral("EMAIL"), info.DZXX);
    bag->setStringParameter(QStringLiteral("QYDHHM"), info.DH);
    bag->setStringParameter(QStringLiteral("HYDM"), info.HY);
    bag->setStringParameter(QStringLiteral("HYMC"), hgye.GetMC(info.HY));
    return bag;
}

bool BuildQydsxxVO(const TRunState& run, const TEnInfo& info, QString& msg)
{
    // The bag is freed when this function returns, so a callback that needs the data later must
    // copy it.
    const std::unique_ptr<TDataVO> bag(CreateQydsxxVO(run, info));
    return writeBack(gWriteQydsxx, *bag, QStringLiteral("回写地税信息失败！"),
                     QStringLiteral("回写地税信息时发生异常！"), msg);
}

bool BuildQyjcxxVO(const QString& agent, const TEnInfo& info, QString& msg)
{
    const std::unique_ptr<TDataVO> bag(CreateQyjcxxVO(agent, info));
    return writeBack(gWriteQyjcxx, *bag, QStringLiteral("回写企业信息失败！"),
                     QStringLiteral("回写企业信息时发生异常！"), msg);
}

bool DealwithDsxxKjywrbm(const TRunState& run, QString& msg)
{
    msg.clear();
    // Data is written only when the host has no code. A code that is already there is left alone,
    // even a different one, and is then caught by the comparison below.
    if (hostAgentCode().isEmpty()) {
        TEnInfo info;
        InitPEnInfo(&info);
        if (!BuildKjywrxx(run.Agent, &info)) {
            msg = QStringLiteral("组织扣缴义务人信息结构体时出错！");
            return false;
        }
        // The short circuit fixes the order: the basic information goes out only after the tax
        // registration was accepted, and msg keeps the text of the call that failed.
        if (!BuildQydsxxVO(run, info, msg) || !BuildQyjcxxVO(run.Agent, info, msg)) return false;
    }
    // Read again because a write-back that answers true does not prove that the host now holds a
    // code.
    const QString hostCode = hostAgentCode();
    if (hostCode.isEmpty()) {
        msg = QStringLiteral("回写地税信息后企业地税信息中仍没有扣缴义务人编码！");
        return false;
    }
    TADOQuery q;
    if (!ExecADOQuery(QStringLiteral("SELECT kjywrbm FROM kjywrxxb WHERE KJYWRBM = :a"), q, true,
                      TDBParams{{QStringLiteral("a"), run.Agent}})) {
        msg = QStringLiteral("查询扣缴义务人信息表查询时出错！");
        return false;
    }
    // The comma operator moves to the first row before the field is read. With no row the code is
    // empty, which cannot equal the non-empty host code, so a missing agent ends as a mismatch.
    const QString dbCode = q.IsEmpty() ? QString() : (q.First(), q.FieldByName(QStringLiteral("kjywrbm")).AsString());
    // The comparison is exact, case included: "a001" in the table and "A001" in the host do not
    // match.
    if (dbCode != hostCode) {
        msg = QStringLiteral("代扣代缴数据库中的扣缴义务人编码与企业地税信息表中的扣缴义务人编码不一致！");
        return false;
    }
    return true;
}
