#include "Tessel.h"
#include "TesselPalette.h"
#include "TesselTranslations.h"
#include "TesselTreeList.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QEnterEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>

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
    // A sum that rounds to nothing from below shows no sign.
    m->SetValue(0, 1, -0.003);
    m->SetValue(1, 1, 0.001);
    EXPECT_EQ(m->FooterText(1), QStringLiteral("0.00"));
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

// An amount showing "0.00" is typed over whole, whether the clerk clicks into it (anywhere in
// the text) or tabs into it: 10000 reads 10000, not 100000.00. A drag that marks a part keeps
// that part, and a second click places the cursor.
TEST(TesselControls, AmountTakesTheFocusSelectedWhole)
{
    Form f;
    auto* before = new QLineEdit(&f.w);
    before->move(10, 10);
    auto* amount = new TTozzelEdit(&f.w);
    amount->SetInputStyle(ISNumber);
    amount->move(10, 50);
    amount->resize(150, 24);
    auto* shown = new TTozzelEdit(&f.w);   // the numeric form of the stand-alone programs
    shown->SetShownForm(true);
    shown->SetInputStyle(IsCurrency);
    shown->move(10, 90);
    auto* text = new TTozzelEdit(&f.w);    // a text field keeps the click's cursor
    text->move(10, 130);
    f.show();
    SetTesselScheme(&f.w, QColor(), QColor(), QColor(), QColor(), QColor());
    amount->SetValue(0);
    ASSERT_EQ(amount->text(), QStringLiteral("0.00"));
    for (QPoint at : {QPoint(amount->width() - 4, amount->height() / 2), QPoint(4, amount->height() / 2)}) {
        amount->SetValue(0);
        before->setFocus();
        QTest::mouseClick(amount, Qt::LeftButton, {}, at);
        ASSERT_TRUE(amount->hasFocus());
        EXPECT_EQ(amount->selectedText(), QStringLiteral("0.00")) << at.x();
        QTest::keyClicks(amount, QStringLiteral("10000"));
        EXPECT_EQ(amount->text(), QStringLiteral("10000")) << at.x();
        EXPECT_DOUBLE_EQ(amount->Value(), 10000.0);
    }
    QTest::mouseClick(amount, Qt::LeftButton, {}, QPoint(4, amount->height() / 2));
    EXPECT_TRUE(amount->selectedText().isEmpty()) << "a second click places the cursor";

    // A field the form put the focus in (as a dialog opens on 应发工资): the clerk's first click
    // into it selects the amount as a click into a field just entered does.
    for (QPoint at : {QPoint(amount->width() - 4, amount->height() / 2), QPoint(4, amount->height() / 2)}) {
        amount->SetValue(0);
        before->setFocus();
        amount->setFocus(Qt::OtherFocusReason);
        ASSERT_EQ(amount->selectedText(), QStringLiteral("0.00"));
        QTest::mouseClick(amount, Qt::LeftButton, {}, at);
        EXPECT_EQ(amount->selectedText(), QStringLiteral("0.00")) << at.x();
        QTest::keyClicks(amount, QStringLiteral("10000"));
        EXPECT_DOUBLE_EQ(amount->Value(), 10000.0) << at.x();
    }

    amount->SetValue(2500.5);
    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(amount->hasFocus());
    EXPECT_EQ(amount->selectedText(), QStringLiteral("2500.50"));
    QTest::keyClicks(amount, QStringLiteral("8"));
    EXPECT_EQ(amount->text(), QStringLiteral("8"));
    QTest::keyClick(amount, Qt::Key_Tab);   // into the currency edit, shown bare for editing
    ASSERT_TRUE(shown->hasFocus());
    EXPECT_EQ(shown->selectedText(), shown->text());
    EXPECT_FALSE(shown->text().isEmpty());

    // a drag over a part keeps that part marked
    amount->SetValue(12345);
    before->setFocus();
    const int y = amount->height() / 2, from = amount->width() - 6, to = amount->width() - 30;   // right-aligned
    QTest::qWait(QApplication::doubleClickInterval() + 20);
    QTest::mousePress(amount, Qt::LeftButton, {}, QPoint(from, y));
    QMouseEvent drag(QEvent::MouseMove, QPointF(to, y), amount->mapToGlobal(QPointF(to, y)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(amount, &drag);
    QTest::mouseRelease(amount, Qt::LeftButton, {}, QPoint(to, y));
    EXPECT_FALSE(amount->selectedText().isEmpty());
    EXPECT_NE(amount->selectedText(), amount->text());

    text->setText(QStringLiteral("张三"));
    before->setFocus();
    QTest::mouseClick(text, Qt::LeftButton, {}, QPoint(3, text->height() / 2));
    EXPECT_TRUE(text->selectedText().isEmpty());
}

// An amount cell of an editable grid opens its editor with the amount selected: typing replaces it.
TEST(TesselTreeList, AmountCellEditorIsTypedOver)
{
    Form f;
    f.w.resize(400, 300);
    auto* grid = new TTreeListGrid(&f.w);
    grid->resize(400, 300);
    TTreeListModel* m = grid->Model();
    m->AddColumn(col("TLColumnXM", TColumnKind::Text, false));
    m->AddColumn(col("TLColumnYFGZ", TColumnKind::Number, false));
    m->AddColumn(col("TLColumnRS", TColumnKind::Integer, false));
    m->SetEditable(true);
    m->AppendRow({QStringLiteral("张三"), 0.0, 0});
    m->AppendRow({QStringLiteral("李四"), 1234.5, 7});
    grid->ApplyColumns();
    f.show();
    QApplication::processEvents();
    for (int row : {0, 1}) {
        const QRect r = grid->visualRect(m->index(row, 1));
        QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, r.center());   // a double click as the system delivers it
        QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, r.center());
        QWidget* editor = QApplication::focusWidget();
        ASSERT_NE(editor, nullptr);
        ASSERT_NE(editor, grid);
        QTest::keyClicks(editor, QStringLiteral("10000"));
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_DOUBLE_EQ(m->Value(row, 1).toDouble(), 10000.0) << row;
    }
    // The clerk clicks into the editor that has just opened (left end and right end of the
    // amount, on the widget the mouse is over): the amount stays selected and is typed over.
    for (int side : {0, 1}) {
        const QRect r = grid->visualRect(m->index(1, 1));
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, r.center());
        QWidget* editor = QApplication::focusWidget();
        ASSERT_NE(editor, grid);
        auto* line = editor->findChild<QLineEdit*>();   // the editor's text, which the mouse is over
        ASSERT_NE(line, nullptr);
        const QPoint at = side == 0 ? QPoint(3, line->height() / 2) : QPoint(line->width() - 3, line->height() / 2);
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        QTest::mouseClick(line, Qt::LeftButton, {}, at);
        EXPECT_EQ(line->selectedText(), line->text()) << side;
        QTest::keyClicks(line, QStringLiteral("250"));
        QTest::keyClick(line, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_DOUBLE_EQ(m->Value(1, 1).toDouble(), 250.0) << side;
    }
    // a click on a cell of the selected row (the second way in) behaves the same
    ASSERT_EQ(grid->SelectedRows(), QList<int>{1});
    const QRect r = grid->visualRect(m->index(1, 2));
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
    QTest::qWait(QApplication::doubleClickInterval() + 100);   // the view waits for a second click
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, grid);
    QTest::keyClicks(editor, QStringLiteral("42"));
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(m->Value(1, 2).toInt(), 42);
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

// ---- Frozen band and footer row ----------------------------------------------------------------

namespace {

// A shown grid of three fixed columns (60 wide) and ten scrolling ones (100 wide), 40 rows.
struct BandGrid {
    TTreeListGrid grid;
    TTreeListModel* m = grid.Model();
    explicit BandGrid(bool band = true, bool footer = false)
    {
        QList<TTreeListColumn> cols;
        for (int c = 0; c < 13; ++c) {
            TTreeListColumn col;
            col.Name = QStringLiteral("C%1").arg(c);
            col.Caption = col.Name;
            col.FixedLeft = c < 3;
            col.Width = c < 3 ? 60 : 100;
            col.ReadOnly = c != 1 && c != 5;
            col.Kind = c >= 4 ? TColumnKind::Number : TColumnKind::Text;
            cols << col;
        }
        cols[1].FooterCount = true;
        cols[1].FooterFormat = QStringLiteral("本页记录数：%1");
        cols[5].FooterSum = true;
        cols[5].FooterThousands = true;
        cols[6].FooterSum = true;
        m->SetColumns(cols);
        m->BeginUpdate();
        for (int r = 0; r < 40; ++r) {
            QVariantList v{QStringLiteral("G%1").arg(r), QStringLiteral("N%1").arg(r), QStringLiteral("Z%1").arg(r)};
            for (int c = 3; c < 13; ++c)
                v << (c == 5 ? 1000.25 : double(r));
            m->AppendRow(v, r);
        }
        m->EndUpdate();
        grid.SetFrozenBand(band);
        grid.SetFooterVisible(footer);
        grid.resize(600, 320);
        grid.show();
        grid.activateWindow();
        QApplication::setActiveWindow(&grid);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&grid));
        QApplication::processEvents();
    }
    QTreeView* band() const { return grid.FrozenView(); }
    // A cell's place on the grid as the operator sees it.
    QPoint bandCell(int row, int col) const
    {
        return band()->viewport()->mapTo(&grid, band()->visualRect(m->index(row, col)).topLeft());
    }
    QPoint gridCell(int row, int col) const
    {
        return grid.viewport()->mapTo(&grid, grid.visualRect(m->index(row, col)).topLeft());
    }
};

}  // namespace

TEST(TesselTreeListBand, FixedColumnsStayWhileTheOthersScroll)
{
    BandGrid g;
    ASSERT_NE(g.band(), nullptr);
    EXPECT_TRUE(g.band()->isVisible());
    EXPECT_EQ(g.grid.FrozenColumnCount(), 3);
    EXPECT_EQ(g.grid.FrozenWidth(), 180);
    EXPECT_EQ(g.band()->width(), 180);
    EXPECT_FALSE(g.band()->isColumnHidden(2));
    EXPECT_TRUE(g.band()->isColumnHidden(3));
    EXPECT_FALSE(g.grid.header()->sectionsMovable());   // nothing is dragged in front of the band

    const QPoint fixed = g.bandCell(0, 1);
    const QPoint moving = g.gridCell(0, 6);
    g.grid.horizontalScrollBar()->setValue(150);
    QApplication::processEvents();
    EXPECT_EQ(g.bandCell(0, 1), fixed);
    EXPECT_EQ(g.gridCell(0, 6), moving - QPoint(150, 0));
    EXPECT_EQ(g.band()->horizontalScrollBar()->value(), 0);

    // Rows scroll together, either way, and are as high in both.
    g.grid.verticalScrollBar()->setValue(10);
    EXPECT_EQ(g.band()->verticalScrollBar()->value(), 10);
    EXPECT_EQ(g.band()->indexAt(QPoint(5, 2)).row(), 10);
    g.band()->verticalScrollBar()->setValue(4);
    EXPECT_EQ(g.grid.verticalScrollBar()->value(), 4);
    EXPECT_EQ(g.bandCell(7, 0).y(), g.gridCell(7, 8).y());
    EXPECT_EQ(g.band()->visualRect(g.m->index(7, 0)).height(), g.grid.visualRect(g.m->index(7, 8)).height());
    EXPECT_EQ(g.band()->header()->height(), g.grid.header()->height());

    // Widths follow both ways; a hidden band column leaves the band.
    g.grid.setColumnWidth(1, 90);
    EXPECT_EQ(g.band()->columnWidth(1), 90);
    EXPECT_EQ(g.band()->width(), 210);
    g.band()->header()->resizeSection(2, 80);
    EXPECT_EQ(g.grid.columnWidth(2), 80);
    EXPECT_EQ(g.band()->width(), 230);
    g.grid.SetColumnVisible(0, false);
    EXPECT_TRUE(g.band()->isColumnHidden(0));
    EXPECT_EQ(g.band()->width(), 170);
    g.grid.setColumnHidden(2, true);   // straight on the view, too
    EXPECT_TRUE(g.band()->isColumnHidden(2));
    EXPECT_EQ(g.band()->width(), 90);
    g.grid.setColumnHidden(2, false);
    EXPECT_EQ(g.band()->width(), 170);

    // Sorting from the band's header sorts the grid's rows, the indicator shown in both.
    g.grid.SetSortingAllowed(true);
    g.m->sort(0, Qt::AscendingOrder);
    const int section2 = g.band()->header()->sectionViewportPosition(2) + 10;
    QTest::mouseClick(g.band()->header()->viewport(), Qt::LeftButton, {}, QPoint(section2, 5));
    QTest::mouseClick(g.band()->header()->viewport(), Qt::LeftButton, {}, QPoint(section2, 5));
    EXPECT_EQ(g.grid.header()->sortIndicatorSection(), 2);
    const QString first = g.m->Value(0, 2).toString(), last = g.m->Value(39, 2).toString();
    EXPECT_TRUE((first == QStringLiteral("Z9") && last == QStringLiteral("Z0")) ||
                (first == QStringLiteral("Z0") && last == QStringLiteral("Z9"))) << first.toStdString();
    EXPECT_EQ(g.band()->header()->sortIndicatorSection(), 2);
    EXPECT_EQ(g.band()->header()->sortIndicatorOrder(), g.grid.header()->sortIndicatorOrder());

    // A scrolling cell focused from the keyboard is never left under the band.
    g.grid.horizontalScrollBar()->setValue(g.grid.horizontalScrollBar()->maximum());
    g.grid.scrollTo(g.m->index(4, 3));
    EXPECT_GE(g.grid.header()->sectionViewportPosition(3), g.grid.FrozenWidth());
    g.grid.scrollTo(g.m->index(4, 0));
    EXPECT_GE(g.grid.header()->sectionViewportPosition(3), g.grid.FrozenWidth());

    // Switched off: the band goes, the header's sections move again.
    g.grid.SetFrozenBand(false);
    EXPECT_FALSE(g.band()->isVisible());
    EXPECT_TRUE(g.grid.header()->sectionsMovable());
    EXPECT_EQ(g.grid.FrozenColumnCount(), 0);
}

TEST(TesselTreeListBand, ClicksKeysEditingAndDoubleClicksInTheBand)
{
    BandGrid g;
    g.m->SetEditable(true);
    QSignalSpy focus(&g.grid, &TTreeListGrid::focusedRowChanged);
    QSignalSpy dbl(&g.grid, &TTreeListGrid::rowDoubleClicked);
    QSignalSpy edited(&g.grid, &TTreeListGrid::cellEdited);
    QWidget* vp = g.band()->viewport();
    const QRect r3 = g.band()->visualRect(g.m->index(3, 0));
    QTest::mouseClick(vp, Qt::LeftButton, {}, r3.center());
    EXPECT_EQ(g.grid.FocusedRow(), 3);
    ASSERT_EQ(focus.count(), 1);
    EXPECT_EQ(focus.at(0).at(0).toInt(), 3);
    EXPECT_TRUE(g.band()->hasFocus());
    QTest::keyClick(g.band(), Qt::Key_Down);
    EXPECT_EQ(g.grid.FocusedRow(), 4);
    // The band's clicks and context menus are the grid's, at the grid's rows.
    QSignalSpy clicked(&g.grid, &QAbstractItemView::clicked);
    QSignalSpy menu(&g.grid, &QWidget::customContextMenuRequested);
    g.grid.setContextMenuPolicy(Qt::CustomContextMenu);
    QTest::mouseClick(vp, Qt::LeftButton, {}, r3.center());
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toModelIndex().row(), 3);
    QContextMenuEvent ask(QContextMenuEvent::Mouse, r3.center(), vp->mapToGlobal(r3.center()));
    QApplication::sendEvent(vp, &ask);
    ASSERT_EQ(menu.count(), 1);
    EXPECT_EQ(g.grid.indexAt(menu.at(0).at(0).toPoint()).row(), 3);
    QTest::keyClick(g.band(), Qt::Key_Down);
    EXPECT_EQ(g.grid.SelectedRows(), QList<int>{4});

    // Double click: the signal of the grid, and the editor of the band's editable cell.
    const QRect r4 = g.band()->visualRect(g.m->index(4, 1));
    QTest::mousePress(vp, Qt::LeftButton, {}, r4.center());   // a double click as the system delivers it
    QTest::mouseRelease(vp, Qt::LeftButton, {}, r4.center());
    QTest::mouseDClick(vp, Qt::LeftButton, {}, r4.center());
    ASSERT_EQ(dbl.count(), 1);
    EXPECT_EQ(dbl.at(0).at(0).toInt(), 4);
    auto* editor = vp->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("改名"));
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(g.m->Value(4, 1).toString(), QStringLiteral("改名"));
    ASSERT_EQ(edited.count(), 1);
    EXPECT_EQ(edited.at(0).at(1).toInt(), 1);

    // Editing a band cell from the grid opens the editor where it is seen, in the band.
    g.grid.setFocus();
    g.grid.edit(g.m->index(6, 1));
    editor = vp->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(g.grid.viewport()->findChild<QLineEdit*>(), nullptr);
    QTest::keyClick(editor, Qt::Key_Escape);
    QApplication::processEvents();

    // A click on a scrolling column takes the keyboard back to the grid.
    const QRect rs = g.grid.visualRect(g.m->index(2, 4));
    QTest::mouseClick(g.grid.viewport(), Qt::LeftButton, {}, rs.center());
    EXPECT_EQ(g.grid.FocusedRow(), 2);
    EXPECT_EQ(g.grid.FocusedColumn(), 4);
    EXPECT_TRUE(g.grid.hasFocus());
}

TEST(TesselTreeListBand, FooterShowsSumsAndCountsAndFollowsRowsEditsAndScrolling)
{
    BandGrid g(true, true);
    QWidget* footer = g.grid.Footer();
    ASSERT_NE(footer, nullptr);
    EXPECT_TRUE(footer->isVisible());
    EXPECT_EQ(g.grid.FooterCellText(1), QStringLiteral("本页记录数：40"));
    EXPECT_EQ(g.grid.FooterCellText(5), QStringLiteral("40,010.00"));
    EXPECT_EQ(g.grid.FooterCellText(6), QStringLiteral("780.00"));   // no separators unless asked
    EXPECT_EQ(g.grid.FooterCellText(0), QString());

    // Under the rows, above the scroll bar; the last row is still reachable.
    const QRect vg = g.grid.viewport()->geometry();
    EXPECT_EQ(footer->geometry().top(), vg.bottom() + 1);
    EXPECT_EQ(footer->x(), vg.x());
    EXPECT_EQ(footer->width(), vg.width());
    EXPECT_LE(footer->geometry().bottom(), g.grid.horizontalScrollBar()->mapTo(&g.grid, QPoint(0, 0)).y());
    EXPECT_EQ(g.band()->height(), vg.height() + g.grid.header()->height());
    g.grid.scrollToBottom();
    QApplication::processEvents();
    const QRect last = g.grid.visualRect(g.m->index(39, 8));
    EXPECT_LE(last.bottom(), g.grid.viewport()->height());
    EXPECT_EQ(g.band()->verticalScrollBar()->value(), g.grid.verticalScrollBar()->value());

    // Cells follow their columns: scrolling ones move, the band's stay.
    EXPECT_EQ(g.grid.FooterCellRect(6).x(), g.grid.header()->sectionViewportPosition(6));
    const QRect band1 = g.grid.FooterCellRect(1);
    g.grid.horizontalScrollBar()->setValue(120);
    EXPECT_EQ(g.grid.FooterCellRect(6).x(), g.grid.header()->sectionViewportPosition(6));
    EXPECT_EQ(g.grid.FooterCellRect(1), band1);
    g.grid.setColumnWidth(6, 140);
    EXPECT_EQ(g.grid.FooterCellRect(6).width(), 140);
    g.grid.SetColumnVisible(6, false);
    EXPECT_TRUE(g.grid.FooterCellRect(6).isEmpty());

    // Edits, new and removed rows, a bulk load and clearing.
    g.m->SetEditable(true);
    g.m->setData(g.m->index(0, 5), 5000.0, Qt::EditRole);
    EXPECT_EQ(g.grid.FooterCellText(5), QStringLiteral("44,009.75"));
    g.m->AppendRow({QStringLiteral("G"), QStringLiteral("N"), QStringLiteral("Z"), 0.0, 0.0, -50000.0, 1.0});
    EXPECT_EQ(g.grid.FooterCellText(1), QStringLiteral("本页记录数：41"));
    EXPECT_EQ(g.grid.FooterCellText(5), QStringLiteral("-5,990.25"));
    g.m->RemoveRow(40);
    EXPECT_EQ(g.grid.FooterCellText(1), QStringLiteral("本页记录数：40"));
    g.m->BeginUpdate();
    g.m->SetValue(1, 6, 1000.0);
    g.m->AppendRow({QStringLiteral("G"), QStringLiteral("N")});
    g.m->EndUpdate();
    EXPECT_EQ(g.grid.FooterCellText(6), QStringLiteral("1779.00"));
    EXPECT_EQ(g.grid.FooterCellText(1), QStringLiteral("本页记录数：41"));
    g.m->Clear();
    EXPECT_EQ(g.grid.FooterCellText(1), QStringLiteral("本页记录数：0"));
    EXPECT_EQ(g.grid.FooterCellText(5), QStringLiteral("0.00"));

    // Off again: the rows take the room back.
    g.grid.SetFooterVisible(false);
    EXPECT_FALSE(footer->isVisible());
    EXPECT_EQ(g.grid.viewport()->geometry().bottom() + 1, g.grid.horizontalScrollBar()->mapTo(&g.grid, QPoint(0, 0)).y());
}

TEST(TesselTreeListBand, PictureOfBandAndFooter)
{
    BandGrid g(true, true);
    g.grid.SetHeaderColor(QColor(218, 230, 216));
    g.grid.horizontalScrollBar()->setValue(230);
    g.grid.SetFocusedRow(2);
    QApplication::processEvents();
    const QImage shot = g.grid.grab().toImage();
    shot.save(QStringLiteral("/tmp/tessel_band_footer.png"));
    // The band's header keeps the grid header's colour.
    EXPECT_EQ(g.band()->header()->styleSheet(), g.grid.header()->styleSheet());
    EXPECT_EQ(g.band()->header()->height(), g.grid.header()->height());
}

TEST(TesselTreeListBand, GridThatDoesNotAskHasNoExtraViews)
{
    BandGrid g(false, false);
    EXPECT_EQ(g.grid.FrozenView(), nullptr);
    EXPECT_EQ(g.grid.Footer(), nullptr);
    EXPECT_TRUE(g.grid.findChildren<QTreeView*>().isEmpty());
    EXPECT_EQ(g.grid.viewport()->geometry().bottom() + 1, g.grid.horizontalScrollBar()->mapTo(&g.grid, QPoint(0, 0)).y());
    EXPECT_EQ(g.grid.FrozenColumnCount(), 0);
    EXPECT_TRUE(g.grid.header()->sectionsMovable());
    // Without the band the fixed columns scroll like the others.
    const QPoint fixed = g.gridCell(0, 1);
    g.grid.horizontalScrollBar()->setValue(50);
    EXPECT_EQ(g.gridCell(0, 1), fixed - QPoint(50, 0));
}

TEST(TesselTreeList, ThousandsCellsOnlyWhereAsked)
{
    TTreeListModel m;
    TTreeListColumn amount = col("SRE", TColumnKind::Number);
    SetAmountCells(amount);
    TTreeListColumn count = col("RS", TColumnKind::Integer);
    count.Thousands = true;
    TTreeListColumn text = col("XM", TColumnKind::Text);
    text.Thousands = true;   // means nothing for text
    m.SetColumns({amount, col("PLAIN", TColumnKind::Number), count, text});
    struct Case {
        QVariant value;
        const char* amount;   // grouped, two decimals
        const char* plain;    // the default look
    };
    const Case cases[] = {
        {9000.5, "9,000.50", "9000.50"},
        {-1234567.891, "-1,234,567.89", "-1234567.89"},
        {999.999, "1,000.00", "1000.00"},
        {-0.004, "0.00", "-0.00"},   // what rounds to nothing shows no sign
        {0, "0.00", "0.00"},
        {QStringLiteral("12,5"), "12,5", "12,5"},   // not a number: as it stands
        {QVariant(), "", ""},
    };
    for (const Case& c : cases) {
        m.Clear();
        m.AppendRow({c.value, c.value, 1234567, QStringLiteral("1234567")});
        EXPECT_EQ(m.Text(0, 0), QString::fromUtf8(c.amount)) << c.value.toString().toStdString();
        EXPECT_EQ(m.Text(0, 1), QString::fromUtf8(c.plain)) << c.value.toString().toStdString();
        EXPECT_EQ(m.data(m.index(0, 0), Qt::DisplayRole).toString(), QString::fromUtf8(c.amount));
        // The value stays the number: editors and readers see no separators.
        EXPECT_EQ(m.data(m.index(0, 0), Qt::EditRole), c.value);
    }
    EXPECT_EQ(m.Text(0, 2), QStringLiteral("1,234,567"));
    EXPECT_EQ(m.Text(0, 3), QStringLiteral("1234567"));
}

TEST(TesselTreeList, UsualFooterCountsUnderOneColumnAndSumsByKind)
{
    TTreeListGrid grid;
    TTreeListModel* m = grid.Model();
    TTreeListColumn money = col("SRE", TColumnKind::Number, true, true);
    money.Decimals = 4;
    TTreeListColumn shares = col("ZRGS", TColumnKind::Integer, true, true);
    TTreeListColumn rate = col("SL", TColumnKind::Number);   // not summed: stays empty
    m->SetColumns({col("XM", TColumnKind::Text), money, shares, rate});
    m->AppendRow({QStringLiteral("甲"), 1234567.125, 100, 20.0});
    m->AppendRow({QStringLiteral("乙"), -0.125, 250, 20.0});
    EXPECT_EQ(grid.Footer(), nullptr);
    grid.ShowUsualFooter(0);
    ASSERT_TRUE(grid.FooterVisible());
    EXPECT_EQ(grid.FooterCellText(0), QStringLiteral("记录数：2"));
    EXPECT_EQ(grid.FooterCellText(1), QStringLiteral("1,234,567.00"));
    EXPECT_EQ(grid.FooterCellText(2), QStringLiteral("350"));
    EXPECT_EQ(grid.FooterCellText(3), QString());
    EXPECT_EQ(m->Column(1).Decimals, 2);
    // Asked again on a shown footer (another count column, another pattern): the texts follow.
    grid.ShowUsualFooter(3, QStringLiteral("合计：%1"));
    EXPECT_EQ(grid.FooterCellText(3), QStringLiteral("合计：2"));
    EXPECT_EQ(grid.FooterCellText(0), QStringLiteral("记录数：2"));   // set before, kept
    // A summed column made the count column counts instead of summing.
    TTreeListColumn c = money;
    SetFooterCount(c);
    EXPECT_FALSE(c.FooterSum);
    EXPECT_TRUE(c.FooterCount);
}

// The standard dialogs speak Chinese once the translations are installed: a file dialog's
// buttons and labels.
TEST(TesselTranslations, FileDialogButtonsAreChinese)
{
    ASSERT_TRUE(InstallStandardTranslations()) << "qtbase_zh_CN is not installed (package qt6-translations-l10n)";
    EXPECT_TRUE(InstallStandardTranslations());   // a second call keeps the one translator
    QFileDialog dlg(nullptr, QString(), QDir::tempPath());
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    auto* box = dlg.findChild<QDialogButtonBox*>();
    ASSERT_NE(box, nullptr);
    QStringList texts;
    for (QAbstractButton* b : box->buttons())
        texts << b->text();
    EXPECT_TRUE(texts.join(QLatin1Char('|')).contains(QStringLiteral("打开"))) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(texts.join(QLatin1Char('|')).contains(QStringLiteral("取消"))) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(QDialogButtonBox(QDialogButtonBox::Ok).button(QDialogButtonBox::Ok)->text().remove(QLatin1Char('&')),
              QStringLiteral("确定"));
}

namespace {

double luminance(QRgb c)
{
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

// The contrast of the darkest pixel of a rendered control against its face (the pixel at `face`).
double textContrast(QWidget* w, QPoint face)
{
    const QImage img = w->grab().toImage();
    const double back = luminance(img.pixel(face));
    double darkest = back;
    for (int y = 3; y < img.height() - 3; ++y)
        for (int x = 3; x < img.width() - 3; ++x)
            darkest = std::min(darkest, luminance(img.pixel(x, y)));
    return (std::max(back, darkest) + 0.05) / (std::min(back, darkest) + 0.05);
}

}  // namespace

// A disabled field on the forms' grey reads as well as an enabled one: its text keeps the
// enabled text's colour (the face tells the state), for the forms' edits and combos (a month box)
// and the plain date and number boxes; a disabled label stays grey, lighter than an enabled one.
TEST(TesselPalette, DisabledFieldsReadAsWellAsEnabledOnes)
{
    const QPalette before = QApplication::palette();
    InstallReadableDisabledColours();
    const QPalette pal = QApplication::palette();
    EXPECT_NE(pal.color(QPalette::Disabled, QPalette::WindowText), pal.color(QPalette::Active, QPalette::WindowText));

    QWidget form;
    QPalette grey = form.palette();
    grey.setColor(QPalette::Window, QColor(0xD4, 0xD0, 0xC8));
    form.setPalette(grey);
    form.setAutoFillBackground(true);
    auto* edit = new TTozzelEdit(&form);
    auto* combo = new TTesselComboBox(&form);
    combo->addItem(QStringLiteral("2026年11月"));
    auto* date = new TTesselDTPicker(&form);
    SetTesselScheme(&form, QColor(), QColor(), QColor(), QColor(), QColor());
    edit->setText(QStringLiteral("110101199001011234"));
    edit->setGeometry(0, 0, 200, 24);
    combo->setGeometry(0, 30, 200, 24);
    date->setGeometry(0, 60, 200, 24);
    form.resize(220, 100);
    for (QWidget* w : {static_cast<QWidget*>(edit), static_cast<QWidget*>(combo), static_cast<QWidget*>(date)}) {
        const QPoint face(w->width() - 40, w->height() / 2);
        w->setEnabled(true);
        const double enabled = textContrast(w, face);
        w->setEnabled(false);
        const double disabled = textContrast(w, face);
        EXPECT_GE(disabled, 10.0) << w->metaObject()->className();
        EXPECT_GE(disabled, enabled * 0.6) << w->metaObject()->className() << " enabled " << enabled;
        EXPECT_EQ(w->palette().color(QPalette::Disabled, QPalette::Text), w->palette().color(QPalette::Active, QPalette::Text))
            << w->metaObject()->className();
    }
    QApplication::setPalette(before);
}

// A column is never narrower than its heading, so no caption is cut.
TEST(TesselTreeList, ColumnsAreNeverNarrowerThanTheirHeading)
{
    TTreeListGrid grid;
    TTreeListColumn wide = col("TLColumnNTBC", TColumnKind::Number);
    wide.Caption = QStringLiteral("内退一次性补偿收入");
    wide.Width = 40;
    TTreeListColumn narrow = col("TLColumnXM", TColumnKind::Text);
    narrow.Caption = QStringLiteral("姓名");
    narrow.Width = 120;
    grid.Model()->SetColumns({wide, narrow});
    grid.ApplyColumns();
    grid.resize(600, 200);
    grid.show();
    QApplication::processEvents();
    const QFontMetrics fm(grid.header()->font());
    EXPECT_GE(grid.columnWidth(0), fm.horizontalAdvance(wide.Caption));
    EXPECT_GE(grid.columnWidth(0), grid.header()->sectionSizeHint(0));
    EXPECT_EQ(grid.columnWidth(1), 120) << "a column wider than its heading keeps its width";
    // the heading's width is measured again when the caption or the font changes
    wide.Caption = QStringLiteral("解除劳动合同一次性补偿收入（其中免征额）");
    grid.Model()->SetColumns({wide, narrow});
    EXPECT_GE(grid.columnWidth(0), QFontMetrics(grid.header()->font()).horizontalAdvance(wide.Caption));
    QFont big = grid.header()->font();
    big.setPointSize(big.pointSize() * 2);
    grid.header()->setFont(big);
    grid.Model()->Clear();
    grid.Model()->BeginUpdate();
    grid.Model()->AppendRow({1.0, QStringLiteral("x")});
    grid.Model()->EndUpdate();
    EXPECT_GE(grid.columnWidth(0), QFontMetrics(big).horizontalAdvance(wide.Caption));
}

// A text column (the ID numbers of a list) is as wide as its widest text once its rows are
// loaded, and a reload of other rows measures again; amounts keep their set width.
TEST(TesselTreeList, TextColumnsAreAsWideAsTheirWidestText)
{
    TTreeListGrid grid;
    TTreeListColumn id = col("TLColumnZZHM", TColumnKind::Text);
    id.Caption = QStringLiteral("证照号码");
    id.Width = 60;
    TTreeListColumn money = col("TLColumnYFGZ", TColumnKind::Number);
    money.Caption = QStringLiteral("应发工资");
    money.Width = 70;
    grid.Model()->SetColumns({id, money});
    grid.ApplyColumns();
    grid.resize(600, 300);
    grid.show();
    auto load = [&](const QStringList& ids) {
        grid.Model()->BeginUpdate();
        grid.Model()->Clear();
        for (const QString& v : ids) grid.Model()->AppendRow({v, 1.0});
        grid.Model()->EndUpdate();
    };
    load({QStringLiteral("110101199001011237"), QStringLiteral("G1")});
    const QFontMetrics fm(grid.font());
    EXPECT_GT(grid.columnWidth(0), fm.horizontalAdvance(QStringLiteral("110101199001011237")));
    EXPECT_EQ(grid.columnWidth(1), 70);
    const int wide = grid.columnWidth(0);
    load({QStringLiteral("11010119900101123744556677")});
    EXPECT_GT(grid.columnWidth(0), wide);
    load({QStringLiteral("G1")});
    EXPECT_GE(grid.columnWidth(0), 60);
    EXPECT_LT(grid.columnWidth(0), wide) << "back to its own width";
}

// The widest text is found whatever the order and the kind of its characters: a short text of
// wide letters or of Chinese characters beside many longer texts of narrow letters, past the
// first page of a list (300 rows).
TEST(TesselTreeList, TheWidestTextIsMeasuredAmongManyLongerOnes)
{
    TTreeListGrid grid;
    TTreeListColumn name = col("TLColumnXM", TColumnKind::Text);
    name.Caption = QStringLiteral("姓名");
    name.Width = 20;
    grid.Model()->SetColumns({name});
    grid.ApplyColumns();
    grid.resize(600, 300);
    grid.show();
    const QFontMetrics fm(grid.font());
    const QStringList wideOnes = {QStringLiteral("WWWWWWWWWW"), QStringLiteral("欧阳诸葛慕容司马"),
                                  QStringLiteral("MMWWMMWWMW")};
    for (const QString& wide : wideOnes) {
        QStringList texts;
        for (int i = 0; i < 300; ++i) texts << QStringLiteral("iiiiiiiiiiii%1").arg(i % 10);
        texts.insert(217, wide);
        grid.Model()->BeginUpdate();
        grid.Model()->Clear();
        for (const QString& t : texts) grid.Model()->AppendRow({t});
        grid.Model()->EndUpdate();
        int widest = 0;
        for (const QString& t : texts) widest = std::max(widest, fm.horizontalAdvance(t));
        EXPECT_GT(grid.columnWidth(0), widest) << wide.toStdString();
    }
}

// A combo box under the forms' scheme keeps its drop-down arrow, listed or editable.
TEST(TesselControls, SchemedComboBoxesShowTheirDropDownArrow)
{
    QWidget form;
    auto* listed = new TTesselComboBox(&form);
    listed->addItems({QStringLiteral("2026年12月"), QStringLiteral("2026年11月")});
    auto* editable = new TTesselComboBox(&form);
    editable->SetDropDownList(false);
    editable->setLineEdit(new TTozzelEdit(editable));
    editable->addItems({QStringLiteral("21101010000 北京市东城区税务局")});
    SetTesselScheme(&form, QColor(), QColor(), QColor(), QColor(), QColor());
    for (TTesselComboBox* c : {listed, editable}) {
        c->resize(240, 24);
        const QImage img = c->grab().toImage();
        int dark = 0;
        for (int y = 5; y < img.height() - 5; ++y)
            for (int x = img.width() - 18; x < img.width() - 4; ++x)
                dark += qGray(img.pixel(x, y)) < 128;
        EXPECT_GE(dark, 4) << "no arrow drawn: " << c->styleSheet().toStdString();
    }
}
