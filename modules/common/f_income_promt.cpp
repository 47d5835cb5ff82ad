/*
 * Reports the outcome of a run in a modal dialog that has two pages, a table of results and a
 * read-only text. The free functions at the end each build a fresh dialog, fill one page and hand
 * it to RunIncomePromt, which takes a scripted answer or runs the dialog. The page must be chosen
 * before the run, since the text offered to the scripted answers depends on it. Only
 * AskContinueImport passes the operator's choice back; the reporting functions return true
 * whatever ended the dialog.
 */
#include "f_income_promt.h"

#include "IncomeHelpers.h"
#include "ScriptedAnswers.h"
#include "Tessel.h"
#include "TesselTreeList.h"
#include "Yarrel.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStyle>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

Tfrm_income_promt::Tfrm_income_promt(QWidget* parent) : Tfrm_CustomDlg(parent)
{
    setObjectName(QStringLiteral("frm_income_promt"));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    resize(478, 251 + 37);
    // The order in which the pages are added fixes their index: 0 is the list, 1 the message.
    // ShowListPage, ShowMsgPage and RunIncomePromt rely on these numbers.
    Notebook1 = new QStackedWidget(this);
    Notebook1->setObjectName(QStringLiteral("Notebook1"));

    auto* list = new QWidget(Notebook1);
    list->setObjectName(QStringLiteral("list"));
    auto* ll = new QVBoxLayout(list);
    ll->setContentsMargins(0, 0, 0, 0);
    lbPromtStr = new QLabel(list);
    lbPromtStr->setObjectName(QStringLiteral("lbPromtStr"));
    lbPromtStr->setWordWrap(true);
    lbPromtStr->setVisible(false);
    lbListTitle = new QLabel(list);
    lbListTitle->setObjectName(QStringLiteral("lbListTitle"));
    MainList = new TTreeListGrid(list);
    MainList->setObjectName(QStringLiteral("MainList"));
    // FillResultList appends its values by position, so a column added or moved here needs the
    // same change there.
    const struct { const char* name; const char* caption; int width; } cols[] = {
        {"TLColXH", "序号", 40},       {"TLColGH", "工号", 70},         {"TLColName", "姓名", 70},
        {"TLColZZLX", "证照类型", 80}, {"TLColZZHM", "证照号码", 130}, {"TLColStatus", "状态", 160},
    };
    QList<TTreeListColumn> tc;
    for (const auto& c : cols) {
        TTreeListColumn col;
        col.Name = QString::fromLatin1(c.name);
        col.Caption = QString::fromUtf8(c.caption);
        col.Width = c.width;
        col.ReadOnly = true;
        tc << col;
    }
    MainList->Model()->SetColumns(tc);
    MainList->ApplyColumns();
    MainList->SetHeaderColor(QColor(0xDA, 0xE8, 0xD8));  // 14215386
    ll->addWidget(lbPromtStr);
    ll->addWidget(lbListTitle);
    ll->addWidget(MainList, 1);
    Notebook1->addWidget(list);

    auto* msg = new QWidget(Notebook1);
    msg->setObjectName(QStringLiteral("msg"));
    auto* ml = new QVBoxLayout(msg);
    ml->setContentsMargins(0, 0, 0, 0);
    lbMsgTitle = new QLabel(msg);
    lbMsgTitle->setObjectName(QStringLiteral("lbMsgTitle"));
    lbMsgTitle->setWordWrap(true);
    lbMsgTitle->setVisible(false);
    mmList = new QPlainTextEdit(msg);
    mmList->setObjectName(QStringLiteral("mmList"));
    mmList->setReadOnly(true);
    mmList->setLineWrapMode(QPlainTextEdit::WidgetWidth);   // a line longer than the screen wraps
    ml->addWidget(lbMsgTitle);
    ml->addWidget(mmList, 1);
    Notebook1->addWidget(msg);
    ClientLayout()->addWidget(Notebook1, 1);

    // The button stays hidden unless SetMessage is called with `ask`. Its click accepts the
    // dialog, which is what RunIncomePromt reports as true.
    BtnInfoOK = new TModalSpeedButton(QStringLiteral("确定"), this);
    BtnInfoOK->setObjectName(QStringLiteral("BtnInfoOK"));
    BtnInfoOK->setFixedSize(67, 22);
    BtnInfoOK->setVisible(false);
    connect(BtnInfoOK, &QPushButton::clicked, this, &QDialog::accept);
    // Goes in front of the last item of the button row.
    if (auto* bl = qobject_cast<QBoxLayout*>(ButtonLayout())) bl->insertWidget(bl->count() - 1, BtnInfoOK);

    if (IsHostColor(gclModuleToolBarColor))
        for (TTesselCheckBox* cb : findChildren<TTesselCheckBox*>()) cb->SetColor(HostColor(gclModuleToolBarColor));
}

void Tfrm_income_promt::ShowListPage() { Notebook1->setCurrentIndex(0); }
void Tfrm_income_promt::ShowMsgPage() { Notebook1->setCurrentIndex(1); }

void Tfrm_income_promt::SetMessage(const QString& title, const QString& text, bool ask)
{
    // The page has to be current before the title is measured below, because a label on a page
    // that is not shown does not count as visible.
    ShowMsgPage();
    lbMsgTitle->setText(title);
    lbMsgTitle->setVisible(!title.trimmed().isEmpty());
    mmList->setPlainText(text);
    if (ask) {
        BtnInfoOK->setText(QStringLiteral("继续导入"));
        BtnInfoOK->setVisible(true);
        sBtnClose->setText(QStringLiteral("取消"));
    }
    // As wide as the longest line (and the title), within nine tenths of the screen.
    const QFontMetrics fm(mmList->font());
    int widest = 0;
    int lines = 0;
    for (QString line : text.split(QLatin1Char('\n'))) {
        // A carriage return left over from a CR LF line end is not part of the visible line and
        // must not widen it.
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        widest = std::max(widest, fm.horizontalAdvance(line));
        ++lines;
    }
    // The dialog is normally still hidden here, so isVisible() would say false; isVisibleTo()
    // tells whether the label will show once the dialog does.
    if (lbMsgTitle->isVisibleTo(this))
        widest = std::max(widest, QFontMetrics(lbMsgTitle->font()).horizontalAdvance(title));
    // What the edit needs besides its text: frame and document margin on both sides, the scroll
    // bar, and 8 pixels to spare. The same sum serves as the allowance for the height.
    const int chrome = 2 * mmList->frameWidth() + 2 * int(std::ceil(mmList->document()->documentMargin())) +
                       mmList->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, mmList) + 8;
    const QScreen* sc = screen() ? screen() : QGuiApplication::primaryScreen();
    const QRect room = sc ? sc->availableGeometry() : QRect(0, 0, 1024, 768);
    // a hidden dialog's layouts hear of no new minimum: told here, from the text up
    const std::function<void(QLayout*)> invalidateAll = [&invalidateAll](QLayout* l) {
        l->invalidate();
        for (int i = 0; i < l->count(); ++i)
            if (QLayout* sub = l->itemAt(i)->layout()) invalidateAll(sub);
    };
    // Walks from the text edit up to the dialog and drops the cached sizes on each level, nested
    // layouts included. Without it minimumSizeHint() would still answer with the sizes from before
    // the minimum width changed.
    auto relayout = [this, &invalidateAll] {
        for (QWidget* w = mmList; w; w = w == this ? nullptr : w->parentWidget()) {
            w->updateGeometry();   // drops the size its parent's layout keeps of it
            if (w->layout()) invalidateAll(w->layout());
        }
    };
    // Clears the minimum of an earlier call first, so that it does not enter the measurement of
    // what lies around the edit.
    mmList->setMinimumWidth(0);
    relayout();
    const int around = std::max(0, minimumSizeHint().width() - mmList->minimumSizeHint().width());
    // On a screen 1024 wide with 20 pixels around the edit, the limit is 921 - 20 = 901: a need of
    // 600 is granted as it is, a need of 1200 is cut to 901 and the long lines wrap. The edit gets
    // at least 100 even when the screen leaves less.
    const int listWidth = std::max(100, std::min(widest + chrome, room.width() * 9 / 10 - around));
    mmList->setMinimumWidth(listWidth);
    relayout();
    // and as tall as its lines, within two thirds of the screen
    const int textHeight = lines * fm.lineSpacing() + chrome;
    // Lines are counted before wrapping, so wrapped text may need more room than this and is then
    // scrolled. On a screen 768 high the limit is 512.
    const int h = std::min(std::max(height(), minimumSizeHint().height() - mmList->minimumSizeHint().height() + textHeight),
                           room.height() * 2 / 3);
    // The layout's own minimum wins over the screen limits, otherwise the controls would be
    // squeezed.
    resize(std::max(478, minimumSizeHint().width()), std::max(h, minimumSizeHint().height()));
    move(room.center() - QPoint(width() / 2, height() / 2));
}

// Replaces the whole table. CutHeadStr takes the head off the string it is given, so `rest`
// shrinks with each record and the loop comes to its end.
void Tfrm_income_promt::FillResultList(const QString& text)
{
    TTreeListModel* m = MainList->Model();
    m->BeginUpdate();
    m->Clear();
    QString rest = text;
    int no = 0;
    const QString recSep(QChar(4)), fieldSep(QChar(3));
    while (!rest.isEmpty()) {
        QString rec = CutHeadStr(true, recSep, rest);
        // An empty record ends the loop only when nothing follows it; one between two others still
        // gets a number and a row.
        if (rec.isEmpty() && rest.isEmpty()) break;
        QString fields = QString::number(++no) + fieldSep + rec;
        QVariantList values;
        // The running number was put in front as a field of its own, so the five cuts yield
        // number, work number, name, ID type and ID number. What is left, further separators
        // included, becomes the status.
        for (int i = 0; i < 5; ++i) values << CutHeadStr(true, fieldSep, fields);
        values << fields;  // the status column takes whatever remains
        m->AppendRow(values);
    }
    m->EndUpdate();
}

bool RunIncomePromt(Tfrm_income_promt& dlg)
{
    // Builds the text by which a scripted answer is found: the caption, then on the message page
    // the title and the lines. The list page contributes nothing but the caption.
    QString shown = dlg.windowTitle();
    if (dlg.Notebook1->currentIndex() == 1 && !dlg.lbMsgTitle->text().isEmpty())
        shown += QLatin1Char('\n') + dlg.lbMsgTitle->text();   // the question asked
    if (dlg.Notebook1->currentIndex() == 1 && ScriptedAnswers::enabled() && !dlg.mmList->toPlainText().isEmpty())
        shown += QLatin1Char('\n') + dlg.mmList->toPlainText();   // and the lines it is about, as a person reads them
    if (auto a = ScriptedAnswers::take(QStringLiteral("IncomePromt"), shown)) {
        const QVariant& v = *a;
        // A boolean answer counts as it is; any other kind confirms only when it converts to 1, so
        // 0, 2 or an invalid value means closed.
        return v.typeId() == QMetaType::Bool ? v.toBool() : (v.isValid() && v.toInt() == 1);
    }
    return dlg.exec() == QDialog::Accepted;
}

namespace {
std::unique_ptr<Tfrm_income_promt> makeDialog(const QString& caption, const QString& businessName)
{
    // The dialog has no parent; the unique_ptr owns it and destroys it when the calling function
    // returns.
    auto dlg = std::make_unique<Tfrm_income_promt>();
    dlg->SetTitles(caption, businessName);
    return dlg;
}
}  // namespace

bool ShowIncomeResultList(const QString& caption, const QString& businessName, const QString& prompt,
                          const QString& listTitle, const QString& resultList)
{
    auto dlg = makeDialog(caption, businessName);
    dlg->ShowListPage();
    dlg->lbPromtStr->setText(prompt);
    dlg->lbListTitle->setText(listTitle);
    dlg->FillResultList(resultList);
    // The result is dropped: this page only informs, and BtnInfoOK stays hidden on it.
    RunIncomePromt(*dlg);
    return true;
}

namespace {
// The message page with a text; with `ask` the dialog offers "继续导入" and "取消".
bool runMessagePage(const QString& caption, const QString& businessName, const QString& title, const QString& text,
                    bool ask)
{
    auto dlg = makeDialog(caption, businessName);
    dlg->SetMessage(title, text, ask);
    return RunIncomePromt(*dlg);
}
}  // namespace

bool ShowIncomeMsgList(const QString& caption, const QString& businessName, const QString& title,
                       const QStringList& list)
{
    // Each entry becomes a line of its own, which SetMessage then measures separately; an entry
    // with line breaks inside counts as several.
    runMessagePage(caption, businessName, title, list.join(QLatin1Char('\n')), false);
    return true;
}

bool ShowIncomeMsgText(const QString& caption, const QString& businessName, const QString& title, const QString& text)
{
    runMessagePage(caption, businessName, title, text, false);
    return true;
}

bool AskContinueImport(const QString& caption, const QString& businessName, const QString& title,
                       const QStringList& list)
{
    // The one caller that passes `ask`, so the one where a true result means the operator wants to
    // go on.
    return runMessagePage(caption, businessName, title, list.join(QLatin1Char('\n')), true);
}
