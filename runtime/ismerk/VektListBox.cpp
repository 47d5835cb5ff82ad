/*
 * Stacks buttons and pictures in one child panel and scrolls the column by moving that panel,
 * while the items keep their places inside it. Adding, deleting, a title change and a resize end
 * in redoPaging, which decides whether the 15-pixel strip with its two buttons is needed and pulls
 * the offset back into range. PageDown and PageUp change offset_ and topIndex_ together; wheel and
 * keys reach them through ScrollItems. Most look setters store a value and let RefreshControls
 * hand it to the existing items. itemsHeight_ is the running sum that both places the next item
 * and drives the paging.
 */
#include "VektListBox.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QWheelEvent>

#include <cmath>

TVektListBox::TVektListBox(QWidget* parent) : QWidget(parent), itemPanel_(new QWidget(this))
{
    itemPanel_->setObjectName(QStringLiteral("pnlItems"));
    setAutoFillBackground(true);
    // a click on one of its buttons gives the bar the focus, so that the keys page it
    setFocusPolicy(Qt::StrongFocus);
    placeItemPanel();
}

int TVektListBox::titleHeight() const
{
    return title_ ? title_->height() : 0;
}

// QList::value yields null outside the list, so an index without an item counts as 0 pixels.
int TVektListBox::itemStep(int index) const
{
    QWidget* w = items_.value(index);
    return w ? w->height() + space_ : 0;
}

// Scrolling is the minus offset_ here: a larger offset lifts the whole panel. The width is held at
// 0 or more because firstLeft_ may exceed the width of the bar.
void TVektListBox::placeItemPanel()
{
    itemPanel_->setGeometry(firstLeft_, firstTop_ + titleHeight() - offset_, std::max(0, width() - firstLeft_),
                            itemsHeight_);
}

void TVektListBox::redoWidths()
{
    placeItemPanel();
    for (QWidget* w : items_)
        w->resize(itemPanel_->width(), w->height());
    if (titlePanel_) {
        titlePanel_->setGeometry(0, 0, width(), titleHeight());
        title_->resize(width(), title_->height());
    }
    if (strip_) {
        strip_->setGeometry(0, height() - 15, width(), 15);
        // The two 1-pixel margins come off first. A width of 123 gives 60.5, which goes to the
        // even 60, so the separator lies at 61 and the down button gets 123 - 60 - 3 = 60; a width
        // of 121 gives 59.5, also 60, and leaves 58.
        const double half = (width() - 2) / 2.0;
        const int upW = int(std::nearbyint(half));   // halves to even
        up_->setGeometry(1, 1, upW, 13);
        separator_->setGeometry(upW + 1, 1, 1, 13);
        down_->setGeometry(upW + 2, 1, std::max(0, width() - upW - 3), 13);
    }
}

// Builds the strip at the first need; afterwards redoPaging only hides or shows it. up_, down_ and
// separator_ therefore stay null as long as strip_ does, and testing strip_ covers all of them.
void TVektListBox::ensureStrip()
{
    if (strip_)
        return;
    strip_ = new TVektPanelBox(this);
    strip_->setObjectName(QStringLiteral("pnlPaging"));
    strip_->BorderColor = colorBorder_;
    up_ = new QToolButton(strip_);
    up_->setObjectName(QStringLiteral("btnUp"));
    up_->setAutoRaise(true);
    up_->setArrowType(Qt::UpArrow);
    up_->setToolTip(QStringLiteral("向上翻"));
    up_->setEnabled(false);
    separator_ = new QFrame(strip_);
    separator_->setStyleSheet(QStringLiteral("background:%1;").arg(colorBorder_.name()));
    down_ = new QToolButton(strip_);
    down_->setObjectName(QStringLiteral("btnDown"));
    down_->setAutoRaise(true);
    down_->setArrowType(Qt::DownArrow);
    down_->setToolTip(QStringLiteral("向下翻"));
    connect(up_, &QToolButton::clicked, this, &TVektListBox::PageUp);
    connect(down_, &QToolButton::clicked, this, &TVektListBox::PageDown);
    topIndex_ = 0;
    offset_ = 0;
    redoWidths();
}

bool TVektListBox::PagingShown() const
{
    // isVisibleTo ignores whether the bar itself is on screen, so the answer also holds before the
    // window is shown.
    return strip_ && strip_->isVisibleTo(this);
}

void TVektListBox::redoPaging()
{
    const int t = titleHeight(), h = itemsHeight_, H = height();
    // No strip if the column fits, if there are fewer than two items, or if title, first item and
    // the strip's 15 pixels leave no room: with 50-pixel items and no title a bar of 65 pixels
    // goes without, one of 66 pages.
    if (H >= t + h || items_.size() < 2 || t + itemStep(0) + 15 >= H) {
        if (strip_)
            strip_->hide();
        offset_ = 0;
        topIndex_ = 0;
        placeItemPanel();
        return;
    }
    ensureStrip();
    if (offset_ > 0) {
        // Empty room between the foot of the column and the strip, left after the bar grew or an
        // item went. Three 50-pixel items at offset 65 in a bar grown from 100 to 120 leave 120 -
        // 15 - 85 = 20, so the offset drops to 45 and topIndex_ to 0.
        const int free = H - t - 15 - (h - offset_);
        if (free > 0 && free < offset_) {
            offset_ -= free;
            // The top item is the first one not wholly scrolled out of view.
            int above = 0;
            topIndex_ = 0;
            while (topIndex_ < items_.size() - 1 && above + itemStep(topIndex_) <= offset_)
                above += itemStep(topIndex_++);
        }
    }
    up_->setEnabled(offset_ > 0);
    // Enabled without a check: at the foot of the column the next PageDown finds a rest of 0,
    // moves nothing and disables the button again.
    down_->setEnabled(true);
    strip_->show();
    // A title panel created after the strip would otherwise be stacked above it.
    strip_->raise();
    placeItemPanel();
}

// Moves by the height of the top item, or by what is left if that is less. Three 50-pixel items in
// a bar of 100: rest is 150 + 15 - 100 = 65, so the first call goes to offset 50 with topIndex_ 1;
// then rest is 15, the offset ends at 65 and topIndex_ stays 1, as that item is only partly
// scrolled out.
void TVektListBox::PageDown()
{
    if (!strip_)
        return;
    const int t = titleHeight();
    int step = itemStep(topIndex_);
    const int rest = t + itemsHeight_ + 15 - offset_ - height();
    if (rest >= step && topIndex_ < items_.size() - 1)
        ++topIndex_;
    if (step >= rest) {
        down_->setEnabled(false);
        step = rest;
    }
    offset_ += step;
    up_->setEnabled(true);
    placeItemPanel();
}

// Undoes PageDown in the same stops. A partly hidden top item is first brought back whole (offset
// 65 to 50 in the example there); only when its top edge already lies at the offset does the item
// above come in (50 to 0).
void TVektListBox::PageUp()
{
    // At the very top above and offset_ are both 0, and without this test topIndex_ would fall to
    // -1.
    if (!strip_ || (topIndex_ == 0 && offset_ == 0))
        return;
    int above = 0;
    for (int i = 0; i < topIndex_; ++i)
        above += itemStep(i);
    int step;
    if (above == offset_) {
        --topIndex_;
        step = itemStep(topIndex_);
    } else {
        step = offset_ - above;
    }
    if (topIndex_ == 0)
        up_->setEnabled(false);
    offset_ -= step;
    down_->setEnabled(true);
    placeItemPanel();
}

// The loops stop at either end of the column, so callers may pass more items than there are, as
// the Home and End keys do.
void TVektListBox::ScrollItems(int items)
{
    if (!PagingShown())
        return;
    for (; items > 0 && down_->isEnabled(); --items)
        PageDown();
    for (; items < 0 && (topIndex_ > 0 || offset_ > 0); ++items)
        PageUp();
}

void TVektListBox::wheelEvent(QWheelEvent* e)
{
    if (!PagingShown()) {
        e->ignore();
        return;
    }
    // 120 eighths of a degree make a notch; a notch pages the system's number of lines, as items
    wheelRest_ += e->angleDelta().y();
    // The division truncates towards zero, so the remainder keeps its sign: two turns of -60 give
    // 0 notches with -60 kept, then -1 notch with 0 kept. A negative angle pages down, hence the
    // minus in the ScrollItems call.
    const int notches = wheelRest_ / 120;
    wheelRest_ -= notches * 120;
    ScrollItems(-notches * std::max(1, QApplication::wheelScrollLines()));
    e->accept();
}

// A bar of 300 with 50-pixel buttons pages by 300 / 50 - 1 = 5 items, which keeps one item in
// view. The inner max avoids a division by zero when height and spacing add up to 0. Other keys go
// on to QWidget.
void TVektListBox::keyPressEvent(QKeyEvent* e)
{
    // the items the bar shows at once, at least one: a page of the keyboard
    const int step = std::max(1, height() / std::max(1, buttonHeight_ + space_) - 1);
    const int all = int(items_.size());
    switch (e->key()) {
    case Qt::Key_Down: ScrollItems(1); break;
    case Qt::Key_Up: ScrollItems(-1); break;
    case Qt::Key_PageDown: ScrollItems(step); break;
    case Qt::Key_PageUp: ScrollItems(-step); break;
    case Qt::Key_End: ScrollItems(all); break;
    case Qt::Key_Home: ScrollItems(-all); break;
    default: QWidget::keyPressEvent(e); return;
    }
    e->accept();
}

void TVektListBox::applyLook(TVektBtnBmp* b) const
{
    b->BtnStyle = style_;
    b->ButtonAlignment = align_;
    b->ButtonHasBorder = hasBorder_;
    b->ButtonHotSelect = hotSelect_;
    // Derived from the spacing, which is why SetButtonSpace has to refresh the buttons.
    b->ButtonHasTopLine = space_ != 0;
    b->ButtonSelectHasLBorder = selL_;
    b->ButtonSelectHasRBorder = selR_;
    b->ButtonColor = color_;
    b->ButtonColorBorder = colorBorder_;
    b->ButtonColorHot = colorHot_;
    b->ButtonColorSelect = colorSelect_;
    b->ButtonColorLight = colorLight_;
    b->update();
}

// Runs through OnBeforeClick, before the clicked button is selected. Disabled buttons are passed
// over and keep their selection.
void TVektListBox::beforeClick(TVektBtnBmp* sender, bool& mayClick)
{
    mayClick = true;
    if (!SingleSelected)
        return;
    for (QWidget* w : items_)
        if (auto* b = qobject_cast<TVektBtnBmp*>(w); b && b != sender && b->BtnEnabled() && b->Selected())
            b->SetSelected(false);
}

// The caller has already put the item at y = itemsHeight_ and given it its final height; the sum
// grows only here. show() is needed because Qt leaves a child hidden when it is added to a visible
// parent.
void TVektListBox::append(QWidget* item)
{
    items_.append(item);
    itemsHeight_ += item->height() + space_;
    placeItemPanel();
    item->show();
    redoPaging();
}

void TVektListBox::AddButton(const TButtonAttr& attr)
{
    auto* b = new TVektBtnBmp(itemPanel_);
    b->setGeometry(0, itemsHeight_, itemPanel_->width(), buttonHeight_);
    b->Code = attr.Code;
    b->setObjectName(QStringLiteral("btn_") + attr.Code);
    b->SetCaption(attr.Caption);
    if (QFileInfo::exists(attr.IconFile))
        b->SetIcon(QImage(attr.IconFile));
    if (QFileInfo::exists(attr.BackBmpFile))
        b->SetBackBMP(QPixmap(attr.BackBmpFile));
    if (QFileInfo::exists(attr.SelectBmpFile))
        b->SetSelectBMP(QPixmap(attr.SelectBmpFile));
    if (QFileInfo::exists(attr.HotBmpFile))
        b->SetHotBMP(QPixmap(attr.HotBmpFile));
    b->OnBeforeClick = [this](TVektBtnBmp* s, bool& may) { beforeClick(s, may); };
    b->OnAfterClick = [](TVektBtnBmp*) {};
    b->OnClick = attr.OnClick;
    b->SetBtnEnabled(attr.Enabled);
    // The number keeps counting up after DeleteItems and ClearItems, so it is not the position in
    // items_.
    b->ListIndex = ++counter_;
    applyLook(b);
    append(b);
}

void TVektListBox::AddBtnImage(const TImageAttr& attr)
{
    auto* img = new TVektImage(itemPanel_);
    img->setGeometry(0, itemsHeight_, itemPanel_->width(), img->height());
    img->SetHighth(attr.Highth);
    img->SetHasBoder(imageBorder_);
    img->SetColorBorder(colorBorder_);
    if (QFileInfo::exists(attr.FileName))
        img->SetPicture(QPixmap(attr.FileName));
    img->SetAutoHighth(attr.AutoHighth);
    // Comes last because append adds the height the picture has after the setters above.
    append(img);
}

void TVektListBox::AddTitleImage(const TImageAttr& attr)
{
    if (title_)
        return;
    // Created after itemPanel_ and so stacked above it: scrolled items slide under the title.
    titlePanel_ = new QWidget(this);
    titlePanel_->setObjectName(QStringLiteral("pnlTitle"));
    title_ = new TVektImage(titlePanel_);
    title_->move(0, 0);
    title_->resize(width(), title_->height());
    title_->SetHighth(attr.Highth);
    title_->SetHasBoder(imageBorder_);
    title_->SetColorBorder(colorBorder_);
    if (QFileInfo::exists(attr.FileName))
        title_->SetPicture(QPixmap(attr.FileName));
    title_->SetAutoHighth(attr.AutoHighth);
    titlePanel_->show();
    redoWidths();
    redoPaging();
}

void TVektListBox::SetTitleImage(const TImageAttr& attr)
{
    if (!title_) {
        AddTitleImage(attr);
        return;
    }
    if (QFileInfo::exists(attr.FileName))
        title_->SetPicture(QPixmap(attr.FileName));
    title_->SetAutoHighth(attr.AutoHighth);
    redoWidths();
    redoPaging();
}

void TVektListBox::DeleteItems(int n)
{
    if (n < 1 || n > items_.size())
        return;
    QWidget* item = items_.at(n - 1);
    // Read before the item is deleted. Index n is the first item after the removed one, since n
    // counts from 1; from there on each moves up by this distance.
    const int d = item->height() + space_;
    for (int i = n; i < items_.size(); ++i)
        items_[i]->move(items_[i]->x(), items_[i]->y() - d);
    items_.removeAt(n - 1);
    delete item;
    itemsHeight_ -= d;
    placeItemPanel();
    redoPaging();
}

void TVektListBox::ClearItems()
{
    qDeleteAll(items_);
    items_.clear();
    itemsHeight_ = 0;
    offset_ = 0;
    topIndex_ = 0;
    placeItemPanel();
    redoPaging();
}

TVektBtnBmp* TVektListBox::ButtonByCode(const QString& code) const
{
    for (QWidget* w : items_)
        if (auto* b = qobject_cast<TVektBtnBmp*>(w); b && b->Code == code)
            return b;
    return nullptr;
}

// Selects the first button with the code and clears the others, whatever SingleSelected says. A
// code that no button has leaves nothing selected.
void TVektListBox::SetBtnSelected(const QString& code, bool)
{
    bool found = false;
    for (QWidget* w : items_) {
        auto* b = qobject_cast<TVektBtnBmp*>(w);
        if (!b)
            continue;
        if (!found && b->Code == code) {
            b->SetSelected(true);
            found = true;
        } else if (b->Selected()) {
            b->SetSelected(false);
        }
    }
}

void TVektListBox::SetBtnUnSelected(const QString& code)
{
    for (QWidget* w : items_)
        if (auto* b = qobject_cast<TVektBtnBmp*>(w); b && b->Selected() && b->Code == code)
            b->SetSelected(false);
}

void TVektListBox::RefreshControls()
{
    if (title_) {
        title_->SetHasBoder(imageBorder_);
        title_->SetColorBorder(colorBorder_);
    }
    for (QWidget* w : items_) {
        if (auto* b = qobject_cast<TVektBtnBmp*>(w))
            applyLook(b);
        else if (auto* img = qobject_cast<TVektImage*>(w)) {
            img->SetHasBoder(imageBorder_);
            img->SetColorBorder(colorBorder_);
        }
    }
    if (strip_) {
        strip_->BorderColor = colorBorder_;
        strip_->HasBorder = hasBorder_;
        separator_->setVisible(hasBorder_);
        strip_->update();
    }
    update();
}

void TVektListBox::SetFirstButtonLeft(int v)
{
    firstLeft_ = v;
    redoWidths();
}

void TVektListBox::SetFirstButtonTop(int v)
{
    firstTop_ = v;
    placeItemPanel();
    redoPaging();
}

void TVektListBox::SetButtonSpace(int v)
{
    space_ = v;
    RefreshControls();
}

void TVektListBox::SetBtnStyle(TBtnStyle s)
{
    style_ = s;
    RefreshControls();
}

void TVektListBox::SetButtonAlignment(TVektAlignment a)
{
    align_ = a;
    RefreshControls();
}

void TVektListBox::SetButtonHasBorder(bool on)
{
    hasBorder_ = on;
    RefreshControls();
}

void TVektListBox::SetButtonHotSelect(bool on)
{
    hotSelect_ = on;
    RefreshControls();
}

void TVektListBox::SetImageHasBoder(bool on)
{
    imageBorder_ = on;
    RefreshControls();
}

void TVektListBox::SetButtonSelectHasLBorder(bool on)
{
    selL_ = on;
    RefreshControls();
}

void TVektListBox::SetButtonSelectHasRBorder(bool on)
{
    selR_ = on;
    RefreshControls();
}

void TVektListBox::SetColors(const QColor& button, const QColor& border, const QColor& hot, const QColor& select,
                             const QColor& light)
{
    color_ = button;
    colorBorder_ = border;
    colorHot_ = hot;
    colorSelect_ = select;
    colorLight_ = light;
    RefreshControls();
}

void TVektListBox::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // The strip must follow the new height before redoPaging shows it; one created in there is
    // laid out by ensureStrip.
    redoWidths();
    redoPaging();
}

void TVektListBox::paintEvent(QPaintEvent*)
{
    if (!hasBorder_)
        return;
    QPainter p(this);
    p.setPen(colorBorder_);
    const int H = height();
    // Usually negative, so the side lines start above the bar and Qt clips them: three 50-pixel
    // items without a title give -150. With a title of 40 and no items they start at 40, below the
    // picture.
    const int y0 = titleHeight() - itemsHeight_;
    if (y0 < H) {
        p.drawLine(0, y0, 0, H);
        p.drawLine(width() - 1, y0, width() - 1, H);
        p.drawLine(0, H - 1, width(), H - 1);
    }
}
