// The host shell's hot paths: messages to a window (same thread and from a worker), loading a
// list page's grid, and the lookup of a numbered message.
#include "MegMain.h"
#include "TesselTreeList.h"
#include "WinMsg.h"

#include <QApplication>
#include <QWidget>
#include "BenchMain.h"
#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

namespace {

// Times window messages, the filling of a grid model and message lookup within one process. Sink
// registers itself under a window name and answers each message it handles with a running count;
// the messaging benchmarks reach it through its window handle. The grid and lookup benchmarks
// prepare their data before the timed loop. main creates the QApplication first, because widgets
// such as Sink need one.
class Sink : public QWidget, public TWinMsgWindow {
public:
    Sink() { RegisterAsWindow(this, QStringLiteral("Tfrm_MainFrame")); }
    void HandleWinMessage(TWinMessage& m) override { m.result = ++count; }
    intptr_t count = 0;
};

void BM_SendMessage(benchmark::State& state)
{
    Sink sink;
    for (auto _ : state)
        benchmark::DoNotOptimize(SendMessage(sink.WindowHandle(), WEXO_MSG_REFRESHMAIN));
}
BENCHMARK(BM_SendMessage);

void BM_SendCopyData(benchmark::State& state)
{
    Sink sink;
    const QString text = QStringLiteral("03021-02-01-00-00");
    for (auto _ : state)
        benchmark::DoNotOptimize(SendCopyData(sink.WindowHandle(), 1, WEXO_CD_PAGEDESTROYED, text));
}
BENCHMARK(BM_SendCopyData);

// A worker sends 1000 messages while the interface thread serves them.
void BM_SendFromWorker1000(benchmark::State& state)
{
    Sink sink;
    for (auto _ : state) {
        // Atomic because the worker sets it while the interface thread polls it.
        std::atomic<bool> done{false};
        std::thread t([&]() {
            for (int i = 0; i < 1000; ++i)
                SendMessage(sink.WindowHandle(), WEXO_MSG_NETSTATUS);
            done = true;
        });
        // Events are pumped until the worker has sent its last message, and only then is it
        // joined. processEvents returns when nothing is pending, so the loop spins between
        // messages.
        while (!done)
            QCoreApplication::processEvents();
        t.join();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_SendFromWorker1000)->Unit(benchmark::kMillisecond);

// 10,000 rows of 20 columns into the grid's model, as a list page loads a month.
void BM_GridLoad10000x20(benchmark::State& state)
{
    TTreeListGrid grid;
    for (int c = 0; c < 20; ++c) {
        TTreeListColumn col;
        col.Name = QStringLiteral("C%1").arg(c);
        col.Kind = c < 5 ? TColumnKind::Text : TColumnKind::Number;
        grid.Model()->AddColumn(col);
    }
    QVariantList row;
    for (int c = 0; c < 20; ++c)
        row << (c < 5 ? QVariant(QStringLiteral("张三%1").arg(c)) : QVariant(1234.56 + c));
    for (auto _ : state) {
        // Emptying the model first keeps each iteration at 10,000 rows; otherwise the rows would
        // pile up from one iteration to the next.
        grid.Model()->Clear();
        grid.Model()->BeginUpdate();
        for (int r = 0; r < 10000; ++r)
            grid.Model()->AppendRow(row, r);
        grid.Model()->EndUpdate();
        // Column 10 is numeric and holds 1234.56 + 10 = 1244.56 in each row, so the sum is about
        // 12,445,600.
        benchmark::DoNotOptimize(grid.Model()->ColumnSum(10));
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_GridLoad10000x20)->Unit(benchmark::kMillisecond);

void BM_NumberedMessage(benchmark::State& state)
{
    Message::FreeMsgList();
    Message::glsErrorMsg = new QList<Message::TErrorMsg>;
    for (int i = 0; i < 5000; ++i) {
        Message::TErrorMsg e;
        e.Code = 1000 + i;
        e.Msg = QStringLiteral("文件%s不存在#2请检查");
        Message::glsErrorMsg->append(e);
    }
    int code = 1000;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Message::GetMsg(code, QStringLiteral("a.txt")));
        // The codes run from 1000 to 5999 like the 5000 entries and then wrap, so each lookup has
        // a matching entry and the lookups spread evenly over the list.
        code = code == 5999 ? 1000 : code + 1;
    }
    Message::FreeMsgList();
}
BENCHMARK(BM_NumberedMessage);

}  // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin while the QApplication is built, so the default must be set
    // before that. A value already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return benchmain::RunBenchmarks(argc, argv);
}
