/*
 * Paints three controls and handles the button's hover and click. The button and the panel draw
 * into an image in Render, and paintEvent only copies that image to the screen, so the look can
 * also be obtained without showing the widget. Setters store a value and request a repaint;
 * state() turns the button's flags into the one look that Render uses. A left release inside the
 * button leads to Click, which runs the callbacks around SetSelected.
 */
#include "VektControls.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPalette>

// ---- TVektBtnBmp -----------------------------------------------------------------------------

TVektBtnBmp::TVektBtnBmp(QWidget* parent) : QWidget(parent)
{
    resize(100, 30);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover, true);
}

void TVektBtnBmp::SetCaption(const QString& c)
{
    caption_ = c;
    update();
}

void TVektBtnBmp::SetIcon(const QImage& icon)
{
    icon_ = icon;
    update();
}

void TVektBtnBmp::SetBackBMP(const QPixmap& p)
{
    back_ = p;
    update();
}

void TVektBtnBmp::SetSelectBMP(const QPixmap& p)
{
    select_ = p;
    update();
}

void TVektBtnBmp::SetHotBMP(const QPixmap& p)
{
    hotBmp_ = p;
    update();
}

void TVektBtnBmp::SetSelected(bool on)
{
    if (selected_ == on)
        return;
    selected_ = on;
    update();
}

void TVektBtnBmp::SetBtnEnabled(bool on)
{
    if (btnEnabled_ == on)
        return;
    btnEnabled_ = on;
    setEnabled(on);
    // Cleared here because leaveEvent does nothing while the button is disabled; a stale hover
    // would otherwise reappear on enabling.
    if (!on)
        hot_ = false;
    update();
}

// Selection wins over hover, and a disabled button looks normal even when it is selected.
TVektBtnBmp::State TVektBtnBmp::state() const
{
    if (selected_ && btnEnabled_)
        return State::Selected;
    if (hot_ && btnEnabled_ && ButtonHotSelect)
        return State::Hot;
    return State::Normal;
}

QImage TVektBtnBmp::Render() const
{
    QImage img(size(), QImage::Format_RGB32);
    // Gives areas that no picture covers a defined colour, since the image has no transparency.
    img.fill(ButtonColor);
    QPainter p(&img);
    const State st = state();
    const QColor face = st == State::Selected ? ButtonColorSelect : st == State::Hot ? ButtonColorHot : ButtonColor;
    switch (BtnStyle) {
    case bsFlat:
        p.fillRect(img.rect(), face);
        break;
    case bsImage: {
        // The picture is drawn unscaled from the top left. If the one for this state is null, the
        // plain ButtonColor stays; there is no fallback to another picture.
        const QPixmap& pic = st == State::Selected ? select_ : st == State::Hot ? hotBmp_ : back_;
        if (!pic.isNull())
            p.drawPixmap(0, 0, pic);
        break;
    }
    case bsGradient:
        // Bottom to top means the face colour lies at the bottom and ButtonColorLight at the top.
        // At a height of 30 this makes 15 bands of 2 pixels.
        GradientFillRect(p, img.rect(), face, ButtonColorLight, fdBottomToTop, height() / 2);
        break;
    }
    // The side of the icon's square, also used to place the caption. In a button 30 high, an icon
    // 16 high gives s = 16, the box at (8, 7) and a left-aligned caption at x = 32; without an
    // icon s is 0 and the caption starts at 16.
    const int s = std::min(icon_.height(), height());
    if (!icon_.isNull() && icon_.width() > 0 && icon_.height() > 0) {
        QImage icon = icon_;
        if (!btnEnabled_)
            ConvertBitmapToGrayscale(icon);
        // The bottom left pixel names the transparent colour. It is read after the conversion to
        // grey, as the original colour would no longer match.
        const QColor key = icon.pixelColor(0, icon.height() - 1);
        const QRect box(8, (height() - s) / 2, s, s);
        QImage scaled = icon.height() > s ? icon.scaled(s, s, Qt::IgnoreAspectRatio, Qt::SmoothTransformation) : icon;
        p.save();
        // A lower icon is not scaled, so one that is wider than high is cut to the square here.
        p.setClipRect(box);
        DrawBitmapTransparent(p, box.x(), box.y(), scaled, key);
        p.restore();
    }
    const QFontMetrics fm(font());
    const int tw = fm.horizontalAdvance(caption_), th = fm.height();
    int x = s + 16;
    if (ButtonAlignment == taRightJustify)
        x = width() - tw - 8;
    else if (ButtonAlignment == taCenter)
        x = (width() - s - tw - 8) / 2;
    const int y = (height() - th) / 2;
    p.setFont(font());
    p.setPen(btnEnabled_ ? palette().color(QPalette::WindowText) : palette().color(QPalette::Disabled, QPalette::Text));
    // Kept 8 pixels off the left and right edges (fonts here are taller than the design's, so
    // the top and bottom are not cut).
    p.setClipRect(QRect(8, 0, width() - 16, height()));
    // drawText expects the baseline, hence the ascent added to the top of the text.
    p.drawText(x, y + fm.ascent(), caption_);
    p.setClipping(false);
    if (ButtonHasBorder) {
        p.setPen(ButtonColorBorder);
        // A selected button loses its side lines unless the two flags ask for them; the bottom
        // line is drawn in every state.
        const bool sel = st == State::Selected;
        if (!(sel && !ButtonSelectHasLBorder))
            p.drawLine(0, 0, 0, height() - 1);
        if (!(sel && !ButtonSelectHasRBorder))
            p.drawLine(width() - 1, 0, width() - 1, height() - 1);
        if (ButtonHasTopLine)
            p.drawLine(0, 0, width() - 1, 0);
        p.drawLine(0, height() - 1, width() - 1, height() - 1);
    }
    return img;
}

void TVektBtnBmp::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, Render());
}

void TVektBtnBmp::enterEvent(QEnterEvent* e)
{
    if (!hot_ && btnEnabled_) {
        hot_ = true;
        update();
    }
    QWidget::enterEvent(e);
}

void TVektBtnBmp::leaveEvent(QEvent* e)
{
    if (hot_ && btnEnabled_) {
        hot_ = false;
        update();
    }
    QWidget::leaveEvent(e);
}

// Does nothing on a button already selected, so a second click needs SetSelected(false) first. The
// button is selected before OnClick runs, and the handler sees it so. An exception in
// OnBeforeClick cancels the click; one in OnClick skips OnAfterClick but leaves the button
// selected. Handlers must not delete the button directly, because it is still used after they
// return.
void TVektBtnBmp::Click()
{
    if (selected_ || !btnEnabled_)
        return;
    bool mayClick = true;
    if (OnBeforeClick) {
        try {
            OnBeforeClick(this, mayClick);
        } catch (...) {
            return;
        }
    }
    if (!mayClick)
        return;
    SetSelected(true);
    try {
        if (OnClick)
            OnClick(this);
        if (OnAfterClick)
            OnAfterClick(this);
    } catch (...) {
    }
}

void TVektBtnBmp::mouseReleaseEvent(QMouseEvent* e)
{
    // Qt delivers the release to the pressed widget even when the pointer has left it, so dragging
    // off the button cancels the click.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        Click();
    QWidget::mouseReleaseEvent(e);
}

// ---- TVektImage ------------------------------------------------------------------------------

TVektImage::TVektImage(QWidget* parent) : QWidget(parent)
{
    resize(width(), highth_);
}

void TVektImage::SetPicture(const QPixmap& p)
{
    picture_ = p;
    // Clearing the picture keeps the present size.
    if (autoHighth_ && !p.isNull())
        resize(width(), p.height());
    update();
}

void TVektImage::SetHasBoder(bool on)
{
    HasBoder = on;
    update();
}

void TVektImage::SetColorBorder(const QColor& c)
{
    ColorBorder = c;
    update();
}

// Switching off keeps the height taken from the picture; the stored height is not restored.
void TVektImage::SetAutoHighth(bool on)
{
    if (autoHighth_ == on)
        return;
    autoHighth_ = on;
    if (on && !picture_.isNull())
        resize(width(), picture_.height());
}

// Ignored while the height follows the picture, and the value is not remembered for later.
void TVektImage::SetHighth(int h)
{
    if (autoHighth_)
        return;
    highth_ = h;
    resize(width(), h);
}

void TVektImage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!picture_.isNull())
        p.drawPixmap(0, 0, picture_);
    if (HasBoder && !picture_.isNull()) {
        p.setPen(ColorBorder);
        p.setBrush(Qt::NoBrush);
        // A one-pixel outline reaches one pixel past the given size, hence the -1 to keep the
        // right and bottom edges visible.
        p.drawRect(0, 0, width() - 1, height() - 1);
    }
}

// ---- TVektPanelBox ---------------------------------------------------------------------------

TVektPanelBox::TVektPanelBox(QWidget* parent) : QFrame(parent)
{
    setFrameStyle(QFrame::NoFrame);
    // Leaves one pixel on each side so that a layout's children do not cover the lines.
    setContentsMargins(1, 1, 1, 1);
}

QImage TVektPanelBox::Render() const
{
    QImage img(size(), QImage::Format_RGB32);
    img.fill(palette().color(QPalette::Window));
    QPainter p(&img);
    if (HasBorder) {
        p.setPen(BorderColor);
        if (HasTopBorder)
            p.drawLine(0, 0, width(), 0);
        if (HasLeftBorder)
            p.drawLine(0, 0, 0, height());
        if (HasRightBorder)
            p.drawLine(width() - 1, 0, width() - 1, height());
        if (HasBottomBorder)
            p.drawLine(0, height() - 1, width(), height() - 1);
    }
    return img;
}

void TVektPanelBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, Render());
}
