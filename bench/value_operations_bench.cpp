// Every filter, sort and computed column evaluates value operators. DATEADD
// and DATEDIFF are computed in closed form: their cost must not grow with
// the count of units (the range argument below). Text comparison is
// measured beside ICU's collator alone on the same texts (BM_UcolStrcoll),
// which it should stay within 1.5 times of.
#include <benchmark/benchmark.h>

#include <unicode/ucol.h>

#include <cstdint>
#include <iterator>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/value/variant.h"
#include "engine/core/system/core_init.h"
#include "rtl/time/date_time.h"

namespace {

using namespace adl;

const rtl::TDateTime Start = rtl::EncodeDate(2020, 1, 1);

void BM_DateAddMilliseconds(benchmark::State& state) {
  InitEngineCore();
  {
    TADLVariant v(bftDateTime);
    for (auto _ : state) {
      v.SetAsTDateTime(Start);
      v.DateAdd(dpMILLISECOND, static_cast<int32_t>(state.range(0)));
      benchmark::DoNotOptimize(v.PData());
    }
  }
  DoneEngineCore();
}
BENCHMARK(BM_DateAddMilliseconds)->Arg(1)->Arg(1000000)->Arg(INT32_MAX);

void BM_DateDiffMilliseconds(benchmark::State& state) {
  InitEngineCore();
  {
    TADLVariant from(bftDateTime);
    TADLVariant to(bftDateTime);
    TADLVariant v;
    from.SetAsTDateTime(Start);
    to.SetAsTDateTime(Start + static_cast<double>(state.range(0)));
    for (auto _ : state) {
      v.DateDiff(dpMILLISECOND, from, to);
      benchmark::DoNotOptimize(v.PData());
    }
  }
  DoneEngineCore();
}
BENCHMARK(BM_DateDiffMilliseconds)->Arg(0)->Arg(20)->Arg(3000);  // days apart

// Arithmetic and comparison of fixed-size values run per row and per key:
// they must not allocate.
void BM_AddInt32ToInt64(benchmark::State& state) {
  InitEngineCore();
  {
    TADLVariant total(bftSignedInt64);
    TADLVariant one(bftSignedInt32);
    total.SetAsInt64(0);
    one.SetAsInteger(1);
    for (auto _ : state) total.Add(one);
    benchmark::DoNotOptimize(total.AsInt64());
  }
  DoneEngineCore();
}
BENCHMARK(BM_AddInt32ToInt64);

// Argument 0: two 32-bit integers; 1: a 32-bit against a 64-bit integer.
void BM_CompareIntegers(benchmark::State& state) {
  InitEngineCore();
  {
    TADLVariant a(bftSignedInt32);
    TADLVariant b(state.range(0) != 0 ? bftSignedInt64 : bftSignedInt32);
    a.SetAsInteger(41);
    b.SetAsInteger(42);
    for (auto _ : state) benchmark::DoNotOptimize(a.Compare(b, false, false, false));
  }
  DoneEngineCore();
}
BENCHMARK(BM_CompareIntegers)->Arg(0)->Arg(1);

void BM_CompareDoubles(benchmark::State& state) {
  InitEngineCore();
  {
    TADLVariant a(bftDouble);
    TADLVariant b(bftDouble);
    a.SetAsDouble(2.5);
    b.SetAsDouble(2.75);
    for (auto _ : state) benchmark::DoNotOptimize(a.Compare(b, false, false, false));
  }
  DoneEngineCore();
}
BENCHMARK(BM_CompareDoubles);

// Short texts as they stand in a name or keyword column: equal prefixes,
// case and accent differences. Each fits the ANSI code page.
constexpr std::u16string_view TextPairs[][2] = {
    {u"Wissensdatenbank \u00c4nderung", u"wissensdatenbank \u00e4nderungen"},
    {u"Kategorie", u"Kategorien"},
    {u"M\u00fcller", u"Mueller"},
    {u"resume", u"r\u00e9sum\u00e9"},
    {u"Zeitplan 2024", u"Zeitplan 2023"},
    {u"abc", u"ABC"},
};
constexpr std::size_t TextPairCount = std::size(TextPairs);

UCollator* OpenCollator(bool caseInsensitive) {
  UErrorCode status = U_ZERO_ERROR;
  UCollator* c = ucol_open("", &status);
  ucol_setStrength(c, caseInsensitive ? UCOL_SECONDARY : UCOL_TERTIARY);
  return c;
}

// The collator alone on the same UTF-16 texts: the yardstick of the text
// comparisons below.
void BM_UcolStrcoll(benchmark::State& state) {
  UCollator* collator = OpenCollator(state.range(0) != 0);
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& pair = TextPairs[i++ % TextPairCount];
    benchmark::DoNotOptimize(ucol_strcoll(collator, pair[0].data(),
                                          static_cast<int32_t>(pair[0].size()), pair[1].data(),
                                          static_cast<int32_t>(pair[1].size())));
  }
  ucol_close(collator);
}
BENCHMARK(BM_UcolStrcoll)->ArgNames({"ci"})->Arg(0)->Arg(1);

// Arguments: wide (0: both bftVarchar, 1: both bftWideVarchar, 2: a
// bftVarchar against a bftWideVarchar), ci (case insensitive).
void BM_CompareText(benchmark::State& state) {
  InitEngineCore();
  {
    const int64_t wide = state.range(0);
    const bool caseInsensitive = state.range(1) != 0;
    std::vector<std::unique_ptr<TADLVariant>> values;
    for (const auto& pair : TextPairs) {
      for (std::u16string_view text : pair) {
        const bool wideValue = wide == 1 || (wide == 2 && text == pair[1]);
        auto v = std::make_unique<TADLVariant>(wideValue ? bftWideVarchar : bftVarchar);
        v->SetAsWideString(text);
        values.push_back(std::move(v));
      }
    }
    std::size_t i = 0;
    for (auto _ : state) {
      const std::size_t k = 2 * (i++ % TextPairCount);
      benchmark::DoNotOptimize(values[k]->Compare(*values[k + 1], false, caseInsensitive, false));
    }
  }
  DoneEngineCore();
}
BENCHMARK(BM_CompareText)->ArgNames({"wide", "ci"})->ArgsProduct({{0, 1, 2}, {0, 1}});

}  // namespace
