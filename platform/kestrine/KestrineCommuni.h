#pragma once
// The communication-configuration interface between the host and the system: the host keeps one
// object per connection of a sub-application and hands them to the system in its communication
// bag (GetComConfigVO; the tax server's entry is "GRSDSFSJSCOMMUNICATION"). The host creates and
// fills them; the system only reads them. The business package re-exports this interface with
// its own implementation (f_CommunicationConfig.h).
#include "kestrine_export.h"
#include "f_DataVO.h"

#include <QList>
#include <QString>
#include <QVariant>

struct TCommuniServer {
    QString Address;
    qint32 Port = 0;
    QString Path;
};
using TArrayCommuniSever = QList<TCommuniServer*>;

// Abstract: the order of the virtual operations belongs to the interface with the host.
class KESTRINE_EXPORT TCommuniConfig : public TObject {
public:
    ~TCommuniConfig() override;   // out of line: the type information lives in this library
    virtual QString GetName() const = 0;
    virtual void SetName(const QString& v) = 0;
    virtual QString GetDescribe() const = 0;
    virtual void SetDescribe(const QString& v) = 0;
    virtual qint32 GetServerType() const = 0;
    virtual void SetServerType(qint32 v) = 0;
    virtual qint32 GetTimeOut() const = 0;
    virtual void SetTimeOut(qint32 v) = 0;
    virtual qint32 GetCommunType() const = 0;
    virtual void SetCommunType(qint32 v) = 0;
    virtual qint32 GetCompressType() const = 0;
    virtual void SetCompressType(qint32 v) = 0;
    virtual QString GetCompressComponent() const = 0;
    virtual void SetCompressComponent(const QString& v) = 0;
    virtual qint32 GetCryptType() const = 0;
    virtual void SetCryptType(qint32 v) = 0;
    virtual QString GetCryptComponent() const = 0;
    virtual void SetCryptComponent(const QString& v) = 0;
    virtual qint32 GetSSLEnable() const = 0;
    virtual void SetSSLEnable(qint32 v) = 0;
    virtual QString GetSSLMethod() const = 0;
    virtual void SetSSLMethod(const QString& v) = 0;
    virtual qint32 GetSSLVerifyPeer() const = 0;
    virtual void SetSSLVerifyPeer(qint32 v) = 0;
    virtual qint32 GetSSLFailIFNOPeerCert() const = 0;
    virtual void SetSSLFailIFNOPeerCert(qint32 v) = 0;
    virtual qint32 GetSSLVerifyClientOnce() const = 0;
    virtual void SetSSLVerifyClientOnce(qint32 v) = 0;
    virtual qint32 GetSSLCertDepth() const = 0;
    virtual void SetSSLCertDepth(qint32 v) = 0;
    virtual int GetServerCount() const = 0;
    // The server at a 0-based index; nullptr for an index outside the list.
    virtual TCommuniServer* GetServers(int index) const = 0;
    // Appends the server; the object owns it from then on.
    virtual void AddServer(TCommuniServer* server) = 0;
    // Extension parameters by name (names compared without regard to case); a missing name
    // gives QVariant(0), as the bag does.
    virtual QVariant GetExtendParam(const QString& name) const = 0;
    virtual void SetExtendParam(const QString& name, const QVariant& value) = 0;
};
