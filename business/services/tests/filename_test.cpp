/*
 * Pins down how file names made of "_"-separated fields are read and accepted. IsCrypt and
 * IsCrypt4 extract a kind or type from the last field, while the Verify functions judge the whole
 * layout under a mode. getVerfifyCode works out a single digit from a name, and must give the same
 * one whether or not the name already carries its two closing digits.
 */
#include "f_BusinFunc.h"

#include <gtest/gtest.h>

TEST(FileNames, LayoutsKindsAndVerification)
{
    const QString stamp = QStringLiteral("20111201123045123");   // 17 characters
    // The last field is the 17-character stamp plus two more, the first being the kind: "27" gives
    // kind 2. IsCrypt is the looser check, since a name without "." or with a third "_" still
    // yields its kind but fails verification.
    const struct {
        QString name;
        int mode;
        bool isCrypt;
        int kind;
        bool verified;
    } cases[] = {
        {"SB_A001_" + stamp + "27.zip", 1, true, 2, true},
        {"/x/y.d/SB_A001_" + stamp + "27.zip", 1, true, 2, true},       // folder left out
        {"C:\\in\\SB_A001_" + stamp + "27.zip", 0, true, 2, true},
        {"_A001_" + stamp + "27.zip", 0, true, 2, false},                // empty first field, mode 0
        {"_A001_" + stamp + "27.zip", 1, true, 2, true},
        {"SB_A001_" + stamp + "2.zip", 1, false, 0, false},             // 18 characters
        {"SB_A001_" + stamp + "27", 1, true, 2, false},                 // no "."
        {"SB_A001_" + stamp + "27_x.zip", 1, true, 2, false},           // three "_"
        {"SB_A001_" + stamp + "x7.zip", 1, false, 0, false},            // kind not a digit
    };
    for (const auto& c : cases) {
        int kind = -1;
        EXPECT_EQ(IsCrypt(c.name, kind), c.isCrypt) << c.name.toStdString();
        // The kind is compared only for recognised names; the 0 in the other rows is never
        // checked.
        if (c.isCrypt) {
            EXPECT_EQ(kind, c.kind) << c.name.toStdString();
        }
        EXPECT_EQ(VerifyEncryptedFileName(c.name, c.mode), c.verified) << c.name.toStdString();
    }
}

TEST(FileNames, FourPartLayout)
{
    QString type;
    EXPECT_TRUE(IsCrypt4("ZIP_A001_X_12300045.zip", type));
    // In 12300045 the type is the four characters before the last one.
    EXPECT_EQ(type, QStringLiteral("0004"));
    EXPECT_TRUE(VerifyEncryptedFileName4("ZIP_A001_X_12300045.zip", 1));
    EXPECT_FALSE(VerifyEncryptedFileName4("ZIP_A001_X_Y_12300045.zip", 1));   // four "_"
    EXPECT_FALSE(VerifyEncryptedFileName4("ZIP_A001_X_1230004.zip", 1));
    EXPECT_FALSE(IsCrypt4("ZIP_A001_X_1230004.zip", type));
}

TEST(FileNames, VerificationDigitIsStableAndDependsOnBothParts)
{
    const QString base = QStringLiteral("SB_A001_20111201123045123");
    // The last argument tells whether the name already ends in kind and digit.
    const int d = getVerfifyCode(base + ".zip", 1, false);
    ASSERT_GE(d, 0);
    ASSERT_LE(d, 9);
    // The complete name (kind and digit appended) gives the same digit.
    EXPECT_EQ(getVerfifyCode(base + "2" + QString::number(d) + ".zip", 1, true), d);
    // Writers and checkers agree whatever the folder; the identifying part matters.
    EXPECT_EQ(getVerfifyCode("/tmp/" + base + ".zip", 1, false), d);
    // A single digit can coincide for different names, and A001 itself is among A000 to A019, so
    // one difference is enough.
    int differing = 0;
    for (int i = 0; i < 20; ++i)
        differing += getVerfifyCode(QStringLiteral("SB_A%1_20111201123045123.zip").arg(i, 3, 10, QLatin1Char('0')), 1, false) != d;
    EXPECT_GT(differing, 0);
    EXPECT_FALSE(hasModifiedVerifyCode(base + "29.zip", 1));
}
