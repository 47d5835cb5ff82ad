// The painting of its own of the speed button and the check box (when switched on).
#include "Tessel.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>

namespace {

// The ground behind the button and the check box: the parent's window colour, or the widget's own
// when it has no parent.
QColor parentColor(const QWidget* w)
{
    return w->parentWidget() ? w->parentWidget()->palette().color(QPalette::Window) : w->palette().color(QPalette::Window);
}

// From `from` to `to` in 32 bands of equal height between y0 and y1, each channel stepped
// linearly (whole values).
void gradient(QPainter& p, int x0, int x1, int y0, int y1, const QColor& from, const QColor& to)
{
    // Bands are cut at h * i / 32, so each starts where the one before ended and the rows are
    // covered without gap or overlap. With h below 32 some bands are empty and skipped: for h =
    // 10, bands 0 to 2 have no row and band 3 paints the first.
    const int h = y1 - y0;
    if (h <= 0)
        return;
    for (int i = 0; i < 32; ++i) {
        const int top = y0 + h * i / 32;
        const int bottom = y0 + h * (i + 1) / 32;
        if (bottom <= top)
            continue;
        // Divided by 31 and not 32, so that the last band gets exactly `to`. From red 0 to 255,
        // band 16 gets 255 * 16 / 31 = 131.
        const QColor c(from.red() + (to.red() - from.red()) * i / 31, from.green() + (to.green() - from.green()) * i / 31,
                       from.blue() + (to.blue() - from.blue()) * i / 31);
        p.fillRect(QRect(x0, top, x1 - x0, bottom - top), c);
    }
}

// Shared by all buttons of the process; 0 or less leaves the depth to the screen.
int depthOverride = 0;

// The drop-down arrow: a small black triangle pointing down, 7 x 4.
void dropArrow(QPainter& p, int x, int y)
{
    // Rows of 7, 5, 3 and 1 pixels, each starting one pixel further in.
    for (int i = 0; i < 4; ++i)
        p.fillRect(QRect(x + i, y + i, 7 - 2 * i, 1), Qt::black);
}

// Enter, Return or Space.
bool clickKey(const QKeyEvent* e)
{
    return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space;
}

}  // namespace

// ---- TModalSpeedButton -----------------------------------------------------------------------

void TModalSpeedButton::SetOwnerDrawn(bool on)
{
    // The colours stay in their fields while the sheet is cleared, so switching back can build it
    // again from them.
    owner_ = on;
    if (on)
        setStyleSheet(QString());
    else
        restyle();
    update();
}

// Copies one table row into the fields and so overwrites colours set before; a "none" entry also
// clears an earlier hot or pressed colour. The fields are written directly, not through the
// setters, so the sheet is built once instead of once per colour.
void TModalSpeedButton::SetColorStyle(TModalColorStyle scheme)
{
    // colours as the system's values 0x00BBGGRR; -1 is "none", -2 the button face
    struct Scheme { long face, light, shadow, hot, down; bool flat; TModalSpeedButtonStyle style; };
    // The rows follow the order of TModalColorStyle without lcsCustom: lcsGold (1) reads row 0 and
    // lcsAqua (7) row 6. A scheme added to the enum needs its row at the matching place.
    static const Scheme schemes[] = {
        {49344, 65535, 32896, 57311, -1, false, bsModern},
        {12632256, 16777215, 8421504, -1, -1, false, bsModern},
        {16744448, 16776960, 16711680, -1, -1, false, bsModern},
        {255, 12632319, 192, -1, -1, false, bsModern},
        {-2, 11899524, 11899524, 14603222, 11899524, true, bsNormal},
        {-2, 0, 0, 9238244, 2415292, true, bsNormal},
        {15519380, 16574164, 0, -1, -1, false, bsModern},
    };
    // lcsCustom has no row; going on would index the table at -1.
    if (scheme == lcsCustom)
        return;
    const Scheme& c = schemes[scheme - 1];
    auto colour = [this](long v) {
        // The two special values have to be caught before the masks below, which would turn -1
        // into white. The button face is read from the palette at this moment, so a later palette
        // change is not followed.
        if (v == -1)
            return QColor();
        if (v == -2)
            return palette().color(QPalette::Button);
        // Red is the lowest byte: 16744448 is 0xFF8000 and gives red 0, green 128, blue 255.
        return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
    };
    color_ = colour(c.face);
    colorLight_ = colour(c.light);
    colorShadow_ = colour(c.shadow);
    colorHot_ = colour(c.hot);
    colorDown_ = colour(c.down);
    modalFlat_ = c.flat;
    // alignment_ is left as it is, since paintEvent centres bsModern whatever it holds.
    modalStyle_ = ColourDepth() > 8 ? c.style : bsNormal;
    if (!owner_)
        restyle();
    update();
}

void TModalSpeedButton::SetColourDepthOverride(int bits)
{
    depthOverride = bits;
}

int TModalSpeedButton::ColourDepth()
{
    if (depthOverride > 0)
        return depthOverride;
    // With no screen at hand 32 bits are assumed, which keeps every style available.
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->depth() : 32;
}

void TModalSpeedButton::SetModalStyle(TModalSpeedButtonStyle s)
{
    modalStyle_ = ColourDepth() > 8 ? s : bsNormal;
    // Overwrites the stored alignment, so a button changed from bsModern to another style stays
    // centred until SetAlignment is called again.
    if (modalStyle_ == bsModern)
        alignment_ = Qt::AlignHCenter;
    refresh();
}

void TModalSpeedButton::SetAlignment(Qt::Alignment a)
{
    // Drops the vertical flags: AlignLeft | AlignTop becomes AlignLeft. A value with neither left
    // nor right, zero included, counts as centred.
    a &= Qt::AlignHorizontal_Mask;
    alignment_ = modalStyle_ == bsModern ? Qt::AlignHCenter : (a & (Qt::AlignLeft | Qt::AlignRight)) ? a : Qt::AlignHCenter;
    refresh();
}

void TModalSpeedButton::SetPopupMenu(QMenu* menu)
{
    // menu_ is a QPointer and turns null when the menu is deleted elsewhere; openMenu and the
    // arrow in paintEvent then do without it.
    menu_ = menu;
    refresh();
}

void TModalSpeedButton::openMenu()
{
    // popup() returns at once, unlike exec(), so the other receivers of clicked() run while the
    // menu is open. bottomLeft() is the last row inside the button, 21 for a height of 22, and the
    // added 1 puts the menu just below it.
    if (owner_ && menu_)
        menu_->popup(mapToGlobal(rect().bottomLeft() + QPoint(0, 1)));
}

// repaint() runs paintEvent before it returns, so this must not be called from painting, where it
// would recurse.
void TModalSpeedButton::refresh()
{
    if (transparent_)
        update();
    else
        repaint();
}

void TModalSpeedButton::keyPressEvent(QKeyEvent* e)
{
    if (owner_ && clickKey(e)) {
        // The click comes with the press, and auto-repeat is swallowed, so a held key clicks once.
        // The base class does not see the key and cannot click again when Space is released. down_
        // is set first, so receivers of clicked() find Down() true.
        if (!e->isAutoRepeat() && isEnabled()) {
            SetDown(true);
            click();
            refresh();
        }
        e->accept();
        return;
    }
    QPushButton::keyPressEvent(e);
}

void TModalSpeedButton::keyReleaseEvent(QKeyEvent* e)
{
    if (owner_ && clickKey(e)) {
        if (!e->isAutoRepeat())
            SetDown(false);
        e->accept();
        return;
    }
    QPushButton::keyReleaseEvent(e);
}

void TModalSpeedButton::changeEvent(QEvent* e)
{
    // The enabled state decides the glyph cell and the caption colour.
    if (e->type() == QEvent::EnabledChange && owner_)
        refresh();
    QPushButton::changeEvent(e);
}

void TModalSpeedButton::SetLightColor(const QColor& c)
{
    colorLight_ = c;
    refresh();
}

void TModalSpeedButton::SetModalFlat(bool on)
{
    modalFlat_ = on;
    refresh();
}

void TModalSpeedButton::SetTransparent(bool on)
{
    transparent_ = on;
    refresh();
}

void TModalSpeedButton::SetLayout(TModalSpeedButtonLayout l)
{
    layout_ = l;
    refresh();
}

void TModalSpeedButton::SetGlyph(const QPixmap& strip)
{
    glyph_ = strip;
    // Whole-number division: a 64 x 16 strip has 4 cells, and one narrower than it is high has 0
    // and shows no glyph.
    numGlyphs_ = strip.isNull() || strip.height() == 0 ? 0 : strip.width() / strip.height();
    refresh();
}

// Changes the kept state without emitting a signal. Going down raises the other buttons with the
// same index, looked for among the direct children of the same parent only; index 0 means no
// group.
void TModalSpeedButton::SetDown(bool down)
{
    if (down && groupIndex_ != 0 && parentWidget())
        for (TModalSpeedButton* b : parentWidget()->findChildren<TModalSpeedButton*>(QString(), Qt::FindDirectChildrenOnly))
            if (b != this && b->groupIndex_ == groupIndex_ && b->down_) {
                b->down_ = false;
                b->update();
            }
    down_ = down;
    update();
}

// The cells are 0 normal, 1 disabled, 2 pressed, 3 hot. A strip too short for a state falls back
// to cell 0, so with two cells a pressed button shows the normal one. Pressed is tested before hot
// because a button held by the mouse is usually both.
int TModalSpeedButton::GlyphCell() const
{
    if (numGlyphs_ <= 0)
        return -1;
    const bool pressed = isEnabled() && down_;
    if (!isEnabled())
        return numGlyphs_ > 1 ? 1 : 0;
    if (pressed && numGlyphs_ > 2)
        return 2;
    if (hot_ && numGlyphs_ > 3)
        return 3;
    return 0;
}

void TModalSpeedButton::enterEvent(QEnterEvent* e)
{
    if (isEnabled()) {
        hot_ = true;
        Q_EMIT mouseEntered();
    }
    update();
    QPushButton::enterEvent(e);
}

void TModalSpeedButton::leaveEvent(QEvent* e)
{
    // The focus keeps the hot look alive after the mouse has gone; focusOutEvent in turn keeps it
    // while the mouse is still over the button.
    if (!hasFocus())
        hot_ = false;
    if (isEnabled())
        Q_EMIT mouseExited();
    update();
    QPushButton::leaveEvent(e);
}

void TModalSpeedButton::focusInEvent(QFocusEvent* e)
{
    hot_ = true;
    update();
    QPushButton::focusInEvent(e);
}

void TModalSpeedButton::focusOutEvent(QFocusEvent* e)
{
    hot_ = underMouse();
    update();
    QPushButton::focusOutEvent(e);
}

void TModalSpeedButton::mousePressEvent(QMouseEvent* e)
{
    if (owner_ && e->button() == Qt::LeftButton && isEnabled()) {
        // With allowAllUp_ a second press raises a grouped button again; without it the button
        // stays down until another of its group is pressed. Ungrouped buttons go down here and
        // come up on release.
        if (groupIndex_ != 0 && allowAllUp_ && down_)
            SetDown(false);
        else
            SetDown(true);
    }
    QPushButton::mousePressEvent(e);
}

void TModalSpeedButton::mouseReleaseEvent(QMouseEvent* e)
{
    // Done before the base call that emits clicked(), so receivers find an ungrouped button up
    // again. A grouped one keeps its state.
    if (owner_ && e->button() == Qt::LeftButton && groupIndex_ == 0)
        SetDown(false);
    QPushButton::mouseReleaseEvent(e);
}

void TModalSpeedButton::paintEvent(QPaintEvent* e)
{
    if (!owner_) {
        QPushButton::paintEvent(e);
        return;
    }
    QPainter p(this);
    const int w = width(), h = height();
    // Filled first because the rounded corners and a transparent face leave this ground visible.
    p.fillRect(rect(), parentColor(this));
    // down_ is the state kept by this class, isDown() is Qt's own while the mouse holds the
    // button; either one paints it pressed.
    const bool P = isEnabled() && (down_ || isDown());
    // Pressed, caption and glyph move one pixel right and down; bsEncarta turns the caption bold
    // instead.
    const int o = P && (modalStyle_ == bsNormal || modalStyle_ == bsModern) ? 1 : 0;
    // The later assignment wins: pressed over hot over normal. An invalid colour leaves the one
    // before it in place.
    QColor face = color_.isValid() ? color_ : QColor(182, 222, 175);
    if (hot_ && colorHot_.isValid())
        face = colorHot_;
    if (P && colorDown_.isValid())
        face = colorDown_;
    const QColor light = colorLight_.isValid() ? colorLight_ : QColor(255, 255, 255);
    const QColor shadow = colorShadow_.isValid() ? colorShadow_ : QColor(205, 233, 201);
    if (!transparent_) {
        if (modalStyle_ == bsModern) {
            // For h = 22 mid is 5: rows 2 to 4 run from light to face, rows 5 to 20 from face back
            // to light. When pressed, the turn lies one row lower.
            const int mid = h / 4 + o;
            gradient(p, 2, w - 2, 2, mid, light, face);
            gradient(p, 2, w - 2, mid, h - 1, face, light);
        } else {
            p.fillRect(rect(), face);
        }
    }
    if (modalStyle_ == bsModern) {
        p.setPen(P ? shadow : face);
        p.drawRect(1, 1, w - 3, h - 3);
        p.setPen(shadow);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.drawRoundedRect(QRect(0, 0, w - 1, h - 1), 6, 6);
    } else if (!modalFlat_ || hot_ || P) {
        p.setPen(P ? shadow : light);
        p.drawLine(0, 0, w - 1, 0);
        p.drawLine(0, 0, 0, h - 1);
        // Light and shadow change places when pressed, which makes the raised edge look sunken.
        p.setPen(P ? light : shadow);
        p.drawLine(w - 1, 0, w - 1, h - 1);
        p.drawLine(0, h - 1, w - 1, h - 1);
    }
    QFont f = font();
    if (P && modalStyle_ == bsEncarta)
        f.setBold(true);
    p.setFont(f);
    p.setPen(isEnabled() ? palette().color(QPalette::ButtonText) : QColor(128, 128, 128));
    const int cell = GlyphCell();
    const int gw = numGlyphs_ > 0 ? glyph_.width() / numGlyphs_ : 0;
    const int gh = numGlyphs_ > 0 ? glyph_.height() : 0;
    QString caption = text();
    if (numGlyphs_ > 0)
        caption = layout_ == blGlyphLeft ? QLatin1Char(' ') + caption : caption + QLatin1Char(' ');
    // A button without text would otherwise keep the space added above, and its width would push
    // the glyph off centre.
    if (caption.trimmed().isEmpty())
        caption.clear();
    const QFontMetrics fm(f);
    const int tw = caption.isEmpty() ? 0 : fm.horizontalAdvance(caption);
    const int th = caption.isEmpty() ? 0 : fm.height();
    int gx = 0, gy = 0, tx = 0, ty = 0;
    const Qt::Alignment align = modalStyle_ == bsModern ? Qt::AlignHCenter : alignment_;   // bsModern centres
    const bool left = align & Qt::AlignLeft, right = align & Qt::AlignRight;
    if (layout_ == blGlyphLeft || layout_ == blGlyphRight) {
        gy = (h - gh) / 2;
        ty = (h - th) / 2;
        // Glyph and caption are centred as one block: w = 67, tw = 31 and gw = 16 give c = 10, so
        // with blGlyphLeft the glyph starts at 10 and the caption at 26.
        const int c = (w - tw - gw) / 2;
        if (layout_ == blGlyphLeft) {
            if (left) {
                gx = 4;
                tx = gw + 4;
            } else if (right) {
                tx = w - tw - 4;
                gx = tx - gw;
            } else {
                gx = c;
                tx = c + gw;
            }
        } else {
            if (left) {
                tx = 4;
                gx = tw + 4;
            } else if (right) {
                gx = w - gw - 4;
                tx = w - tw - gw - 4;
            } else {
                tx = c;
                gx = c + tw;
            }
        }
    } else {
        // The same idea downwards: h = 50, th = 14 and gh = 16 give u = 10, so with blGlyphTop the
        // glyph starts at 10 and the caption at 26.
        const int u = (h - th - gh) / 2;
        tx = left ? 4 : right ? w - tw - 4 : (w - tw) / 2;
        gx = left ? 4 : right ? w - gw - 4 : (w - gw) / 2;
        if (layout_ == blGlyphTop) {
            gy = u;
            ty = u + gh;
        } else {
            ty = u;
            gy = u + th;
        }
    }
    if (!caption.isEmpty())
        p.drawText(QRect(tx + o, ty + o, tw, th), Qt::AlignCenter, caption);
    if (cell >= 0)
        p.drawPixmap(gx + o, gy + o, glyph_, cell * gw, 0, gw, gh);
    // Seven pixels wide from w - 11, the arrow leaves four free at the right edge.
    if (menu_)
        dropArrow(p, w - 11, h / 2 - 1);
}

// ---- TTozzelEdit ----------------------------------------------------------------------------

void TTozzelEdit::SetOwnerDrawn(bool on)
{
    owner_ = on;
    if (on) {
        setStyleSheet(QString());
        setFrame(false);
        // Keeps the text clear of the one-pixel frame that paintEvent draws inside the widget.
        setTextMargins(2, 1, 2, 1);
        // Stored in the field itself, so the olive remains as the focus colour if owner drawing is
        // switched off later.
        if (!border_.isValid())
            border_ = QColor(128, 128, 0);
    } else {
        setFrame(true);
        setTextMargins(0, 0, 0, 0);
        // Works only because owner_ is already false; restyle() would otherwise return without
        // setting a sheet.
        restyle();
    }
    update();
}

void TTozzelEdit::SetSideLines(int sides)
{
    // Unknown bits are dropped; 5, for example, keeps the left and top sides.
    sides_ = sides & (SL_LEFT | SL_RIGHT | SL_TOP | SL_BUTTOM);
    update();
}

QColor TTozzelEdit::FrameColor() const
{
    const QColor background = palette().color(QPalette::Window);
    // Disabled comes before hot, since hot_ may still be set when the edit is disabled. Here
    // disabled_ colours the frame, while in the style sheet it is the background. The window
    // colour as fallback lets the frame merge with the form.
    if (!isEnabled())
        return disabled_.isValid() ? disabled_ : background;
    if (hot_)
        return border_.isValid() ? border_ : QColor(128, 128, 0);
    return unfocused_.isValid() ? unfocused_ : background;
}

void TTozzelEdit::paintEvent(QPaintEvent* e)
{
    QLineEdit::paintEvent(e);
    if (!owner_)
        return;
    QPainter p(this);
    const int w = width(), h = height();
    p.setPen(FrameColor());
    p.drawRect(0, 0, w - 1, h - 1);
    const QColor face = palette().color(QPalette::Base);
    // The whole frame is drawn first and the unwanted sides are painted over in the edit's base
    // colour, corners included: with SL_BUTTOM alone the line runs from x = 1 to w - 2.
    if (!(sides_ & SL_LEFT))
        p.fillRect(0, 0, 1, h, face);
    if (!(sides_ & SL_RIGHT))
        p.fillRect(w - 1, 0, 1, h, face);
    if (!(sides_ & SL_TOP))
        p.fillRect(0, 0, w, 1, face);
    if (!(sides_ & SL_BUTTOM))
        p.fillRect(0, h - 1, w, 1, face);
}

void TTozzelEdit::enterEvent(QEnterEvent* e)
{
    QLineEdit::enterEvent(e);
    if (!owner_)
        return;
    hot_ = true;
    update();
    Q_EMIT mouseMovedIn();
}

void TTozzelEdit::leaveEvent(QEvent* e)
{
    QLineEdit::leaveEvent(e);
    if (!owner_)
        return;
    // An edit that has the focus stays hot after the mouse has left.
    if (!hasFocus())
        hot_ = false;
    update();
    Q_EMIT mouseMovedOut();
}

void TTozzelEdit::keyPressEvent(QKeyEvent* e)
{
    // The Tab is posted, not sent, so the focus moves only after this handler has returned; Qt
    // deletes the posted event. The line edit does not see the Enter and emits no returnPressed()
    // for it.
    if (owner_ && tabOnEnter_ && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
        // moves on as a Tab would; the Enter itself goes no further (no default button)
        QCoreApplication::postEvent(this, new QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier));
        e->accept();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void TTozzelEdit::mouseReleaseEvent(QMouseEvent* e)
{
    QLineEdit::mouseReleaseEvent(e);
    if (selectOnRelease_ && e->button() == Qt::LeftButton) {
        // Good for one click per entry; the next click places the cursor as usual.
        selectOnRelease_ = false;
        // a number entered by a click is typed over whole, unless the click dragged a part out
        if (owner_ || !hasSelectedText())
            selectAll();
    }
}

void TTozzelEdit::contextMenuEvent(QContextMenuEvent* e)
{
    if ((owner_ || shownForm_) && style_ != ISText) {
        // Accepted, so that the event does not travel on to a parent's context menu.
        e->accept();
        return;
    }
    QLineEdit::contextMenuEvent(e);
}

// ---- TTesselCheckBox -------------------------------------------------------------------------

QRect TTesselCheckBox::BoxRect() const
{
    const int size = style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, this);
    const QRect client = rect().adjusted(0, 3, 0, -3);
    // Centred between margins of three pixels: for a height of 21 and a size of 13, client runs
    // from 3 with height 15, so top is 3 + (15 - 13) / 2 = 4.
    const int top = client.top() + (client.height() - size) / 2;
    const bool right = layoutDirection() == Qt::RightToLeft;
    const int left = right ? width() - size : 0;
    return QRect(left, top, size - 1, size);
}

void TTesselCheckBox::enterEvent(QEnterEvent* e)
{
    hotBox_ = true;
    update();
    Q_EMIT mouseEntered();
    QCheckBox::enterEvent(e);
}

void TTesselCheckBox::leaveEvent(QEvent* e)
{
    hotBox_ = hasFocus();
    update();
    Q_EMIT mouseExited();
    QCheckBox::leaveEvent(e);
}

void TTesselCheckBox::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        pressedBox_ = true;
    QCheckBox::mousePressEvent(e);
}

void TTesselCheckBox::mouseReleaseEvent(QMouseEvent* e)
{
    // Cleared before the base call, which changes the check state, so its repaint no longer uses
    // the pressed colours.
    pressedBox_ = false;
    QCheckBox::mouseReleaseEvent(e);
}

void TTesselCheckBox::mouseDoubleClickEvent(QMouseEvent* e)
{
    // the second click of a double click counts as a click of its own
    if (owner_ && e->button() == Qt::LeftButton) {
        mousePressEvent(e);
        return;
    }
    QCheckBox::mouseDoubleClickEvent(e);
}

void TTesselCheckBox::keyPressEvent(QKeyEvent* e)
{
    if (owner_ && isEnabled()) {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            QCoreApplication::postEvent(this, new QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier));
            e->accept();
            return;
        }
        // Only the look changes here; the base class still gets the key and toggles the box when
        // Space is released.
        if (e->key() == Qt::Key_Space && !e->isAutoRepeat()) {
            pressedBox_ = true;
            update();
        }
    }
    QCheckBox::keyPressEvent(e);
}

void TTesselCheckBox::keyReleaseEvent(QKeyEvent* e)
{
    if (owner_ && e->key() == Qt::Key_Space && !e->isAutoRepeat()) {
        pressedBox_ = false;
        update();
    }
    QCheckBox::keyReleaseEvent(e);
}

void TTesselCheckBox::focusInEvent(QFocusEvent* e)
{
    hotBox_ = true;
    update();
    QCheckBox::focusInEvent(e);
}

void TTesselCheckBox::focusOutEvent(QFocusEvent* e)
{
    hotBox_ = underMouse();
    // If the focus leaves while Space is held, the key release goes elsewhere, and the box would
    // stay pressed.
    pressedBox_ = false;
    update();
    QCheckBox::focusOutEvent(e);
}

void TTesselCheckBox::SetTransparent(bool on)
{
    transparent_ = on;
    setAttribute(Qt::WA_NoSystemBackground, on);
    setAutoFillBackground(false);
    // SetColor writes no sheet for an invalid colour, so the transparent one has to be removed
    // here.
    if (!on && !color_.isValid())
        setStyleSheet(QString());
    SetColor(color_);
}

void TTesselCheckBox::paintEvent(QPaintEvent* e)
{
    QCheckBox::paintEvent(e);
    if (!owner_)
        return;
    QPainter p(this);
    QRect box = BoxRect();
    // Covers the indicator that the base class has just painted, while its caption stays.
    p.fillRect(box, color_.isValid() ? color_ : parentColor(this));
    box.adjust(2, 2, -2, -2);
    const bool grayed = checkState() == Qt::PartiallyChecked;
    const bool hot = hotBox_;
    // Grayed comes before pressed and pressed before hot. Being disabled changes the frame and the
    // mark but not this fill.
    const QColor fill = grayed ? QColor(192, 192, 192) : pressedBox_ ? pressInner_ : hot ? mouseInInner_ : mouseOutInner_;
    const QColor frame = !isEnabled() ? disabledColor_ : grayed ? palette().color(QPalette::Dark)
                       : pressedBox_ ? pressBorder_ : hot ? mouseInBorder_ : mouseOutBorder_;
    p.fillRect(box, fill);
    p.setPen(frame);
    p.drawRect(box.adjusted(0, 0, -1, -1));
    if (checkState() == Qt::Unchecked)
        return;
    const QColor mark = !isEnabled() ? disabledColor_ : grayed && !pressedBox_ ? QColor(128, 128, 128) : hook_;
    if (hookStyle_ == HS_Rectangle) {
        p.fillRect(box.adjusted(2, 2, -2, -2), mark);
        return;
    }
    p.setPen(mark);
    // The tick has fixed offsets from the lower left corner and does not grow with the box. With l
    // = 2 and b = 14 the first pass runs from (4, 9) to (6, 11) and up to (11, 6); two more
    // passes, each a pixel higher, give it its thickness.
    const int l = box.left(), b = box.bottom();
    for (int i = 0; i < 3; ++i) {
        p.drawLine(l + 2, b - i - 5, l + 4, b - i - 3);
        p.drawLine(l + 4, b - i - 3, l + 9, b - i - 8);
    }
}
