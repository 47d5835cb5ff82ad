#pragma once
// Grenwal: encryption of configuration files (the encrypted database configuration and the
// like). AES-256-GCM under a key derived (PBKDF2-HMAC-SHA256, per-file salt) from the key text;
// an altered file or another key is refused.
//
// The key text belongs to the installation: GrenwalKey() reads it from the key file
// (GrenwalKeyFilePath()), kept in the user's configuration folder away from the files it
// protects, which gets a fresh random key (mode 0600) on first use. Files encrypted before with
// the built-in key every installation used to share, or with the key of a key file at the old
// place (GrenwalOldKeyFilePath()), still open with the installation key; callers may pass their
// own key text.
//
// Result codes (0 is success): decrypting 1 no data, 2 check failed (not a file of ours, altered,
// or another key), 3 decryption failed, 4 empty result, 5 error, -1 failure; encrypting 11 no
// data, 12 failed, 13 empty result, 14 result unreadable, 15 error, -11 failure.
#include "grenwal_export.h"
#include <QByteArray>
#include <QString>

GRENWAL_EXPORT QString GrenwalKey();
// $WEXO_GRENWAL_KEY_FILE when set, else "<user config folder>/wexo/grenwal.key".
GRENWAL_EXPORT QString GrenwalKeyFilePath();
// Where the key file lay before: AppComs/Grenwal.key of the working folder. Only read.
QString GrenwalOldKeyFilePath();
GRENWAL_EXPORT void GrenwalSetKeyFilePath(const QString& path);   // empty: back to the default place

// In memory: nothing decrypted is ever written to disk by these. When `key` is an installation
// key (GrenwalKey()), data sealed with a key it replaced opens too; `usedOlderKey` (when given)
// then tells the caller to seal and store the data again.
GRENWAL_EXPORT int GetDecryptCfgData(const QByteArray& cipher, const QString& key, QByteArray& plain, bool* usedOlderKey = nullptr);
// The empty key seals nothing (12): GrenwalKey() is empty when no key file can be kept, and
// SkarnKeyError() then says why.
GRENWAL_EXPORT int GetEncryptCfgData(const QByteArray& plain, const QString& key, QByteArray& cipher);

// File to file. The plain target of GetDecryptCfg is created with mode 0600 (prefer the
// in-memory form); the target is written whole or not at all. A source that opened with an
// older key is sealed again with `key` in its place.
GRENWAL_EXPORT int GetDecryptCfg(const QString& sourceFile, const QString& targetFile, const QString& key);
GRENWAL_EXPORT int GetEncryptCfg(const QString& sourceFile, const QString& targetFile, const QString& key);

// The migration tool's form: the configuration file's whole contents, the key, the decrypted
// text and a second text (emptied). 1 on success, else 0 with the reason in `second`.
GRENWAL_EXPORT int GetDecryptCfg(const QByteArray& contents, const QString& key, QString& decrypted, QString& second);
