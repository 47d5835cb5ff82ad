#pragma once
// The host's skin and colour settings: frame, page, tool-bar and button colours, the system
// font, the skin scheme, and the routine that applies them to a form.
//
// Colours are QRgb values; 0 means "the host sets none" (an opaque colour always has its alpha
// byte set, so black is 0xFF000000, not 0). The values are loaded from the section `Skin` of
// the host's system settings by LoadSkinSettings and can be changed at run time.
#include "yarrel_export.h"
#include <QRgb>
#include <QString>

class QWidget;
class QColor;

extern YARREL_EXPORT QRgb gclFrameBackColor;        // frame (window) background
extern YARREL_EXPORT QRgb gclModuleBackColor;       // module page background
extern YARREL_EXPORT QRgb gclModuleToolBarColor;    // page tool bars and grid header styles
extern YARREL_EXPORT QRgb gclTopBarColor;           // dialog top bars and gauges
extern YARREL_EXPORT QRgb gclMButtonColor;          // speed buttons
extern YARREL_EXPORT QRgb gclMButtonColorWhenDown;
extern YARREL_EXPORT QRgb gclMButtonHotTrackColor;
extern YARREL_EXPORT QRgb gclMButtonShadowColor;
extern YARREL_EXPORT QRgb gclSysFontColor;
extern int giSysFontCharSet;          // kept for callers; fonts are Unicode here
extern YARREL_EXPORT int giSysFontSize;             // points; 0 keeps the platform default
extern YARREL_EXPORT QString gsSysFontName;         // empty keeps the platform default
extern YARREL_EXPORT QString gsSysSkinScheme;       // name of the host's skin scheme ("Default" ...)

// The frame background colour under its other name.
YARREL_EXPORT QRgb gcFrameBackGroudColor();

// True when the colour is set (not 0).
inline bool IsHostColor(QRgb c) { return c != 0; }
YARREL_EXPORT QColor HostColor(QRgb c);             // the colour as QColor (invalid when 0)

// Reads the colours, font and skin scheme from an ini file (section `Skin`, keys
// FrameBackColor, ModuleBackColor, ModuleToolBarColor, TopBarColor, MButtonColor,
// MButtonColorWhenDown, MButtonHotTrackColor, MButtonShadowColor, SysFontColor as "#RRGGBB",
// SysFontName, SysFontSize, SkinScheme). Missing keys keep the built-in defaults.
YARREL_EXPORT void LoadSkinSettings(const QString& iniFile);
YARREL_EXPORT void ResetSkinDefaults();

// Applies the skin to a form: background of the form when gclFrameBackColor/gclModuleBackColor
// is set, the system font, and a style sheet for the skin scheme. Null is ignored.
YARREL_EXPORT void SetSkinSchemeCtrls(QWidget* form);
// Sets the background colour of one widget (no-op for colour 0).
YARREL_EXPORT void SetWidgetBackColor(QWidget* w, QRgb color);
