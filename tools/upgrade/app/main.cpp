// Tamsel: patches every agent's tax configuration for the 2011 amendment.
#include "f_Tamsel.h"

#include "TesselPalette.h"
#include "TesselTranslations.h"

#include <QApplication>
#include <QDir>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    InstallStandardTranslations();   // the standard dialogs in Chinese
    InstallReadableDisabledColours();
    // The program's folder is the working folder it patches: $WEXO_WORKDIR when set (as for the
    // launcher), else the folder the program lies in.
    const QString env = qEnvironmentVariable("WEXO_WORKDIR");
    const QString folder = env.isEmpty() ? QCoreApplication::applicationDirPath() : QDir(env).absolutePath();
    return RunTamsel(app.arguments().mid(1), folder);
}
