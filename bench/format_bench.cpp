// Text formatting is on the path of every message and every number shown.
#include <benchmark/benchmark.h>

#include "rtl/text/code_page.h"
#include "rtl/text/float_text.h"
#include "rtl/text/format.h"

namespace {

// Times three text conversions on fixed input, each result passed to DoNotOptimize so that the
// compiler cannot drop the call.
void BM_FormatIntegerAndString(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(rtl::Format(u"Cannot set stream position to %d. Position = %d, Size = %s",
                                         {123456, 789, u"large"}));
}
BENCHMARK(BM_FormatIntegerAndString);

void BM_FloatToStr(benchmark::State& state) {
  const auto& settings = rtl::FormatSettings::English();
  double v = 1234.5678;
  for (auto _ : state) benchmark::DoNotOptimize(rtl::FloatToStr(v, settings));
}
BENCHMARK(BM_FloatToStr);

void BM_Utf8RoundTrip(benchmark::State& state) {
  std::u16string text(1024, u'\u00E4');
  for (auto _ : state) benchmark::DoNotOptimize(rtl::Utf8ToWide(rtl::WideToUtf8(text)));
  // Counts the UTF-16 input once per round trip: 1024 units of 2 bytes are 2048 bytes. The UTF-8
  // form is as long, as this character takes two bytes there.
  state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(BM_Utf8RoundTrip);

}  // namespace
