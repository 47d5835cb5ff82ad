// The painting of its own of the speed button and the check box (when switched on).
#include "Tessel.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

namespace {

QColor parentColor(const QWidget* w)
{
    return w->parentWidget() ? w->parentWidget()->palette().color(QPalette::Window) : w->palette().color(QPalette::Window);
}

// From `from` to `to` in 32 bands of equal height between y0 and y1, each channel stepped
// linearly (whole values).
void gradient(QPainter& p, int x0, int x1, int y0, int y1, const QColor& from, const QColor& to)
{
    const int h = y1 - y0;
    if (h <= 0)
        return;
    for (int i = 0; i < 32; ++i) {
        const int top = y0 + h * i / 32;
        const int bottom = y0 + h * (i + 1) / 32;
        if (bottom <= top)
            continue;
        const QColor c(from.red() + (to.red() - from.red()) * i / 31, from.green() + (to.green() - from.green()) * i / 31,
                       from.blue() + (to.blue() - from.blue()) * i / 31);
        p.fillRect(QRect(x0, top, x1 - x0, bottom - top), c);
    }
}

}  // namespace

// ---- TModalSpeedButton -----------------------------------------------------------------------

void TModalSpeedButton::SetOwnerDrawn(bool on)
{
    owner_ = on;
    if (on)
        setStyleSheet(QString());
    else
        restyle();
    update();
}

void TModalSpeedButton::SetColorStyle(TModalColorStyle scheme)
{
    // colours as the system's values 0x00BBGGRR; -1 is "none", -2 the button face
    struct Scheme { long face, light, shadow, hot, down; bool flat; TModalSpeedButtonStyle style; };
    static const Scheme schemes[] = {
        {49344, 65535, 32896, 57311, -1, false, bsModern},
        {12632256, 16777215, 8421504, -1, -1, false, bsModern},
        {16744448, 16776960, 16711680, -1, -1, false, bsModern},
        {255, 12632319, 192, -1, -1, false, bsModern},
        {-2, 11899524, 11899524, 14603222, 11899524, true, bsNormal},
        {-2, 0, 0, 9238244, 2415292, true, bsNormal},
        {15519380, 16574164, 0, -1, -1, false, bsModern},
    };
    if (scheme == lcsCustom)
        return;
    const Scheme& c = schemes[scheme - 1];
    auto colour = [this](long v) {
        if (v == -1)
            return QColor();
        if (v == -2)
            return palette().color(QPalette::Button);
        return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
    };
    color_ = colour(c.face);
    colorLight_ = colour(c.light);
    colorShadow_ = colour(c.shadow);
    colorHot_ = colour(c.hot);
    colorDown_ = colour(c.down);
    modalFlat_ = c.flat;
    modalStyle_ = c.style;
    if (!owner_)
        restyle();
    update();
}

void TModalSpeedButton::SetModalStyle(TModalSpeedButtonStyle s)
{
    modalStyle_ = s;
    update();
}

void TModalSpeedButton::SetLightColor(const QColor& c)
{
    colorLight_ = c;
    update();
}

void TModalSpeedButton::SetModalFlat(bool on)
{
    modalFlat_ = on;
    update();
}

void TModalSpeedButton::SetTransparent(bool on)
{
    transparent_ = on;
    update();
}

void TModalSpeedButton::SetLayout(TModalSpeedButtonLayout l)
{
    layout_ = l;
    update();
}

void TModalSpeedButton::SetGlyph(const QPixmap& strip)
{
    glyph_ = strip;
    numGlyphs_ = strip.isNull() || strip.height() == 0 ? 0 : strip.width() / strip.height();
    update();
}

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
    if (isEnabled())
        hot_ = true;
    update();
    QPushButton::enterEvent(e);
}

void TModalSpeedButton::leaveEvent(QEvent* e)
{
    if (!hasFocus())
        hot_ = false;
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
        if (groupIndex_ != 0 && allowAllUp_ && down_)
            SetDown(false);
        else
            SetDown(true);
    }
    QPushButton::mousePressEvent(e);
}

void TModalSpeedButton::mouseReleaseEvent(QMouseEvent* e)
{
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
    p.fillRect(rect(), parentColor(this));
    const bool P = isEnabled() && (down_ || isDown());
    const int o = P && (modalStyle_ == bsNormal || modalStyle_ == bsModern) ? 1 : 0;
    QColor face = color_.isValid() ? color_ : QColor(182, 222, 175);
    if (hot_ && colorHot_.isValid())
        face = colorHot_;
    if (P && colorDown_.isValid())
        face = colorDown_;
    const QColor light = colorLight_.isValid() ? colorLight_ : QColor(255, 255, 255);
    const QColor shadow = colorShadow_.isValid() ? colorShadow_ : QColor(205, 233, 201);
    if (!transparent_) {
        if (modalStyle_ == bsModern) {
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
    if (caption.trimmed().isEmpty())
        caption.clear();
    const QFontMetrics fm(f);
    const int tw = caption.isEmpty() ? 0 : fm.horizontalAdvance(caption);
    const int th = caption.isEmpty() ? 0 : fm.height();
    int gx = 0, gy = 0, tx = 0, ty = 0;
    const bool centre = modalStyle_ == bsModern;   // bsModern forces the centre
    if (layout_ == blGlyphLeft || layout_ == blGlyphRight) {
        gy = (h - gh) / 2;
        ty = (h - th) / 2;
        const int c = (w - tw - gw) / 2;
        if (layout_ == blGlyphLeft) {
            gx = centre ? c : 4;
            tx = centre ? c + gw : gw + 4;
        } else {
            tx = centre ? c : 4;
            gx = centre ? c + tw : tw + 4;
        }
    } else {
        const int u = (h - th - gh) / 2;
        tx = (w - tw) / 2;
        gx = (w - gw) / 2;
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
}

// ---- TTesselCheckBox -------------------------------------------------------------------------

QRect TTesselCheckBox::BoxRect() const
{
    const int size = style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, this);
    const QRect client = rect().adjusted(0, 3, 0, -3);
    const int top = client.top() + (client.height() - size) / 2;
    const bool right = layoutDirection() == Qt::RightToLeft;
    const int left = right ? width() - size : 0;
    return QRect(left, top, size - 1, size);
}

void TTesselCheckBox::enterEvent(QEnterEvent* e)
{
    hotBox_ = true;
    update();
    QCheckBox::enterEvent(e);
}

void TTesselCheckBox::leaveEvent(QEvent* e)
{
    hotBox_ = hasFocus();
    update();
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
    pressedBox_ = false;
    QCheckBox::mouseReleaseEvent(e);
}

void TTesselCheckBox::paintEvent(QPaintEvent* e)
{
    QCheckBox::paintEvent(e);
    if (!owner_)
        return;
    QPainter p(this);
    QRect box = BoxRect();
    p.fillRect(box, color_.isValid() ? color_ : parentColor(this));
    box.adjust(2, 2, -2, -2);
    const bool grayed = checkState() == Qt::PartiallyChecked;
    const bool hot = hotBox_ || hasFocus();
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
    const int l = box.left(), b = box.bottom();
    for (int i = 0; i < 3; ++i) {
        p.drawLine(l + 2, b - i - 5, l + 4, b - i - 3);
        p.drawLine(l + 4, b - i - 3, l + 9, b - i - 8);
    }
}
