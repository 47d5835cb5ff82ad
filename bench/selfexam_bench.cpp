// The taxpayer import of the self-examination page: 10,000 new persons read, completed, checked,
// looked up and inserted, timed in alternation with its floor, bare prepared inserts of the same
// rows in one transaction (seven rounds), reported by the medians. Goal: at most 2 times.
#include "BenchSupport.h"

#include "c_selfexam_process.h"
#include "f_Encoding.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>

namespace {

// Each round imports a generated text file into one new database, then inserts equivalent rows
// directly into a second one. Only one database is open at a time, so the first is closed before
// the second is created. Generating the file, loading the codes and building the bound rows stay
// outside both stopwatches. The two lists of milliseconds grow in step and are compared at the
// end.
const int kLines = 10000;

QString U(const char* s)
{
    return QString::fromUtf8(s);
}

// Six digits of area, eight of birth date and 001 make 17, and the check character completes 18.
// The date moves one day per i, from 19600101 for 0 to 19870518 for 9999, so no two persons share
// a number.
QString IdOf(int i)
{
    const QString first17 =
        QStringLiteral("110101") + QDate(1960, 1, 1).addDays(i).toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("001");
    return first17 + IdCheckChar(first17);
}

// Prepares the database and the global settings for one import. Call it before loading the codes,
// which are read for the enterprise set here. The values come back as constants in the bare rows
// (A1, 201106, 2, 156, 020000), so change both places together.
void Fresh(wexotest::TempWorkDir& dir)
{
    benchsupport::CreateDatabaseIn(dir);
    gsCurrentEnterpriseId = QStringLiteral("A1");
    gsSDYF = QStringLiteral("201106");
    gsCBBZ = 2;
    giSBLX = 2;
    // Ten times kLines, which leaves room to raise the row count somewhat.
    giMaxRec = giPrompt = 100000;
    benchsupport::Exec(QStringLiteral("insert into pzb (LXID, KJYWRBM, GXSJ, XMLWJ) values ('1007', 'A1', "
                                      "'2099-01-01 00:00:00', :x)"),
                       {{QStringLiteral("x"), U("<G><Record><Row Gjdm=\"156\" Gjjc=\"中国\"/></Record></G>").toUtf8()}});
    benchsupport::Exec(QStringLiteral("insert into pzb (LXID, KJYWRBM, GXSJ, XMLWJ) values ('1014', 'A1', "
                                      "'2099-01-01 00:00:00', :x)"),
                       {{QStringLiteral("x"), U("<Z><Record><Row Zydm=\"020000\" Zymc=\"专业技术人员\"/></Record></Z>").toUtf8()}});
    QString err;
    InitErrorMsgList(err, ErrMsgListFile(wexotest::installSourceDir()));
}

void BM_TaxpayerImport(benchmark::State& state)
{
    std::vector<double> importMs, bareMs;
    for (auto _ : state) {
        state.PauseTiming();
        wexotest::TempWorkDir dir;
        Fresh(dir);
        // The heading and the rows below have the same ten columns in the same order. The column
        // list given to the import names them again, so a new column has to go into all three.
        QStringList lines{U("工号\t姓名\t*证照类型\t*证照号码\t*是否股东\t*是否雇员\t*是否有住所\t*通信地址\t*邮政编码\t户籍所在地")};
        for (int i = 0; i < kLines; ++i)
            lines << QStringLiteral("G%1\t").arg(i) + U("张三\t身份证\t") + IdOf(i) + U("\t否\t是\t是\t北京\t100000\t北京");
        const QString file = wexotest::writeFile(dir.path(), QStringLiteral("nsr.txt"), ToGBK(lines.join('\n')));
        TSelfExamCodes codes;
        codes.LoadAll(gsCurrentEnterpriseId);
        state.ResumeTiming();

        QElapsedTimer t;
        // Started before the process object is constructed, so its setup counts as import time,
        // while the code tables loaded above do not.
        t.start();
        TNsrxxImportProcess run(codes, 0, TRunState::Current());
        QStringList messages;
        TProgressText text;
        TProgressPos pos{0};
        // Success alone is not enough: all 10,000 rows must have gone in, otherwise a run that
        // dropped rows would look fast. Up to eight messages are passed on as the reason.
        if (!run.ImportNsrxxFromText(file, lines.isEmpty() ? QString() :
                                     U("1|工号|姓名|*证照类型|*证照号码|*是否股东|*是否雇员|*是否有住所|*通信地址|*邮政编码|户籍所在地"),
                                     messages, text, pos) || run.Imported != kLines) {
            const QByteArray why = messages.mid(0, 8).join('\n').toUtf8();
            state.SkipWithError(why.constData());
            break;
        }
        importMs.push_back(double(t.nsecsElapsed()) / 1e6);

        state.PauseTiming();
        // Ends the import's database before the next one is created, and falls outside the
        // measured time.
        DBCloseDatabase();
        // The floor: the same rows with every column bound, prepared once, into a new database
        // of the same schema in one transaction.
        wexotest::TempWorkDir bareDir;
        benchsupport::CreateDatabaseIn(bareDir);
        // All values are built before the stopwatch starts, so the floor measures binding and
        // inserting, not date formatting or number generation.
        QList<TDBParams> rows;
        rows.reserve(kLines);
        for (int i = 0; i < kLines; ++i) {
            // The same i gives the same number, and the birth date below adds the same days, so
            // both agree with the line of the text file.
            const QString id = IdOf(i);
            rows << TDBParams{{QStringLiteral("gh"), QStringLiteral("G%1").arg(i)}, {QStringLiteral("xm"), U("张三")},
                              {QStringLiteral("xmyw"), QString()}, {QStringLiteral("gj"), QStringLiteral("156")},
                              {QStringLiteral("xb"), 1},
                              {QStringLiteral("csny"), QDate(1960, 1, 1).addDays(i).toString(QStringLiteral("yyyy-MM-dd"))},
                              {QStringLiteral("zz"), U("北京")}, {QStringLiteral("dh"), QString()},
                              {QStringLiteral("hjszd"), U("北京")}, {QStringLiteral("yzbm"), QStringLiteral("100000")},
                              {QStringLiteral("dzyj"), QString()}, {QStringLiteral("sfgd"), 0},
                              {QStringLiteral("sfgy"), 1}, {QStringLiteral("sfyzs"), 1},
                              {QStringLiteral("gzdw"), QString()}, {QStringLiteral("xdgjm"), 0},
                              {QStringLiteral("nsrzt"), 0}, {QStringLiteral("zy"), QStringLiteral("020000")},
                              {QStringLiteral("zw"), 3}, {QStringLiteral("gxbz"), 1}, {QStringLiteral("drbz"), 1},
                              {QStringLiteral("gxsj"), QStringLiteral("2011-06-01 10:00:00000")},
                              {QStringLiteral("grgbze"), 0.0}, {QStringLiteral("xl"), QStringLiteral("9")},
                              {QStringLiteral("ylbx"), 1}, {QStringLiteral("ylobx"), 1}, {QStringLiteral("sybx"), 1},
                              {QStringLiteral("zfgjj"), 1}, {QStringLiteral("sfgrjd"), 0},
                              {QStringLiteral("agent"), QStringLiteral("A1")}, {QStringLiteral("zzlx"), 10},
                              {QStringLiteral("zzhm"), id}, {QStringLiteral("bmxx"), QString()},
                              {QStringLiteral("wysbh"), QString()}, {QStringLiteral("gsgbze"), 0.0},
                              {QStringLiteral("bmid"), QString()}, {QStringLiteral("scbz"), 0},
                              {QStringLiteral("sdyf"), QStringLiteral("201106")},
                              {QStringLiteral("bdyf"), QStringLiteral("999999")}, {QStringLiteral("dqyf"), QString()},
                              {QStringLiteral("cbbz"), 2}};
        }
        // Of the 42 columns, 41 are bound by name and PYM is a literal. The keys of each row must
        // match these placeholders; KJYWRBM, for instance, is filled from :agent.
        const QString insert = QStringLiteral(
            "insert into NSRJCXXZB (GH, XM, XMYW, GJ, XB, CSNY, ZZ, DH, HJSZD, YZBM, DZYJ, SFGD, SFGY, SFYZS, GZDW, "
            "XDGJM, NSRZT, ZY, ZW, GXBZ, DRBZ, GXSJ, GRGBZE, XL, YLBX, YLOBX, SYBX, ZFGJJ, SFGRJD, KJYWRBM, ZZLX, ZZHM, "
            "BMXX, WYSBH, GSGBZE, BMID, SCBZ, SDYF, BDYF, DQYF, CBBZ, PYM) values (:gh, :xm, :xmyw, :gj, :xb, :csny, "
            ":zz, :dh, :hjszd, :yzbm, :dzyj, :sfgd, :sfgy, :sfyzs, :gzdw, :xdgjm, :nsrzt, :zy, :zw, :gxbz, :drbz, "
            ":gxsj, :grgbze, :xl, :ylbx, :ylobx, :sybx, :zfgjj, :sfgrjd, :agent, :zzlx, :zzhm, :bmxx, :wysbh, "
            ":gsgbze, :bmid, :scbz, :sdyf, :bdyf, :dqyf, :cbbz, '')");
        QElapsedTimer b;
        b.start();
        DBBeginTran();
        for (const TDBParams& row : std::as_const(rows)) benchsupport::Exec(insert, row);
        // The commit lies inside the measured span, so the cost of making the rows durable belongs
        // to the floor.
        DBCommit();
        bareMs.push_back(double(b.nsecsElapsed()) / 1e6);
        DBCloseDatabase();
        state.ResumeTiming();
    }
    // A failure in the first round leaves both lists empty, and then there is nothing to compare.
    if (importMs.empty() || importMs.size() != bareMs.size()) return;
    benchsupport::PrintStageHeading("stage");
    // Uses the two stopwatch lists rather than the benchmark's own clock, which does not separate
    // import from floor.
    benchsupport::ReportStage(state, "import", importMs, bareMs, 1);
}
// Seven rounds give an odd number of samples, so the median is a measured value, the fourth in
// order.
BENCHMARK(BM_TaxpayerImport)->Unit(benchmark::kMillisecond)->Iterations(7);

}  // namespace

int main(int argc, char** argv)
{
    // The import needs no window or text drawing, so the core application object is enough.
    return benchsupport::RunInApp<QCoreApplication>(argc, argv);
}
