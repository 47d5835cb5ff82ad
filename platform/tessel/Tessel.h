#pragma once
// The owner-drawn controls of the forms, as thin Qt widgets: speed button, edit with input
// styles, combo box, check box, radio button, date picker. Colours are QColor; the setters keep
// the names the forms call and restyle the control.
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

// Push button that paints its own colours (normal, pressed, hover, shadow).
class TModalSpeedButton : public QPushButton {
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

private:
    void restyle();
    QColor color_, colorDown_, colorHot_, colorShadow_;
};

// Input styles of TTozzelEdit.
enum TInputStyle { ISText, ISPercent, ISNumber, IsCurrency };

// Edit with a bottom/border colour scheme and input styles. With ISNumber, ISPercent and
// IsCurrency only a signed decimal number can be typed; Value() reads it (0 when empty).
class TTozzelEdit : public QLineEdit {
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

Q_SIGNALS:
    void entered();                          // the edit received the focus (OnEnter)

protected:
    void focusInEvent(QFocusEvent* e) override;

private:
    void restyle();
    TInputStyle style_ = ISText;
    int decimals_ = 2;
    QString imeMode_, imeName_;
    QColor border_, disabled_, unfocused_;
    bool bottomOnly_ = false;
};

class TTesselComboBox : public QComboBox {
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

class TTesselCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit TTesselCheckBox(QWidget* parent = nullptr);
    TTesselCheckBox(const QString& caption, QWidget* parent = nullptr);
    void SetColor(const QColor& c);
    QColor Color() const { return color_; }
private:
    QColor color_;
};

class TTesselRadioButton : public QRadioButton {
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
class TTesselDTPicker : public QDateEdit {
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
void SetTesselScheme(QWidget* root, const QColor& buttonColor, const QColor& buttonDown,
                     const QColor& buttonHot, const QColor& buttonShadow, const QColor& checkPoint);
