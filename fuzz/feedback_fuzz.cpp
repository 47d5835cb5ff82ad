// The feedback files of the exchange as they arrive from the authority: the first byte chooses
// the reader (a feedback file by its kind: declaration, deduction, penalty, foreigners' changes;
// the payment details of a deduction feedback; the late-fee and decision lists of a deduction
// file), the rest is the file's bytes. Each input runs in a transaction that is rolled back, so
// that the next one starts from the same database; before the rollback every amount the input
// stored lies within its column's range.
#include "ExchangeWorld.h"
#include "StoredAmounts.h"

#include "f_Currency.h"

using wexofuzz::checkStoredAmounts;

namespace {


}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    wexofuzz::setUpExchangeWorld();
    QString err;
    // a declaration the files can name
    DBExecScript(QStringLiteral("INSERT INTO sbzb (kjywrbm, wysbh, sbyf, sbbz, sbfk, kkfk, sblx, sbcs) VALUES "
                                "('A0001', 'W1', '202401', 1, 3, 0, 0, 1);"
                                "INSERT INTO sbfb (kjywrbm, wysbh, sdyf, sbzt, ynse, sjse) VALUES "
                                "('A0001', 'W1', '202401', 2, 0, 0), ('A0001', 'W1', '202312', 2, 0, 0);"),
                 err);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    static TComBuisin com(caDownLoadFKXX, QStringLiteral("W1"), TRunState::Current());
    const QString path = wexofuzz::writeInput(QStringLiteral("FK_W1.xml"), data + 1, size - 1);
    const QString text = DecodeXmlBytes(wexofuzz::bytes(data + 1, size - 1));
    TDBTransaction tran;
    if (!tran.Started()) wexofuzz::fail("no transaction", __FILE__, __LINE__);
    QString message;
    switch (data[0] % 4) {
    case 0: com.SaveHQFKXX(path, message); break;
    case 1: com.SaveJKMX(path, text, QStringLiteral("202401"), message); break;
    case 2: com.DealWithXZCFWJ(path, text, QStringLiteral("202401"), message); break;
    default: {
        double due = 0, paid = 0;
        QStringList amounts;
        com.ParseKkfkXX(text);
        com.ParseKkfkSkje(text, QStringLiteral("202401"), due, paid, &amounts);
        FUZZ_CHECK(amountcheck::InColumnRange(due) && amountcheck::InColumnRange(paid));
        break;
    }
    }
    checkStoredAmounts(QStringLiteral("fkb"), {QStringLiteral("ynse"), QStringLiteral("sjse")}, false,
                       QStringLiteral(" WHERE fklb = 1"));
    checkStoredAmounts(QStringLiteral("sbfb"), {QStringLiteral("ynse"), QStringLiteral("sjse")}, false);
    checkStoredAmounts(QStringLiteral("JKMXXX"),
                       {QStringLiteral("SJYNSE"), QStringLiteral("SJYJSE"), QStringLiteral("DQJKJE"), QStringLiteral("BCJNJE")},
                       true);
    tran.Rollback();
    FUZZ_CHECK(DBTranLevel() == 0);
    return 0;
}
