/*
 * Checks the drawing routines, a single button and the navigation bar by their visible results:
 * pixels read back from small images, and positions, selection and enabled states of real widgets.
 * The paging tests show the bar first and then drive it by direct calls, by wheel events sent at
 * once and by simulated keys. Expected positions are measured from the panel's starting y and rest
 * on the default button height of 50 and spacing of 0. The tests need a running QApplication.
 */
#include "VektListBox.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWheelEvent>

namespace {

// The fill colour marks pixels that nothing has painted; tests compare with it to prove that a
// routine stayed inside its rectangle or left out a transparent pixel.
QImage canvas(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(1, 2, 3));
    return img;
}

}  // namespace

TEST(VektGraphics, GradientBandsRemainderAndDirections)
{
    // 30 rows in 15 colours make bands of 2 rows; one spare row above and one below show any
    // spill.
    QImage img = canvas(10, 32);
    {
        QPainter p(&img);
        GradientFillRect(p, QRect(0, 1, 10, 30), Qt::white, Qt::black, fdTopToBottom, 15);
    }
    EXPECT_EQ(img.pixelColor(5, 0), QColor(1, 2, 3));    // nothing outside
    EXPECT_EQ(img.pixelColor(5, 31), QColor(1, 2, 3));
    EXPECT_EQ(img.pixelColor(5, 1), QColor(Qt::white));  // band 0, rows 1-2
    EXPECT_EQ(img.pixelColor(5, 2), QColor(Qt::white));
    EXPECT_NE(img.pixelColor(5, 3), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(5, 30), QColor(Qt::black)); // band 14
    EXPECT_EQ(img.pixelColor(5, 3).red(), 237);          // 255 - 255*1/14 rounded

    // 31 rows in 15 colours leave one row over after the bands of 2, row 30.
    QImage odd = canvas(4, 31);
    {
        QPainter p(&odd);
        GradientFillRect(p, odd.rect(), Qt::white, Qt::red, fdTopToBottom, 15);
    }
    EXPECT_EQ(odd.pixelColor(0, 30), QColor(Qt::red));   // the remainder row takes the end colour

    // One colour is below the minimum of two and gives a solid fill. Five colours on 10 rows make
    // bands of 2 from the bottom. The centre fill splits 11 rows into 5 and 6 and asks for 255
    // colours, far more than there are rows, yet both ends must still show the pure colours.
    QImage solid = canvas(4, 10), up = canvas(4, 10), centre = canvas(2, 11);
    {
        QPainter p(&solid);
        GradientFillRect(p, solid.rect(), Qt::blue, Qt::white, fdTopToBottom, 1);
        QPainter q(&up);
        GradientFillRect(q, up.rect(), Qt::blue, Qt::white, fdBottomToTop, 5);
        QPainter c(&centre);
        GradientFillRect(c, centre.rect(), Qt::black, Qt::white, fdVerticalFromCenter, 255);
    }
    EXPECT_EQ(solid.pixelColor(2, 9), QColor(Qt::blue));
    EXPECT_EQ(up.pixelColor(0, 9), QColor(Qt::blue));    // bottom band takes the start colour
    EXPECT_EQ(up.pixelColor(0, 0), QColor(Qt::white));
    EXPECT_EQ(centre.pixelColor(0, 0), QColor(Qt::black));   // 5 rows top-down ...
    EXPECT_EQ(centre.pixelColor(0, 4), QColor(Qt::white));
    EXPECT_EQ(centre.pixelColor(0, 10), QColor(Qt::black));  // ... 6 rows bottom-up
    EXPECT_EQ(centre.pixelColor(0, 5), QColor(Qt::white));
}

TEST(VektGraphics, DarkColorTileGreyAndTransparency)
{
    // The red channel, 10 - 20, stops at 0 instead of going negative.
    EXPECT_EQ(MakeDarkColor(QColor(10, 200, 30), 20), QColor(0, 180, 10));
    // 40 x 20 is no multiple of 16, so the third column and the second row of tiles must be cut at
    // the edge.
    QPixmap tile(16, 16);
    tile.fill(Qt::red);
    QImage img = canvas(50, 30);
    {
        QPainter p(&img);
        TileImage(p, QRect(0, 0, 40, 20), tile);
    }
    EXPECT_EQ(img.pixelColor(39, 19), QColor(Qt::red));
    EXPECT_EQ(img.pixelColor(40, 5), QColor(1, 2, 3));   // clipped to the rectangle
    EXPECT_EQ(img.pixelColor(5, 20), QColor(1, 2, 3));

    QImage bmp(2, 1, QImage::Format_RGB32);
    bmp.setPixelColor(0, 0, QColor(255, 0, 255));
    bmp.setPixelColor(1, 0, QColor(30, 60, 90));
    QImage target = canvas(2, 1);
    {
        QPainter p(&target);
        DrawBitmapTransparent(p, 0, 0, bmp, QColor(255, 0, 255));
    }
    EXPECT_EQ(target.pixelColor(0, 0), QColor(1, 2, 3));
    EXPECT_EQ(target.pixelColor(1, 0), QColor(30, 60, 90));
    // The bitmap just drawn is used again: (30 + 60 + 90) / 3 = 60.
    ConvertBitmapToGrayscale(bmp);
    EXPECT_EQ(bmp.pixelColor(1, 0), QColor(60, 60, 60));
}

TEST(VektBtnBmp, ClickRulesAndBorders)
{
    TVektBtnBmp b;
    int clicks = 0;
    bool refuse = true;
    // The handler's answer decides: while it refuses, the click neither selects the button nor
    // reaches OnClick.
    b.OnBeforeClick = [&](TVektBtnBmp*, bool& may) { may = !refuse; };
    b.OnClick = [&](TVektBtnBmp*) { ++clicks; };
    b.Click();
    EXPECT_FALSE(b.Selected());
    EXPECT_EQ(clicks, 0);
    refuse = false;
    b.Click();
    EXPECT_TRUE(b.Selected());
    b.Click();   // a selected button does not react
    EXPECT_EQ(clicks, 1);

    // Without ButtonSelectHasLBorder a selected button has no left edge line.
    b.ButtonColorSelect = QColor(10, 10, 10);
    EXPECT_EQ(b.Render().pixelColor(0, 10), QColor(10, 10, 10));
    b.SetSelected(false);
    // The same edge pixel takes the border colour once the button is no longer selected, so the
    // missing line belongs to the selected state only.
    EXPECT_EQ(b.Render().pixelColor(0, 10), b.ButtonColorBorder);
    // refuse is still false here, so only the disabled state can stop this click.
    b.SetBtnEnabled(false);
    b.Click();
    EXPECT_FALSE(b.Selected());
}

TEST(VektListBox, PagingByWholeItemsAndBack)
{
    TVektListBox bar;
    bar.resize(120, 100);
    bar.show();   // size changes reach a widget once it is shown
    // Three buttons of 50 make a column of 150 in a bar of 100, so the strip has to appear.
    for (const char* code : {"a", "b", "c"})
        bar.AddButton(TButtonAttr{QString::fromLatin1(code), QString::fromLatin1(code), {}, {}, {}, {}, nullptr, true});
    ASSERT_TRUE(bar.PagingShown());
    EXPECT_FALSE(bar.UpButton()->isEnabled());
    const int top0 = bar.ItemPanel()->y();
    bar.PageDown();
    EXPECT_EQ(bar.ItemPanel()->y(), top0 - 50);
    EXPECT_TRUE(bar.UpButton()->isEnabled());
    // Only 150 + 15 - 100 = 65 pixels can be scrolled in all, so the second step is 15 instead of
    // 50.
    bar.PageDown();
    EXPECT_EQ(bar.ItemPanel()->y(), top0 - 65);
    EXPECT_FALSE(bar.DownButton()->isEnabled());
    // The way back stops at the top edge of the second button before it goes on to the first.
    bar.PageUp();
    EXPECT_EQ(bar.ItemPanel()->y(), top0 - 50);
    bar.PageUp();
    EXPECT_EQ(bar.ItemPanel()->y(), top0);
    EXPECT_FALSE(bar.UpButton()->isEnabled());

    // Leaves an offset of 50 behind, so that the resize has something to reset.
    bar.PageDown();
    bar.resize(120, 300);   // everything fits: no strip, column back at the top
    EXPECT_FALSE(bar.PagingShown());
    EXPECT_EQ(bar.ItemPanel()->y(), top0);
}

namespace {

// Sends one turn to the middle of the widget without pixel deltas; a negative angle pages down.
// sendEvent returns after the widget has handled it, so the result can be checked at once.
void turnWheel(QWidget* w, int angle)
{
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                  false);
    QApplication::sendEvent(w, &e);
}

}  // namespace

// A bar taller than its room (the system management group lies at its foot) scrolls with the
// wheel, a notch the system's lines in items, and with the keys while it has the focus.
TEST(VektListBox, WheelAndKeysPageTheBar)
{
    TVektListBox bar;
    bar.resize(180, 300);
    bar.show();
    for (int i = 0; i < 40; ++i)
        bar.AddButton(TButtonAttr{QString::number(i), QStringLiteral("功能%1").arg(i), {}, {}, {}, {}, nullptr, true});
    ASSERT_TRUE(bar.PagingShown());
    const int top0 = bar.ItemPanel()->y();
    // The same lower bound of 1 as in the bar, so the test holds for whatever the system has set.
    const int lines = std::max(1, QApplication::wheelScrollLines());
    turnWheel(&bar, -120);
    EXPECT_EQ(bar.TopIndex(), lines);
    EXPECT_EQ(bar.ItemPanel()->y(), top0 - 50 * lines);
    turnWheel(&bar, -60);   // half a notch of a fine wheel waits for its other half
    EXPECT_EQ(bar.TopIndex(), lines);
    turnWheel(&bar, -60);
    EXPECT_EQ(bar.TopIndex(), 2 * lines);
    // The column of 2000 ends at offset 2000 + 15 - 300 = 1715, reached after 35 items; 40 notches
    // of at least one item each are enough, and the surplus must do nothing.
    for (int i = 0; i < 40; ++i)
        turnWheel(&bar, -120);
    EXPECT_FALSE(bar.DownButton()->isEnabled()) << "the foot of the column is reached";
    // Item positions are relative to the panel, so the panel's own position is added: 1950 - 1715
    // = 235, which puts the last row at 284, just above the strip at 285.
    const QRect last = bar.Item(39)->geometry().translated(bar.ItemPanel()->pos());
    EXPECT_LE(last.bottom(), bar.height() - 15) << "the last item shows whole above the paging strip";
    // Forty notches in a single event must be worked off completely, back to the top.
    turnWheel(&bar, 120 * 40);
    EXPECT_EQ(bar.ItemPanel()->y(), top0);
    EXPECT_FALSE(bar.UpButton()->isEnabled());

    bar.setFocus();
    ASSERT_EQ(bar.focusPolicy() & Qt::ClickFocus, Qt::ClickFocus) << "a click on the bar gives it the focus";
    QTest::keyClick(&bar, Qt::Key_Down);
    EXPECT_EQ(bar.TopIndex(), 1);
    // A keyboard page is 300 / 50 - 1 = 5 items here, from top item 1 to 6.
    QTest::keyClick(&bar, Qt::Key_PageDown);
    EXPECT_GT(bar.TopIndex(), 2);
    QTest::keyClick(&bar, Qt::Key_End);
    EXPECT_FALSE(bar.DownButton()->isEnabled());
    // One item up from the foot is enough to make Down usable again.
    QTest::keyClick(&bar, Qt::Key_Up);
    EXPECT_TRUE(bar.DownButton()->isEnabled());
    QTest::keyClick(&bar, Qt::Key_Home);
    EXPECT_EQ(bar.ItemPanel()->y(), top0);

    // a bar whose items all fit leaves the wheel to its parent
    bar.resize(180, 40 * 50 + 20);
    // The new height of 2020 holds the whole column of 2000.
    ASSERT_FALSE(bar.PagingShown());
    const QPointF at(10, 10);
    QWheelEvent e(at, at, QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&bar, &e);
    EXPECT_FALSE(e.isAccepted());
}

TEST(VektListBox, SelectionDeletionAndCounter)
{
    TVektListBox bar;
    // 400 pixels hold all three buttons, so paging plays no part in this test.
    bar.resize(120, 400);
    for (const char* code : {"a", "b", "c"})
        bar.AddButton(TButtonAttr{QString::fromLatin1(code), QString(), {}, {}, {}, {}, nullptr, true});
    bar.ButtonByCode(QStringLiteral("a"))->Click();
    bar.ButtonByCode(QStringLiteral("b"))->Click();
    EXPECT_FALSE(bar.ButtonByCode(QStringLiteral("a"))->Selected());
    EXPECT_TRUE(bar.ButtonByCode(QStringLiteral("b"))->Selected());
    // With single selection off, the click on c must leave b selected.
    bar.SingleSelected = false;
    bar.ButtonByCode(QStringLiteral("c"))->Click();
    EXPECT_TRUE(bar.ButtonByCode(QStringLiteral("b"))->Selected());
    // SetBtnSelected clears b and c although single selection is still off.
    bar.SetBtnSelected(QStringLiteral("a"));
    EXPECT_TRUE(bar.ButtonByCode(QStringLiteral("a"))->Selected());
    EXPECT_FALSE(bar.ButtonByCode(QStringLiteral("b"))->Selected());
    EXPECT_FALSE(bar.ButtonByCode(QStringLiteral("c"))->Selected());
    bar.SetBtnUnSelected(QStringLiteral("a"));
    EXPECT_FALSE(bar.ButtonByCode(QStringLiteral("a"))->Selected());

    // Positions count from 1, so 0 and 4 lie just outside three items and must change nothing.
    bar.DeleteItems(0);
    bar.DeleteItems(4);
    EXPECT_EQ(bar.GetButtonCount(), 3);
    bar.DeleteItems(1);
    ASSERT_EQ(bar.GetButtonCount(), 2);
    // The remaining buttons close the gap: from 50 to 0 and from 100 to 50.
    EXPECT_EQ(bar.Item(0)->y(), 0);
    EXPECT_EQ(bar.Item(1)->y(), 50);

    bar.ClearItems();
    bar.AddButton(TButtonAttr{QStringLiteral("d"), QString(), {}, {}, {}, {}, nullptr, true});
    // Clearing does not restart the numbering: three buttons came before, so this one gets 4,
    // while its place starts again at the top.
    EXPECT_EQ(bar.ButtonByCode(QStringLiteral("d"))->ListIndex, 4);
    EXPECT_EQ(bar.Item(0)->y(), 0);
}
