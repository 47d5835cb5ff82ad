#include "c_rec_bfgz.h"

const RecordLayout<TRec_BFGZ>& TRec_BFGZ::layout()
{
    using R = TRec_BFGZ;
    static const RecordLayout<R> l{"BFGZB", {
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
        {"BFE", FieldType::Float, 0, &R::BFE},
        {"GZHJ", FieldType::Float, 0, &R::GZHJ},
        {"ZYKCJZE", FieldType::Float, 0, &R::ZYKCJZE},
        {"YNSSDE", FieldType::Float, 0, &R::YNSSDE},
        {"SL", FieldType::Float, 0, &R::SL},
        {"SSKCS", FieldType::Float, 0, &R::SSKCS},
        {"YNSE", FieldType::Float, 0, &R::YNSE},
        {"JMSE", FieldType::Float, 0, &R::JMSE},
        {"YJSE", FieldType::Float, 0, &R::YJSE},
        {"YSBSRE", FieldType::Float, 0, &R::YSBSRE},
        {"CBYNSE", FieldType::Float, 0, &R::CBYNSE},
        {"CBBZ", FieldType::Int, 0, &R::CBBZ},
        {"SJYNSE", FieldType::Float, 0, &R::SJYNSE},
        {"WYSBH", FieldType::Text, 40, &R::WYSBH},
        {"GXBZ", FieldType::Int, 0, &R::GXBZ},
        {"ZCYF", FieldType::Text, 6, &R::ZCYF},
        {"BFYF", FieldType::Text, 6, &R::BFYF},
    }};
    return l;
}
