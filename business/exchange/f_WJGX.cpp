// The foreigners' change file of the tax office (file type "23"): parse and apply.
#include "f_WJGX.h"
#include "f_HttpInvoker.h"
#include "f_Zcxz.h"
#include "f_ZcxzImpl.h"

#include "Obrisk.h"
#include "Palvere.h"

#include <QDate>
#include <QDateTime>
#include <QFileInfo>

#include <pugixml.hpp>

using namespace Zcxz;

namespace {

// Reads a file of changed foreigners and applies each person to the local database.
// ParseWJChangeZZHM builds the list of persons first and then hangs the travel records and
// employing units on them by ID number, so those rows need the finished list. ImportWJNSR walks
// the list and gives each person to ImportWJNSR_SBDR, which finds the one registered foreigner
// with the same nationality, sex, birth date and English name. The old number found there is the
// key by which the later updates move the rows to the new number, all in one transaction per
// person. A person that fails adds its reason to the result message and the next one is still
// tried.
const QString kCrLf = QStringLiteral("\r\n");

// Blanks and control characters removed from both ends.
QString trimCtl(const QString& s)
{
    // Code units up to 32 count as blank, so tabs and line ends go as well as spaces. A text of
    // blanks only leaves b equal to e and gives an empty string.
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b).unicode() <= 32)
        ++b;
    while (e > b && s.at(e - 1).unicode() <= 32)
        --e;
    return s.mid(b, e - b);
}

// An ID number in the form the register keeps and compares: no blanks (wide ones included) or
// control characters at its ends, letters in upper case. "F002 " and "f002" are F002.
QString idNumber(const QString& s)
{
    // trimmed() is needed after trimCtl: it takes Unicode spaces such as the wide blank off the
    // ends, while trimCtl stops at anything above code 32.
    return trimCtl(s).trimmed().toUpper();
}

// A missing attribute reads as an empty string, so a caller cannot tell it from an empty one. The
// caller sets decode for names, addresses and ID numbers; codes and dates are taken as they stand
// in the file.
QString attr(const pugi::xml_node& n, const char* name, bool decode)
{
    const QString v = QString::fromUtf8(n.attribute(name).value());
    return decode ? DecodeXMLText(v) : v;
}

// A null parent gives a null node, so the chain of look-ups in ParseWJChangeZZHM runs through when
// a level is missing, and a loop over the null node simply does nothing.
pugi::xml_node childElement(const pugi::xml_node& parent, const char* name)
{
    return parent ? parent.child(name) : pugi::xml_node();
}

// Entries are tried in order and an exact match after trimming wins. Each map lists the code
// itself beside the words, so a value that is already a code passes through: "男" and "1" both give
// "1" in GetXB_DM. Everything else, empty text included, gives "9".
QString convert(const QString& label, std::initializer_list<std::pair<std::initializer_list<const char*>, const char*>> map)
{
    const QString t = trimCtl(label);
    for (const auto& entry : map)
        for (const char* l : entry.first)
            if (t == QString::fromUtf8(l))
                return QString::fromLatin1(entry.second);
    return QStringLiteral("9");
}

QString timeStamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:sszzz"));
}

// Callers take isValid() of the result as their test of a date, so text in another form must go
// through RepalceDate first.
QDate isoDate(const QString& text)
{
    return QDate::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd"));
}

// The detail tables that hold a person's rows under the ID number, and the withholding report.
const char* const kMoveTables[] = { "ZCGZXJMXB", "QNYCXSR", "TSHYGZXJB", "NTBCB", "JCHTBCB", "GPQQXQSRMXB", "FGZXJB",
    "KJSDSBGB", "WZSGRSYJJB", "WJRYXJMXB", "WJRYBZJEPJB", "QYNJB", "XSGZRSDB", "TQTXBTB" };

} // namespace

QString GetZZLX_DM(const QString& label)
{
    return convert(label, { { { "身份证", "10" }, "10" }, { { "外籍人编码", "99" }, "99" }, { { "军官证", "30" }, "30" },
                              { { "士兵证", "40" }, "40" } });
}

QString GetXB_DM(const QString& label)
{
    // The import gets here only after findRegisteredForeigner has required a numeric sex. There
    // "1" stays 1, "2" stays 2 and another number is stored as 9.
    return convert(label, { { { "男", "1" }, "1" }, { { "女", "2" }, "2" } });
}

QString GetNSRZT_DM(const QString& label)
{
    return convert(label, { { { "正常", "0" }, "0" }, { { "非正常", "1" }, "1" } });
}

QString GetJLZLX_DM(const QString& label)
{
    return convert(label, { { { "居留证", "1" }, "1" }, { { "回乡证", "2" }, "2" }, { { "台胞证", "3" }, "3" } });
}

QString GetYW_01(const QString& label)
{
    return convert(label, { { { "有", "是", "1" }, "1" }, { { "无", "否", "0" }, "0" } });
}

QString GetZW_DM(const QString& label)
{
    return convert(label, { { { "高层", "1" }, "1" }, { { "中层", "2" }, "2" }, { { "普通", "3" }, "3" } });
}

// Only the first occurrence is replaced, so the date functions call it twice to turn both
// separators: "2020.1.5" becomes "2020-1.5" and then "2020-1-5". An empty from returns the text
// unchanged; indexOf would find it at position 0 and the new text would be put in front.
QString replacing(const QString& text, const QString& from, const QString& to)
{
    const qsizetype i = text.indexOf(from);
    if (i < 0 || from.isEmpty())
        return text;
    QString r = text;
    r.replace(i, from.size(), to);
    return r;
}

// Brings a date to dashes without checking it. The first form that fits decides: dots, then
// slashes, then eight characters without a dash, so "20200105" and "2020/01/05" both give
// "2020-01-05". Nothing is padded, and ISO or empty text comes back as it was, so callers that
// need a real date must test the result.
QString RepalceDate(const QString& text)
{
    QString r = text;
    if (r.contains(QLatin1Char('.')))
        return replacing(replacing(r, QStringLiteral("."), QStringLiteral("-")), QStringLiteral("."), QStringLiteral("-"));
    if (r.contains(QLatin1Char('/')))
        return replacing(replacing(r, QStringLiteral("/"), QStringLiteral("-")), QStringLiteral("/"), QStringLiteral("-"));
    if (r.size() == 8 && !r.contains(QLatin1Char('-')))
        return r.left(4) + QLatin1Char('-') + r.mid(4, 2) + QLatin1Char('-') + r.mid(6, 2);
    return r;
}

// Unlike RepalceDate this one checks that the date exists: "20200230" turns into "2020-02-30",
// which is no date, and gives an empty string. A valid date comes back in its dashed form without
// padding, so "2020/10/5" gives "2020-10-5".
QString ConVertDate(const QString& text)
{
    QString r = text;
    if (r.size() == 8)
        r = r.left(4) + QLatin1Char('-') + r.mid(4, 2) + QLatin1Char('-') + r.mid(6, 2);
    if (r.contains(QLatin1Char('.')))
        r = replacing(replacing(r, QStringLiteral("."), QStringLiteral("-")), QStringLiteral("."), QStringLiteral("-"));
    if (r.contains(QLatin1Char('/')))
        r = replacing(replacing(r, QStringLiteral("/"), QStringLiteral("-")), QStringLiteral("/"), QStringLiteral("-"));
    const QDate d = QDate::fromString(r, QStringLiteral("yyyy-M-d"));
    return d.isValid() ? r : QString();
}

// Gives a piece of SQL to be put into a statement, not a value to bind. Only type 3 converts the
// date, and a date refused by ConVertDate reaches to_date as an empty text there. The other types
// take the text as the caller wrote it. An empty date gives the empty literal for each type.
QString OracleDateChange(const QString& date, const QString& format)
{
    if (date.isEmpty())
        return QStringLiteral("''");
    switch (gdtLocalDBType) {
    case 3:
        return QStringLiteral("to_date(%1,%2)").arg(DBQuoted(ConVertDate(date)), DBQuoted(format));
    case 0:
        return DBQuoted(date); // the desktop database keeps dates as ISO texts
    default:
        return DBQuoted(date);
    }
}

// Doubles single quotes so that the text can stand inside an SQL literal: "it's" becomes "it''s".
// The surrounding quotes are left to the caller, and text that will be bound as a parameter must
// not pass through here.
QString ConvertDyh(const QString& text)
{
    QString r = text;
    return r.replace(QLatin1Char('\''), QStringLiteral("''"));
}

// A fresh record replaces the old one, so the travel list and the latest entry date are emptied
// together with the texts.
void ClearNsrxx(TNsrxxInfo& person)
{
    person = TNsrxxInfo();
}

namespace {
// Both sides are brought to the register's form, so "f002 " in a travel row finds the person F002.
// When a number occurs twice in the list the first person gets the row. The pointer leads into the
// list's own storage and must not be kept once the list changes size.
TNsrxxInfo* findPerson(const QString& zzhm, TNsrInfoList& list)
{
    const QString key = idNumber(zzhm);
    for (TNsrxxInfo& p : list)
        if (idNumber(p.ZZHM) == key)
            return &p;
    return nullptr;
}
} // namespace

// A travel record whose number belongs to nobody in the list is dropped without a message.
void SetNSRInfoCRJJL(const QString& zzhm, const QString& rjsj, const QString& ljsj, TNsrInfoList& list)
{
    if (TNsrxxInfo* p = findPerson(zzhm, list))
        p->CRJJL.append(TCRJJL { rjsj, ljsj });
}

void SetNSRInfoQTRZDW(const QString& zzhm, const QString& dwmc, const QString& swdjzh, const QString& dwdz,
    const QString& yzbm, const QString& dwdh, TNsrInfoList& list)
{
    TNsrxxInfo* p = findPerson(zzhm, list);
    if (!p)
        return;
    // The first unit goes to the DW1 fields and the next to DW2; a third would overwrite the
    // second. DW1 counts as free only while all five of its fields are empty, so a unit known by
    // nothing but its telephone number still occupies it.
    if (p->DW1MC.isEmpty() && p->DW1SWDJZH.isEmpty() && p->DW1DZ.isEmpty() && p->DW1YZBM.isEmpty() && p->DW1DH.isEmpty()) {
        p->DW1MC = dwmc, p->DW1SWDJZH = swdjzh, p->DW1DZ = dwdz, p->DW1YZBM = yzbm, p->DW1DH = dwdh;
    } else {
        p->DW2MC = dwmc, p->DW2SWDJZH = swdjzh, p->DW2DZ = dwdz, p->DW2YZBM = yzbm, p->DW2DH = dwdh;
    }
}

// False comes with a reason: the file is missing, unreadable, of another type or of another agent.
// A file without persons is no failure; it gives true with an empty list. The list is cleared only
// once the file is known to exist, so with a missing file the caller's list stays as it was.
bool ParseWJChangeZZHM(const QString& agent, const QString& fileName, TNsrInfoList& list, QString& reason)
{
    reason.clear();
    if (!QFileInfo::exists(fileName)) {
        reason = QStringLiteral("XML文件不存在！");
        return false;
    }
    list.clear();
    try {
        QString text;
        pugi::xml_document doc;
        if (!LoadXmlFile(fileName, text, doc)) {
            reason = QStringLiteral("解析外籍更新文件出错！");
            return false;
        }
        const pugi::xml_node dzsbb = doc.child("DZSBB");
        const pugi::xml_node wjryxx = childElement(dzsbb, "WJRYXX");
        const pugi::xml_node btxx = childElement(wjryxx, "BTXX");
        const pugi::xml_node jbxx = childElement(wjryxx, "JBXX");
        const pugi::xml_node crjjl = childElement(wjryxx, "CRJJL");
        const pugi::xml_node qtrzdw = childElement(wjryxx, "QTRZDWXX");
        // Without BTXX both texts stay empty, so the type test below refuses the file before its
        // agent is looked at.
        const QString wjlx = btxx ? attr(btxx, "WJLX", false) : QString();
        const QString kjywrbm = btxx ? attr(btxx, "KJYWRBM", false) : QString();
        if (wjlx != QLatin1String("23")) {
            reason = QStringLiteral("文件类型不对！");
            return false;
        }
        // The comparison is exact, blanks and letter case included. It has to come before any
        // person is read, because the later look-ups search under this agent alone.
        if (kjywrbm != agent) {
            reason = QStringLiteral("该文件不属于当前扣缴义务人！");
            return false;
        }
        // This loop steps over every node under JBXX, so text, comments and elements of another
        // name are skipped by hand.
        for (pugi::xml_node row = jbxx.first_child(); row; row = row.next_sibling()) {
            if (row.type() != pugi::node_element || std::string(row.name()) != "ROW")
                continue;
            TNsrxxInfo p;
            p.ZWXM = attr(row, "ZWXM", true);
            p.YWXM = attr(row, "YWXM", true);
            p.ZZHM = attr(row, "ZZHM", true);
            p.HZHM = attr(row, "HZHM", true);
            p.XB = attr(row, "XB", false);
            p.CSNY = attr(row, "CSNY", false);
            p.GJ = attr(row, "GJ", false);
            p.XDGJM = attr(row, "XDGJM", false);
            p.CSDZW = attr(row, "CSDZW", true);
            p.CSDYW = attr(row, "CSDYW", true);
            p.JWDZZW = attr(row, "JWDZZW", true);
            p.JWDZYW = attr(row, "JWDZYW", true);
            p.JLZLX = attr(row, "JLZLX", false);
            p.JLZHM = attr(row, "JLZHM", true);
            p.LDJYZHM = attr(row, "LDJYZHM", true);
            p.ZY = attr(row, "ZY", false);
            p.JNZW = attr(row, "JNZW", false);
            p.JWZW = attr(row, "JWZW", false);
            p.RZQX = attr(row, "RZQX", false);
            p.YJZHSJ = attr(row, "YJZHSJ", false);
            p.YJLJSJ = attr(row, "YJLJSJ", false);
            p.JWPQDWZWMC = attr(row, "JWPQDWZWMC", true);
            p.JWPQDWYWMC = attr(row, "JWPQDWYWMC", true);
            p.JWPQDWZWDZ = attr(row, "JWPQDWZWDZ", true);
            p.JWPQDWYWDZ = attr(row, "JWPQDWYWDZ", true);
            p.NSRZT = attr(row, "NSRZT", false);
            list.append(p);
        }
        // Without persons the travel and unit rows have nobody to belong to, so they are not read.
        if (list.isEmpty())
            return true;
        // From here on the list no longer grows; the rows only fill in persons already there, in
        // the order of the file.
        for (pugi::xml_node row = crjjl.child("ROW"); row; row = row.next_sibling("ROW"))
            SetNSRInfoCRJJL(attr(row, "ZZHM", true), attr(row, "RJSJ", false), attr(row, "LJSJ", false), list);
        for (pugi::xml_node row = qtrzdw.child("ROW"); row; row = row.next_sibling("ROW"))
            SetNSRInfoQTRZDW(attr(row, "ZZHM", true), attr(row, "DWMC", true), attr(row, "SWDJZH", false),
                attr(row, "DWDZ", true), attr(row, "YZBM", false), attr(row, "DWDH", false), list);
        return true;
    } catch (...) {
        // A list filled halfway is emptied, so a caller cannot apply part of a file that broke
        // off.
        list.clear();
        reason = QStringLiteral("解析外籍更新文件出错！");
        return false;
    }
}

// The first 10 points belong to reading the file and the other 90 to the persons. Person 1 of 4
// gives 22.5, which rounds to 22 and makes 32. The test for n keeps an empty list from dividing by
// zero.
int WJProgressPosition(int i, int n)
{
    return n <= 0 ? 10 : int(10 + DelphiRound(double(i) / n * 90.0));
}

// Both forms use the same parameter names, so replaceEntryExitRecords binds one list whichever it
// gets.
QString WJRYRCXXBInsertSQL(int dbType)
{
    if (dbType == 3)
        return QStringLiteral("INSERT INTO wjryrcxxb (id, kjywrbm, zzlx, zzhm, rjsj, ljsj, gxsj) VALUES "
                              "(SEQ_WJRYRCXXB.NEXTVAL, :a, :z, :n, :r, :l, :t)");
    return QStringLiteral("INSERT INTO wjryrcxxb (kjywrbm, zzlx, zzhm, rjsj, ljsj, gxsj) VALUES (:a, :z, :n, :r, :l, :t)");
}

namespace {
// The phases of a foreigner's renumbering; each fills the message when it fails.

// The latest entry date of the person's entry and exit records (today without records).
bool takeLatestEntryDate(TNsrxxInfo& person, QString& message)
{
    QString latest = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    if (!person.CRJJL.isEmpty()) {
        QDate best;
        for (const TCRJJL& r : person.CRJJL) {
            const QString form = RepalceDate(r.RJSJ);
            // One entry date that cannot be read, an empty one included, refuses the whole person.
            // That happens before the database is touched.
            const QDate d = isoDate(form);
            if (!d.isValid()) {
                message = QStringLiteral("'%1'不是有效的日期！").arg(r.RJSJ);
                return false;
            }
            // best starts out invalid, so the first record sets it. The comparison is between
            // dates while the dashed text is kept for storing: "2020.01.05" and "20200310" leave
            // "2020-03-10".
            if (!best.isValid() || d > best) {
                best = d;
                latest = form.trimmed();
            }
        }
    }
    person.ZJRJRQ = latest;
    return true;
}

// The one registered foreigner of the agent the file's person answers to: its ID number.
bool findRegisteredForeigner(
    const TRunState& run, const TNsrxxInfo& person, const QString& csny, QString& oldNo, QString& message)
{
    const QString agent = run.Agent;
    bool xbIsNumber = false;
    const int xb = person.XB.trimmed().toInt(&xbIsNumber);
    // The query compares sex as a number and birth date as ISO text, so values that cannot take
    // these forms are refused first. A word such as "男" is refused here too, although GetXB_DM
    // would know it.
    if (!xbIsNumber || !isoDate(csny).isValid()) {
        message = QStringLiteral("查询纳税人基础信息总表时出错！");
        return false;
    }
    TADOQuery q;
    // The person is looked for by its personal data, as the file gives only the new number. The
    // row must be valid in the run's month: sdyf 202001 and bdyf 202012 fit the month 202003.
    // DISTINCT makes several periods of one number count once, and substr leaves a time after the
    // birth date out of the comparison.
    if (!Open({ QStringLiteral("SELECT DISTINCT zzhm FROM nsrjcxxzb WHERE kjywrbm = :a AND gj = :gj AND "
                               "CAST(xb AS INTEGER) = :xb AND substr(csny, 1, 10) = :csny AND xmyw = :yw AND zzlx = 99 "
                               "AND sdyf <= :sd AND bdyf >= :sd"),
                { { QStringLiteral("a"), agent }, { QStringLiteral("gj"), person.GJ }, { QStringLiteral("xb"), xb },
                    { QStringLiteral("csny"), csny }, { QStringLiteral("yw"), person.YWXM },
                    { QStringLiteral("sd"), run.SDYF } } },
            q)) {
        message = QStringLiteral("查询纳税人基础信息总表时出错！");
        return false;
    }
    // The text says that no update is needed, yet the result is false, so ImportWJNSR counts this
    // person among the failures.
    if (q.IsEmpty()) {
        message = QStringLiteral("不存在该纳税人信息，无需更新！");
        return false;
    }
    if (q.RecordCount() > 1) {
        // Two registered foreigners answer to the file's person: renumbering either could be wrong.
        message = QStringLiteral("存在多个国籍、性别、出生日期和英文姓名相同的外籍人员，无法确定需更新的纳税人！");
        return false;
    }
    oldNo = trimCtl(q.FieldByName(QStringLiteral("zzhm")).AsString());
    return true;
}

// The new number: never empty, and never one another person of the agent holds (the two
// would become one, the other's rows moved onto this person).
bool newNumberIsFree(
    const QString& agent, const TNsrxxInfo& person, const QString& newNo, const QString& oldNo, QString& message)
{
    // The name serves the messages only: the Chinese one, or the English one when that is blank.
    const QString named = person.ZWXM.trimmed().isEmpty() ? person.YWXM.trimmed() : person.ZWXM.trimmed();
    if (newNo.isEmpty()) {
        message = QStringLiteral("外籍人员【%1】的新证照号码为空，不予更新！").arg(named);
        return false;
    }
    // Both the taxpayer and the foreigner table are asked, without regard to the month, so a
    // number used in another period blocks as well. Rows under the old number are left out; a
    // person whose number has not changed therefore passes and only gets the other data updated.
    TADOQuery held;
    if (!Open({ QStringLiteral("SELECT xm FROM nsrjcxxzb WHERE kjywrbm = :a AND zzlx = 99 AND zzhm = :new AND zzhm <> :old "
                               "UNION ALL SELECT xmzw FROM wjryjcxxb WHERE kjywrbm = :a AND zzlx = 99 AND zzhm = :new "
                               "AND zzhm <> :old LIMIT 1"),
                { { QStringLiteral("a"), agent }, { QStringLiteral("new"), newNo }, { QStringLiteral("old"), oldNo } } },
            held)) {
        message = QStringLiteral("查询纳税人基础信息总表时出错！");
        return false;
    }
    if (!held.IsEmpty()) {
        message = QStringLiteral("证照号码【%1】已是纳税人【%2】的证照号码，外籍人员【%3】不予更新！")
                      .arg(newNo, held.Fields(0).AsString().trimmed(), named);
        return false;
    }

    return true;
}

// The taxpayer rows of every period.
bool updateTaxpayerRows(const TNsrxxInfo& person, const QString& newNo, const TDBParams& who, const QString& csny,
                        const QString& stamp, QString& message)
{
    // who brings the agent and the old number. The copy takes the new values, so the list stays as
    // it is for the phases that follow.
    TDBParams p = who;
    p << TDBParam { QStringLiteral("new"), newNo } << TDBParam { QStringLiteral("xm"), person.ZWXM }
      << TDBParam { QStringLiteral("yw"), person.YWXM } << TDBParam { QStringLiteral("gj"), person.GJ }
      << TDBParam { QStringLiteral("xb"), GetXB_DM(person.XB).toInt() } << TDBParam { QStringLiteral("csny"), csny }
      << TDBParam { QStringLiteral("xdgjm"), GetYW_01(person.XDGJM) }
      << TDBParam { QStringLiteral("nsrzt"), GetNSRZT_DM(person.NSRZT) } << TDBParam { QStringLiteral("zy"), person.ZY }
      << TDBParam { QStringLiteral("zw"), GetZW_DM(person.JNZW) } << TDBParam { QStringLiteral("t"), stamp };
    // The condition looks for the old number while the same statement writes the new one, so these
    // rows cannot be found by the old number afterwards.
    if (!Exec({ QStringLiteral("UPDATE nsrjcxxzb SET zzhm = :new, xm = :xm, xmyw = :yw, gj = :gj, xb = :xb, csny = :csny, "
                               "xdgjm = :xdgjm, nsrzt = :nsrzt, pym = '', zy = :zy, zw = :zw, gxsj = :t WHERE zzlx = 99 "
                               "AND zzhm = :old AND kjywrbm = :a"),
            p })) {
        message = QStringLiteral("更新纳税人信息主表失败！");
        return false;
    }
    return true;
}

// The foreigner's details.
bool updateForeignerDetails(const TNsrxxInfo& person, const QString& newNo, const TDBParams& who, const QString& csny,
                            const QString& stamp, QString& message)
{
    QString jlzlx = GetJLZLX_DM(person.JLZLX);
    // A residence permit not known to GetJLZLX_DM comes back as 9 and is stored as 4 in this
    // table; 1 to 3 pass unchanged.
    if (jlzlx == QLatin1String("9"))
        jlzlx = QStringLiteral("4");
    TDBParams w = who;
    // The entry date written here is ZJRJRQ, so takeLatestEntryDate must have run before. Of the
    // other dates only YJLJSJ is brought to dashes at this point; csny arrives already converted.
    w << TDBParam { QStringLiteral("new"), newNo } << TDBParam { QStringLiteral("xm"), person.ZWXM }
      << TDBParam { QStringLiteral("yw"), person.YWXM } << TDBParam { QStringLiteral("xb"), GetXB_DM(person.XB).toInt() }
      << TDBParam { QStringLiteral("hzhm"), person.HZHM } << TDBParam { QStringLiteral("csny"), csny }
      << TDBParam { QStringLiteral("gj"), person.GJ } << TDBParam { QStringLiteral("xdgjm"), GetYW_01(person.XDGJM) }
      << TDBParam { QStringLiteral("csdzw"), person.CSDZW } << TDBParam { QStringLiteral("csdyw"), person.CSDYW }
      << TDBParam { QStringLiteral("jwdzzw"), person.JWDZZW } << TDBParam { QStringLiteral("jwdzyw"), person.JWDZYW }
      << TDBParam { QStringLiteral("jlzlx"), jlzlx.toInt() } << TDBParam { QStringLiteral("jlzhm"), person.JLZHM }
      << TDBParam { QStringLiteral("ldjyzhm"), person.LDJYZHM } << TDBParam { QStringLiteral("zy"), person.ZY }
      << TDBParam { QStringLiteral("jnzw"), GetZW_DM(person.JNZW) } << TDBParam { QStringLiteral("jwzw"), GetZW_DM(person.JWZW) }
      << TDBParam { QStringLiteral("rjsj"), person.ZJRJRQ } << TDBParam { QStringLiteral("rzqx"), person.RZQX }
      << TDBParam { QStringLiteral("yjzhsj"), person.YJZHSJ } << TDBParam { QStringLiteral("yjljsj"), RepalceDate(person.YJLJSJ) }
      << TDBParam { QStringLiteral("d1"), person.DW1MC } << TDBParam { QStringLiteral("d1s"), person.DW1SWDJZH }
      << TDBParam { QStringLiteral("d1d"), person.DW1DZ } << TDBParam { QStringLiteral("d1y"), person.DW1YZBM }
      << TDBParam { QStringLiteral("d1h"), person.DW1DH } << TDBParam { QStringLiteral("d2"), person.DW2MC }
      << TDBParam { QStringLiteral("d2s"), person.DW2SWDJZH } << TDBParam { QStringLiteral("d2d"), person.DW2DZ }
      << TDBParam { QStringLiteral("d2y"), person.DW2YZBM } << TDBParam { QStringLiteral("d2h"), person.DW2DH }
      << TDBParam { QStringLiteral("p1"), person.JWPQDWZWMC } << TDBParam { QStringLiteral("p2"), person.JWPQDWYWMC }
      << TDBParam { QStringLiteral("p3"), person.JWPQDWZWDZ } << TDBParam { QStringLiteral("p4"), person.JWPQDWYWDZ }
      << TDBParam { QStringLiteral("nsrzt"), GetNSRZT_DM(person.NSRZT) } << TDBParam { QStringLiteral("t"), stamp };
    if (!Exec({ QStringLiteral("UPDATE wjryjcxxb SET zzhm = :new, xmzw = :xm, xmyw = :yw, xb = :xb, hzhm = :hzhm, "
                               "csny = :csny, gj = :gj, xdgjm = :xdgjm, csdzw = :csdzw, csdyw = :csdyw, jwdzzw = :jwdzzw, "
                               "jwdzyw = :jwdzyw, jlzlx = :jlzlx, jlzhm = :jlzhm, ldjyzhm = :ldjyzhm, zy = :zy, "
                               "jnzw = :jnzw, jwzw = :jwzw, rjsj = :rjsj, rzqx = :rzqx, yjzhsj = :yjzhsj, "
                               "yjljsj = :yjljsj, jnrzdw = :d1, jnrzdwswdjh = :d1s, jnrzdwdz = :d1d, jnrzdwyzbm = :d1y, "
                               "jnrzdwdh = :d1h, jnspdwmc = :d2, jnspdwswdjh = :d2s, jnspdwdz = :d2d, jnspdwyzbm = :d2y, "
                               "jnspdwdh = :d2h, jwpqdwmczw = :p1, jwpqdwmcyw = :p2, jwpqdwdzzw = :p3, jwpqdwdzyw = :p4, "
                               "nsrzt = :nsrzt, gxsj = :t, sfxz = 0 WHERE zzlx = 99 AND zzhm = :old AND kjywrbm = :a"),
            w })) {
        message = QStringLiteral("更新外籍基础信息表失败！");
        return false;
    }
    return true;
}

// The entry and exit records under the new number.
bool replaceEntryExitRecords(const QString& agent, const TNsrxxInfo& person, const QString& newNo, const TDBParams& who,
                             const QString& stamp, QString& message)
{
    // The file's records replace the whole travel history, so the old rows go first. A person
    // without records in the file ends up with none.
    if (!Exec({ QStringLiteral("DELETE FROM wjryrcxxb WHERE zzlx = 99 AND zzhm = :old AND kjywrbm = :a"), who })) {
        message = QStringLiteral("更新外籍人员日程信息表失败！");
        return false;
    }
    // The loop goes on after a bad record and the flag remembers it. Exec stands before the && so
    // that each valid record is still tried and a later success cannot hide an earlier failure.
    bool insertsOk = true;
    for (const TCRJJL& r : person.CRJJL) {
        const QString ljsj = RepalceDate(r.LJSJ);
        // An empty departure date is accepted and stored empty, but a filled one that is no date
        // fails the person. Entry dates need no test here, as takeLatestEntryDate has been through
        // them all.
        if (!ljsj.trimmed().isEmpty() && !isoDate(ljsj).isValid()) {
            insertsOk = false;
            continue;
        }
        insertsOk = Exec({ WJRYRCXXBInsertSQL(gdtLocalDBType),
                        { { QStringLiteral("a"), agent }, { QStringLiteral("z"), GetZZLX_DM(QStringLiteral("99")).toInt() },
                            { QStringLiteral("n"), newNo }, { QStringLiteral("r"), RepalceDate(r.RJSJ).trimmed() },
                            { QStringLiteral("l"), ljsj.trimmed() }, { QStringLiteral("t"), stamp } } })
            && insertsOk;
    }
    if (!insertsOk) {
        message = QStringLiteral("更新外籍人员日程信息表失败！");
        return false;
    }
    return true;
}

// The detail rows and their change copies move to the new number with the person.
bool moveDetailRows(const TDBParams& who, const QString& newNo, QString& message)
{
    // Each name stands for two tables, the live one and its copy: "JCHTBCB" gives jchtbcb and
    // jchtbcbbg. If the copies stayed behind, undoing a correction later would bring rows back
    // under the old number.
    for (const char* t : kMoveTables) {
        for (const QString& table : { QString::fromLatin1(t), QString::fromLatin1(t) + QStringLiteral("BG") }) {
            TDBParams m = who;
            m << TDBParam { QStringLiteral("new"), newNo };
            if (!Exec({ QStringLiteral("UPDATE %1 SET zzhm = :new, zzlx = 99 WHERE kjywrbm = :a AND zzlx = 99 AND "
                                       "zzhm = :old")
                            .arg(table.toLower()),
                    m })) {
                message = QStringLiteral("更新") + table + QStringLiteral("中该纳税人的数据失败！");
                return false;
            }
        }
    }
    return true;
}
} // namespace

// Applies one person. The checks come before the transaction, and their order counts: the entry
// date is needed by the foreigner's details, and the old number must be known before the new one
// can be checked against other holders. person is changed on the way, since its latest entry date
// is set even if a later step fails.
bool ImportWJNSR_SBDR(const TRunState& run, TNsrxxInfo& person, QString& message)
{
    message.clear();
    if (!takeLatestEntryDate(person, message))
        return false;
    // The same dashed text is used to find the person and is then stored in both tables.
    const QString csny = RepalceDate(person.CSNY);
    // The file's number is checked and written in the register's form: with a blank left on
    // it, "F002 " would pass for free beside F002 and the person be renumbered onto it.
    const QString newNo = idNumber(person.ZZHM);
    QString oldNo;
    if (!findRegisteredForeigner(run, person, csny, oldNo, message) || !newNumberIsFree(run.Agent, person, newNo, oldNo, message))
        return false;
    // One stamp is taken for the whole person, so the rows written in this transaction carry the
    // same time.
    const QString stamp = timeStamp();
    TDBTransaction tran;
    if (!tran.Started()) {
        message = DBLastError();
        return false;
    }
    const TDBParams who { { QStringLiteral("a"), run.Agent }, { QStringLiteral("old"), oldNo } };
    // The first phase that fails leaves its message and ends the chain, and the function returns
    // before Commit is reached.
    if (!updateTaxpayerRows(person, newNo, who, csny, stamp, message)
        || !updateForeignerDetails(person, newNo, who, csny, stamp, message)
        || !replaceEntryExitRecords(run.Agent, person, newNo, who, stamp, message) || !moveDetailRows(who, newNo, message))
        return false;
    if (!tran.Commit()) {
        message = DBLastError();
        return false;
    }
    return true;
}

// True means that the file could be read, not that anyone was updated: it is returned even when
// each person failed. Callers have to show the message, which holds the counts and the reasons.
bool ImportWJNSR(const TRunState& run, const QString& filePath, QString& message)
{
    message.clear();
    gsPCurrentMsg = QStringLiteral("正在处理外籍人反馈信息...");
    giPCurrentPos = 0;
    TNsrInfoList list;
    QString reason;
    if (!ParseWJChangeZZHM(run.Agent, filePath, list, reason)) {
        message = QStringLiteral("导入结果如下：") + kCrLf + reason;
        return false;
    }
    const int n = int(list.size());
    // The same value WJProgressPosition gives for the first person, so the position does not jump
    // back when the loop starts.
    giPCurrentPos = 10;
    int done = 0;
    QString failures;
    for (int i = 0; i < n; ++i) {
        giPCurrentPos = WJProgressPosition(i, n);
        QString one;
        // Each call has its own transaction, so persons already done stay done when a later one
        // fails.
        if (ImportWJNSR_SBDR(run, list[i], one))
            ++done;
        else
            failures += one + kCrLf;
    }
    // With three persons and one failure the text names 3 and 2, followed by one line with the
    // reason.
    message = QStringLiteral("导入结果如下：一共%1条，成功导入%2条。").arg(n).arg(done) + kCrLf;
    if (done < n)
        message += failures;
    return true;
}
