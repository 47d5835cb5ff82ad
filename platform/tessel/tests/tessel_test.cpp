#include "Tessel.h"
#include "TesselTreeList.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QEnterEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TTreeListColumn col(const char* name, TColumnKind kind, bool readOnly = true, bool sum = false)
{
    TTreeListColumn c;
    c.Name = QString::fromLatin1(name);
    c.Caption = c.Name;
    c.Kind = kind;
    c.ReadOnly = readOnly;
    c.FooterSum = sum;
    return c;
}

}  // namespace

TEST(TesselTreeList, ValuesByNameTextsSumsAndTags)
{
    TTreeListGrid grid;
    TTreeListModel* m = grid.Model();
    m->AddColumn(col("TLColumnXM", TColumnKind::Text));
    m->AddColumn(col("TLColumnSRE", TColumnKind::Number, true, true));
    m->AddColumn(col("TLColumnSel", TColumnKind::Check, false));
    m->AddColumn(col("TLColumnRQ", TColumnKind::Date));
    m->BeginUpdate();
    m->AppendRow({QStringLiteral("张三"), 1234.5, false, QStringLiteral("2011-09-01")}, 7);
    m->AppendRow({QStringLiteral("李四"), 0.125, true, QDate(2012, 1, 31)}, 9);
    m->EndUpdate();
    EXPECT_EQ(m->RowCount(), 2);
    EXPECT_EQ(m->ColumnIndex(QStringLiteral("tlcolumnsre")), 1);
    EXPECT_EQ(m->ColumnIndex(QStringLiteral("missing")), -1);
    EXPECT_EQ(m->Text(0, 1), QStringLiteral("1234.50"));
    EXPECT_EQ(m->Text(1, 3), QStringLiteral("2012-01-31"));
    EXPECT_EQ(m->Text(0, 3), QStringLiteral("2011-09-01"));
    EXPECT_EQ(m->Value(1, QStringLiteral("TLColumnXM")).toString(), QStringLiteral("李四"));
    EXPECT_FALSE(m->Value(5, 0).isValid());
    EXPECT_FALSE(m->SetValue(0, 9, 1));
    EXPECT_EQ(m->FooterText(1), QStringLiteral("1234.63"));   // 1234.625 shown with two digits
    EXPECT_EQ(m->FooterText(0), QString());
    EXPECT_EQ(m->FindRowByTag(9), 1);
    EXPECT_EQ(m->FindRowByTag(1), -1);
}

TEST(TesselTreeList, EditingOnlyWhereAllowedAndReported)
{
    TTreeListGrid grid;
    TTreeListModel* m = grid.Model();
    m->AddColumn(col("A", TColumnKind::Text, true));
    m->AddColumn(col("B", TColumnKind::Check, false));
    m->AppendRow({QStringLiteral("x"), false});
    QSignalSpy edited(&grid, &TTreeListGrid::cellEdited);
    // Grid not editable: nothing changes.
    EXPECT_FALSE(m->setData(m->index(0, 1), Qt::Checked, Qt::CheckStateRole));
    m->SetEditable(true);
    EXPECT_FALSE(m->setData(m->index(0, 0), QStringLiteral("y"), Qt::EditRole));   // read-only column
    EXPECT_TRUE(m->setData(m->index(0, 1), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(m->Value(0, 1).toBool());
    ASSERT_EQ(edited.count(), 1);
    EXPECT_EQ(edited.at(0).at(1).toInt(), 1);
}

TEST(TesselTreeList, FocusSelectionRemovalAndSort)
{
    TTreeListGrid grid;
    TTreeListModel* m = grid.Model();
    m->AddColumn(col("N", TColumnKind::Number));
    for (double v : {3.0, 1.0, 2.0, 10.0})
        m->AppendRow({v}, qint64(v));
    QSignalSpy focus(&grid, &TTreeListGrid::focusedRowChanged);
    grid.SetFocusedRow(2);
    EXPECT_EQ(grid.FocusedRow(), 2);
    EXPECT_EQ(focus.count(), 1);
    grid.SetMultiSelect(true);
    grid.SelectAll();
    EXPECT_EQ(grid.SelectedRows(), (QList<int>{0, 1, 2, 3}));
    m->sort(0, Qt::AscendingOrder);      // numeric, not textual: 10 after 3
    EXPECT_EQ(m->RowTag(3), 10);
    m->sort(0, Qt::DescendingOrder);
    EXPECT_EQ(m->RowTag(0), 10);
    m->RemoveRows({0, 2, 0});
    ASSERT_EQ(m->RowCount(), 2);
    EXPECT_EQ(m->RowTag(0), 3);
    EXPECT_EQ(m->RowTag(1), 1);
    grid.SetFocusedRow(-1);
    EXPECT_EQ(grid.FocusedRow(), -1);
}

TEST(Tessel, NumberEditAcceptsOnlyNumbersAndSchemeResets)
{
    QWidget form;
    auto* e = new TTozzelEdit(&form);
    e->SetInputStyle(ISNumber);
    e->setFocus();
    QTest::keyClicks(e, QStringLiteral("12a.345"));
    EXPECT_EQ(e->text(), QStringLiteral("12.34"));
    EXPECT_DOUBLE_EQ(e->Value(), 12.34);
    auto* c = new TTesselComboBox(&form);
    c->addItems({QStringLiteral("－请选择－"), QStringLiteral("身份证")});
    c->setCurrentIndex(1);
    auto* b = new TModalSpeedButton(QStringLiteral("确定"), &form);
    SetTesselScheme(&form, QColor(Qt::green), QColor(), QColor(), QColor(), QColor());
    EXPECT_EQ(e->text(), QStringLiteral("0.00"));
    EXPECT_EQ(c->currentIndex(), 0);
    EXPECT_EQ(b->Color(), QColor(Qt::green));
}

// ---- the stand-alone programs' owner-drawn controls, driven by keys and clicks ----------------

namespace {

struct Form {
    QWidget w;
    Form()
    {
        w.resize(300, 200);
    }
    void show()
    {
        w.show();
        w.activateWindow();
        QApplication::setActiveWindow(&w);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
    }
};

TModalSpeedButton* ownerButton(QWidget* parent, const QString& caption, QPoint at)
{
    auto* b = new TModalSpeedButton(caption, parent);
    b->SetOwnerDrawn(true);
    b->SetModalStyle(TModalSpeedButton::bsNormal);
    b->move(at);
    return b;
}

}  // namespace

TEST(TesselControls, SpeedButtonKeys)
{
    struct Case {
        Qt::Key key;
        bool clicks;
    };
    const Case cases[] = {{Qt::Key_Return, true}, {Qt::Key_Enter, true}, {Qt::Key_Space, true}, {Qt::Key_A, false}};
    for (const Case& c : cases) {
        Form f;
        auto* b = ownerButton(&f.w, QStringLiteral("确定"), {10, 10});
        auto* next = new QLineEdit(&f.w);
        next->move(10, 60);
        f.show();
        b->setFocus();
        QSignalSpy clicked(b, &QAbstractButton::clicked);
        QTest::keyPress(b, c.key);
        EXPECT_EQ(clicked.count(), c.clicks ? 1 : 0) << c.key;
        EXPECT_EQ(b->Down(), c.clicks) << c.key;   // pressed look while the key is held
        QTest::keyRelease(b, c.key);
        EXPECT_FALSE(b->Down()) << c.key;
        EXPECT_EQ(clicked.count(), c.clicks ? 1 : 0) << c.key;   // no second click on release
        EXPECT_TRUE(b->hasFocus()) << c.key;
    }
}

TEST(TesselControls, SpeedButtonAcceleratorClicks)
{
    Form f;
    auto* b = ownerButton(&f.w, QStringLiteral("开始(&S)"), {10, 10});
    auto* other = new QLineEdit(&f.w);
    other->move(10, 60);
    f.show();
    other->setFocus();
    QSignalSpy clicked(b, &QAbstractButton::clicked);
    QTest::keyClick(&f.w, Qt::Key_S, Qt::AltModifier);
    EXPECT_TRUE(clicked.count() == 1 || clicked.wait(1000));
    EXPECT_EQ(clicked.count(), 1);
}

TEST(TesselControls, SpeedButtonPopupMenuOpensBeforeClickAndShowsArrow)
{
    Form f;
    auto* b = ownerButton(&f.w, QString(), {10, 10});
    b->SetColor(QColor(200, 200, 200));
    b->SetHotTrackColor(QColor());
    b->SetColorWhenDown(QColor());
    QMenu menu;
    menu.addAction(QStringLiteral("备份"));
    f.show();
    const QImage before = b->grab().toImage();
    b->SetPopupMenu(&menu);
    const QImage after = b->grab().toImage();
    const int ax = b->width() - 11 + 3, ay = b->height() / 2 - 1;
    EXPECT_NE(before.pixelColor(ax, ay), QColor(Qt::black));
    EXPECT_EQ(after.pixelColor(ax, ay), QColor(Qt::black));   // the arrow's top row, middle
    bool openAtClick = false;
    QObject::connect(b, &QAbstractButton::clicked, [&] { openAtClick = menu.isVisible(); });
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(openAtClick);
    EXPECT_TRUE(b->hasFocus() || menu.isVisible());
    const QPoint corner = b->mapToGlobal(QPoint(0, b->height()));
    EXPECT_LE(qAbs(menu.geometry().left() - corner.x()), 1);
    EXPECT_LE(qAbs(menu.geometry().top() - corner.y()), 1);
    menu.hide();
    // without a menu nothing opens (and no arrow)
    b->SetPopupMenu(nullptr);
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(menu.isVisible());
}

TEST(TesselControls, SpeedButtonStyleRuleAndAlignment)
{
    QWidget parent;
    TModalSpeedButton b(QStringLiteral("确定"), &parent);
    b.SetOwnerDrawn(true);
    TModalSpeedButton::SetColourDepthOverride(8);
    b.SetModalStyle(TModalSpeedButton::bsEncarta);
    EXPECT_EQ(b.ModalStyle(), TModalSpeedButton::bsNormal);   // 256 colours: no other style
    b.SetColorStyle(TModalSpeedButton::lcsGold);
    EXPECT_EQ(b.ModalStyle(), TModalSpeedButton::bsNormal);
    TModalSpeedButton::SetColourDepthOverride(24);
    b.SetModalStyle(TModalSpeedButton::bsEncarta);
    EXPECT_EQ(b.ModalStyle(), TModalSpeedButton::bsEncarta);
    b.SetAlignment(Qt::AlignLeft);
    EXPECT_EQ(b.Alignment(), Qt::AlignLeft);
    b.SetModalStyle(TModalSpeedButton::bsModern);   // forces the centre
    EXPECT_EQ(b.Alignment(), Qt::AlignHCenter);
    b.SetAlignment(Qt::AlignRight);
    EXPECT_EQ(b.Alignment(), Qt::AlignHCenter);
    TModalSpeedButton::SetColourDepthOverride(0);

    // glyph placement follows the alignment: a red 8 x 8 cell, no caption
    QPixmap glyph(8, 8);
    glyph.fill(Qt::red);
    struct Case {
        Qt::Alignment a;
        int x;   // first column of the glyph
    };
    const Case cases[] = {{Qt::AlignLeft, 4}, {Qt::AlignRight, 67 - 8 - 4}, {Qt::AlignHCenter, (67 - 8) / 2}};
    for (const Case& c : cases) {
        TModalSpeedButton g(QString(), &parent);
        g.SetOwnerDrawn(true);
        g.SetModalStyle(TModalSpeedButton::bsEncarta);
        g.SetColor(QColor(0, 0, 200));
        g.SetHotTrackColor(QColor());
        g.SetGlyph(glyph);
        g.SetAlignment(c.a);
        g.resize(67, 22);
        const QImage img = g.grab().toImage();
        EXPECT_EQ(img.pixelColor(c.x, 11), QColor(Qt::red)) << int(c.a);
        EXPECT_NE(img.pixelColor(c.x - 1, 11), QColor(Qt::red)) << int(c.a);
    }
}

TEST(TesselControls, SpeedButtonTransparentAndSignals)
{
    QWidget parent;
    QPalette pal = parent.palette();
    pal.setColor(QPalette::Window, QColor(10, 120, 10));
    parent.setPalette(pal);
    auto* b = ownerButton(&parent, QString(), {0, 0});
    b->SetColor(QColor(200, 0, 0));
    b->SetHotTrackColor(QColor());
    EXPECT_EQ(b->grab().toImage().pixelColor(10, 10), QColor(200, 0, 0));
    b->SetTransparent(true);
    EXPECT_TRUE(b->Transparent());
    EXPECT_EQ(b->grab().toImage().pixelColor(10, 10), QColor(10, 120, 10));   // no face
    QSignalSpy in(b, &TModalSpeedButton::mouseEntered), out(b, &TModalSpeedButton::mouseExited);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(b, &enter);
    QApplication::sendEvent(b, &leave);
    EXPECT_EQ(in.count(), 1);
    EXPECT_EQ(out.count(), 1);
    b->setEnabled(false);
    QApplication::sendEvent(b, &enter);
    QApplication::sendEvent(b, &leave);
    EXPECT_EQ(in.count(), 1);   // disabled: no notifications
    EXPECT_EQ(out.count(), 1);
}

TEST(TesselControls, EditFirstClickSelectsAllAndEnterMovesOn)
{
    Form f;
    auto* e = new TTozzelEdit(&f.w);
    e->SetOwnerDrawn(true);
    e->setText(QStringLiteral("D:/Old"));
    e->move(10, 10);
    auto* next = new QLineEdit(&f.w);
    next->move(10, 60);
    f.show();
    next->setFocus();
    QTest::mouseClick(e, Qt::LeftButton, {}, QPoint(20, e->height() / 2));
    ASSERT_TRUE(e->hasFocus());
    EXPECT_EQ(e->selectedText(), QStringLiteral("D:/Old"));   // first click after entering
    QTest::mouseClick(e, Qt::LeftButton, {}, QPoint(20, e->height() / 2));
    EXPECT_TRUE(e->selectedText().isEmpty());                 // the second places the cursor
    QTest::keyClick(e, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(next->hasFocus());
    // TabOnEnter off: Enter stays in the edit
    e->setFocus();
    e->SetTabOnEnter(false);
    QTest::keyClick(e, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(e->hasFocus());
    // the forms' edit (not owner-drawn) keeps Enter and its click
    auto* plain = new TTozzelEdit(&f.w);
    plain->move(10, 110);
    plain->setText(QStringLiteral("abc"));
    plain->show();
    next->setFocus();
    QTest::mouseClick(plain, Qt::LeftButton, {}, QPoint(3, plain->height() / 2));
    EXPECT_TRUE(plain->selectedText().isEmpty());
    QTest::keyClick(plain, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(plain->hasFocus());
}

TEST(TesselControls, NumberEditEnterMovesOnAndShowsItsForm)
{
    Form f;
    auto* e = new TTozzelEdit(&f.w);
    e->SetOwnerDrawn(true);
    e->SetShownForm(true);
    e->SetInputStyle(IsCurrency);
    e->SetDecimals(0);
    e->move(10, 10);
    auto* next = new QLineEdit(&f.w);
    next->move(10, 60);
    f.show();
    e->setFocus();
    QTest::keyClicks(e, QStringLiteral("-12"));   // "-" refused
    QTest::keyClick(e, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(next->hasFocus());
    EXPECT_EQ(e->text(), QStringLiteral("￥12"));
    EXPECT_DOUBLE_EQ(e->Value(), 12.0);
    // back to plain text: the number goes
    e->SetInputStyle(ISText);
    EXPECT_TRUE(e->text().isEmpty());
    e->SetInputStyle(IsCurrency);
    EXPECT_EQ(e->text(), QStringLiteral("￥12"));
    // the context menu is suppressed in the numeric styles
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5), e->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(e, &menu);
    EXPECT_TRUE(menu.isAccepted());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST(TesselControls, EditFrameSidesAndHover)
{
    QWidget parent;
    TTozzelEdit e(&parent);
    e.SetOwnerDrawn(true);
    e.resize(120, 22);
    e.SetUnfocusedColor(QColor(0, 0, 255));
    e.SetBorderColor(QColor(255, 0, 0));
    e.SetDisableColor(QColor(0, 255, 0));
    QPalette pal = e.palette();
    pal.setColor(QPalette::Base, QColor(255, 255, 255));
    e.setPalette(pal);
    struct Side {
        int x, y;
    };
    const Side left{0, 11}, right{119, 11}, top{60, 0}, bottom{60, 21};
    auto at = [&](Side s) { return e.grab().toImage().pixelColor(s.x, s.y); };
    for (Side s : {left, right, top, bottom})
        EXPECT_EQ(at(s), QColor(0, 0, 255));
    e.SetSideLines(TTozzelEdit::SL_BUTTOM);   // an underline only
    EXPECT_EQ(at(bottom), QColor(0, 0, 255));
    for (Side s : {left, right, top})
        EXPECT_EQ(at(s), QColor(255, 255, 255));
    QSignalSpy in(&e, &TTozzelEdit::mouseMovedIn), out(&e, &TTozzelEdit::mouseMovedOut);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&e, &enter);
    EXPECT_EQ(in.count(), 1);
    EXPECT_EQ(at(bottom), QColor(255, 0, 0));   // hot
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&e, &leave);
    EXPECT_EQ(out.count(), 1);
    EXPECT_EQ(at(bottom), QColor(0, 0, 255));
    e.setEnabled(false);
    EXPECT_EQ(at(bottom), QColor(0, 255, 0));
    // the default frame colours: olive when hot, the window colour otherwise
    TTozzelEdit d(&parent);
    d.SetOwnerDrawn(true);
    EXPECT_EQ(d.FrameColor(), d.palette().color(QPalette::Window));
    QApplication::sendEvent(&d, &enter);
    EXPECT_EQ(d.FrameColor(), QColor(128, 128, 0));
}

TEST(TesselControls, CheckBoxDoubleClickEnterAndSpace)
{
    Form f;
    auto* c = new TTesselCheckBox(QStringLiteral("备份原系统数据"), &f.w);
    c->SetOwnerDrawn(true);
    c->move(10, 10);
    c->adjustSize();
    auto* next = new QLineEdit(&f.w);
    next->move(10, 60);
    auto* plain = new TTesselCheckBox(QStringLiteral("自动卸载"), &f.w);
    plain->move(10, 110);
    plain->adjustSize();
    f.show();
    const QPoint box = c->BoxRect().center();
    // a double click (press, release, double click, release) is two clicks: checked, then
    // unchecked again
    QSignalSpy toggled(c, &QAbstractButton::toggled);
    QTest::mouseClick(c, Qt::LeftButton, {}, box);
    QTest::mouseDClick(c, Qt::LeftButton, {}, box);
    EXPECT_TRUE(c->PressedLook());
    QTest::mouseRelease(c, Qt::LeftButton, {}, box);
    EXPECT_EQ(toggled.count(), 2);
    EXPECT_FALSE(c->isChecked());
    EXPECT_FALSE(c->PressedLook());
    // Space: pressed look while held, toggles on release
    c->setFocus();
    QTest::keyPress(c, Qt::Key_Space);
    EXPECT_TRUE(c->PressedLook());
    QTest::keyRelease(c, Qt::Key_Space);
    EXPECT_FALSE(c->PressedLook());
    EXPECT_TRUE(c->isChecked());
    EXPECT_FALSE(c->HotLook());   // a new state drops the hot look of the focus
    // Enter moves on, leaving the state alone
    QTest::keyClick(c, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(next->hasFocus());
    EXPECT_TRUE(c->isChecked());
    // the forms' check box is left as it was
    plain->setFocus();
    QTest::keyClick(plain, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(plain->hasFocus());
}

TEST(TesselControls, CheckBoxTransparent)
{
    QWidget parent;
    QPalette pal = parent.palette();
    pal.setColor(QPalette::Window, QColor(10, 120, 10));
    parent.setPalette(pal);
    parent.setAutoFillBackground(true);
    parent.resize(200, 60);
    auto* c = new TTesselCheckBox(QStringLiteral("自动卸载"), &parent);
    c->SetOwnerDrawn(true);
    c->SetColor(QColor(200, 0, 0));
    c->resize(150, 24);
    const int x = 140, y = 2;   // right of the caption
    EXPECT_EQ(parent.grab().toImage().pixelColor(x, y), QColor(200, 0, 0));
    c->SetTransparent(true);
    EXPECT_TRUE(c->Transparent());
    EXPECT_EQ(parent.grab().toImage().pixelColor(x, y), QColor(10, 120, 10));
}
