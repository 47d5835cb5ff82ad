// Several-months bonus of persons without domicile: the row's defaults and the import's checks.
#include "c_income_foreignprize.h"

#include "IncomeHelpers.h"
#include "Palvere.h"
#include "c_consterror.h"
#include "c_income_files.h"
#include "f_BusinFunc.h"

namespace {

// The constant exists for its initialiser, which registers the class under this name while the
// module's statics are set up.
const bool registered = RegisterIncomeProcess<TIncomeForeignPrizeProcess>("TIncomeForeignPrizeProcess");

// A row read from a file belongs to the file's pay month: its period must be that month; an XML
// row must name its country.
bool prepareImportedRow(TIncomeForeignPrizeProcess& process, TIncomeRow& row, QString& message)
{
    // The first six characters of the start date are its month: a row starting on 1 March 2012
    // gives 201203 and passes only with pay month 201203.
    if (DateToYMDStr(row.PeriodStart()).left(6) != row.PayMonth()) {
        message = GetErrMsgByCode(6301098, row.PayMonth());
        return false;
    }
    if (process.ImportMode() == fmXml && row.Value(QStringLiteral("GJ")).toString().trimmed().isEmpty()) {
        message = GetErrMsgByCode(6301095);
        return false;
    }
    return true;
}

TIncomeImportHooks foreignPrizeImportHooks(TIncomeForeignPrizeProcess& self)
{
    TIncomeImportHooks h;
    // The hook's process argument has the base type, while the check takes the derived one, so the
    // lambda uses the captured object; the hooks must not outlive it.
    h.PrepareRow = [&self](TIncomeProcess&, TIncomeRow& row, QString& m) { return prepareImportedRow(self, row, m); };
    return h;
}

}  // namespace

TIncomeForeignPrizeProcess::TIncomeForeignPrizeProcess(const TIncomeKindDesc& kind, const QString& agentCode,
                                                       const QString& payMonth, const QString& periodMonth, const TRunState& run)
    : TIncomeProcess(kind, agentCode, payMonth, periodMonth, run)
{
    ImportHooks = foreignPrizeImportHooks(*this);
}

void TIncomeForeignPrizeProcess::InitRow(TIncomeRow& row)
{
    // The country is read before the family's defaults and put back after them, so it survives
    // whatever they set.
    const QVariant gj = row.Value(QStringLiteral("GJ"));
    TIncomeProcess::InitRow(row);
    row.SetValue(QStringLiteral("GJ"), gj);
    row.SetValue(QStringLiteral("GH"), QString());
    row.SetValue(QStringLiteral("XM"), QString());
    row.SetValue(QStringLiteral("ZZHM"), QString());
    const QString foreign = Business->IdTypes ? Business->IdTypes->ForeignBM : QString();
    // Without a dictionary, or with an empty code in it, the type falls back to 99.
    row.SetValue(QStringLiteral("ZZLX"), foreign.isEmpty() ? 99 : foreign.toInt());
    row.SetValue(QStringLiteral("JNTS"), 1);
}

TIncomeImportResult TIncomeForeignPrizeProcess::ImportFile(const QString& fileName, TRec_Btxx& header, int mode,
                                                           const QString& mapping, QStringList& messages,
                                                           QString& message, QString& period, bool showList)
{
    importMode_ = mode;
    TIncomeImportResult r = TIncomeImportResult::Stopped;
    try {
        r = TIncomeProcess::ImportFile(fileName, header, mode, mapping, messages, message, period, showList);
    } catch (...) {
        // The mode returns to -1 on both ways out, so an import that throws does not leave
        // ImportMode reporting a run that has ended.
        importMode_ = -1;
        throw;
    }
    importMode_ = -1;
    return r;
}
