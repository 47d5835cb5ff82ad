// Verification codes of data-file names.
#include "f_BusinFunc.h"

#include "f_SysUnit.h"

namespace {

// Takes data-file names apart and computes or reads the short codes in them. bareName drops the
// folder, baseName drops everything from the first dot, and part picks one of the pieces between
// underscores, counted from 0. The code calculation and the layout checks all work on those
// pieces, so they depend on the text of the name and do not open the file.
QString bareName(const QString& fileName)
{
    QString n = fileName;
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return n.section(QLatin1Char('/'), -1);
}

// The name without folder, cut at its first ".".
QString baseName(const QString& fileName)
{
    // The folder goes first, so a dot in a folder name does not cut the name: "C:\v1.2\a_b.c.dat"
    // gives "a_b".
    const QString n = bareName(fileName);
    const int dot = n.indexOf(QLatin1Char('.'));
    return dot < 0 ? n : n.left(dot);
}

QString part(const QString& fileName, int index)
{
    return GetCol(baseName(fileName), index, QLatin1Char('_'));
}

QString identifyingPart(const QString& fileName, int mode)
{
    // Mode 1 takes the second piece, every other mode the first.
    return part(fileName, mode == 1 ? 1 : 0);
}

// The system's checksum of the identifying part and the time-stamp part, as one digit.
int checksumDigit(const QString& a, const QString& b)
{
    static const int kMap[10] = {7, 3, 9, 1, 5, 0, 8, 2, 6, 4};
    // Characters are weighted by position, so swapping two usually changes the digit. For a = "A"
    // (65) and b = "1" (49) the sum is 1 * 65 + 7 * 49 * 3 = 1094, whose last digit 4 maps to 5.
    // The unsigned sum wraps on overflow instead of failing.
    quint32 sum = 0;
    for (int i = 0; i < a.size(); ++i)
        sum += quint32(i + 1) * a.at(i).unicode();
    for (int i = 0; i < b.size(); ++i)
        sum += quint32(i + 7) * b.at(i).unicode() * 3u;
    return kMap[sum % 10];
}

}  // namespace

int getVerfifyCode(const QString& fileName, int mode, bool nameIsComplete)
{
    // A complete name ends its third piece with two characters that are not part of the
    // calculation; of a 19-character piece the first 17 are used. With nameIsComplete false the
    // piece is taken whole.
    QString b = part(fileName, 2);
    if (nameIsComplete)
        b.chop(2);
    return checksumDigit(identifyingPart(fileName, mode), b);
}

bool IsCrypt(const QString& fileName, int& kind, int unused)
{
    (void)unused;
    // The kind is the next-to-last of 19 characters. `kind` keeps its old value when the result is
    // false.
    const QString p = part(fileName, 2);
    if (p.size() != 19 || !p.at(17).isDigit())
        return false;
    kind = p.at(17).digitValue();
    return true;
}

bool IsCrypt4(const QString& fileName, QString& type, int unused)
{
    (void)unused;
    const QString p = part(fileName, 3);
    if (p.size() != 8)
        return false;
    // Characters 4 to 7 of the eight are the type: "ABC1234X" gives "1234".
    type = p.mid(3, 4);
    return true;
}

bool hasModifiedVerifyCode(const QString& fileName, int mode)
{
    (void)fileName;
    (void)mode;
    return false;   // only the layout of a name is checked
}

namespace {
bool verifyLayout(const QString& fileName, int mode, int separators, int lastPart, int lastLength)
{
    // The dot is looked for in the bare name because baseName has already cut it off.
    return bareName(fileName).contains(QLatin1Char('.')) && baseName(fileName).count(QLatin1Char('_')) == separators
        && !identifyingPart(fileName, mode).isEmpty() && part(fileName, lastPart).size() == lastLength
        && !hasModifiedVerifyCode(fileName, mode);
}
}  // namespace

bool VerifyEncryptedFileName(const QString& fileName, int mode)
{
    int kind = 0;
    return IsCrypt(fileName, kind) && verifyLayout(fileName, mode, 2, 2, 19);
}

bool VerifyEncryptedFileName4(const QString& fileName, int mode)
{
    QString type;
    return IsCrypt4(fileName, type) && verifyLayout(fileName, mode, 3, 3, 8);
}
