/*
 * Keeps the servers and the named extra values of one communication configuration, and frees both
 * in its destructor.
 */
#include "f_CommunicationConfig.h"

TCommuniConfigImpl::TCommuniConfigImpl() : extend_(new TDataVO) {}

TCommuniConfigImpl::~TCommuniConfigImpl()
{
    qDeleteAll(servers_);
    servers_.clear();
    delete extend_;
}

// An index out of range gives null, so callers must check.
TCommuniServer* TCommuniConfigImpl::GetServers(int index) const
{
    return index >= 0 && index < servers_.size() ? servers_.at(index) : nullptr;
}

// The configuration owns the server from here on; null is ignored.
void TCommuniConfigImpl::AddServer(TCommuniServer* server)
{
    if (server)
        servers_.append(server);
}

QVariant TCommuniConfigImpl::GetExtendParam(const QString& name) const
{
    return extend_->getVariantParameter(name);
}

void TCommuniConfigImpl::SetExtendParam(const QString& name, const QVariant& value)
{
    extend_->setVariantParameter(name, value);
}
