// The authority's answers: any answer text given to the exchange object that sent a request.
// The first byte chooses the exchange (declaration feedback or upload; or the late fees, the
// multi-month results or the multi-month upload, whose answers are then stored in a transaction
// rolled back afterwards) and whether an answer without result resets the declaration; the rest
// is the answer as it comes off the wire.
#include "ExchangeWorld.h"
#include "f_MultiMonths.h"

#include <QFileInfo>

using wexofuzz::kAgent;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    wexofuzz::setUpExchangeWorld();
    // A payable row the late fees can be charged on.
    QString err;
    DBExecScript(QStringLiteral("INSERT INTO JKMXXX (WYSBH, SBBH, ZSXM_DM, ZSPM_DM, SKSSQ_S, SKSSQ_Z, SDYF, KJYWRBM, SJYNSE, "
                                "BCJNJE, SKSX, JKZT, ZNTS) VALUES ('W1', 'BW1', '05', '0101', '20231201', '20231231', "
                                "'202312', 'A0001', 100, 100, '10', 0, 0);"
                                // a declaration sent for the multi-month answers to settle
                                "INSERT INTO sbzb (kjywrbm, wysbh, sbyf, sbbz, sbfk, kkfk, sblx, sbcs) VALUES "
                                "('A0001', 'W1', '202401', 1, 0, 0, 0, 1);"),
                 err);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    // One exchange object of each kind for the whole run: making one writes the settings file.
    static TComBuisin feedback(caDownLoadFKXX, QStringLiteral("W1"), TRunState::Current());
    static TComBuisin upload(caUpLoadSBSJ, QStringLiteral("W1"), TRunState::Current());
    static TComBuisin lateFees(caDownLoadZNJ, QString(), TRunState::Current());
    static TComBuisin monthResults(caDownLoadMultiMonthsFk, QStringLiteral("W1"), TRunState::Current());
    static TComBuisin monthUpload(caUpLoadMultiMonthsSBSJ, QStringLiteral("W1"), TRunState::Current());
    const int stored = (data[0] >> 2) & 3;   // 0 none, 1 late fees, 2 multi-month results, 3 multi-month upload
    const bool fees = stored == 1;
    TComBuisin& com = stored == 1 ? lateFees : stored == 2 ? monthResults : stored == 3 ? monthUpload
                    : (data[0] & 1) ? upload : feedback;
    const bool reset = data[0] & 2;
    if (com.StartError != 0) wexofuzz::fail("the exchange object did not start", __FILE__, __LINE__);
    com.RequestText = ToGBK(QStringLiteral("<SENDER>%1</SENDER><ACTION_CODE>%2</ACTION_CODE><RESERVED></RESERVED>"
                                           "<WYSBH>W1</WYSBH>")
                                .arg(kAgent)
                                .arg(com.ActionCode));
    com.ResponseBytes = wexofuzz::bytes(data + 1, size - 1);
    com.ResponseFiles.clear();
    com.QQID.clear();
    com.ZYXX.clear();
    com.ResponseCode = 9999;
    bool authorityError = false;
    QString message;
    if (stored >= 2) {
        // the multi-month answers read themselves
        TDBTransaction tran;
        if (!tran.Started()) wexofuzz::fail("no transaction", __FILE__, __LINE__);
        if (stored == 2)
            DealWithMultiMonthsFKXX(com, message);
        else
            DealWithMultiMonthsSBFKXX(com, message);
        tran.Rollback();
        FUZZ_CHECK(DBTranLevel() == 0);
    } else if (com.PhraseHttpResponse(authorityError, message, reset)) {
        for (const QString& f : std::as_const(com.ResponseFiles)) {
            FUZZ_CHECK(IsSafeBareFileName(f));
            FUZZ_CHECK(QFileInfo(com.TempPath + f).absolutePath() == QDir(com.TempPath).absolutePath());
        }
        if (fees) {
            TDBTransaction tran;
            if (!tran.Started()) wexofuzz::fail("no transaction", __FILE__, __LINE__);
            com.DealWithHQZNJ(message);
            // Whatever the answer said, no stored amount leaves the range of its column.
            TADOQuery q;
            if (!ExecADOQuery(QStringLiteral("SELECT COUNT(*) AS n FROM JKMXXX WHERE ABS(BCJNJE) >= 1e15 OR ABS(SJYNSE) >= 1e15"),
                              q, true))
                wexofuzz::fail(qPrintable(DBLastError()), __FILE__, __LINE__);
            FUZZ_CHECK(q.AsString(QStringLiteral("n")) == QLatin1String("0"));
            tran.Rollback();
            FUZZ_CHECK(DBTranLevel() == 0);
        }
    }
    // the answer's files go, so that the next input starts from an empty folder
    QDir temp(com.TempPath);
    for (const QString& f : temp.entryList(QDir::Files | QDir::Hidden)) temp.remove(f);
    return 0;
}
