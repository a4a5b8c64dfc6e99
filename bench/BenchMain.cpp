#include <StandIn/LogCapture.hpp>

#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    // The mod logs every hooked call and request; printing those lines would be measured too.
    RC::StandIn::SetStdoutEcho(false);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
    {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
