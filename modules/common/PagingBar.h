#pragma once
// TPagingBar: the paging bar of the list pages that page through their rows 100 at a time with
// the database package's paged query, right-aligned: 上页 (hint "2"), the page label Label5 ("n/m"),
// 下页 ("3"), 首页 ("1") and 末页 ("4") (both hidden), the record-count label lblText ("总共n条记录")
// and the go-to field sedtGoto with 跳转 ("5"). Every button starts disabled and reports its
// hint through pageAsked; the page runs the move and hands the new state to Update().
#include "modcommon_export.h"
#include "Dorneth.h"

#include <QWidget>

class QLabel;
class QSpinBox;
class QToolButton;

class MODCOMMON_EXPORT TPagingBar : public QWidget {
    Q_OBJECT
public:
    explicit TPagingBar(QWidget* parent = nullptr);

    QToolButton* sbtnPrevious = nullptr;
    QLabel* Label5 = nullptr;
    QToolButton* sbtnNext = nullptr;
    QToolButton* sbtnFirst = nullptr;
    QToolButton* sbtnLast = nullptr;
    QLabel* lblText = nullptr;
    QSpinBox* sedtGoto = nullptr;
    QToolButton* sbtnGoto = nullptr;

    // The move a hint asks for (TdataDirection), the go-to field's page for "5", page 1 otherwise.
    static int DirectionOfHint(const QString& hint);
    int PageOfHint(const QString& hint) const;

    // From the paged-query state: 首页/上页 unless there is no earlier page, 末页/下页 unless there
    // is no later one, the go-to field over 1..page count on the current page (enabled with more
    // than one page), the two labels.
    void Update(const TDataDivPageProp& p);

Q_SIGNALS:
    void pageAsked(const QString& hint);
};
