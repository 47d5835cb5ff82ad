#pragma once
// The owner-drawn controls of the forms, as thin Qt widgets: speed button, edit with input
// styles, combo box, check box, radio button, date picker. Colours are QColor; the setters keep
// the names the forms call and restyle the control.
#include "tessel_export.h"
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

// Push button that paints its own colours (normal, pressed, hover, shadow).
class TESSEL_EXPORT TModalSpeedButton : public QPushButton {
    Q_OBJECT
public:
    explicit TModalSpeedButton(QWidget* parent = nullptr);
    TModalSpeedButton(const QString& caption, QWidget* parent = nullptr);

    void SetColor(const QColor& c);
    QColor Color() const { return color_; }
    void SetColorWhenDown(const QColor& c);
    QColor ColorWhenDown() const { return colorDown_; }
    void SetHotTrackColor(const QColor& c);
    QColor HotTrackColor() const { return colorHot_; }
    void SetShadowColor(const QColor& c);
    QColor ShadowColor() const { return colorShadow_; }

    // Painting of its own, as the stand-alone programs' buttons have it (off by default: the
    // forms keep their styled button). An invalid colour stands for "none" (keep the face colour).
    enum TModalSpeedButtonStyle { bsNormal, bsEncarta, bsModern };
    enum TModalSpeedButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
    enum TModalColorStyle { lcsCustom, lcsGold, lcsChrome, lcsBlue, lcsRed, lcsUltraFlat1, lcsUltraFlat2, lcsAqua };
    void SetOwnerDrawn(bool on);
    bool OwnerDrawn() const { return owner_; }
    // Writes the scheme's face, light, shadow, hot and pressed colours, flat and style; the
    // scheme itself is not kept (the button reads lcsCustom afterwards).
    void SetColorStyle(TModalColorStyle scheme);
    TModalColorStyle ColorStyle() const { return lcsCustom; }
    bool ModalFlat() const { return modalFlat_; }
    void SetModalStyle(TModalSpeedButtonStyle s);   // bsModern centres the caption
    TModalSpeedButtonStyle ModalStyle() const { return modalStyle_; }
    void SetLightColor(const QColor& c);
    QColor LightColor() const { return colorLight_; }
    void SetModalFlat(bool on);
    void SetTransparent(bool on);
    void SetLayout(TModalSpeedButtonLayout l);
    // A strip of equal cells (normal, disabled, pressed, hot); NumGlyphs = width / height.
    void SetGlyph(const QPixmap& strip);
    int NumGlyphs() const { return numGlyphs_; }
    int GlyphCell() const;                   // the cell painted in the present state, -1 none
    // Buttons of one parent with the same non-zero index are exclusive, like radio buttons.
    void SetGroupIndex(int index) { groupIndex_ = index; }
    int GroupIndex() const { return groupIndex_; }
    void SetAllowAllUp(bool on) { allowAllUp_ = on; }
    void SetDown(bool down);
    bool Down() const { return down_; }
    bool Hot() const { return hot_; }
    bool Transparent() const { return transparent_; }
    // Horizontal placement of caption and glyph (Qt::AlignLeft, AlignRight or AlignHCenter);
    // bsModern always centres.
    void SetAlignment(Qt::Alignment a);
    Qt::Alignment Alignment() const { return alignment_; }
    // The menu opened below the button on every click (before clicked() reaches the others);
    // the button then shows the drop-down arrow. Not owned.
    void SetPopupMenu(QMenu* menu);
    QMenu* PopupMenu() const { return menu_; }
    // Colour depth the style rule sees (0: the screen's). Screens of 8 bits or less keep bsNormal.
    static void SetColourDepthOverride(int bits);
    static int ColourDepth();

Q_SIGNALS:
    void mouseEntered();                     // OnMouseEnter (enabled only)
    void mouseExited();                      // OnMouseExit (enabled only)

protected:
    void paintEvent(QPaintEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void restyle();
    void refresh();                          // invalidate when transparent, else paint at once
    void openMenu();
    Qt::Alignment alignment_ = Qt::AlignHCenter;
    QPointer<QMenu> menu_;
    QColor color_, colorDown_, colorHot_, colorShadow_;
    bool owner_ = false;
    TModalSpeedButtonStyle modalStyle_ = bsModern;
    TModalSpeedButtonLayout layout_ = blGlyphLeft;
    QColor colorLight_ = QColor(255, 255, 255);
    bool modalFlat_ = false, transparent_ = false, hot_ = false, down_ = false, allowAllUp_ = false;
    int groupIndex_ = 0, numGlyphs_ = 0;
    QPixmap glyph_;
};

// Input styles of TTozzelEdit.
enum TInputStyle { ISText, ISPercent, ISNumber, IsCurrency };

// Edit with a bottom/border colour scheme and input styles. With ISNumber, ISPercent and
// IsCurrency only a signed decimal number can be typed; Value() reads it (0 when empty), and the
// number is selected whole whenever the edit takes the focus (by Tab, by the program, or by a
// click that drags no part of it out), so that typing replaces it.
class TESSEL_EXPORT TTozzelEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TTozzelEdit(QWidget* parent = nullptr);

    void SetInputStyle(TInputStyle s);
    TInputStyle InputStyle() const { return style_; }
    void SetDecimals(int d);                 // digits after the point for the numeric styles (2)
    void SetValue(double v);
    double Value() const;
    // Input method mode of the edit ("Chinese", "open", "close" ...) and method name.
    void SetImeMode(const QString& mode) { imeMode_ = mode; }
    QString ImeMode() const { return imeMode_; }
    void SetImeName(const QString& name) { imeName_ = name; }
    QString ImeName() const { return imeName_; }

    void SetBorderColor(const QColor& c);
    void SetDisableColor(const QColor& c);
    void SetUnfocusedColor(const QColor& c);
    void SetBottomLineOnly(bool on);

    // The stand-alone programs' numeric input (off by default, so that the forms keep their
    // signed numbers): only digits and one "." are typed; unfocused the number shows with
    // exactly Decimals() digits, "%" behind it (ISPercent) or "￥" in front (IsCurrency), focused
    // bare for editing; an emptied edit becomes 0 when it is left.
    void SetShownForm(bool on);
    bool ShownForm() const { return shownForm_; }
    // The text the number shows with in the present style.
    QString ShownText(double v) const;

    // The stand-alone programs' edit (off by default, so that the forms keep their look): a
    // one-pixel frame in the disabled, hot (mouse over or focus) or unfocused colour with the
    // sides of SideLines only, Enter moving on (TabOnEnter), the first click after entering
    // selecting all, and mouseMovedIn/Out. Defaults: olive hot frame, the window colour otherwise.
    enum TSideLine { SL_LEFT = 1, SL_RIGHT = 2, SL_TOP = 4, SL_BUTTOM = 8 };
    void SetOwnerDrawn(bool on);
    bool OwnerDrawn() const { return owner_; }
    void SetSideLines(int sides);            // an or of TSideLine
    int SideLines() const { return sides_; }
    void SetTabOnEnter(bool on) { tabOnEnter_ = on; }
    bool TabOnEnter() const { return tabOnEnter_; }
    bool Hot() const { return hot_; }
    // The frame colour in the present state (owner-drawn).
    QColor FrameColor() const;

Q_SIGNALS:
    void entered();                          // the edit received the focus (OnEnter)
    void mouseMovedIn();                     // OnMouseMoveIn
    void mouseMovedOut();                    // OnMouseMoveOut

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    bool owner_ = false, tabOnEnter_ = true, hot_ = false, selectOnRelease_ = false;
    int sides_ = SL_LEFT | SL_RIGHT | SL_TOP | SL_BUTTOM;
    void restyle();
    TInputStyle style_ = ISText;
    int decimals_ = 2;
    QString imeMode_, imeName_;
    QColor border_, disabled_, unfocused_;
    bool bottomOnly_ = false;
    bool shownForm_ = false;
    double value_ = 0;
};

class TESSEL_EXPORT TTesselComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TTesselComboBox(QWidget* parent = nullptr);
    void SetDropDownList(bool listOnly);     // true: no typing (the default)
    void SetUnSelectBorderColor(const QColor& c);
    void SetSelectBorderColor(const QColor& c);
    void SetDisableColor(const QColor& c);
    void SetSelectButtonColor(const QColor& c);
    void setUnSelectButtonColor(const QColor& c);
private:
    void restyle();
    QColor unselBorder_, selBorder_, disabled_, selButton_, unselButton_;
};

class TESSEL_EXPORT TTesselCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit TTesselCheckBox(QWidget* parent = nullptr);
    TTesselCheckBox(const QString& caption, QWidget* parent = nullptr);
    void SetColor(const QColor& c);
    QColor Color() const { return color_; }

    // Painting of its own, as the stand-alone programs' check boxes have it (off by default).
    enum THookStyle { HS_Hook, HS_Rectangle };
    void SetOwnerDrawn(bool on) { owner_ = on; update(); }
    void SetHookStyle(THookStyle s) { hookStyle_ = s; update(); }
    void SetHookColor(const QColor& c) { hook_ = c; update(); }
    void SetDisabledColor(const QColor& c) { disabledColor_ = c; update(); }
    // Not opaque: the parent shows through around the box and caption.
    void SetTransparent(bool on);
    bool Transparent() const { return transparent_; }
    // The box square in the present layout (client coordinates).
    QRect BoxRect() const;
    bool PressedLook() const { return pressedBox_; }
    bool HotLook() const { return hotBox_; }

Q_SIGNALS:
    void mouseEntered();
    void mouseExited();

protected:
    void paintEvent(QPaintEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    QColor color_;
    bool owner_ = false, hotBox_ = false, pressedBox_ = false, transparent_ = false;
    THookStyle hookStyle_ = HS_Hook;
    QColor hook_ = QColor(0, 0, 128), disabledColor_ = QColor(128, 128, 128);
    QColor mouseInBorder_ = QColor(0, 128, 0), mouseInInner_ = QColor(180, 180, 180);
    QColor mouseOutBorder_ = QColor(0, 0, 128), mouseOutInner_ = QColor(255, 255, 255);
    QColor pressBorder_ = QColor(180, 180, 180), pressInner_ = QColor(192, 192, 192);
};

class TESSEL_EXPORT TTesselRadioButton : public QRadioButton {
    Q_OBJECT
public:
    explicit TTesselRadioButton(QWidget* parent = nullptr);
    TTesselRadioButton(const QString& caption, QWidget* parent = nullptr);
    void SetCheckPointColor(const QColor& c);
    void SetMouseInBorderColor(const QColor& c) { mouseIn_ = c; }
    void SetFocusBorderColor(const QColor& c) { focus_ = c; }
    void SetUnFocusBorderColor(const QColor& c) { unfocus_ = c; }
    void SetDisabledColor(const QColor& c) { disabled_ = c; }
private:
    QColor check_, mouseIn_, focus_, unfocus_, disabled_;
};

// Date picker with a display format ("yyyy-MM-dd" by default) and an optional empty state.
class TESSEL_EXPORT TTesselDTPicker : public QDateEdit {
    Q_OBJECT
public:
    explicit TTesselDTPicker(QWidget* parent = nullptr);
    void SetFormat(const QString& fmt);
    QString DateText(const QString& fmt = QStringLiteral("yyyy-MM-dd")) const;
};

// Applies the fixed colour scheme of the forms (orange focus borders, grey disabled, white
// buttons) to every Tessel control below `root`; speed buttons take the host's button colours
// passed here (invalid colours are left alone). Edits are emptied (numeric ones set to 0) and
// combo boxes with items select their first item, as the forms expect on creation.
TESSEL_EXPORT void SetTesselScheme(QWidget* root, const QColor& buttonColor, const QColor& buttonDown,
                     const QColor& buttonHot, const QColor& buttonShadow, const QColor& checkPoint);
