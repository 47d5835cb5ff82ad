/*
 * Holds the skin settings as global variables, fills them with built-in values at program start,
 * overrides them from an ini file and applies them to forms. LoadSkinSettings changes only the
 * variables, so a form shows new values once SetSkinSchemeCtrls is called on it again. A colour of
 * 0 runs through all steps as "not set" and leaves the widget's own colour alone.
 */
#include "Yarrel.h"

#include "f_SysUnit.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QWidget>

// Built-in scheme: a light blue frame, white pages, a blue top bar.
QRgb gclFrameBackColor = 0;
QRgb gclModuleBackColor = 0;
QRgb gclModuleToolBarColor = 0;
QRgb gclTopBarColor = 0;
QRgb gclMButtonColor = 0;
QRgb gclMButtonColorWhenDown = 0;
QRgb gclMButtonHotTrackColor = 0;
QRgb gclMButtonShadowColor = 0;
QRgb gclSysFontColor = 0;
int giSysFontCharSet = 134;   // GB2312 in the font APIs the forms were written for
int giSysFontSize = 0;
QString gsSysFontName;
QString gsSysSkinScheme;

namespace {

// Missing, blank or unreadable text gives `def`. "#102030" becomes 0xFF102030, and "#000000"
// becomes 0xFF000000, which stays distinct from "not set".
QRgb readColor(const QString& ini, const char* key, QRgb def)
{
    QString text;
    ReadIniValueStr(ini, QStringLiteral("Skin"), QString::fromLatin1(key), QString(), text);
    text = text.trimmed();
    if (text.isEmpty())
        return def;
    // Tested before the parser, which does not know "0" as a colour and would bring back `def`
    // instead of switching the colour off.
    if (text == QLatin1String("0"))
        return 0;
    QColor c = QColor::fromString(text);
    return c.isValid() ? c.rgba() : def;
}

}  // namespace

void ResetSkinDefaults()
{
    gclFrameBackColor = qRgb(0xE8, 0xF1, 0xFB);
    gclModuleBackColor = qRgb(0xFF, 0xFF, 0xFF);
    gclModuleToolBarColor = qRgb(0xD6, 0xE6, 0xF7);
    gclTopBarColor = qRgb(0x3A, 0x78, 0xC3);
    gclMButtonColor = qRgb(0xB6, 0xDE, 0xAF) ;
    gclMButtonColorWhenDown = qRgb(0x9C, 0xC6, 0xE8);
    gclMButtonHotTrackColor = qRgb(0xFF, 0xB4, 0x4D);
    gclMButtonShadowColor = qRgb(0x80, 0x80, 0x80);
    // qRgb sets the alpha byte, so this black counts as a set colour.
    gclSysFontColor = qRgb(0, 0, 0);
    giSysFontSize = 0;
    gsSysFontName.clear();
    gsSysSkinScheme = QStringLiteral("Default");
}

namespace {
// Must stay below the variables: within one source file objects are initialised in order of
// definition, and the reset assigns to the strings above.
struct InitDefaults {
    InitDefaults() { ResetSkinDefaults(); }
} initDefaults;
}  // namespace

QRgb gcFrameBackGroudColor()
{
    return gclFrameBackColor;
}

QColor HostColor(QRgb c)
{
    return c == 0 ? QColor() : QColor::fromRgba(c);
}

// The current values serve as defaults, so a second file is layered over the first. Call
// ResetSkinDefaults before it to start from the built-in scheme.
void LoadSkinSettings(const QString& iniFile)
{
    gclFrameBackColor = readColor(iniFile, "FrameBackColor", gclFrameBackColor);
    gclModuleBackColor = readColor(iniFile, "ModuleBackColor", gclModuleBackColor);
    gclModuleToolBarColor = readColor(iniFile, "ModuleToolBarColor", gclModuleToolBarColor);
    gclTopBarColor = readColor(iniFile, "TopBarColor", gclTopBarColor);
    gclMButtonColor = readColor(iniFile, "MButtonColor", gclMButtonColor);
    gclMButtonColorWhenDown = readColor(iniFile, "MButtonColorWhenDown", gclMButtonColorWhenDown);
    gclMButtonHotTrackColor = readColor(iniFile, "MButtonHotTrackColor", gclMButtonHotTrackColor);
    gclMButtonShadowColor = readColor(iniFile, "MButtonShadowColor", gclMButtonShadowColor);
    gclSysFontColor = readColor(iniFile, "SysFontColor", gclSysFontColor);
    QString v;
    if (ReadIniValueStr(iniFile, QStringLiteral("Skin"), QStringLiteral("SysFontName"), gsSysFontName, v))
        gsSysFontName = v.trimmed();
    int size = giSysFontSize;
    // Sizes from 0 to 71 are taken, 0 meaning the platform's size; with 72 or -1 the previous size
    // stays.
    if (ReadIniValueInt(iniFile, QStringLiteral("Skin"), QStringLiteral("SysFontSize"), giSysFontSize, size) && size >= 0
        && size < 72)
        giSysFontSize = size;
    if (ReadIniValueStr(iniFile, QStringLiteral("Skin"), QStringLiteral("SkinScheme"), gsSysSkinScheme, v)
        && !v.trimmed().isEmpty())
        gsSysSkinScheme = v.trimmed();
}

void SetWidgetBackColor(QWidget* w, QRgb color)
{
    if (!w || color == 0)
        return;
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, QColor::fromRgba(color));
    w->setPalette(pal);
    // Without this a child widget would not paint its Window colour and the parent would show
    // through.
    w->setAutoFillBackground(true);
}

void SetSkinSchemeCtrls(QWidget* form)
{
    if (!form)
        return;
    // A top-level form gets the frame colour, a page embedded in another widget the module colour.
    SetWidgetBackColor(form, form->isWindow() ? gclFrameBackColor : gclModuleBackColor);
    QFont f = form->font();
    bool changed = false;
    if (!gsSysFontName.isEmpty() && f.family() != gsSysFontName) {
        f.setFamily(gsSysFontName);
        changed = true;
    }
    if (giSysFontSize > 0 && f.pointSize() != giSysFontSize) {
        f.setPointSize(giSysFontSize);
        changed = true;
    }
    // Setting the font only on a real difference spares the form a needless font change and new
    // layout.
    if (changed)
        form->setFont(f);
    if (gclSysFontColor != 0) {
        // The palette is fetched again here so that the background set above is kept.
        QPalette pal = form->palette();
        pal.setColor(QPalette::WindowText, QColor::fromRgba(gclSysFontColor));
        form->setPalette(pal);
    }
}
