/*
 * Collects an agent's registration data, checks them and stores them in the host's company
 * records, either from a scripted map of values or from a dialog. Both ways meet in the same two
 * steps: check() returns the first problem as text, and writeAgent() runs once that text is empty.
 * The kFields table ties everything together, since its keys name the edits, the entries of the
 * value map and the entries of the stored bag. The code lists are read once per run by
 * loadCodeLists() and serve the choosers, the check and the lookup of the office's name.
 */
#include "PalvereUi.h"

#include "Brevan.h"
#include "Kestrine.h"
#include "KestrineHost.h"
#include "Dorneth.h"
#include "ScriptedAnswers.h"
#include "Tessel.h"
#include "f_DataVO.h"

#include <QApplication>
#include <QCompleter>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSet>
#include <QVBoxLayout>
#include <pugixml.hpp>

namespace {

// The set-up's own boxes, over the window (a test answers them as message boxes).
void setupBox(QWidget* owner, QMessageBox::Icon icon, const QString& caption, const QString& text)
{
    // A scripted reply of whatever content counts as pressing the button, so no modal box opens
    // and a test does not block here. The question is put as caption, full-width colon and text.
    if (ScriptedAnswers::take(QStringLiteral("MsgBox"), caption + QStringLiteral("：") + text))
        return;
    QMessageBox box(icon, caption, text, QMessageBox::Ok, owner);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    box.exec();
}

// One row of the window. The same row drives the form, the check and the stored bag, so a field
// added to the table needs no further code unless it has a code list or a form of its own.
struct FieldDef {
    const char* key;
    const char* caption;
    bool required;
    // Counted in QString units after trimming; for a coded field it limits the code, not the "code
    // name" text on show.
    int maxLength;
};

// The agent's registration data, in the order of the window.
const FieldDef kFields[] = {
    {"KJYWRBM", "扣缴义务人编码：", true, 20},
    {"KJYWRMC", "扣缴义务人名称：", true, 100},
    {"NSRSBH", "纳税人识别号：", true, 20},
    {"ZGSWJG", "主管税务机关代码：", true, 11},
    {"ZGSWJGMC", "主管税务机关名称：", false, 100},
    {"XZQHDM", "行政区划代码：", false, 6},
    {"DJZCLX", "登记注册类型代码：", false, 3},
    {"HY", "行业代码：", false, 6},
    {"GSGBZE", "股本总额：", false, 18},
    {"FRDB", "法定代表人：", false, 40},
    {"CWFZR", "财务负责人：", false, 40},
    {"DZ", "地址：", false, 200},
    {"YZBM", "邮政编码：", false, 6},
    {"DH", "联系电话：", false, 30},
    {"DZXX", "电子邮箱：", false, 60},
};

using Values = QMap<QString, QString>;

// One entry of a code list: the code and its name.
struct CodeName {
    QString code;
    QString name;
};

// The configuration document of a code list and the attributes of its rows.
struct CodeListDef {
    const char* key;
    const char* typeId;
    const char* codeAttr;
    const char* nameAttr;
};

// A key listed here must also be known to isCodedField(), or its "code name" text would be stored
// whole. The region XZQHDM has no document of its own because its list is derived from the
// offices.
const CodeListDef kCodeLists[] = {
    {"ZGSWJG", "1008", "Swjgdm", "Swjgmc"},
    {"DJZCLX", "1011", "Djzclxdm", "Djzclxmc"},
    {"HY", "1012", "Hydm", "Hymc"},
};

// The rows of a configuration document of the agent (or of the installation); empty when the
// document is missing or unreadable.
QList<CodeName> readCodeList(const CodeListDef& def, const QString& agent)
{
    QList<CodeName> out;
    const QByteArray xml = GetConfigXML(QString::fromLatin1(def.typeId), agent).toUtf8();
    pugi::xml_document doc;
    if (xml.isEmpty() || !doc.load_buffer(xml.constData(), size_t(xml.size())))
        return out;
    // pugixml hands back null nodes for missing elements, so a document without a Record element
    // yields an empty list here instead of failing.
    for (pugi::xml_node row : doc.document_element().child("Record").children("Row")) {
        const QString code = QString::fromUtf8(row.attribute(def.codeAttr).value()).trimmed();
        // A missing attribute reads as an empty string, so rows without a code drop out, while a
        // row without a name is kept with an empty one.
        if (!code.isEmpty())
            out.append({code, QString::fromUtf8(row.attribute(def.nameAttr).value()).trimmed()});
    }
    return out;
}

// The regions of the tax offices: an office's code is "2", the six-digit region code and four
// more digits; its region's name is the office's name without the bureau.
QList<CodeName> regionsOfOffices(const QList<CodeName>& offices)
{
    // "21101010000" matches and captures "110101"; an office code of another shape contributes no
    // region.
    static const QRegularExpression officeCode(QStringLiteral("^2(\\d{6})\\d{4}$"));
    QList<CodeName> out;
    QSet<QString> seen;
    for (const CodeName& o : offices) {
        const auto m = officeCode.match(o.code);
        // Several offices can share a region; the first one in list order gives the region its
        // name and later ones are skipped.
        if (!m.hasMatch() || seen.contains(m.captured(1)))
            continue;
        seen.insert(m.captured(1));
        QString name = o.name;
        // The longer ending has to be tried first. "北京市东城区地方税务局" also ends in "税务局", and cutting
        // just that would leave "北京市东城区地方" instead of "北京市东城区".
        for (const char* tail : {"地方税务局", "税务局"})
            if (name.endsWith(QString::fromUtf8(tail))) {
                name.chop(QString::fromUtf8(tail).size());
                break;
            }
        out.append({m.captured(1), name});
    }
    return out;
}

// The code lists of the set-up by field; a field whose list cannot be read has none, and its
// code is then only checked for its form.
using CodeLists = QMap<QString, QList<CodeName>>;

// Reads the lists for the agent already on record, or with an empty agent code when there is no
// company or no QYDSXX bag yet.
CodeLists loadCodeLists()
{
    TDataVO* c = GetCompanyInfoVO();
    auto* dsxx = c ? c->getObject<TDataVO>(QStringLiteral("QYDSXX")) : nullptr;
    const QString agent = dsxx ? dsxx->getStringParameter(QStringLiteral("KJYWRBM")) : QString();
    CodeLists lists;
    for (const CodeListDef& def : kCodeLists) {
        const QList<CodeName> rows = readCodeList(def, agent);
        // An empty list is left out on purpose: callers use contains() to tell whether a code can
        // be looked up, and an empty entry would make check() refuse every code of that field.
        if (!rows.isEmpty())
            lists.insert(QString::fromLatin1(def.key), rows);
    }
    if (lists.contains(QStringLiteral("ZGSWJG")))
        lists.insert(QStringLiteral("XZQHDM"), regionsOfOffices(lists.value(QStringLiteral("ZGSWJG"))));
    return lists;
}

// Returns a pointer into the given lists, valid as long as they live unchanged. Null means either
// an unknown code or a field without a list, so a caller that must tell these apart asks
// contains() first.
const CodeName* findCode(const CodeLists& lists, const QString& key, const QString& code)
{
    const auto list = lists.constFind(key);
    if (list == lists.cend())
        return nullptr;
    for (const CodeName& e : *list)
        if (e.code == code)
            return &e;
    return nullptr;
}

// The code of a chooser's text: "code name" as the list shows it, or the code alone.
QString codeOfText(const QString& text)
{
    // "076200 软件业" gives "076200"; text without a space comes back whole, and empty text stays
    // empty.
    const QString t = text.trimmed();
    const qsizetype space = t.indexOf(QLatin1Char(' '));
    return space < 0 ? t : t.left(space);
}

// Goes by the key alone, whether or not a list was loaded, so values() cuts these fields at the
// first space even when they are plain edits.
bool isCodedField(const QString& key)
{
    return key == QLatin1String("ZGSWJG") || key == QLatin1String("XZQHDM") || key == QLatin1String("DJZCLX")
           || key == QLatin1String("HY");
}

// The first problem of the values, or an empty text. A coded field must hold a code of its
// list.
QString check(const Values& v, const CodeLists& lists)
{
    // Presence and length come first, in window order, so the user is led to the topmost faulty
    // field. Values are trimmed, which makes a field of blanks count as missing.
    for (const FieldDef& f : kFields) {
        const QString key = QString::fromLatin1(f.key);
        const QString value = v.value(key).trimmed();
        // Drops the caption's closing full-width colon for use inside a sentence.
        const QString name = QString::fromUtf8(f.caption).chopped(1);
        if (f.required && value.isEmpty())
            return QStringLiteral("请输入%1！").arg(name);
        if (value.size() > f.maxLength)
            return QStringLiteral("%1不能超过%2个字符！").arg(name).arg(f.maxLength);
    }
    static const QRegularExpression code(QStringLiteral("^[0-9A-Za-z]+$"));
    // These three are required, so they are known to be non-empty by now and need no exemption for
    // blanks, unlike the optional fields below.
    const std::pair<const char*, const char*> codes[] = {
        {"KJYWRBM", "扣缴义务人编码"}, {"NSRSBH", "纳税人识别号"}, {"ZGSWJG", "主管税务机关代码"}};
    for (const auto& [key, name] : codes)
        if (!code.match(v.value(QString::fromLatin1(key)).trimmed()).hasMatch())
            return QStringLiteral("%1只能由数字和字母组成！").arg(QString::fromUtf8(name));
    const QString yzbm = v.value(QStringLiteral("YZBM")).trimmed();
    if (!yzbm.isEmpty() && !QRegularExpression(QStringLiteral("^\\d{6}$")).match(yzbm).hasMatch())
        return QStringLiteral("邮政编码应为6位数字！");
    const QString xzqh = v.value(QStringLiteral("XZQHDM")).trimmed();
    if (!xzqh.isEmpty() && !QRegularExpression(QStringLiteral("^\\d{6}$")).match(xzqh).hasMatch())
        return QStringLiteral("行政区划代码应为6位数字！");
    const QString mail = v.value(QStringLiteral("DZXX")).trimmed();
    if (!mail.isEmpty() && !QRegularExpression(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$")).match(mail).hasMatch())
        return QStringLiteral("电子邮箱格式不正确！");
    // Membership is tested after the form, and just for non-empty values whose list was loaded.
    // Without a list the field passes.
    for (const FieldDef& f : kFields) {
        const QString key = QString::fromLatin1(f.key);
        const QString value = v.value(key).trimmed();
        if (value.isEmpty() || !lists.contains(key) || findCode(lists, key, value))
            continue;
        QString name = QString::fromUtf8(f.caption).chopped(1);
        // The message adds "代码表" itself, so "行业代码" is cut to "行业" and reads "行业“0762”不在行业代码表中".
        if (name.endsWith(QStringLiteral("代码")))
            name.chop(2);
        // Passing both arguments in one call replaces the markers in a single pass, so a typed
        // value that itself contains "%1" is shown as typed.
        return QStringLiteral("%1“%2”不在%1代码表中，请从列表中选择！").arg(name, value);
    }
    const QString gb = v.value(QStringLiteral("GSGBZE")).trimmed();
    // Starts true so that a blank amount passes; writeAgent() later stores it as "0".
    bool ok = true;
    if (!gb.isEmpty())
        gb.toDouble(&ok);
    if (!ok)
        return QStringLiteral("股本总额必须是数字！");
    return QString();
}

// Writes the agent into the host's company records; false with a text. The tax office's name
// is that of its list where the list knows the office.
bool writeAgent(Values v, const CodeLists& lists, QString& text)
{
    if (const CodeName* office = findCode(lists, QStringLiteral("ZGSWJG"), v.value(QStringLiteral("ZGSWJG")).trimmed()))
        v.insert(QStringLiteral("ZGSWJGMC"), office->name);
    const QString nsrsbh = v.value(QStringLiteral("NSRSBH")).trimmed();
    const QString mc = v.value(QStringLiteral("KJYWRMC")).trimmed();
    // A company has to be current before its QYID is read further down. When there is none, one is
    // set up from the tax number, name and region; otherwise just the region is updated, and a
    // blank one leaves the stored region alone.
    if (!KestrineHost::HasCurrentCompany())
        KestrineHost::SetCurrentCompany(QString(), nsrsbh, mc, v.value(QStringLiteral("XZQHDM")).trimmed());
    else if (!v.value(QStringLiteral("XZQHDM")).trimmed().isEmpty())
        GetCompanyInfoVO()->setStringParameter(QStringLiteral("XZQHDM"), v.value(QStringLiteral("XZQHDM")).trimmed());
    TDataVO bag;
    for (const FieldDef& f : kFields) {
        const QString key = QString::fromLatin1(f.key);
        // The region belongs to the company record, handled above, and not to the QYDSXX bag;
        // prefill() reads it back from the same place.
        if (key == QLatin1String("XZQHDM"))
            continue;
        QString value = v.value(key).trimmed();
        if (key == QLatin1String("GSGBZE") && value.isEmpty())
            value = QStringLiteral("0");
        bag.setStringParameter(key, value);
    }
    // Values that come without this entry, as a scripted map may, get "1", which is what the
    // window gives for "否".
    bag.setStringParameter(QStringLiteral("SFSS"), v.value(QStringLiteral("SFSS"), QStringLiteral("1")));
    // Not yet in the desktop database: the tax module takes it in at its start.
    bag.setStringParameter(QStringLiteral("GXBZ"), QStringLiteral("1"));
    const QString qyid = GetCompanyInfoVO()->getStringParameter(QStringLiteral("QYID"));
    if (!CallBackToWriteQYDSXX(qyid.toUtf8().constData(), &bag)) {
        text = QStringLiteral("扣缴义务人信息保存失败，请检查工作目录是否可写！");
        return false;
    }
    text.clear();
    return true;
}

// Builds one row per entry of kFields and reads the rows back by object name instead of keeping
// pointers to them. Coded fields with a list become editable combo boxes around the same kind of
// edit, so values(), prefill() and showName() treat both sorts alike. The dialog closes as
// accepted after a successful write and otherwise stays open for corrections.
class Tfrm_AgentSetup : public QDialog {
public:
    explicit Tfrm_AgentSetup(QWidget* parent) : QDialog(parent), lists_(loadCodeLists())
    {
        setObjectName(QStringLiteral("Tfrm_AgentSetup"));
        setWindowTitle(QStringLiteral("扣缴义务人设置"));
        auto* top = new QVBoxLayout(this);
        auto* title = new QLabel(QStringLiteral("请输入扣缴义务人的登记信息（带*的为必填项；代码可输入代码或名称查找）"), this);
        title->setObjectName(QStringLiteral("lblTitle"));
        top->addWidget(title);
        auto* form = new QFormLayout;
        for (const FieldDef& f : kFields) {
            const QString key = QString::fromLatin1(f.key);
            auto* e = new TTozzelEdit(this);
            // edit() finds the widget by this name, so the prefix and the key must stay as they
            // are.
            e->setObjectName(QStringLiteral("edt") + key);
            QWidget* field = e;
            // A chooser's edit gets no length limit, as it shows "110101 北京市东城区" for a code of at
            // most 6 characters; check() measures the code instead.
            if (lists_.contains(key)) {
                field = makeChooser(key, e);
            } else {
                e->setMaxLength(f.maxLength);
            }
            if (key == QLatin1String("GSGBZE"))
                e->SetInputStyle(ISNumber);
            if (key == QLatin1String("ZGSWJGMC") && lists_.contains(QStringLiteral("ZGSWJG")))
                e->setReadOnly(true);   // the name of the chosen office
            form->addRow(QString::fromUtf8(f.caption) + (f.required ? QStringLiteral("*") : QString()), field);
        }
        sfss_ = new TTesselComboBox(this);
        sfss_->setObjectName(QStringLiteral("cbxSFSS"));
        // The order matters: values() and prefill() take index 1 as "是".
        sfss_->addItems({QStringLiteral("否"), QStringLiteral("是")});
        form->addRow(QStringLiteral("是否上市公司："), sfss_);
        top->addLayout(form);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        auto* ok = new TModalSpeedButton(QStringLiteral("确定"), this);
        ok->setObjectName(QStringLiteral("btnOK"));
        auto* cancel = new TModalSpeedButton(QStringLiteral("取消"), this);
        cancel->setObjectName(QStringLiteral("btnCancel"));
        buttons->addWidget(ok);
        buttons->addWidget(cancel);
        top->addLayout(buttons);
        // Connected to save() and not to accept(), so faulty input or a failed write keeps the
        // window open.
        connect(ok, &QPushButton::clicked, this, &Tfrm_AgentSetup::save);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        SetTesselScheme(this, HostColor(gclMButtonColor), HostColor(gclMButtonColorWhenDown),
                        HostColor(gclMButtonHotTrackColor), HostColor(gclMButtonShadowColor), HostColor(gclTopBarColor));
        SetSkinSchemeCtrls(this);
        setMinimumWidth(560);
        // Has to come last, since it looks up the finished edits by name and sets sfss_.
        prefill();
    }

    Values values() const
    {
        Values v;
        for (const FieldDef& f : kFields) {
            const QString key = QString::fromLatin1(f.key);
            const QString text = edit(key)->text();
            v.insert(key, isCodedField(key) ? codeOfText(text) : text);
        }
        // The stored flag runs opposite to the index: "是" at index 1 is stored as "0", everything
        // else as "1".
        v.insert(QStringLiteral("SFSS"), sfss_->currentIndex() == 1 ? QStringLiteral("0") : QStringLiteral("1"));
        return v;
    }

    // Holds the message of a failed write and is cleared by a successful one. OpenWindow() reads
    // it after a cancel, so the operator's caller learns of the failure and not merely of the
    // cancel. Problems found by check() are not kept here.
    QString resultText;

private:
    // The search is recursive, which matters because a combo box becomes the parent of its line
    // edit. Callers use the result without a null test, so the key must be one of kFields.
    TTozzelEdit* edit(const QString& key) const { return findChild<TTozzelEdit*>(QStringLiteral("edt") + key); }

    // A coded field: its list as "code name", found by typing a part of the code or of the
    // name; the edit keeps the code in front.
    QWidget* makeChooser(const QString& key, TTozzelEdit* e)
    {
        auto* box = new TTesselComboBox(this);
        box->setObjectName(QStringLiteral("cbx") + key);
        box->SetDropDownList(false);
        box->setLineEdit(e);
        e->setPlaceholderText(QStringLiteral("输入代码或名称查找，或点击右侧选择"));
        // Without this, pressing Enter on unknown text would add it to the list as a new row.
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setMaxVisibleItems(15);
        for (const CodeName& c : lists_.value(key))
            box->addItem(c.code + QLatin1Char(' ') + c.name, c.code);
        // A combo box selects its first row as soon as rows are added; clearing that keeps an
        // untouched field empty instead of holding the first code.
        box->setCurrentIndex(-1);
        // Completes over the box's own "code name" rows; matching anywhere in the row lets "软件"
        // find "076200 软件业".
        auto* completer = new QCompleter(box->model(), box);
        completer->setFilterMode(Qt::MatchContains);
        completer->setCaseSensitivity(Qt::CaseInsensitive);
        completer->setCompletionMode(QCompleter::PopupCompletion);
        box->setCompleter(completer);
        // Typing and picking from the list end in different signals, so both are needed to bring
        // the text into its full form.
        connect(e, &QLineEdit::editingFinished, this, [this, key]() { showName(key); });
        connect(box, &QComboBox::activated, this, [this, key]() { showName(key); });
        return box;
    }

    // The edit of a coded field shows the name beside a code of its list; the office brings
    // its name and, where none is chosen yet, its region.
    void showName(const QString& key)
    {
        TTozzelEdit* e = edit(key);
        const QString code = codeOfText(e->text());
        const CodeName* entry = findCode(lists_, key, code);
        // Unknown codes are left as typed for check() to report. Setting the text from code does
        // not emit editingFinished, so this does not call itself again.
        if (entry && e->text() != entry->code + QLatin1Char(' ') + entry->name)
            e->setText(entry->code + QLatin1Char(' ') + entry->name);
        if (key != QLatin1String("ZGSWJG") || !lists_.contains(key))
            return;
        // An office that is not in the list empties the name, so the name of an earlier choice
        // cannot stay beside another code.
        edit(QStringLiteral("ZGSWJGMC"))->setText(entry ? entry->name : QString());
        // Fills the region just when it is blank, which protects one already chosen. "21101080000"
        // gives "110108"; the nested call then adds the region's name and returns at the key test
        // above.
        if (entry && codeOfText(edit(QStringLiteral("XZQHDM"))->text()).isEmpty()) {
            edit(QStringLiteral("XZQHDM"))->setText(entry->code.mid(1, 6));
            showName(QStringLiteral("XZQHDM"));
        }
    }

    // An agent the host already knows fills the window.
    void prefill()
    {
        TDataVO* c = GetCompanyInfoVO();
        auto* dsxx = c ? c->getObject<TDataVO>(QStringLiteral("QYDSXX")) : nullptr;
        for (const FieldDef& f : kFields) {
            const QString key = QString::fromLatin1(f.key);
            QString value = dsxx ? dsxx->getStringParameter(key) : QString();
            if (key == QLatin1String("XZQHDM") && c)
                value = c->getStringParameter(key);
            edit(key)->setText(value);
        }
        // A second pass, once all stored texts are in place: in a single pass the office would
        // find the region still blank, and its list name would be overwritten by the stored one.
        // Blank codes are skipped because an empty office would wipe the stored name.
        for (const FieldDef& f : kFields)
            if (isCodedField(QString::fromLatin1(f.key)) && !edit(QString::fromLatin1(f.key))->text().isEmpty())
                showName(QString::fromLatin1(f.key));
        if (dsxx && dsxx->getStringParameter(QStringLiteral("SFSS")) == QLatin1String("0"))
            sfss_->setCurrentIndex(1);
    }

    void save()
    {
        const Values v = values();
        const QString problem = check(v, lists_);
        if (!problem.isEmpty()) {
            setupBox(this, QMessageBox::Warning, QStringLiteral("警告信息"), problem);
            return;
        }
        if (!writeAgent(v, lists_, resultText)) {
            setupBox(this, QMessageBox::Critical, QStringLiteral("错误信息"), resultText);
            return;
        }
        accept();
    }

    // Constant for the dialog's life, so pointers returned by findCode() stay valid, and the check
    // uses the same lists the user chose from.
    const CodeLists lists_;
    TTesselComboBox* sfss_;
};

}  // namespace

// Returns the dialog without showing it. A parent takes ownership as usual in Qt; with a null
// parent the caller has to delete it.
QWidget* CreateAgentSetupWindow(QWidget* parent)
{
    return new Tfrm_AgentSetup(parent);
}

bool OpenWindow(QString& text)
{
    // Tests hand the values in as a map, or "window" to drive the window itself; any other
    // answer cancels.
    auto answer = ScriptedAnswers::take(QStringLiteral("AgentSetup"), QStringLiteral("扣缴义务人设置"));
    // Dropping the answer sends control past the scripted branch to the real dialog.
    if (answer && answer->toString() == QLatin1String("window"))
        answer.reset();
    if (answer) {
        // Includes an invalid QVariant, which is how a test plays the operator cancelling.
        if (answer->metaType().id() != QMetaType::QVariantMap) {
            text = QStringLiteral("扣缴义务人设置已取消！");
            return false;
        }
        Values v;
        const QVariantMap m = answer->toMap();
        // Keys are raised to upper case to match kFields. Values skip codeOfText(), so a coded
        // field must be given as the bare code.
        for (auto it = m.begin(); it != m.end(); ++it)
            v.insert(it.key().toUpper(), it.value().toString());
        const CodeLists lists = loadCodeLists();
        text = check(v, lists);
        if (!text.isEmpty())
            return false;
        return writeAgent(v, lists, text);
    }
    Tfrm_AgentSetup dlg(QApplication::activeWindow());
    if (dlg.exec() != QDialog::Accepted) {
        // A write that failed before the operator gave up outranks the plain cancel message.
        text = dlg.resultText.isEmpty() ? QStringLiteral("扣缴义务人设置已取消！") : dlg.resultText;
        return false;
    }
    text.clear();
    return true;
}
