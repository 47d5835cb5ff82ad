/*
 * Stores communication settings behind the TCommuniConfig interface. The setters of the plain
 * settings replace a member and the getters hand it back, with no checks and no effect of one
 * setting on another, so they may be set in any order. The servers and the extra values are held
 * through pointers that the object owns and deletes at its end.
 */
#pragma once
// The communication-configuration objects that the host keeps per sub-application and hands to
// the system in its communication bag (entry "GRSDSFSJSCOMMUNICATION"). The interface itself is
// the host framework's (KestrineCommuni.h), so that host and system share it without either
// depending on the other; this unit adds the plain implementation.
#include "morvid_export.h"
#include "KestrineCommuni.h"

class MORVID_EXPORT TCommuniConfigImpl : public TCommuniConfig {
public:
    TCommuniConfigImpl();
    // Overrides a virtual destructor, so deleting the object through a TCommuniConfig pointer
    // frees the servers and extra values as well.
    ~TCommuniConfigImpl() override;
    // Copying is ruled out because the members are owning pointers: two copies would delete the
    // same servers and the same extend_.
    TCommuniConfigImpl(const TCommuniConfigImpl&) = delete;
    TCommuniConfigImpl& operator=(const TCommuniConfigImpl&) = delete;

    QString GetName() const override { return name_; }
    void SetName(const QString& v) override { name_ = v; }
    QString GetDescribe() const override { return describe_; }
    void SetDescribe(const QString& v) override { describe_ = v; }
    qint32 GetServerType() const override { return serverType_; }
    void SetServerType(qint32 v) override { serverType_ = v; }
    qint32 GetTimeOut() const override { return timeOut_; }
    void SetTimeOut(qint32 v) override { timeOut_ = v; }
    qint32 GetCommunType() const override { return communType_; }
    void SetCommunType(qint32 v) override { communType_ = v; }
    qint32 GetCompressType() const override { return compressType_; }
    void SetCompressType(qint32 v) override { compressType_ = v; }
    QString GetCompressComponent() const override { return compressComponent_; }
    void SetCompressComponent(const QString& v) override { compressComponent_ = v; }
    qint32 GetCryptType() const override { return cryptType_; }
    void SetCryptType(qint32 v) override { cryptType_ = v; }
    QString GetCryptComponent() const override { return cryptComponent_; }
    void SetCryptComponent(const QString& v) override { cryptComponent_ = v; }
    qint32 GetSSLEnable() const override { return sslEnable_; }
    void SetSSLEnable(qint32 v) override { sslEnable_ = v; }
    QString GetSSLMethod() const override { return sslMethod_; }
    void SetSSLMethod(const QString& v) override { sslMethod_ = v; }
    qint32 GetSSLVerifyPeer() const override { return sslVerifyPeer_; }
    void SetSSLVerifyPeer(qint32 v) override { sslVerifyPeer_ = v; }
    qint32 GetSSLFailIFNOPeerCert() const override { return sslFailNoPeerCert_; }
    void SetSSLFailIFNOPeerCert(qint32 v) override { sslFailNoPeerCert_ = v; }
    qint32 GetSSLVerifyClientOnce() const override { return sslVerifyClientOnce_; }
    void SetSSLVerifyClientOnce(qint32 v) override { sslVerifyClientOnce_ = v; }
    qint32 GetSSLCertDepth() const override { return sslCertDepth_; }
    void SetSSLCertDepth(qint32 v) override { sslCertDepth_ = v; }
    // Valid indexes for GetServers run from 0 to this count less one.
    int GetServerCount() const override { return int(servers_.size()); }
    // The pointer is lent: it stays owned by the configuration and dies with it.
    TCommuniServer* GetServers(int index) const override;
    // Pass an object made with new, once only. Duplicates are not detected, and a server added
    // twice would be deleted twice.
    void AddServer(TCommuniServer* server) override;
    QVariant GetExtendParam(const QString& name) const override;
    void SetExtendParam(const QString& name, const QVariant& value) override;

private:
    QString name_, describe_, compressComponent_, cryptComponent_, sslMethod_;
    // Numbers start at 0 and texts empty, so a setting that was never made looks the same as one
    // set to 0.
    qint32 serverType_ = 0, timeOut_ = 0, communType_ = 0, compressType_ = 0, cryptType_ = 0;
    qint32 sslEnable_ = 0, sslVerifyPeer_ = 0, sslFailNoPeerCert_ = 0, sslVerifyClientOnce_ = 0,
           sslCertDepth_ = 0;
    // Owned, in the order added. Nothing removes a single server, so an index keeps its meaning
    // for the life of the object.
    TArrayCommuniSever servers_;
    TDataVO* extend_ = nullptr;   // owned
};
