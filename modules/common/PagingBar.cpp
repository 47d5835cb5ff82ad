/*
 * Shows the paging state and turns clicks into requests, without running a query itself. A click
 * emits the button's hint; the receiver can translate it with DirectionOfHint and PageOfHint,
 * move, and pass the resulting state to Update, which sets the buttons, the go-to field and the
 * labels. Until the first Update everything that can be operated is disabled.
 */
#include "PagingBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QToolButton>

namespace {

QToolButton* pagingButton(QWidget* parent, const char* name, const QString& caption, const QString& hint)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(caption);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    // There is no page to move to before Update has seen a query state.
    b->setEnabled(false);
    return b;
}

}  // namespace

TPagingBar::TPagingBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PagingBar"));
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(4, 2, 4, 2);
    l->setSpacing(4);
    l->addStretch();
    sbtnPrevious = pagingButton(this, "sbtnPrevious", QStringLiteral("上页"), QStringLiteral("2"));
    Label5 = new QLabel(QStringLiteral("0/0"), this);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->setAlignment(Qt::AlignCenter);
    sbtnNext = pagingButton(this, "sbtnNext", QStringLiteral("下页"), QStringLiteral("3"));
    sbtnFirst = pagingButton(this, "sbtnFirst", QStringLiteral("首页"), QStringLiteral("1"));
    sbtnLast = pagingButton(this, "sbtnLast", QStringLiteral("末页"), QStringLiteral("4"));
    // Hidden widgets take no room in the layout. Update goes on setting their enabled state, so a
    // page can show them without further work.
    sbtnFirst->hide();
    sbtnLast->hide();
    lblText = new QLabel(QStringLiteral("总共0条记录"), this);
    lblText->setObjectName(QStringLiteral("lblText"));
    sedtGoto = new QSpinBox(this);
    sedtGoto->setObjectName(QStringLiteral("sedtGoto"));
    sedtGoto->setRange(1, 1);
    sedtGoto->setMinimumWidth(60);
    sedtGoto->setEnabled(false);
    sbtnGoto = pagingButton(this, "sbtnGoto", QStringLiteral("跳转"), QStringLiteral("5"));
    for (QWidget* w : {static_cast<QWidget*>(sbtnPrevious), static_cast<QWidget*>(Label5), static_cast<QWidget*>(sbtnNext),
                       static_cast<QWidget*>(sbtnFirst), static_cast<QWidget*>(sbtnLast), static_cast<QWidget*>(lblText),
                       static_cast<QWidget*>(sedtGoto), static_cast<QWidget*>(sbtnGoto)})
        l->addWidget(w);
    // The tooltip is read at the time of the click and serves as the command code, so changing or
    // translating a tooltip changes the move that is asked for.
    for (QToolButton* b : {sbtnFirst, sbtnPrevious, sbtnNext, sbtnLast, sbtnGoto})
        connect(b, &QToolButton::clicked, this, [this, b] { Q_EMIT pageAsked(b->toolTip()); });
}

int TPagingBar::DirectionOfHint(const QString& hint)
{
    if (hint == QLatin1String("1")) return ddFirst;
    if (hint == QLatin1String("2")) return ddPrior;
    if (hint == QLatin1String("3")) return ddNext;
    if (hint == QLatin1String("4")) return ddLast;
    if (hint == QLatin1String("5")) return ddGoto;
    // An unknown hint falls back to the first page, which agrees with the page 1 that PageOfHint
    // gives for it.
    return ddFirst;
}

int TPagingBar::PageOfHint(const QString& hint) const
{
    return hint == QLatin1String("5") ? sedtGoto->value() : 1;
}

void TPagingBar::Update(const TDataDivPageProp& p)
{
    // The key fields hold special marks at the two ends of the rows; a key that differs from its
    // mark means there are rows further that way.
    const bool earlier = p.FirstKey != kNoEarlierPageMark;
    const bool later = p.LastKey != kNoLaterPageMark;
    sbtnFirst->setEnabled(earlier);
    sbtnPrevious->setEnabled(earlier);
    sbtnLast->setEnabled(later);
    sbtnNext->setEnabled(later);
    // The range must be set before the value, because a spin box clamps its value to the range in
    // force. An empty result with 0 pages and current page 0 gives range 1 to 1 and value 1, while
    // the label still reads "0/0".
    sedtGoto->setRange(1, std::max(1, p.PageCount));
    sedtGoto->setValue(std::max(1, p.CurrentPage));
    const bool several = p.PageCount > 1;
    sedtGoto->setEnabled(several);
    sbtnGoto->setEnabled(several);
    lblText->setText(QStringLiteral("总共%1条记录").arg(p.RecordCount));
    Label5->setText(QStringLiteral("%1/%2").arg(p.CurrentPage).arg(p.PageCount));
}
