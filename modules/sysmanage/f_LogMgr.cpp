/*
 * Shows one agent's operation log in a single page and exports ticked rows as text or XML. The
 * combo boxes and date pickers feed sBtnFindClick, which builds an SQL condition with bound
 * parameters and passes it to LoadLogs to refill the grid. Each grid row carries its database id
 * as a tag, and the tick column decides which rows deletion and export work on. Viewing, deleting
 * and exporting each ask ManageAllowed first. gPage holds the open page, created on demand through
 * LogMgrPage and dropped once a close is accepted.
 */
#include "f_LogMgr.h"

#include "c_wendak_rules.h"

#include "ModuleGlue.h"
#include "Morvid.h"
#include "Palvere.h"
#include "Tessel.h"
#include "TesselTreeList.h"
#include "Yarrel.h"
#include "f_DateUtils.h"
#include "f_Encoding.h"
#include "f_Operator.h"
#include "f_SysUnit.h"
#include "f_WendakCommon.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QToolBar>
#include <pugixml.hpp>
#include <sstream>
#include <stdexcept>

namespace {
// A QPointer turns null by itself when the page is destroyed, so LogMgrPage can test it without a
// dangling pointer even if the page goes away by a route other than closeEvent.
QPointer<Tfrm_Log> gPage;
const QString kNoChoice = QStringLiteral("--请选择--");
}  // namespace

// With `create` false this is a pure lookup and returns null when no page is open, so callers must
// check the result. With `create` true an existing page is reused, together with its filter and
// ticks.
Tfrm_Log* LogMgrPage(bool create)
{
    // The page is made without a parent. It is freed through WA_DeleteOnClose, so callers must not
    // delete it or keep the raw pointer past a close.
    if (!gPage && create) gPage = new Tfrm_Log();
    return gPage.data();
}

// Asking for the handle creates the page if none is open, which also runs the first log search in
// its constructor.
void GetLogMgrHandle(intptr_t& handle)
{
    handle = LogMgrPage(true)->Handle();
}

// `today` is passed in rather than read here, so the result depends on the arguments alone. For an
// item outside 1 to 6, `begin` and `end` are left as the caller had them.
bool LogPeriodDates(int item, const QDate& today, QDate& begin, QDate& end)
{
    // Month arithmetic starts from the 1st because QDate clamps missing days: 31 March minus one
    // month would give the last day of February, not a month start.
    const QDate first(today.year(), today.month(), 1);
    switch (item) {
    case 1: begin = end = today; return true;
    case 2: begin = end = today.addDays(-1); return true;
    // The month end is found as the day before the next month's first, which copes with any month
    // length: for 15 February 2024, 1 March less one day gives 29 February.
    case 3: begin = first; end = first.addMonths(1).addDays(-1); return true;
    // Year changes come out right too: for 10 January 2024 the range is 1 to 31 December 2023.
    case 4: begin = first.addMonths(-1); end = first.addDays(-1); return true;
    case 5: begin = QDate(today.year(), 1, 1); end = QDate(today.year(), 12, 31); return true;
    case 6: begin = first; end = today; return true;
    default: return false;
    }
}

// The comparison is case-sensitive, so "a.txt" stays as it is while "a.TXT" becomes "a.TXT.txt".
QString EnsureFileExt(const QString& name, const QString& ext)
{
    return name.endsWith(ext, Qt::CaseSensitive) ? name : name + ext;
}

QString LogExportText(const QString& agent, const QList<TLogExportRow>& rows)
{
    const QString crlf = QStringLiteral("\r\n");
    // The heading columns are laid out for the widths 22, 22 and 12 used below, counting a Chinese
    // character as two positions: seven characters (14) plus 8 spaces make 22. Change the
    // headings, the dashes and the FillStr widths together.
    QString text = QStringLiteral("扣缴义务人编码        发生日期/时间         操作员      日志内容") + crlf +
                   QStringLiteral("--------------        -------------         ------      --------") + crlf;
    for (const TLogExportRow& r : rows)
        text += FillStr(agent, QString(), 22, saRight) + FillStr(r.Time, QString(), 22, saRight) +
                FillStr(r.Operator, QString(), 12, saRight) + r.Text + crlf;
    return text;
}

// Builds the document in UTF-8, which pugixml works with here, and converts the finished text to
// GBK in one step at the end. Special characters in the log text are escaped by pugixml while
// saving.
QByteArray LogExportXml(const QString& agent, const QList<TLogExportRow>& rows)
{
    pugi::xml_document doc;
    // An explicit declaration node stops pugixml from writing its own default one. Its encoding
    // attribute is plain text to pugixml and describes the bytes after ToGBK, not the UTF-8 stream
    // written by save().
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "GB2312";
    pugi::xml_node root = doc.append_child("LOG");
    const QByteArray a = agent.toUtf8();
    for (const TLogExportRow& r : rows) {
        pugi::xml_node row = root.append_child("ROW");
        row.append_attribute("KJYWRBM") = a.constData();
        // The temporary QByteArray lives until the end of the statement, and pugixml copies the
        // value into the document, so no pointer outlasts its buffer.
        row.append_attribute("CZSJ") = r.Time.toUtf8().constData();
        row.append_attribute("CZY") = r.Operator.toUtf8().constData();
        row.append_child("RZNR").text() = r.Text.toUtf8().constData();
    }
    std::ostringstream out;
    doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return ToGBK(QString::fromStdString(out.str()));
}

Tfrm_Log::Tfrm_Log(QWidget* parent) : Tfrm_Custom(parent), Agent(TRunState::Current().Agent)
{
    setObjectName(QStringLiteral("frm_Log"));
    // A successful close also destroys the page; closeEvent clears gPage to match.
    setAttribute(Qt::WA_DeleteOnClose);
    QToolBar* bar = ModuleToolbar();
    tbtnSelectAll = AddToolAction(bar, "tbtnSelectAll", QStringLiteral("全选"));
    tbtnSelectAll->setCheckable(true);
    tbtnExpLog = AddToolAction(bar, "tbtnExpLog", QStringLiteral("导出"));
    tbtnDelete = AddToolAction(bar, "tbtnDelete", QStringLiteral("删除"));
    tbtnFind = AddToolAction(bar, "tbtnFind", QStringLiteral("查找"));
    tbtnFind->setCheckable(true);
    tbtnClose = AddToolAction(bar, "tbtnClose", QStringLiteral("关闭(&X)"));
    // The handlers hang on triggered, which setChecked does not emit, so the click methods can set
    // the button state themselves without calling themselves again.
    connect(tbtnSelectAll, &QAction::triggered, this, [this] { tbtnSelectAllClick(); });
    connect(tbtnExpLog, &QAction::triggered, this, [this] { ExportLogs(); });
    connect(tbtnDelete, &QAction::triggered, this, [this] { DeleteCheckedLogs(); });
    connect(tbtnFind, &QAction::triggered, this, [this] { tbtnFindClick(); });
    connect(tbtnClose, &QAction::triggered, this, [this] { CloseModuleForm(this); });

    pnlCondition = new QFrame(this);
    pnlCondition->setObjectName(QStringLiteral("pnlCondition"));
    auto* cl = new QHBoxLayout(pnlCondition);
    cbxDate = new TTesselComboBox(pnlCondition);
    cbxDate->setObjectName(QStringLiteral("cbxDate"));
    pnlDateCondition = new QFrame(pnlCondition);
    pnlDateCondition->setObjectName(QStringLiteral("pnlDateCondition"));
    auto* dl = new QHBoxLayout(pnlDateCondition);
    dl->setContentsMargins(0, 0, 0, 0);
    dpBegin = new TTesselDTPicker(pnlDateCondition);
    dpBegin->setObjectName(QStringLiteral("dpBegin"));
    dpEnd = new TTesselDTPicker(pnlDateCondition);
    dpEnd->setObjectName(QStringLiteral("dpEnd"));
    dpBegin->setMinimumWidth(120);
    dpEnd->setMinimumWidth(120);
    dl->addWidget(new QLabel(QStringLiteral("从："), pnlDateCondition));
    dl->addWidget(dpBegin);
    dl->addWidget(new QLabel(QStringLiteral("到："), pnlDateCondition));
    dl->addWidget(dpEnd);
    cbxOperator = new TTesselComboBox(pnlCondition);
    cbxOperator->setObjectName(QStringLiteral("cbxOperator"));
    cbxOperator->setMinimumWidth(160);
    sBtnFind = new TModalSpeedButton(QStringLiteral("查 找"), pnlCondition);
    sBtnFind->setObjectName(QStringLiteral("sBtnFind"));
    sBtnClear = new TModalSpeedButton(QStringLiteral("清 除"), pnlCondition);
    sBtnClear->setObjectName(QStringLiteral("sBtnClear"));
    cl->addWidget(new QLabel(QStringLiteral("日期选项："), pnlCondition));
    cl->addWidget(cbxDate);
    cl->addWidget(pnlDateCondition);
    cl->addWidget(new QLabel(QStringLiteral("操作员："), pnlCondition));
    cl->addWidget(cbxOperator);
    cl->addWidget(sBtnFind);
    cl->addWidget(sBtnClear);
    cl->addStretch(1);
    PageLayout()->addWidget(pnlCondition);

    auto* info = new QFrame(this);
    auto* il = new QHBoxLayout(info);
    lblDtBegin = new QLabel(info);
    lblDtBegin->setObjectName(QStringLiteral("lblDtBegin"));
    lblDtEnd = new QLabel(info);
    lblDtEnd->setObjectName(QStringLiteral("lblDtEnd"));
    lblOperator = new QLabel(info);
    lblOperator->setObjectName(QStringLiteral("lblOperator"));
    auto* title = new QLabel(QStringLiteral("系统日志信息"), info);
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    il->addWidget(title);
    il->addSpacing(24);
    il->addWidget(new QLabel(QStringLiteral("日期从："), info));
    il->addWidget(lblDtBegin);
    il->addWidget(new QLabel(QStringLiteral("到："), info));
    il->addWidget(lblDtEnd);
    il->addSpacing(24);
    il->addWidget(new QLabel(QStringLiteral("操作员："), info));
    il->addWidget(lblOperator);
    il->addStretch(1);
    PageLayout()->addWidget(info);

    cxTLLog = new TTreeListGrid(this);
    cxTLLog->setObjectName(QStringLiteral("cxTLLog"));
    cxTLLog->setRootIsDecorated(false);
    cxTLLog->SetSortingAllowed(false);
    cxTLLog->SetMultiSelect(true);
    // The column order must stay the same as the Columns enum and the value list in LoadLogs,
    // since cells are read and written by those indexes.
    cxTLLog->Model()->SetColumns({MakeColumn("cxTLLogColumnID", QStringLiteral("内部编码"), TColumnKind::Text, 60, false),
                                  MakeColumn("cxTLLogColumnCheck", QStringLiteral("选择"), TColumnKind::Check, 50, true, false),
                                  MakeColumn("cxTLLogColumnTime", QStringLiteral("发生日期/时间"), TColumnKind::Text, 160),
                                  MakeColumn("cxTLLogColumnOperator", QStringLiteral("操作员"), TColumnKind::Text, 100),
                                  MakeColumn("cxTLLogColumnText", QStringLiteral("日志内容"), TColumnKind::Text, 700)});
    cxTLLog->Model()->SetEditable(true);
    cxTLLog->ApplyColumns();
    cxTLLog->SetHeaderColor(QColor(gclModuleToolBarColor));
    PageLayout()->addWidget(cxTLLog, 1);
    // Ctrl+A ticks every row, Ctrl+U unticks every row (before the list's own selection keys).
    cxTLLog->installEventFilter(this);

    pmuLogMgr = new QMenu(this);
    pmuLogMgr->setObjectName(QStringLiteral("pmuLogMgr"));
    QAction* pmiSelect = pmuLogMgr->addAction(QStringLiteral("选择(&S)"));
    QAction* pmiUnSelect = pmuLogMgr->addAction(QStringLiteral("取消选择(&C)"));
    pmuLogMgr->addSeparator();
    QAction* pmiSelectAll = pmuLogMgr->addAction(QStringLiteral("全选(&A)"));
    QAction* pmiUnSelectAll = pmuLogMgr->addAction(QStringLiteral("全不选(&U)"));
    pmuLogMgr->addSeparator();
    QAction* pmiExport = pmuLogMgr->addAction(QStringLiteral("导出(&E)"));
    pmuLogMgr->addSeparator();
    QAction* pmiDelete = pmuLogMgr->addAction(QStringLiteral("删除(&D)"));
    // Both single-row actions work on the focused row, which the context menu handler below sets
    // from the click position before the menu appears.
    connect(pmiSelect, &QAction::triggered, this, [this] {
        const int r = cxTLLog->FocusedRow();
        if (r >= 0) cxTLLog->Model()->SetValue(r, colCheck, true);
    });
    connect(pmiUnSelect, &QAction::triggered, this, [this] {
        const int r = cxTLLog->FocusedRow();
        if (r >= 0) cxTLLog->Model()->SetValue(r, colCheck, false);
    });
    connect(pmiSelectAll, &QAction::triggered, this, [this] { CheckAllLogs(); });
    connect(pmiUnSelectAll, &QAction::triggered, this, [this] { UncheckAllLogs(); });
    connect(pmiExport, &QAction::triggered, this, [this] { ExportLogs(); });
    connect(pmiDelete, &QAction::triggered, this, [this] { DeleteCheckedLogs(); });
    cxTLLog->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(cxTLLog, &QWidget::customContextMenuRequested, this,
            [this, pmiSelect, pmiUnSelect, pmiSelectAll, pmiUnSelectAll](const QPoint& pos) {
                const QModelIndex idx = cxTLLog->indexAt(pos);
                // A right click on empty space sets the focus to -1, which disables the two
                // single-row items instead of letting them act on a previously focused row.
                cxTLLog->SetFocusedRow(idx.isValid() ? idx.row() : -1);
                const bool rows = cxTLLog->Model()->RowCount() > 0;
                pmiSelectAll->setEnabled(rows);
                pmiUnSelectAll->setEnabled(rows);
                pmiSelect->setEnabled(cxTLLog->FocusedRow() >= 0);
                pmiUnSelect->setEnabled(cxTLLog->FocusedRow() >= 0);
                // For a scroll area, the position in this signal is in viewport coordinates, so it
                // is mapped through the viewport; the widget itself would shift the menu by the
                // header height.
                pmuLogMgr->popup(cxTLLog->viewport()->mapToGlobal(pos));
            });

    SetXPCtrls(this);
    SelectAllFlag = false;
    // The panel starts hidden, yet its controls still drive the first search below.
    pnlCondition->setVisible(false);
    // The positions are the item numbers LogPeriodDates switches on, and cbxDateChange and
    // sBtnFindClick test 6 and 0 directly. Inserting or reordering entries means changing those
    // places too.
    cbxDate->addItems({kNoChoice, QStringLiteral("今天"), QStringLiteral("昨天"), QStringLiteral("本月"),
                       QStringLiteral("上月"), QStringLiteral("本年"), QStringLiteral("自定义")});
    dpBegin->setDate(QDate::currentDate());
    dpEnd->setDate(QDate::currentDate());
    // The index is set before the signal is connected, so cbxDateChange is called by hand once.
    // The first search therefore covers today.
    cbxDate->setCurrentIndex(1);
    cbxDateChange();
    connect(cbxDate, &QComboBox::currentIndexChanged, this, [this](int) { cbxDateChange(); });
    // The placeholder must be item 0: sBtnFindClick adds an operator condition for indexes above
    // 0.
    cbxOperator->addItem(kNoChoice);
    LoadOperatorList();
    cbxOperator->setCurrentIndex(0);
    // Neither date is changed when the range is reversed; the user gets the message and the focus
    // returns to the picker just edited.
    auto checkRange = [this](TTesselDTPicker* left) {
        if (dpBegin->date() > dpEnd->date()) {
            InfoMsgBox(GetLastErrMsg(6100056));
            left->setFocus();
        }
    };
    connect(dpBegin, &QDateEdit::editingFinished, this, [this, checkRange] { checkRange(dpBegin); });
    connect(dpEnd, &QDateEdit::editingFinished, this, [this, checkRange] { checkRange(dpEnd); });
    connect(sBtnFind, &QPushButton::clicked, this, [this] { sBtnFindClick(); });
    connect(sBtnClear, &QPushButton::clicked, this, [this] { sBtnClearClick(); });
    sBtnFindClick();
    // Runs after the search because sBtnFindClick leaves the operator label blank when no operator
    // is chosen, and returns before setting the labels when viewing is refused.
    ShowFilterInfo(GetCurrentCDate(), GetCurrentCDate(), QStringLiteral("系统所有操作员"));
}

Tfrm_Log::~Tfrm_Log() = default;

// Appends to cbxOperator without clearing it, so a second call would add the operators again. On
// failure the placeholder remains as the single choice and the page stays usable.
void Tfrm_Log::LoadOperatorList()
{
    QList<TCodeName> operators;
    if (!LogOperators(Agent, operators)) {
        WarningMsgBox(GetLastErrMsg(6100044));
        return;
    }
    // sBtnFindClick cuts the code back out of this "[code]name" text, so the bracket format must
    // change in both places.
    for (const TCodeName& o : operators) cbxOperator->addItem(QStringLiteral("[%1]%2").arg(o.Code, o.Name));
}

// Copies the chosen period into the pickers, which is where sBtnFindClick reads its dates from.
// Item 0 leaves the pickers alone, and they can be edited by hand under item 6 alone.
void Tfrm_Log::cbxDateChange()
{
    pnlDateCondition->setEnabled(false);
    QDate b, e;
    if (LogPeriodDates(cbxDate->currentIndex(), QDate::currentDate(), b, e)) {
        dpBegin->setDate(b);
        dpEnd->setDate(e);
    }
    if (cbxDate->currentIndex() == 6) pnlDateCondition->setEnabled(true);
}

// Reads the rows before touching the grid, so a failed read leaves the previous list in place.
// `condition` becomes part of a query, so values belong in `params`, as sBtnFindClick does it. A
// reload starts with no row ticked.
bool Tfrm_Log::LoadLogs(const QString& condition, const TDBParams& params)
{
    QList<TLogRow> rows;
    if (!ReadLogRows(Agent, condition, params, rows)) {
        WarningMsgBox(GetLastErrMsg(6100043));
        return false;
    }
    TTreeListModel* m = cxTLLog->Model();
    m->BeginUpdate();
    m->Clear();
    for (const TLogRow& r : rows)
        m->AppendRow({QString::number(r.Id), false, r.Time, r.Operator, r.Text}, r.Id);
    m->EndUpdate();
    return true;
}

// A refused user also loses the rows already listed, so entries from an earlier permitted search
// do not stay on screen.
void Tfrm_Log::sBtnFindClick()
{
    QString refusal;
    if (!ManageAllowed(TManageAction::ViewLogs, refusal)) {
        cxTLLog->Model()->Clear();
        InfoMsgBox(refusal);
        return;
    }
    // The neutral first term lets each optional clause start with AND, whichever of them are
    // present.
    QString cond = QStringLiteral("1=1");
    TDBParams p;
    // With item 0 no date clause is added and the pickers' values do not limit the query. With
    // both pickers on 5 March 2024 the bounds are "2024-03-05 00:00:00" and "2024-03-06 00:00:00".
    if (cbxDate->currentIndex() > 0) {
        // ISO texts: from the start of the begin day up to (not including) the day after the end day.
        cond += QStringLiteral(" AND czsj >= :b AND czsj < :e");
        p.append({QStringLiteral("b"), dpBegin->date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00")});
        p.append({QStringLiteral("e"),
                  dpEnd->date().addDays(1).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00")});
    }
    if (cbxOperator->currentIndex() > 0) {
        cond += QStringLiteral(" AND yhm = :yhm");
        // Takes the code from the item text in two cuts: "[01]Li" split at '[' gives "01]Li", and
        // that split at ']' gives "01".
        p.append({QStringLiteral("yhm"), GetCol(GetCol(cbxOperator->currentText(), 1, QLatin1Char('[')), 0, QLatin1Char(']'))});
    }
    LoadLogs(cond, p);
    ShowFilterInfo(GetCDate(DateFromQt(dpBegin->date())), GetCDate(DateFromQt(dpEnd->date())),
                   cbxOperator->currentIndex() > 0 ? cbxOperator->currentText() : QString());
}

// Resets the controls without searching again; the listed rows and the filter labels stay as they
// are until the next find.
void Tfrm_Log::sBtnClearClick()
{
    // Blocking the signals keeps cbxDateChange from running, so pnlDateCondition keeps its enabled
    // state; the pickers are set directly below.
    cbxDate->blockSignals(true);
    cbxDate->setCurrentIndex(0);
    cbxDate->blockSignals(false);
    cbxOperator->setCurrentIndex(0);
    dpBegin->setDate(QDate::currentDate());
    dpEnd->setDate(QDate::currentDate());
}

void Tfrm_Log::ShowFilterInfo(const QString& begin, const QString& end, const QString& op)
{
    lblDtBegin->setText(begin);
    lblDtEnd->setText(end);
    lblOperator->setText(op);
}

bool Tfrm_Log::HasCheckedLogs() const
{
    return !CheckedRows().isEmpty();
}

// Reads the ticks from the model on each call, so it makes no difference whether they came from
// the mouse, the menu, the toolbar or the keyboard. The indexes come out in ascending order and
// hold until the list is reloaded or rows are removed.
QList<int> Tfrm_Log::CheckedRows() const
{
    QList<int> rows;
    const TTreeListModel* m = cxTLLog->Model();
    for (int r = 0; r < m->RowCount(); ++r)
        if (m->Value(r, colCheck).toBool()) rows << r;
    return rows;
}

void Tfrm_Log::CheckAllLogs()
{
    for (int r = 0; r < cxTLLog->Model()->RowCount(); ++r) cxTLLog->Model()->SetValue(r, colCheck, true);
}

void Tfrm_Log::UncheckAllLogs()
{
    for (int r = 0; r < cxTLLog->Model()->RowCount(); ++r) cxTLLog->Model()->SetValue(r, colCheck, false);
}

// SelectAllFlag records this button's own last state, not the state of the rows: Ctrl+A, the menu
// and a new search leave it unchanged. The explicit setChecked ties the button to the flag.
void Tfrm_Log::tbtnSelectAllClick()
{
    SelectAllFlag = !SelectAllFlag;
    tbtnSelectAll->setChecked(SelectAllFlag);
    cxTLLog->setFocus();
    if (SelectAllFlag) CheckAllLogs();
    else UncheckAllLogs();
}

void Tfrm_Log::tbtnFindClick()
{
    pnlCondition->setVisible(!pnlCondition->isVisible());
    // Read back from the panel after the change, so the button shows what is on screen rather than
    // its own toggle.
    tbtnFind->setChecked(pnlCondition->isVisible());
}


bool Tfrm_Log::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == cxTLLog && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // The modifiers must be exactly Ctrl; Ctrl+Shift+A, for example, goes on to the base
        // class. Returning true below consumes the key, so the grid does not also act on it.
        if (k->modifiers() == Qt::ControlModifier && (k->key() == Qt::Key_A || k->key() == Qt::Key_U)) {
            if (k->key() == Qt::Key_A) CheckAllLogs();
            else UncheckAllLogs();
            return true;
        }
    }
    return Tfrm_Custom::eventFilter(watched, e);
}

// The checks run from cheapest to final: empty list, nothing ticked, permission, then confirmation
// with the number of rows. The grid changes after the database deletion has succeeded, so a
// failure leaves the rows and their ticks for another try.
void Tfrm_Log::DeleteCheckedLogs()
{
    cxTLLog->setFocus();
    if (cxTLLog->Model()->RowCount() == 0) {
        InfoMsgBox(GetLastErrMsg(6100045));
        return;
    }
    const QList<int> rows = CheckedRows();
    if (rows.isEmpty()) {
        InfoMsgBox(GetLastErrMsg(6100046));
        return;
    }
    QString msg;
    if (!ManageAllowed(TManageAction::DeleteLogs, msg)) {
        InfoMsgBox(msg);
        return;
    }
    if (!ConfirmMsgBoxA(GetLastErrMsg(6100047, QString::number(rows.size())))) return;
    QList<qint64> ids;
    // Row indexes mean nothing to the database; the tag set in LoadLogs supplies the record id.
    // The ids must be collected before RemoveRows shifts the rows.
    for (int r : rows) ids << cxTLLog->Model()->RowTag(r);
    // The third argument is the success message with the row count added, so three rows end in
    // "[3]".
    const bool ok = DeleteLogRows(Agent, ids, GetLastErrMsg(6100049) + QStringLiteral("[%1]").arg(rows.size()));
    if (!ok) {
        WarningMsgBox(GetLastErrMsg(6100048));
        return;
    }
    cxTLLog->Model()->RemoveRows(rows);
    InfoMsgBox(GetLastErrMsg(6100049));
}

QList<TLogExportRow> Tfrm_Log::checkedExportRows() const
{
    QList<TLogExportRow> out;
    const TTreeListModel* m = cxTLLog->Model();
    for (int r : CheckedRows())
        out.append({m->Text(r, colTime), m->Text(r, colOperator), m->Text(r, colText)});
    return out;
}

void Tfrm_Log::ExportLogText(const QString& fileName)
{
    WriteStrToFile(LogExportText(Agent, checkedExportRows()), fileName);
}

void Tfrm_Log::ExportLogXml(const QString& fileName)
{
    // LogExportXml returns bytes already encoded in GBK, whereas ExportLogText hands over a
    // QString and leaves its encoding to WriteStrToFile.
    WriteStrToFile(LogExportXml(Agent, checkedExportRows()), fileName);
}

// Leaves quietly if the file dialog is cancelled or overwriting is declined. The writers report
// failure by throwing, which is caught here and turned into a message.
void Tfrm_Log::ExportLogs()
{
    cxTLLog->setFocus();
    if (cxTLLog->Model()->RowCount() == 0) {
        InfoMsgBox(GetLastErrMsg(6100050));
        return;
    }
    if (!HasCheckedLogs()) {
        InfoMsgBox(GetLastErrMsg(6100046));
        return;
    }
    QString refusal;
    if (!ManageAllowed(TManageAction::ExportLogs, refusal)) {
        InfoMsgBox(refusal);
        return;
    }
    const QString folder = gsAppPath + QStringLiteral("Log");
    QDir().mkpath(folder);
    const QString proposed = QStringLiteral("Log_%1_%2").arg(Agent,
                                                             QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")));
    // The filter number counts from 1 in the order of the filter text: 1 is text, 2 is XML. It
    // picks both the extension and the writer, so a new format must be added in all these places.
    int filter = 1;
    const QString chosen = ChooseSaveFileIndexed(this, QStringLiteral("导出日志信息"),
                                                 QStringLiteral("文本文件(*.txt)|*.txt|XML文件(*.xml)|*.xml"), folder,
                                                 proposed, filter);
    if (chosen.isEmpty()) return;
    // The extension follows the filter, not what was typed: "a.txt" saved under the XML filter
    // becomes "a.txt.xml".
    const QString name = EnsureFileExt(chosen, filter == 2 ? QStringLiteral(".xml") : QStringLiteral(".txt"));
    // Checked on the final name, since adding the extension can lead to a different file from the
    // one chosen in the dialog.
    if (QFileInfo::exists(name)) {
        if (!ConfirmMsgBoxC(GetLastErrMsg(6100052))) return;
        QFile::remove(name);
    }
    try {
        if (filter == 2) ExportLogXml(name);
        else ExportLogText(name);
    } catch (const std::exception&) {
        // The old file was removed beforehand, so a file found here comes from this attempt. Its
        // absence means nothing was created, and a second message is added for that case.
        if (!QFileInfo::exists(name))
            WarningMsgBox(GetLastErrMsg(6100054) + QStringLiteral("\r\n") + GetLastErrMsg(6100055));
        else
            WarningMsgBox(GetLastErrMsg(6100054));
        return;
    }
    InfoMsgBox(GetLastErrMsg(6100053));
}

// The base class may refuse the close, in which case the page lives on and gPage must keep it.
void Tfrm_Log::closeEvent(QCloseEvent* e)
{
    Tfrm_Custom::closeEvent(e);
    // Qt deletes a WA_DeleteOnClose widget later, from the event loop. Clearing the pointer now
    // makes LogMgrPage(true) create a fresh page in the meantime instead of returning the closing
    // one.
    if (e->isAccepted()) gPage.clear();
}
