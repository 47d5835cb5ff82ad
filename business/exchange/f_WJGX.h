#pragma once
// The tax office's foreigners' change file: its persons read into memory and applied one by one
// (each in a transaction of its own) to the agent's taxpayers, foreigners, entry and exit records
// and detail rows, with the conversions of the file's labels and dates.
#include "morvid_export.h"
#include "Palvere.h"
#include <QString>
#include <QVector>

// The change file's persons. Another library of the process (the self-examination import) has
// records of the same names and other fields, so these live in a namespace of their own.
namespace wjgx {

struct TCRJJL {
    QString RJSJ; // date of entry
    QString LJSJ; // date of departure
};

struct TNsrxxInfo {
    QString ZWXM, ZZHM, GJ, XB, CSNY, NSRZT, ZY, JNZW, YWXM, XDGJM, CSDZW, CSDYW, JWDZZW, JWDZYW, JLZLX, JLZHM,
        LDJYZHM, HZHM, JWPQDWZWMC, JWPQDWYWMC, JWPQDWZWDZ, JWPQDWYWDZ, JWZW;
    // the employing unit in China, and the unit that engaged the person
    QString DW1MC, DW1SWDJZH, DW1DZ, DW1YZBM, DW1DH;
    QString DW2MC, DW2SWDJZH, DW2DZ, DW2YZBM, DW2DH;
    QString RZQX, YJZHSJ, YJLJSJ;
    QString ZJRJRQ; // latest entry date, set when the person is applied
    QVector<TCRJJL> CRJJL;
};
}  // namespace wjgx
using wjgx::TCRJJL;
using wjgx::TNsrxxInfo;
using TNsrInfoList = QVector<TNsrxxInfo>;

MORVID_EXPORT bool ParseWJChangeZZHM(
    const QString& agent, const QString& fileName, TNsrInfoList& list, QString& reason);
void ClearNsrxx(TNsrxxInfo& person);
void SetNSRInfoCRJJL(const QString& zzhm, const QString& rjsj, const QString& ljsj, TNsrInfoList& list);
void SetNSRInfoQTRZDW(const QString& zzhm, const QString& dwmc, const QString& swdjzh, const QString& dwdz,
    const QString& yzbm, const QString& dwdh, TNsrInfoList& list);
MORVID_EXPORT bool ImportWJNSR_SBDR(const TRunState& run, TNsrxxInfo& person, QString& message);
// The insert of one entry and exit record (Oracle takes the id from its sequence).
MORVID_EXPORT QString WJRYRCXXBInsertSQL(int dbType);
// Progress position before person i of n (10 to 100, halves to the even neighbour).
MORVID_EXPORT int WJProgressPosition(int i, int n);

QString GetZZLX_DM(const QString& label);
MORVID_EXPORT QString GetXB_DM(const QString& label);
QString GetNSRZT_DM(const QString& label);
MORVID_EXPORT QString GetJLZLX_DM(const QString& label);
MORVID_EXPORT QString GetYW_01(const QString& label);
QString GetZW_DM(const QString& label);
MORVID_EXPORT QString RepalceDate(const QString& text);
QString ConVertDate(const QString& text);
MORVID_EXPORT QString OracleDateChange(const QString& date, const QString& format);
QString replacing(const QString& text, const QString& from, const QString& to);
MORVID_EXPORT QString ConvertDyh(const QString& text);
