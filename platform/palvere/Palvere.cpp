/*
 * Holds the run-wide globals, the writers that change the run's months, declaration flags and
 * back-entry settings, and the numbered-message lookup. Each run writer assigns its globals and
 * then takes a fresh snapshot through TRunState::Current(), so a caller gets the resulting state;
 * TRunStateScope uses the same writers to undo a temporary switch. Messages are parsed from XML
 * into a hash by InitErrorMsgList, looked up by code in GetLastErrMsg and completed by
 * FormatErrMsgText. Lookups also work before loading and after freeing, with a fallback text that
 * names the code. Only the progress text and position are guarded for use across threads.
 */
#include "Palvere.h"

#include <QFile>
#include <QHash>
#include <QMutexLocker>

#include <pugixml.hpp>

// ---------------------------------------------------------------------------------------------
// Globals

QString gsCurrentEnterpriseId;
QString gsCurrentEnterpriseName;
QString gsCurrentEnterpriseSwdjzh;
QString gsQYID;
QString gsXZQH;
QString gsBMID;
QString gsOperatorID;
QString gsOperatorName;

QString gsSDYF;
QString gsAccountantYM;
QString gsDQYF;
QString gsFirstSBYF;
int gsCBBZ = 0;
int giSBLX = 0;

bool gbSFBL = false;
QString gsBLQSYF;
QString gsBLZZYF;
QStringList glsSDYF;

quint8 gdtLocalDBType = 0;
QString gsNonStandardTimeCode = QStringLiteral("'");
QString gsCurrentDBType;
QString gsCurrentClientType;
QString gsLocalOSType = QStringLiteral("Linux");

QString gsAppPath;
QString gsSysConfigFile;
QString gsBusinModulePath;
QString gsAppVersion;
QString gsAppUpdateDate;

int giPageSize = 100;
int giMaxRec = 0;
int giPrompt = 0;
int giBlock = 1000;

QString gsPKIType;
int giMDclrUseExPKI = 0;
int giNetWorkOnlyUseExPKI = 0;
int giUseMDclrMode = 0;
int giNeedGenHZWJ = 0;

bool gbYyyshy = false;
double gdYycyFykcbz = 0;
double gdYycyFyfjjcs = 0;
double gdYzsFykcs = 0;
bool gsHasSYDYCODE = false;

bool gbNetConnected = false;
bool gbSysInitResult = false;
int glLastErrorCode = 0;
bool gbCreateTaxReportResult = false;

QString gsSWDJZH_Guide;
QString gsZGSWJG_Guide;

TGuardedText gsPCurrentMsg;
std::atomic<int> giPCurrentPos{0};
quint32 giStrat = 0;   // no feedback request yet

TSBBUpdate* gpSBBUpdate = nullptr;
TErrMsgList* glsErrorMsg = nullptr;

// ---------------------------------------------------------------------------------------------
// The run's months

QString LaterMonth(const QString& a, const QString& b) { return a < b ? b : a; }

// Plain string comparison is enough because "YYYYMM" has fixed width and its most significant
// digits first: "202403" < "202405". An empty month sorts before any filled one, so the filled one
// wins.
QString WorkingMonth() { return LaterMonth(gsAccountantYM, gsSDYF); }

TRunState TRunState::Current()
{
    // The values are matched to the fields by position, so this list must keep the order in which
    // TRunState declares them.
    return TRunState{gsCurrentEnterpriseId, gsAccountantYM, gsSDYF, gsCBBZ, giSBLX,
                     gbSFBL, gsBLQSYF, gsBLZZYF, glsSDYF};
}

bool TRunState::SameDeclaration(const TRunState& other) const
{
    // Narrower than operator==: two runs may differ in their back-entry fields, and so be unequal,
    // yet still be the same declaration here.
    return Agent == other.Agent && AccountantYM == other.AccountantYM && SDYF == other.SDYF && CBBZ == other.CBBZ &&
           SBLX == other.SBLX;
}

namespace {

// One global of the run written; the run it leaves handed back.
template <class T>
TRunState written(T& global, const T& value)
{
    // The assignment must come before the snapshot, otherwise the caller would receive the run as
    // it was before the write.
    global = value;
    return TRunState::Current();
}

}  // namespace

TRunState SetRunAgent(const QString& agent) { return written(gsCurrentEnterpriseId, agent); }

TRunState SetAccountantMonth(const QString& month) { return written(gsAccountantYM, month); }

TRunState SetIncomeMonth(const QString& month) { return written(gsSDYF, month); }

TRunState SetCurrentMonth(const QString& month)
{
    // The snapshot returned here is dropped because it still holds the old income month; the one
    // from the next call has both months.
    SetAccountantMonth(month);
    return SetIncomeMonth(month);
}

TRunState SetDeclarationFlag(int cbbz) { return written(gsCBBZ, cbbz); }

TRunState SetDeclarationType(int sblx) { return written(giSBLX, sblx); }

TRunState SetDeclarationMode(int cbbz, int sblx)
{
    SetDeclarationFlag(cbbz);
    return SetDeclarationType(sblx);
}

TRunState SetBackEntryMode(bool on) { return written(gbSFBL, on); }

TRunState SetBackEntryRange(const QString& first, const QString& last)
{
    // Written first so that the snapshot taken by written() below already contains both ends of
    // the range.
    gsBLQSYF = first;
    return written(gsBLZZYF, last);
}

TRunState SetBackEntryMonths(const QStringList& months) { return written(glsSDYF, months); }

TRunState SetRunState(const TRunState& state)
{
    // The intermediate snapshots are ignored; only the last writer's result shows the complete new
    // run.
    SetRunAgent(state.Agent);
    SetAccountantMonth(state.AccountantYM);
    SetIncomeMonth(state.SDYF);
    SetDeclarationMode(state.CBBZ, state.SBLX);
    SetBackEntryMode(state.SFBL);
    SetBackEntryRange(state.BLQSYF, state.BLZZYF);
    return SetBackEntryMonths(state.BLMonths);
}

// The snapshot covers the whole run, but Restore() puts back just the two months, the flag and the
// type.
TRunStateScope::TRunStateScope() : saved_(TRunState::Current()) {}

TRunState TRunStateScope::Restore()
{
    // A second call, including the one from the destructor after an explicit Restore(), must not
    // overwrite values set since the first.
    if (restored_) return TRunState::Current();
    restored_ = true;
    // the agent stays as it is now
    SetAccountantMonth(saved_.AccountantYM);
    SetIncomeMonth(saved_.SDYF);
    return SetDeclarationMode(saved_.CBBZ, saved_.SBLX);
}

// ---------------------------------------------------------------------------------------------

TGuardedText& TGuardedText::operator=(const QString& text) {
    // The lock spans the whole assignment, so a reader in value() gets either the old text or the
    // new one.
    QMutexLocker lock(&mutex_);
    text_ = text;
    return *this;
}

QString TGuardedText::value() const {
    QMutexLocker lock(&mutex_);
    // The returned copy is made before the lock is released, so the caller's string no longer
    // depends on text_.
    return text_;
}

void SetProgress(const QString& text, int pos) {
    // Text and position have separate guards: a reader may briefly see the new text together with
    // the previous position.
    gsPCurrentMsg = text;
    SetProgressPos(pos);
}

void SetProgressText(const QString& text) { gsPCurrentMsg = text; }

// Clamps instead of rejecting: 250 is stored as 100 and -5 as 0.
void SetProgressPos(int pos) { giPCurrentPos.store(qBound(0, pos, 100)); }

// ---------------------------------------------------------------------------------------------

bool TSBBUpdate::HasFlag(int category) {
    return category >= 1 && category <= 23 && category != 17 && category != 19;
}

// The range check comes before the indexing, so a category such as -1 or 24 never reaches the
// array. The pointer refers into this object and is valid only as long as it lives.
bool* TSBBUpdate::FlagOf(int category) { return HasFlag(category) ? &Flags[category] : nullptr; }

const bool* TSBBUpdate::FlagOf(int category) const {
    return HasFlag(category) ? &Flags[category] : nullptr;
}

bool TSBBUpdate::Flag(int category) const {
    const bool* f = FlagOf(category);
    return f && *f;
}

void TSBBUpdate::Clear() {
    WYSBH.clear();
    for (bool& f : Flags) f = false;
}

// ---------------------------------------------------------------------------------------------

struct TErrMsgList::Impl {
    // Copies of a TErrMsgList share this table through the shared_ptr, so assigning a list does
    // not copy its messages.
    QHash<int, TErrMsgItem> items;
};

bool TErrMsgList::LoadFromFile(const QString& path, QString& err) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        err = QStringLiteral("提示信息文件“%1”不存在或无法读取！").arg(path);
        return false;
    }
    const QByteArray bytes = f.readAll();
    pugi::xml_document doc;
    const pugi::xml_parse_result r = doc.load_buffer(bytes.constData(), size_t(bytes.size()),
                                                     pugi::parse_default, pugi::encoding_utf8);
    if (!r) {
        err = QStringLiteral("提示信息文件“%1”格式错误：%2（位置 %3）！")
                  .arg(path, QString::fromUtf8(r.description()))
                  .arg(qint64(r.offset));
        return false;
    }
    // Filled apart from d_ and installed only at the end, so a file that can't be read or parsed
    // leaves the previous messages in place.
    auto impl = std::make_shared<Impl>();
    for (pugi::xml_node n : doc.document_element().children("Msg")) {
        TErrMsgItem it;
        it.Code = n.attribute("Code").as_int();
        // as_int() yields 0 for a missing or non-numeric Code, so such entries are skipped along
        // with negative ones.
        if (it.Code <= 0) continue;
        it.Text = QString::fromUtf8(n.attribute("Text").value());
        it.Reason = QString::fromUtf8(n.attribute("Reason").value());
        it.Solution = QString::fromUtf8(n.attribute("Solution").value());
        // insert() replaces an existing key: if a code occurs twice, the later entry wins.
        impl->items.insert(it.Code, it);
    }
    d_ = impl;
    return true;
}

// The pointer refers into the shared table, so it must not be kept past a Clear(), a reload or
// FreeErrMsgList().
const TErrMsgItem* TErrMsgList::Find(int code) const {
    if (!d_) return nullptr;
    auto it = d_->items.constFind(code);
    return it == d_->items.constEnd() ? nullptr : &it.value();
}

int TErrMsgList::Count() const { return d_ ? int(d_->items.size()) : 0; }

void TErrMsgList::Clear() { d_.reset(); }

// ---------------------------------------------------------------------------------------------

QString ErrMsgListFile(const QString& workDir) {
    QString dir = workDir;
    // "/opt/app" and "/opt/app/" give the same path; an empty folder stays empty, which makes the
    // result relative instead of starting at the root.
    if (!dir.isEmpty() && !dir.endsWith(u'/')) dir += u'/';
    return dir + QStringLiteral("AppComs/ErrMsgList.xml");
}

bool InitErrorMsgList(QString& err, const QString& file) {
    const QString path = file.isEmpty() ? ErrMsgListFile(gsAppPath) : file;
    if (!glsErrorMsg) glsErrorMsg = new TErrMsgList;
    // Loading into a local list keeps the messages already in use when the new file fails.
    TErrMsgList loaded;
    if (!loaded.LoadFromFile(path, err)) return false;
    *glsErrorMsg = loaded;
    return true;
}

void FreeErrMsgList() {
    delete glsErrorMsg;
    // The null pointer sends later lookups to the fallback text, makes a repeated free harmless
    // and lets InitErrorMsgList allocate again.
    glsErrorMsg = nullptr;
}

QString FormatErrMsgText(const QString& text, const QString& param) {
    // Without a parameter the text stays as it is: some callers use it as their own format.
    if (param.isEmpty()) return text;
    const QStringList parts = param.split(QChar(0x01));
    QString out;
    out.reserve(text.size() + param.size());
    int next = 0;
    bool placed = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'%' && i + 1 < text.size()) {
            const QChar n = text.at(i + 1);
            if (n == u's') {
                // "%s" takes the parts in turn, while "%1" to "%9" pick by number and don't
                // advance `next`. A place without a matching part becomes empty. Inserted parts
                // are not scanned again, so a '%' inside a parameter stays literal.
                out += next < parts.size() ? parts.at(next) : QString();
                ++next;
                ++i;
                placed = true;
                continue;
            }
            if (n >= u'1' && n <= u'9') {
                const int k = n.digitValue() - 1;
                out += k < parts.size() ? parts.at(k) : QString();
                ++i;
                placed = true;
                continue;
            }
        }
        // Other sequences such as "%d", and a '%' at the very end, are copied through for callers
        // that format further.
        out += c;
    }
    // With no place in the text, the parts are appended without the 0x01 between them.
    if (!placed) out += parts.join(QString());
    return out;
}

static QString unknownCodeText(int code, const QString& param) {
    QString t = QStringLiteral("未定义的提示信息（编号 %1）").arg(code);
    // The separator 0x01 is not printable, so the parts are shown with a full-width comma between
    // them.
    if (!param.isEmpty()) t += QStringLiteral("：") + QString(param).replace(QChar(0x01), u'，');
    return t;
}

QString GetLastErrMsg(int code, const QString& param, char flag) {
    QString reason, solution;
    return GetLastErrMsg(code, param, reason, solution, flag);
}

void GetLastErrMsg(int code, const QString& param, char flag, QString& text) {
    text = GetLastErrMsg(code, param, flag);
}

QString GetLastErrMsg(int code, const QString& param, QString& reason, QString& solution,
                      char /*flag*/) {
    const TErrMsgItem* it = glsErrorMsg ? glsErrorMsg->Find(code) : nullptr;
    if (!it) {
        // Cleared so that a caller reusing its strings doesn't show the reason of an earlier
        // message.
        reason.clear();
        solution.clear();
        return unknownCodeText(code, param);
    }
    // An empty parameter returns the text untouched, so places in the reason or solution stay
    // visible; only the message text receives `param`.
    reason = FormatErrMsgText(it->Reason, QString());
    solution = FormatErrMsgText(it->Solution, QString());
    return FormatErrMsgText(it->Text, param);
}
