/*
 * The controls keep two kinds of settings: those with setters, which repaint when needed, and
 * plain public fields, which are read at the next paint. After writing a plain field the caller
 * has to call update() to see the change at once. The button reports clicks through std::function
 * members, and an empty one is skipped.
 */
#pragma once
// The owner-drawn controls of the host: the bitmap button of the navigation bar, the framed
// image and the panel that draws single lines on chosen sides.
#include "ismerk_export.h"
#include "VektGraphics.h"

#include <QFrame>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <functional>

// Flat uses the colour of the current state, image uses the three pixmaps, and gradient blends the
// state's colour with ButtonColorLight.
enum TBtnStyle : quint8 { bsFlat = 0, bsImage = 1, bsGradient = 2 };
// Moves the caption only; the icon stays at the left.
enum TVektAlignment : quint8 { taLeftJustify = 0, taRightJustify = 1, taCenter = 2 };

// Declared ahead because the callback types below name the class as sender.
class TVektBtnBmp;
using TOnBeforeClickNotify = std::function<void(TVektBtnBmp* sender, bool& mayClick)>;
using TOnAfterClickNotify = std::function<void(TVektBtnBmp* sender)>;
using TNotifyEvent = std::function<void(TVektBtnBmp* sender)>;

// A button that stays selected once clicked. It does not deselect its neighbours; the owner does
// that with SetSelected(false).
class ISMERK_EXPORT TVektBtnBmp : public QWidget {
    Q_OBJECT
public:
    explicit TVektBtnBmp(QWidget* parent = nullptr);

    // ListIndex and Code are for the owner's use: the button's own methods do not read them.
    int ListIndex = -1;
    QString Code;
    TNotifyEvent OnClick;
    // mayClick arrives as true; setting it to false stops the click before the button is selected.
    TOnBeforeClickNotify OnBeforeClick;
    TOnAfterClickNotify OnAfterClick;

    QString Caption() const { return caption_; }
    void SetCaption(const QString& c);
    void SetIcon(const QImage& icon);
    const QImage& Icon() const { return icon_; }
    void SetBackBMP(const QPixmap& p);
    void SetSelectBMP(const QPixmap& p);
    void SetHotBMP(const QPixmap& p);
    bool Selected() const { return selected_; }
    void SetSelected(bool on);
    bool BtnEnabled() const { return btnEnabled_; }
    void SetBtnEnabled(bool on);
    // Follows the pointer on an enabled button even if ButtonHotSelect is false, which suppresses
    // only the hover look.
    bool Hot() const { return hot_; }

    TBtnStyle BtnStyle = bsFlat;
    bool ButtonHasTopLine = false;
    TVektAlignment ButtonAlignment = taLeftJustify;
    bool ButtonHasBorder = true;
    bool ButtonHotSelect = true;
    // These two matter only while the button is selected and ButtonHasBorder is true.
    bool ButtonSelectHasLBorder = false;
    bool ButtonSelectHasRBorder = false;
    QColor ButtonColor{182, 222, 175};
    QColor ButtonColorBorder{205, 233, 201};
    QColor ButtonColorHot{136, 204, 127};
    QColor ButtonColorSelect{136, 204, 127};
    QColor ButtonColorLight{Qt::white};

    // Paints the button as it would appear into an image of its size.
    QImage Render() const;
    // The click as a left button release does it (before-click, select, click, after-click).
    void Click();

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    enum class State { Normal, Hot, Selected };
    State state() const;
    QString caption_;
    QImage icon_;
    QPixmap back_, select_, hotBmp_;
    bool selected_ = false, btnEnabled_ = true, hot_ = false;
};

// Shows a picture unscaled from the top left, with a border only when there is a picture.
class ISMERK_EXPORT TVektImage : public QWidget {
    Q_OBJECT
public:
    explicit TVektImage(QWidget* parent = nullptr);
    void SetPicture(const QPixmap& p);   // a null pixmap clears it
    const QPixmap& Picture() const { return picture_; }
    bool HasBoder = true;
    void SetHasBoder(bool on);
    QColor ColorBorder{205, 233, 201};
    void SetColorBorder(const QColor& c);
    bool AutoHighth() const { return autoHighth_; }
    void SetAutoHighth(bool on);
    // The height last accepted by SetHighth, 10 at first; under AutoHighth the real height can
    // differ.
    int Highth() const { return highth_; }
    void SetHighth(int h);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QPixmap picture_;
    bool autoHighth_ = false;
    int highth_ = 10;
};

// HasBorder is the master switch: when it is false, the four side flags have no effect.
class TVektPanelBox : public QFrame {
    Q_OBJECT
public:
    explicit TVektPanelBox(QWidget* parent = nullptr);
    bool HasBorder = true;
    QColor BorderColor{142, 142, 142};
    bool HasTopBorder = true, HasBottomBorder = true, HasLeftBorder = true, HasRightBorder = true;
    QImage Render() const;

protected:
    void paintEvent(QPaintEvent*) override;
};
