/*
 * Creates the Qt application, starts the launcher and returns the event loop's exit code, or 1
 * after showing why the start failed.
 */
#include "LanrowStartup.h"
#include "MegMain.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("lanrow"));
    Lanrow::TLanrowApp host;
    QString err;
    if (!host.Start(Lanrow::InstallDir(), Lanrow::WorkDir(), err)) {
        Message::ErrorMsgBox(err);
        return 1;
    }
    const int rc = app.exec();
    host.Stop();
    return rc;
}
