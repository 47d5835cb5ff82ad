#pragma once
// Row record of the back-pay table BFGZB, in the order of the column catalog. Back pay has no
// computation of its own here; the record carries the rows that the related-income checks read
// (TIncomeBusiness::ReadBFGZRow) and the whole-column edit of kind 12.
#include "modcommon_rules_export.h"
#include "IncomeRecords.h"

#include <QList>
#include <QString>

struct MODCOMMON_RULES_EXPORT TRec_BFGZ {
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
    double BFE = 0;    // back pay belonging to the month
    double GZHJ = 0;   // wage and back pay together
    double ZYKCJZE = 0;
    double YNSSDE = 0;
    double SL = 0;
    double SSKCS = 0;
    double YNSE = 0;
    double JMSE = 0;
    double YJSE = 0;
    double YSBSRE = 0;
    double CBYNSE = 0;
    int CBBZ = 0;
    double SJYNSE = 0;
    QString WYSBH;
    int GXBZ = 0;
    QString ZCYF;
    QString BFYF;      // the month the back pay belongs to
    static const RecordLayout<TRec_BFGZ>& layout();
};
using TArrayBFGZ = QList<TRec_BFGZ>;
