#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>

// The view benchmarks paint widgets, so an application exists for the whole
// run, on the offscreen platform unless another one is chosen.
int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
