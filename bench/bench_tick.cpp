#include "Tick.h"

#include <benchmark/benchmark.h>

namespace {

// The instant advances by a second per iteration, as the clock does, so that no
// branch or digit string is the same every time.
void BM_Tick(benchmark::State& state)
{
    const TLocaleForms forms = FrenchLocaleForms();
    const TObserverInputs observer{13, 0, 2, 20, 0};
    TClockReading reading{2021, 2, 15, 0, 0, 0};
    int secondOfDay = 0;
    for (auto _ : state) {
        reading.hour = secondOfDay / 3600;
        reading.minute = (secondOfDay / 60) % 60;
        reading.second = secondOfDay % 60;
        TTickTexts texts = ComputeTick(reading, forms, observer);
        benchmark::DoNotOptimize(texts);
        secondOfDay = (secondOfDay + 1) % 86400;
    }
}
BENCHMARK(BM_Tick);

} // namespace
