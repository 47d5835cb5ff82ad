// Month data check and whole-column edits.
#include "c_business_mgr.h"

#include "IncomeHelpers.h"
#include "c_rules_sql.h"
#include "f_MathUtils.h"

using namespace rules;

namespace {

// Gives both operations below the detail table of a kind number. A registered kind description
// decides first, and the fixed list answers only for numbers without one. An unknown number gives
// an empty text, which ApplyColumnEdit turns into a refusal.
QString tableOfKind(int kind)
{
    if (const TIncomeKindDesc* d = IncomeKindByNo(kind)) return d->table;
    switch (kind) {
    case 8: return QStringLiteral("ZCGZXJMXB");
    case 9: return QStringLiteral("WJRYXJMXB");
    case 10: return QStringLiteral("QNYCXSR");
    case 11: return QStringLiteral("WZSGRSYJJB");
    case 12: return QStringLiteral("BFGZB");
    case 13: return QStringLiteral("TSHYGZXJB");
    case 14: return QStringLiteral("GPQQXQSRMXB");
    case 15: return QStringLiteral("NTBCB");
    case 16: return QStringLiteral("JCHTBCB");
    case 17: return QStringLiteral("FGZXJB");
    case 18: return QStringLiteral("QYNJB");
    case 20: return QStringLiteral("TQTXBTB");
    default: return {};
    }
}

}  // namespace

bool TIncomeBusiness::CheckMonthData(int kind, const QString& agentCode, const QString& payMonth,
                                     const QString& periodMonth, bool& blocking, bool& dependents, bool& hasRows)
{
    // All flags start true, so an early return reports the cautious answer. Only the two wage
    // kinds overwrite blocking and dependents; for the other kinds both stay true even when the
    // result is true.
    blocking = dependents = hasRows = true;
    if (payMonth.size() != 6 || periodMonth.size() != 6) return false;
    const TDateTime start = YMFirstDate(periodMonth), end = YMLastDate(periodMonth);
    TADOQuery q;
    // Both period bounds are compared for equality, so a row whose period merely overlaps the
    // asked one is not found. The run's declaration flag is part of the condition, which keeps
    // rows of other modes out of the answer.
    auto has = [&](const QString& table, TDateTime s, TDateTime e, bool withPayMonth) {
        QString sql = QStringLiteral("select 1 from %1 where kjywrbm = :agent and %2 = :s and %3 = :e")
                          .arg(table, DateCol(QStringLiteral("qsrq")), DateCol(QStringLiteral("zzrq")));
        if (withPayMonth) sql += QStringLiteral(" and ffyf = :ffyf");
        sql += QStringLiteral(" and cbbz = :cbbz");
        return Exists(q, sql,
                      {{QStringLiteral("agent"), agentCode}, {QStringLiteral("s"), DateValue(s)},
                       {QStringLiteral("e"), DateValue(e)}, {QStringLiteral("ffyf"), payMonth},
                       {QStringLiteral("cbbz"), Run.CBBZ}});
    };

    if (kind == kindZCGZXJ || kind == kindWJRYXJ) {
        const int year = DateToQt(start).year();
        const bool bonus = has(QStringLiteral("QNYCXSR"), start, end, true);
        const bool backPay = kind == kindZCGZXJ && has(QStringLiteral("BFGZB"), start, end, true);
        // The year row depends on the wages of the whole year, so it is sought under 1 January to
        // 31 December of the period's year and with any pay month.
        const bool special =
            has(QStringLiteral("TSHYGZXJB"), EncodeDate(year, 1, 1), EncodeDate(year, 12, 31), false);
        const bool retire = kind == kindZCGZXJ && has(QStringLiteral("NTBCB"), start, end, true);
        // Annuity rows are matched by pay month alone, because their period may differ from that
        // of the wage row.
        const bool annuity = Exists(q,
            QStringLiteral("select 1 from QYNJB where kjywrbm = :agent and ffyf = :ffyf and cbbz = :cbbz"),
            {{QStringLiteral("agent"), agentCode}, {QStringLiteral("ffyf"), payMonth},
             {QStringLiteral("cbbz"), Run.CBBZ}});
        if (kind == kindZCGZXJ) {
            // Back pay and the year row block the month; bonus, NTBCB and annuity rows are only
            // reported as dependents.
            blocking = backPay || special;
            dependents = bonus || backPay || special || retire || annuity;
        } else {
            blocking = special;
            dependents = bonus || special;
        }
    }

    switch (kind) {
    case 8: case 9: case 10: case 11: case 12: case 15: case 16: case 17: case 18: case 20:
        hasRows = has(tableOfKind(kind), start, end, true);
        return true;
    case 13:
        // Year rows are stored under the bounds of a tax year, so the month is widened to these
        // before the look-up.
        hasRows = has(QStringLiteral("TSHYGZXJB"), GetTaxYearStart(periodMonth), GetTaxYearEnd(periodMonth), true);
        return true;
    default:
        // Kinds without a case, 14 among them, end here with hasRows still true.
        return false;
    }
}

// The new value is written to the row before its range is checked. After a range refusal the row
// therefore already holds the refused value, and oldValue is what the caller needs to put it back.
template <class R>
bool TIncomeBusiness::ApplyColumnEdit(int kind, R& row, const TEditColRec& edit, double& oldValue, QString& message)
{
    oldValue = 0;
    message.clear();
    if (edit.ColCaption.isEmpty()) return false;
    const QString table = tableOfKind(kind);
    if (table.isEmpty()) return false;
    if (kind == kindFGZXJ) return true;
    const RecordLayout<R>& l = R::layout();
    // The kind is a run-time number while R is chosen by the caller at compile time. Without this
    // comparison a mismatch would look up one kind's column in another kind's record.
    if (table.compare(QLatin1String(l.table), Qt::CaseInsensitive) != 0) return false;

    bool isNumber = false;
    const double v = edit.Value.trimmed().toDouble(&isNumber);
    const QString fieldName = ColumnEditField(kind, edit.ColIndex);
    const int i = fieldName.isEmpty() ? -1 : l.indexOf(fieldName);
    if (i < 0) return true;   // a column the kind does not list: nothing changes
    // Tested only once the column is known, so a text that is no number is no error for a column
    // the kind does not list.
    if (!isNumber) {
        message = QStringLiteral("项目[%1]的值[%2]不是有效的数值！").arg(edit.ColCaption, edit.Value);
        return false;
    }
    oldValue = l.get(row, i).toDouble();
    double nv = oldValue;
    switch (edit.Operation) {
    case 1: nv = v; break;
    case 2: nv = oldValue + v; break;
    case 3: nv = oldValue - v; break;
    case 4: nv = oldValue * v; break;
    case 5:
        if (v == 0) {
            message = QStringLiteral("项目[%1]不能除以零！").arg(edit.ColCaption);
            return false;
        }
        nv = oldValue / v;
        break;
    // An unknown operation keeps the old value, which is still rounded and range-checked below.
    default: break;
    }
    // Works in whole ten-thousandths, so the limits are compared as integers: 1234.56789 becomes
    // 12345679 units and is stored as 1234.5679.
    const qint64 units = DelphiRound(nv * 10000.0);
    const double rounded = double(units) / 10000.0;
    // Integer fields are rounded a second time to a whole number: 2.6 is stored as 3.
    if (l.fields[size_t(i)].type == FieldType::Int)
        l.set(row, i, int(DelphiRound(rounded)));
    else
        l.set(row, i, rounded);
    // The sign is taken after rounding, so -0.00004 counts as 0 and passes.
    if (units < 0) {
        message = Msg(6300022, edit.ColCaption);
        return false;
    }
    // The limit is 999999999.99 in ten-thousandths; 1000000000 gives 10000000000000 units and is
    // refused.
    if (units > 9999999999900LL) {
        message = Msg(6300023, edit.ColCaption);
        return false;
    }
    return true;
}

// The template's body is in this source file, so other units can link only to the record types
// instantiated here. A further record type needs its own line.
#define WEXO_COLUMN_EDIT(R) \
    template bool TIncomeBusiness::ApplyColumnEdit<R>(int, R&, const TEditColRec&, double&, QString&);
WEXO_COLUMN_EDIT(TRec_ZCGZXJ)
WEXO_COLUMN_EDIT(TRec_WJRYXJ)
WEXO_COLUMN_EDIT(TRec_QNYCXJJ)
WEXO_COLUMN_EDIT(TRec_WZSGRSYJJ)
WEXO_COLUMN_EDIT(TRec_TSHYGZXJ)
WEXO_COLUMN_EDIT(TRec_GPQQXQ)
WEXO_COLUMN_EDIT(TRec_NTBC)
WEXO_COLUMN_EDIT(TRec_JCHTBC)
WEXO_COLUMN_EDIT(TRec_QYNJ)
WEXO_COLUMN_EDIT(TRec_TQTX)
WEXO_COLUMN_EDIT(TRec_BFGZ)
#undef WEXO_COLUMN_EDIT
