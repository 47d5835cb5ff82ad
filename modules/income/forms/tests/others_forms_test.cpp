// The pages and dialogs of the one-off kinds (0107 to 0111), driven through their widgets on a
// real working folder.
#include "once_forms_fixture.h"

#include "c_income_others.h"
#include "f_income_others.h"
#include "f_Encoding.h"
#include "f_import_config.h"

#include <QAction>
#include <QDate>
#include <QDateEdit>
#include <QTest>
#include <QToolButton>

using namespace oncetest;
using processtest::kMonth;

namespace {

// A kind of the table: what the dialog is given to compute a row.
struct OnceKind {
    int kindNo;
    // The name is spliced unchanged into SQL conditions and into the name of the trigger that
    // makes inserts fail, so it has to be the table's real name.
    const char* table;
    const char* typed;    // field=value pairs typed into the dialog, in this order
    int months;           // stock options: the prescribed months chosen (0: none)
    bool wage;            // computed with the month's regular wage
};

// The typed figures must yield a tax above zero, because the dialog test compares the YNSE label
// with 0.00 and the stored YNSE with 0. An amount lowered until no tax is due would fail that test
// although the dialog works.
const OnceKind kKinds[] = {
    {kindNTBC, "NTBCB", "BCE=60000 FTYFS=12", 0, true},
    {kindJCHTBC, "JCHTBCB", "BCE=100000 MZE=50000 GZNX=5", 0, false},
    {kindGPQQXQ, "GPQQXQSRMXB", "XQSR=120000", 12, false},
    {kindQYNJ, "QYNJB", "QYJFE=3000", 0, true},
    {kindTQTX, "TQTXBTB", "YCXBTSRE=360000 FTYFS=36", 0, false},
};

// Adds the steps that differ between the kinds, so that one test body can loop over kKinds: typing
// a row, naming the income field, and storing an exercise of an earlier month.
class OnceKindsTest : public OnceFormsTest {
protected:
    // Enters the row as an operator would, edits first and then the months. It needs a person
    // looked up before, since a look-up of another person starts a fresh row. A failed ASSERT in
    // here leaves this helper alone; the calling test goes on.
    static void TypeRow(Tfrm_income_edit& dlg, const OnceKind& k)
    {
        // Spaces separate the pairs and an equals sign separates field from value, so neither may
        // occur in a value. "BCE=100000 MZE=50000 GZNX=5" becomes three entries, typed from left
        // to right.
        for (const QString& pair : QString::fromLatin1(k.typed).split(QLatin1Char(' '))) {
            const QStringList kv = pair.split(QLatin1Char('='));
            Type(dlg, kv[0], kv[1]);
        }
        // Months are set for the stock options alone; with 0 the choice is left untouched, which
        // matters because the other kinds' dialogs need not have this combo box.
        if (k.months) {
            auto& once = static_cast<Tfrm_income_other_edit&>(dlg);
            ASSERT_NE(once.cbGDYFS, nullptr);
            // The list begins with a placeholder at index 0, so the index equals the number of
            // months: 12 picks the last of the 13 entries.
            once.cbGDYFS->setCurrentIndex(k.months);
            // Setting the index from code does not make Qt send activated, which stands for a
            // choice by the user. Without this line the dialog's handler would not run and the row
            // would not be computed with the new months.
            emit once.cbGDYFS->activated(k.months);
        }
    }
    // The descriptor's field name serves two purposes in the tests: as the key into the dialog's
    // Edits and as the column read back from the table.
    static QString IncomeField(const OnceKind& k) { return QString::fromLatin1(IncomeKindByNo(k.kindNo)->onceDialog.income); }
    // A stock-option exercise of the person in March of the year, with its actual tax.
    static void EarlierExercise(const QString& zzhm, double xqsr, double sjynse)
    {
        // The row goes into 201103, an earlier month of the same year as the pay month 201112, so
        // that it counts in the year's sums without being the pay month's own row.
        TIncomeRow earlier = KindRow(QStringLiteral("0109"), QStringLiteral("201103"), zzhm);
        earlier.SetValue(QStringLiteral("XQSR"), xqsr);
        earlier.SetValue(QStringLiteral("GDYFS"), 12);
        // The actual tax is given, not computed: no CalcRow runs here. That lets a test pair 20000
        // of income with 50000 of tax, which no real computation would give.
        earlier.SetValue(QStringLiteral("SJYNSE"), sjynse);
        auto p = Make(QStringLiteral("0109"), QStringLiteral("201103"));
        QString err;
        ASSERT_TRUE(earlier.Rules().InsertRow(*p->Business, earlier, &err)) << err.toStdString();
    }
};

TEST_F(OnceKindsTest, EachPageOpensWithItsOwnToolbar)
{
    for (const OnceKind& k : kKinds) {
        const TIncomeKindDesc& kind = *IncomeKindByNo(k.kindNo);
        SCOPED_TRACE(kind.title.toStdString());
        Tfrm_income_list* page = Open(k.kindNo);
        ASSERT_NE(page, nullptr);
        // Open returns the base type, so the real class is checked through the meta object. The
        // static casts to Tfrm_income_other in other tests rely on this result.
        EXPECT_STREQ(page->metaObject()->className(), "Tfrm_income_other");
        // The object name is the page class's name without its first letter.
        EXPECT_EQ(page->objectName(), kind.pageClass.mid(1));
        EXPECT_TRUE(page->ActAdd->isVisible());
        EXPECT_TRUE(page->ActDeleteRows->isVisible());
        EXPECT_FALSE(page->ActDelete->isVisible());   // no clearing of the month
        // Visibility is asked relative to the page, so the answer does not depend on whether the
        // page itself is on screen.
        EXPECT_FALSE(page->sbtnNext->isVisibleTo(page));
        EXPECT_EQ(page->ActExport->isVisible(), k.kindNo != kindGPQQXQ);
        // These kinds are entered for the pay month alone, so the month chooser offers a single
        // entry.
        EXPECT_EQ(page->cbSDYF->count(), 1);
    }
}

TEST_F(OnceKindsTest, DialogAddsAComputedRowAndRefusesBadRowsWithTheDialogOpen)
{
    Taxpayer(QStringLiteral("P001"), QStringLiteral("G1"));
    // The wage row must exist before the dialogs open: the internal retirement closes its dialog
    // at the look-up when the month has no regular wage, and the steps below would then run on a
    // closed dialog.
    RegularWage(QStringLiteral("P001"));
    for (const OnceKind& k : kKinds) {
        const TIncomeKindDesc& kind = *IncomeKindByNo(k.kindNo);
        const TIncomePageCodes& texts = IncomeKindByNo(k.kindNo)->codes;
        const QString table = QString::fromLatin1(k.table);
        SCOPED_TRACE(kind.title.toStdString());
        Tfrm_income_list* page = Open(k.kindNo);
        ASSERT_NE(page, nullptr);
        // The expectations live inside the hook, so a dialog that never opened would pass
        // unnoticed; the flag is checked after OpenEditDialog to exclude that.
        bool ran = false;
        // The hook captures the loop's variables by reference. It must be replaced before the
        // round ends, which is why an empty hook is set at the bottom of the loop.
        SetIncomeEditHook([&](Tfrm_income_edit& dlg) {
            ran = true;
            dlg.edGH->setText(QStringLiteral("G1"));
            // Setting the text from code finds nobody by itself; the look-up is called directly,
            // without relying on a focus change.
            dlg.FindByWorkNumber();
            EXPECT_EQ(dlg.lbZZHM->currentText(), QStringLiteral("P001"));
            // Without its income the row is refused.
            dlg.btnSave->click();
            EXPECT_TRUE(Asked(OnceMsg(texts.zeroIncome, QString::fromUtf8(IncomeKindByNo(k.kindNo)->onceDialog.zeroText)))) << AskedText().toStdString();
            EXPECT_EQ(Count(table), 0);
            TypeRow(dlg, k);
            // The tax is shown before anything is saved, which proves that typing alone recomputes
            // the row.
            EXPECT_NE(dlg.Labels.value(QStringLiteral("YNSE"))->text(), QStringLiteral("0.00"));
            // A failed store leaves the grid as it was.
            FailInsertsOf(table, QStringLiteral("P001"));
            dlg.btnSave->click();
            EXPECT_TRUE(Asked(GetErrMsgByCode(6300002)));
            // The grid takes the new row only once the store has succeeded; a row added earlier
            // would stay visible here without a record behind it.
            EXPECT_EQ(page->TLMain->Model()->RowCount(), 0);
            TADOQuery q;
            // The trigger has to go before the next click, or the retry would fail in the same
            // way.
            EXPECT_TRUE(ExecADOQuery(QStringLiteral("drop trigger fail_") + table, q, false));
            // Nothing is typed again before this click: the failed save must have kept the person
            // and the amounts in the dialog.
            dlg.btnSave->click();
            EXPECT_EQ(Count(table, QStringLiteral("zzhm='P001'")), 1);
            EXPECT_GT(Number(table, QStringLiteral("YNSE")), 0);
            EXPECT_EQ(page->TLMain->Model()->RowCount(), 1);
            EXPECT_TRUE(dlg.edGH->text().isEmpty());   // a fresh row for the next entry
            // The same person again: refused, the dialog open, the grid unchanged.
            dlg.edGH->setText(QStringLiteral("G1"));
            dlg.FindByWorkNumber();
            TypeRow(dlg, k);
            // The log keeps what was asked before. Clearing it ties the refusal checked below to
            // this click.
            ScriptedAnswers::clear();
            dlg.btnSave->click();
            // The annuity has no message code for a duplicate, so its text is a literal. The other
            // kinds fill their message with the certificate type and then the number, in that
            // order.
            const QString exists = texts.exists ? GetErrMsgByCode(texts.exists, JoinMsgParams({dlg.lbZZLX->text(), QStringLiteral("P001")}))
                                                : QStringLiteral("本月企业年金收入明细已经录入");
            EXPECT_TRUE(Asked(exists)) << AskedText().toStdString();
            EXPECT_TRUE(dlg.isVisible());
            EXPECT_EQ(page->TLMain->Model()->RowCount(), 1);
            // A refused save leaves the dialog open, so the hook has to end it.
            dlg.done(0);
        });
        // True opens the dialog for a new row; false, as in the tests of stored rows, opens the
        // one already in the grid.
        page->OpenEditDialog(true);
        EXPECT_TRUE(ran);
        EXPECT_EQ(page->TLMain->Model()->RowCount(), 1);
        SetIncomeEditHook({});
    }
}

// The refusal is checked at three levels, because a disabled button alone would not protect the
// data: the page's actions, the presenter's deletion and the dialog's save handler.
TEST_F(OnceKindsTest, DeclaredMonthRefusesEveryChange)
{
    Taxpayer(QStringLiteral("P001"), QStringLiteral("G1"));
    RegularWage(QStringLiteral("P001"));
    for (const OnceKind& k : kKinds) {
        TIncomeRow r = KindRow(IncomeKindByNo(k.kindNo)->itemCode, kMonth, QStringLiteral("P001"));
        // The income is the single amount set. It is the value that must still be in the table
        // after the attempts to change it.
        r.SetValue(IncomeField(k), 5000);
        ASSERT_EQ(Make(IncomeKindByNo(k.kindNo)->itemCode)->InsertRow(r), TRowResult::Done);
    }
    // The declaration comes after the rows of all kinds are stored, since a declared month accepts
    // no further rows. This is why storing and checking are two separate loops.
    DeclareMonth(kMonth);
    for (const OnceKind& k : kKinds) {
        const TIncomePageCodes& texts = IncomeKindByNo(k.kindNo)->codes;
        const QString table = QString::fromLatin1(k.table);
        SCOPED_TRACE(k.table);
        Tfrm_income_list* page = Open(k.kindNo);
        ASSERT_NE(page, nullptr);
        const QString declared = GetErrMsgByCode(texts.declared, QStringLiteral("2011年12月"));
        // Opening the page is enough to tell the operator that the month is declared; no action
        // has been tried yet.
        EXPECT_TRUE(Asked(declared));
        ASSERT_EQ(page->TLMain->Model()->RowCount(), 1);
        EXPECT_FALSE(page->ActAdd->isEnabled());
        // The presenter is called directly, past the page's actions, and must itself refuse: 0
        // rows deleted.
        EXPECT_EQ(page->Presenter->DeleteRows({0}), 0);
        SetIncomeEditHook([&](Tfrm_income_edit& dlg) {
            for (TTozzelEdit* e : dlg.Edits) EXPECT_FALSE(e->isEnabled()) << e->objectName().toStdString();
            EXPECT_FALSE(dlg.btnSave->isEnabled());
            TTozzelEdit* income = dlg.Edits.value(IncomeField(k));
            // An unknown field gives a null pointer. The dialog is ended before returning, so that
            // the failure is reported without leaving it open.
            if (!income) {
                ADD_FAILURE() << "no income field";
                dlg.done(0);
                return;
            }
            // A disabled edit still accepts text from code, which gives the save a changed amount
            // to refuse.
            income->setText(QStringLiteral("7000"));
            // The page has already logged the same text when it opened; without clearing, the
            // check after the save would pass on that older entry.
            ScriptedAnswers::clear();
            // The handler is called directly because click() does nothing on a disabled button.
            dlg.BtnSaveClick();
            EXPECT_TRUE(Asked(declared));
            dlg.done(0);
        });
        page->OpenEditDialog(false);
        EXPECT_EQ(Count(table), 1);
        // Still 5000: the 7000 put into the dialog has not reached the table.
        EXPECT_NEAR(Number(table, IncomeField(k)), 5000, 0.005);
    }
}

TEST_F(OnceKindsTest, ImportRefusesAMissingFileAndOtherTypes)
{
    // The file really exists, so its refusal below comes from its type and not from its absence.
    // The folder and the file name are joined without a separator, so gsAppPath must end with one.
    wexotest::writeFile(gsAppPath, QStringLiteral("rows.XML"), "<DZSBB/>");
    for (const OnceKind& k : kKinds) {
        const TIncomePageCodes& texts = IncomeKindByNo(k.kindNo)->codes;
        SCOPED_TRACE(k.table);
        auto& page = static_cast<Tfrm_income_other&>(*Open(k.kindNo));
        // The import is started with a path in hand, so no file chooser takes part. No test file
        // is called none.txt, which makes this the missing-file case.
        page.Once().ImportFromFile(page.Once().PayMonth(), QString(), gsAppPath + QStringLiteral("none.txt"));
        EXPECT_TRUE(Asked(GetErrMsgByCode(texts.fileMissing)));
        page.Once().ImportFromFile(page.Once().PayMonth(), QString(), gsAppPath + QStringLiteral("rows.XML"));
        EXPECT_TRUE(Asked(GetErrMsgByCode(texts.fileType)));
    }
}

// The kinds that import without the wizard's source step: the file chooser carries the kind's
// own title, the text mapping names the kind's import, a workbook's (".xls" or ".xlsx") mapping the
// Excel one; a cancelled mapping stores nothing.
TEST_F(OnceKindsTest, StraightImportsAskUnderTheirOwnTitles)
{
    // The content can be this small because the mapping is cancelled before any row is stored;
    // what counts is that the file exists and how its name ends.
    const QString text = wexotest::writeFile(gsAppPath, QStringLiteral("rows.txt"), "x\r\n");
    // The upper-case extension shows that the kind of file is recognised whatever the case of its
    // letters.
    const QString book = wexotest::writeFile(gsAppPath, QStringLiteral("rows.XLS"), "x");
    // The chooser offers the newer workbooks too, and the import reads them: they reach the mapping.
    const QString newBook = wexotest::writeFile(gsAppPath, QStringLiteral("rows.xlsx"), "x");
    // Two kinds outside kKinds take the same straight way and are covered here too. Code 6309018
    // appears three times on purpose: the internal retirement, the annuity and the early
    // retirement share one name for the text import.
    const struct {
        int kindNo;
        int title;              // 0: the literal below
        const char* literal;
        int textName;
    } cases[] = {
        {kindWZSGRSYJJ, 6306013, "", 6306016}, {kindTSHYGZXJ, 6308015, "", 6308018},
        {kindNTBC, 6309015, "", 6309018},      {kindJCHTBC, 6310014, "", 6310017},
        {kindGPQQXQ, 6313009, "", 6313012},    {kindQYNJ, 0, "导入企业年金收入明细数据", 6309018},
        {kindTQTX, 6317007, "", 6309018},
    };
    for (const auto& c : cases) {
        const TIncomeKindDesc& kind = *IncomeKindByNo(c.kindNo);
        SCOPED_TRACE(kind.title.toStdString());
        Tfrm_income_list* page = Open(c.kindNo);
        ASSERT_NE(page, nullptr);
        const QString title = c.title ? GetErrMsgByCode(c.title) : QString::fromUtf8(c.literal);
        // An unresolved code would leave an empty title, and the check of the chooser below would
        // then say little about the kind.
        ASSERT_FALSE(title.isEmpty());
        for (const QString& file : {text, book, newBook}) {
            // Both start empty in each round, so a mapping that never opens fails the comparisons
            // below and cannot pass on the texts of the round before.
            QString caption, named;
            // The texts are copied while the mapping is open, and rejecting it stands for the
            // operator cancelling.
            SetImportWizardHook([&](Tfrm_import_config& d) {
                caption = d.windowTitle();
                named = d.lbBusinessName->text();
                d.reject();
            });
            ScriptedAnswers::clear();
            // The path is queued before the action is triggered, because the chooser and the
            // mapping have both run by the time trigger() returns.
            ScriptedAnswers::push(file);
            ASSERT_TRUE(page->ActImport->isEnabled());
            page->ActImport->trigger();
            SetImportWizardHook({});
            // The newline closes the match, so a longer title that merely begins with the expected
            // one does not pass.
            EXPECT_TRUE(Asked(QStringLiteral("OpenFile: ") + title + QLatin1Char('\n'))) << AskedText().toStdString();
            EXPECT_EQ(caption, kind.title);
            // For the internal retirement rows.txt must give the text of 6309018, while rows.XLS
            // and rows.xlsx must both give that of 6303070.
            EXPECT_EQ(named, GetErrMsgByCode(file == text ? c.textName : 6303070)) << file.toStdString();
        }
        EXPECT_EQ(Count(kind.table), 0);
    }
}

// Three states of the month's wage in turn: no row, a row deleted while the dialog is open, and a
// query that fails. The last one damages the wage table for good, so the order cannot be changed.
TEST_F(OnceKindsTest, InternalRetirementTellsAMissingWageFromAFailedQuery)
{
    Taxpayer(QStringLiteral("P001"), QStringLiteral("G1"));
    Tfrm_income_list* page = Open(kindNTBC);
    ASSERT_NE(page, nullptr);
    const QString missing = QStringLiteral("本月正常工资薪金未录入");
    // No wage row of the month: the operator is told and the dialog closes without asking.
    bool closed = false;
    SetIncomeEditHook([&](Tfrm_income_edit& dlg) {
        dlg.edGH->setText(QStringLiteral("G1"));
        dlg.FindByWorkNumber();
        EXPECT_TRUE(Asked(missing)) << AskedText().toStdString();
        // The person has been found all the same; it is the wage that is missing.
        EXPECT_EQ(dlg.lbZZHM->currentText(), QStringLiteral("P001"));
        // Whether the dialog closed by itself is noted before the hook ends it, otherwise the two
        // could not be told apart afterwards.
        closed = !dlg.isVisible();
        if (!closed) dlg.done(0);
    });
    page->OpenEditDialog(true);
    EXPECT_TRUE(closed);
    // The closing must not bring up the question of message 6300027.
    EXPECT_FALSE(Asked(GetErrMsgByCode(6300027)));
    EXPECT_EQ(Count(QStringLiteral("NTBCB")), 0);

    // The wage row is gone between the look-up and the save: saving is refused.
    RegularWage(QStringLiteral("P001"));
    // The first part logged the missing-wage text, and the look-up below is expected not to ask
    // it.
    ScriptedAnswers::clear();
    SetIncomeEditHook([&](Tfrm_income_edit& dlg) {
        dlg.edGH->setText(QStringLiteral("G1"));
        dlg.FindByWorkNumber();
        EXPECT_FALSE(Asked(missing));
        ASSERT_TRUE(dlg.isVisible());
        TADOQuery q;
        // The wage goes after a successful look-up, so the save can notice it only by checking the
        // table again and not by trusting what the look-up found.
        EXPECT_TRUE(ExecADOQuery(QStringLiteral("delete from ZCGZXJMXB"), q, false));
        Type(dlg, QStringLiteral("BCE"), QStringLiteral("1000"));
        dlg.btnSave->click();
        // The save has its own message, which names the person by certificate type and number,
        // unlike the plain text shown at the look-up.
        EXPECT_TRUE(Asked(GetErrMsgByCode(6309013, JoinMsgParams({dlg.lbZZLX->text(), QStringLiteral("P001")}))));
        EXPECT_EQ(Count(QStringLiteral("NTBCB")), 0);
        dlg.done(0);
    });
    page->OpenEditDialog(true);

    // The wage query fails: an error, not the missing-wage text; the dialog closes.
    TADOQuery q;
    // With the column renamed the query itself fails, while the table still exists. The name is
    // not put back, so nothing that needs the wage may follow in this test.
    EXPECT_TRUE(ExecADOQuery(QStringLiteral("alter table ZCGZXJMXB rename column YFGZ to YFGZ_GONE"), q, false));
    ScriptedAnswers::clear();
    closed = false;
    SetIncomeEditHook([&](Tfrm_income_edit& dlg) {
        dlg.lbZZHM->setEditText(QStringLiteral("P001"));
        // This time the look-up starts from the certificate number, so the wage check is covered
        // on that path as well.
        dlg.FindByIdNumber();
        EXPECT_FALSE(Asked(missing)) << AskedText().toStdString();
        // This fragment of the error text is enough to tell a database failure from a wage that
        // was not entered.
        EXPECT_TRUE(Asked(QStringLiteral("数据失败"))) << AskedText().toStdString();
        closed = !dlg.isVisible();
        if (!closed) dlg.done(0);
    });
    page->OpenEditDialog(true);
    EXPECT_TRUE(closed);
    EXPECT_EQ(Count(QStringLiteral("NTBCB")), 0);
}

TEST_F(OnceKindsTest, StockOptionSumsAreReadOnTheFirstLookUpAndANegativeTaxIsRefused)
{
    Taxpayer(QStringLiteral("P001"), QStringLiteral("G1"));
    EarlierExercise(QStringLiteral("P001"), 20000, 50000);
    Tfrm_income_list* page = Open(kindGPQQXQ);
    ASSERT_NE(page, nullptr);
    SetIncomeEditHook([&](Tfrm_income_edit& dlg) {
        // A value planted before the look-up: if the year's sums were not read on the first
        // look-up, 999 would still stand here.
        dlg.Edits.value(QStringLiteral("LJXQSR"))->SetValue(999);
        dlg.edGH->setText(QStringLiteral("G1"));
        dlg.FindByWorkNumber();
        EXPECT_NEAR(dlg.Edits.value(QStringLiteral("LJXQSR"))->Value(), 20000, 0.005);
        EXPECT_NEAR(dlg.Edits.value(QStringLiteral("LJYNSE"))->Value(), 50000, 0.005);
        // Earlier tax above this month's: the actual tax would fall below zero; the save refuses.
        dlg.Edits.value(QStringLiteral("XQSR"))->SetValue(100);
        auto& once = static_cast<Tfrm_income_other_edit&>(dlg);
        // The year's income is 20000 + 100 = 20100, and no tax on it can reach the 50000 already
        // paid, so the actual tax comes out negative. No activated signal is sent here, so the
        // months' handler does not run before the save.
        once.cbGDYFS->setCurrentIndex(1);
        dlg.btnSave->click();
        // The March exercise lies in the same table, so the count is limited to the pay month.
        EXPECT_EQ(Count(QStringLiteral("GPQQXQSRMXB"), QStringLiteral("ffyf='201112'")), 0) << AskedText().toStdString();
        EXPECT_TRUE(Asked(QStringLiteral("实际应纳税额不能小于零"))) << AskedText().toStdString();
        EXPECT_EQ(page->TLMain->Model()->RowCount(), 0);
        dlg.done(0);
    });
    page->OpenEditDialog(true);
}

// The stock-option dialog's own fields and the order of its look-up: the year's sums are the
// person's own at every look-up (never the previous person's), typed sums are computed with as
// typed, the same person looked up again keeps the typed income and months, and a choice of no
// months is taken back.
TEST_F(OnceKindsTest, StockOptionDialogFieldsAndLookUpOrder)
{
    Taxpayer(QStringLiteral("P001"), QStringLiteral("G1"));
    // P002 has no earlier exercise. The sums must therefore drop to zero when the look-up changes
    // to this person, which reveals any value left over from P001.
    Taxpayer(QStringLiteral("P002"), QStringLiteral("G2"));
    EarlierExercise(QStringLiteral("P001"), 20000, 500);
    Tfrm_income_list* page = Open(kindGPQQXQ);
    ASSERT_NE(page, nullptr);
    bool ran = false;
    SetIncomeEditHook([&](Tfrm_income_edit& dlg) {
        ran = true;
        auto& once = static_cast<Tfrm_income_other_edit&>(dlg);
        ASSERT_NE(once.cbGDYFS, nullptr);
        // One placeholder and twelve month entries, so index and number of months agree.
        EXPECT_EQ(once.cbGDYFS->count(), 13);
        EXPECT_EQ(once.cbGDYFS->itemText(0), QStringLiteral("-请选择-"));
        EXPECT_EQ(once.cbGDYFS->itemText(12), QStringLiteral("12个月以上"));
        // The year's sums can be typed over, while the fields disabled here are not open to
        // typing. The object names differ in their prefixes and are compared exactly.
        const struct { const char* field; const char* name; bool enabled; } fields[] = {
            {"XQSR", "edtXQSR", true},      {"LJXQSR", "edtLJXQSR", true},   {"LJYNSE", "edtLJYNSE", true},
            {"JMSE", "edJMSE", false},      {"YSBSRE", "EdtYSBSRE", false}, {"CBYNSE", "edtCBYNSE", false},
        };
        for (const auto& f : fields) {
            TTozzelEdit* e = dlg.Edits.value(QLatin1String(f.field));
            ASSERT_NE(e, nullptr) << f.field;
            EXPECT_EQ(e->objectName(), QLatin1String(f.name));
            EXPECT_EQ(e->isEnabled(), f.enabled) << f.field;
        }
        auto value = [&](const char* field) { return dlg.Edits.value(QLatin1String(field))->Value(); };
        // Read from the row and not from an edit, so it shows whether the last entry was really
        // computed into the row.
        auto taxable = [&] { return dlg.GetRow().Amount(QStringLiteral("YNSSDE")); };
        dlg.edGH->setText(QStringLiteral("G1"));
        dlg.FindByWorkNumber();
        EXPECT_NEAR(value("LJXQSR"), 20000, 0.005);
        EXPECT_NEAR(value("LJYNSE"), 500, 0.005);
        Type(dlg, QStringLiteral("XQSR"), QStringLiteral("120000"));
        once.cbGDYFS->setCurrentIndex(12);
        emit once.cbGDYFS->activated(12);
        // This exercise and the earlier one together: 120000 + 20000 = 140000.
        EXPECT_NEAR(taxable(), 140000, 0.005);
        // A typed year sum is computed with as typed.
        Type(dlg, QStringLiteral("LJXQSR"), QStringLiteral("0"));
        EXPECT_NEAR(value("LJXQSR"), 0, 0.005);
        // With the earlier income typed as 0 the sum is 120000 + 0; rereading the table at this
        // point would bring back 140000.
        EXPECT_NEAR(taxable(), 120000, 0.005);
        // The same person again: the typed income and months stay, the sums are the person's.
        dlg.FindByWorkNumber();
        EXPECT_NEAR(value("XQSR"), 120000, 0.005);
        EXPECT_EQ(once.cbGDYFS->currentIndex(), 12);
        // The 0 typed before is replaced by the stored 20000: a repeated look-up refreshes the
        // sums although it keeps the income and the months.
        EXPECT_NEAR(value("LJXQSR"), 20000, 0.005);
        // Another person: a fresh row (one month) with that person's own sums, none of the first one's.
        dlg.edGH->setText(QStringLiteral("G2"));
        dlg.FindByWorkNumber();
        EXPECT_EQ(dlg.lbZZHM->currentText(), QStringLiteral("P002"));
        EXPECT_NEAR(value("LJXQSR"), 0, 0.005);
        EXPECT_NEAR(value("LJYNSE"), 0, 0.005);
        EXPECT_NEAR(value("XQSR"), 0, 0.005);
        EXPECT_EQ(once.cbGDYFS->currentIndex(), 1);
        // Choosing no months cannot be computed: the choice before comes back and the next
        // click on 保存 is swallowed.
        Type(dlg, QStringLiteral("XQSR"), QStringLiteral("50000"));
        once.cbGDYFS->setCurrentIndex(0);
        emit once.cbGDYFS->activated(0);
        EXPECT_TRUE(dlg.SkipNext);
        // The fresh row started with one month, so that is the choice that comes back.
        EXPECT_EQ(once.cbGDYFS->currentIndex(), 1);
        ScriptedAnswers::clear();
        dlg.btnSave->click();
        // An empty log shows that the click was swallowed before the save could ask or report
        // anything.
        EXPECT_TRUE(AskedText().isEmpty()) << AskedText().toStdString();
        EXPECT_EQ(Count(QStringLiteral("GPQQXQSRMXB"), QStringLiteral("ffyf='201112'")), 0);
        dlg.done(0);
    });
    page->OpenEditDialog(true);
    EXPECT_TRUE(ran);
}

// Leaving the work number for 关闭 or 保存, or the name for 关闭, looks nobody up on the pages that
// say so; the contract termination looks up wherever the focus goes.
TEST_F(OnceKindsTest, LeavingForCloseLooksNobodyUp)
{
    Taxpayer(QStringLiteral("P001"), QStringLiteral("G1"));
    // The flag tells whether the look-up happens wherever the focus goes; of the three kinds it is
    // set for the contract termination alone.
    for (const auto& [kindNo, always] : {std::pair{int(kindQYNJ), false}, std::pair{int(kindGPQQXQ), false},
                                         std::pair{int(kindJCHTBC), true}}) {
        SCOPED_TRACE(kindNo);
        Tfrm_income_list* page = Open(kindNo);
        ASSERT_NE(page, nullptr);
        bool ran = false;
        SetIncomeEditHook([&](Tfrm_income_edit& dlg) {
            ran = true;
            dlg.activateWindow();
            // Qt moves the keyboard focus only within an active window, and the look-up under test
            // hangs on the field losing it.
            ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
            auto typeInto = [&](QLineEdit* field, const QString& text) {
                field->setFocus();
                field->setText(text);
                // setText does not send textEdited, which stands for typing by the user, so the
                // signal is sent by hand.
                emit field->textEdited(text);
            };
            typeInto(dlg.edGH, QStringLiteral("G1"));
            dlg.sBtnClose->setFocus();
            EXPECT_EQ(dlg.lbZZHM->currentText(), always ? QStringLiteral("P001") : QString()) << "工号 to 关闭";
            // Typing again starts the next move from a freshly edited field, so its result does
            // not come from the look-up before.
            typeInto(dlg.edGH, QStringLiteral("G1"));
            dlg.btnSave->setFocus();
            EXPECT_EQ(dlg.lbZZHM->currentText(), always ? QStringLiteral("P001") : QString()) << "工号 to 保存";
            typeInto(dlg.edGH, QStringLiteral("G1"));
            dlg.cbXM->setFocus();
            // Moving on to the name is an ordinary step of the entry, so all three kinds look the
            // person up here.
            EXPECT_EQ(dlg.lbZZHM->currentText(), QStringLiteral("P001")) << "工号 to 姓名";
            typeInto(dlg.cbXM->lineEdit(), dlg.cbXM->currentText());
            // Editing the name drops the person found, even though the text typed is the same as
            // before. The next move therefore starts without a number.
            EXPECT_TRUE(dlg.lbZZHM->currentText().isEmpty());
            dlg.sBtnClose->setFocus();
            EXPECT_EQ(dlg.lbZZHM->currentText(), always ? QStringLiteral("P001") : QString()) << "姓名 to 关闭";
            dlg.done(0);
        });
        page->OpenEditDialog(true);
        EXPECT_TRUE(ran);
    }
}

// Only an ocean-shipping agent types the deduction of the contract termination and the early
// retirement in the grid.
TEST_F(OnceKindsTest, OceanShippingTypesTheDeductionInTheGrid)
{
    for (const int kindNo : {int(kindJCHTBC), int(kindTQTX)}) {
        for (const bool shipping : {false, true}) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(kindNo).arg(shipping).toStdString());
            // The flag must be set before the page opens, because the column is checked as the
            // page set it up. TearDown resets it for the tests that follow.
            gbYyyshy = shipping;
            Tfrm_income_list* page = Open(kindNo);
            ASSERT_NE(page, nullptr);
            const int fykcbz = page->TLMain->Model()->ColumnIndex(QStringLiteral("TLColumnFYKCBZ"));
            ASSERT_GE(fykcbz, 0);
            // Without ocean shipping the column is read-only; with it the deduction can be typed.
            EXPECT_EQ(page->TLMain->Model()->Column(fykcbz).ReadOnly, !shipping);
            // The page is removed before the flag changes, so the second round does not look at a
            // grid set up under the first value.
            delete page;
        }
    }
}

TEST_F(OnceKindsTest, DeductionFollowsTheForeignersRegister)
{
    Taxpayer(QStringLiteral("P001"), QStringLiteral("G1"));
    Taxpayer(QStringLiteral("F001"), QStringLiteral("G2"));
    TADOQuery q;
    // The period from 201101 to 999912 covers the pay month 201112, so F001 counts as registered.
    // P001 gets no entry and serves as the resident.
    ASSERT_TRUE(ExecADOQuery(QStringLiteral("insert into WJRYJCXXB (KJYWRBM, ZZLX, ZZHM, SDYF, BDYF, NSRZT, SCBZ, DRBZ) "
                                            "values ('A1', 10, 'F001', '201101', '999912', 0, 0, 1)"),
                             q, false))
        << DBLastError().toStdString();
    for (int kindNo : {int(kindJCHTBC), int(kindTQTX)}) {
        SCOPED_TRACE(kindNo);
        Tfrm_income_list* page = Open(kindNo);
        ASSERT_NE(page, nullptr);
        SetIncomeEditHook([&](Tfrm_income_edit& dlg) {
            auto& once = static_cast<Tfrm_income_other_edit&>(dlg);
            if (!once.cbFYKCBZ) {
                ADD_FAILURE() << "no deduction choice";
                dlg.done(0);
                return;
            }
            // The resident comes first and the registered foreigner second, so the standard has to
            // change within one open dialog.
            const struct { const char* gh; const char* standard; } cases[] = {{"G1", "3500.00"}, {"G2", "4800.00"}};
            for (const auto& c : cases) {
                dlg.edGH->setText(QString::fromLatin1(c.gh));
                dlg.FindByWorkNumber();
                EXPECT_EQ(once.cbFYKCBZ->currentText(), QString::fromLatin1(c.standard)) << c.gh;
                // The list shows a text and the row holds a number; both must follow the person,
                // since a standard shown but not taken over would give a wrong tax.
                EXPECT_NEAR(dlg.GetRow().Amount(QStringLiteral("FYKCBZ")), QString::fromLatin1(c.standard).toDouble(), 0.005);
            }
            // An unreadable register is an error, never the residents' standard.
            TADOQuery r;
            EXPECT_TRUE(ExecADOQuery(QStringLiteral("alter table WJRYJCXXB rename column DRBZ to DRBZ_GONE"), r, false));
            ScriptedAnswers::clear();
            dlg.edGH->setText(QStringLiteral("G2"));
            dlg.FindByWorkNumber();
            EXPECT_TRUE(Asked(QStringLiteral("无法读取外籍人员登记信息"))) << AskedText().toStdString();
            // The column gets its name back because the next kind of the loop reads the same
            // register.
            EXPECT_TRUE(ExecADOQuery(QStringLiteral("alter table WJRYJCXXB rename column DRBZ_GONE to DRBZ"), r, false));
            dlg.done(0);
        });
        page->OpenEditDialog(true);
    }
}

TEST_F(OnceKindsTest, OceanShippingOffersThePersonsOwnStandards)
{
    gbYyyshy = true;
    Taxpayer(QStringLiteral("F001"), QStringLiteral("G2"));
    TADOQuery q;
    ASSERT_TRUE(ExecADOQuery(QStringLiteral("insert into WJRYJCXXB (KJYWRBM, ZZLX, ZZHM, SDYF, BDYF, NSRZT, SCBZ, DRBZ) "
                                            "values ('A1', 10, 'F001', '201101', '999912', 0, 0, 1)"),
                             q, false));
    // The row is stored before the page opens, so that the dialog can be opened on it and not on a
    // new one.
    TIncomeRow r = KindRow(QStringLiteral("0108"), kMonth, QStringLiteral("F001"));
    r.SetValue(QStringLiteral("BCE"), 100000);
    r.SetValue(QStringLiteral("GZNX"), 5);
    r.SetValue(QStringLiteral("FYKCBZ"), 6100);   // the foreigner's standard with the crew's addition
    ASSERT_EQ(Make(QStringLiteral("0108"))->InsertRow(r), TRowResult::Done);
    Tfrm_income_list* page = Open(kindJCHTBC);
    ASSERT_NE(page, nullptr);
    SetIncomeEditHook([&](Tfrm_income_edit& dlg) {
        auto& once = static_cast<Tfrm_income_other_edit&>(dlg);
        // The offers follow the person: 4800.00 heads the list, while the stored 6100 stays
        // selected, which is 1300 more.
        EXPECT_EQ(once.cbFYKCBZ->count(), 2);
        EXPECT_EQ(once.cbFYKCBZ->itemText(0), QStringLiteral("4800.00"));
        EXPECT_EQ(once.cbFYKCBZ->currentText(), QStringLiteral("6100.00"));   // kept, not reset
        dlg.done(0);
    });
    // False opens the stored row. A new row would have no deduction to keep.
    page->OpenEditDialog(false);
}

}  // namespace

TEST_F(OnceKindsTest, OnlyTheStockOptionsFindTaxpayersWhoAreNotEmployed)
{
    Taxpayer(QStringLiteral("P002"), QStringLiteral("G2"));
    TADOQuery q;
    // The flag is changed directly in the table, after the taxpayer was set up in the usual way.
    ASSERT_TRUE(ExecADOQuery(QStringLiteral("update NSRJCXXZB set sfgy = 0 where zzhm = 'P002'"), q, false));
    for (const auto& [kind, found] : {std::pair{kindGPQQXQ, true}, std::pair{kindNTBC, false}}) {
        Tfrm_income_list* page = Open(kind);
        ASSERT_NE(page, nullptr);
        // The copy by name is needed because a structured binding could not be captured directly
        // by a lambda before C++20.
        SetIncomeEditHook([&, found = found](Tfrm_income_edit& dlg) {
            dlg.edGH->setText(QStringLiteral("G2"));
            dlg.FindByWorkNumber();
            // Comparing the result with the flag checks both directions: the stock options must
            // find P002, and the internal retirement must not.
            EXPECT_EQ(dlg.lbZZHM->currentText() == QStringLiteral("P002"), found) << dlg.Kind.title.toStdString();
            dlg.done(0);
        });
        page->OpenEditDialog(true);
    }
}

namespace {

TEST_F(OnceKindsTest, AnnuityPeriodPickersFollowTheYearRules)
{
    Taxpayer(QStringLiteral("P001"), QStringLiteral("G1"));
    RegularWage(QStringLiteral("P001"));
    Tfrm_income_list* page = Open(kindQYNJ);
    ASSERT_NE(page, nullptr);
    bool ran = false;
    SetIncomeEditHook([&](Tfrm_income_edit& dlg) {
        ran = true;
        auto& once = static_cast<Tfrm_income_other_edit&>(dlg);
        ASSERT_NE(once.DTQSRQ, nullptr);
        ASSERT_NE(once.DTZZRQ, nullptr);
        EXPECT_TRUE(once.DTQSRQ->isEnabled());
        EXPECT_FALSE(dlg.lbQSRQ->isVisibleTo(&dlg));
        dlg.edGH->setText(QStringLiteral("G1"));
        dlg.FindByWorkNumber();
        Type(dlg, QStringLiteral("QYJFE"), QStringLiteral("3000"));
        // Nothing but a period in 2009 opens the rate in this test; before the dates are touched
        // it is locked.
        EXPECT_FALSE(once.cbSl->isEnabled());
        // A start in 2009 makes the period the whole year 2009 and lets the rate be picked.
        once.DTQSRQ->setDate(QDate(2009, 5, 10));
        // Setting a date from code does not send editingFinished, so the signal that starts the
        // adjustment is sent by hand.
        emit once.DTQSRQ->editingFinished();
        EXPECT_EQ(once.DTQSRQ->date(), QDate(2009, 1, 1));
        EXPECT_EQ(once.DTZZRQ->date(), QDate(2009, 12, 31));
        EXPECT_TRUE(once.cbSl->isEnabled());
        // The row must carry the adjusted end as well, not just the picker.
        EXPECT_EQ(DateToQt(once.GetRow().PeriodEnd()), QDate(2009, 12, 31));
        // A start in March 2011 takes its whole month; the end of another year follows it.
        once.DTQSRQ->setDate(QDate(2011, 3, 15));
        emit once.DTQSRQ->editingFinished();
        EXPECT_EQ(once.DTQSRQ->date(), QDate(2011, 3, 1));
        // The end stood at 31 December 2009, a different year from the new start, so it moves to
        // the last day of the start's month.
        EXPECT_EQ(once.DTZZRQ->date(), QDate(2011, 3, 31));
        // Leaving 2009 locks the rate again.
        EXPECT_FALSE(once.cbSl->isEnabled());
        // An end date left moves to its month's last day and keeps a start of the same year.
        once.DTZZRQ->setDate(QDate(2011, 6, 2));
        emit once.DTZZRQ->editingFinished();
        EXPECT_EQ(once.DTQSRQ->date(), QDate(2011, 3, 1));
        // 2 June becomes 30 June. Start and end now lie in the same year, so the start in March
        // stays and the period covers four months.
        EXPECT_EQ(once.DTZZRQ->date(), QDate(2011, 6, 30));
        dlg.done(0);
    });
    page->OpenEditDialog(true);
    EXPECT_TRUE(ran);
    SetIncomeEditHook({});
}

}  // namespace

namespace {

// A one-off kind's file goes straight to the column mapping: the good rows are stored and
// computed, the unknown person is listed, and the page shows what was stored.
TEST_F(OnceKindsTest, ImportThroughTheColumnMappingStoresTheGoodRows)
{
    Taxpayer(QStringLiteral("P001"), QStringLiteral("G1"));
    Taxpayer(QStringLiteral("P002"), QStringLiteral("G2"));
    // Tab-separated text in GBK with a heading line and three rows; NOBODY stands between the good
    // ones, so the import must carry on past a refused row.
    const QString file = wexotest::writeFile(
        gsAppPath, QStringLiteral("fire.txt"),
        ToGBK(QStringLiteral("证照类型\t证照号码\t补偿额\t实际工作年限\r\n身份证\tP001\t100000\t5\r\n"
                             "身份证\tNOBODY\t5000\t1\r\n身份证\tP002\t60000\t3\r\n")));
    auto& page = static_cast<Tfrm_income_other&>(*Open(kindJCHTBC));
    ScriptedAnswers::clear();
    bool mapped = false;
    SetImportWizardHook([&](Tfrm_import_config& d) {
        mapped = true;
        // This marks the first line as headings; otherwise it would be taken for a fourth row of
        // data.
        d.cbtnHasTitleLine->setChecked(true);
        const QStringList mapping{QStringLiteral("*证照类型"), QStringLiteral("*证照号码"), QStringLiteral("*补偿额"),
                                  QStringLiteral("*实际工作年限")};
        // Entry i is assigned to file column i, so the list has to follow the order of the
        // headings in the file.
        for (int i = 0; i < mapping.size(); ++i) EXPECT_TRUE(d.SetMappingCell(i, mapping[i])) << mapping[i].toStdString();
        // The answers are queued before the OK click, because the import asks its questions while
        // that click is being handled.
        ScriptedAnswers::push(true);   // go on with the good rows
        ScriptedAnswers::push(true);
        d.btnOK->click();
        // If the mapping refuses to close, it is cancelled here, and the counts below then report
        // the failure.
        if (d.isVisible()) d.reject();
    });
    page.Once().ImportFromFile(page.Once().PayMonth(), QString(), file);
    SetImportWizardHook({});
    EXPECT_TRUE(mapped);
    // Two of the three rows are stored: the unknown person costs one row, not the whole file.
    EXPECT_EQ(Count(QStringLiteral("JCHTBCB")), 2) << AskedText().toStdString();
    EXPECT_EQ(Count(QStringLiteral("JCHTBCB"), QStringLiteral("zzhm='NOBODY'")), 0);
    // The file holds no tax column, so a tax above zero shows that the import computed the row.
    EXPECT_GT(Number(QStringLiteral("JCHTBCB"), QStringLiteral("YNSE"), QStringLiteral("zzhm='P001'")), 0);
    EXPECT_EQ(page.TLMain->Model()->RowCount(), 2);
    // The refused row was listed before the operator went on with the good ones.
    EXPECT_TRUE(Asked(QStringLiteral("IncomePromt: 解除合同一次性补偿明细表"))) << AskedText().toStdString();
    EXPECT_TRUE(Asked(QStringLiteral("成功导入2条"))) << AskedText().toStdString();
}

}  // namespace
