#pragma once
// Skarn: the system's file encryption. Files are sealed with AES-256-GCM (authenticated: a file
// that was altered, cut short or sealed with another key is refused, never half-decrypted).
//
// The file key is a setting, not a constant of the code: SkarnFileKey() reads it from the key
// file (SkarnKeyFilePath()), which is created with the system's default key text (mode 0600) on
// first use. Pass that text wherever a call below takes `key`.
#include <QByteArray>
#include <QString>

// The system's file key (the text of the key file; created with the default on first use).
QString SkarnFileKey();
// Where the key file lives: $WEXO_SKARN_KEY_FILE when set, else "<user config folder>/wexo/skarn.key".
QString SkarnKeyFilePath();
// Points the key file somewhere else for the rest of the run (empty: back to the default place).
void SkarnSetKeyFilePath(const QString& path);

// Encrypts `source` into `target` with `key` (source and target may be the same file; the target
// is replaced atomically). `mode` is carried for the callers (they pass 1) and has no effect.
// Returns 0 on success, a non-zero code on failure (1 source unreadable, 2 target not written,
// 3 cipher failure).
int CommonEncryptFile(const QString& source, const QString& target, const QString& key, int mode = 1);

// Decrypts `source` into `target` (they may be the same file). `mode` is carried (callers pass 0).
// True on success; false when the source is missing, not one of our sealed files, altered, or
// sealed with another key, or when the target cannot be written (then the target is untouched).
bool CommonDecryptFile(const QString& source, const QString& target, const QString& key, int mode = 0);

// In-memory forms: no clear copy ever touches the disk.
bool CommonDecryptFileToBytes(const QString& source, const QString& key, QByteArray& plain);
bool CommonEncryptBytesToFile(const QByteArray& plain, const QString& target, const QString& key);
bool SkarnEncryptBytes(const QByteArray& plain, const QString& key, QByteArray& sealed);
bool SkarnDecryptBytes(const QByteArray& sealed, const QString& key, QByteArray& plain);

// The key text kept in a key file: its trimmed content; a missing or empty file is created
// (mode 0600, parents made) with `defaultKey`, which is then returned. Used for every key file
// of the system's ciphers.
QString SkarnReadKeyFile(const QString& path, const QString& defaultKey);
