#pragma once
// Cyrrel: the system's string encryption, for settings values tagged "(*)" (proxy password, ...)
// and anything else that must not be stored in the clear. AES-256-GCM, so a cipher text that was
// altered or made with another key is refused. The cipher text is printable (Base64, no line
// breaks); a plain text of up to 20 characters gives at most 76 characters.
//
// The key belongs to the installation: CyrrelKey() reads it from the key file
// (CyrrelKeyFilePath()), which gets a fresh random key (mode 0600) on first use, so a value of
// one installation does not open on another. Values encrypted before with the built-in key every
// installation used to share still open; RenewEncryptStr gives their cipher text under the
// installation key for the caller to store.
#include "cyrrel_export.h"
#include <QString>

CYRREL_EXPORT QString CyrrelKey();
// $WEXO_CYRREL_KEY_FILE when set, else "<user config folder>/wexo/cyrrel.key".
QString CyrrelKeyFilePath();
CYRREL_EXPORT void CyrrelSetKeyFilePath(const QString& path);   // empty: back to the default place

// Encrypts a text (its UTF-8 bytes; at most 255 bytes are taken). Empty on failure.
CYRREL_EXPORT QString EncryptStr(const QString& plain);
// Decrypts; false (and `plain` emptied) when the text is not a cipher text of ours, was altered,
// or was made with another key.
CYRREL_EXPORT bool DecryptStr(const QString& cipher, QString& plain);
// The same, returning the plain text, or an empty text when it is refused.
CYRREL_EXPORT QString DecryptStr(const QString& cipher);
// The cipher text under the installation key: `cipher` itself when it already is, a new cipher
// text of the same value when an older key made it, empty when it does not open.
CYRREL_EXPORT QString RenewEncryptStr(const QString& cipher);

// Operator passwords: salted PBKDF2-HMAC-SHA256 hashes ("pbkdf2$<iterations>$<salt>$<hash>",
// Base64 parts). Verification runs in constant time over the hash.
CYRREL_EXPORT QString PasswordHash(const QString& plain);
CYRREL_EXPORT bool PasswordVerify(const QString& plain, const QString& stored);
CYRREL_EXPORT bool IsPasswordHash(const QString& stored);
