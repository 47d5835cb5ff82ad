/*
 * Stores notices in an INI file below a sub-application's folder and reads them back. The writer
 * takes the folder from GetCurSubAppPath and the reader from its argument, so both reach the same
 * file when these agree. Each notice has its own group, and the keys must stay the same in both
 * functions.
 */
#include "Noviel.h"

#include "Kestrine.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {

QString storeFile(const QString& subAppPath)
{
    return subAppPath + QStringLiteral("Noviel/Notices.ini");
}

}  // namespace

int CallBackToWriteNoviel(const TNovielNoticeList* notices)
{
    if (!notices) return 0;
    // An exception ends here as a result of 0, so none leaves the C entry point.
    try {
        const QString file = storeFile(GetCurSubAppPath());
        QDir().mkpath(QFileInfo(file).absolutePath());
        QSettings s(file, QSettings::IniFormat);
        int kept = 0;
        for (const TNovielNotice& n : *notices) {
            // The id names the group, so a notice without one is skipped and not counted.
            if (n.id.isEmpty()) continue;
            // Id 17 goes to group N_17; a second 17 in the same list overwrites the first, yet
            // both are counted.
            s.beginGroup(QStringLiteral("N_") + n.id);
            s.setValue(QStringLiteral("id"), n.id);
            s.setValue(QStringLiteral("QYID"), n.QYID);
            s.setValue(QStringLiteral("QYSBH"), n.QYSBH);
            s.setValue(QStringLiteral("SubApp"), n.SubApp);
            s.setValue(QStringLiteral("subject"), n.subject);
            // Stored as ISO text, which NovielKeptNotices parses with the same format; fractions
            // of a second are dropped.
            s.setValue(QStringLiteral("gbsj"), n.gbsj.toString(Qt::ISODate));
            s.setValue(QStringLiteral("xxdldm"), n.xxdldm);
            s.setValue(QStringLiteral("xxxlmc"), n.xxxlmc);
            s.setValue(QStringLiteral("filename"), n.filename);
            s.setValue(QStringLiteral("state"), n.state);
            s.endGroup();
            ++kept;
        }
        s.sync();
        return kept;
    } catch (...) {
        return 0;
    }
}

// A missing file has no groups and gives an empty list.
TNovielNoticeList NovielKeptNotices(const QString& subAppPath)
{
    TNovielNoticeList out;
    QSettings s(storeFile(subAppPath), QSettings::IniFormat);
    for (const QString& g : s.childGroups()) {
        s.beginGroup(g);
        TNovielNotice n;
        n.id = s.value(QStringLiteral("id")).toString();
        n.QYID = s.value(QStringLiteral("QYID")).toString();
        n.QYSBH = s.value(QStringLiteral("QYSBH")).toString();
        n.SubApp = s.value(QStringLiteral("SubApp")).toString();
        n.subject = s.value(QStringLiteral("subject")).toString();
        n.gbsj = QDateTime::fromString(s.value(QStringLiteral("gbsj")).toString(), Qt::ISODate);
        n.xxdldm = s.value(QStringLiteral("xxdldm")).toString();
        n.xxxlmc = s.value(QStringLiteral("xxxlmc")).toString();
        n.filename = s.value(QStringLiteral("filename")).toString();
        n.state = s.value(QStringLiteral("state")).toString();
        s.endGroup();
        out << n;
    }
    return out;
}
