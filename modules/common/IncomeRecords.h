#pragma once
// Row records of the wage-type detail tables and the records that travel with them.
// Each record is the typed view of its table's columns; the stock-option record declares
// KJYWRBM, ZZLX, ZZHM, GH, XM first and the annuity record FYKCBZ before QYJFE. Every record has
// a layout(): its fields in the column catalog's order with the catalog's types and lengths
// (ColumnCatalog.h), so that generic code (readers, writers, grids, imports) never needs a
// per-kind copy and a table's columns are written down once.
#include "modcommon_export.h"
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <array>
#include <variant>
#include <vector>

#include "ColumnCatalog.h"
#include "f_DateUtils.h"  // TDateTime
#include "f_Encoding.h"   // GbkLeft

// One field of a row record: its column (order, type and length from the column catalog) and
// the record member that holds it. maxLen: the longest text the column holds, in GBK bytes
// (0 = unlimited or not a text).
template <class R>
struct FieldDesc {
    const char* name;
    FieldType type;
    int maxLen;
    std::variant<QString R::*, int R::*, double R::*> member;
};

// Which member of a record holds a column: the record's typed view of its table.
template <class R>
struct FieldBinding {
    const char* name;
    std::variant<QString R::*, int R::*, double R::*> member;
};

// The fields of a record type in catalog order, with access by index and by column name. The
// layout is made from the catalog's columns of the table (ColumnCatalog.h) and the record's
// bindings: a catalog column the record does not bind is not held (missing() lists them); a
// binding outside the catalog, or a member whose type does not suit the column's, stops the
// program at the first use of the layout (a programming error that every test run shows).
template <class R>
struct RecordLayout {
    const char* table;
    std::vector<FieldDesc<R>> fields;

    RecordLayout(const char* t, std::initializer_list<FieldBinding<R>> bindings) : table(t)
    {
        const QList<TCatalogColumn>* cols = CatalogColumnDefs(QString::fromLatin1(t));
        if (!cols) qFatal("RecordLayout: table %s is not in the column catalog", t);
        QHash<QString, const FieldBinding<R>*> byName;
        for (const FieldBinding<R>& b : bindings) byName.insert(QString::fromLatin1(b.name), &b);
        for (const TCatalogColumn& c : *cols) {
            const FieldBinding<R>* b = byName.take(c.name);
            if (!b) {
                missing_ << c.name;
                continue;
            }
            const bool fits = c.type == FieldType::Text ? std::holds_alternative<QString R::*>(b->member)
                              : c.type == FieldType::Int ? std::holds_alternative<int R::*>(b->member)
                                                         : std::holds_alternative<double R::*>(b->member);
            if (!fits) qFatal("RecordLayout: %s.%s has a member of another type", t, b->name);
            fields.push_back({b->name, c.type, c.maxLen, b->member});
        }
        if (!byName.isEmpty())
            qFatal("RecordLayout: %s binds %s, which is not in the column catalog", t,
                   byName.begin().key().toLatin1().constData());
        for (int i = 0; i < size(); ++i) index_.insert(QString::fromLatin1(fields[size_t(i)].name), i);
    }

    int size() const { return int(fields.size()); }
    // Catalog columns of the table that the record does not hold.
    const QStringList& missing() const { return missing_; }
    // Index of a column (case-insensitive), -1 when the record has no such field.
    int indexOf(const QString& name) const
    {
        auto it = index_.constFind(name);           // column names are kept upper-case
        if (it == index_.constEnd()) it = index_.constFind(name.toUpper());
        return it == index_.constEnd() ? -1 : it.value();
    }
    // Value of field i: QString, int or double (dates as double).
    QVariant get(const R& row, int i) const
    {
        const auto& m = fields[size_t(i)].member;
        if (auto p = std::get_if<QString R::*>(&m)) return row.*(*p);
        if (auto p = std::get_if<int R::*>(&m)) return row.*(*p);
        return row.*(std::get<double R::*>(m));
    }
    // Stores a value converted to the field's type; texts are cut to the column's length in GBK
    // bytes, never inside a character. False for a bad index.
    bool set(R& row, int i, const QVariant& v) const
    {
        if (i < 0 || i >= size()) return false;
        const auto& f = fields[size_t(i)];
        if (auto p = std::get_if<QString R::*>(&f.member)) {
            const QString s = v.toString();
            row.*(*p) = f.maxLen > 0 ? GbkLeft(s, f.maxLen) : s;
        } else if (auto p = std::get_if<int R::*>(&f.member)) {
            row.*(*p) = v.toInt();
        } else {
            row.*(std::get<double R::*>(f.member)) = v.toDouble();
        }
        return true;
    }
    bool set(R& row, const QString& name, const QVariant& v) const { return set(row, indexOf(name), v); }
    // Field i to 0, or to the empty text.
    void clear(R& row, int i) const
    {
        if (i < 0 || i >= size()) return;
        const auto& m = fields[size_t(i)].member;
        if (auto p = std::get_if<QString R::*>(&m)) (row.*(*p)).clear();
        else if (auto p = std::get_if<int R::*>(&m)) row.*(*p) = 0;
        else row.*(std::get<double R::*>(m)) = 0;
    }
    QVariant get(const R& row, const QString& name) const
    {
        int i = indexOf(name);
        return i < 0 ? QVariant() : get(row, i);
    }

private:
    QHash<QString, int> index_;
    QStringList missing_;
};

// One further currency entry of a foreign-wage row (table WJRYBZJEPJB).
struct TRec_BZJEPJ {
    QString BZ;     // currency code, at most 3; "-1" = none
    double JE = 0;  // amount in that currency
    double PJ = 0;  // exchange rate
};

// Row of ZCGZXJMXB.
struct MODCOMMON_EXPORT TRec_ZCGZXJ {
    QString KJYWRBM;
    QString GH;
    QString XM;
    int ZZLX = 0;
    QString ZZHM;
    QString SDXM;
    TDateTime QSRQ = 0;
    TDateTime ZZRQ = 0;
    QString FFYF;
    double YFGZ = 0;
    double YLBX = 0;
    double YLOBX = 0;
    double SYBX = 0;
    double ZFGJJ = 0;
    double QTMSSD = 0;
    double MSXMHJ = 0;
    double BZSSD = 0;
    double FYKCBZ = 0;
    double SJJZE = 0;
    double ZYKCJZE = 0;
    double YNSSDE = 0;
    double SL = 0;
    double SSKCS = 0;
    double YNSE = 0;
    double JMSE = 0;
    double YSBSRE = 0;
    double CBYNSE = 0;
    int CBBZ = 0;
    double SJYNSE = 0;
    QString WYSBH;
    int GXBZ = 0;
    QString ZCYF;
    static const RecordLayout<TRec_ZCGZXJ>& layout();
};
using TArrayZCGZXJ = QList<TRec_ZCGZXJ>;

// Row of WJRYXJMXB.
struct MODCOMMON_EXPORT TRec_WJRYXJ {
    QString KJYWRBM;
    QString GH;
    QString XM;
    int ZZLX = 0;
    QString ZZHM;
    QString FFYF;
    QString GJ;
    int SYGS = 0;
    QString SDXM;
    TDateTime QSRQ = 0;
    TDateTime ZZRQ = 0;
    double GZXJZE = 0;
    int DYTS = 0;
    double JNTS = 0;
    double RMB1 = 0;
    QString BZ1;
    double JE1 = 0;
    double PJ1 = 0;
    QString BZ2;
    double JE2 = 0;
    double PJ2 = 0;
    double JWTS = 0;
    double RMB2 = 0;
    QString BZ3;
    double JE3 = 0;
    double PJ3 = 0;
    QString BZ4;
    double JE4 = 0;
    double PJ4 = 0;
    double MSXMHJ = 0;
    double ZFBT = 0;
    double HSBT = 0;
    double XYF = 0;
    double BQF = 0;
    double CCBT = 0;
    double TQF = 0;
    double YYPXF = 0;
    double ZNJYF = 0;
    double QTFY = 0;
    double FYKCBZ = 0;
    double SJJZE = 0;
    double ZYKCJZE = 0;
    double YNSSDE = 0;
    double SL = 0;
    double SSKCS = 0;
    double YNSE = 0;
    double JMSE = 0;
    double YSBSRE = 0;
    double CBYNSE = 0;
    int CBBZ = 0;
    double SJYNSE = 0;
    QString WYSBH;
    int GXBZ = 0;
    QString ZCYF;
    // Further currency entries per payment side 1..4 (WJRYBZJEPJB.ZFLX); index 0 is side 1.
    std::array<QList<TRec_BZJEPJ>, 4> BZJEPJ;
    QList<TRec_BZJEPJ>& currencyList(int side) { return BZJEPJ[side - 1]; }
    const QList<TRec_BZJEPJ>& currencyList(int side) const { return BZJEPJ[side - 1]; }
    static const RecordLayout<TRec_WJRYXJ>& layout();
};
using TArrayWJRYXJ = QList<TRec_WJRYXJ>;

// Row of QNYCXSR.
struct MODCOMMON_EXPORT TRec_QNYCXJJ {
    QString KJYWRBM;
    QString GH;
    QString XM;
    int ZZLX = 0;
    QString ZZHM;
    QString SDXM;
    QString FFYF;
    TDateTime QSRQ = 0;
    TDateTime ZZRQ = 0;
    double YFGZ = 0;
    double YLBX = 0;
    double YLOBX = 0;
    double SYBX = 0;
    double ZFGJJ = 0;
    double QTMSSD = 0;
    double MSXMHJ = 0;
    double BZSSD = 0;
    double FYKCBZ = 0;
    double JJE = 0;
    double YNSSDE = 0;
    double SL = 0;
    double SSKCS = 0;
    double YNSE = 0;
    double JMSE = 0;
    double YSBSRE = 0;
    double CBYNSE = 0;
    int CBBZ = 0;
    double SJYNSE = 0;
    QString WYSBH;
    int GXBZ = 0;
    QString ZCYF;
    static const RecordLayout<TRec_QNYCXJJ>& layout();
};
using TArrayQNYCXJJ = QList<TRec_QNYCXJJ>;

// Row of WZSGRSYJJB.
struct MODCOMMON_EXPORT TRec_WZSGRSYJJ {
    QString KJYWRBM;
    QString GH;
    QString XM;
    int ZZLX = 0;
    QString ZZHM;
    QString GJ;
    QString SDXM;
    QString FFYF;
    TDateTime QSRQ = 0;
    TDateTime ZZRQ = 0;
    double JNTS = 0;
    double JJE = 0;
    double YNSSDE = 0;
    double SL = 0;
    double SSKCS = 0;
    double YSBSRE = 0;
    double CBYNSE = 0;
    int CBBZ = 0;
    double YNSE = 0;
    double SJYNSE = 0;
    QString WYSBH;
    int GXBZ = 0;
    QString ZCYF;
    static const RecordLayout<TRec_WZSGRSYJJ>& layout();
};
using TArrayWZSGRSYJJ = QList<TRec_WZSGRSYJJ>;

// Row of TSHYGZXJB.
struct MODCOMMON_EXPORT TRec_TSHYGZXJ {
    QString KJYWRBM;
    QString GH;
    QString XM;
    int ZZLX = 0;
    QString ZZHM;
    QString SDXM;
    TDateTime QSRQ = 0;
    TDateTime ZZRQ = 0;
    QString FFYF;
    double YFGZZE = 0;
    double YLBX = 0;
    double YLOBX = 0;
    double SYBX = 0;
    double ZFGJJ = 0;
    double QTMSSD = 0;
    double MSXMHJ = 0;
    double BZSSD = 0;
    double FYKCBZ = 0;
    double ZYKCJZE = 0;
    double YYNSSDE = 0;
    double SL = 0;
    double SSKCS = 0;
    double NYNSE = 0;
    double JMSE = 0;
    double YJSE = 0;
    double YSBSRE = 0;
    double CBYNSE = 0;
    int CBBZ = 0;
    double SJYNSE = 0;
    QString WYSBH;
    int GXBZ = 0;
    int QNBZ = -1;  // whole-year flag, never stored: -1 unknown, 0 no, 1 the wage rows cover the year
    QString ZCYF;
    double ZFBT = 0;
    double HSBT = 0;
    double XYF = 0;
    double BQF = 0;
    double CCBT = 0;
    double TQF = 0;
    double YYPXF = 0;
    double ZNJYF = 0;
    double QTFY = 0;
    static const RecordLayout<TRec_TSHYGZXJ>& layout();
};
using TArrayTSHYGZXJ = QList<TRec_TSHYGZXJ>;

// Row of NTBCB.
struct MODCOMMON_EXPORT TRec_NTBC {
    QString KJYWRBM;
    QString GH;
    QString XM;
    int ZZLX = 0;
    QString ZZHM;
    QString SDXM;
    TDateTime QSRQ = 0;
    TDateTime ZZRQ = 0;
    QString FFYF;
    double YFGZ = 0;
    double YLBX = 0;
    double YLOBX = 0;
    double SYBX = 0;
    double ZFGJJ = 0;
    double QTMSSD = 0;
    double MSXMHJ = 0;
    double BZSSD = 0;
    double FYKCBZ = 0;
    double YYNSSDE = 0;
    double BCE = 0;
    int FTYFS = 0;
    double YJBCE = 0;
    double YNSSDE = 0;
    double SL = 0;
    double SSKCS = 0;
    double YNSE = 0;
    double YJSE = 0;
    double YSBSRE = 0;
    double CBYNSE = 0;
    int CBBZ = 0;
    double SJYNSE = 0;
    QString WYSBH;
    int GXBZ = 0;
    QString ZCYF;
    static const RecordLayout<TRec_NTBC>& layout();
};
using TArrayNTBC = QList<TRec_NTBC>;

// Row of JCHTBCB.
struct MODCOMMON_EXPORT TRec_JCHTBC {
    QString KJYWRBM;
    QString GH;
    QString XM;
    int ZZLX = 0;
    QString ZZHM;
    QString SDXM;
    TDateTime QSRQ = 0;
    TDateTime ZZRQ = 0;
    QString FFYF;
    double BCE = 0;
    double MZE = 0;
    int GZNX = 0;
    double YLBX = 0;
    double YLOBX = 0;
    double SYBX = 0;
    double ZFGJJ = 0;
    double QTMSSD = 0;
    double MSXMHJ = 0;
    double BZSSD = 0;
    double FYKCBZ = 0;
    double YNSSDE = 0;
    double SL = 0;
    double SSKCS = 0;
    double YSBSRE = 0;
    double CBYNSE = 0;
    int CBBZ = 0;
    double YNSE = 0;
    double SJYNSE = 0;
    QString WYSBH;
    int GXBZ = 0;
    QString ZCYF;
    static const RecordLayout<TRec_JCHTBC>& layout();
};
using TArrayJCHTBC = QList<TRec_JCHTBC>;

// Row of GPQQXQSRMXB.
struct MODCOMMON_EXPORT TRec_GPQQXQ {
    QString KJYWRBM;
    int ZZLX = 0;
    QString ZZHM;
    QString GH;
    QString XM;
    QString SDXM;
    TDateTime QSRQ = 0;
    TDateTime ZZRQ = 0;
    QString FFYF;
    double XQSR = 0;
    int GDYFS = 0;
    double YNSSDE = 0;
    double SL = 0;
    double SSKCS = 0;
    double YNSE = 0;
    double JMSE = 0;
    double YSBSRE = 0;
    double CBYNSE = 0;
    int CBBZ = 0;
    double SJYNSE = 0;
    QString WYSBH;
    int GXBZ = 0;
    QString ZCYF;
    double LJXQSR = 0;
    double LJYNSE = 0;
    static const RecordLayout<TRec_GPQQXQ>& layout();
};
using TArrayGPQQXQ = QList<TRec_GPQQXQ>;

// Row of QYNJB.
struct MODCOMMON_EXPORT TRec_QYNJ {
    QString KJYWRBM;
    QString GH;
    QString XM;
    int ZZLX = 0;
    QString ZZHM;
    QString SDXM;
    TDateTime QSRQ = 0;
    TDateTime ZZRQ = 0;
    QString FFYF;
    double YFGZ = 0;
    double FYKCBZ = 0;
    double QYJFE = 0;
    double YNSSDE = 0;
    double SL = 0;
    double SSKCS = 0;
    double YNSE = 0;
    double JMSE = 0;
    double YSBSRE = 0;
    double CBYNSE = 0;
    int CBBZ = 0;
    double SJYNSE = 0;
    QString WYSBH;
    int GXBZ = 0;
    QString ZCYF;
    static const RecordLayout<TRec_QYNJ>& layout();
};
using TArrayQYNJ = QList<TRec_QYNJ>;

// Row of TQTXBTB.
struct MODCOMMON_EXPORT TRec_TQTX {
    QString KJYWRBM;
    QString GH;
    QString XM;
    int ZZLX = 0;
    QString ZZHM;
    QString SDXM;
    TDateTime QSRQ = 0;
    TDateTime ZZRQ = 0;
    QString FFYF;
    double YCXBTSRE = 0;
    int FTYFS = 0;
    double YJBTE = 0;
    double FYKCBZ = 0;
    double YJYNSSDE = 0;
    double SL = 0;
    double SSKCS = 0;
    double YNSE = 0;
    double YSBSRE = 0;
    double CBYNSE = 0;
    int CBBZ = 0;
    double SJYNSE = 0;
    QString WYSBH;
    int GXBZ = 0;
    QString ZCYF;
    static const RecordLayout<TRec_TQTX>& layout();
};
using TArrayTQTX = QList<TRec_TQTX>;

// Parameter and result of one generation or copy task of the list pages.
struct TRec_Import {
    QString CurrentYM;   // current month "YYYYMM"
    QString TargetYM;    // target month
    QString SourceYM;    // source month
    int Result = 1;      // 1 until the task succeeds
    int Count = 0;
    QString Msg;
};

// Header of an XML detail file.
struct TRec_Btxx {
    QString KJYWRBM;      // 20
    QString KJYWRMC;      // 100
    QString SWDJZH;       // 30
    QString FFYF;         // 6
    QString SBRQ;         // 10, "YYYY-MM-DD"
    QString WJLX;         // 4, the kind code
    QString FILEVERSION;  // 10, "1.00"
};

// Agent data read from KJYWRXXB.
struct TAgentInfoRec {
    QString Name;    // 80
    QString Code;    // 20
    QString NSRSBH;  // 20
    QString Addr;    // 80
    QString Phone;   // 32
};
