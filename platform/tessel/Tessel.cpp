/*
 * Dresses Qt's standard input widgets in colours through style sheets and keeps an edit's number
 * in step with its text. For the speed button, edit and combo box, a colour setter stores its
 * colour and has restyle() bring the look up to date from the stored fields. In the shown form an
 * edit holds a bare number while focused and a decorated one otherwise, and value_ is read back
 * from the text at each change of focus. SetTesselScheme colours the controls below a form but
 * also resets edits and combo boxes, so it has to run before the form fills in its data.
 */
#include "Tessel.h"

#include <QFocusEvent>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace {

// Gives "#rrggbb" and drops the alpha. An invalid colour would come out as black, so callers test
// isValid() first.
QString colorCss(const QColor& c)
{
    return c.name(QColor::HexRgb);
}

}  // namespace

// ---- TModalSpeedButton -----------------------------------------------------------------------

TModalSpeedButton::TModalSpeedButton(QWidget* parent) : QPushButton(parent)
{
    // StrongFocus lets both Tab and a click focus the button, whatever the platform style would
    // choose.
    setFocusPolicy(Qt::StrongFocus);
    resize(67, 22);
    // connected first, so the menu is open before any other receiver of clicked() runs
    connect(this, &QAbstractButton::clicked, this, &TModalSpeedButton::openMenu);
}

// Delegates, so that a captioned button gets the size, focus policy and menu connection as well.
TModalSpeedButton::TModalSpeedButton(const QString& caption, QWidget* parent) : TModalSpeedButton(parent)
{
    setText(caption);
}

void TModalSpeedButton::SetColor(const QColor& c)
{
    color_ = c;
    restyle();
}

void TModalSpeedButton::SetColorWhenDown(const QColor& c)
{
    colorDown_ = c;
    restyle();
}

void TModalSpeedButton::SetHotTrackColor(const QColor& c)
{
    colorHot_ = c;
    restyle();
}

void TModalSpeedButton::SetShadowColor(const QColor& c)
{
    colorShadow_ = c;
    restyle();
}

// Builds the sheet from nothing each time, since setStyleSheet() replaces the former one whole.
// The shadow colour becomes the border. The selectors match the meta-object's class name, so
// renaming the class means changing these strings too.
void TModalSpeedButton::restyle()
{
    QString css;
    if (color_.isValid() || colorShadow_.isValid()) {
        css += QStringLiteral("TModalSpeedButton{");
        if (color_.isValid())
            css += QStringLiteral("background-color:%1;").arg(colorCss(color_));
        // The border is written even when only a face colour is set, because a push button with
        // its native border may not show a sheet's background colour.
        css += QStringLiteral("border:1px solid %1;border-radius:2px;padding:2px 8px;}")
                   .arg(colorShadow_.isValid() ? colorCss(colorShadow_) : QStringLiteral("#808080"));
    }
    if (colorHot_.isValid())
        css += QStringLiteral("TModalSpeedButton:hover{border-color:%1;}").arg(colorCss(colorHot_));
    if (colorDown_.isValid())
        css += QStringLiteral("TModalSpeedButton:pressed{background-color:%1;}").arg(colorCss(colorDown_));
    css += QStringLiteral("TModalSpeedButton:disabled{color:#9a9a9a;}");
    setStyleSheet(css);
}

// ---- TTozzelEdit -----------------------------------------------------------------------------

TTozzelEdit::TTozzelEdit(QWidget* parent) : QLineEdit(parent) {}

void TTozzelEdit::SetInputStyle(TInputStyle s)
{
    // Has to be worked out before style_ is overwritten. Only a real change from a number to text
    // empties a shown-form edit; setting ISText again keeps what was typed.
    const bool toText = shownForm_ && s == ISText && style_ != ISText;
    style_ = s;
    if (toText)
        clear();
    if (s == ISText) {
        setValidator(nullptr);
        setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        return;
    }
    // The shown form takes no minus sign and any number of digits after the point; ShownText()
    // rounds them when the edit is left.
    if (shownForm_) {
        setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,15}(\\.\\d*)?")), this));
        // Written from value_ and not from the text, so the mark of the former style cannot stay
        // behind: 5 goes from "5.00%" to "￥5.00". The validator limits typing only, so setText()
        // may still put the mark in.
        setText(hasFocus() ? QString::number(value_, 'f', decimals_) : ShownText(value_));
        return;
    }
    // Signed decimal with at most `decimals_` digits after the point (no exponent, no grouping).
    const QString pattern = decimals_ > 0 ? QStringLiteral("-?\\d{0,15}(\\.\\d{0,%1})?").arg(decimals_)
                                          : QStringLiteral("-?\\d{0,15}");
    // With two decimals the pattern is -?\d{0,15}(\.\d{0,2})?, which accepts "-12.34" and stops
    // the third decimal of "1.234".
    setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), this));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void TTozzelEdit::SetDecimals(int d)
{
    // Clamped, so -1 becomes 0 and 12 becomes 8. The typing pattern has the count built in, which
    // is why the style is set again.
    decimals_ = qBound(0, d, 8);
    SetInputStyle(style_);
}

void TTozzelEdit::SetValue(double v)
{
    if (shownForm_) {
        if (style_ == ISText)
            return;
        value_ = v;
        setText(hasFocus() ? QString::number(v, 'f', decimals_) : ShownText(v));
        return;
    }
    setText(QString::number(v, 'f', decimals_));
}

// Reads the text and not value_, so the result is the number as rounded for display:
// SetValue(1.239) with two decimals reads back as 1.24. Text that is no number, such as a lone
// "-", gives 0.
double TTozzelEdit::Value() const
{
    QString t = text().trimmed();
    if (shownForm_) {
        if (style_ == ISPercent && t.endsWith(QLatin1Char('%')))
            t.chop(1);
        if (style_ == IsCurrency && t.startsWith(QChar(0xFFE5)))
            t.remove(0, 1);
        if (t.isEmpty())
            return 0.0;
    }
    bool ok = false;
    const double v = t.left(254).toDouble(&ok);
    return ok ? v : 0.0;
}

void TTozzelEdit::SetShownForm(bool on)
{
    shownForm_ = on;
    // Must come before SetInputStyle, which in the shown form writes a numeric edit's text anew
    // from value_; the number already in the edit would otherwise be replaced by an older one.
    value_ = Value();
    SetInputStyle(style_);
}

QString TTozzelEdit::ShownText(double v) const
{
    const QString n = QString::number(v, 'f', decimals_);
    if (style_ == ISPercent)
        return n + QLatin1Char('%');
    if (style_ == IsCurrency)
        return QChar(0xFFE5) + n;
    return n;
}

void TTozzelEdit::focusOutEvent(QFocusEvent* e)
{
    // Cleared first: the base emits editingFinished, and a form that refuses the value puts the
    // focus back here from that signal; that return is an entry of its own.
    selectOnRelease_ = false;
    QLineEdit::focusOutEvent(e);
    // The frame goes cold even if the mouse is still over the edit; the next enter or focus event
    // lights it again.
    if (owner_) {
        hot_ = false;
        update();
    }
    // Comes after the base call, so receivers of editingFinished still find the bare number in the
    // text.
    if (shownForm_ && style_ != ISText) {
        value_ = Value();
        setText(ShownText(value_));
    }
}

// Colours the focused frame only, or the hot one when owner-drawn; the resting frame has
// SetUnfocusedColor.
void TTozzelEdit::SetBorderColor(const QColor& c)
{
    border_ = c;
    restyle();
}

void TTozzelEdit::SetDisableColor(const QColor& c)
{
    disabled_ = c;
    restyle();
}

void TTozzelEdit::SetUnfocusedColor(const QColor& c)
{
    unfocused_ = c;
    restyle();
}

// Matters for the style sheet only; the owner-drawn frame takes its sides from SetSideLines.
void TTozzelEdit::SetBottomLineOnly(bool on)
{
    bottomOnly_ = on;
    restyle();
}

void TTozzelEdit::restyle()
{
    // SetOwnerDrawn cleared the sheet, and setting one here would bring the styled frame back
    // under the painted one.
    if (owner_) {
        update();   // painted by the edit itself
        return;
    }
    const QString un = unfocused_.isValid() ? colorCss(unfocused_) : QStringLiteral("#7f9db9");
    QString css;
    if (bottomOnly_)
        css = QStringLiteral("TTozzelEdit{border:none;border-bottom:1px solid %1;background:transparent;}").arg(un);
    else
        css = QStringLiteral("TTozzelEdit{border:1px solid %1;}").arg(un);
    if (border_.isValid())
        css += QStringLiteral("TTozzelEdit:focus{border-color:%1;}").arg(colorCss(border_));
    if (disabled_.isValid())
        css += QStringLiteral("TTozzelEdit:disabled{background-color:%1;}").arg(colorCss(disabled_));
    setStyleSheet(css);
}

void TTozzelEdit::focusInEvent(QFocusEvent* e)
{
    QLineEdit::focusInEvent(e);
    if (owner_) {
        hot_ = true;
        selectOnRelease_ = true;
        update();
    }
    // Has to come before selectAll() below, because setText() drops the selection.
    if (shownForm_ && style_ != ISText) {
        value_ = Value();
        setText(QString::number(value_, 'f', decimals_));
    }
    if (style_ != ISText) {
        // An amount is typed over, not behind its "0.00": entered by Tab or by the program it is
        // selected now, and the first click after it was entered selects it again once the click
        // is over (the press places the cursor, and a press inside a selection would start
        // dragging it). So a field that a dialog opens with the focus in still takes a click
        // into it as a click into a field just entered.
        selectOnRelease_ = true;
        if (e->reason() != Qt::MouseFocusReason)
            selectAll();
    }
    // Emitted last, so receivers find the bare number and the selection already in place.
    Q_EMIT entered();
}

// ---- TTesselComboBox -------------------------------------------------------------------------

TTesselComboBox::TTesselComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
}

void TTesselComboBox::SetDropDownList(bool listOnly)
{
    setEditable(!listOnly);
}

void TTesselComboBox::SetUnSelectBorderColor(const QColor& c)
{
    unselBorder_ = c;
    restyle();
}

void TTesselComboBox::SetSelectBorderColor(const QColor& c)
{
    selBorder_ = c;
    restyle();
}

void TTesselComboBox::SetDisableColor(const QColor& c)
{
    disabled_ = c;
    restyle();
}

void TTesselComboBox::SetSelectButtonColor(const QColor& c)
{
    selButton_ = c;
    restyle();
}

void TTesselComboBox::setUnSelectButtonColor(const QColor& c)
{
    unselButton_ = c;
    restyle();
}

// The constructor sets no sheet, so the combo box keeps its native look until the first colour
// setter is called. From then on its frame is coloured, with the fallback here if no resting
// colour was given.
void TTesselComboBox::restyle()
{
    QString css = QStringLiteral("TTesselComboBox{border:1px solid %1;}")
                      .arg(unselBorder_.isValid() ? colorCss(unselBorder_) : QStringLiteral("#7f9db9"));
    if (selBorder_.isValid())
        css += QStringLiteral("TTesselComboBox:focus{border-color:%1;}").arg(colorCss(selBorder_));
    if (disabled_.isValid())
        css += QStringLiteral("TTesselComboBox:disabled{background-color:%1;}").arg(colorCss(disabled_));
    // The drop-down button is left to the style: a rule of its own would also need an arrow
    // image, and without one the button shows no arrow at all.
    setStyleSheet(css);
}

// ---- TTesselCheckBox, TTesselRadioButton -----------------------------------------------------

TTesselCheckBox::TTesselCheckBox(QWidget* parent) : QCheckBox(parent)
{
    // a new check state drops the hot look (owner-drawn)
    connect(this, &QCheckBox::stateChanged, this, [this] {
        // The hot look returns with the next enter or focus event, so a box clicked under the
        // mouse goes back to its resting colours at once.
        if (owner_) {
            hotBox_ = false;
            update();
        }
    });
}

TTesselCheckBox::TTesselCheckBox(const QString& caption, QWidget* parent) : TTesselCheckBox(parent)
{
    setText(caption);
}

// Transparency wins over the colour, but the colour is kept: SetTransparent(false) calls back here
// to apply it.
void TTesselCheckBox::SetColor(const QColor& c)
{
    color_ = c;
    if (transparent_)
        setStyleSheet(QStringLiteral("TTesselCheckBox{background:transparent;}"));
    else if (c.isValid())
        setStyleSheet(QStringLiteral("TTesselCheckBox{background-color:%1;}").arg(colorCss(c)));
    update();
}

TTesselRadioButton::TTesselRadioButton(QWidget* parent) : QRadioButton(parent) {}

TTesselRadioButton::TTesselRadioButton(const QString& caption, QWidget* parent) : QRadioButton(caption, parent) {}

void TTesselRadioButton::SetCheckPointColor(const QColor& c)
{
    check_ = c;
}

// ---- TTesselDTPicker -------------------------------------------------------------------------

TTesselDTPicker::TTesselDTPicker(QWidget* parent) : QDateEdit(parent)
{
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // Without this the picker would start at Qt's own default date, 2000-01-01.
    setDate(QDate::currentDate());
}

void TTesselDTPicker::SetFormat(const QString& fmt)
{
    setDisplayFormat(fmt);
}

// Independent of the display format: after SetFormat("dd.MM.yyyy") a call without argument still
// gives "yyyy-MM-dd".
QString TTesselDTPicker::DateText(const QString& fmt) const
{
    return date().toString(fmt);
}

// ---- Scheme ----------------------------------------------------------------------------------

void SetTesselScheme(QWidget* root, const QColor& buttonColor, const QColor& buttonDown, const QColor& buttonHot,
                     const QColor& buttonShadow, const QColor& checkPoint)
{
    if (!root)
        return;
    const QColor orange(0xFF, 0x99, 0x33), grey(0xD4, 0xD0, 0xC8), black(Qt::black), white(Qt::white);
    // findChildren() searches the whole tree below root but leaves out root itself. Check boxes
    // and date pickers are not visited.
    for (auto* e : root->findChildren<TTozzelEdit*>()) {
        e->clear();
        e->SetBorderColor(orange);
        e->SetDisableColor(grey);
        e->SetUnfocusedColor(black);
        // Only ISNumber edits get their zero, "0.00" with two decimals; percent and currency edits
        // are left empty.
        if (e->InputStyle() == ISNumber)
            e->SetValue(0);
    }
    for (auto* c : root->findChildren<TTesselComboBox*>()) {
        // Emits currentIndexChanged if another item was current, so slots a form has already
        // connected run here.
        if (c->count() > 0)
            c->setCurrentIndex(0);
        c->SetUnSelectBorderColor(black);
        c->SetSelectBorderColor(orange);
        c->SetDisableColor(grey);
        c->SetSelectButtonColor(white);
        c->setUnSelectButtonColor(white);
    }
    for (auto* b : root->findChildren<TModalSpeedButton*>()) {
        // Invalid colours are held back here because the setter would store them and so wipe the
        // colour the button already has.
        if (buttonColor.isValid())
            b->SetColor(buttonColor);
        if (buttonDown.isValid())
            b->SetColorWhenDown(buttonDown);
        if (buttonHot.isValid())
            b->SetHotTrackColor(buttonHot);
        if (buttonShadow.isValid())
            b->SetShadowColor(buttonShadow);
        b->setFocusPolicy(Qt::StrongFocus);
    }
    for (auto* r : root->findChildren<TTesselRadioButton*>()) {
        if (checkPoint.isValid())
            r->SetCheckPointColor(checkPoint);
        r->SetMouseInBorderColor(orange);
        r->SetFocusBorderColor(white);
        r->SetUnFocusBorderColor(white);
        r->SetDisabledColor(grey);
    }
}
