// The road of a self-check of a month before the clerk began with the client, against the
// simulated authority, as a clerk walks it: the taxpayers are registered in the accounting month
// and the month is declared; a past month is added on 申报概况 and its self-check started; in it
// the register lists nobody until the clerk takes the persons over (by hand and by the
// register's import), whose wages are then entered (by hand and by the wage import), built,
// declared and fed back, and merged into the month. Another month's self-check is started, a
// person taken over and a wage entered there, and cancelled: the folder is back as it was before
// it. The pages are the host's: shown through the entries the installed menu binds, driven by
// clicks and keys.
#include "RoadAuthority.h"
#include "RoadSteps.h"

#include "f_BusinFunc.h"
#include "KestrineHost.h"
#include "Tessel.h"
#include "TesselTreeList.h"
#include "c_declare_presenter.h"
#include "c_taxpayer_rules.h"
#include "f_AddWSB.h"
#include "f_Encoding.h"
#include "f_MainFrame.h"
#include "f_QuendaDialogs.h"
#include "f_import_config.h"
#include "f_income_edit.h"
#include "f_ImportSelfExam.h"
#include "f_income_list.h"
#include "f_taxpayer_page.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QRadioButton>
#include <QTest>
#include <QToolBar>
#include <dlfcn.h>

namespace {

QString U(const char* s)
{
    return QString::fromUtf8(s);
}

const QString kMonth = wexotest::kRoadMonth;   // the accounting month, 2011年12月
const QString kPast = QStringLiteral("201111");  // the month the self-check declares
const QString kOther = QStringLiteral("201110"); // the month whose self-check is cancelled
const QString kZhang = QStringLiteral("110101199001011237");
const QString kLi = QStringLiteral("110101198506150027");

class SelfCheckRoad : public wexotest::RoadTest {
protected:
    void SetUp() override
    {
        RoadTest::SetUp();
        KestrineHost::SetCurrentOperator(QStringLiteral("op"), QStringLiteral("操作员"));
        QString error;
        ASSERT_TRUE(KestrineHost::LoadMenuConfig(wexotest::installSourceDir() + QStringLiteral("Menu.xml"), error))
            << error.toStdString();
        wexotest::pointExchangeAt(server);   // the menu is the host's: the exchange is set again beside it
        QDir().mkpath(gsAppPath + QStringLiteral("AppComs"));
        QFile::copy(wexotest::installSourceDir() + QStringLiteral("/AppComs/ErrMsgList.xml"),
                    gsAppPath + QStringLiteral("AppComs/ErrMsgList.xml"));
        if (!gpSBBUpdate) gpSBBUpdate = &mark;
    }
    void TearDown() override
    {
        SetTaxpayerEditHook(nullptr);
        SetIncomeEditHook({});
        SetImportWizardHook({});
        Quenda::SetQuendaDialogHook({});
        Quenda::FreeMainFramePage();
        for (const TIncomeKindDesc& k : IncomeKinds())
            if (Tfrm_income_list* p = IncomePage(k.kindNo)) delete p;
        RoadTest::TearDown();
    }

    // The entry the installed menu binds to a function code, run as the host runs it.
    static void RunFunction(const char* code)
    {
        const TFuncEntry* entry = KestrineHost::FindFuncEntry(QLatin1String(code));
        ASSERT_NE(entry, nullptr) << code;
        using TEntry = int (*)(intptr_t, intptr_t, char*);
        const auto start = reinterpret_cast<TEntry>(dlsym(RTLD_DEFAULT, entry->Entry.toUtf8().constData()));
        ASSERT_NE(start, nullptr) << entry->Entry.toStdString();
        char params[kParamTextCapacity] = "";
        EXPECT_EQ(start(1, 0, params), 1) << code;
    }
    // A click on a grid's cell, as the clerk's mouse gives it.
    static void ClickCell(TTreeListGrid* grid, int row, int column)
    {
        const QRect r = grid->visualRect(grid->model()->index(row, column));
        ASSERT_TRUE(r.isValid()) << row << "/" << column;
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
    }
    static int RowOf(TTreeListGrid* grid, int column, const QString& text)
    {
        for (int r = 0; r < grid->Model()->RowCount(); ++r)
            if (grid->Model()->Text(r, column) == text) return r;
        return -1;
    }
    static QStringList Column(TTreeListGrid* grid, int column)
    {
        QStringList out;
        for (int r = 0; r < grid->Model()->RowCount(); ++r) out << grid->Model()->Text(r, column);
        return out;
    }
    // Typed as the clerk types it: keys, and Chinese through the input method.
    static void Type(QWidget* w, const QString& text)
    {
        for (const QChar c : text) {
            if (c.unicode() < 0x80) {
                QTest::keyClicks(w, QString(c));
            } else {
                QInputMethodEvent e;
                e.setCommitString(QString(c));
                QApplication::sendEvent(w, &e);
            }
        }
    }
    static void Click(QWidget* w)
    {
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(w->isEnabled()) << w->objectName().toStdString();
        QTest::mouseClick(w, Qt::LeftButton);
    }
    static int Count(const QString& table, const QString& where = QStringLiteral("1 = 1"))
    {
        return Scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(table, where)).toInt();
    }
    static QString Asked()
    {
        return ScriptedAnswers::asked().join(QLatin1Char('\n'));
    }

    // 申报概况, shown as the host shows it.
    Quenda::Tfrm_MainFrame* Home()
    {
        Quenda::Tfrm_MainFrame* home = Quenda::EnsureMainFramePage();
        if (!home->isVisible()) {
            home->resize(1366, 700);
            home->show();
        }
        home->InitPage(TRunState::Current());
        QApplication::processEvents();
        return home;
    }
    // 增加未申报月份: the month chosen in the dialog and confirmed.
    void AddPastMonth(Quenda::Tfrm_MainFrame* home, const QString& month)
    {
        Quenda::SetQuendaDialogHook([&](QDialog& d) {
            auto& dlg = dynamic_cast<Quenda::Tfrm_AddWSB&>(d);
            dlg.cboYear->setCurrentIndex(dlg.cboYear->findText(month.left(4)));
            dlg.cboYearSelect();
            dlg.cboMonth->setCurrentIndex(dlg.cboMonth->findText(month.mid(4, 2)));
            QTest::mouseClick(dlg.sBtnConfirm, Qt::LeftButton);
        });
        ScriptedAnswers::clear();
        Click(home->sbtnAddWSB);
        Quenda::SetQuendaDialogHook({});
        EXPECT_TRUE(Asked().contains(YMToChnText(month) + U("记录已经加入列表中"))) << Asked().toStdString();
    }
    // A past month's row ticked in the lower list and one of its buttons pressed, its question
    // answered yes.
    void PastMonthButton(Quenda::Tfrm_MainFrame* home, const QString& month, QWidget* button)
    {
        const int row = RowOf(home->tlWY, 1, YMToChnText(month));
        ASSERT_GE(row, 0);
        ClickCell(home->tlWY, row, 1);
        ScriptedAnswers::clear();
        ScriptedAnswers::push(true);
        Click(button);
    }
    // 启动自查 of a past month.
    void StartSelfCheck(Quenda::Tfrm_MainFrame* home, const QString& month)
    {
        PastMonthButton(home, month, home->sbtnQDZC);
        ASSERT_TRUE(Asked().contains(U("启动自查成功！"))) << Asked().toStdString();
    }
    // The self-check month ticked in the upper list: the run the pages then work in.
    void WorkIn(Quenda::Tfrm_MainFrame* home, const QString& month)
    {
        const int row = RowOf(home->tlDQ, 1, YMToChnText(month));
        ASSERT_GE(row, 0) << Column(home->tlDQ, 1).join(u',').toStdString();
        ClickCell(home->tlDQ, row, 1);
        ASSERT_EQ(gsSDYF, month);
        ASSERT_EQ(gsCBBZ, 2);
    }

    // 纳税人信息 of the run, as the navigation bar shows it.
    Tfrm_TaxpayerPage* TaxpayerPage()
    {
        RunFunction("03012-01-05-00-00");
        Tfrm_TaxpayerPage* page = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<Tfrm_TaxpayerPage*>(w)) page = p;
        return page;
    }
    // 增加(A) on the register: the person typed in and saved.
    void AddPerson(Tfrm_TaxpayerPage* page, const QString& gh, const QString& xm, const QString& zzhm)
    {
        SetTaxpayerEditHook([&](Tfrm_TaxpayerEdit& dlg) {
            Type(dlg.edtGH, gh);
            Type(dlg.edtXM, xm);
            Type(dlg.edtZZHM, zzhm);
            QTest::mouseClick(dlg.btnSave, Qt::LeftButton);
        });
        ScriptedAnswers::clear();
        auto* add = page->findChild<QAction*>(QStringLiteral("actAdd"));
        ASSERT_NE(add, nullptr);
        Click(page->ModuleToolbar()->widgetForAction(add));
        SetTaxpayerEditHook(nullptr);
    }

    // 正常工资薪金收入 of the run.
    Tfrm_income_list* WagePage()
    {
        RunFunction("03021-02-01-00-00");
        return IncomePage(kindZCGZXJ);
    }
    // 增加 on the wage page: the work number and Tab fill the person, the wage typed, saved.
    void EnterWageByHand(Tfrm_income_list* page, const QString& gh, const QString& wage, QString* filled = nullptr)
    {
        SetIncomeEditHook([&](Tfrm_income_edit& dlg) {
            dlg.show();
            dlg.activateWindow();
            QApplication::processEvents();
            dlg.edGH->setFocus();
            QTest::keyClicks(dlg.edGH, gh);
            QTest::keyClick(dlg.edGH, Qt::Key_Tab);
            if (filled) *filled = dlg.cbXM->currentText() + u'|' + dlg.lbZZHM->currentText();
            TTozzelEdit* yfgz = dlg.Edits.value(QStringLiteral("YFGZ"));
            yfgz->setFocus();
            yfgz->selectAll();
            QTest::keyClicks(yfgz, wage);
            QTest::keyClick(yfgz, Qt::Key_Tab);
            ScriptedAnswers::clear();
            QTest::mouseClick(dlg.btnSave, Qt::LeftButton);
            EXPECT_TRUE(Asked().contains(U("保存成功！"))) << Asked().toStdString();
            ScriptedAnswers::clear();
            dlg.done(0);
        });
        Click(page->findChild<QWidget*>(QStringLiteral("ToolButton6")));
        SetIncomeEditHook({});
    }
    // 自查数据导入 (offered by the authority's switch): the month's regular wages from a text file
    // of ID type, ID number and wage, its columns mapped in the wizard.
    void ImportSelfCheckWages(const QString& text)
    {
        ASSERT_TRUE(WriteIniValueStr_Encrypt(gsAppPath + QStringLiteral("SysConfig.dat"), QStringLiteral("SysConfig"),
                                             QStringLiteral("UseSelfExamImport"), QStringLiteral("1")));
        const QString file = gsAppPath + QStringLiteral("wages.txt");
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(ToGBK(text));
        f.close();
        RunFunction("03081-10-01-00-00");
        TfrmImportSelfExam* page = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<TfrmImportSelfExam*>(w)) page = p;
        ASSERT_NE(page, nullptr);
        // the kind chosen with the arrow keys, as a closed drop-down takes them
        ASSERT_GE(page->cbxImportType->findText(U("正常工资薪金收入")), 0);
        page->cbxImportType->setFocus();
        for (int i = 0; i < page->cbxImportType->count() && page->cbxImportType->currentText() != U("正常工资薪金收入"); ++i)
            QTest::keyClick(page->cbxImportType, Qt::Key_Down);
        ASSERT_EQ(page->Report()->FCaption, U("正常工资薪金收入"));
        SetImportWizardHook([&](Tfrm_import_config& d) {
            const QStringList mapping{U("*证照类型"), U("*证照号码"), U("*应发工资")};
            for (int i = 0; i < mapping.size(); ++i) EXPECT_TRUE(d.SetMappingCell(i, mapping[i])) << i;
            if (!d.cbtnHasTitleLine->isChecked()) d.cbtnHasTitleLine->click();
            QTest::mouseClick(d.btnOK, Qt::LeftButton);
            if (d.isVisible()) d.reject();
        });
        ScriptedAnswers::clear();
        ScriptedAnswers::push(file);
        ScriptedAnswers::push(true);   // "将导入2011年11月的正常薪金收入数据，是否继续？"
        Click(page->btnImpt);
        EXPECT_TRUE(Asked().contains(U("将导入2011年11月的正常薪金收入数据，是否继续？"))) << Asked().toStdString();
        SetImportWizardHook({});
        delete page;
    }

    // The agent's register as "SDYF-BDYF/CBBZ/SCBZ/DQYF" per person, ordered.
    QStringList Versions(const QString& zzhm)
    {
        QStringList out;
        TADOQuery q;
        EXPECT_TRUE(ExecADOQuery(QStringLiteral("SELECT sdyf || '-' || bdyf || '/' || cbbz || '/' || scbz || '/' || "
                                                "COALESCE(dqyf, '') FROM nsrjcxxzb WHERE zzhm = :h ORDER BY sdyf, bdyf"),
                                 q, true, TDBParams{{QStringLiteral("h"), zzhm}}));
        for (q.First(); !q.Eof(); q.Next()) out << q.Fields(0).AsString();
        return out;
    }
    // Every row of the tables a self-check writes, as text: what "as before" compares.
    QStringList Snapshot()
    {
        QStringList out;
        for (const char* t : {"nsrjcxxzb", "sbzb", "sbcb", "sbfb", "fkb", "kjsdsbgb", "zcgzxjmxb"}) {
            TADOQuery q;
            EXPECT_TRUE(ExecADOQuery(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(QLatin1String(t)), q, true));
            for (q.First(); !q.Eof(); q.Next()) {
                QStringList cells;
                for (int i = 0; i < q.FieldCount(); ++i) cells << q.Fields(i).AsString();
                out << QLatin1String(t) + u':' + cells.join(u'|');
            }
        }
        return out;
    }

    // 申 报 and 获取反馈 on the declaration page, in the run.
    void Declare()
    {
        declare.Run = TRunState::Current();
        QString message;
        ASSERT_TRUE(declare.LoadDeclareList(declare.Run, 0, message)) << message.toStdString();
        declare.SendMethod = 0;
        declare.DeclareClicked();
    }
    QString Fetch()
    {
        declare.Run = TRunState::Current();
        declare.FeedbackClicked();
        return declare.ResultLines.join(u'|');
    }
    // The taxpayer file of the last declaration upload, as the authority received it.
    QString PostedTaxpayerFile()
    {
        QString text;
        for (const wexoauth::ReceivedRequest& r : server.requests())
            if (r.actionCode == 6012) {
                text.clear();
                for (const wexoauth::AuthorityFile& f : r.files)
                    if (f.name.contains(QLatin1String("0602"))) text = FromGBK(f.content);
            }
        return text;
    }

    wexoauth::RoadAuthority road{server};
    TDeclarePresenter declare{TRunState()};
};

TEST_F(SelfCheckRoad, APastMonthIsTakenOverFilledDeclaredAndFedBackAnotherIsCancelledBackToBefore)
{
    // The accounting month: both persons registered in it, their wages declared and deducted.
    {
        const auto countries = TaxpayerRules::Countries(rulestest::kAgent);
        for (auto [gh, xm, zzhm] : {std::tuple{"001", "张三", kZhang}, std::tuple{"002", "李四", kLi}}) {
            TTaxpayerEntry e;
            e.GH = QLatin1String(gh);
            e.XM = U(xm);
            e.ZZHM = zzhm;
            ASSERT_EQ(TaxpayerRules::Check(e, rulestest::kAgent, kMonth, countries), QString());
            QString err;
            ASSERT_TRUE(TaxpayerRules::Save(e, rulestest::kAgent, kMonth, err)) << err.toStdString();
        }
    }
    wexotest::enterWage(kZhang, 9000);
    wexotest::enterWage(kLi, 5200);
    wexotest::buildDeclaration();
    Declare();
    const QString f1 = Fetch();
    const QString f2 = Fetch();
    ASSERT_EQ(Scalar(QStringLiteral("SELECT sbbz || '/' || sbfk || '/' || COALESCE(kkfk, '') FROM sbzb WHERE sbyf = :p1"), {kMonth}).toString(),
              QStringLiteral("1/3/1")) << f1.toStdString() << "\n" << f2.toStdString();

    // 申报概况: the past month added and its self-check started; the month ticked above.
    Quenda::Tfrm_MainFrame* home = Home();
    AddPastMonth(home, kPast);
    StartSelfCheck(home, kPast);
    WorkIn(home, kPast);

    // 纳税人信息 in the self-check month: nobody yet. 张三 is taken over by hand, 李四 by the
    // register's import, each as the month's self-check version beside the later registration.
    Tfrm_TaxpayerPage* register_ = TaxpayerPage();
    ASSERT_NE(register_, nullptr);
    EXPECT_EQ(register_->TL->Model()->RowCount(), 0);
    AddPerson(register_, QStringLiteral("001"), U("张三"), kZhang);
    EXPECT_FALSE(Asked().contains(U("已经存在"))) << Asked().toStdString();
    EXPECT_EQ(Column(register_->TL, 1), QStringList{U("张三")});
    {
        const QString file = gsAppPath + QStringLiteral("register.txt");
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ToGBK(U("工号\t姓名\t证照类型\t证照号码\t国籍\r\n002\t李四\t身份证\t") + kLi + U("\t中国\r\n")));
        f.close();
        ScriptedAnswers::clear();
        ScriptedAnswers::push(file);
        Click(register_->ModuleToolbar()->widgetForAction(register_->findChild<QAction*>(QStringLiteral("actImport"))));
        EXPECT_TRUE(Asked().contains(U("共读取1行，成功导入1个纳税人。"))) << Asked().toStdString();
    }
    EXPECT_EQ(Column(register_->TL, 1), (QStringList{U("张三"), U("李四")}));
    EXPECT_EQ(Versions(kZhang), (QStringList{QStringLiteral("201111-201111/2/0/201201"), QStringLiteral("201112-999912/0/0/")}));
    EXPECT_EQ(Versions(kLi), (QStringList{QStringLiteral("201111-201111/2/0/201201"), QStringLiteral("201112-999912/0/0/")}));
    // Adding 张三 a second time is refused: the month has him now.
    AddPerson(register_, QStringLiteral("003"), U("张三"), kZhang);
    EXPECT_TRUE(Asked().contains(U("证照类型为身份证、证照号码为") + kZhang + U("的纳税人已经存在！"))) << Asked().toStdString();
    register_->close();
    delete register_;

    // 正常工资薪金收入 in the self-check month: 张三 by his work number and Tab, 李四 from a file.
    Tfrm_income_list* wages = WagePage();
    ASSERT_NE(wages, nullptr);
    QString filled;
    EnterWageByHand(wages, QStringLiteral("001"), QStringLiteral("8000"), &filled);
    EXPECT_EQ(filled, U("张三|") + kZhang);
    delete wages;
    ImportSelfCheckWages(U("证照类型\t证照号码\t应发工资\r\n身份证\t") + kLi + U("\t6000\r\n"));
    EXPECT_EQ(Count(QStringLiteral("ZCGZXJMXB"), QStringLiteral("ffyf = '%1' AND cbbz = 2").arg(kPast)), 2) << Asked().toStdString();

    // Built, declared, fed back: the declaration carries the month's self-check versions.
    wexotest::buildDeclaration();
    const QString w = Scalar(QStringLiteral("SELECT max(wysbh) FROM sbzb WHERE sbyf = :p1"), {kMonth}).toString();
    Declare();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT sbbz FROM sbzb WHERE wysbh = :p1"), {w}).toInt(), 1) << declare.ResultLines.join(u'|').toStdString();
    const QString posted = PostedTaxpayerFile();
    EXPECT_EQ(posted.count(QStringLiteral("SDYF=\"201111\"")), 2) << posted.toStdString();
    EXPECT_EQ(posted.count(QStringLiteral("CBBZ=\"2\"")), 2) << posted.toStdString();
    const QString fed = Fetch();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT sbfk FROM sbzb WHERE wysbh = :p1"), {w}).toInt(), 3) << fed.toStdString();
    // Merged: the month's rows are its normal rows now, the versions final.
    EXPECT_EQ(Count(QStringLiteral("ZCGZXJMXB"), QStringLiteral("ffyf = '%1' AND cbbz = 0").arg(kPast)), 2);
    EXPECT_EQ(Versions(kZhang), (QStringList{QStringLiteral("201111-201111/2/0/"), QStringLiteral("201112-999912/0/0/")}));
    Fetch();

    // The accounting month still has each person once.
    SetRunState(TRunState{rulestest::kAgent, kMonth, kMonth, 0, 0});
    {
        QList<TTaxpayerEntry> rows;
        QString err;
        ASSERT_TRUE(TaxpayerRules::List(rulestest::kAgent, kMonth, QString(), rows, err));
        EXPECT_EQ(rows.size(), 2);
    }

    // Another past month: started, a person taken over and a wage entered, then cancelled.
    home = Home();
    const QStringList before = Snapshot();
    const QStringList pastBefore = Column(home->tlWY, 1);
    const QStringList currentBefore = Column(home->tlDQ, 1);
    AddPastMonth(home, kOther);
    StartSelfCheck(home, kOther);
    WorkIn(home, kOther);
    register_ = TaxpayerPage();
    ASSERT_NE(register_, nullptr);
    AddPerson(register_, QStringLiteral("001"), U("张三"), kZhang);
    EXPECT_EQ(register_->TL->Model()->RowCount(), 1);
    delete register_;
    wages = WagePage();
    EnterWageByHand(wages, QStringLiteral("001"), QStringLiteral("7000"));
    delete wages;
    ASSERT_NE(Snapshot(), before);

    home = Home();
    PastMonthButton(home, kOther, home->sbtnCX);
    EXPECT_TRUE(Asked().contains(U("撤销成功！"))) << Asked().toStdString();
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(Column(home->tlWY, 1), pastBefore) << "the month is off the list";
    EXPECT_EQ(Column(home->tlDQ, 1), currentBefore);
    EXPECT_EQ(gsCBBZ, 0);
    EXPECT_EQ(road.pending(), 0);
}

}  // namespace
