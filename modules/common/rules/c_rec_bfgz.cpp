#include "c_rec_bfgz.h"

// Each layout names the members that hold the table's columns; the order, types and lengths
// of the columns come from the column catalog.
#define WEXO_BIND(X) FieldBinding<R>{#X, &R::X}

const RecordLayout<TRec_BFGZ>& TRec_BFGZ::layout()
{
    using R = TRec_BFGZ;
    static const RecordLayout<R> l{"BFGZB", {
        WEXO_BIND(KJYWRBM), WEXO_BIND(GH), WEXO_BIND(XM), WEXO_BIND(ZZLX), WEXO_BIND(ZZHM), WEXO_BIND(SDXM),
        WEXO_BIND(QSRQ), WEXO_BIND(ZZRQ), WEXO_BIND(FFYF), WEXO_BIND(YFGZ), WEXO_BIND(YLBX), WEXO_BIND(YLOBX),
        WEXO_BIND(SYBX), WEXO_BIND(ZFGJJ), WEXO_BIND(QTMSSD), WEXO_BIND(MSXMHJ), WEXO_BIND(BZSSD),
        WEXO_BIND(FYKCBZ), WEXO_BIND(BFE), WEXO_BIND(GZHJ), WEXO_BIND(ZYKCJZE), WEXO_BIND(YNSSDE),
        WEXO_BIND(SL), WEXO_BIND(SSKCS), WEXO_BIND(YNSE), WEXO_BIND(JMSE), WEXO_BIND(YJSE), WEXO_BIND(YSBSRE),
        WEXO_BIND(CBYNSE), WEXO_BIND(CBBZ), WEXO_BIND(SJYNSE), WEXO_BIND(WYSBH), WEXO_BIND(GXBZ),
        WEXO_BIND(ZCYF), WEXO_BIND(BFYF),
    }};
    return l;
}

#undef WEXO_BIND
