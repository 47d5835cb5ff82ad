#include "CodeLookup.h"

#include "c_bmzd_mgr.h"

#include "Palvere.h"

#include <mutex>
#include <stdexcept>
#include <type_traits>

namespace {
TCodeResolver& resolver()
{
    static TCodeResolver r;
    return r;
}

// The shared dictionary of a kind, created and published when nobody has made it yet (a rules
// object publishes its agent's when it is made; without one, the dictionary of a document is the
// run's agent's).
template <class D>
std::shared_ptr<D> dictionary(std::shared_ptr<D>& global)
{
    static std::mutex m;
    std::lock_guard<std::mutex> lock(m);
    if (!global) {
        if constexpr (std::is_constructible_v<D, QString>) global = std::make_shared<D>(TRunState::Current().Agent);
        else global = std::make_shared<D>();
    }
    return global;
}

// A dictionary whose document could not be read answers nothing: every name would look
// unknown, so its reason (naming the document) is raised to the caller instead.
template <class D>
std::shared_ptr<D> readable(std::shared_ptr<D> d)
{
    if (!d->IsValid()) throw std::runtime_error(d->LastError().toStdString());
    return d;
}

QString dictionaryLookup(TCodeKind kind, const QString& name)
{
    switch (kind) {
    case TCodeKind::IdType: return readable(dictionary(BMZDZZLX))->GetBM_SupportHZ(name);
    case TCodeKind::IncomeItem: return readable(dictionary(BMZDSDXM))->GetBM_SupportMC(name);
    case TCodeKind::Country: return readable(dictionary(BMZDGJDQ))->GetBM(name);
    case TCodeKind::Formula: return readable(dictionary(BMZDSYGS))->GetJCToBM(name);
    case TCodeKind::Currency: return readable(dictionary(BMZDBIZH))->GetJCToBM_SupportJC(name);
    }
    return QString();
}
}  // namespace

QString LookupCode(TCodeKind kind, const QString& name)
{
    if (resolver()) return resolver()(kind, name);
    return dictionaryLookup(kind, name);
}

QString AcceptedCodes(TCodeKind kind)
{
    if (kind != TCodeKind::IdType) return QString();
    return QStringLiteral("可填写") + dictionary(BMZDZZLX)->AcceptedText();
}

void SetCodeResolver(TCodeResolver r) { resolver() = std::move(r); }
