// Special industries' whole-year wages: the tax-year period, the year's wages, the import's
// question where the year's amounts come from.
#include "c_income_year.h"

#include "IncomeHelpers.h"
#include "IncomeSQL.h"
#include "Palvere.h"
#include "c_consterror.h"
#include "c_income_files.h"
#include "c_income_others.h"
#include "f_BusinFunc.h"

#include <ostream>

namespace {

// The Chinese captions and messages here are UTF-8 bytes. Decoded as Latin-1, each byte would
// become a character of its own, and the caption searches in ImportMapping would no longer match.
QString S(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Splits a blank-separated list of column names; doubled blanks yield no empty name, which would
// otherwise reach the row as a column.
QStringList names(const char* spaced)
{
    return QString::fromLatin1(spaced).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Shared by LoadDeclaredRow, which takes these columns from the declared row, and ReadExemptItems,
// which reads them from the stored one. A name added here must exist as a column in both places.
const char* const kAllowances = "ZFBT HSBT XYF BQF CCBT TQF YYPXF ZNJYF QTFY";

// The constant exists for its initialiser, which registers the class under this name during static
// initialisation.
const bool registered = RegisterIncomeProcess<TIncomeYearProcess>("TIncomeYearProcess");

// The row's period is the tax year of its pay month.
void yearPeriod(TIncomeRow& row)
{
    // Both ends come from the row's own pay month, not from the process's PayMonth, and replace
    // whatever period the row brought along.
    row.SetValue(QStringLiteral("QSRQ"), TIncomeYearProcess::YearFirstDay(row.PayMonth()));
    row.SetValue(QStringLiteral("ZZRQ"), TIncomeYearProcess::YearLastDay(row.PayMonth()));
}

// Before an imported row is computed: the tax year of the header's month, one row per person and
// year, and the year's deductions where the file or the stored wages do not give them.
bool prepareImportedRow(TIncomeYearProcess& p, TIncomeRow& row, QString& message)
{
    // Done before any of the returns below, so that every accepted row carries the tax year's
    // period.
    yearPeriod(row);
    QString month;
    // Only a stored row of another pay month refuses the import. If the year's row was paid in
    // 201103 and the file is for 201106, the message names 201103; a stored row of 201106 lets the
    // row pass.
    if (p.FindYearWage(row, month) && month != row.PayMonth()) {
        message = GetErrMsgByCode(6301102, YMToChnText(month));
        return false;
    }
    QString domicile;
    // A taxpayer who is not found counts as not Chinese here and so gets the WZSFYKCS deduction
    // below.
    const bool chinese = p.Business->FindTSHYGZXJTaxpayer(row.As<TRec_TSHYGZXJ>(), domicile) &&
                         domicile == QLatin1String("0");
    const TBMZDZHCS* params = p.Business->Params.get();
    if (!params) return true;
    const QString fykcbz = QStringLiteral("FYKCBZ"), bzssd = QStringLiteral("BZSSD");
    if (p.ImportAnswer == 2) {
        const TYearWageSums sums = p.LoadYearWageSums(row);
        // The row now holds sums of the stored wages, so the yearly standards below must not
        // replace them.
        if (sums == TYearWageSums::Taken) return true;
        if (sums == TYearWageSums::Failed) {
            // The year's wages could not be read: the row would be taxed on the file's amounts.
            message = S("无法读取该纳税人本年度的工资薪金数据，不能按当前系统中数据合计生成年应发工资总额！") + DBLastError();
            return false;
        }
        // Only Nothing gets this far: there were no wages to sum. The file's own deduction is kept
        // unless it is 0; with a monthly YZSFYKCS of 3500 a 0 becomes 12 * 3500 = 42000.
        if (chinese) {
            if (row.Amount(fykcbz) == 0) {
                row.SetValue(bzssd, 12 * params->BZSSD);
                row.SetValue(fykcbz, 12 * params->YZSFYKCS);
            }
        } else {
            // Unlike the branch above, the non-taxable amount is cleared even when the file gives
            // a deduction.
            row.SetValue(bzssd, 0);
            if (row.Amount(fykcbz) == 0) row.SetValue(fykcbz, 12 * params->WZSFYKCS);
        }
        return true;
    }
    if (p.ImportMapping.isEmpty()) return true;   // an XML file gives its deductions itself
    // With the file's amounts the mapping decides, not the value: a mapped column holding 0 stays
    // 0, and an unmapped one gets twelve months of the standard. The search is for a substring, so
    // a caption with a leading star also matches.
    const bool mapsDeduction = p.ImportMapping.contains(S("费用扣除标准"));
    if (!chinese) {
        row.SetValue(bzssd, 0);
        if (!mapsDeduction) row.SetValue(fykcbz, 12 * params->WZSFYKCS);
    } else {
        // The two columns are decided separately, so a file that maps just the deduction keeps it
        // and still gets 12 * BZSSD.
        if (!p.ImportMapping.contains(S("不征税所得"))) row.SetValue(bzssd, 12 * params->BZSSD);
        if (!mapsDeduction) row.SetValue(fykcbz, 12 * params->YZSFYKCS);
    }
    return true;
}

// The question before the rows: with the year's amounts summed from the stored wages (answer 否)
// the operator confirms that the rows are generated from the database.
QString importQuestion(const TIncomeYearProcess& process, const QString& period)
{
    const QString word = S("特殊行业工资薪金");
    if (process.ImportAnswer == 2)
        return S("系统将按当前数据库中数据自动生成%1的%2数据！").arg(YMToChnText(period), word);
    // The character 0x01 divides the message's two arguments, the period and the kind's words.
    return GetErrMsgByCode(6301093, YMToChnText(period) + QChar(0x01) + word, 1);
}

// The hooks ignore the process they are handed and work on the captured one, so they must not
// outlive it or be given to another object. They read ImportAnswer and ImportMapping when called,
// which is why they can be installed before ImportFile sets these.
TIncomeImportHooks yearImportHooks(TIncomeYearProcess& self)
{
    TIncomeImportHooks hooks;
    hooks.PrepareRow = [&self](TIncomeProcess&, TIncomeRow& row, QString& m) { return prepareImportedRow(self, row, m); };
    hooks.Question = [&self](TIncomeProcess&, const QString& period) { return importQuestion(self, period); };
    return hooks;
}

}  // namespace

TIncomeYearProcess::TIncomeYearProcess(const TIncomeKindDesc& kind, const QString& agentCode,
                                       const QString& payMonth, const QString& periodMonth, const TRunState& run)
    : TIncomeProcess(kind, agentCode, payMonth, periodMonth, run)
{
    // Binding to this object inside its constructor is fine because the hooks are only stored
    // here, not called.
    ImportHooks = yearImportHooks(*this);
}

// FindYearWage compares both ends of the stored period for equality. A change to this rule or to
// YearLastDay would therefore miss rows stored under the former period.
TDateTime TIncomeYearProcess::YearFirstDay(const QString& month)
{
    return TIncomeBusiness::GetTaxYearStart(month);
}

TDateTime TIncomeYearProcess::YearLastDay(const QString& month)
{
    return TIncomeBusiness::GetTaxYearEnd(month);
}

void TIncomeYearProcess::InitRow(TIncomeRow& row)
{
    // The base class goes first, so that the year's period and the zeros below stand over whatever
    // it sets.
    TIncomeProcess::InitRow(row);
    row.SetValue(QStringLiteral("QSRQ"), YearFirstDay(PayMonth));
    row.SetValue(QStringLiteral("ZZRQ"), YearLastDay(PayMonth));
    row.SetValue(QStringLiteral("BZSSD"), 0);
    row.SetValue(QStringLiteral("FYKCBZ"), 0);
    row.As<TRec_TSHYGZXJ>().QNBZ = 0;
}

TRowResult TIncomeYearProcess::InsertRow(const TIncomeRow& row, bool recompute, QString* error)
{
    // The period and ZCYF are set on a copy; the caller's row does not show them after the insert.
    TIncomeRow stored = row;
    yearPeriod(stored);
    stored.SetValue(QStringLiteral("ZCYF"), WorkMonth);
    return TIncomeProcess::InsertRow(stored, recompute, error);
}

bool TIncomeYearProcess::LoadDeclaredRow(TIncomeRow& row)
{
    if (!Rules.Holds(row)) return false;
    TIncomeRow declared = Rules.NewRow();
    bool ran = false;
    // The ran flag is not evaluated: whatever the reason for a false here, the caller just learns
    // that no declared row was taken over.
    if (!ReadDeclaredIncomeRow(*this, row, declared, ran)) return false;
    const QStringList columns =
        names("KJYWRBM GH XM ZZLX ZZHM SDXM FFYF QSRQ ZZRQ YFGZZE YLBX YLOBX SYBX ZFGJJ QTMSSD MSXMHJ BZSSD FYKCBZ "
              "ZYKCJZE YYNSSDE SL SSKCS NYNSE JMSE YJSE CBBZ GXBZ") +
        names(kAllowances);
    // NYNSE is the tax the difference starts from, and YJSE and JMSE are taken off it. By the
    // header's formula, NYNSE 1000, CBYNSE 600, YJSE 100 and JMSE 50 leave SJYNSE 250.
    TakeDeclaredIncomeRow(row, declared, columns, QStringLiteral("NYNSE"), names("YJSE JMSE"));
    return true;
}

// Settles where the year's amounts come from, then hands over to the base import, whose hooks call
// importQuestion and prepareImportedRow. ImportMapping and ImportAnswer must be set before that
// call because both functions depend on them.
TIncomeImportResult TIncomeYearProcess::ImportFile(const QString& fileName, TRec_Btxx& header, int mode,
                                                   const QString& mapping, QStringList& messages, QString& message,
                                                   QString& period, bool showList)
{
    // For XML the mapping is emptied whatever the caller passed, since prepareImportedRow takes an
    // empty mapping as the sign of an XML file.
    ImportMapping = mode == fmXml ? QString() : mapping;
    // Reset on each import, so that the answer of an earlier run on this object does not carry
    // over.
    ImportAnswer = 1;
    if (!HasFullWageYear()) {
        const int answer = ConfirmMsgBoxB(S("当前系统中,没有整年的工资薪金数据,是否以本次导入文件中数据作为年应发工资总额？\r\n"
                                            "选择是,则以导入文件中数据作为年应发工资总额；\r\n"
                                            "选择否,则以当前系统中数据合计作为年应发工资总额；\r\n"
                                            "选择取消,则中止导入。"));
        // 2 is 否 and 1 is 是; anything else counts as 取消 and stops before the base import starts.
        if (answer == 2) {
            ImportAnswer = 2;
        } else if (answer != 1) {
            message = GetErrMsgByCode(6301030);
            messages << GetErrMsgByCode(6301094);
            return TIncomeImportResult::Stopped;
        }
    }
    return TIncomeProcess::ImportFile(fileName, header, mode, mapping, messages, message, period, showList);
}

// The year is derived from the row's pay month, so the result does not depend on the row's period
// columns. A failed query gives the same false as no row, with month left empty.
bool TIncomeYearProcess::FindYearWage(const TIncomeRow& row, QString& month)
{
    month.clear();
    TADOQuery q;
    if (!ExecIncomeSQL(QStringLiteral("select ffyf from TSHYGZXJB where kjywrbm = :a and zzlx = :l and zzhm = :h "
                                      "and cbbz = :c and ") +
                           IncomeDateColumn(QStringLiteral("qsrq")) + QStringLiteral(" = :s and ") +
                           IncomeDateColumn(QStringLiteral("zzrq")) + QStringLiteral(" = :e"),
                       q, true,
                       TDBParams{{QStringLiteral("a"), row.AgentCode()},
                                 {QStringLiteral("l"), row.IdType()},
                                 {QStringLiteral("h"), row.IdNumber()},
                                 {QStringLiteral("c"), RunFlag},
                                 {QStringLiteral("s"), IncomeDayValue(YearFirstDay(row.PayMonth()))},
                                 {QStringLiteral("e"), IncomeDayValue(YearLastDay(row.PayMonth()))}}) ||
        q.IsEmpty())
        return false;
    q.First();
    month = q.AsString(QStringLiteral("ffyf"));
    return true;
}

bool TIncomeYearProcess::IsForeignTaxpayer(const QString& zzlx, const QString& zzhm)
{
    bool number = false;
    // The type is bound as a number, so a text such as 身份证 is answered false without a query.
    const int type = zzlx.trimmed().toInt(&number);
    if (!number) return false;
    TADOQuery q;
    if (!ExecIncomeSQL(QStringLiteral("select gj, sfyzs from NSRJCXXZB where kjywrbm = :a and sfgy=1 and nsrzt=0 "
                                      "and scbz = 0 and drbz = 1 and zzlx = :l and zzhm = :h"),
                       q, true,
                       TDBParams{{QStringLiteral("a"), AgentCode}, {QStringLiteral("l"), type},
                                 {QStringLiteral("h"), zzhm}}) ||
        q.IsEmpty())
        return false;
    q.First();
    // Both conditions are needed to be domestic: a Chinese national whose sfyzs is not 1 is
    // foreign here, and so is another national whose sfyzs is 1.
    return !(q.AsString(QStringLiteral("gj")) == Business->ChinaCode() &&
             q.AsString(QStringLiteral("sfyzs")) == QLatin1String("1"));
}

bool TIncomeYearProcess::HasTaxpayerFullWageYear(TIncomeRow& row)
{
    // Guards the access to the typed record below, which needs a row of this kind.
    if (!Rules.Holds(row)) return false;
    return Business->HasTaxpayerFullWageYear(row.As<TRec_TSHYGZXJ>());
}

bool TIncomeYearProcess::HasFullWageYear()
{
    // The two tables are asked separately and one complete year is enough; months are not added up
    // across them.
    const bool regular = Business->HasFullWageYear(0);
    const bool foreign = Business->HasFullWageYear(1);
    return regular || foreign;
}

bool TIncomeYearProcess::HasMonthRows()
{
    TADOQuery q;
    return ExecIncomeSQL(QStringLiteral("select 1 from TSHYGZXJB where kjywrbm = :a and ffyf = :m and cbbz = :c limit 1"),
                         q, true,
                         TDBParams{{QStringLiteral("a"), AgentCode}, {QStringLiteral("m"), PayMonth},
                                   {QStringLiteral("c"), RunFlag}}) &&
           !q.IsEmpty();
}

TYearWageSums TIncomeYearProcess::LoadYearWageSums(TIncomeRow& row)
{
    // Translates the numeric result of the wage rules; any code other than 0 and 1 counts as
    // Nothing.
    switch (Rules.LoadWages(*Business, row)) {
    case 0: return TYearWageSums::Taken;
    case 1: return TYearWageSums::Failed;
    default: return TYearWageSums::Nothing;
    }
}

std::ostream& operator<<(std::ostream& os, TYearWageSums s)
{
    switch (s) {
    case TYearWageSums::Taken: return os << "Taken";
    case TYearWageSums::Failed: return os << "Failed";
    case TYearWageSums::Nothing: return os << "Nothing";
    }
    // Reached only by a value outside the enumeration: 7 prints as TYearWageSums(7).
    return os << "TYearWageSums(" << static_cast<int>(s) << ")";
}

void TIncomeYearProcess::ReadExemptItems(TIncomeRow& row)
{
    TADOQuery q;
    const QString sql = QStringLiteral("select ") + ExpandTableColumns(Table()) + QStringLiteral(" from ") + Table() +
                        RowKeyCondition();
    TDBParams p = RowKeyParams(row);
    // The last key parameter is the mode. It is replaced by this process's RunFlag, so the stored
    // row is sought in the process's mode even if the row carries another. This relies on the mode
    // staying last in the key.
    p.last().Value = RunFlag;
    if (!ExecIncomeSQL(sql, q, true, p) || q.IsEmpty()) return;
    q.First();
    for (const QString& c : names(kAllowances)) row.SetValue(c, q.FieldByName(c).AsFloat());
}
