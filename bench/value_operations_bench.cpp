// Every filter, sort and computed column evaluates value operators. DATEADD
// and DATEDIFF are computed in closed form: their cost must not grow with
// the count of units (the range argument below).
#include <benchmark/benchmark.h>

#include <cstdint>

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

void BM_AddIntegers(benchmark::State& state) {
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
BENCHMARK(BM_AddIntegers);

void BM_CompareText(benchmark::State& state) {
  InitEngineCore();
  {
    TADLVariant a(bftVarchar);
    TADLVariant b(bftWideVarchar);
    a.SetAsString("Wissensdatenbank \xc4nderung");
    b.SetAsWideString(u"wissensdatenbank \u00e4nderungen");
    const bool caseInsensitive = state.range(0) != 0;
    for (auto _ : state) benchmark::DoNotOptimize(a.Compare(b, false, caseInsensitive, false));
  }
  DoneEngineCore();
}
BENCHMARK(BM_CompareText)->Arg(0)->Arg(1);

}  // namespace
