/*
 * Decrypts a stored setting through DecryptStr after trimming it; blank input and failed
 * decryption both give empty text.
 */
#include "f_Crypt.h"

#include "Cyrrel.h"

QString TCrypt::Decrypt(const QString& text) const
{
    if (text.trimmed().isEmpty())
        return {};
    QString plain;
    return DecryptStr(text.trimmed(), plain) ? plain : QString();
}

QString DecryptSettingValue(const QString& text)
{
    TCrypt c;
    return c.Decrypt(text);
}
