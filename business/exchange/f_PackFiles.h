#pragma once
// Declaration packages: the files of one declaration zipped into one package (Pundle) and the
// package sealed, either with the installation's file key (Skarn, crypt code "0004") or with the
// agent's certificate (Ulveth, when media packages use the certificate: MDclrUseExPKI).
//
// One routine serves every caller that hands in or uploads packages: the multi-month upload, the
// media declaration export and the media multi-month runs.
#include "morvid_export.h"
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

// How a package is sealed.
struct TPackSeal {
    bool UseCertificate = false; // seal with the certificate of PKIType (Ulveth), else with Skarn
    QString PKIType;             // certificate type handed to InitCa (e.g. "0007")
    QString AgentCode;           // the agent whose package it is (CaPacketEncrypt)
    intptr_t AppHandle = 0;      // the application's window handle (InitCa)
    bool ZipOnly = false;        // no seal at all (the outer package of a media multi-month run)
};

// The seal of the agent's package: certificate when giMDclrUseExPKI is set (type gsPKIType), else
// Skarn; the handle is the host's application handle.
MORVID_EXPORT TPackSeal CurrentPackSeal(const QString& agent);
// A plain zip (ZipOnly).
MORVID_EXPORT TPackSeal ZipOnlyPackSeal(const QString& agent);
// The Skarn seal alone (the network multi-month upload always seals with the file key).
MORVID_EXPORT TPackSeal FileKeyPackSeal(const QString& agent);

// The certificate part of a media package name: gsPKIType when the seal uses the certificate,
// else "0004".
MORVID_EXPORT QString PackSealCode(const TPackSeal& seal);

// Zips `files` (full paths; each stored under its bare name) into `packagePath`, replacing an
// older file there, and seals the package. The archive is made and sealed under a stage name in
// the working folder's Temp/ and the sealed package then put under `packagePath` in one rename:
// a clear archive never lies under the package's name, not even when the process is killed
// half-way. The package is readable by the operator alone (mode 0600). True only when the
// package is written and sealed (ZipOnly: written). On any failure nothing is left at
// `packagePath` (neither a clear zip nor a half-sealed one) nor in Temp/, and `message` holds
// the reason:
//   zip failed                   -> numbered message 6402003
//   Skarn seal failed            -> numbered message 6402001
//   certificate refused / failed -> "加密目标文件出错！"
//   package not writable there   -> numbered message 6402003
// With `deleteSources` the listed files are deleted afterwards whatever the outcome.
// An empty list is refused (6402003) and writes nothing. Safe on a worker thread (touches no
// widget); a certificate seal runs InitCa, CaPacketEncrypt and FinalCa under one lock.
MORVID_EXPORT bool PackAndSealFiles(const QStringList& files, const QString& packagePath, const TPackSeal& seal,
    QString& message, bool deleteSources = true);

// Opens a package sealed with the file key again into `zipPath` (tests and the media import);
// true on success. A certificate-sealed package needs the certificate's key (Ulveth).
MORVID_EXPORT bool OpenFileKeyPackage(const QString& packagePath, const QString& zipPath);

// Test hook: the next seal (on any thread) fails as if the cipher had refused it.
MORVID_EXPORT void PackFailNextSealForTest();
// Test hook: runs when the clear archive is written and not yet sealed (empty: none).
MORVID_EXPORT void PackOnZippedForTest(std::function<void()> hook);
