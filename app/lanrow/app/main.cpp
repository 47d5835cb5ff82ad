#include "LanrowStartup.h"
#include "MegMain.h"

#include "TesselPalette.h"
#include "TesselTranslations.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("lanrow"));
    InstallStandardTranslations();   // the standard dialogs in Chinese
    InstallReadableDisabledColours();
    Lanrow::TLanrowApp host;
    QString err;
    if (!host.Start(Lanrow::InstallDir(), Lanrow::WorkDir(), err)) {
        // Said on the terminal as well: the box may be closed unread, or nobody may sit there.
        std::fprintf(stderr, "lanrow: %s\n", qUtf8Printable(err));
        Message::ErrorMsgBox(err);
        return 1;
    }
    const int rc = app.exec();
    host.Stop();
    return rc;
}
