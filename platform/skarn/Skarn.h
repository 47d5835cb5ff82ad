#pragma once
// Skarn: the system's file encryption. Files are sealed with AES-256-GCM (authenticated: a file
// that was altered, cut short or sealed with another key is refused, never half-decrypted).
//
// The file key belongs to the installation: SkarnFileKey() reads it from the key file
// (SkarnKeyFilePath()), which gets a fresh random key (mode 0600) on first use. Pass that text
// wherever a call below takes `key`. Files sealed before with the built-in key every
// installation used to share still open with the installation key, and are sealed again with it.
#include "skarn_export.h"
#include <QByteArray>
#include <QString>
#include <QStringList>

// The installation's file key (the text of the key file; created at random on first use).
SKARN_EXPORT QString SkarnFileKey();
// Where the key file lives: $WEXO_SKARN_KEY_FILE when set, else "<user config folder>/wexo/skarn.key".
QString SkarnKeyFilePath();
// Points the key file somewhere else for the rest of the run (empty: back to the default place).
SKARN_EXPORT void SkarnSetKeyFilePath(const QString& path);

// Encrypts `source` into `target` with `key` (source and target may be the same file; the target
// is replaced atomically). `mode` is carried for the callers (they pass 1) and has no effect.
// Returns 0 on success, a non-zero code on failure (1 source unreadable, 2 target not written,
// 3 cipher failure).
SKARN_EXPORT int CommonEncryptFile(const QString& source, const QString& target, const QString& key, int mode = 1);

// Decrypts `source` into `target` (they may be the same file). `mode` is carried (callers pass 0).
// True on success; false when the source is missing, not one of our sealed files, altered, or
// sealed with another key, or when the target cannot be written (then the target is untouched).
// A source sealed with a key that `key` replaced (SkarnOlderKeys) opens too, and is sealed again
// with `key` in its place.
SKARN_EXPORT bool CommonDecryptFile(const QString& source, const QString& target, const QString& key, int mode = 0);

// In-memory forms: no clear copy ever touches the disk. CommonDecryptFileToBytes opens and
// re-seals a source sealed with an older key as CommonDecryptFile does.
SKARN_EXPORT bool CommonDecryptFileToBytes(const QString& source, const QString& key, QByteArray& plain);
SKARN_EXPORT bool CommonEncryptBytesToFile(const QByteArray& plain, const QString& target, const QString& key);
SKARN_EXPORT bool SkarnEncryptBytes(const QByteArray& plain, const QString& key, QByteArray& sealed);
SKARN_EXPORT bool SkarnDecryptBytes(const QByteArray& sealed, const QString& key, QByteArray& plain);
// SkarnDecryptBytes with `key`, then with each key `key` replaced; `usedOlder` (when given) tells
// whether an older key opened it, so that the caller seals the value again.
SKARN_EXPORT bool SkarnDecryptBytesWithOlderKeys(const QByteArray& sealed, const QString& key, QByteArray& plain,
                                    bool* usedOlder = nullptr);

// The key text kept in a key file: its trimmed content. A missing or empty file, or one that
// still holds `builtInKey` (the key every installation used to share), gets a fresh random key:
// the file is written whole (mode 0600, parents made, a new folder 0700) and put in place by an
// atomic link or rename under a lock of its folder, so that processes starting at once agree on
// one key. `builtInKey` is then remembered as an older key of the result (SkarnOlderKeys). When
// no key file can be written at all, the text is empty and SkarnKeyError says why: the ciphers
// seal nothing with the empty key (a secret is never stored under a key every installation
// knows), and values sealed with `builtInKey` still open with it. Used for every key file of the
// system's ciphers.
SKARN_EXPORT QString SkarnReadKeyFile(const QString& path, const QString& builtInKey);
// Why the last key file read could not be kept ("本机密钥文件无法保存（目录：…，原因：…）…"), or
// empty when it could.
SKARN_EXPORT QString SkarnKeyError();

// The keys that an installation key replaced, in the order to try them (empty for any other
// text). The ciphers try them, read only, when the installation key does not open a value.
SKARN_EXPORT QStringList SkarnOlderKeys(const QString& key);
// Adds a key that `key` replaced (a key file found at an older place, for example).
SKARN_EXPORT void SkarnAddOlderKey(const QString& key, const QString& older);
