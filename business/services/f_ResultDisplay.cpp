/*
 * Shows a finished operation's text in a modal read-only window and can save it to a file.
 * ShowResultInfo() first trims the text with ResultTextToShow() and returns without a window when
 * nothing is left or when a scripted answer is found for the title. Otherwise it fills a
 * Tfrm_Result on the stack, offers the save button if asked to, and blocks until the window
 * closes. Saving writes what the box holds, that is the trimmed text.
 */
#include "f_ResultDisplay.h"

#include "ScriptedAnswers.h"
#include "Tessel.h"
#include "Yarrel.h"
#include "f_BusinFunc.h"
#include "f_FileDialog.h"
#include "f_FormStyle.h"
#include "f_SysUnit.h"

#include <QApplication>
#include <algorithm>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QTextEdit>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

class Tfrm_Result : public QDialog {
public:
    explicit Tfrm_Result(QWidget* parent) : QDialog(parent)
    {
        setObjectName(QStringLiteral("frm_Result"));
        setWindowTitle(QStringLiteral("结果显示"));
        setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                       | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
        setFont(morvidform::DialogFont());
        auto* root = new QVBoxLayout(this);
        pnlTop = new QWidget(this);
        pnlTop->setObjectName(QStringLiteral("pnlTop"));
        // The heading band has no height, so the business name set on its label takes no space in
        // the window.
        pnlTop->setFixedHeight(0);
        lbBusinessName = new QLabel(pnlTop);
        lbBusinessName->setObjectName(QStringLiteral("lbBusinessName"));
        root->addWidget(pnlTop);
        ReInfo = new QTextEdit(this);
        ReInfo->setObjectName(QStringLiteral("ReInfo"));
        ReInfo->setReadOnly(true);
        ReInfo->setAcceptRichText(false);
        ReInfo->setLineWrapMode(QTextEdit::WidgetWidth);   // a long line wraps, nothing is cut at the edge
        ReInfo->setMinimumSize(473, 211);
        root->addWidget(ReInfo, 1);
        auto* line = new QFrame(this);
        line->setFrameShape(QFrame::HLine);
        root->addWidget(line);
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        sbtnSave = new TModalSpeedButton(QStringLiteral("保存"), this);
        sbtnSave->setObjectName(QStringLiteral("sbtnSave"));
        sbtnSave->setFixedSize(67, 22);
        sbtnSave->hide();
        row->addWidget(sbtnSave);
        sbtnClose = new TModalSpeedButton(QStringLiteral("关闭"), this);
        sbtnClose->setObjectName(QStringLiteral("sbtnClose"));
        sbtnClose->setFixedSize(67, 22);
        row->addWidget(sbtnClose);
        root->addLayout(row);
        resize(484, 273);

        SetXPCtrls(this);
        SetWidgetBackColor(this, morvidform::HostColourOr(gclModuleBackColor, qRgb(0xEF, 0xEF, 0xEF)));
        SetWidgetBackColor(pnlTop, morvidform::HostColourOr(gclTopBarColor, qRgb(0x88, 0xC9, 0x7F)));
        connect(sbtnClose, &QPushButton::clicked, this, &QDialog::close);
        connect(sbtnSave, &QPushButton::clicked, this, [this] { sbtnSaveClick(); });
    }

    void sbtnSaveClick()
    {
        QString file;
        // A scripted answer stands in for the file dialog; from either source an empty name means
        // nothing is written.
        if (auto answer = ScriptedAnswers::take(QStringLiteral("SaveFile"), windowTitle()))
            file = answer->toString();
        else
            file = RunSaveFileDialog(this, QString(), QStringLiteral("文本文件|*.*"), QString(), QString());
        if (file.isEmpty())
            return;
        try {
            WriteTextFile(ReInfo->toPlainText(), file);
        } catch (const std::exception&) {
            // The failure is told here and the window stays open, so the operator can try another
            // name.
            ErrorMsgBox(QStringLiteral("保存文件失败：") + file);
        }
    }

    QWidget* pnlTop = nullptr;
    QLabel* lbBusinessName = nullptr;
    QTextEdit* ReInfo = nullptr;
    TModalSpeedButton* sbtnSave = nullptr;
    TModalSpeedButton* sbtnClose = nullptr;
};

}  // namespace

QString ResultTextToShow(const QString& text)
{
    // Splitting at LF and dropping one CR at a line's end takes both LF and CRLF input; the join
    // below writes CRLF throughout.
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
    // Separators (a line of asterisks between the parts) and the end of blank lines say nothing.
    auto saysNothing = [](const QString& line) {
        // all_of is true for an empty line, so blank lines count as saying nothing.
        return std::all_of(line.begin(), line.end(), [](QChar c) {
            return c.isSpace() || QStringLiteral("*-=_#~·.。─━").contains(c);
        });
    };
    // A heading with nothing under it ("以下记录没有导入：" and no record) goes with its empty part.
    auto isHeading = [](const QString& line) {
        // The test looks at the last visible character alone, so a final line with other words
        // before its colon is dropped too.
        const QString t = line.trimmed();
        return t.endsWith(QChar(0xFF1A)) || t.endsWith(QLatin1Char(':'));
    };
    // Works from the end upwards and stops at the first line with content, so separators further
    // up stay. The lines "完成", "以下记录没有导入：", "****" and "" lose the last three one by one and leave
    // "完成".
    while (!lines.isEmpty() && (saysNothing(lines.last()) || isHeading(lines.last())))
        lines.removeLast();
    // An emptied list passes all_of as well, giving the empty string on which ShowResultInfo()
    // opens no window.
    if (std::all_of(lines.begin(), lines.end(), saysNothing))
        return QString();
    return lines.join(QStringLiteral("\r\n"));
}

void ShowResultInfo(const QString& text, const QString& title, bool canSave, bool unused)
{
    (void)unused;
    const QString shown = ResultTextToShow(text);
    if (shown.isEmpty())
        return;   // nothing to tell: no window (at a start it would stand alone on the screen)
    if (ScriptedAnswers::take(QStringLiteral("Result"), title))
        return;
    Tfrm_Result dlg(QApplication::activeWindow());
    // A blank title leaves the window's own caption in place.
    if (!title.trimmed().isEmpty()) {
        dlg.setWindowTitle(title);
        dlg.lbBusinessName->setText(title);
    }
    dlg.ReInfo->clear();
    dlg.ReInfo->setPlainText(shown);
    dlg.sbtnSave->setVisible(canSave);
    dlg.sbtnSave->setEnabled(canSave);
    morvidform::CentreOnScreen(&dlg);
    dlg.exec();
}
