/*
 * Loads Qt's Chinese catalogue once and keeps it installed: later calls return true without
 * loading, while a failed load leaves the next call free to try again.
 */
#include "TesselTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

bool InstallStandardTranslations()
{
    static QTranslator* installed = nullptr;
    if (installed)
        return true;
    auto* qt = new QTranslator(QCoreApplication::instance());
    if (!qt->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete qt;
        return false;
    }
    QCoreApplication::installTranslator(qt);
    installed = qt;
    return true;
}
