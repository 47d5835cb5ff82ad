// The column wizards as the self-examination import and the non-wage module call them.
#include "TovrinFixture.h"
#include "Tovrin.h"
#include "f_Encoding.h"
#include "f_SysUnit.h"
#include "f_import_config.h"

#include "Tessel.h"

#include <QCheckBox>
#include <QLabel>
#include <QTableWidget>

using namespace tovrintest;

namespace {

// Drives the two column-mapping dialogs without a user: a hook set before each call receives the
// dialog, fills or closes it, and the test then reads the rule stored in the system configuration
// file. The hook outlives the call, so it is cleared before the base class tears the folder down.
class ImportWizards : public TovrinTest {
protected:
    void TearDown() override
    {
        SetImportWizardHook({});
        TovrinTest::TearDown();
    }
    QString Rule(const QString& key)
    {
        QString v;
        ReadIniValueStr(gsSysConfigFile, S("DRXXGZ"), key, QString(), v);
        return v;
    }
};

TEST_F(ImportWizards, TextMappingIsSavedUnderTheRuleKey)
{
    // The sample is written in GBK, tab-separated, with a title line above its one data row.
    const QString file = wexotest::writeFile(dir.path(), S("wage.txt"),
                                             ToGBK(S("证照类型\t证照号码\t应发工资\r\n身份证\t110\t5000\r\n")));
    bool shown = false;
    SetImportWizardHook([&](Tfrm_import_config& d) {
        shown = true;
        EXPECT_EQ(d.lbBusinessName->text(), S("自查导入"));
        d.cbtnHasTitleLine->setChecked(true);
        d.SetMappingCell(0, S("*证照类型"));
        d.SetMappingCell(1, S("*证照号码"));
        d.SetMappingCell(2, S("*应发工资"));
        d.btnOK->click();
        // A dialog still open after OK has refused the mapping; its prompts go into the failure,
        // and closing it lets the call return.
        if (d.isVisible()) {
            ADD_FAILURE() << Asked().toStdString();
            d.reject();
        }
    });
    EXPECT_TRUE(ShowImportConfig(S("正常工资薪金收入明细表"), S("自查导入"), S("ZCGZXJ"), file));
    EXPECT_TRUE(shown);
    // The captions are stored in column order after the leading 1, with their asterisks.
    EXPECT_EQ(Rule(S("ZCGZXJ")), S("1|*证照类型|*证照号码|*应发工资"));
    EXPECT_EQ(Rule(S("ZCGZXJEXCEL")), QString()) << "the workbook rule stays apart";
}

TEST_F(ImportWizards, MalformedOrMissingFilesAreRefused)
{
    // Should a dialog open after all, it is closed at once and the test does not wait for input.
    SetImportWizardHook([](Tfrm_import_config& d) { d.reject(); });
    const QString broken = wexotest::writeFile(dir.path(), S("broken.xlsx"), "this is no workbook");
    EXPECT_FALSE(ShowImportExcel(S("正常工资薪金收入明细表"), S("导入"), S("ZCGZXJ"), broken));
    EXPECT_FALSE(ShowImportConfig(S("正常工资薪金收入明细表"), S("导入"), S("ZCGZXJ"), dir.file(S("none.txt"))));
    EXPECT_EQ(Rule(S("ZCGZXJEXCEL")), QString());
    EXPECT_EQ(Rule(S("ZCGZXJ")), QString());
}

}  // namespace
