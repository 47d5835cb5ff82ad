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
    // A field that cannot be changed still says what it holds: its text keeps the colour of an
    // enabled field's, the grey face alone tells that it is disabled (labels and buttons grey).
    QPalette field = pal;
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText})
        field.setColor(QPalette::Disabled, role, pal.color(QPalette::Active, QPalette::Text));
    for (const char* cls : {"QLineEdit", "QComboBox", "QAbstractSpinBox", "QTextEdit", "QPlainTextEdit"})
        QApplication::setPalette(field, cls);
}
