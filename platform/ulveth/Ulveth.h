#pragma once
// Ulveth: packages sealed with a certificate. The settings name one PEM certificate per
// certificate type; a package sealed with it is CMS enveloped data (AES-256, DER) that only the
// holder of the certificate's private key opens.
//
// Settings: key "CertFile_" + type of section "PKI" of the system configuration file
// (gsSysConfigFile), e.g. CertFile_0007=certs/agent.pem; a relative path is taken below the
// working folder (gsAppPath).
#include "ulveth_export.h"
#include <QByteArray>
#include <QString>

#include <cstdint>

// The certificate file the settings name for the type (full path; empty when none is named).
ULVETH_EXPORT QString UlvethCertificateFile(const QString& pkiType);

// Loads the certificate of the type for the sealing calls that follow. False, with nothing
// loaded, when the settings name none or the file is missing, unreadable or not a PEM
// certificate. `appHandle` is carried for the callers (the window a prompt would belong to).
ULVETH_EXPORT bool InitCa(intptr_t appHandle, const QString& pkiType);

// Seals `source` for the loaded certificate and writes the result to `target` (they may be the
// same file; the target is replaced atomically, and on failure left as it was). `agentCode` is
// carried for the callers. False when InitCa did not run, the source cannot be read, the
// certificate cannot seal, or the target cannot be written.
ULVETH_EXPORT bool CaPacketEncrypt(const QString& agentCode, const QString& source, const QString& target);

// Frees what InitCa loaded. Safe to call more than once.
ULVETH_EXPORT void FinalCa();

// Opens a sealed package with the private key and certificate of the recipient (PEM files).
ULVETH_EXPORT bool CaPacketDecrypt(const QString& source, const QString& keyFile, const QString& certFile, QByteArray& plain);

// The reason of the last failure ("" after a success).
ULVETH_EXPORT QString UlvethLastError();
