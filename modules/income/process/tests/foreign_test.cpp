// Foreigners' wages: currency entries kept with their row, month delete and one person's delete,
// zero rows, the copy of an entered month, the kind's import checks and its text export.
#include "ProcessFixture.h"

#include "ScriptedAnswers.h"
#include "c_consterror.h"
#include "c_income_files.h"
#include "c_income_foreign.h"
#include "f_Encoding.h"

#include <QFile>

using namespace processtest;

namespace {

// The checks count rows in these two tables with plain SQL, so they see what was stored and not
// what the process object believes. A wage row holds the first currency of its four sides in its
// own fields; further currencies are rows of kEntries.
const QString kEntries = QStringLiteral("WJRYBZJEPJB");
const QString kWages = QStringLiteral("WJRYXJMXB");

// Builds rows, registered persons and task records for kind 0102. The tests write through the
// process object and then look at the tables, mostly through Entries and Count.
class ForeignProcess : public FileProcessTest {
protected:
    // Make hands out the base type, so ownership is released and taken up again under the foreign
    // kind's type. The cast yields null if the factory made another class, which is why the first
    // test asserts the pointer before using it.
    std::unique_ptr<TIncomeForeignProcess> MakeForeign(const QString& month = kMonth)
    {
        auto p = Make(QStringLiteral("0102"), month);
        return std::unique_ptr<TIncomeForeignProcess>(dynamic_cast<TIncomeForeignProcess*>(p.release()));
    }
    // A registered foreign employee of A1.
    static void Foreigner(const QString& zzhm) { Taxpayer(zzhm, QStringLiteral("G") + zzhm, QStringLiteral("840"), 0); }
    // A row of the person with yuan on side 1; `entries` further currencies on sides 1 and 3.
    static TIncomeRow Wage(const QString& zzhm, int entries = 0, const QString& month = kMonth)
    {
        // KindRow supplies the kind, month and person; the lines below add what is particular to a
        // foreigner's wage row. Tests that need another pay month or flag change it on the result.
        TIncomeRow r = KindRow(QStringLiteral("0102"), month, zzhm);
        auto& w = r.As<TRec_WJRYXJ>();
        w.GJ = QStringLiteral("840");
        w.SYGS = 0;
        w.BZ1 = QStringLiteral("840");
        w.JE1 = 1000;
        w.PJ1 = 6.831234;
        // The code "-1" stands for no currency, so sides 2, 3 and 4 have empty first entries. With
        // entries given, side 3 then holds its currencies in the list only, behind an empty first
        // one.
        w.BZ2 = w.BZ3 = w.BZ4 = QStringLiteral("-1");
        w.RMB1 = 9000;
        w.DYTS = 31;
        // A half day, so that a column or conversion keeping whole days only would show up in the
        // read-back and in the export.
        w.JNTS = 20.5;
        w.FYKCBZ = 4800;
        // One round adds an entry to side 1 and one to side 3, so a row made with n entries has 2n
        // rows in the entry table: Wage(x, 2) gives 4. The amounts rise with i, 100 then 101,
        // which lets a test check the order of the list.
        for (int i = 0; i < entries; ++i) {
            w.currencyList(1).append({QStringLiteral("392"), 100.0 + i, 0.081234});
            w.currencyList(3).append({QStringLiteral("978"), 10.0 + i, 8.5});
        }
        return r;
    }
    // The default condition holds for any row, so a call without an argument counts the whole
    // entry table.
    static int Entries(const QString& where = QStringLiteral("1=1")) { return Count(kEntries, where); }
    static TRec_Btxx Header(const QString& month = kMonth) { return FileHeader(QStringLiteral("5"), month); }
    // The zero-row task needs only the target month and leaves the source empty; the copy names
    // both. A new record is made before a further run so that Result, Count and Msg of the last
    // one cannot pass for the new outcome.
    static TRec_Import Task(const QString& target, const QString& source = QString())
    {
        TRec_Import rec;
        rec.CurrentYM = target;
        rec.TargetYM = target;
        rec.SourceYM = source;
        return rec;
    }
};

// Insert, read, update and delete keep a row's entries with it, under the one ZCYF it is stored with.
TEST_F(ForeignProcess, CurrencyEntriesStayWithTheirRow)
{
    auto p = MakeForeign();
    ASSERT_TRUE(p);
    QString err;
    ASSERT_EQ(p->InsertRow(Wage(QStringLiteral("F001"), 2), false, &err), TRowResult::Done) << err.toStdString();
    ASSERT_EQ(p->InsertRow(Wage(QStringLiteral("F002"), 1), false, &err), TRowResult::Done) << err.toStdString();
    // The stored insert raises flag 5 of the mark. The test of a failing entry checks the other
    // half: an insert that is undone must not raise it.
    EXPECT_TRUE(mark.Flag(5));
    EXPECT_EQ(Entries(QStringLiteral("zzhm='F001'")), 4);
    // ZFLX holds the side, so two of the four entries are found under 1. The entry carries the
    // same ZCYF as the wage row counted next; if the two differed, later reads and deletes by that
    // key would miss the entries.
    EXPECT_EQ(Entries(QStringLiteral("zzhm='F001' and zcyf='201112' and zflx=1")), 2);
    EXPECT_EQ(Count(kWages, QStringLiteral("zzhm='F001' and zcyf='201112'")), 1);

    // Read back: the lists in their order, rates with six decimals, half days as stored.
    TIncomeRow row = p->NewRow();
    // Only the person is set on the new row, as a screen would do after a number is typed; the
    // read must fill in the rest, ZCYF included.
    row.SetValue(QStringLiteral("ZZLX"), 10);
    row.SetValue(QStringLiteral("ZZHM"), QStringLiteral("F001"));
    row.As<TRec_WJRYXJ>().currencyList(4).append({QStringLiteral("826"), 1, 1});   // left over: must go
    ASSERT_EQ(p->ReadRow(row, 0), TRowResult::Done);
    const auto& w = row.As<TRec_WJRYXJ>();
    ASSERT_EQ(w.currencyList(1).size(), 2);
    // The second entry was made with 100 + 1, so 101 at index 1 shows that the order survived
    // storing and reading.
    EXPECT_NEAR(w.currencyList(1)[1].JE, 101, 0.005);
    EXPECT_NEAR(w.currencyList(1)[0].PJ, 0.081234, 1e-9);
    EXPECT_EQ(w.currencyList(3).size(), 2);
    EXPECT_TRUE(w.currencyList(4).isEmpty());
    EXPECT_NEAR(w.PJ1, 6.831234, 1e-9);
    EXPECT_NEAR(w.JNTS, 20.5, 1e-9);
    EXPECT_EQ(w.ZCYF, QStringLiteral("201112"));

    // One currency left on side 1, none on side 3: exactly one entry remains, the other row's stay.
    TIncomeRow changed = row;
    // The reference goes into `changed`, not into `row`, and is used again further down, so the
    // second update builds on the fields set for the first.
    auto& c = changed.As<TRec_WJRYXJ>();
    c.currencyList(1).removeLast();
    c.currencyList(3).clear();
    c.RMB1 = 7000;
    ASSERT_EQ(p->UpdateRow(changed, false, &err), TRowResult::Done) << err.toStdString();
    EXPECT_EQ(Entries(QStringLiteral("zzhm='F001'")), 1);
    EXPECT_EQ(Entries(QStringLiteral("zzhm='F002'")), 2);
    EXPECT_NEAR(Number(kWages, QStringLiteral("RMB1"), QStringLiteral("zzhm='F001'")), 7000, 0.005);

    // A row carrying another entry month still updates the stored row and its entries.
    c.ZCYF = QStringLiteral("201001");
    c.currencyList(1).clear();
    ASSERT_EQ(p->UpdateRow(changed, false, &err), TRowResult::Done) << err.toStdString();
    // Both lists are now empty, so no entry may remain. An update that looked for entries under
    // 201001 would miss the one stored under 201112 and leave the count at 1.
    EXPECT_EQ(Entries(QStringLiteral("zzhm='F001'")), 0);
    // Still one row: the different ZCYF must not turn the update into a second row.
    EXPECT_EQ(Count(kWages, QStringLiteral("zzhm='F001'")), 1);

    ASSERT_EQ(p->InsertRow(Wage(QStringLiteral("F003"), 2)), TRowResult::Done);
    // The row handed over has no entries in its lists, yet four are stored. The delete has to find
    // them by the row's key and cannot rely on what the caller carries.
    ASSERT_EQ(p->DeleteRow(Wage(QStringLiteral("F003")), &err), TRowResult::Done) << err.toStdString();
    EXPECT_EQ(Entries(QStringLiteral("zzhm='F003'")), 0);
    EXPECT_EQ(Count(kWages, QStringLiteral("zzhm='F003'")), 0);
    EXPECT_EQ(Entries(QStringLiteral("zzhm='F002'")), 2);
}

// The wage row and its entries are one unit of work in both directions: an entry that cannot be
// written takes the insert or the update of its row back with it.
TEST_F(ForeignProcess, AFailingEntryLeavesNeitherRowNorEntries)
{
    auto p = MakeForeign();
    ASSERT_EQ(p->InsertRow(Wage(QStringLiteral("F001"), 1)), TRowResult::Done);
    // The failure is set on the entry table and for one person only, so the wage row itself can be
    // written first. Without a rollback it would stay behind without its currencies.
    FailInsertsOf(kEntries, QStringLiteral("F002"));
    // The good insert of F001 has already raised flag 5. It is wiped here, or the check below
    // would see that earlier flag.
    mark.Clear();
    mark.WYSBH = QStringLiteral("OPEN0001");
    EXPECT_EQ(p->InsertRow(Wage(QStringLiteral("F002"), 2)), TRowResult::Failed);
    EXPECT_EQ(Count(kWages, QStringLiteral("zzhm='F002'")), 0);
    EXPECT_EQ(Entries(QStringLiteral("zzhm='F002'")), 0);
    EXPECT_FALSE(mark.Flag(5));

    // An update whose entries fail keeps the stored row and its entries as they were.
    TADOQuery q;
    // The trigger is named after the table and not after the person, so the one for F002 has to go
    // before one for F001 is set on the same table.
    ASSERT_TRUE(ExecADOQuery(QStringLiteral("drop trigger fail_WJRYBZJEPJB"), q, false));
    FailInsertsOf(kEntries, QStringLiteral("F001"));
    // Differs from the stored row in both parts: three entries a side in place of one, and RMB1 of
    // 1 in place of 9000. After the failed update the old values, 2 entries and 9000, must be
    // found.
    TIncomeRow r = Wage(QStringLiteral("F001"), 3);
    r.As<TRec_WJRYXJ>().RMB1 = 1;
    EXPECT_EQ(p->UpdateRow(r), TRowResult::Failed);
    EXPECT_EQ(Entries(QStringLiteral("zzhm='F001'")), 2);
    EXPECT_NEAR(Number(kWages, QStringLiteral("RMB1"), QStringLiteral("zzhm='F001'")), 9000, 0.005);
}

// The month delete, the whole-month rebuild and one person's delete take exactly the entries of
// the rows they delete.
TEST_F(ForeignProcess, DeletesTakeOnlyTheEntriesOfTheRowsDeleted)
{
    auto p = MakeForeign();
    ASSERT_EQ(p->InsertRow(Wage(QStringLiteral("F001"), 1)), TRowResult::Done);
    ASSERT_EQ(p->InsertRow(Wage(QStringLiteral("F002"), 1)), TRowResult::Done);
    TIncomeRow other = Wage(QStringLiteral("F003"), 1);
    other.SetValue(QStringLiteral("FFYF"), QStringLiteral("201201"));   // same period, another pay month
    ASSERT_EQ(p->InsertRow(other), TRowResult::Done);
    // Same person, period and pay month as the first row; only CBBZ differs. Entries matched
    // without that flag would be lost together with the other row's.
    TIncomeRow supplementary = Wage(QStringLiteral("F001"), 1);
    supplementary.SetValue(QStringLiteral("CBBZ"), 1);
    ASSERT_EQ(p->InsertRow(supplementary), TRowResult::Done);

    QString err;
    // The third argument is a piece of SQL put after the delete's own conditions, so it has to
    // begin with " and". An empty one deletes the whole pay month of the current mode.
    ASSERT_EQ(p->DeleteMonth(kMonth, kMonth, QStringLiteral(" and zzhm = 'F002'"), &err), TRowResult::Done) << err.toStdString();
    EXPECT_EQ(Entries(QStringLiteral("zzhm='F002'")), 0);
    // Four is two rows of two entries each: the ordinary row of F001 and the one with CBBZ 1.
    EXPECT_EQ(Entries(QStringLiteral("zzhm='F001'")), 4);

    ASSERT_EQ(p->DeleteMonth(kMonth, kMonth, QString(), &err), TRowResult::Done) << err.toStdString();
    EXPECT_EQ(Count(kWages, QStringLiteral("ffyf='201112' and cbbz=0")), 0);
    EXPECT_EQ(Entries(QStringLiteral("zzhm='F001' and cbbz=0")), 0);
    EXPECT_EQ(Entries(QStringLiteral("zzhm='F001' and cbbz=1")), 2) << "another mode's row keeps its entries";
    EXPECT_EQ(Entries(QStringLiteral("zzhm='F003'")), 2) << "another pay month's row keeps its entries";

    // One person's delete: the person's rows of the pay month whatever their flag, with their
    // own entries; another person's stay.
    ASSERT_EQ(p->InsertRow(Wage(QStringLiteral("F001"), 1)), TRowResult::Done);
    // F001 was just entered again, so the pay month holds one row of the person with CBBZ 0 and
    // one with CBBZ 1. Both have to go here, unlike in the month delete, which kept the second.
    EXPECT_TRUE(p->DeleteTaxpayerRows(kAgent, kMonth, 10, QStringLiteral("F001"), &err)) << err.toStdString();
    EXPECT_EQ(Count(kWages, QStringLiteral("zzhm='F001'")), 0);
    EXPECT_EQ(Entries(QStringLiteral("zzhm='F001'")), 0);
    EXPECT_EQ(Entries(QStringLiteral("zzhm='F003'")), 2);
}

// A person has one row of a period: another pay month's row of the period is found, and an
// import does not give the person a second one.
TEST_F(ForeignProcess, ARowOfThePeriodIsFoundUnderAnyPayMonth)
{
    Foreigner(QStringLiteral("F001"));
    auto p = MakeForeign();
    TIncomeRow other = Wage(QStringLiteral("F001"));
    other.SetValue(QStringLiteral("FFYF"), QStringLiteral("201201"));
    ASSERT_EQ(p->InsertRow(other), TRowResult::Done);
    QString message;
    // The stored row has pay month 201201 and the one asked about 201112, with the same period. A
    // search by pay month would find nothing and let a second row in; the message names the
    // period.
    EXPECT_TRUE(p->CheckRowExists(Wage(QStringLiteral("F001")), message));
    EXPECT_EQ(message, GetErrMsgByCode(6304057, QStringLiteral("2011年12月")));

    const QString file = Path(QStringLiteral("in.txt"));
    const QString formula = p->Business->Formulas->GetBMToJC(QStringLiteral("0"));
    // Eight cells parted by tabs, in the order of the mapping passed below. 无 is the currency cell
    // for none, and its amount and rate are 0, so the row has no other reason to be refused than
    // the one already stored.
    WriteText(file, QStringLiteral("身份证\tF001\t") + formula + QStringLiteral("\t20\t9000\t无\t0\t0\n"));
    TRec_Btxx header = Header();
    QStringList messages;
    QString period;
    // The import asks before it goes on. Answers are queued ahead of the call, since no one is
    // there to click.
    ScriptedAnswers::push(true);
    EXPECT_EQ(p->ImportFile(file, header, fmText,
                            QStringLiteral("*证照类型|*证照号码|*适用公式|境内天数|境内收入境内雇主支付人民币|"
                                           "境内收入境内雇主支付币种|境内收入境内雇主支付金额|境内收入境内雇主支付牌价"),
                            messages, message, period, true),
              TIncomeImportResult::NoValidRow)
        << messages.join('\n').toStdString();
    // The result alone would also fit a line that could not be read, so the reason is checked too:
    // it is the same message that CheckRowExists gave above.
    EXPECT_TRUE(messages.contains(GetErrMsgByCode(6304057, QStringLiteral("2011年12月")))) << messages.join('\n').toStdString();
    EXPECT_EQ(Count(kWages, QStringLiteral("zzhm='F001'")), 1);
}

// An imported row keeps the file's deductible donation within the cap, where a plain
// computation would put the cap in its place.
TEST_F(ForeignProcess, TheFilesDeductibleDonationStands)
{
    Foreigner(QStringLiteral("F001"));
    auto p = MakeForeign();
    const QString file = Path(QStringLiteral("in.txt"));
    const QString formula = p->Business->Formulas->GetBMToJC(QStringLiteral("0"));
    // The last two cells are the donation made, 5000, and the deductible part, 1000. The second is
    // below the cap on purpose: if the import computed the cap and stored that, the check for 1000
    // would fail.
    WriteText(file, QStringLiteral("身份证\tF001\t") + formula + QStringLiteral("\t31\t9000\t5000\t1000\n"));
    TRec_Btxx header = Header();
    QStringList messages;
    QString message, period;
    ScriptedAnswers::push(true);
    ASSERT_EQ(p->ImportFile(file, header, fmText,
                            QStringLiteral("*证照类型|*证照号码|*适用公式|境内天数|境内收入境内雇主支付人民币|"
                                           "实际捐赠额|准予扣除捐赠额"),
                            messages, message, period, true),
              TIncomeImportResult::AllImported)
        << messages.join('\n').toStdString();
    EXPECT_NEAR(Number(kWages, QStringLiteral("SJJZE"), QStringLiteral("zzhm='F001'")), 5000, 0.005);
    EXPECT_NEAR(Number(kWages, QStringLiteral("ZYKCJZE"), QStringLiteral("zzhm='F001'")), 1000, 0.005);
}

TEST_F(ForeignProcess, ZeroRowsForTheQualifyingForeignersOnlyAndTheRebuildInOneTransaction)
{
    for (const char* z : {"F001", "F002", "F003"}) Foreigner(QLatin1String(z));
    Taxpayer(QStringLiteral("C001"), QStringLiteral("GC"));   // Chinese with domicile: not this kind
    // Two rows to a block, so that three persons need a second block. The rollback further down is
    // only worth testing when an earlier block has already been written.
    giBlock = 2;
    auto p = MakeForeign();
    QString periods, message;
    EXPECT_EQ(p->OpenMonth(kMonth, periods, message), TIncomeMonthState::OpenEmpty)
        << "no row: nothing is added";
    ASSERT_EQ(p->InsertRow(Wage(QStringLiteral("F001"), 1)), TRowResult::Done);
    // Now that the month has a row, opening it adds zero rows for the foreigners who have none:
    // F001 keeps the entered row and F002 and F003 get one each, three in all.
    EXPECT_EQ(p->OpenMonth(kMonth, periods, message), TIncomeMonthState::ZeroRowsAdded);
    EXPECT_EQ(Count(kWages, QStringLiteral("ffyf='201112'")), 3);
    EXPECT_EQ(Count(kWages, QStringLiteral("zzhm='C001'")), 0);
    // A zero row still has to be a usable one: its currency sides hold "-1" and not an empty text,
    // and the nationality comes from the register.
    EXPECT_EQ(Count(kWages, QStringLiteral("zzhm='F002' and bz1='-1' and bz4='-1' and sdxm='0102' and gj='840'")), 1);
    EXPECT_NEAR(Number(kWages, QStringLiteral("FYKCBZ"), QStringLiteral("zzhm='F003'")), 4800, 0.005);
    EXPECT_FALSE(p->HasManyZeroRows(kMonth, kMonth));

    // Without dependent rows the month is rebuilt: entered amounts and entries give way to zero rows.
    TRec_Import rec = Task(kMonth);
    TProgressText text;
    TProgressPos pos{0};
    // OpenMonth only filled gaps; this replaces the rows, so F001's 9000 yuan and its two entries
    // must be gone afterwards. Entries left behind would belong to a row that no longer holds
    // them.
    ASSERT_TRUE(p->GenerateZeroRows(&rec, text, pos)) << rec.Msg.toStdString();
    EXPECT_EQ(rec.Result, 0);
    EXPECT_EQ(rec.Count, 3);
    EXPECT_EQ(Count(kWages, QStringLiteral("rmb1 <> 0")), 0);
    EXPECT_EQ(Entries(), 0);

    // A failing block: the month stays as it was.
    ASSERT_EQ(p->UpdateRow(Wage(QStringLiteral("F001"), 1)), TRowResult::Done);
    // The update before this gave F001 its amounts and entries back, so there is something to
    // lose. Only F003's insert fails, and the rebuild's delete and its other inserts have to be
    // undone with it.
    FailInsertsOf(kWages, QStringLiteral("F003"));
    rec = Task(kMonth);
    EXPECT_FALSE(p->GenerateZeroRows(&rec, text, pos));
    // Result 1 is the failure value and goes with a false return; a run that succeeded leaves 0.
    EXPECT_EQ(rec.Result, 1);
    EXPECT_NEAR(Number(kWages, QStringLiteral("RMB1"), QStringLiteral("zzhm='F001'")), 9000, 0.005);
    EXPECT_EQ(Entries(QStringLiteral("zzhm='F001'")), 2);
}

TEST_F(ForeignProcess, ManyZeroRowsMeansMoreThanAHundred)
{
    // Numbers are padded to three digits, F001 to F100, so that the one added later, F101, is a
    // new person and the register holds exactly one hundred until then.
    for (int i = 1; i <= 100; ++i) Foreigner(QStringLiteral("F%1").arg(i, 3, 10, QLatin1Char('0')));
    auto p = MakeForeign();
    // No row exists yet: the answer rests on how many zero rows would be needed. One hundred is
    // still not many, one hundred and one is.
    EXPECT_FALSE(p->HasManyZeroRows(kMonth, kMonth));
    Foreigner(QStringLiteral("F101"));
    EXPECT_TRUE(p->HasManyZeroRows(kMonth, kMonth));
}

// The copy: a fresh row per source row with the source row's own entries, across block bounds.
TEST_F(ForeignProcess, CopyGivesEachPersonAFreshRowWithItsOwnEntries)
{
    for (const char* z : {"F001", "F002", "F003"}) Foreigner(QLatin1String(z));
    giBlock = 2;
    auto p = MakeForeign();
    const QString src = QStringLiteral("201111");
    ASSERT_EQ(p->InsertRow(Wage(QStringLiteral("F002"), 2, src)), TRowResult::Done);   // entries, then a row without
    ASSERT_EQ(p->InsertRow(Wage(QStringLiteral("F003"), 0, src)), TRowResult::Done);
    TIncomeRow third = Wage(QStringLiteral("F001"), 1, src);
    third.As<TRec_WJRYXJ>().RMB1 = 5000;
    // Made and allowed donation are set to the same 300 so that the copied row can be checked for
    // both the amount and its effect on the taxable income.
    third.As<TRec_WJRYXJ>().SJJZE = third.As<TRec_WJRYXJ>().ZYKCJZE = 300;   // a donation allowed in full
    ASSERT_EQ(p->InsertRow(third), TRowResult::Done);
    // F003's ordinary source row has no entries but this one has two. If the copy matched entries
    // without looking at CBBZ, F003's new row would get them and the check for 0 entries would
    // fail.
    TIncomeRow supplementary = Wage(QStringLiteral("F003"), 1, src);
    supplementary.SetValue(QStringLiteral("CBBZ"), 1);
    ASSERT_EQ(p->InsertRow(supplementary), TRowResult::Done);   // never copied

    TRec_Import rec = Task(kMonth, src);
    TProgressText text;
    TProgressPos pos{0};
    ASSERT_TRUE(p->CopyFromMonthTask(&rec, text, pos)) << rec.Msg.toStdString();
    EXPECT_EQ(rec.Result, 0);
    // Three persons in blocks of two: the count has to run on across the blocks and leave out the
    // supplementary row.
    EXPECT_EQ(rec.Count, 3);
    EXPECT_EQ(Count(kWages, QStringLiteral("ffyf='201112' and cbbz=0 and date(qsrq)='2011-12-01'")), 3);
    // The entries are picked by the first day of their period, because the source month's entries
    // of the same persons are still in the table under 2011-11-01.
    const QString target = QStringLiteral(" and date(qsrq)='2011-12-01'");
    // Two currencies on each of two sides, so four. F003 comes next with none, which shows whether
    // the lists are emptied between two rows.
    EXPECT_EQ(Entries(QStringLiteral("zzhm='F002'") + target), 4);
    EXPECT_EQ(Entries(QStringLiteral("zzhm='F003'") + target), 0) << "nothing of the row before";
    EXPECT_EQ(Entries(QStringLiteral("zzhm='F001'") + target), 2);
    EXPECT_NEAR(Number(kWages, QStringLiteral("RMB1"), QStringLiteral("ffyf='201112' and zzhm='F001'")), 5000, 0.005);
    EXPECT_GT(Number(kWages, QStringLiteral("YNSE"), QStringLiteral("ffyf='201112' and zzhm='F001'")), 0);
    EXPECT_NEAR(Number(kWages, QStringLiteral("ZYKCJZE"), QStringLiteral("ffyf='201112' and zzhm='F001'")), 300, 0.005)
        << "the donation allowed is copied with the donation made";
    // Compared with the columns of the same stored row and not with a fixed number: income less
    // MSXMHJ, less the fixed deduction, less the 300 donated. A copy that carried the donation but
    // computed the tax base without it would be 300 off.
    EXPECT_NEAR(Number(kWages, QStringLiteral("YNSSDE"), QStringLiteral("ffyf='201112' and zzhm='F001'")),
                Number(kWages, QStringLiteral("GZXJZE - MSXMHJ - FYKCBZ - 300"), QStringLiteral("ffyf='201112' and zzhm='F001'")),
                0.005);
    EXPECT_TRUE(mark.Flag(5));

    // Copied again into a month that now has rows: updated, not doubled.
    rec = Task(kMonth, src);
    ASSERT_TRUE(p->CopyFromMonthTask(&rec, text, pos)) << rec.Msg.toStdString();
    EXPECT_EQ(Count(kWages, QStringLiteral("ffyf='201112'")), 3);
    // Four and not eight: the update replaces the entries of the existing row and does not add to
    // them.
    EXPECT_EQ(Entries(QStringLiteral("zzhm='F002'") + target), 4);
}

TEST_F(ForeignProcess, CopyRefusesDuplicateKeysAndRollsBackAFailedRow)
{
    for (const char* z : {"F001", "F002", "F003"}) Foreigner(QLatin1String(z));
    giBlock = 2;
    auto p = MakeForeign();
    const QString src = QStringLiteral("201111");
    for (const char* z : {"F001", "F002", "F003"}) ASSERT_EQ(p->InsertRow(Wage(QLatin1String(z), 1, src)), TRowResult::Done);
    TProgressText text;
    TProgressPos pos{0};

    // With blocks of two the third person falls into the second block, after the first one has
    // been written. Rows and entries of both blocks must be absent afterwards.
    FailInsertsOf(kEntries, QStringLiteral("F003"));   // the last block fails
    TRec_Import rec = Task(kMonth, src);
    EXPECT_FALSE(p->CopyFromMonthTask(&rec, text, pos));
    EXPECT_EQ(rec.Result, 1);
    // The message has to name the person whose row failed, or the user could not tell which of the
    // source rows stopped the copy.
    EXPECT_TRUE(rec.Msg.contains(QStringLiteral("F003"))) << rec.Msg.toStdString();
    EXPECT_EQ(Count(kWages, QStringLiteral("ffyf='201112'")), 0) << "nothing of the run stays";
    EXPECT_EQ(Entries(QStringLiteral("date(qsrq)='2011-12-01'")), 0);

    // A person with rows of two periods in the source month.
    TADOQuery q;
    ASSERT_TRUE(ExecADOQuery(QStringLiteral("drop trigger fail_WJRYBZJEPJB"), q, false));
    // Period 201110 but paid in 201111, next to F002's row of period 201111. Both are found in the
    // source pay month and would become the same person's row of period 201112, so the copy
    // refuses instead of letting one overwrite the other.
    TIncomeRow oct = Wage(QStringLiteral("F002"), 0, QStringLiteral("201110"));
    oct.SetValue(QStringLiteral("FFYF"), src);
    ASSERT_EQ(p->InsertRow(oct), TRowResult::Done);
    rec = Task(kMonth, src);
    EXPECT_FALSE(p->CopyFromMonthTask(&rec, text, pos));
    EXPECT_TRUE(rec.Msg.contains(QStringLiteral("F002"))) << rec.Msg.toStdString();
    // The duplicate concerns F002 only, yet F001 and F003 are not copied either: the run is
    // refused as a whole.
    EXPECT_EQ(Count(kWages, QStringLiteral("ffyf='201112'")), 0);

    // Persons no longer employed: nothing to copy.
    ASSERT_TRUE(ExecADOQuery(QStringLiteral("update NSRJCXXZB set sfgy = 0"), q, false));
    rec = Task(kMonth, src);
    EXPECT_FALSE(p->CopyFromMonthTask(&rec, text, pos));
    EXPECT_EQ(rec.Result, 1);
}

TEST_F(ForeignProcess, ADeclaredMonthIsRefusedAndOpensReadOnly)
{
    auto p = MakeForeign();
    EXPECT_TRUE(p->IsMonthUndeclared(kMonth));
    ASSERT_EQ(p->InsertRow(Wage(QStringLiteral("F001"), 1)), TRowResult::Done);
    // The rows were entered while the month was open. Declaring comes after the insert, because
    // the test needs a month that has rows and is closed.
    DeclareMonth(kMonth);
    EXPECT_FALSE(p->IsMonthUndeclared(kMonth));
    QString periods, message;
    EXPECT_EQ(p->OpenMonth(kMonth, periods, message), TIncomeMonthState::DeclaredRows);
    // OpenMonth sets this as a side effect of what it found, so it is read only after the call.
    EXPECT_FALSE(p->Editable);
    int count = 0;
    EXPECT_EQ(p->CheckDeleteMonth(kMonth, QStringLiteral("201111"), count, message), TDeleteCheck::Refused) << "no rows there";
}

TEST_F(ForeignProcess, CheckDeleteMonthNamesWhatRestsOnTheRows)
{
    auto p = MakeForeign();
    int count = 0;
    QString message;
    ASSERT_EQ(p->InsertRow(Wage(QStringLiteral("F001"), 0)), TRowResult::Done);
    // The same question is put twice: with the ordinary row alone the delete is allowed, and count
    // tells how many rows it would take. One added supplementary row turns the answer to refused.
    EXPECT_EQ(p->CheckDeleteMonth(kMonth, kMonth, count, message), TDeleteCheck::Allowed) << message.toStdString();
    EXPECT_EQ(count, 1);
    TIncomeRow supplementary = Wage(QStringLiteral("F001"));
    supplementary.SetValue(QStringLiteral("CBBZ"), 1);
    ASSERT_EQ(p->InsertRow(supplementary), TRowResult::Done);
    EXPECT_EQ(p->CheckDeleteMonth(kMonth, kMonth, count, message), TDeleteCheck::Refused);
    // The refusal has to say what rests on the rows, here the supplementary and self-check
    // entries, so that the user knows what to remove first.
    EXPECT_TRUE(message.contains(QStringLiteral("补报自查"))) << message.toStdString();
}

// Self-check mode: the declared row comes with its own currency entries.
TEST_F(ForeignProcess, TheDeclaredRowIsLoadedWithItsEntries)
{
    auto p = MakeForeign();
    TIncomeRow declared = Wage(QStringLiteral("F001"), 2);
    // The value equals 9000 yuan plus 1000 at 6.831234, that is 15831.234 cut to two decimals. It
    // is set by hand, with the tax paid, so that the loaded row can be compared with known
    // numbers.
    declared.SetValue(QStringLiteral("GZXJZE"), 15831.23);
    declared.SetValue(QStringLiteral("SJYNSE"), 300);
    declared.SetValue(QStringLiteral("WYSBH"), QStringLiteral("SB0001"));
    ASSERT_EQ(p->InsertRow(declared), TRowResult::Done);
    // The same number as in the row's WYSBH ties the row to the declaration.
    DeclareMonth(kMonth, QStringLiteral("SB0001"));
    // The declared row was stored in the ordinary mode; from here on the process works in
    // self-check mode, in which the row to fill is a new one with flag 2.
    SetMode(*p, 2);
    TIncomeRow row = p->NewRow();
    row.SetValue(QStringLiteral("ZZLX"), 10);
    row.SetValue(QStringLiteral("ZZHM"), QStringLiteral("F001"));
    ASSERT_TRUE(p->LoadDeclaredRow(row));
    EXPECT_NEAR(row.DeclaredIncome(), 15831.23, 0.005);
    // The tax paid on the declared row, SJYNSE, arrives in another column, CBYNSE, of the
    // self-check row.
    EXPECT_NEAR(row.Amount(QStringLiteral("CBYNSE")), 300, 0.005);
    // The declared row has flag 0. Loading it must not bring that over, or a save would go for the
    // declared row itself.
    EXPECT_EQ(row.Flag(), 2);
    EXPECT_EQ(row.As<TRec_WJRYXJ>().currencyList(1).size(), 2);
    EXPECT_EQ(row.As<TRec_WJRYXJ>().currencyList(3).size(), 2);
    // The declared tax items come with it.
    for (const char* c : {"YNSSDE", "SL", "SSKCS", "YNSE"})
        EXPECT_NEAR(row.Amount(QLatin1String(c)), declared.Amount(QLatin1String(c)), 0.005) << c;

    // A declared row without entries leaves the row's lists as they are.
    TIncomeRow bare = Wage(QStringLiteral("F002"));
    bare.SetValue(QStringLiteral("WYSBH"), QStringLiteral("SB0001"));
    bare.SetValue(QStringLiteral("CBBZ"), 0);
    // Back to the ordinary mode for the insert, since this is to be a declared row with flag 0,
    // then to self-check again before it is loaded.
    SetMode(*p, 0);
    ASSERT_EQ(p->InsertRow(bare), TRowResult::Done);
    SetMode(*p, 2);
    TIncomeRow kept = Wage(QStringLiteral("F002"), 1);
    kept.SetValue(QStringLiteral("CBBZ"), 2);
    ASSERT_TRUE(p->LoadDeclaredRow(kept));
    // One entry was put on side 1 before the load and nothing came from the store to replace it,
    // so it is still there. With entries stored, as for F001, the lists are filled from them.
    EXPECT_EQ(kept.As<TRec_WJRYXJ>().currencyList(1).size(), 1);
}

// An imported row replacing a stored one updates that row (whatever month it was entered in)
// and its entries; faulty rows are listed, days rounded to halves, the count is what was written.
// The formula travels in the XML file by its short name; a name the dictionary does not know
// reads as -2 and the import refuses the row, never taking it as formula 0.
TEST_F(ForeignProcess, XmlFormulaShortNamesReadBackAndAnUnknownOneIsRefused)
{
    Foreigner(QStringLiteral("F001"));
    auto p = MakeForeign();
    const TIncomeXmlLayout& layout = *IncomeXmlLayout(kindWJRYXJ);
    TIncomeRow row = Wage(QStringLiteral("F001"));
    row.As<TRec_WJRYXJ>().SYGS = 2;
    row.SetValue(QStringLiteral("GH"), QStringLiteral("GF001"));   // the register's work number
    const QString file = Path(QStringLiteral("f.xml"));
    QString message;
    ASSERT_TRUE(WriteDetailXml(file, Header(), layout, {row}, *p->Business, message)) << message.toStdString();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file is written in GBK, so it is decoded before its text is searched for the Chinese
    // short name.
    const QString written = FromGBK(f.readAll());
    f.close();
    const QString shortName = p->Business->Formulas->GetBMToJC(QStringLiteral("2"));
    // The cases below swap this very attribute by text replacement. If it were missing, the
    // replacement would do nothing and the unchanged file would be read each time.
    ASSERT_TRUE(written.contains(QStringLiteral("SYGS=\"") + shortName + QStringLiteral("\""))) << written.toStdString();

    struct Case {
        QString value;
        int sygs;
    };
    // The short name of formula 2 reads as 2 and a plain number as itself. An unknown name and an
    // empty one both read as -2, which cannot be mistaken for a formula, while 0 is a real one.
    for (const Case& c : {Case{shortName, 2}, Case{QStringLiteral("3"), 3}, Case{QStringLiteral("公式九"), -2},
                          Case{QString(), -2}}) {
        SCOPED_TRACE(c.value.toStdString());
        // Starts from the text as first written, not from the last case's, so the attribute to be
        // replaced is there each time.
        QString text = written;
        text.replace(QStringLiteral("SYGS=\"") + shortName + QStringLiteral("\""), QStringLiteral("SYGS=\"") + c.value + QStringLiteral("\""));
        WriteText(file, text);
        QList<TXmlReadRow> rows;
        QStringList messages;
        ASSERT_TRUE(ReadDetailXml(file, Header(), layout, *p, rows, messages)) << messages.join('\n').toStdString();
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0].row.As<TRec_WJRYXJ>().SYGS, c.sygs);
    }
    // The last file (an empty formula) goes through the whole import: refused with its reason.
    ScriptedAnswers::push(true);
    // A second answer, for a question that may follow the first when rows have been found faulty.
    ScriptedAnswers::push(true);
    TRec_Btxx header = Header();
    QStringList messages;
    QString period;
    EXPECT_NE(p->ImportFile(file, header, fmXml, QString(), messages, message, period, true),
              TIncomeImportResult::AllImported);
    // The reason may arrive in the list or in the closing message, so the two are searched
    // together.
    EXPECT_TRUE((messages.join('\n') + message).contains(GetErrMsgByCode(6301096, QString(), 1)))
        << (messages.join('\n') + message).toStdString();
    EXPECT_EQ(Count(kWages), 0);
}

TEST_F(ForeignProcess, ImportStoresTheGoodRowsWithTheirEntriesInOneTransaction)
{
    for (const char* z : {"F001", "F002", "F003"}) Foreigner(QLatin1String(z));
    Taxpayer(QStringLiteral("C001"), QStringLiteral("GC"));
    gsAccountantYM = QStringLiteral("201201");   // F001 was entered in a later working month
    {
        // A process of its own, made while the working month is 201201, so that the row is stored
        // with that ZCYF though its period is 201112. The import below runs in 201112 and still
        // has to find it.
        auto early = MakeForeign();
        ASSERT_EQ(early->InsertRow(Wage(QStringLiteral("F001"), 2)), TRowResult::Done);
    }
    gsAccountantYM = kMonth;
    auto p = MakeForeign();
    const QString usd = p->Business->Currencies->GetBMToJC(QStringLiteral("840"));
    const QString formula = p->Business->Formulas->GetBMToJC(QStringLiteral("0"));
    // With an empty short name F001's line would hold an amount without a currency and be refused
    // for that, which would hide what the test is after.
    ASSERT_FALSE(usd.isEmpty());
    const QString file = Path(QStringLiteral("in.txt"));
    // The places are the person's number, the days in China, and the currency, amount and rate of
    // side 1; the formula's short name is the same in all lines.
    const QString line = QStringLiteral("身份证\t%1\t") + formula + QStringLiteral("\t%2\t8000\t%3\t%4\t%5\n");
    const QString none = QStringLiteral("无"), zero = QStringLiteral("0");
    // Two good lines and two faulty ones: C001 is registered but not a foreigner of this kind, and
    // F003 has an amount of 50 with no currency. Only the first two may be stored.
    WriteText(file, line.arg(QStringLiteral("F001"), QStringLiteral("20.25"), usd, QStringLiteral("100"), QStringLiteral("6.5")) +
                        line.arg(QStringLiteral("F002"), QStringLiteral("20.75"), none, zero, zero) +
                        line.arg(QStringLiteral("C001"), QStringLiteral("20"), none, zero, zero) +
                        line.arg(QStringLiteral("F003"), QStringLiteral("20"), none, QStringLiteral("50"), zero));
    const QString mapping = QStringLiteral("*证照类型|*证照号码|*适用公式|境内天数|境内收入境内雇主支付人民币|"
                                           "境内收入境内雇主支付币种|境内收入境内雇主支付金额|境内收入境内雇主支付牌价");
    ScriptedAnswers::push(true);   // the import's question
    ScriptedAnswers::push(true);   // go on with the good rows
    TRec_Btxx header = Header();
    QStringList messages;
    QString message, period;
    EXPECT_EQ(p->ImportFile(file, header, fmText, mapping, messages, message, period, true),
              TIncomeImportResult::SomeImported)
        << messages.join('\n').toStdString();
    const QString all = messages.join('\n');
    EXPECT_TRUE(all.contains(QStringLiteral("C001"))) << "not a foreigner";
    EXPECT_TRUE(all.contains(QStringLiteral("F003"))) << "an amount without a currency";
    EXPECT_TRUE(message.contains(QStringLiteral("2"))) << message.toStdString();
    EXPECT_EQ(Count(kWages, QStringLiteral("ffyf='201112'")), 2);
    EXPECT_EQ(Count(kWages, QStringLiteral("zzhm='F001' and zcyf='201201'")), 1) << "updated, not doubled";
    EXPECT_EQ(Entries(QStringLiteral("zzhm='F001'")), 0) << "the file carries no further currencies";
    // The days are rounded to whole half days. 20.25 is 40.5 halves and becomes 40, so 20; 20.75
    // is 41.5 halves and becomes 42, so 21. Both lie midway between two half days, and the results
    // fit rounding to the even count.
    EXPECT_NEAR(Number(kWages, QStringLiteral("JNTS"), QStringLiteral("zzhm='F001'")), 20, 1e-9);
    EXPECT_NEAR(Number(kWages, QStringLiteral("JNTS"), QStringLiteral("zzhm='F002'")), 21, 1e-9);
    // The file has no column for this deduction, so the import has to fill it in itself.
    EXPECT_NEAR(Number(kWages, QStringLiteral("FYKCBZ"), QStringLiteral("zzhm='F002'")), 4800, 0.005);
    EXPECT_NEAR(Number(kWages, QStringLiteral("PJ1"), QStringLiteral("zzhm='F001'")), 6.5, 1e-9);

    // A row that cannot be written undoes the whole save.
    FailInsertsOf(kWages, QStringLiteral("F002"));
    TADOQuery q;
    // The trigger acts on inserts only. F002 is removed so that the next import has to insert it
    // again, while F001 is still there and is updated, just before F002 in the file's order.
    ASSERT_TRUE(ExecADOQuery(QStringLiteral("delete from WJRYXJMXB where zzhm='F002'"), q, false));
    // A value the file does not contain, which has 8000. Finding 1 after the import shows that the
    // update of F001 was taken back; 8000 would mean it had stayed.
    ASSERT_TRUE(ExecADOQuery(QStringLiteral("update WJRYXJMXB set rmb1 = 1 where zzhm='F001'"), q, false));
    ScriptedAnswers::push(true);
    ScriptedAnswers::push(true);
    messages.clear();
    EXPECT_EQ(p->ImportFile(file, header, fmText, mapping, messages, message, period, true),
              TIncomeImportResult::Stopped);
    EXPECT_EQ(Count(kWages, QStringLiteral("zzhm='F002'")), 0);
    EXPECT_NEAR(Number(kWages, QStringLiteral("RMB1"), QStringLiteral("zzhm='F001'")), 1, 0.005)
        << "the undone import's update of F001 is undone too";
}

// The kind's export: 39 columns of the stored rows; a row gone meanwhile is reported, not counted.
TEST_F(ForeignProcess, TextExportWritesTheStoredRowsAndNamesTheMissingOnes)
{
    auto p = MakeForeign();
    ASSERT_EQ(p->InsertRow(Wage(QStringLiteral("F001"), 1)), TRowResult::Done);
    // Neither row has entries and the second was never stored. They tell the export which rows to
    // fetch, and the cells checked below come from the table.
    const QList<TIncomeRow> rows{Wage(QStringLiteral("F001")), Wage(QStringLiteral("GONE"))};
    QString message, done;
    const QString file = Path(QStringLiteral("out.txt"));
    ASSERT_EQ(p->ExportFile(rows, file, Header(), fmText, message, done), TExportResult::Written)
        << message.toStdString();
    // The file is written although one row is missing, so the closing text is the only place where
    // the user learns of it.
    EXPECT_TRUE(done.contains(QStringLiteral("GONE"))) << done.toStdString();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = DecodeTextBytes(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // A header line and one data line; the missing row leaves no empty line behind.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].split('\t').size(), 39);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("工号\t姓名\t证照类型")));
    // The data line closes with a tab, so splitting it gives an empty last cell. The columns are
    // therefore counted on the header, and the cells below are picked by their place from 0.
    EXPECT_TRUE(lines[1].endsWith('\t'));
    const QStringList cells = lines[1].split('\t');
    EXPECT_EQ(cells[3], QStringLiteral("F001"));
    EXPECT_EQ(cells[11], QStringLiteral("20.5"));
    // Money has two decimals, the rate six, and the days only as many as they need: 9000.00,
    // 6.831234 and 20.5.
    EXPECT_EQ(cells[12], QStringLiteral("9000.00"));
    EXPECT_EQ(cells[15], QStringLiteral("6.831234"));

    message.clear();
    // With no stored row at all there is nothing to write, and no file with a lone header may be
    // left either.
    EXPECT_EQ(p->ExportFile({Wage(QStringLiteral("GONE"))}, Path(QStringLiteral("none.txt")), Header(), fmText,
                            message, done),
              TExportResult::NotWritten);
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("none.txt"))));
}

// ---- The rules of the wage details --------------------------------------------------------------

using TDays = TForeignWageRules::TDays;

TEST(ForeignWageRules, DayCountsAreNumbersOfHalfDaysWithinThePeriod)
{
    // The count is judged in tenths of a day: 9.55 counts as 95, a multiple of 5, while 9.3 is 93
    // and is not. Spaces around the number are ignored. The period is the limit itself, so 31 of
    // 31 passes and 31.5 does not, though it is a proper half.
    const struct { const char* text; int period; TDays result; } cases[] = {
        {"", 31, TDays::Ok} /* nothing typed is 0 */, {" 7.5 ", 31, TDays::Ok}, {"20.5", 31, TDays::Ok},
        {"31", 31, TDays::Ok},           {"9.55", 31, TDays::Ok} /* 95 tenths */,
        {"31.5", 31, TDays::OverPeriod}, {"29", 28, TDays::OverPeriod},     {"9.3", 31, TDays::NotHalfDays},
        {"0.1", 30, TDays::NotHalfDays}, {"1..5", 31, TDays::NotANumber},   {".", 31, TDays::NotANumber},
        {"abc", 31, TDays::NotANumber},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TForeignWageRules::CheckDays(QString::fromUtf8(c.text), c.period), c.result)
            << c.text << "/" << c.period;

    // Each failure has its own text; a good count none.
    EXPECT_TRUE(TForeignWageRules::DaysMessage(TDays::Ok).isEmpty());
    QStringList texts;
    for (TDays d : {TDays::NotANumber, TDays::OverPeriod, TDays::NotHalfDays})
        texts << TForeignWageRules::DaysMessage(d);
    // Three texts stay three only if no two are alike; the check after it makes sure that none of
    // them is empty.
    texts.removeDuplicates();
    EXPECT_EQ(texts.size(), 3);
    EXPECT_FALSE(texts.contains(QString()));

    // The row's own counts at the save, against its days of the period.
    TRec_WJRYXJ w;
    // 10.5 days in China and 19.5 abroad fill the 30 days exactly. 19.3 then fails as no half day,
    // and 31 fails against the period though it is a whole number.
    w.DYTS = 30;
    w.JNTS = 10.5;
    w.JWTS = 19.5;
    EXPECT_TRUE(TForeignWageRules::HalfDayCounts(w));
    w.JWTS = 19.3;
    EXPECT_FALSE(TForeignWageRules::HalfDayCounts(w));
    w.JWTS = 0;
    w.JNTS = 31;
    EXPECT_FALSE(TForeignWageRules::HalfDayCounts(w)) << "more days than the period has";

    // No day in China under a formula that taxes those days only: the save asks first.
    const struct { int formula; const char* days; bool asks; } asks[] = {
        {0, "0", true}, {1, "", true}, {2, "0", false}, {3, "", false}, {0, "0.5", false}, {0, "x", false}};
    // Formulas 0 and 1 ask when the days are 0 or left empty; 2 and 3 do not. Text that is no
    // number does not ask either, since the day check already refuses it.
    for (const auto& a : asks)
        EXPECT_EQ(TForeignWageRules::AsksNoDaysInChina(a.formula, QString::fromUtf8(a.days)), a.asks)
            << a.formula << " " << a.days;
}

TEST(ForeignWageRules, ASidesEntriesAreItsFieldsThenItsList)
{
    TRec_WJRYXJ w;
    w.BZ1 = w.BZ2 = QStringLiteral("-1");
    EXPECT_TRUE(TForeignWageRules::SideEntries(w, 1).isEmpty()) << "a side holding nothing";
    // Entries in the list only: the empty first one is shown before them.
    w.currencyList(2).append({QStringLiteral("392"), 100, 0.08});
    // The list alone would give one entry. The side's own fields come first even when they hold no
    // currency, so that the position in the result keeps matching the place of storage: index 0 is
    // the fields, the rest the list.
    const QList<TRec_BZJEPJ> two = TForeignWageRules::SideEntries(w, 2);
    ASSERT_EQ(two.size(), 2);
    EXPECT_EQ(two[0].BZ, QStringLiteral("-1"));
    EXPECT_EQ(two[1].BZ, QStringLiteral("392"));

    const QList<TRec_BZJEPJ> three = {{QStringLiteral("840"), 1000, 6.8}, {QStringLiteral("978"), 10, 8.5},
                                      {QStringLiteral("-1"), 0, 0}};
    // The first entry goes into BZ3, JE3 and PJ3 and the other two into the list, the empty one
    // included. Nothing is dropped, so reading the side back gives three again.
    TForeignWageRules::SetSideEntries(w, 3, three);
    EXPECT_EQ(w.BZ3, QStringLiteral("840"));
    EXPECT_DOUBLE_EQ(w.JE3, 1000);
    EXPECT_DOUBLE_EQ(w.PJ3, 6.8);
    EXPECT_EQ(w.currencyList(3).size(), 2);
    EXPECT_EQ(TForeignWageRules::SideEntries(w, 3).size(), 3);
    // Setting no entries has to clear the fields as well as the list, and the currency goes back
    // to "-1" rather than to an empty text.
    TForeignWageRules::SetSideEntries(w, 3, {});
    EXPECT_EQ(w.BZ3, QStringLiteral("-1"));
    EXPECT_DOUBLE_EQ(w.JE3 + w.PJ3, 0);
    EXPECT_TRUE(w.currencyList(3).isEmpty());
    EXPECT_EQ(w.currencyList(2).size(), 1) << "other sides stay";
}

TEST_F(ForeignProcess, AnAmountWithoutCurrencyIsRefusedOnTheSidesTheFormulaOffers)
{
    struct Case {
        int formula;
        int side;        // the side of the faulty entry
        bool inList;     // the entry in the side's list, else in the row's fields
        double je, pj;
        int refused;     // the side named, 0 none
    };
    // An amount or a rate alone is enough for a refusal, as the 6.5 without an amount shows. Side
    // 3 is passed over under formula 0 but refused under formula 2: a side the formula does not
    // offer is not held against the row.
    const Case cases[] = {
        {0, 1, false, 100, 0, 1}, {1, 2, true, 0, 6.5, 2}, {0, 3, false, 5, 0, 0} /* not offered */,
        {2, 3, false, 5, 0, 3},   {3, 4, true, 1, 0, 4},   {0, 1, false, 0, 0, 0} /* an empty entry */,
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "formula " << c.formula << " side " << c.side);
        TRec_WJRYXJ w;
        w.SYGS = c.formula;
        // Gives the four sides a good entry first, so that the faulty one is the only thing the
        // check can name.
        for (int s = 1; s <= 4; ++s) TForeignWageRules::SetSideEntries(w, s, {{QStringLiteral("840"), 10, 6.8}});
        QList<TRec_BZJEPJ> entries = {{QStringLiteral("840"), 10, 6.8}};
        const TRec_BZJEPJ faulty{QStringLiteral("-1"), c.je, c.pj};
        // Appended, the faulty entry lands in the side's list behind a good one; put in front, it
        // takes the row's own fields and the good one moves into the list. Both places have to be
        // searched.
        if (c.inList) entries << faulty;
        else entries.prepend(faulty);
        TForeignWageRules::SetSideEntries(w, c.side, entries);
        EXPECT_EQ(TForeignWageRules::SideWithoutCurrency(w), c.refused);
    }
    // The number of the side means nothing to the user, so the message has to spell out its name;
    // for side 2 that is income from within China paid by an employer abroad.
    EXPECT_TRUE(TForeignWageRules::NoCurrencyMessage(2).contains(QStringLiteral("来源于中国境内所得境外雇主支付")))
        << TForeignWageRules::NoCurrencyMessage(2).toStdString();
}

}  // namespace
