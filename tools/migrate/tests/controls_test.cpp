// The owner-drawn speed button and check box of the two programs, by grabbed images.
#include "Tessel.h"
#include "f_MigrateUi.h"

#include <QApplication>
#include <QFocusEvent>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QColor pixel(QWidget& w, int x, int y)
{
    return w.grab().toImage().pixelColor(x, y);
}

bool near(const QColor& a, const QColor& b)
{
    return qAbs(a.red() - b.red()) <= 20 && qAbs(a.green() - b.green()) <= 20 && qAbs(a.blue() - b.blue()) <= 20;
}

void focusIn(QWidget& w)
{
    QFocusEvent in(QEvent::FocusIn);
    QApplication::sendEvent(&w, &in);
}

void focusOut(QWidget& w)
{
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(&w, &out);
}

struct Button {
    QWidget parent;
    TModalSpeedButton* b;
    Button(TModalSpeedButton::TModalSpeedButtonStyle style)
    {
        parent.resize(200, 100);
        b = new TModalSpeedButton(QString(), &parent);
        b->SetOwnerDrawn(true);
        b->SetModalStyle(style);
        b->SetColor(QColor(200, 0, 0));
        b->SetHotTrackColor(QColor(0, 200, 0));
        b->SetColorWhenDown(QColor(0, 0, 200));
        b->SetShadowColor(QColor(50, 50, 50));
        b->SetLightColor(QColor(250, 250, 250));
        b->setGeometry(10, 10, 67, 22);
        parent.show();
    }
};

TEST(Controls, SpeedButtonFaces)
{
    // bsNormal: the whole face in one colour, normal, hot, pressed
    Button n(TModalSpeedButton::bsNormal);
    EXPECT_EQ(pixel(*n.b, 5, 5), QColor(200, 0, 0));
    EXPECT_EQ(pixel(*n.b, 0, 5), QColor(250, 250, 250));   // light left edge
    EXPECT_EQ(pixel(*n.b, 66, 5), QColor(50, 50, 50));     // shadow right edge
    focusIn(*n.b);
    EXPECT_TRUE(n.b->Hot());
    EXPECT_EQ(pixel(*n.b, 5, 5), QColor(0, 200, 0));
    n.b->SetDown(true);
    EXPECT_EQ(pixel(*n.b, 5, 5), QColor(0, 0, 200));
    EXPECT_EQ(pixel(*n.b, 0, 5), QColor(50, 50, 50));      // edges swapped while pressed
    focusOut(*n.b);
    n.b->SetDown(false);
    // a "none" hot colour keeps the face
    n.b->SetHotTrackColor(QColor());
    focusIn(*n.b);
    EXPECT_EQ(pixel(*n.b, 5, 5), QColor(200, 0, 0));

    // bsModern: the gradient meets the face at a quarter of the height; the inner frame is the
    // face colour, the shadow colour while pressed
    Button m(TModalSpeedButton::bsModern);
    const int h = 22;
    EXPECT_EQ(pixel(*m.b, 1, h / 2), QColor(200, 0, 0));
    const QColor top = pixel(*m.b, 30, 2);
    EXPECT_GT(top.green(), 125);                            // nearer the light colour at the top
    EXPECT_TRUE(near(pixel(*m.b, 30, h / 4), QColor(200, 0, 0)));   // the face where the bands meet
    EXPECT_GT(pixel(*m.b, 30, h - 3).green(), 125);         // and light again at the bottom
    m.b->SetDown(true);
    EXPECT_EQ(pixel(*m.b, 1, h / 2), QColor(50, 50, 50));
    EXPECT_TRUE(near(pixel(*m.b, 30, h / 4 + 1), QColor(0, 0, 200)));
}

TEST(Controls, SpeedButtonGroupAndGlyphCells)
{
    QWidget parent;
    TModalSpeedButton* b[3];
    for (int i = 0; i < 3; ++i) {
        b[i] = new TModalSpeedButton(QStringLiteral("B%1").arg(i), &parent);
        b[i]->SetOwnerDrawn(true);
        b[i]->SetGroupIndex(1);
        b[i]->setGeometry(10 + 70 * i, 10, 67, 22);
    }
    parent.show();
    QTest::mouseClick(b[0], Qt::LeftButton);
    EXPECT_TRUE(b[0]->Down());
    QTest::mouseClick(b[1], Qt::LeftButton);
    EXPECT_FALSE(b[0]->Down());
    EXPECT_TRUE(b[1]->Down());
    QTest::mouseClick(b[1], Qt::LeftButton);   // the down one stays down
    EXPECT_TRUE(b[1]->Down());
    b[1]->SetAllowAllUp(true);
    QTest::mouseClick(b[1], Qt::LeftButton);
    EXPECT_FALSE(b[1]->Down());
    EXPECT_FALSE(b[2]->Down());

    // a strip of four cells: normal 0, disabled 1, pressed 2, hot 3
    QPixmap strip(32, 8);
    QPainter p(&strip);
    const QColor cells[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
    for (int i = 0; i < 4; ++i)
        p.fillRect(8 * i, 0, 8, 8, cells[i]);
    p.end();
    TModalSpeedButton* g = b[2];
    g->SetGroupIndex(0);
    g->SetModalStyle(TModalSpeedButton::bsNormal);
    g->SetAlignment(Qt::AlignLeft);   // glyph at x 4
    g->SetGlyph(strip);
    EXPECT_EQ(g->NumGlyphs(), 4);
    const int gy = (22 - 8) / 2;
    EXPECT_EQ(g->GlyphCell(), 0);
    EXPECT_EQ(pixel(*g, 6, gy + 4), QColor(Qt::red));
    focusIn(*g);
    EXPECT_EQ(g->GlyphCell(), 3);
    EXPECT_EQ(pixel(*g, 6, gy + 4), QColor(Qt::yellow));
    g->SetDown(true);
    EXPECT_EQ(g->GlyphCell(), 2);
    EXPECT_EQ(pixel(*g, 7, gy + 5), QColor(Qt::blue));   // moved by one while pressed
    g->SetDown(false);
    g->setEnabled(false);
    EXPECT_EQ(g->GlyphCell(), 1);
    g->SetGlyph(QPixmap());
    EXPECT_EQ(g->NumGlyphs(), 0);
    EXPECT_EQ(g->GlyphCell(), -1);
}

TEST(Controls, CheckMarks)
{
    QWidget parent;
    parent.resize(200, 60);
    auto* c = new TTesselCheckBox(QStringLiteral("备份原系统数据"), &parent);
    c->SetOwnerDrawn(true);
    c->setTristate(true);
    c->setGeometry(10, 10, 150, 24);
    c->SetHookColor(QColor(0, 0, 128));
    parent.show();
    const QRect box = c->BoxRect().adjusted(2, 2, -2, -2);
    const QPoint centre = box.center();
    // unchecked: the normal fill; rectangle mark in the hook colour when checked
    EXPECT_EQ(pixel(*c, centre.x(), centre.y()), QColor(255, 255, 255));
    c->SetHookStyle(TTesselCheckBox::HS_Rectangle);
    c->setChecked(true);
    EXPECT_EQ(pixel(*c, centre.x(), centre.y()), QColor(0, 0, 128));
    EXPECT_EQ(pixel(*c, box.left(), centre.y()), QColor(0, 0, 128));   // the normal frame colour (navy)
    // grayed: silver fill, grey mark
    c->setCheckState(Qt::PartiallyChecked);
    EXPECT_EQ(pixel(*c, box.left() + 1, box.top() + 1), QColor(192, 192, 192));
    EXPECT_EQ(pixel(*c, centre.x(), centre.y()), QColor(128, 128, 128));
    // disabled and checked: frame and mark in the disabled colour
    c->SetDisabledColor(QColor(120, 120, 0));
    c->setCheckState(Qt::Checked);
    c->setEnabled(false);
    EXPECT_EQ(pixel(*c, centre.x(), centre.y()), QColor(120, 120, 0));
    EXPECT_EQ(pixel(*c, box.left(), centre.y()), QColor(120, 120, 0));
    // the drawn tick: its first stroke ends at (left + 4, bottom - 3)
    c->setEnabled(true);
    c->SetHookStyle(TTesselCheckBox::HS_Hook);
    EXPECT_EQ(pixel(*c, box.left() + 4, box.bottom() - 3), QColor(0, 0, 128));
}

}  // namespace

namespace {

TEST(Controls, NumericEdit)
{
    QWidget parent;
    auto* e = new TTozzelEdit(&parent);
    e->SetShownForm(true);
    e->SetInputStyle(ISPercent);
    e->SetDecimals(2);
    e->SetValue(12.5);
    parent.show();
    EXPECT_EQ(e->text(), QStringLiteral("12.50%"));
    EXPECT_DOUBLE_EQ(e->Value(), 12.5);
    focusIn(*e);
    EXPECT_EQ(e->text(), QStringLiteral("12.50"));
    // a second "." and a sign are refused
    e->clear();
    QTest::keyClicks(e, QStringLiteral("1.2.3-4"));
    EXPECT_EQ(e->text(), QStringLiteral("1.234"));
    focusOut(*e);
    EXPECT_EQ(e->text(), QStringLiteral("1.23%"));
    EXPECT_NEAR(e->Value(), 1.23, 1e-9);

    // a cleared currency edit that is left shows 0
    e->SetInputStyle(IsCurrency);
    e->SetDecimals(0);
    focusIn(*e);
    e->clear();
    focusOut(*e);
    EXPECT_EQ(e->text(), QStringLiteral("￥0"));
    EXPECT_DOUBLE_EQ(e->Value(), 0.0);

    // the forms' numeric edits keep their sign
    auto* forms = new TTozzelEdit(&parent);
    forms->SetInputStyle(ISNumber);
    QTest::keyClicks(forms, QStringLiteral("-12.5"));
    EXPECT_EQ(forms->text(), QStringLiteral("-12.5"));
    EXPECT_DOUBLE_EQ(forms->Value(), -12.5);
}

}  // namespace

namespace {

TEST(Controls, ColourSchemes)
{
    QWidget parent;
    parent.resize(200, 60);
    QPalette pal = parent.palette();
    pal.setColor(QPalette::Window, QColor(10, 20, 30));
    parent.setPalette(pal);
    auto* b = new TModalSpeedButton(QString(), &parent);
    b->SetOwnerDrawn(true);
    b->setGeometry(10, 10, 67, 22);
    parent.show();
    b->SetColorStyle(TModalSpeedButton::lcsUltraFlat2);
    EXPECT_EQ(b->ColorStyle(), TModalSpeedButton::lcsCustom);
    EXPECT_TRUE(b->ModalFlat());
    EXPECT_EQ(b->ModalStyle(), TModalSpeedButton::bsNormal);
    // flat: no frame until hovered, then black edges
    const QColor face = pixel(*b, 5, 5);
    EXPECT_EQ(pixel(*b, 0, 5), face);
    focusIn(*b);
    EXPECT_EQ(pixel(*b, 0, 5), QColor(0, 0, 0));
    EXPECT_EQ(pixel(*b, 5, 5), QColor(0xE4, 0xF6, 0x8C));   // hot colour 9238244
    b->SetColorStyle(TModalSpeedButton::lcsGold);
    EXPECT_EQ(b->Color(), QColor(0xC0, 0xC0, 0x00));          // 49344
    EXPECT_EQ(b->HotTrackColor(), QColor(0xDF, 0xDF, 0x00));  // 57311
    EXPECT_FALSE(b->ColorWhenDown().isValid());              // none
    EXPECT_EQ(b->ModalStyle(), TModalSpeedButton::bsModern);
}

}  // namespace
