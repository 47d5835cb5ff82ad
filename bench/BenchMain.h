#pragma once
// The run of a benchmark program: its registered benchmarks with the command line's options, shown
// in the format those ask for. The program's exit status is 1 when a benchmark reported an error
// (SkipWithError: a stage that failed), or when the command line holds an option the library does
// not know, so that a failing stage fails the program and `make bench` with it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace benchmain {

// The library's own display reporter, counting the runs that ended in an error.
class ErrorCountingReporter : public benchmark::BenchmarkReporter {
public:
    ErrorCountingReporter() : shown_(benchmark::CreateDefaultDisplayReporter()) {}
    bool ReportContext(const Context& context) override { return shown_->ReportContext(context); }
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (r.error_occurred) ++errors;
        shown_->ReportRuns(runs);
    }
    void Finalize() override { shown_->Finalize(); }

    int errors = 0;

private:
    std::unique_ptr<benchmark::BenchmarkReporter> shown_;
};

// Runs the registered benchmarks; `finish` (servers, the database) runs after them. 0 when every
// benchmark ran to its end, 1 otherwise.
inline int RunBenchmarks(int& argc, char** argv, const std::function<void()>& finish = {})
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    ErrorCountingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (finish) finish();
    benchmark::Shutdown();
    if (reporter.errors > 0) {
        std::fprintf(stderr, "%d benchmark run(s) failed\n", reporter.errors);
        return 1;
    }
    return 0;
}

}  // namespace benchmain

// In place of BENCHMARK_MAIN(): the same run, with the exit status above.
#define WEXO_BENCHMARK_MAIN()                                                                     \
    int main(int argc, char** argv) { return benchmain::RunBenchmarks(argc, argv); }              \
    int main(int, char**)
