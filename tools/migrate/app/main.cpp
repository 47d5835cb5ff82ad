// Hoxmere: takes an older installation's database into the new installation.
#include "f_MigrateUi.h"
#include "f_Think.h"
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
    const QString work = HoxmereWorkDir();
    {
        // what a run that was killed half-way left is undone before anything else
        TThink engine(work);
        QString note, err;
        if (!engine.RecoverInterruptedRun(note, err))
            ShowTip(err);
        else if (!note.isEmpty())
            ShowTip(note);
    }
    TFrmTransferGuide wizard(work);
    wizard.show();
    return app.exec();
}
