// Housing-fund cap of the withholding report: the local average monthly wage of the
// comprehensive parameters (document 1016) times 3 times the housing-fund rate.
#include "f_HttpInvoker.h"

#include "Dorneth.h"
#include "Morvid.h"
#include "Obrisk.h"
#include "Palvere.h"

#include <pugixml.hpp>

namespace {

bool number(const char* text, double& out)
{
    return TryStrToFloat(QString::fromUtf8(text), out);
}

} // namespace

// Gives 0 both for a missing element and for text that is no number, so a caller cannot tell
// either from a stored 0.
double GetZhcsNodeValue(const pugi::xml_node& root, const QString& name)
{
    const pugi::xml_node n = root.child(name.toUtf8().constData());
    double v = 0;
    if (!n || !number(n.text().get(), v))
        return 0;
    return v;
}

// Takes the value of the first row whose months enclose month (yyyymm). The name must end in
// "_LIST", because the fallback cuts off its last five characters. When ok is given it is set
// afresh at the start, so one flag can serve several calls.
double GetZhcsPeriodValue(const pugi::xml_node& root, const QString& name, const QString& month, bool* ok)
{
    if (ok)
        *ok = true;
    double value = 0;
    const pugi::xml_node list = root.child(name.toUtf8().constData());
    if (list && list.child("ROW")) {
        // An unreadable DEFAULT counts as 0 and leaves ok true, whereas an unreadable VALUE in the
        // matching row sets ok to false.
        if (!number(list.attribute("DEFAULT").value(), value))
            value = 0;
        for (pugi::xml_node e = list.child("ROW"); e; e = e.next_sibling()) {
            if (e.type() != pugi::node_element)
                continue;
            // Six characters cut 20240101 to 202401, so comparing the texts compares months, both
            // ends included. A row without QSRQ is open at its start; a row without ZZRQ matches
            // no month given.
            const QString from = QString::fromUtf8(e.attribute("QSRQ").value()).left(6);
            const QString to = QString::fromUtf8(e.attribute("ZZRQ").value()).left(6);
            if (from <= month && to >= month) {
                double v = 0;
                if (!number(e.attribute("VALUE").value(), v)) {
                    if (ok)
                        *ok = false;
                    return 0;
                }
                return v;
            }
        }
        return value;
    }
    // No list of periods: the single value of the element without the "_LIST" ending.
    const pugi::xml_node single = root.child(name.left(name.size() - 5).toUtf8().constData());
    double v = 0;
    if (!single || !number(single.text().get(), v)) {
        if (ok)
            *ok = false;
        return 0;
    }
    return v;
}

// A wage of 4000 at the rate 0.12 gives 4000 * 3 * 0.12 = 1440 for a month and 17280 for twelve
// such months. The early returns leave before Valid is computed, so look at Valid before using
// Value.
TZfgjjLimit GetZfgjjLimit(const QString& agent, const QString& month, bool yearMode, const QString& year)
{
    TZfgjjLimit cap;
    const QString xml = GetConfigXML(QStringLiteral("1016"), agent);
    if (xml.trimmed().isEmpty())
        return cap;
    const QByteArray utf8 = xml.toUtf8();
    pugi::xml_document doc;
    if (!doc.load_buffer(utf8.constData(), size_t(utf8.size()), pugi::parse_default, pugi::encoding_utf8))
        return cap;
    const pugi::xml_node root = doc.document_element();
    if (!root)
        return cap;
    double rate = 0.12;
    ReadIniValueFloat_Encrypt(gsAppPath + QStringLiteral("SysConfig.dat"),
        gsAppPath + QStringLiteral("Temp/SysConfig.dat"), QStringLiteral("SysConfig"),
        QStringLiteral("ZFGJJSXCS"), 0.12, rate);
    bool ok = true;
    // This lookup runs in year mode too: an unreadable wage ends the work here, and a wage of 0
    // sends both modes to the single DDZGPJGZ value.
    const double v = GetZhcsPeriodValue(root, QStringLiteral("DDZGPJGZ_LIST"), month, &ok);
    if (!ok)
        return cap;
    const double single = GetZhcsNodeValue(root, QStringLiteral("DDZGPJGZ"));
    if (!yearMode) {
        cap.Value = v != 0 ? v * 3 * rate : single * 3 * rate;
    } else if (v != 0) {
        // Adds up twelve caps, one from the wage of each month, so a wage that changes within the
        // year counts from its own month.
        for (int m = 1; m <= 12; ++m) {
            const double wage = GetZhcsPeriodValue(root, QStringLiteral("DDZGPJGZ_LIST"),
                year + QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')), &ok);
            if (!ok)
                return cap;
            cap.Value += wage * 3 * rate;
        }
    } else {
        cap.Value = single * 3 * rate * 12;
    }
    // A cap of nothing is no cap: it would declare every housing fund as 0.
    cap.Valid = cap.Value > 0.005;
    return cap;
}

bool ZfgjjNeedsCap(const QString& item, double housingFund)
{
    return (item == QLatin1String("0101") || item == QLatin1String("0103") || item == QLatin1String("0106"))
        && housingFund > 0;
}

QString LimitZfgjj(const QString& item, const QString& housingFund, double monthCap, double yearCap)
{
    double f = 0;
    if (!TryStrToFloat(housingFund, f))
        f = 0;
    return LimitZfgjj(item, housingFund, f, monthCap, yearCap);
}

// Returns the given text unless f, its parsed value, is above the cap, so the digits stay as
// written: against 1440, "1200.00" comes back as it is and 1500 becomes 1440.
QString LimitZfgjj(const QString& item, const QString& housingFund, double f, double monthCap, double yearCap)
{
    if (item == QLatin1String("0101") || item == QLatin1String("0103"))
        return f > monthCap ? FloatToStr(monthCap) : housingFund;
    if (item == QLatin1String("0106"))
        return f > yearCap ? FloatToStr(yearCap) : housingFund;
    return housingFund;
}
