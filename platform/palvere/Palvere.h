#pragma once
// Palvere: the run-wide state of the tax sub-application and the numbered messages.
//
// The globals are plain variables read and written in place, with two exceptions: the progress
// pair gsPCurrentMsg / giPCurrentPos is written by workers and read by the progress windows, so
// both are guarded (assign and read them like plain variables; every access takes the guard).
#include "palvere_export.h"
#include <QMutex>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <cstdint>

// ---------------------------------------------------------------------------------------------
// Guarded progress text: `gsPCurrentMsg = "..."`, `QString s = gsPCurrentMsg`.
class PALVERE_EXPORT TGuardedText {
public:
    TGuardedText() = default;
    TGuardedText(const TGuardedText&) = delete;
    TGuardedText& operator=(const TGuardedText&) = delete;
    TGuardedText& operator=(const QString& text);
    TGuardedText& operator=(const char* text) { return *this = QString::fromUtf8(text); }
    operator QString() const { return value(); }
    QString value() const;
    void clear() { *this = QString(); }
    bool isEmpty() const { return value().isEmpty(); }
private:
    mutable QMutex mutex_;
    QString text_;
};

// ---------------------------------------------------------------------------------------------
// Declaration-update record: the open declaration number of the current agent and accounting
// month, and one changed flag per declaration category 1..23 (17 and 19 have none). Categories
// 16 and 18 keep separate flags.
struct PALVERE_EXPORT TSBBUpdate {
    QString WYSBH;         // declaration number, empty when none is open
    bool Flags[24] = {};   // Flags[c] is the flag of category c; unused: 0, 17, 19

    // True when category c (1..23, not 17 or 19) has a flag.
    static bool HasFlag(int category);
    // Pointer to the category's flag, nullptr when it has none.
    bool* FlagOf(int category);
    const bool* FlagOf(int category) const;
    // The flag of the category, false when it has none.
    bool Flag(int category) const;
    void Clear();          // empty number, every flag false
};

// ---------------------------------------------------------------------------------------------
// Numbered messages: code -> text, reason, solution. Texts may hold "%s" (or %1, %2) where the
// parameter goes; two parameters arrive joined by the character 0x01.
struct TErrMsgItem {
    int Code = 0;
    QString Text;
    QString Reason;
    QString Solution;
};

class PALVERE_EXPORT TErrMsgList {
public:
    bool LoadFromFile(const QString& path, QString& err);
    const TErrMsgItem* Find(int code) const;
    int Count() const;
    void Clear();
private:
    struct Impl;
    std::shared_ptr<Impl> d_;
};

// ---------------------------------------------------------------------------------------------
// Run-wide globals.
extern PALVERE_EXPORT QString gsCurrentEnterpriseId;      // current agent code (kjywrbm); empty: no agent
extern PALVERE_EXPORT QString gsCurrentEnterpriseName;
extern PALVERE_EXPORT QString gsCurrentEnterpriseSwdjzh;  // agent's tax registration number
extern PALVERE_EXPORT QString gsQYID;                     // host company id
extern PALVERE_EXPORT QString gsXZQH;                     // region code
extern PALVERE_EXPORT QString gsBMID;
extern PALVERE_EXPORT QString gsOperatorID;               // signed-in operator
extern PALVERE_EXPORT QString gsOperatorName;

extern PALVERE_EXPORT QString gsSDYF;                     // income month "YYYYMM"
extern PALVERE_EXPORT QString gsAccountantYM;             // accounting (declaration) month "YYYYMM"
extern PALVERE_EXPORT QString gsDQYF;                     // current month marker
extern PALVERE_EXPORT QString gsFirstSBYF;                // first month declared through the system
extern PALVERE_EXPORT int gsCBBZ;                         // declaration flag: 0 normal, 1 supplementary, 2 self-check
extern PALVERE_EXPORT int giSBLX;                         // declaration type: 0 normal, 1 correction, 2 self-check

// The later of two "YYYYMM" months.
PALVERE_EXPORT QString LaterMonth(const QString& a, const QString& b);
// The month new rows are entered in: the later of gsAccountantYM and gsSDYF.
PALVERE_EXPORT QString WorkingMonth();

// What a page or an entry works in: the agent, the accounting month, the income month, the
// declaration flag, the declaration type and the back-entry mode with its months, read from the
// globals in one go.
struct PALVERE_EXPORT TRunState {
    QString Agent;         // gsCurrentEnterpriseId
    QString AccountantYM;  // gsAccountantYM
    QString SDYF;          // gsSDYF
    int CBBZ = 0;          // gsCBBZ
    int SBLX = 0;          // giSBLX
    // (initialised, so that a run written with the first five fields leaves back-entry off)
    bool SFBL = false;       // gbSFBL: back-entry mode
    QString BLQSYF{};        // gsBLQSYF: back-entry first month
    QString BLZZYF{};        // gsBLZZYF: back-entry last month
    QStringList BLMonths{};  // glsSDYF: the back-entry months to work on
    static TRunState Current();
    bool operator==(const TRunState&) const = default;
    // The same agent, months, declaration flag and type: the back-entry fields aside, which
    // change none of the rows a month lists.
    bool SameDeclaration(const TRunState& other) const;
};

// The writers of the run's globals: nothing else assigns gsCurrentEnterpriseId, gsAccountantYM,
// gsSDYF, gsCBBZ, giSBLX, gbSFBL, gsBLQSYF, gsBLZZYF or glsSDYF. Each writes what it names and
// nothing more, and hands back the run it leaves, so that its caller goes on in that run without
// reading it again; only TRunState::Current() reads the globals.
// All of them, in the order of the fields above.
PALVERE_EXPORT TRunState SetRunState(const TRunState& state);
// The agent (empty: none).
PALVERE_EXPORT TRunState SetRunAgent(const QString& agent);
// The accounting month alone.
PALVERE_EXPORT TRunState SetAccountantMonth(const QString& month);
// The income month alone.
PALVERE_EXPORT TRunState SetIncomeMonth(const QString& month);
// Makes `month` the run's month: the accounting month and the income month both.
PALVERE_EXPORT TRunState SetCurrentMonth(const QString& month);
// The declaration flag and the declaration type, the flag first.
PALVERE_EXPORT TRunState SetDeclarationMode(int cbbz, int sblx);
// One of the two alone.
PALVERE_EXPORT TRunState SetDeclarationFlag(int cbbz);
PALVERE_EXPORT TRunState SetDeclarationType(int sblx);
// Back-entry mode on or off.
PALVERE_EXPORT TRunState SetBackEntryMode(bool on);
// The first and the last month of back-entry.
PALVERE_EXPORT TRunState SetBackEntryRange(const QString& first, const QString& last);
// The back-entry months the next work goes through.
PALVERE_EXPORT TRunState SetBackEntryMonths(const QStringList& months);

// The one guard of a switch of the run: keeps the months, the declaration flag and the
// declaration type as they are at its construction and puts them back at Restore() or its
// destruction, whichever comes first, so that its holder may switch them in between. The agent
// and the back-entry mode and months are never switched under a guard and are left as they are.
// Restore() hands back the run it leaves, as the writers do.
class PALVERE_EXPORT TRunStateScope {
public:
    TRunStateScope();
    ~TRunStateScope() { Restore(); }
    TRunStateScope(const TRunStateScope&) = delete;
    TRunStateScope& operator=(const TRunStateScope&) = delete;
    TRunState Restore();
    const TRunState& Saved() const { return saved_; }

private:
    TRunState saved_;
    bool restored_ = false;
};

extern PALVERE_EXPORT bool gbSFBL;                        // back-entry mode (TRunState::SFBL)
extern PALVERE_EXPORT QString gsBLQSYF;                   // back-entry first month (TRunState::BLQSYF)
extern PALVERE_EXPORT QString gsBLZZYF;                   // back-entry last month (TRunState::BLZZYF)
extern PALVERE_EXPORT QStringList glsSDYF;                // back-entry months to work on (TRunState::BLMonths)

extern PALVERE_EXPORT quint8 gdtLocalDBType;              // 0 desktop (SQLite), 1 MSDE, 2 SQL Server, 3 Oracle, 4 MySQL
extern PALVERE_EXPORT QString gsNonStandardTimeCode;      // delimiter of date-time literals of type 0: "'"
extern PALVERE_EXPORT QString gsCurrentDBType;
extern PALVERE_EXPORT QString gsCurrentClientType;
extern PALVERE_EXPORT QString gsLocalOSType;

extern PALVERE_EXPORT QString gsAppPath;                  // working folder, ends with '/'
extern PALVERE_EXPORT QString gsSysConfigFile;            // full path of the system configuration file
extern PALVERE_EXPORT QString gsBusinModulePath;          // gsAppPath + "Modules/"
extern PALVERE_EXPORT QString gsAppVersion;
extern PALVERE_EXPORT QString gsAppUpdateDate;

extern PALVERE_EXPORT int giPageSize;
extern PALVERE_EXPORT int giMaxRec;                       // import row limit
extern PALVERE_EXPORT int giPrompt;                       // confirmation threshold
extern PALVERE_EXPORT int giBlock;                        // rows per block of large copies

extern PALVERE_EXPORT QString gsPKIType;                  // certificate type; "0006" declaration-password mode
extern PALVERE_EXPORT int giMDclrUseExPKI;
extern PALVERE_EXPORT int giNetWorkOnlyUseExPKI;
extern PALVERE_EXPORT int giUseMDclrMode;
extern PALVERE_EXPORT int giNeedGenHZWJ;

extern PALVERE_EXPORT bool gbYyyshy;                      // ocean-freight settings
extern PALVERE_EXPORT double gdYycyFykcbz;
extern PALVERE_EXPORT double gdYycyFyfjjcs;
extern PALVERE_EXPORT double gdYzsFykcs;
extern PALVERE_EXPORT bool gsHasSYDYCODE;                 // document 1011 has registration type 510/530/540/550

extern PALVERE_EXPORT bool gbNetConnected;
extern PALVERE_EXPORT bool gbSysInitResult;
extern PALVERE_EXPORT int glLastErrorCode;
extern PALVERE_EXPORT bool gbCreateTaxReportResult;

extern PALVERE_EXPORT QString gsSWDJZH_Guide;             // entered in the agent set-up guide
extern PALVERE_EXPORT QString gsZGSWJG_Guide;

extern PALVERE_EXPORT TGuardedText gsPCurrentMsg;         // progress text (guarded)
extern PALVERE_EXPORT std::atomic<int> giPCurrentPos;     // progress position 0..100
extern PALVERE_EXPORT quint32 giStrat;                    // tick count of the last feedback request; 0: none yet

extern PALVERE_EXPORT TSBBUpdate* gpSBBUpdate;            // allocated and freed by the main frame
extern PALVERE_EXPORT TErrMsgList* glsErrorMsg;           // the numbered-message list (InitErrorMsgList)

// ---------------------------------------------------------------------------------------------
// Numbered messages.

// Default location of the message file below a working folder.
PALVERE_EXPORT QString ErrMsgListFile(const QString& workDir);

// Loads the message list from gsAppPath + "AppComs/ErrMsgList.xml" (or `file` when given)
// into glsErrorMsg (created when null). False with a text when the file is missing or broken.
PALVERE_EXPORT bool InitErrorMsgList(QString& err, const QString& file = QString());
PALVERE_EXPORT void FreeErrMsgList();

// The text of message `code` with the parameter built in. An unknown code (or no list loaded)
// gives a text that names the code. `flag` is accepted for the callers' form (they pass 1).
PALVERE_EXPORT QString GetLastErrMsg(int code, const QString& param = QString(), char flag = 1);
PALVERE_EXPORT void GetLastErrMsg(int code, const QString& param, char flag, QString& text);
// Also fills the reason and the solution of the message.
PALVERE_EXPORT QString GetLastErrMsg(int code, const QString& param, QString& reason, QString& solution,
                      char flag = 1);

// Puts parameters into a message text: "%s" places (or %1..%9) take the parts of `param`
// split at 0x01; without a place the parameter is appended. An empty parameter leaves the text
// unchanged (callers that format the text themselves pass none).
QString FormatErrMsgText(const QString& text, const QString& param);

// Progress helpers (same guard as the globals).
PALVERE_EXPORT void SetProgress(const QString& text, int pos);
void SetProgressText(const QString& text);
PALVERE_EXPORT void SetProgressPos(int pos);
