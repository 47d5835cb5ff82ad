#pragma once
// Exchange with the tax authority's receiving server: the dispatcher HttpCom, the HTTP component
// client, the exchange object TComBuisin with its envelope, answer parsing, the declaration
// upload and the declaration-file builders.
//
// Later exchanges plug in with RegisterComOperation (an action code's operation) and
// RegisterSBFKFileHandler (a kind of answer file of the declaration upload).
#include "morvid_export.h"
#include "Dorneth.h"
#include "Fabrin.h"
#include "Palvere.h"

#include <QByteArray>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QTemporaryDir;

namespace pugi {
class xml_node;
class xml_document;
}

// Action codes of the exchanges (the table of operations).
enum TComAction : int {
    caDownLoadJDZSXX = 6001,
    caDownLoadKJYWRJCXX = 6002,
    caDownLoadGGXX = 6004,
    caUpLoadYhzs = 6011,
    caUpLoadSBSJ = 6012,
    caUpLoadMultiMonthsSBSJ = 6013,
    caDownLoadGXLBXX = 6021,
    caDownLoadFKXX = 6022,
    caDownLoadMultiMonthsFk = 6024,
    caDownLoadCFJDS = 6025,
    caDownLoadZNJ = 6026,
    caUpLoadSKJN = 6027,
    caCheckSBMM = 6028,
    caUpdateSBMM = 6029,
    caDownLoadTYDLXX = 6030,
};

// True for a code of the table (whether or not its operation is available in this build).
bool IsComActionCode(int actionCode);

class TComBuisin;

// One element found in an answer: its outer and inner spans, as byte offsets of the answer.
struct TAnswerSpan {
    qsizetype outerStart = 0;
    qsizetype innerStart = 0;
    qsizetype innerEnd = 0;
    qsizetype outerEnd = 0;
};

// The operation of one action code: the exchange object, the caller's message (by reference)
// and the extra text (only 6030 receives it; empty for the others).
using TComOperation = std::function<bool(TComBuisin& com, QString& message, const QString& extra)>;
// Plugs an operation in for a code of the table (replaces an earlier one; an empty function
// removes it). Thread-safe.
MORVID_EXPORT void RegisterComOperation(int actionCode, TComOperation operation);
MORVID_EXPORT bool HasComOperation(int actionCode);
// Back to the operations the running program has (tests that plugged their own call it).
MORVID_EXPORT void RegisterDefaultComOperations();

// One exchange of the run `run` (its agent and accounting month go into the message head and the
// rows the exchange reads and writes): see the table of action codes. The message holds the
// operation's result text (or the refusal); the result is the operation's own. A code of the
// table whose operation is not available answers false with "该功能暂不可用" naming the code.
MORVID_EXPORT bool HttpCom(
    int actionCode, QString& message, const QString& wysbh, const QString& extra, const TRunState& run);
// Whether the exchange component, started for the run, reaches the address (false when the
// exchange object cannot start).
MORVID_EXPORT bool TestConnected(const QString& url, const TRunState& run);
// Kept for its callers; does nothing.
MORVID_EXPORT void DownLoadFile(const QString& url, QString& fileName);

// The operation-log text of a result: blanks, CR LF pairs, "*" and "-" removed, cut to 200 GBK
// bytes (never inside a character).
MORVID_EXPORT QString ComLogText(const QString& message);
// Test hook: runs right after a download's answer is committed (empty: none).
MORVID_EXPORT void ComOnStoredForTest(std::function<void()> hook);

// Rewrites "name=value" lines: "(*)" values decrypted, "(f)" values put under the working folder.
// Returns the lines joined with CR LF.
MORVID_EXPORT QString ExpandSettingValues(QStringList& lines);

// The setting value a secret is stored as: "(*)" + the encrypted text; a value that already
// carries the tag is kept; an empty value stays empty.
MORVID_EXPORT QString EncryptedSettingValue(const QString& value);

// Returns the agent's declaration that is marked as declared but has no acceptance (no feedback,
// no acceptance number: the upload's answer never arrived or could not be handled) to the
// undeclared state, so that it can be sent again. False with a message for any other state.
MORVID_EXPORT bool ResetDeclaredMark(const QString& agent, const QString& wysbh, QString& message);

// A bare file name from outside (an answer file, a zip entry): no folder part, no "..", none of
// the characters a file name cannot hold (control characters, / \\ : * ? " < > |), at most 200
// characters. Chinese names are fine.
MORVID_EXPORT bool IsSafeBareFileName(const QString& name);
// A declaration number as the system forms it: letters, digits, '_' and '-', 1 to 64 characters.
MORVID_EXPORT bool IsSafeWysbh(const QString& wysbh);

// ---------------------------------------------------------------------------------------------
// The client of the HTTP component.
class THttpClientInvoker {
public:
    // The component is started (initialise) for the agent and accounting month of `run`.
    THttpClientInvoker(const QString& configXml, const QString& moduleFile, const QString& progId, bool initialise,
        const TRunState& run);
    ~THttpClientInvoker();
    THttpClientInvoker(const THttpClientInvoker&) = delete;
    THttpClientInvoker& operator=(const THttpClientInvoker&) = delete;

    // Posts the envelope (GBK bytes). A failure inside the component, an exception included,
    // gives a transport error code, never 0 with an empty answer. Not ready: nothing happens.
    void PostData(const QByteArray& request, QByteArray& answer, int& errorCode);
    void DownLoad(const QString& url, QByteArray& data);
    bool TestConnected(const QString& url);
    void Cancel();

    bool Ready = false;
    QString ConfigXml;
    QString ModuleFile;
    QString ProgId;
    int ErrorCode = 0;
    bool InitDone = false;
    QString LastDetail() const; // the component's transport text of the last failure

private:
    std::unique_ptr<Fabrin> HttpObject;
};

// ---------------------------------------------------------------------------------------------
// The answer-file handlers of the declaration upload: "21" declaration feedback, "22" deduction
// feedback, "30" administrative penalty (by WJLX of BTXX), "WJRYXX" foreigners' change file (by
// the root's first child). Arguments: the exchange object, the file's full path, the document
// text, FFYF of BTXX, the message.
using TSBFKFileHandler = std::function<bool(TComBuisin& com, const QString& filePath,
    const QString& documentText, const QString& ffyf, QString& message)>;
MORVID_EXPORT void RegisterSBFKFileHandler(const QString& kind, TSBFKFileHandler handler);

// ---------------------------------------------------------------------------------------------
// The exchange object: one exchange from the request files to the stored answer, for the run it
// is made with (its agent and months; never the host's globals).
class MORVID_EXPORT TComBuisin {
public:
    TComBuisin(int actionCode, const QString& wysbh, const TRunState& run);
    ~TComBuisin(); // deletes the request and answer files this exchange left in TempPath
    TComBuisin(const TComBuisin&) = delete;
    TComBuisin& operator=(const TComBuisin&) = delete;

    // The run the exchange works in. A back-entry upload switches its accounting month per package
    // while it builds them.
    TRunState Run;
    std::unique_ptr<THttpClientInvoker> HttpClient;
    QString ConfigXml;
    int StartError = 0;
    QByteArray RequestText; // the envelope, GBK
    QByteArray ResponseBytes; // the answer of the last post, as it came (GBK)
    TADOQuery Query;
    QStringList AttrList;
    QStringList RequestFiles;
    QStringList ResponseFiles;
    int ActionCode = 0;
    int ResponseCode = 9999;
    QString TempPath; // sub-application folder + "Temp/", private to the user (0700)
    QString WYSBH;
    QString QQID;
    QString ZYXX;

    // ---- life cycle and helpers
    bool BuildCOMCfgXML();
    void WriteNetParamToGSIni();
    // An address that has a scheme ("http://", "https://", ...) stays as it is; any other gets
    // "http://" in front.
    static QString FormatServerIP(const QString& address);
    bool TestConnected(const QString& url);
    // Whether the receiving server (HTTP/URL of the settings) answers; false with the clerk's
    // message of an upload that could not reach it.
    bool ServerReachable(QString& message);
    void Cancel();
    static QString WaitMsg(const QString& text, int& counter);
    static QString EndMsg(const QString& text);

    // ---- envelope and answer
    // False (with the reason) when a listed request file cannot be read.
    bool BuildHttpRequest(QString* error = nullptr);
    QString RequestFileName();
    void BuildXMLAttrNode(pugi::xml_node& element);
    static QString ResponseStr(const QByteArray& answer);
    // Posts RequestText; keeps the answer in ResponseBytes. Returns the error code (0 = posted).
    int PostRequest();
    bool PhraseHttpResponse(bool& authorityError, QString& message, bool resetOnNoResult);
    bool PhraseSBHeadFile(bool& authorityError, QString& errorCode, QString& message);
    // Lists the answer's FILE elements (one pass over its bytes, nothing of it copied); false
    // with 1004029 for a cut answer.
    bool ScanAnswerFiles(QString& message);
    QString AnswerFileName(qsizetype index) const;
    QByteArray AnswerFileContent(qsizetype index) const;
    qsizetype answerFileCount() const { return answerFiles_.size(); }
    // The clerk's text of a component or start error code: its numbered message of the working
    // folder's AppComs/ErrMsgList.xml. A component code (1003001-1003010) that file does not know
    // takes the text the message file of this build gives it.
    static QString ErrorText(int code);

    // ---- declaration upload (6012)
    bool UpLoadSBSJ(QString& message);
    bool BuildSBQQ(QString& message);
    bool DealWithSBFKXX(QString& message);

    // ---- declaration files
    QString SBFileName(int kind);
    // Fills AttrList with the header attributes (empty optional values left out).
    void BuildSBWJHead(const QString& wjlx, const QString& wysbh = QString(),
        const QString& czytfse = QString(), const QString& clientVersion = QString(),
        const QString& sblx = QString(), const QString& sbcs = QString());
    bool BuildSBWJ_Kjywrxxb_New(QString& message);
    bool BuildSBWJ_Nsrxxb_New(const QString& wysbh, QString& message);
    bool BuildSBWJ_Kjsdsbgb_New(const QString& wysbh, QString& message);
    bool BuildSBWJ_Xsgzrsd(const QString& wysbh, QString& message);
    bool BuildSBWJ_Wjryjbxx_New(const QString& wysbh, QString& message);
    // The declaration file of a category (1 agent, 2 taxpayers, 3 withholding report, 20
    // foreigners, 22 restricted shares) through its writer; another category has no file of its
    // own and answers true with nothing written.
    bool BuildCategoryFile(int category, const QString& wysbh, QString& message);

    // ---- declaration state
    // Back to undeclared: sbzb (sbbz 0, sbfk 0, no slxh) and sbfb (sbzt 0) in one transaction;
    // false, with nothing changed, when either fails.
    bool UpdateSbbz();
    // The same in sbzb for every declaration number of WYSBH (one a line), all or none.
    bool UpdateMultiMonthsSbbz();
    // sbzt of the declaration's sbfb rows; false when the statement fails.
    bool UpdateSbfb(const QString& wysbh, int state);
    bool checkNeedUnlock(int errorCode);
    void ModifyLbid(QStringList& lines);
    // sblx and sbcs of the declaration's sbzb rows (the last row read wins); unchanged when none.
    void getSblxSbcs(const QString& wysbh, QString& type, QString& count);
    // Whether the declaration's sbzb row has that type and count (false for -1 or no row).
    bool CheckFkLxCs(const QString& agent, const QString& wysbh, int type, int count);
    bool IsSBFKCG(const QString& agent, const QString& wysbh); // sbfk 3
    // Deletes the declaration's payment details still to pay (states 0 and 2; paid lines stay as
    // the record of the payment), and for type 0 also its notices, penalty papers and overdue
    // details. Failures are ignored.
    void UpdateJKMXXX(const QString& wysbh, int type);
    // The unified-login switch USETYDL of SysConfig.dat ("1" on), read afresh at every call.
    static bool checkUseTydl();

    // ---- feedback (6022)
    bool DownLoadFKXX(QString& message);
    bool BuildHQFKQQ(QString& message);
    QString GetSBFKMD5(const QString& wysbh);
    bool DealWithHQFKXX(QString& message);
    // One saved feedback file through the handler of its kind; the handler's text is added.
    bool SaveHQFKXX(const QString& filePath, QString& message);
    bool DealWithSBFKWJ(const QString& filePath, const QString& fileText, const QString& ffyf, QString& message);
    bool DealWithKKFKWJ(const QString& filePath, const QString& fileText, const QString& ffyf, QString& message);
    QString ParseKkfkXX(const QString& fileText);
    bool ParseKkfkSkje(const QString& fileText, const QString& month, double& due, double& paid,
        QStringList* amounts);
    void UpdateSBFBKKXX(const QString& wysbh, const QStringList& amounts);
    bool SaveJKMX(const QString& filePath, const QString& fileText, const QString& month, QString& message);
    bool DealWithXZCFWJ(const QString& filePath, const QString& fileText, const QString& month, QString& message);
    bool ImportWJNSR(const QString& filePath, QString& message);
    bool SaveSBMD5(const QString& wysbh, const QString& digest);
    // Set by a feedback handler: the main page is told to reload once the feedback is committed.
    bool RefreshMainAfterCommit = false;
    // The answer's head carried the authority's error block (the operation failed on it).
    bool AuthorityRefused = false;
    // Posts the main page's reload when a handler asked for it (call after the commit).
    void NotifyMainAfterCommit();
    // The exchange's operation-log line ("局端交互信息：请求ID【…】，处理结果【…】") with its final
    // message. HttpCom writes it after the operation unless a store wrote it in its transaction
    // (ComLogged).
    void WriteComLog(const QString& message);
    bool ComLogged = false;
    // The second half of every download: the prepared request posted and the answer handled by
    // `deal` inside one transaction, with the progress texts of each step. True when the answer
    // was stored (the message is the handler's, or the final one when the steps give `done`);
    // false with the final message of the failure. With `done` the exchange's log line is
    // written with the final message inside that transaction, so that what the answer stored
    // and its line are kept together or not at all.
    struct TStoreSteps {
        QString postFailed;     // first line of the message when the post fails
        QString processing;     // progress text while the answer is handled
        QString saveFailed;     // the message when the commit fails
        QString processFailed;  // progress text of a failure
        QString failed;         // first line of the message of a failure
        bool keepRefusal = false; // an authority refusal keeps what its handler wrote (a reset state)
        QString done {};        // first line of the final message of a success (EndMsg)
    };
    bool PostAndStore(const TStoreSteps& steps, const std::function<bool(QString&)>& deal, QString& message);
    // The answer of a download read and checked (PhraseHttpResponse); an authority refusal is a
    // failure with the authority's text and sets AuthorityRefused (a reset the parser made stays).
    bool TakeAnswer(QString& message);

    // ---- corrections and self-checks as the feedback calls them
    bool HBZCMXData(const QString& wysbh);
    bool ClearBakData(const QString& wysbh);
    bool HBXZHZBData(const QString& wysbh);
    bool ClearZcBackupData(const QString& wysbh);
    bool CancleZcHb(const QString& wysbh, QString& message);
    bool DealXzZcSBZF(const QString& agent, const QString& fromMonth, const QString& toMonth,
        const QString& wysbh, int type, int cbbz, QString& message, int count);

    // ---- configuration documents (6021) and agent data (6002)
    bool DownLoadGXLBXX(QString& message);
    bool BuildXzGxlbxxQQ(QString& message);
    bool BuildPzxxxQQ(pugi::xml_node& parent, const QString& typeId, QString& message);
    bool DealWithGXLBFKXX(QString& message);
    bool SaveGXLBFKXX(const QString& filePath, const QString& listText, QString& message);
    bool GetPzx(const QString& typeId, const QString& listText, QString& digest, QDateTime& time,
        QString& message);
    void GetPzbMD5(const QString& typeId, QString& digest);
    bool SavePzbMD5(const QString& typeId, const QString& digest);
    bool Update_GXBZ(QString& message);
    bool DownLoadKJYWRJCXX(QString& message);
    bool BuildXzkjywrjcxxQQ(QString& message);
    bool DealWithKjywrFKXX(QString& message);
    bool SaveKjywrxx(const QString& filePath, QString& message);

    // ---- unified login (6030)
    bool DownLoadTYDLXX(const QString& extra, QString& message);
    bool BuildTYDLQQ(const QString& extra, QString& message);
    bool DealWithTYDLFKXX(QString& message);
    bool parseTydlFkZipToList(const QString& partFile, QString& message, QStringList& files);
    bool DoDealTYDLFKXXKjywrxx(const QString& partFile, QString& message);
    bool DoDealTYDLFKXXPzbxx(const QString& partFile, QString& message);
    bool DoDealTYDLFKXXSbfkxx(const QString& partFile, QString& message);

    // ---- declaration password (6028, 6029)
    bool CheckSBMM(QString& message);
    bool UpdateSBMM(QString& message);
    bool BuildSBMMYZQQ(const QString& first, const QString& second);
    bool DealWithSSBMMFKXX(QString& code, QString& text);

    // ---- notices (6004), tax-office certificates (6001), user certificates (6011)
    bool DownLoadGGXX(QString& message);
    bool BuildGgxxQQ(QString& message);
    bool DealWithGGFKXX(QString& message);
    bool DownLoadJDZSXX(QString& message);
    bool BuildHqjdzsQQ();
    bool DealWithJDZSFKXX(QString& message);
    bool UpLoadYhzs(QString& message);
    bool BuildScyhzsQQ(QString& message);
    bool DealWithScyhzsFKXX(QString& message);

    // ---- penalty decisions (6025), late fees (6026), payment (6027): f_Penalty.cpp, f_TaxPay.cpp
    bool DownLoadCFJDS(QString& message);
    bool BuildHQCFJDSQQ(QString& message);
    bool DealWithHQCFJDS(QString& message, bool& authorityError);
    bool ModifyJKMXXX(QString& message);
    // The first start (start true) or the last end of the declaration's overdue periods; false
    // with the reason in `error` when the read fails or finds none (nothing is shown).
    bool GetSKSQ(const QString& wysbh, bool start, QString& period, QString& error);
    bool UpdateXzcfwsCLZT(QString& message);
    bool DownLoadZNJ(QString& message);
    bool BuildHQZNJQQ(QString& message);
    bool DealWithHQZNJ(QString& message);
    bool UpLoadSKJN(QString& message);
    bool BuildSKJNQQ(QString& message);
    bool DealWithSKJN(QString& message);
    // The payment deadline (JKQX of the stored declaration feedback); empty when there is none.
    void GetJkqx(const QString& agent, const QString& wysbh, QString& deadline);

    // Saves a request document under a new request file name (after `namePrefix`) as the only
    // request file and builds the envelope. False with the reason.
    bool SaveRequestDocument(const pugi::xml_document& doc, QString& message, const QString& namePrefix = QString());

    // Moves TempPath to a folder of this exchange's own under Temp/, removed with the object.
    void UseOwnFolder();

    // A file of TempPath that this exchange wrote and deletes at its end.
    void OwnTempFile(const QString& bareName);

private:
    QSet<QString> ownedTempFiles_;
    QList<TAnswerSpan> answerFiles_;
    std::unique_ptr<QTemporaryDir> ownFolder_;
};

// ---------------------------------------------------------------------------------------------
// The row selects of the withholding-report and restricted-share files for a database type
// (0 desktop, 1 MSDE, 2 SQL Server, 3 Oracle, 4 MySQL): the declaration's rows (:agent, :wysbh),
// months descending, the rows of one month in the order they were stored.
MORVID_EXPORT QString KjsdsbgbRowsSQL(int dbType);
MORVID_EXPORT QString XsgzrsdbRowsSQL(int dbType);

// ---------------------------------------------------------------------------------------------
// Housing-fund cap of the withholding report (document 1016 of the agent).
struct TZfgjjLimit {
    double Value = 0;
    bool Valid = false; // false when the document, a value or the rate could not be had
};
MORVID_EXPORT TZfgjjLimit GetZfgjjLimit(
    const QString& agent, const QString& month, bool yearMode, const QString& year);
MORVID_EXPORT double GetZhcsPeriodValue(
    const pugi::xml_node& root, const QString& name, const QString& month, bool* ok = nullptr);
MORVID_EXPORT double GetZhcsNodeValue(const pugi::xml_node& root, const QString& name);
// The deductible housing fund of a row: items 0101 and 0103 capped by the monthly cap, 0106 by
// the yearly cap, the others unchanged.
MORVID_EXPORT QString LimitZfgjj(const QString& item, const QString& housingFund, double monthCap, double yearCap);
// The same with the housing fund already read as a number.
QString LimitZfgjj(const QString& item, const QString& housingFund, double housingFundValue, double monthCap,
    double yearCap);
// Whether the row's housing fund is capped at all (items 0101, 0103, 0106 with a fund above 0).
MORVID_EXPORT bool ZfgjjNeedsCap(const QString& item, double housingFund);

// ---------------------------------------------------------------------------------------------
// Answer files as received: the text of an XML file's bytes by its own declaration (a byte-order
// mark, or encoding="UTF-8" in the declaration: UTF-8; otherwise GBK/GB18030).
MORVID_EXPORT QString DecodeXmlBytes(const QByteArray& bytes);
// Reads and parses an answer file. False (document empty) when the file cannot be read or is
// not well-formed XML; `text` then holds what could be read.
MORVID_EXPORT bool LoadXmlFile(const QString& path, QString& text, pugi::xml_document& doc);
// The bytes of a document as the authority's files are written: the GBK declaration, then
// `afterDeclaration`, then the document without formatting, in GBK.
MORVID_EXPORT QByteArray GbkXmlBytes(const pugi::xml_document& doc, const char* afterDeclaration = "");
// The date and time of an answer file's text (ISO forms, "yyyyMMddhhmmss", "yyyy-MM-dd");
// invalid when it reads as none.
MORVID_EXPORT QDateTime ReadAnswerDateTime(const QString& text);
// The answer-file handlers of the declaration upload and the feedback download (kinds "21",
// "22", "30" and "WJRYXX") as the running program has them; registered when the library loads.
MORVID_EXPORT void RegisterDefaultSBFKFileHandlers();
