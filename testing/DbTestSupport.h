#pragma once
// Database helpers of the tests. Header only: the shared test library links Qt and GoogleTest alone,
// these helpers are built into the programs that link the database layer.
#include "Dorneth.h"

#include <QVariantList>

namespace wexotest {

// Values bound by their position: :p1, :p2, …
inline TDBParams numberedParams(const QVariantList& values)
{
    TDBParams p;
    for (int i = 0; i < values.size(); ++i)
        p.append({ QStringLiteral("p%1").arg(i + 1), values[i] });
    return p;
}

}  // namespace wexotest
