/*
 * Fills the code dictionaries and parameter objects, then answers look-ups from memory. For a
 * configuration document the path is fetchDocument, parseXml, addEntry for each row and finally
 * finishLoading, which builds the indexes the look-ups rely on; the fixed lists start at addEntry.
 * Database and parse failures are not thrown: the object stays empty or at its defaults and keeps
 * an error text. CheckBMZDGlobals collects those texts from the shared instances. Code that alters
 * entries after loading has to rebuild the indexes, as setName does.
 */
#include "c_bmzd_mgr.h"

#include "Dorneth.h"
#include "Palvere.h"
#include "f_BusinFunc.h"

#include <stdexcept>

// These start out null. TBMZDCtrl below sets four of them; TBMZDZSPM has no shared instance, so
// CheckBMZDGlobals doesn't cover it.
std::shared_ptr<TBMZDZZLX> BMZDZZLX;
std::shared_ptr<TBMZDSDXM> BMZDSDXM;
std::shared_ptr<TBMZDGJDQ> BMZDGJDQ;
std::shared_ptr<TBMZDBIZH> BMZDBIZH;
std::shared_ptr<TBMZDSYGS> BMZDSYGS;
std::shared_ptr<TBMZDZHCS> BMZDZHCS;
std::shared_ptr<TBMZDSWJG> BMZDSWJG;
std::shared_ptr<TBMZDHGYE> BMZDHGYE;
std::shared_ptr<TBMZDDJLX> BMZDDJLX;
std::shared_ptr<TBMZDBGBS> BMZDBGBS;
std::shared_ptr<TBMZDYWCS> BMZDYWCS;

bool CheckBMZDGlobals(QString& message)
{
    QStringList broken;
    // A generic lambda, because the two parameter classes don't derive from TBMZD and share only
    // the names IsValid and LastError with it. An instance that is not set is passed over and does
    // not count as broken.
    auto check = [&](const auto& instance) {
        if (instance && !instance->IsValid()) broken << instance->LastError();
    };
    check(BMZDZZLX);
    check(BMZDSDXM);
    check(BMZDGJDQ);
    check(BMZDBIZH);
    check(BMZDSYGS);
    check(BMZDZHCS);
    check(BMZDSWJG);
    check(BMZDHGYE);
    check(BMZDDJLX);
    check(BMZDBGBS);
    check(BMZDYWCS);
    broken.removeDuplicates();
    message = broken.join(QLatin1Char('\n'));
    return broken.isEmpty();
}

// An object is destroyed here only if nobody else holds it. Afterwards CheckBMZDGlobals returns
// true, as there is nothing left to check.
void FreeBMZDGlobals()
{
    BMZDZZLX.reset();
    BMZDSDXM.reset();
    BMZDGJDQ.reset();
    BMZDBIZH.reset();
    BMZDSYGS.reset();
    BMZDZHCS.reset();
    BMZDSWJG.reset();
    BMZDHGYE.reset();
    BMZDDJLX.reset();
    BMZDBGBS.reset();
    BMZDYWCS.reset();
}

namespace {

const QString kNone = QStringLiteral("无");

// Blanks and control characters off both ends.
QString trimBlanks(const QString& s)
{
    // Only code units up to 0x20 are cut, so a full-width space (U+3000) stays, whereas
    // QString::trimmed would remove it. A text of blanks alone becomes empty, because the first
    // loop stops at e.
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 0x20) ++b;
    while (e > b && s[e - 1].unicode() <= 0x20) --e;
    return s.mid(b, e - b);
}

// Index keys and searched texts both have to pass through here; a key stored unfolded could be
// missed.
QString fold(const QString& s)
{
    return s.toCaseFolded();
}

// A document that is not well-formed XML is refused with the parser's reason. The parser
// tolerates a second element at the top level (two documents run together); that is refused too.
bool parseXml(const QString& text, pugi::xml_document& doc, QString* err)
{
    // The parser is given UTF-8, so the offset in the error message counts bytes of this array,
    // not characters of the text. load_buffer makes its own copy, so the array may go when the
    // function ends.
    const QByteArray utf8 = text.toUtf8();
    const pugi::xml_parse_result r =
        doc.load_buffer(utf8.constData(), size_t(utf8.size()), pugi::parse_default, pugi::encoding_utf8);
    if (!r) {
        if (err)
            *err = QStringLiteral("%1（第%2个字节）").arg(QString::fromUtf8(r.description())).arg(r.offset);
        return false;
    }
    // Only elements are counted, so comments beside the root do no harm. When two roots are
    // refused, doc still holds the parsed content, and a caller that keeps the document has to
    // reset it.
    int roots = 0;
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_element) ++roots;
    if (roots != 1) {
        if (err) *err = QStringLiteral("文档有%1个根元素").arg(roots);
        return false;
    }
    return true;
}

// The document of a type id for the agent. False with the creator's message when the database
// fails to give it; an empty text (no document) is no failure.
bool fetchDocument(const QString& typeId, const QString& kindName, const QString& agent, QString& text,
                   QString& error)
{
    text.clear();
    if (GetConfigXML(typeId, agent, text)) return true;
    // Cleared again so that nothing a failed read may have left reaches the caller.
    text.clear();
    error = QStringLiteral("读取%1配置文件[%2]失败：%3").arg(kindName, typeId, DBLastError());
    return false;
}

QString malformed(const QString& kindName, const QString& typeId, const QString& why)
{
    return QStringLiteral("%1配置文件[%2]格式有误：%3").arg(kindName, typeId, why);
}

bool readNumber(const QString& text, double& v)
{
    bool ok = false;
    v = text.trimmed().toDouble(&ok);
    return ok;
}

// A missing element, an unreadable one and a real 0 all give 0; callers can't tell them apart.
double plainValue(const pugi::xml_node& root, const char* name)
{
    double v = 0;
    if (pugi::xml_node n = root.child(name))
        if (readNumber(QString::fromUtf8(n.text().get()), v)) return v;
    return 0;
}

}  // namespace

// ------------------------------------------------------------------ TBMZD

TBMZD::~TBMZD() = default;

// Leaves error_ alone; loadDocument clears that itself.
void TBMZD::clearEntries()
{
    mc_.clear();
    bm_.clear();
    mcIndex_.clear();
    bmIndex_.clear();
    count_ = 0;
}

// The two lists run in parallel: position i in one belongs to position i in the other. The entry
// can't be looked up, and Count() does not include it, until finishLoading has run.
void TBMZD::addEntry(const QString& mc, const QString& bm)
{
    mc_ << mc;
    bm_ << bm;
}

void TBMZD::finishLoading()
{
    mcIndex_.clear();
    bmIndex_.clear();
    // Backwards, so that of equal texts the first position is the one kept.
    for (int i = int(bm_.size()) - 1; i >= 0; --i) {
        // insert overwrites an existing key. With the same name at positions 2 and 5, 5 is stored
        // first and then replaced by 2.
        mcIndex_.insert(fold(mc_[i]), i);
        bmIndex_.insert(fold(bm_[i]), i);
    }
    count_ = int(bm_.size());
}

void TBMZD::setName(int index, const QString& mc)
{
    if (index < 0 || index >= mc_.size()) return;
    mc_[index] = mc;
    // A full rebuild, since the old name has to leave the index, and another entry with that same
    // name may now be the first match.
    finishLoading();
}

int TBMZD::IndexOfBM(const QString& bm) const
{
    return bmIndex_.value(fold(bm), -1);
}

int TBMZD::IndexOfMC(const QString& mc) const
{
    return mcIndex_.value(fold(mc), -1);
}

QString TBMZD::GetBM(const QString& mc) const
{
    const int i = IndexOfMC(mc);
    return i < 0 ? QString() : bm_[i];
}

QString TBMZD::GetMC(const QString& bm) const
{
    const int i = IndexOfBM(bm);
    return i < 0 ? QString() : mc_[i];
}

QString TBMZD::bmOfMCOrBM(const QString& text) const
{
    // Names go before codes, so a text that is the name of one entry and the code of another gives
    // the first entry's code. A matched code comes back as it was typed: "a1" finds "A1" but
    // returns "a1".
    const int i = IndexOfMC(text);
    if (i >= 0) return bm_[i];
    return IndexOfBM(text) >= 0 ? text : QString();
}

// Lets callers tell two cases apart: "-1" means nothing was chosen, while "" from `then` means the
// text is unknown.
QString TBMZD::promptOr(const QString& text, QString (TBMZD::*then)(const QString&) const) const
{
    if (text.isEmpty() || text == kNone) return kBMZDPromptBM;
    return (this->*then)(text);
}

void TBMZD::SetListFromBM(QStringList& target) const
{
    target = bm_;
}

void TBMZD::SetListFromMC(QStringList& target) const
{
    target = mc_;
}

bool TBMZD::loadDocument(const QString& typeId, const QString& kindName, const char* nameAttr,
                         const char* codeAttr, const QString& agent)
{
    // Clearing before anything can fail ensures that a failed load leaves no old entries behind.
    clearEntries();
    error_.clear();
    QString text;
    if (!fetchDocument(typeId, kindName, agent, text, error_)) return false;
    // This returns before the prompt is added, so Count() is 0 without a document but 1 for a
    // document that has no rows.
    if (text.trimmed().isEmpty()) return true;   // no document: the dictionary stays empty
    pugi::xml_document doc;
    QString why;
    if (!parseXml(text, doc, &why)) {
        error_ = malformed(kindName, typeId, why);
        return false;
    }
    addEntry(kBMZDPromptMC, kBMZDPromptBM);
    if (pugi::xml_node record = doc.document_element().child("Record"))
        for (pugi::xml_node row = record.child("Row"); row; row = row.next_sibling()) {
            if (row.type() != pugi::node_element) continue;
            // A missing attribute reads as an empty text. The entry is still added, which keeps
            // names and codes paired.
            addEntry(trimBlanks(QString::fromUtf8(row.attribute(nameAttr).value())),
                     trimBlanks(QString::fromUtf8(row.attribute(codeAttr).value())));
        }
    finishLoading();
    return true;
}

// ------------------------------------------------------------------ document dictionaries

TBMZDSDXM::TBMZDSDXM(const QString& agent)
{
    loadDocument(QStringLiteral("1001"), QStringLiteral("所得项目"), "Sdxmmc", "Sdxmbm", agent);
    // After a failed load the dictionary is empty, so this gives -1 and the renaming is skipped.
    const int i = IndexOfBM(QStringLiteral("07"));
    if (i >= 0) {
        QString mc = mc_[i];
        // Takes out full-width and ASCII commas. Since setName rebuilds the index, the item is
        // then found by the name without commas and no longer by the original spelling.
        mc.remove(QStringLiteral("，")).remove(QLatin1Char(','));
        setName(i, mc);
    }
}

QString TBMZDSDXM::GetBM_SupportMC(const QString& text) const
{
    return bmOfMCOrBM(text);
}

TBMZDGJDQ::TBMZDGJDQ(const QString& agent)
{
    loadDocument(QStringLiteral("1007"), QStringLiteral("国家地区"), "Gjjc", "Gjdm", agent);
    // Without a document both defaults stay empty. With one that lacks this name, DefaultMC is set
    // but DefaultBM is "".
    if (Count() > 0) {
        DefaultMC = QStringLiteral("中国");
        DefaultBM = GetBM(DefaultMC);
    }
}

TBMZDBIZH::TBMZDBIZH(const QString& agent)
{
    loadDocument(QStringLiteral("1015"), QStringLiteral("币种"), "Bzmc", "Bzdm", agent);
    if (Count() > 0) {
        DefaultMC = QStringLiteral("人民币元");
        DefaultBM = GetBM(DefaultMC);
    }
}

QString TBMZDBIZH::GetBMToJC(const QString& bm) const
{
    // "无" stands for no currency chosen; a code that is not in the dictionary gives "" instead.
    if (bm.isEmpty() || bm == kBMZDPromptBM) return kNone;
    return GetMC(bm);
}

QString TBMZDBIZH::GetJCToBM(const QString& mc) const
{
    return promptOr(mc, &TBMZD::GetBM);
}

QString TBMZDBIZH::GetJCToBM_SupportJC(const QString& text) const
{
    // The helper is protected, so its address has to be taken through this class rather than
    // through TBMZD.
    return promptOr(text, &TBMZDBIZH::bmOfMCOrBM);
}

void TBMZDBIZH::SetListFromBM(QStringList& target) const
{
    TBMZD::SetListFromBM(target);
    // Positions after the removed default move down by one, so a position in this list is not one
    // for IndexOfBM or BMList. An empty default, as after a failed load, removes nothing.
    if (!DefaultBM.isEmpty()) target.removeOne(DefaultBM);
}

void TBMZDBIZH::SetListFromMC(QStringList& target) const
{
    TBMZD::SetListFromMC(target);
    if (!DefaultMC.isEmpty()) target.removeOne(DefaultMC);
}

// This constructor and the three after it only name their document and its attributes. A failed
// load doesn't throw, so the creator has to ask IsValid.
TBMZDSWJG::TBMZDSWJG(const QString& agent)
{
    loadDocument(QStringLiteral("1008"), QStringLiteral("税务机关"), "Swjgmc", "Swjgdm", agent);
}
TBMZDHGYE::TBMZDHGYE(const QString& agent)
{
    loadDocument(QStringLiteral("1012"), QStringLiteral("行业"), "Hymc", "Hydm", agent);
}
TBMZDDJLX::TBMZDDJLX(const QString& agent)
{
    loadDocument(QStringLiteral("1011"), QStringLiteral("登记注册类型"), "Djzclxmc", "Djzclxdm", agent);
}
TBMZDZSPM::TBMZDZSPM(const QString& agent)
{
    loadDocument(QStringLiteral("1023"), QStringLiteral("征收品目"), "Zspmmc", "Zspmdm", agent);
}

// ------------------------------------------------------------------ fixed dictionaries

TBMZDZZLX::TBMZDZZLX()
{
    addEntry(kBMZDPromptMC, kBMZDPromptBM);
    addEntry(QStringLiteral("身份证"), QStringLiteral("10"));
    addEntry(QStringLiteral("军官证"), QStringLiteral("30"));
    addEntry(QStringLiteral("士兵证"), QStringLiteral("40"));
    addEntry(QStringLiteral("外籍人编码"), QStringLiteral("99"));
    // Has to come before the GetBM calls below, which search the index built here; otherwise both
    // codes would be empty.
    finishLoading();
    DefaultMC = QStringLiteral("身份证");
    DefaultBM = GetBM(DefaultMC);
    ForeignMC = QStringLiteral("外籍人编码");
    ForeignBM = GetBM(ForeignMC);
}

QString TBMZDZZLX::GetBMToJC(const QString& bm) const
{
    // Unlike the currency dictionary, which answers "无", an unset ID type has an empty name.
    if (bm.isEmpty() || bm == kBMZDPromptBM) return QString();
    return GetMC(bm);
}

QString TBMZDZZLX::GetJCToBM(const QString& mc) const
{
    return promptOr(mc, &TBMZD::GetBM);
}

QString TBMZDZZLX::GetBM_SupportHZ(const QString& text) const
{
    const QString code = promptOr(text, &TBMZDZZLX::bmOfMCOrBM);
    // The full names are tried only for a text that is neither a name nor a code here: "居民身份证"
    // gets "" from the dictionary and then "10" from the table. An empty text already has "-1" and
    // never gets this far.
    return code.isEmpty() ? CodeOfUsualName(text) : code;
}

namespace {
// The full names of the ID types, as they stand on the documents themselves.
const struct { const char* name; const char* code; } kIdTypeFullNames[] = {
    {"居民身份证", "10"},         {"中华人民共和国居民身份证", "10"}, {"第二代居民身份证", "10"},
    {"中国人民解放军军官证", "30"}, {"军人军官证", "30"},              {"中国人民解放军士兵证", "40"},
    {"军人士兵证", "40"},           {"外籍人员编码", "99"},
};
}  // namespace

QString TBMZDZZLX::CodeOfUsualName(const QString& text)
{
    // Apart from blanks at the ends, the text has to match a table entry exactly; parts of a name
    // are not accepted.
    const QString t = text.trimmed();
    for (const auto& n : kIdTypeFullNames)
        if (t == QString::fromUtf8(n.name)) return QString::fromLatin1(n.code);
    return QString();
}

QString TBMZDZZLX::AcceptedText() const
{
    QStringList names, codes;
    SetListFromMC(names);
    SetListFromBM(codes);
    // The prompt is no valid answer, so it goes from both lists. The result reads
    // "身份证（居民身份证）、军官证、士兵证、外籍人编码，或代码10、30、40、99".
    names.removeAll(kBMZDPromptMC);
    codes.removeAll(kBMZDPromptBM);
    for (QString& n : names)
        if (n == DefaultMC) n += QStringLiteral("（居民身份证）");
    return names.join(QStringLiteral("、")) + QStringLiteral("，或代码") + codes.join(QStringLiteral("、"));
}

TBMZDSYGS::TBMZDSYGS()
{
    // The code is one less than the number in the name: 公式(1) has code "0". Short names go into
    // jc_ in the same order as the entries, so one position serves all three lists.
    const struct { const char* mc; const char* jc; const char* bm; } rows[] = {
        {"－请选择－", "无", "-1"},
        {"公式(1) 不超过90天或183天", "公式一", "0"},
        {"公式(2) 90天或183天至1年", "公式二", "1"},
        {"公式(3) 1年至5年", "公式三", "2"},
        {"公式(4) 居住满5年以上", "公式四", "3"},
        {"公式(5) 外籍高管不超过90天或183天", "公式五", "4"},
    };
    for (const auto& r : rows) {
        addEntry(QString::fromUtf8(r.mc), QString::fromUtf8(r.bm));
        jc_ << QString::fromUtf8(r.jc);
    }
    finishLoading();
}

QString TBMZDSYGS::GetBMToJC(const QString& bm) const
{
    const int i = IndexOfBM(bm);
    return i < 0 ? QString() : jc_[i];
}

QString TBMZDSYGS::GetJCToBM(const QString& jc) const
{
    // Short names have no index, so they are searched in order. "无" gives "-1" because it is the
    // prompt row's short name, but an empty text gives "".
    for (int i = 0; i < jc_.size(); ++i)
        if (jc_[i].compare(jc, Qt::CaseInsensitive) == 0) return bm_[i];
    return QString();
}

TBMZDBGBS::TBMZDBGBS()
{
    const struct { const char* mc; const char* bm; } rows[] = {
        {"－请选择－", "-1"}, {"正常", "0"}, {"补报", "1"}, {"自查", "2"},
        {"使用协定税率", "3"}, {"自查且使用协定税率", "4"}, {"补报且使用协定税率", "5"},
    };
    for (const auto& r : rows) addEntry(QString::fromUtf8(r.mc), QString::fromUtf8(r.bm));
    finishLoading();
}

// ------------------------------------------------------------------ comprehensive parameters

TBMZDZHCS::TBMZDZHCS(const QString& agent, const QString& month)
{
    const QString typeId = QStringLiteral("1016"), kindName = QStringLiteral("综合参数");
    // The text goes straight into the member, so DocumentText() still returns a malformed document
    // even though HasDocument() is false.
    if (!fetchDocument(typeId, kindName, agent, text_, error_)) return;
    if (text_.trimmed().isEmpty()) return;
    QString why;
    if (!parseXml(text_, doc_, &why)) {   // malformed: every value stays 0
        // Drops what the parser left in doc_. With hasDoc_ still false, the monthly getters then
        // return the creation values, which are 0.
        doc_.reset();
        error_ = malformed(kindName, typeId, why);
        return;
    }
    hasDoc_ = true;
    const pugi::xml_node root = doc_.document_element();
    if (!root) return;
    // Each value on its own: one unreadable entry leaves that value 0, never the ones after it.
    auto list = [&](const char* name) {
        try {
            return GetFloatNode_New(root, QString::fromLatin1(name), month, 0);
        } catch (const std::exception&) {
            return 0.0;
        }
    };
    // The three plain values carry no period and have no monthly getter; the four lists are read
    // for the month given at creation.
    BZSSD = plainValue(root, "BZSSD");
    DDZGPJGZ = list("DDZGPJGZ_LIST");
    BXYFYKCBL = plainValue(root, "BXYFYKCBL");
    XSFZGED = plainValue(root, "XSFZGED");
    YZSFYKCS = list("YZSFYKCS_LIST");
    WZSFYKCS = list("WZSFYKCS_LIST");
    YYCYFYFJJCS = list("YYCYFYFJJCS_LIST");
}

TBMZDZHCS::~TBMZDZHCS() = default;

double TBMZDZHCS::GetFloatNodeSDYF(const pugi::xml_node& root, const QString& listName,
                                   const QString& month, bool* ok)
{
    // The business package's reader of the periods, the one the creation values come from: a
    // row's months are the digits of its dates, "2011-09-01" and "20110901" alike.
    if (ok) *ok = true;
    // The reader may throw; here that becomes ok = false and 0, so the getters built on it need no
    // handler of their own.
    try {
        return GetFloatNode_New(root, listName, month, 0);
    } catch (const std::exception&) {
        if (ok) *ok = false;
        return 0;
    }
}

double TBMZDZHCS::periodValue(const char* listName, const QString& month, double creationValue) const
{
    if (!hasDoc_) return creationValue;
    const pugi::xml_node root = doc_.document_element();
    if (!root) return creationValue;
    bool ok = false;
    const double v = GetFloatNodeSDYF(root, QString::fromLatin1(listName), month, &ok);
    // A 0 from the list counts as no value. With a creation value of 3500, a month that yields 0
    // or can't be read gives 3500, and one that yields 2000 gives 2000.
    return (!ok || v == 0) ? creationValue : v;
}

double TBMZDZHCS::GetDDZGPJGZ(const QString& month) const { return periodValue("DDZGPJGZ_LIST", month, DDZGPJGZ); }
double TBMZDZHCS::GetYZSFYKCS(const QString& month) const { return periodValue("YZSFYKCS_LIST", month, YZSFYKCS); }
double TBMZDZHCS::GetWZSFYKCS(const QString& month) const { return periodValue("WZSFYKCS_LIST", month, WZSFYKCS); }
double TBMZDZHCS::GetYYCYFYFJJCS(const QString& month) const
{
    return periodValue("YYCYFYFJJCS_LIST", month, YYCYFYFJJCS);
}

// ------------------------------------------------------------------ business parameters, holder

TBMZDYWCS::TBMZDYWCS(const QString& agent)
{
    const QString typeId = QStringLiteral("1017"), kindName = QStringLiteral("业务参数");
    QString text;
    if (!fetchDocument(typeId, kindName, agent, text, error_)) return;
    if (text.trimmed().isEmpty()) return;
    // A local document is enough here, because the only value needed is copied out before it goes.
    pugi::xml_document doc;
    QString why;
    if (!parseXml(text, doc, &why)) {
        error_ = malformed(kindName, typeId, why);
        return;
    }
    const pugi::xml_node root = doc.document_element();
    if (!root) return;
    const pugi::xml_node n = root.child("XZCFSBJG");
    // The "1" applies only when the element is missing; an element that is present but empty gives
    // "".
    XZCFSBJG = n ? QString::fromUtf8(n.text().get()) : QStringLiteral("1");
}

TBMZDCtrl::TBMZDCtrl(const QString& agent)
    : SWJG(std::make_shared<TBMZDSWJG>(agent)),
      HGYE(std::make_shared<TBMZDHGYE>(agent)),
      DJLX(std::make_shared<TBMZDDJLX>(agent)),
      BGBS(std::make_shared<TBMZDBGBS>())
{
    // All four dictionaries are complete before the first global is replaced. One whose document
    // was broken is stored too and shows up in CheckBMZDGlobals. The members keep their own
    // references, so they outlast FreeBMZDGlobals.
    BMZDSWJG = SWJG;
    BMZDHGYE = HGYE;
    BMZDDJLX = DJLX;
    BMZDBGBS = BGBS;
}
