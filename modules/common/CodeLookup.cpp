#include "CodeLookup.h"

#include "c_bmzd_mgr.h"

#include <mutex>

namespace {
TCodeResolver& resolver()
{
    static TCodeResolver r;
    return r;
}

// The shared dictionary of a kind, created and published when nobody has made it yet.
template <class D>
std::shared_ptr<D> dictionary(std::shared_ptr<D>& global)
{
    static std::mutex m;
    std::lock_guard<std::mutex> lock(m);
    if (!global) global = std::make_shared<D>();
    return global;
}

QString dictionaryLookup(TCodeKind kind, const QString& name)
{
    switch (kind) {
    case TCodeKind::IdType: return dictionary(BMZDZZLX)->GetBM_SupportHZ(name);
    case TCodeKind::IncomeItem: return dictionary(BMZDSDXM)->GetBM_SupportMC(name);
    case TCodeKind::Country: return dictionary(BMZDGJDQ)->GetBM(name);
    case TCodeKind::Formula: return dictionary(BMZDSYGS)->GetJCToBM(name);
    case TCodeKind::Currency: return dictionary(BMZDBIZH)->GetJCToBM_SupportJC(name);
    }
    return QString();
}
}  // namespace

QString LookupCode(TCodeKind kind, const QString& name)
{
    if (resolver()) return resolver()(kind, name);
    return dictionaryLookup(kind, name);
}

void SetCodeResolver(TCodeResolver r) { resolver() = std::move(r); }
