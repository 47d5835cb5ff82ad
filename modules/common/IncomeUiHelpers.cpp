/*
 * Supports the income dialogs in three ways: it recolours edits and combo boxes when they are
 * switched on or off, detects unsaved changes, and guards or reads the files of exports and
 * imports. Change detection flattens a dialog or a record into one string, which the caller keeps
 * and later hands back for comparison with a fresh one. Both strings must therefore come from the
 * same snapshot function. Workbook reading turns sheet rows into the joined text lines that the
 * text import also splits.
 */
#include "IncomeUiHelpers.h"

#include "ExcelBook.h"
#include "ImportRunner.h"
#include "IncomeHelpers.h"
#include "Morvid.h"
#include "Tessel.h"
#include "c_consterror.h"
#include "f_Encoding.h"
#include "f_income_pbar.h"

#include <QFileInfo>
#include <QLabel>

namespace {
// A widget without a parent gets white, so callers need no check of their own.
QColor parentColor(QWidget* w)
{
    QWidget* p = w ? w->parentWidget() : nullptr;
    return p ? p->palette().color(QPalette::Window) : QColor(Qt::white);
}

void setFace(QWidget* w, const QColor& c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, c);
    p.setColor(QPalette::Button, c);
    w->setPalette(p);
}

// Delphi colour numbers are BGR.
QColor fromTColor(int bgr)
{
    // The lowest byte is red: 39423 is 0x0099FF, which gives red 255, green 153, blue 0.
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}
}  // namespace

// The edit takes its parent's colour so that it blends into the background. The colour is read
// once, so a later change of the parent's palette is not followed.
void DisableEditCtrl(TTozzelEdit* edit)
{
    if (!edit) return;
    const QColor c = parentColor(edit);
    setFace(edit, c);
    edit->SetBorderColor(c);
    edit->SetDisableColor(c);
    edit->setEnabled(false);
}

void DisableComboCtrl(TTesselComboBox* combo)
{
    if (!combo) return;
    combo->SetDropDownList(true);
    const QColor c = parentColor(combo);
    setFace(combo, c);
    combo->SetSelectBorderColor(c);
    combo->SetUnSelectBorderColor(c);
    combo->SetSelectButtonColor(c);
    combo->SetDisableColor(c);
    combo->setEnabled(false);
}

// Fixed colours are set here rather than restored, so whatever colours the edit had before
// DisableEditCtrl are not brought back.
void EnableEditCtrl(TTozzelEdit* edit)
{
    if (!edit) return;
    setFace(edit, QColor(Qt::white));
    edit->SetBorderColor(fromTColor(39423));
    edit->SetDisableColor(fromTColor(8421504));
    edit->SetUnfocusedColor(fromTColor(0));
    edit->setEnabled(true);
}

QString GetDlgSnapshot(QWidget* dialog)
{
    if (!dialog) return QString();
    QString s;
    const auto all = dialog->findChildren<QWidget*>();
    for (QWidget* w : all) {
        // Visibility is judged relative to the dialog, so a snapshot can be taken before the
        // dialog is shown. Hidden controls are left out, which means that showing or hiding one
        // between two snapshots can also count as a change.
        if (!w->isVisibleTo(dialog)) continue;
        if (auto* e = qobject_cast<TTozzelEdit*>(w)) s += e->text();
        else if (auto* c = qobject_cast<TTesselComboBox*>(w)) s += c->currentText();
        else if (auto* b = qobject_cast<TTesselCheckBox*>(w)) s += b->isChecked() ? QStringLiteral("是") : QStringLiteral("否");
        else if (auto* d = qobject_cast<TTesselDTPicker*>(w)) s += d->date().toString(QStringLiteral("yyyyMMdd"));
        else if (auto* l = qobject_cast<QLabel*>(w)) {
            if (l->text().toLower().startsWith(QLatin1String("lb"))) s += l->text();
        }
    }
    return s;
}

bool IsDlgChanged(QWidget* dialog, const QString& snapshot)
{
    return GetDlgSnapshot(dialog) != snapshot;
}

QString GetWJRYXJSnapshot(const TRec_WJRYXJ& r)
{
    // Numbers are compared as formatted text, so a difference that the format rounds away does not
    // count as a change.
    auto a = [](double v) { return FormatFloatByKind(2, v); };
    auto p = [](double v) { return FormatFloatByKind(4, v); };
    QString s = r.KJYWRBM + r.GH + r.XM + QString::number(r.ZZLX) + r.ZZHM + r.FFYF + r.GJ + QString::number(r.SYGS)
                + r.SDXM + DateToSQLValue(r.QSRQ) + DateToSQLValue(r.ZZRQ) + a(r.GZXJZE) + QString::number(r.DYTS)
                + a(r.JNTS) + a(r.RMB1) + r.BZ1 + a(r.JE1) + p(r.PJ1) + r.BZ2 + a(r.JE2) + p(r.PJ2) + a(r.JWTS)
                + a(r.RMB2) + r.BZ3 + a(r.JE3) + p(r.PJ3) + r.BZ4 + a(r.JE4) + p(r.PJ4) + a(r.MSXMHJ) + a(r.ZFBT)
                + a(r.HSBT) + a(r.XYF) + a(r.BQF) + a(r.CCBT) + a(r.TQF) + a(r.YYPXF) + a(r.ZNJYF) + a(r.QTFY)
                + a(r.FYKCBZ) + a(r.SJJZE) + a(r.ZYKCJZE) + a(r.YNSSDE) + a(r.SL) + a(r.SSKCS) + a(r.YNSE)
                + a(r.JMSE) + a(r.SJYNSE);
    // The further currency entries are edited outside the dialog's controls: they count too.
    for (int side = 1; side <= 4; ++side)
        for (const TRec_BZJEPJ& e : r.currencyList(side)) s += QString::number(side) + e.BZ + a(e.JE) + p(e.PJ);
    return s;
}

bool IsWJRYXJChanged(const TRec_WJRYXJ& row, const QString& snapshot)
{
    return GetWJRYXJSnapshot(row) != snapshot;
}

bool ConfirmExportFile(const QString& fileName)
{
    QFileInfo fi(fileName);
    if (!fi.exists()) return true;
    // Declining to overwrite ends quietly with false; only a file that cannot be written brings up
    // an error message, and that is tested after the user has agreed.
    if (!ConfirmMsgBoxA(GetFileErrMsg(6300003, fileName))) return false;
    if (!fi.isWritable()) {
        ErrorMsgBox(GetFileErrMsg(6300004, fileName));
        return false;
    }
    return true;
}

bool IsExcelAvailable() { return true; }

QString GetImportFileFilter()
{
    return IsExcelAvailable() ? QStringLiteral("导入数据文件(*.txt 或 *.xls)|*.txt;*.xls;*.xlsx")
                              : QStringLiteral("导入数据文件(*.txt)|*.txt");
}

void GetImportFileFilter(QString& filter) { filter = GetImportFileFilter(); }

QString GetImportFileFilterByKind()
{
    // Each entry is a caption and its patterns parted by a bar, so this gives two choices where
    // GetImportFileFilter offers one combined choice.
    return IsExcelAvailable() ? QStringLiteral("文本文件(*.txt)|*.txt|Excel文件(*.xls)|*.xls;*.xlsx")
                              : QStringLiteral("文本文件(*.txt)|*.txt");
}

bool ReadExcelToList(const QString& title, const QString& fileName, QString& msg, QStringList& lines, bool titleLine,
                     const TImportColumnUses& use)
{
    msg.clear();
    TProcBar bar(title + QStringLiteral("明细表"), QStringLiteral("正在读取Excel文件数据"));
    TWorkbookSheet sheet;
    TWorkbookReadOptions opt;
    bool rangeSet = false;
    opt.progress = [&](int row, int rows) {
        // The number of rows is known only once reading has begun, so the bar's range is set at
        // the first progress call and not again.
        if (!rangeSet) {
            bar.SetRange(rows, 0);
            rangeSet = true;
        }
        bar.ShowStep(QStringLiteral("正在读取第[%1]条数据信息").arg(row), row);
        return true;
    };
    // On failure the caller's lines stay as they were, because they are cleared only after a
    // successful read.
    if (!ReadImportWorkbook(fileName, sheet, msg, opt, titleLine, use)) return false;
    lines.clear();
    for (const QStringList& r : sheet.rows) {
        // A row counts as blank when every cell is empty or holds only spaces. Dropping such rows
        // shifts the numbering: if sheet row 2 is blank, row 3 becomes the second line.
        bool blank = true;
        for (const QString& c : r)
            if (!c.trimmed().isEmpty()) { blank = false; break; }
        if (!blank) lines << JoinTextFields(r);   // SplitTextFields gives back the cells
    }
    return true;
}
