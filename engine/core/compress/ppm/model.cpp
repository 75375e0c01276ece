#include "engine/core/compress/ppm/model.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/core/compress/ppm/range_coder.h"

namespace adl::ppm {
namespace {

constexpr uint32_t MaxFreq = 124;
constexpr unsigned IntervalBits = 7, PeriodBits = 7, TotalBits = IntervalBits + PeriodBits;
constexpr uint32_t Interval = 1u << IntervalBits, BinScale = 1u << TotalBits;
// No context chain is longer than the maximum order (16) plus the root; a
// longer walk means a broken model.
constexpr int MaxChain = 64;

// A context is one unit: NumStats, then either SummFreq and Stats or, with one
// symbol, that symbol's state in place; the suffix last.
constexpr uint32_t CtxNumStats = 0, CtxSummFreq = 2, CtxOneState = 2, CtxStats = 4, CtxSuffix = 8;
// A state: symbol, frequency and successor (a context, or an offset into the
// text while the successor context has not been built yet).
constexpr uint32_t StSymbol = 0, StFreq = 1, StSuccessor = 2;
constexpr uint32_t StateSize = SubAllocator::StateSize;

// Escape estimates that start the binary contexts: one per column, the
// columns being the suffix size class (times 2) plus PrevSuccess.
constexpr uint16_t InitBinEsc[16] = {15581, 7999,  22975, 18675, 24571, 21829, 25553, 23965,
                                     25761, 23228, 26162, 24657, 26870, 21659, 27594, 15024};
// Escape frequency of a context created from a binary one, by the binary
// context's probability of its symbol.
constexpr uint8_t ExpEscape[16] = {25, 14, 9, 7, 5, 5, 4, 4, 4, 3, 3, 3, 2, 2, 2, 2};

// SEE row by the number of unmasked symbols - 1: one row each for 1 to 3,
// then rows that widen by one symbol each time.
constexpr std::array<uint8_t, 256> MakeNS2Indx() {
  std::array<uint8_t, 256> t{};
  int i = 0;
  for (; i < 3; ++i) t[i] = static_cast<uint8_t>(i);
  for (int m = i, k = 1, step = 1; i < 256; ++i) {
    t[i] = static_cast<uint8_t>(m);
    if (--k == 0) {
      k = ++step;
      ++m;
    }
  }
  return t;
}
constexpr std::array<uint8_t, 256> NS2Indx = MakeNS2Indx();
static_assert(NS2Indx[255] == 24);

// Binary-context column of the suffix's size class by its NumStats - 1:
// eight classes, twice their number.
constexpr std::array<uint8_t, 256> MakeNS2BSIndx() {
  constexpr int firstOfClass[8] = {0, 1, 2, 3, 5, 11, 32, 128};
  std::array<uint8_t, 256> t{};
  for (int i = 0, c = 0; i < 256; ++i) {
    while (c < 7 && i >= firstOfClass[c + 1]) ++c;
    t[i] = static_cast<uint8_t>(2 * c);
  }
  return t;
}
constexpr std::array<uint8_t, 256> NS2BSIndx = MakeNS2BSIndx();

// SEE column offset for a last symbol from the upper three quarters of the bytes.
constexpr uint8_t HB2Flag(uint8_t symbol) { return symbol < 0x40 ? 0 : 8; }

uint32_t BinaryMean(uint32_t summ) { return (summ + (1u << (PeriodBits - 2))) >> PeriodBits; }

}  // namespace

Model::Model(int maxOrder, SubAllocator& memory) : FMemory(memory), FMaxOrder(maxOrder) {
  RestartModel();
}

// --- fields -----------------------------------------------------------------

uint32_t Model::NumStats(uint32_t context) const {
  const uint32_t n = FMemory.Word(FMemory.Context(context) + CtxNumStats);
  if (n == 0 || n > 256) throw Fault{};
  return n;
}
uint32_t Model::Stats(uint32_t context, uint32_t numStats) const {
  return FMemory.States(FMemory.Ref(context + CtxStats), numStats);
}
uint32_t Model::Suffix(uint32_t context) const {
  const uint32_t suffix = FMemory.Ref(context + CtxSuffix);
  return suffix == 0 ? 0 : FMemory.Context(suffix);
}
uint32_t Model::SummFreq(uint32_t context) const { return FMemory.Word(context + CtxSummFreq); }
void Model::SetSummFreq(uint32_t context, uint32_t value) {
  FMemory.SetWord(context + CtxSummFreq, static_cast<uint16_t>(value));
}
uint32_t Model::FindState(uint32_t stats, uint32_t numStats, uint8_t symbol) const {
  for (uint32_t s = stats, end = stats + numStats * StateSize; s != end; s += StateSize)
    if (Symbol(s) == symbol) return s;
  throw Fault{};
}
uint8_t Model::Symbol(uint32_t state) const { return FMemory.Byte(state + StSymbol); }
uint8_t Model::Freq(uint32_t state) const { return FMemory.Byte(state + StFreq); }
void Model::SetFreq(uint32_t state, uint32_t value) {
  FMemory.SetByte(state + StFreq, static_cast<uint8_t>(value));
}
uint32_t Model::Successor(uint32_t state) const { return FMemory.Ref(state + StSuccessor); }
void Model::SetState(uint32_t state, uint8_t symbol, uint8_t freq, uint32_t successor) {
  FMemory.SetByte(state + StSymbol, symbol);
  FMemory.SetByte(state + StFreq, freq);
  FMemory.SetRef(state + StSuccessor, successor);
}
void Model::SwapStates(uint32_t a, uint32_t b) {
  uint8_t symbol = Symbol(a), freq = Freq(a);
  uint32_t successor = Successor(a);
  SetState(a, Symbol(b), Freq(b), Successor(b));
  SetState(b, symbol, freq, successor);
}

// --- start ------------------------------------------------------------------

void Model::RestartModel() {
  ClearMask();
  FMemory.Reset();

  const uint32_t root = FMemory.AllocContext();
  const uint32_t stats = FMemory.AllocUnits(256 / 2);
  FMemory.SetWord(root + CtxNumStats, 256);
  SetSummFreq(root, 256 + 1);
  FMemory.SetRef(root + CtxStats, stats);
  FMemory.SetRef(root + CtxSuffix, 0);
  for (uint32_t i = 0; i < 256; ++i) SetState(stats + i * StateSize, static_cast<uint8_t>(i), 1, 0);

  // The chain of initial contexts: as if the data were preceded by zero
  // bytes, one binary context per order predicting 0, the last one its own
  // successor.
  uint32_t context = root, state = stats;
  for (int order = 1; order <= FMaxOrder; ++order) {
    const uint32_t child = FMemory.AllocContext();
    FMemory.SetWord(child + CtxNumStats, 1);
    SetState(child + CtxOneState, 0, 1, 0);
    FMemory.SetRef(child + CtxSuffix, context);
    FMemory.SetRef(state + StSuccessor, child);
    context = child;
    state = child + CtxOneState;
  }
  FMemory.SetRef(state + StSuccessor, context);
  FMinContext = FMaxContext = context;
  FFoundState = stats;
  FOrderFall = 0;
  FPrevSuccess = 0;

  for (uint32_t i = 0; i < 128; ++i)
    for (uint32_t k = 0; k < 16; ++k)
      FBinSumm[i][k] = static_cast<uint16_t>(BinScale - InitBinEsc[k] / (i + 2));
  for (uint32_t i = 0; i < 25; ++i)
    for (See& see : FSee[i]) {
      see.Shift = PeriodBits - 4;
      see.Summ = static_cast<uint16_t>((5 * i + 10) << see.Shift);
      see.Count = 4;
    }
}

void Model::ClearMask() {
  FEscCount = 1;
  std::memset(FCharMask, 0, sizeof FCharMask);
}

// --- coding -----------------------------------------------------------------

template <class Coder>
int Model::CodeSymbol(Coder& coder) {
  if (NumStats(FMinContext) != 1)
    CodeFirst(coder);
  else
    CodeBinary(coder);
  for (int steps = 0; FFoundState == 0;) {
    do {
      ++FOrderFall;
      FMinContext = Suffix(FMinContext);
      if (FMinContext == 0) return -1;
      if (++steps > MaxChain) throw Fault{};
    } while (NumStats(FMinContext) <= FNumMasked);
    CodeMasked(coder);
  }
  const int symbol = Symbol(FFoundState);
  const uint32_t successor = Successor(FFoundState);
  if (FOrderFall == 0 && successor > FMemory.Text()) {
    FMinContext = FMaxContext = FMemory.Context(successor);
  } else {
    UpdateModel();
    if (FEscCount == 0) ClearMask();
  }
  return symbol;
}

template <class Coder>
void Model::CodeBinary(Coder& coder) {
  const uint32_t context = FMinContext;
  const uint32_t state = context + CtxOneState;
  const uint32_t freq = Freq(state);
  const uint32_t suffix = Suffix(context);
  if (freq == 0 || freq > 128 || suffix == 0) throw Fault{};
  FHiBitsFlag = HB2Flag(Symbol(FFoundState));
  uint16_t& bs = FBinSumm[freq - 1][FPrevSuccess + NS2BSIndx[NumStats(suffix) - 1]];

  coder.StartShift(TotalBits);
  if (coder.Selects(Symbol(state), 0, bs)) {
    coder.Narrow(0, bs);
    FFoundState = state;
    SetFreq(state, freq + (freq < 128));
    bs = static_cast<uint16_t>(bs + Interval - BinaryMean(bs));
    FPrevSuccess = 1;
  } else {
    coder.Narrow(bs, BinScale - bs);
    bs = static_cast<uint16_t>(bs - BinaryMean(bs));
    FInitEsc = ExpEscape[bs >> 10];
    FNumMasked = 1;
    FCharMask[Symbol(state)] = FEscCount;
    FPrevSuccess = 0;
    FFoundState = 0;
  }
}

template <class Coder>
void Model::CodeFirst(Coder& coder) {
  const uint32_t context = FMinContext;
  const uint32_t n = NumStats(context);
  const uint32_t stats = Stats(context, n);
  const uint32_t scale = SummFreq(context);

  coder.Start(scale);
  uint32_t state = stats, freq = Freq(state);
  if (coder.Selects(Symbol(state), 0, freq)) {
    coder.Narrow(0, freq);
    FPrevSuccess = 2 * freq > scale;
    FFoundState = state;
    SetFreq(state, freq + 4);
    SetSummFreq(context, scale + 4);
    if (freq + 4 > MaxFreq) Rescale();
    return;
  }
  FPrevSuccess = 0;
  uint32_t low = freq;
  for (uint32_t i = 1; i < n; ++i) {
    state += StateSize;
    freq = Freq(state);
    if (coder.Selects(Symbol(state), low, low + freq)) {
      coder.Narrow(low, freq);
      UpdateFirst(state);
      return;
    }
    low += freq;
  }
  if (low >= scale) throw Fault{};
  FHiBitsFlag = HB2Flag(Symbol(FFoundState));
  coder.Narrow(low, scale - low);
  for (uint32_t s = stats; s != stats + n * StateSize; s += StateSize) FCharMask[Symbol(s)] = FEscCount;
  FNumMasked = n;
  FFoundState = 0;
}

template <class Coder>
void Model::CodeMasked(Coder& coder) {
  const uint32_t context = FMinContext;
  const uint32_t n = NumStats(context);
  const uint32_t stats = Stats(context, n);
  const uint32_t unmasked = n - FNumMasked;
  uint32_t escapeFrequency;
  See* see = MakeEscapeFrequency(unmasked, escapeFrequency);

  uint32_t candidates[256];
  uint32_t total = 0, count = 0;
  for (uint32_t s = stats; count < unmasked; s += StateSize) {
    if (s == stats + n * StateSize) throw Fault{};
    if (FCharMask[Symbol(s)] != FEscCount) {
      candidates[count++] = s;
      total += Freq(s);
    }
  }

  coder.Start(total + escapeFrequency);
  uint32_t low = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t state = candidates[i], freq = Freq(state);
    if (coder.Selects(Symbol(state), low, low + freq)) {
      coder.Narrow(low, freq);
      if (see) {
        if (see->Shift < PeriodBits && --see->Count == 0) {
          see->Summ = static_cast<uint16_t>(see->Summ * 2);
          see->Count = static_cast<uint8_t>(3 << see->Shift++);
        }
      }
      UpdateMasked(state);
      return;
    }
    low += freq;
  }
  coder.Narrow(total, escapeFrequency);
  if (see) see->Summ = static_cast<uint16_t>(see->Summ + total + escapeFrequency);
  for (uint32_t i = 0; i < count; ++i) FCharMask[Symbol(candidates[i])] = FEscCount;
  FNumMasked = n;
}

// The escape frequency of the current context after an escape, from the SEE
// class of contexts like it; a context with all 256 symbols escapes only at
// the end of data and gets a fixed 1.
Model::See* Model::MakeEscapeFrequency(uint32_t unmasked, uint32_t& escapeFrequency) {
  const uint32_t context = FMinContext;
  const uint32_t n = NumStats(context);
  if (n == 256) {
    escapeFrequency = 1;
    return nullptr;
  }
  const uint32_t suffix = Suffix(context);
  if (suffix == 0) throw Fault{};
  const int column = (static_cast<int>(unmasked) < static_cast<int>(NumStats(suffix)) - static_cast<int>(n)) +
                     2 * (SummFreq(context) < 11 * n) + 4 * (FNumMasked > unmasked) + FHiBitsFlag;
  See& see = FSee[NS2Indx[unmasked - 1]][column];
  const uint32_t mean = see.Summ >> see.Shift;
  see.Summ = static_cast<uint16_t>(see.Summ - mean);
  escapeFrequency = mean + (mean == 0);
  return &see;
}

// A symbol found in the first context, not in its first place: it may move
// up one place.
void Model::UpdateFirst(uint32_t state) {
  SetFreq(state, Freq(state) + 4);
  SetSummFreq(FMinContext, SummFreq(FMinContext) + 4);
  FFoundState = state;
  const uint32_t before = state - StateSize;
  if (Freq(state) > Freq(before)) {
    SwapStates(state, before);
    FFoundState = before;
    if (Freq(before) > MaxFreq) Rescale();
  }
}

void Model::UpdateMasked(uint32_t state) {
  SetFreq(state, Freq(state) + 4);
  SetSummFreq(FMinContext, SummFreq(FMinContext) + 4);
  FFoundState = state;
  if (Freq(state) > MaxFreq) Rescale();
  ++FEscCount;
}

// Halves the frequencies of the current context (keeping symbols seen once
// unless the context is of the maximum order), sorts them, drops the symbols
// left at 0 and halves the escape estimate. The found symbol goes first.
void Model::Rescale() {
  struct Entry {
    uint8_t Symbol;
    uint32_t Freq;
    uint32_t Successor;
  };
  const uint32_t context = FMinContext;
  const uint32_t n = NumStats(context);
  const uint32_t stats = Stats(context, n);
  if (FFoundState < stats || FFoundState >= stats + n * StateSize) throw Fault{};
  Entry entries[256];
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t s = stats + i * StateSize;
    entries[i] = {Symbol(s), Freq(s), Successor(s)};
  }
  const uint32_t found = (FFoundState - stats) / StateSize;
  std::rotate(entries, entries + found, entries + found + 1);

  const uint32_t adder = FOrderFall != 0;
  entries[0].Freq += 4;
  int escapeFrequency = static_cast<int>(SummFreq(context) + 4 - entries[0].Freq);
  entries[0].Freq = (entries[0].Freq + adder) >> 1;
  uint32_t summ = entries[0].Freq;
  for (uint32_t i = 1; i < n; ++i) {
    escapeFrequency -= static_cast<int>(entries[i].Freq);
    entries[i].Freq = (entries[i].Freq + adder) >> 1;
    summ += entries[i].Freq;
    if (entries[i].Freq > entries[i - 1].Freq) {
      const Entry moving = entries[i];
      uint32_t j = i;
      do entries[j] = entries[j - 1];
      while (--j != 0 && moving.Freq > entries[j - 1].Freq);
      entries[j] = moving;
    }
  }

  uint32_t kept = n;
  while (entries[kept - 1].Freq == 0) --kept;
  if (kept < n) {
    escapeFrequency += static_cast<int>(n - kept);
    if (kept == 1) {
      Entry& only = entries[0];
      do {
        only.Freq -= only.Freq >> 1;
        escapeFrequency >>= 1;
      } while (escapeFrequency > 1);
      FMemory.FreeUnits(stats, (n + 1) >> 1);
      FMemory.SetWord(context + CtxNumStats, 1);
      FFoundState = context + CtxOneState;
      SetState(FFoundState, only.Symbol, static_cast<uint8_t>(only.Freq), only.Successor);
      return;
    }
  }
  escapeFrequency -= escapeFrequency >> 1;
  summ += static_cast<uint32_t>(escapeFrequency);

  uint32_t block = stats;
  const uint32_t oldUnits = (n + 1) >> 1, newUnits = (kept + 1) >> 1;
  if (oldUnits != newUnits) block = FMemory.ShrinkUnits(stats, oldUnits, newUnits);
  for (uint32_t i = 0; i < kept; ++i)
    SetState(block + i * StateSize, entries[i].Symbol, static_cast<uint8_t>(entries[i].Freq),
             entries[i].Successor);
  FMemory.SetWord(context + CtxNumStats, static_cast<uint16_t>(kept));
  SetSummFreq(context, summ);
  FMemory.SetRef(context + CtxStats, block);
  FFoundState = block;
}

// --- update -----------------------------------------------------------------

// Builds the contexts that follow the found symbol along the suffix chain,
// down to the first one that exists already; each new context starts with
// the symbol that followed in the text, its frequency inherited from the
// shortest context that knows it. skip leaves out the current context
// itself. 0 when the memory is exhausted.
uint32_t Model::CreateSuccessors(bool skip) {
  uint32_t context = FMinContext;
  const uint32_t upBranch = Successor(FFoundState);
  const uint8_t symbol = Symbol(FFoundState);
  uint32_t pending[MaxChain];
  int count = 0;
  if (!skip) pending[count++] = FFoundState;
  while (const uint32_t suffix = Suffix(context)) {
    context = suffix;
    const uint32_t n = NumStats(context);
    const uint32_t state = n != 1 ? FindState(Stats(context, n), n, symbol) : context + CtxOneState;
    const uint32_t successor = Successor(state);
    if (successor != upBranch) {
      context = FMemory.Context(successor);
      break;
    }
    if (count == MaxChain) throw Fault{};
    pending[count++] = state;
  }
  if (count == 0) return context;

  const uint8_t upSymbol = FMemory.TextByte(upBranch);
  uint32_t upFreq;
  const uint32_t n = NumStats(context);
  if (n == 1) {
    upFreq = Freq(context + CtxOneState);
  } else {
    const uint32_t state = FindState(Stats(context, n), n, upSymbol);
    const uint32_t cf = Freq(state) - 1u;
    const uint32_t s0 = SummFreq(context) - n - cf;
    if (2 * cf <= s0)
      upFreq = 1 + (5 * cf > s0);
    else if (s0 == 0)
      throw Fault{};
    else
      upFreq = 1 + (2 * cf + 3 * s0 - 1) / (2 * s0);
  }

  do {
    const uint32_t child = FMemory.AllocContext();
    if (child == 0) return 0;
    FMemory.SetWord(child + CtxNumStats, 1);
    SetState(child + CtxOneState, upSymbol, static_cast<uint8_t>(upFreq), upBranch + 1);
    FMemory.SetRef(child + CtxSuffix, context);
    FMemory.SetRef(pending[--count] + StSuccessor, child);
    context = child;
  } while (count != 0);
  return context;
}

// After a symbol was coded: inherits its use into the suffix, appends it to
// the text, adds it to every context it escaped from and moves to the
// context that follows it. Restarts the model when memory runs out.
void Model::UpdateModel() {
  const uint32_t found = FFoundState;
  const uint8_t symbol = Symbol(found);
  const uint32_t freq = Freq(found);
  uint32_t foundSuccessor = Successor(found);

  const uint32_t suffix = Suffix(FMinContext);
  if (freq < MaxFreq / 4 && suffix != 0) {
    const uint32_t n = NumStats(suffix);
    if (n != 1) {
      const uint32_t stats = Stats(suffix, n);
      uint32_t state = FindState(stats, n, symbol);
      if (state != stats && Freq(state) >= Freq(state - StateSize)) {
        SwapStates(state, state - StateSize);
        state -= StateSize;
      }
      if (Freq(state) < MaxFreq - 9) {
        SetFreq(state, Freq(state) + 2);
        SetSummFreq(suffix, SummFreq(suffix) + 2);
      }
    } else {
      const uint32_t state = suffix + CtxOneState;
      SetFreq(state, Freq(state) + (Freq(state) < 32));
    }
  }

  if (FOrderFall == 0) {
    FMinContext = FMaxContext = CreateSuccessors(true);
    if (FMinContext == 0) return RestartModel();
    FMemory.SetRef(FFoundState + StSuccessor, FMinContext);
    return;
  }

  const uint32_t text = FMemory.Text();
  if (text >= FMemory.UnitsStart()) throw Fault{};
  FMemory.SetByte(text, symbol);
  FMemory.SetText(text + 1);
  uint32_t successor = text + 1;
  if (successor >= FMemory.UnitsStart()) return RestartModel();

  if (foundSuccessor != 0) {
    if (foundSuccessor <= successor) {
      foundSuccessor = CreateSuccessors(false);
      if (foundSuccessor == 0) return RestartModel();
    }
    if (--FOrderFall == 0) {
      successor = foundSuccessor;
      FMemory.SetText(FMemory.Text() - (FMaxContext != FMinContext));
    }
  } else {
    FMemory.SetRef(found + StSuccessor, successor);
    foundSuccessor = FMinContext;
  }

  const uint32_t ns = NumStats(FMinContext);
  const uint32_t s0 = SummFreq(FMinContext) - ns - (freq - 1);
  int steps = 0;
  for (uint32_t context = FMaxContext; context != FMinContext; context = Suffix(context)) {
    if (context == 0 || ++steps > MaxChain) throw Fault{};
    const uint32_t n = NumStats(context);
    uint32_t stats;
    if (n != 1) {
      stats = Stats(context, n);
      if ((n & 1) == 0) {
        stats = FMemory.ExpandUnits(stats, n >> 1);
        if (stats == 0) return RestartModel();
        FMemory.SetRef(context + CtxStats, stats);
      }
      const uint32_t summ = SummFreq(context);
      SetSummFreq(context, summ + (2 * n < ns) + 2 * ((4 * n <= ns) & (summ <= 8 * n)));
    } else {
      stats = FMemory.AllocUnits(1);
      if (stats == 0) return RestartModel();
      FMemory.Copy(stats, context + CtxOneState, StateSize);
      const uint32_t f = Freq(stats) < MaxFreq / 4 - 1 ? 2 * Freq(stats) : MaxFreq - 4;
      SetFreq(stats, f);
      FMemory.SetRef(context + CtxStats, stats);
      SetSummFreq(context, f + FInitEsc + (ns > 3));
    }

    uint32_t summ = SummFreq(context);
    uint32_t cf = 2 * freq * (summ + 6);
    const uint32_t sf = s0 + summ;
    if (cf < 6 * sf) {
      cf = 1 + (cf > sf) + (cf >= 4 * sf);
      summ += 3;
    } else {
      cf = 4 + (cf >= 9 * sf) + (cf >= 12 * sf) + (cf >= 15 * sf);
      summ += cf;
    }
    SetSummFreq(context, summ);
    SetState(FMemory.States(stats, n + 1) + n * StateSize, symbol, static_cast<uint8_t>(cf), successor);
    FMemory.SetWord(context + CtxNumStats, static_cast<uint16_t>(n + 1));
  }
  FMaxContext = FMinContext = FMemory.Context(foundSuccessor);
}

template int Model::CodeSymbol(RangeEncoder&);
template int Model::CodeSymbol(RangeDecoder&);

}  // namespace adl::ppm
