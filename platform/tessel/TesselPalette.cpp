#include "TesselPalette.h"

#include <QApplication>
#include <QPalette>

void InstallReadableDisabledColours()
{
    QPalette pal = QApplication::palette();
    const QColor text(0x50, 0x50, 0x50);
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        pal.setColor(QPalette::Disabled, role, text);
    pal.setColor(QPalette::Disabled, QPalette::Base, QColor(0xF4, 0xF4, 0xF4));
    QApplication::setPalette(pal);
}
