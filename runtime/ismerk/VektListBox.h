#pragma once
// The host's vertical navigation bar: an optional title picture and a column of bitmap buttons
// and pictures with one button selected at a time, paged by whole items with an up and a down
// button when the column is taller than the bar. The mouse wheel over the bar pages it as well
// (the system's number of lines a notch, in items), and so do the arrow, page and Home/End keys
// while the bar has the focus.
#include "ismerk_export.h"
#include "VektControls.h"

#include <QList>
#include <QToolButton>

struct TButtonAttr {
    QString Code;
    QString Caption;
    QString IconFile;
    QString BackBmpFile;
    QString SelectBmpFile;
    QString HotBmpFile;
    TNotifyEvent OnClick;
    bool Enabled = true;
};

struct TImageAttr {
    bool AutoHighth = false;
    int Highth = 10;
    QString FileName;
};

class ISMERK_EXPORT TVektListBox : public QWidget {
    Q_OBJECT
public:
    explicit TVektListBox(QWidget* parent = nullptr);

    void AddButton(const TButtonAttr& attr);
    void AddBtnImage(const TImageAttr& attr);
    void AddTitleImage(const TImageAttr& attr);
    void SetTitleImage(const TImageAttr& attr);
    void DeleteItems(int n);            // 1-based
    void ClearItems();
    void SetBtnSelected(const QString& code, bool unused = true);
    void SetBtnUnSelected(const QString& code);
    int GetButtonCount() const { return int(items_.size()); }
    int ButtonCount() const { return GetButtonCount(); }
    void RefreshControls();

    // Items in order (TVektBtnBmp or TVektImage), the item panel and the paging buttons.
    QWidget* Item(int index) const { return items_.value(index); }
    TVektBtnBmp* ButtonByCode(const QString& code) const;
    QWidget* ItemPanel() const { return itemPanel_; }
    QToolButton* UpButton() const { return up_; }
    QToolButton* DownButton() const { return down_; }
    bool PagingShown() const;
    int PagingOffset() const { return offset_; }
    int TopIndex() const { return topIndex_; }
    void PageDown();
    void PageUp();
    // Pages `items` whole items down (positive) or up (negative), as far as the column goes.
    void ScrollItems(int items);

    // Look (each setter refreshes the items).
    int FirstButtonLeft() const { return firstLeft_; }
    void SetFirstButtonLeft(int v);
    int FirstButtonTop() const { return firstTop_; }
    void SetFirstButtonTop(int v);
    bool SingleSelected = true;
    void SetButtonSpace(int v);
    int ButtonSpace() const { return space_; }
    void SetButtonHeight(int v) { buttonHeight_ = v; }
    int ButtonHeight() const { return buttonHeight_; }
    void SetBtnStyle(TBtnStyle s);
    void SetButtonAlignment(TVektAlignment a);
    void SetButtonHasBorder(bool on);
    void SetButtonHotSelect(bool on);
    void SetImageHasBoder(bool on);
    void SetButtonSelectHasLBorder(bool on);
    void SetButtonSelectHasRBorder(bool on);
    void SetColors(const QColor& button, const QColor& border, const QColor& hot, const QColor& select,
                   const QColor& light);
    QColor ButtonColor() const { return color_; }
    QColor ButtonColorBorder() const { return colorBorder_; }

protected:
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void applyLook(TVektBtnBmp* b) const;
    void beforeClick(TVektBtnBmp* sender, bool& mayClick);
    void append(QWidget* item);
    void placeItemPanel();
    void redoWidths();
    void redoPaging();
    void ensureStrip();
    int titleHeight() const;
    int itemStep(int index) const;

    QWidget* itemPanel_;
    QWidget* titlePanel_ = nullptr;
    TVektImage* title_ = nullptr;
    TVektPanelBox* strip_ = nullptr;
    QToolButton* up_ = nullptr;
    QToolButton* down_ = nullptr;
    QFrame* separator_ = nullptr;
    QList<QWidget*> items_;
    int counter_ = 0, topIndex_ = 0, offset_ = 0, itemsHeight_ = 0;
    int wheelRest_ = 0;   // the part of a notch not yet turned into items (high-resolution wheels)
    int firstLeft_ = 0, firstTop_ = 0, space_ = 0, buttonHeight_ = 50;
    TBtnStyle style_ = bsFlat;
    TVektAlignment align_ = taLeftJustify;
    bool hasBorder_ = true, hotSelect_ = true, imageBorder_ = true, selL_ = true, selR_ = false;
    QColor color_{182, 222, 175}, colorBorder_{205, 233, 201}, colorHot_{136, 204, 127}, colorSelect_{132, 202, 121},
        colorLight_{Qt::white};
};
