// Hoxmere: takes an older installation's database into the new installation.
#include "f_TransferGuide.h"

#include "TesselPalette.h"
#include "TesselTranslations.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("数据库迁移工具"));
    InstallStandardTranslations();   // the standard dialogs in Chinese
    InstallReadableDisabledColours();
    TFrmTransferGuide wizard(HoxmereWorkDir());
    wizard.show();
    return app.exec();
}
