#pragma once
// Noviel: the notice module. It keeps the tax office's notices that a feedback package brought
// (their files are unpacked below the sub-application folder by the declaration module) and
// lists them for the notice pages.
//
// The declaration module loads the library at each notice hand-over and calls its entry
// CallBackToWriteNoviel with the list of notices. Notices are kept by id in
// "Noviel/Notices.ini" of the sub-application folder; a notice handed over again replaces the
// one kept.
#include "noviel_export.h"
#include <QDateTime>
#include <QList>
#include <QString>

// One notice.
struct TNovielNotice {
    QString id;
    QString QYID;      // company id
    QString QYSBH;     // company taxpayer number
    QString SubApp;    // the sub-application's code
    QString subject;
    QDateTime gbsj;    // publication time
    QString xxdldm;    // message category code
    QString xxxlmc;    // message sub-category name
    QString filename;  // the notice's file, relative to the host folder
    QString state = QStringLiteral("0");
};
using TNovielNoticeList = QList<TNovielNotice>;

// The entry's name and type, as the declaration module binds it.
inline constexpr const char* kNovielEntry = "CallBackToWriteNoviel";
using TCallBackToWriteNoviel = int (*)(const TNovielNoticeList* notices);

extern "C" {
// Keeps the notices; returns how many were kept.
NOVIEL_EXPORT int CallBackToWriteNoviel(const TNovielNoticeList* notices);
}

// The notices kept for the sub-application folder `subAppPath` (ending with '/'), by id.
NOVIEL_EXPORT TNovielNoticeList NovielKeptNotices(const QString& subAppPath);
