// The authority's answers: any answer text given to the exchange object that sent a request.
// The first byte chooses the exchange (declaration feedback or upload) and whether an answer
// without result resets the declaration; the rest is the answer as it comes off the wire.
#include "ExchangeWorld.h"

#include <QFileInfo>

using wexofuzz::kAgent;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    wexofuzz::setUpExchangeWorld();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    // One exchange object of each kind for the whole run: making one writes the settings file.
    static TComBuisin feedback(caDownLoadFKXX, QStringLiteral("W1"));
    static TComBuisin upload(caUpLoadSBSJ, QStringLiteral("W1"));
    TComBuisin& com = (data[0] & 1) ? upload : feedback;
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
    if (com.PhraseHttpResponse(authorityError, message, reset)) {
        for (const QString& f : std::as_const(com.ResponseFiles)) {
            FUZZ_CHECK(IsSafeBareFileName(f));
            FUZZ_CHECK(QFileInfo(com.TempPath + f).absolutePath() == QDir(com.TempPath).absolutePath());
        }
    }
    // the answer's files go, so that the next input starts from an empty folder
    QDir temp(com.TempPath);
    for (const QString& f : temp.entryList(QDir::Files | QDir::Hidden)) temp.remove(f);
    return 0;
}
