// The tax formula document (configuration document 1002): loading any document, then the
// look-ups of the tax rules over it.
#include "FuzzSupport.h"
#include "Vashel.h"

#include <limits>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A refused document ends the input. The look-ups below take no document argument, so they
    // work on what this call loaded.
    if (!Get_Xml_Jsgs_Pchar_Ready(wexofuzz::bytes(data, size))) return 0;
    static const char* const items[] = {"0101", "010201", "0103", "0106", "0401"};
    // Zero, half a cent, a negative, a huge value and NaN probe the edges of the arithmetic. With
    // 3 months and 5 items, the 7 amounts make 105 computations per accepted document.
    static const double amounts[] = {0, 0.005, 4500, 80000.5, -3, 1e15, std::numeric_limits<double>::quiet_NaN()};
    static const QString months[] = {QStringLiteral("201108"), QStringLiteral("201109"), QStringLiteral("000000")};
    for (const QString& month : months) {
        for (const char* item : items) {
            QString answer;
            get_jsgs_sl(month, QString::fromLatin1(item), answer);
            for (double amount : amounts) {
                VashelResult r;
                QString reason;
                Vashel_Compute(month, QString::fromLatin1(item), QStringLiteral("1"), amount,
                               QStringLiteral("jnzfgzze,1000/gzxjze,3000/jnts,10/dyts,30"), r, reason);
            }
        }
    }
    // Get_YouSe is passed no month, so one is set before it. Its results are not checked.
    set_jsgs_sdyf(QStringLiteral("201109"));
    QString r5, r6, r7, r8, r9, r10;
    Get_YouSe(QStringLiteral("0106"), QStringLiteral("19"), QStringLiteral("12000"), QString(), r5, r6, r7, r8, r9, r10);
    return 0;
}
