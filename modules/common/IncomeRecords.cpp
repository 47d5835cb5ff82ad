/*
 * Ties the columns of ten wage-detail tables to the members of their row records, so that generic
 * code can read, write and clear a row by column name or field number. Each layout() builds one
 * constant table description on its first call and hands out the same object from then on.
 * Building it runs the checks in the RecordLayout constructor, so a binding that doesn't suit the
 * column catalog shows up when a record type is first used, not at compile time. The descriptions
 * hold pointers to members and no row data; the caller passes the row to get(), set() or clear().
 * Field numbers belong to one record type and can't be carried over to another.
 */
#include "IncomeRecords.h"

// Returns the description through a function-local static, which is built when control first
// reaches it. If two threads make the first call together, one builds and the other waits. Later
// calls return the finished object without another catalog lookup.
const RecordLayout<TRec_ZCGZXJ>& TRec_ZCGZXJ::layout()
{
    using R = TRec_ZCGZXJ;
    // The table name is the key for the catalog lookup, and a name the catalog lacks ends the
    // program through qFatal. To add a column, give the struct a member and add its entry here
    // under the catalog's spelling. A catalog column without an entry doesn't stop the program; it
    // is only listed in missing(), and generic code then never sees it.
    static const RecordLayout<R> l{"ZCGZXJMXB", {
        {"KJYWRBM", FieldType::Text, 20, &R::KJYWRBM},
        {"GH", FieldType::Text, 20, &R::GH},
        {"XM", FieldType::Text, 100, &R::XM},
        {"ZZLX", FieldType::Int, 0, &R::ZZLX},
        {"ZZHM", FieldType::Text, 40, &R::ZZHM},
        {"SDXM", FieldType::Text, 4, &R::SDXM},
        {"QSRQ", FieldType::Date, 0, &R::QSRQ},
        {"ZZRQ", FieldType::Date, 0, &R::ZZRQ},
        {"FFYF", FieldType::Text, 6, &R::FFYF},
        {"YFGZ", FieldType::Float, 0, &R::YFGZ},
        {"YLBX", FieldType::Float, 0, &R::YLBX},
        {"YLOBX", FieldType::Float, 0, &R::YLOBX},
        {"SYBX", FieldType::Float, 0, &R::SYBX},
        {"ZFGJJ", FieldType::Float, 0, &R::ZFGJJ},
        {"QTMSSD", FieldType::Float, 0, &R::QTMSSD},
        {"MSXMHJ", FieldType::Float, 0, &R::MSXMHJ},
        {"BZSSD", FieldType::Float, 0, &R::BZSSD},
        {"FYKCBZ", FieldType::Float, 0, &R::FYKCBZ},
        {"SJJZE", FieldType::Float, 0, &R::SJJZE},
        {"ZYKCJZE", FieldType::Float, 0, &R::ZYKCJZE},
        {"YNSSDE", FieldType::Float, 0, &R::YNSSDE},
        {"SL", FieldType::Float, 0, &R::SL},
        {"SSKCS", FieldType::Float, 0, &R::SSKCS},
        {"YNSE", FieldType::Float, 0, &R::YNSE},
        {"JMSE", FieldType::Float, 0, &R::JMSE},
        {"YSBSRE", FieldType::Float, 0, &R::YSBSRE},
        {"CBYNSE", FieldType::Float, 0, &R::CBYNSE},
        {"CBBZ", FieldType::Int, 0, &R::CBBZ},
        {"SJYNSE", FieldType::Float, 0, &R::SJYNSE},
        {"WYSBH", FieldType::Text, 40, &R::WYSBH},
        {"GXBZ", FieldType::Int, 0, &R::GXBZ},
        {"ZCYF", FieldType::Text, 6, &R::ZCYF},
    }};
    // The reference stays valid after the call because l is static, so callers can keep it while
    // they loop over many rows. Nothing changes l after construction, so threads can read it at
    // the same time.
    return l;
}

// Describes only the columns stored in the row itself. The BZJEPJ lists of the struct have no
// entry, because their values belong to table WJRYBZJEPJB. Code that copies or saves a row field
// by field through this layout must handle those lists separately, or the further currency entries
// are left behind.
const RecordLayout<TRec_WJRYXJ>& TRec_WJRYXJ::layout()
{
    using R = TRec_WJRYXJ;
    // The four numbered groups BZ1/JE1/PJ1 to BZ4/JE4/PJ4 are ordinary columns, apart from the
    // lists reached with currencyList(1) to currencyList(4). JNTS and JWTS are Float while DYTS is
    // Int, so get() returns a double for the first two and an int for the third. The binding must
    // match that choice, because the constructor stops the program when a column's type and its
    // member disagree.
    static const RecordLayout<R> l{"WJRYXJMXB", {
        {"KJYWRBM", FieldType::Text, 20, &R::KJYWRBM},
        {"GH", FieldType::Text, 20, &R::GH},
        {"XM", FieldType::Text, 100, &R::XM},
        {"ZZLX", FieldType::Int, 0, &R::ZZLX},
        {"ZZHM", FieldType::Text, 40, &R::ZZHM},
        {"FFYF", FieldType::Text, 6, &R::FFYF},
        {"GJ", FieldType::Text, 3, &R::GJ},
        {"SYGS", FieldType::Int, 0, &R::SYGS},
        {"SDXM", FieldType::Text, 4, &R::SDXM},
        {"QSRQ", FieldType::Date, 0, &R::QSRQ},
        {"ZZRQ", FieldType::Date, 0, &R::ZZRQ},
        {"GZXJZE", FieldType::Float, 0, &R::GZXJZE},
        {"DYTS", FieldType::Int, 0, &R::DYTS},
        {"JNTS", FieldType::Float, 0, &R::JNTS},
        {"RMB1", FieldType::Float, 0, &R::RMB1},
        {"BZ1", FieldType::Text, 3, &R::BZ1},
        {"JE1", FieldType::Float, 0, &R::JE1},
        {"PJ1", FieldType::Float, 0, &R::PJ1},
        {"BZ2", FieldType::Text, 3, &R::BZ2},
        {"JE2", FieldType::Float, 0, &R::JE2},
        {"PJ2", FieldType::Float, 0, &R::PJ2},
        {"JWTS", FieldType::Float, 0, &R::JWTS},
        {"RMB2", FieldType::Float, 0, &R::RMB2},
        {"BZ3", FieldType::Text, 3, &R::BZ3},
        {"JE3", FieldType::Float, 0, &R::JE3},
        {"PJ3", FieldType::Float, 0, &R::PJ3},
        {"BZ4", FieldType::Text, 3, &R::BZ4},
        {"JE4", FieldType::Float, 0, &R::JE4},
        {"PJ4", FieldType::Float, 0, &R::PJ4},
        {"MSXMHJ", FieldType::Float, 0, &R::MSXMHJ},
        {"ZFBT", FieldType::Float, 0, &R::ZFBT},
        {"HSBT", FieldType::Float, 0, &R::HSBT},
        {"XYF", FieldType::Float, 0, &R::XYF},
        {"BQF", FieldType::Float, 0, &R::BQF},
        {"CCBT", FieldType::Float, 0, &R::CCBT},
        {"TQF", FieldType::Float, 0, &R::TQF},
        {"YYPXF", FieldType::Float, 0, &R::YYPXF},
        {"ZNJYF", FieldType::Float, 0, &R::ZNJYF},
        {"QTFY", FieldType::Float, 0, &R::QTFY},
        {"FYKCBZ", FieldType::Float, 0, &R::FYKCBZ},
        {"SJJZE", FieldType::Float, 0, &R::SJJZE},
        {"ZYKCJZE", FieldType::Float, 0, &R::ZYKCJZE},
        {"YNSSDE", FieldType::Float, 0, &R::YNSSDE},
        {"SL", FieldType::Float, 0, &R::SL},
        {"SSKCS", FieldType::Float, 0, &R::SSKCS},
        {"YNSE", FieldType::Float, 0, &R::YNSE},
        {"JMSE", FieldType::Float, 0, &R::JMSE},
        {"YSBSRE", FieldType::Float, 0, &R::YSBSRE},
        {"CBYNSE", FieldType::Float, 0, &R::CBYNSE},
        {"CBBZ", FieldType::Int, 0, &R::CBBZ},
        {"SJYNSE", FieldType::Float, 0, &R::SJYNSE},
        {"WYSBH", FieldType::Text, 40, &R::WYSBH},
        {"GXBZ", FieldType::Int, 0, &R::GXBZ},
        {"ZCYF", FieldType::Text, 0, &R::ZCYF},
    }};
    // Callers that need a certain column should ask indexOf() for its number and not count
    // entries. FFYF, for example, stands before QSRQ in this record but after ZZRQ in TRec_ZCGZXJ,
    // so a fixed number would reach a different column.
    return l;
}

// The table is QNYCXSR although the record is called TRec_QNYCXJJ, so the table name can't be
// derived from the type name. Generic code should take it from the layout's table member.
const RecordLayout<TRec_QNYCXJJ>& TRec_QNYCXJJ::layout()
{
    using R = TRec_QNYCXJJ;
    // QSRQ and ZZRQ are dates kept as plain numbers. Their members must be double to fit the
    // variant of member pointers, and get() returns them as double, so a caller that wants to show
    // a date has to look at the field's type first. After clear() both are 0, the same value a new
    // record starts with.
    static const RecordLayout<R> l{"QNYCXSR", {
        {"KJYWRBM", FieldType::Text, 20, &R::KJYWRBM},
        {"GH", FieldType::Text, 20, &R::GH},
        {"XM", FieldType::Text, 100, &R::XM},
        {"ZZLX", FieldType::Int, 0, &R::ZZLX},
        {"ZZHM", FieldType::Text, 40, &R::ZZHM},
        {"SDXM", FieldType::Text, 4, &R::SDXM},
        {"FFYF", FieldType::Text, 6, &R::FFYF},
        {"QSRQ", FieldType::Date, 0, &R::QSRQ},
        {"ZZRQ", FieldType::Date, 0, &R::ZZRQ},
        {"YFGZ", FieldType::Float, 0, &R::YFGZ},
        {"YLBX", FieldType::Float, 0, &R::YLBX},
        {"YLOBX", FieldType::Float, 0, &R::YLOBX},
        {"SYBX", FieldType::Float, 0, &R::SYBX},
        {"ZFGJJ", FieldType::Float, 0, &R::ZFGJJ},
        {"QTMSSD", FieldType::Float, 0, &R::QTMSSD},
        {"MSXMHJ", FieldType::Float, 0, &R::MSXMHJ},
        {"BZSSD", FieldType::Float, 0, &R::BZSSD},
        {"FYKCBZ", FieldType::Float, 0, &R::FYKCBZ},
        {"JJE", FieldType::Float, 0, &R::JJE},
        {"YNSSDE", FieldType::Float, 0, &R::YNSSDE},
        {"SL", FieldType::Float, 0, &R::SL},
        {"SSKCS", FieldType::Float, 0, &R::SSKCS},
        {"YNSE", FieldType::Float, 0, &R::YNSE},
        {"JMSE", FieldType::Float, 0, &R::JMSE},
        {"YSBSRE", FieldType::Float, 0, &R::YSBSRE},
        {"CBYNSE", FieldType::Float, 0, &R::CBYNSE},
        {"CBBZ", FieldType::Int, 0, &R::CBBZ},
        {"SJYNSE", FieldType::Float, 0, &R::SJYNSE},
        {"WYSBH", FieldType::Text, 40, &R::WYSBH},
        {"GXBZ", FieldType::Int, 0, &R::GXBZ},
        {"ZCYF", FieldType::Text, 6, &R::ZCYF},
    }};
    // Text set through this layout is cut by GBK bytes, not by characters. With a length of 100, a
    // name of 60 Chinese characters at two bytes each takes 120 bytes and is cut to 50 characters.
    // With a length of 6, "YYYY-MM" takes 7 bytes and would end as "YYYY-M", so a month has to
    // arrive without a separator.
    return l;
}

// This record has no JMSE, and neither do TRec_NTBC, TRec_JCHTBC and TRec_TQTX. Code that serves
// several record types must expect indexOf() to return -1 for such a column.
const RecordLayout<TRec_WZSGRSYJJ>& TRec_WZSGRSYJJ::layout()
{
    using R = TRec_WZSGRSYJJ;
    // YNSE comes after CBBZ here, while in TRec_ZCGZXJ it comes before JMSE. The entries follow
    // the member order of the struct, which makes it easy to compare the two side by side when a
    // column is added.
    static const RecordLayout<R> l{"WZSGRSYJJB", {
        {"KJYWRBM", FieldType::Text, 20, &R::KJYWRBM},
        {"GH", FieldType::Text, 20, &R::GH},
        {"XM", FieldType::Text, 100, &R::XM},
        {"ZZLX", FieldType::Int, 0, &R::ZZLX},
        {"ZZHM", FieldType::Text, 40, &R::ZZHM},
        {"GJ", FieldType::Text, 3, &R::GJ},
        {"SDXM", FieldType::Text, 4, &R::SDXM},
        {"FFYF", FieldType::Text, 6, &R::FFYF},
        {"QSRQ", FieldType::Date, 0, &R::QSRQ},
        {"ZZRQ", FieldType::Date, 0, &R::ZZRQ},
        {"JNTS", FieldType::Float, 0, &R::JNTS},
        {"JJE", FieldType::Float, 0, &R::JJE},
        {"YNSSDE", FieldType::Float, 0, &R::YNSSDE},
        {"SL", FieldType::Float, 0, &R::SL},
        {"SSKCS", FieldType::Float, 0, &R::SSKCS},
        {"YSBSRE", FieldType::Float, 0, &R::YSBSRE},
        {"CBYNSE", FieldType::Float, 0, &R::CBYNSE},
        {"CBBZ", FieldType::Int, 0, &R::CBBZ},
        {"YNSE", FieldType::Float, 0, &R::YNSE},
        {"SJYNSE", FieldType::Float, 0, &R::SJYNSE},
        {"WYSBH", FieldType::Text, 40, &R::WYSBH},
        {"GXBZ", FieldType::Int, 0, &R::GXBZ},
        {"ZCYF", FieldType::Text, 6, &R::ZCYF},
    }};
    // A lookup by name copes with a column the record lacks: get() returns an invalid QVariant,
    // and set() returns false and leaves the row alone. With a field number, set() and clear()
    // check the range but get() does not, so test the result of indexOf() before passing it to
    // get().
    return l;
}

// QNBZ is left out because it is never stored. A row filled through the layout therefore keeps
// QNBZ at its starting value of -1, unknown, until other code works it out, and clearing every
// field does not reset it.
const RecordLayout<TRec_TSHYGZXJ>& TRec_TSHYGZXJ::layout()
{
    using R = TRec_TSHYGZXJ;
    // Several columns carry other names than in the remaining records: YFGZZE stands where
    // TRec_ZCGZXJ has YFGZ, YYNSSDE where it has YNSSDE, and NYNSE where it has YNSE. Shared code
    // that asks for "YNSE" gets -1 for this record alone. The group from ZFBT to QTFY comes last,
    // after ZCYF, whereas TRec_WJRYXJ has it in the middle.
    static const RecordLayout<R> l{"TSHYGZXJB", {
        {"KJYWRBM", FieldType::Text, 20, &R::KJYWRBM},
        {"GH", FieldType::Text, 20, &R::GH},
        {"XM", FieldType::Text, 100, &R::XM},
        {"ZZLX", FieldType::Int, 0, &R::ZZLX},
        {"ZZHM", FieldType::Text, 40, &R::ZZHM},
        {"SDXM", FieldType::Text, 4, &R::SDXM},
        {"QSRQ", FieldType::Date, 0, &R::QSRQ},
        {"ZZRQ", FieldType::Date, 0, &R::ZZRQ},
        {"FFYF", FieldType::Text, 6, &R::FFYF},
        {"YFGZZE", FieldType::Float, 0, &R::YFGZZE},
        {"YLBX", FieldType::Float, 0, &R::YLBX},
        {"YLOBX", FieldType::Float, 0, &R::YLOBX},
        {"SYBX", FieldType::Float, 0, &R::SYBX},
        {"ZFGJJ", FieldType::Float, 0, &R::ZFGJJ},
        {"QTMSSD", FieldType::Float, 0, &R::QTMSSD},
        {"MSXMHJ", FieldType::Float, 0, &R::MSXMHJ},
        {"BZSSD", FieldType::Float, 0, &R::BZSSD},
        {"FYKCBZ", FieldType::Float, 0, &R::FYKCBZ},
        {"ZYKCJZE", FieldType::Float, 0, &R::ZYKCJZE},
        {"YYNSSDE", FieldType::Float, 0, &R::YYNSSDE},
        {"SL", FieldType::Float, 0, &R::SL},
        {"SSKCS", FieldType::Float, 0, &R::SSKCS},
        {"NYNSE", FieldType::Float, 0, &R::NYNSE},
        {"JMSE", FieldType::Float, 0, &R::JMSE},
        {"YJSE", FieldType::Float, 0, &R::YJSE},
        {"YSBSRE", FieldType::Float, 0, &R::YSBSRE},
        {"CBYNSE", FieldType::Float, 0, &R::CBYNSE},
        {"CBBZ", FieldType::Int, 0, &R::CBBZ},
        {"SJYNSE", FieldType::Float, 0, &R::SJYNSE},
        {"WYSBH", FieldType::Text, 40, &R::WYSBH},
        {"GXBZ", FieldType::Int, 0, &R::GXBZ},
        {"ZCYF", FieldType::Text, 6, &R::ZCYF},
        {"ZFBT", FieldType::Float, 0, &R::ZFBT},
        {"HSBT", FieldType::Float, 0, &R::HSBT},
        {"XYF", FieldType::Float, 0, &R::XYF},
        {"BQF", FieldType::Float, 0, &R::BQF},
        {"CCBT", FieldType::Float, 0, &R::CCBT},
        {"TQF", FieldType::Float, 0, &R::TQF},
        {"YYPXF", FieldType::Float, 0, &R::YYPXF},
        {"ZNJYF", FieldType::Float, 0, &R::ZNJYF},
        {"QTFY", FieldType::Float, 0, &R::QTFY},
    }};
    return l;
}

// Holds both YYNSSDE and YNSSDE, two separate amounts whose names differ by one letter. Both
// members are double, so swapping them would compile and pass the constructor's type check, and
// the values would silently land in the wrong columns.
const RecordLayout<TRec_NTBC>& TRec_NTBC::layout()
{
    using R = TRec_NTBC;
    // FTYFS is Int between the Float columns BCE and YJBCE. set() converts with toInt(), which
    // gives 0 for text that is not a number and still lets set() return true. Code that later
    // divides by such a field can't rely on set() to have rejected bad input.
    static const RecordLayout<R> l{"NTBCB", {
        {"KJYWRBM", FieldType::Text, 20, &R::KJYWRBM},
        {"GH", FieldType::Text, 20, &R::GH},
        {"XM", FieldType::Text, 100, &R::XM},
        {"ZZLX", FieldType::Int, 0, &R::ZZLX},
        {"ZZHM", FieldType::Text, 40, &R::ZZHM},
        {"SDXM", FieldType::Text, 4, &R::SDXM},
        {"QSRQ", FieldType::Date, 0, &R::QSRQ},
        {"ZZRQ", FieldType::Date, 0, &R::ZZRQ},
        {"FFYF", FieldType::Text, 6, &R::FFYF},
        {"YFGZ", FieldType::Float, 0, &R::YFGZ},
        {"YLBX", FieldType::Float, 0, &R::YLBX},
        {"YLOBX", FieldType::Float, 0, &R::YLOBX},
        {"SYBX", FieldType::Float, 0, &R::SYBX},
        {"ZFGJJ", FieldType::Float, 0, &R::ZFGJJ},
        {"QTMSSD", FieldType::Float, 0, &R::QTMSSD},
        {"MSXMHJ", FieldType::Float, 0, &R::MSXMHJ},
        {"BZSSD", FieldType::Float, 0, &R::BZSSD},
        {"FYKCBZ", FieldType::Float, 0, &R::FYKCBZ},
        {"YYNSSDE", FieldType::Float, 0, &R::YYNSSDE},
        {"BCE", FieldType::Float, 0, &R::BCE},
        {"FTYFS", FieldType::Int, 0, &R::FTYFS},
        {"YJBCE", FieldType::Float, 0, &R::YJBCE},
        {"YNSSDE", FieldType::Float, 0, &R::YNSSDE},
        {"SL", FieldType::Float, 0, &R::SL},
        {"SSKCS", FieldType::Float, 0, &R::SSKCS},
        {"YNSE", FieldType::Float, 0, &R::YNSE},
        {"YJSE", FieldType::Float, 0, &R::YJSE},
        {"YSBSRE", FieldType::Float, 0, &R::YSBSRE},
        {"CBYNSE", FieldType::Float, 0, &R::CBYNSE},
        {"CBBZ", FieldType::Int, 0, &R::CBBZ},
        {"SJYNSE", FieldType::Float, 0, &R::SJYNSE},
        {"WYSBH", FieldType::Text, 40, &R::WYSBH},
        {"GXBZ", FieldType::Int, 0, &R::GXBZ},
        {"ZCYF", FieldType::Text, 6, &R::ZCYF},
    }};
    // The true returned by set() means only that the field exists. It doesn't tell whether the
    // value was converted cleanly or whether a text was shortened, so an import that must report
    // bad cells has to check the value beforehand.
    return l;
}

// Shares the column name BCE with TRec_NTBC but has no FTYFS or YJBCE; MZE and GZNX follow BCE
// instead. Code written for one of the two records can't be reused for the other by column name
// alone.
const RecordLayout<TRec_JCHTBC>& TRec_JCHTBC::layout()
{
    using R = TRec_JCHTBC;
    // GZNX is Int, so a fraction can't be kept in it. Holding one would need three changes
    // together: the member's type in the struct, the type in this entry and the type in the column
    // catalog.
    static const RecordLayout<R> l{"JCHTBCB", {
        {"KJYWRBM", FieldType::Text, 20, &R::KJYWRBM},
        {"GH", FieldType::Text, 20, &R::GH},
        {"XM", FieldType::Text, 100, &R::XM},
        {"ZZLX", FieldType::Int, 0, &R::ZZLX},
        {"ZZHM", FieldType::Text, 40, &R::ZZHM},
        {"SDXM", FieldType::Text, 4, &R::SDXM},
        {"QSRQ", FieldType::Date, 0, &R::QSRQ},
        {"ZZRQ", FieldType::Date, 0, &R::ZZRQ},
        {"FFYF", FieldType::Text, 6, &R::FFYF},
        {"BCE", FieldType::Float, 0, &R::BCE},
        {"MZE", FieldType::Float, 0, &R::MZE},
        {"GZNX", FieldType::Int, 0, &R::GZNX},
        {"YLBX", FieldType::Float, 0, &R::YLBX},
        {"YLOBX", FieldType::Float, 0, &R::YLOBX},
        {"SYBX", FieldType::Float, 0, &R::SYBX},
        {"ZFGJJ", FieldType::Float, 0, &R::ZFGJJ},
        {"QTMSSD", FieldType::Float, 0, &R::QTMSSD},
        {"MSXMHJ", FieldType::Float, 0, &R::MSXMHJ},
        {"BZSSD", FieldType::Float, 0, &R::BZSSD},
        {"FYKCBZ", FieldType::Float, 0, &R::FYKCBZ},
        {"YNSSDE", FieldType::Float, 0, &R::YNSSDE},
        {"SL", FieldType::Float, 0, &R::SL},
        {"SSKCS", FieldType::Float, 0, &R::SSKCS},
        {"YSBSRE", FieldType::Float, 0, &R::YSBSRE},
        {"CBYNSE", FieldType::Float, 0, &R::CBYNSE},
        {"CBBZ", FieldType::Int, 0, &R::CBBZ},
        {"YNSE", FieldType::Float, 0, &R::YNSE},
        {"SJYNSE", FieldType::Float, 0, &R::SJYNSE},
        {"WYSBH", FieldType::Text, 40, &R::WYSBH},
        {"GXBZ", FieldType::Int, 0, &R::GXBZ},
        {"ZCYF", FieldType::Text, 6, &R::ZCYF},
    }};
    return l;
}

// ZZLX and ZZHM stand before GH and XM here, whereas the other records start with KJYWRBM, GH, XM.
// Code that takes the second field for GH would read ZZLX, an int, from this record.
const RecordLayout<TRec_GPQQXQ>& TRec_GPQQXQ::layout()
{
    using R = TRec_GPQQXQ;
    // LJXQSR and LJYNSE come after ZCYF, so ZCYF is not the last entry as it is in most of the
    // other layouts. Loops should run to size() and not stop at a column assumed to be last.
    static const RecordLayout<R> l{"GPQQXQSRMXB", {
        {"KJYWRBM", FieldType::Text, 20, &R::KJYWRBM},
        {"ZZLX", FieldType::Int, 0, &R::ZZLX},
        {"ZZHM", FieldType::Text, 40, &R::ZZHM},
        {"GH", FieldType::Text, 20, &R::GH},
        {"XM", FieldType::Text, 100, &R::XM},
        {"SDXM", FieldType::Text, 4, &R::SDXM},
        {"QSRQ", FieldType::Date, 0, &R::QSRQ},
        {"ZZRQ", FieldType::Date, 0, &R::ZZRQ},
        {"FFYF", FieldType::Text, 6, &R::FFYF},
        {"XQSR", FieldType::Float, 0, &R::XQSR},
        {"GDYFS", FieldType::Int, 0, &R::GDYFS},
        {"YNSSDE", FieldType::Float, 0, &R::YNSSDE},
        {"SL", FieldType::Float, 0, &R::SL},
        {"SSKCS", FieldType::Float, 0, &R::SSKCS},
        {"YNSE", FieldType::Float, 0, &R::YNSE},
        {"JMSE", FieldType::Float, 0, &R::JMSE},
        {"YSBSRE", FieldType::Float, 0, &R::YSBSRE},
        {"CBYNSE", FieldType::Float, 0, &R::CBYNSE},
        {"CBBZ", FieldType::Int, 0, &R::CBBZ},
        {"SJYNSE", FieldType::Float, 0, &R::SJYNSE},
        {"WYSBH", FieldType::Text, 40, &R::WYSBH},
        {"GXBZ", FieldType::Int, 0, &R::GXBZ},
        {"ZCYF", FieldType::Text, 6, &R::ZCYF},
        {"LJXQSR", FieldType::Float, 0, &R::LJXQSR},
        {"LJYNSE", FieldType::Float, 0, &R::LJYNSE},
    }};
    return l;
}

// This record has YFGZ but none of the columns from YLBX to BZSSD that follow it in TRec_ZCGZXJ,
// so code that adds up those columns by name finds nothing to add here.
const RecordLayout<TRec_QYNJ>& TRec_QYNJ::layout()
{
    using R = TRec_QYNJ;
    // Names are matched as written first and then in upper case, so indexOf("qyjfe") finds QYJFE.
    // That works only while the names in these entries are upper case; one with a lower-case
    // letter would not be found by a caller using different case.
    static const RecordLayout<R> l{"QYNJB", {
        {"KJYWRBM", FieldType::Text, 20, &R::KJYWRBM},
        {"GH", FieldType::Text, 20, &R::GH},
        {"XM", FieldType::Text, 100, &R::XM},
        {"ZZLX", FieldType::Int, 0, &R::ZZLX},
        {"ZZHM", FieldType::Text, 40, &R::ZZHM},
        {"SDXM", FieldType::Text, 4, &R::SDXM},
        {"QSRQ", FieldType::Date, 0, &R::QSRQ},
        {"ZZRQ", FieldType::Date, 0, &R::ZZRQ},
        {"FFYF", FieldType::Text, 6, &R::FFYF},
        {"YFGZ", FieldType::Float, 0, &R::YFGZ},
        {"FYKCBZ", FieldType::Float, 0, &R::FYKCBZ},
        {"QYJFE", FieldType::Float, 0, &R::QYJFE},
        {"YNSSDE", FieldType::Float, 0, &R::YNSSDE},
        {"SL", FieldType::Float, 0, &R::SL},
        {"SSKCS", FieldType::Float, 0, &R::SSKCS},
        {"YNSE", FieldType::Float, 0, &R::YNSE},
        {"JMSE", FieldType::Float, 0, &R::JMSE},
        {"YSBSRE", FieldType::Float, 0, &R::YSBSRE},
        {"CBYNSE", FieldType::Float, 0, &R::CBYNSE},
        {"CBBZ", FieldType::Int, 0, &R::CBBZ},
        {"SJYNSE", FieldType::Float, 0, &R::SJYNSE},
        {"WYSBH", FieldType::Text, 40, &R::WYSBH},
        {"GXBZ", FieldType::Int, 0, &R::GXBZ},
        {"ZCYF", FieldType::Text, 6, &R::ZCYF},
    }};
    return l;
}

// Has YJYNSSDE and no YNSSDE, so shared code that looks up YNSSDE has to treat this record
// separately, as it does for TRec_TSHYGZXJ with its YYNSSDE.
const RecordLayout<TRec_TQTX>& TRec_TQTX::layout()
{
    using R = TRec_TQTX;
    // The column names and the table name are kept as bare char pointers and not copied. String
    // literals live as long as the program, so they suit this; a pointer into a temporary string
    // would be left dangling once the layout was built.
    static const RecordLayout<R> l{"TQTXBTB", {
        {"KJYWRBM", FieldType::Text, 20, &R::KJYWRBM},
        {"GH", FieldType::Text, 20, &R::GH},
        {"XM", FieldType::Text, 100, &R::XM},
        {"ZZLX", FieldType::Int, 0, &R::ZZLX},
        {"ZZHM", FieldType::Text, 40, &R::ZZHM},
        {"SDXM", FieldType::Text, 4, &R::SDXM},
        {"QSRQ", FieldType::Date, 0, &R::QSRQ},
        {"ZZRQ", FieldType::Date, 0, &R::ZZRQ},
        {"FFYF", FieldType::Text, 6, &R::FFYF},
        {"YCXBTSRE", FieldType::Float, 0, &R::YCXBTSRE},
        {"FTYFS", FieldType::Int, 0, &R::FTYFS},
        {"YJBTE", FieldType::Float, 0, &R::YJBTE},
        {"FYKCBZ", FieldType::Float, 0, &R::FYKCBZ},
        {"YJYNSSDE", FieldType::Float, 0, &R::YJYNSSDE},
        {"SL", FieldType::Float, 0, &R::SL},
        {"SSKCS", FieldType::Float, 0, &R::SSKCS},
        {"YNSE", FieldType::Float, 0, &R::YNSE},
        {"YSBSRE", FieldType::Float, 0, &R::YSBSRE},
        {"CBYNSE", FieldType::Float, 0, &R::CBYNSE},
        {"CBBZ", FieldType::Int, 0, &R::CBBZ},
        {"SJYNSE", FieldType::Float, 0, &R::SJYNSE},
        {"WYSBH", FieldType::Text, 40, &R::WYSBH},
        {"GXBZ", FieldType::Int, 0, &R::GXBZ},
        {"ZCYF", FieldType::Text, 6, &R::ZCYF},
    }};
    return l;
}
