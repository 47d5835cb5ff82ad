#pragma once
// TCrypt: a settings value stored encrypted (tagged "(*)") turned back into plain text. The
// values are written by the system's string encryption (Cyrrel), so that is what decrypts them.
#include <QString>

class TCrypt {
public:
    // Plain text, or empty when the text cannot be decrypted.
    QString Decrypt(const QString& text) const;
};

QString DecryptSettingValue(const QString& text);
