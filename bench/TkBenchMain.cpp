// main() of the benchmarks that need Tk: one interpreter for the process, on the display
// xvfb-run gives it.
#include <benchmark/benchmark.h>

#include "tk/Interp.h"

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    tk::Interp::create(argv[0]);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    tk::Interp::destroy();
    return 0;
}
