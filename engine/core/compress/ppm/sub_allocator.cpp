#include "engine/core/compress/ppm/sub_allocator.h"

#include <array>

namespace adl::ppm {
namespace {

constexpr int NumIndexes = SubAllocator::NumIndexes;

constexpr std::array<uint8_t, NumIndexes> MakeIndexToUnits() {
  std::array<uint8_t, NumIndexes> t{};
  int i = 0, units = 1;
  for (; i < 4; ++i) t[i] = static_cast<uint8_t>(units++);
  for (units++; i < 8; ++i, units += 2) t[i] = static_cast<uint8_t>(units);
  for (units++; i < 12; ++i, units += 3) t[i] = static_cast<uint8_t>(units);
  for (units++; i < NumIndexes; ++i, units += 4) t[i] = static_cast<uint8_t>(units);
  return t;
}
constexpr std::array<uint8_t, NumIndexes> IndexToUnits = MakeIndexToUnits();
static_assert(IndexToUnits[4] == 6 && IndexToUnits[8] == 15 && IndexToUnits[12] == 28 &&
              IndexToUnits[NumIndexes - 1] == 128);

// The smallest class that holds n + 1 units.
constexpr std::array<uint8_t, 128> MakeUnitsToIndex() {
  std::array<uint8_t, 128> t{};
  int index = 0;
  for (int n = 0; n < 128; ++n) {
    if (IndexToUnits[index] < n + 1) ++index;
    t[n] = static_cast<uint8_t>(index);
  }
  return t;
}
constexpr std::array<uint8_t, 128> UnitsToIndex = MakeUnitsToIndex();

// A free block while it sits in a free list or is being glued: a stamp that
// no used block starts with, its size in units, and the list links.
constexpr uint32_t NodeStamp = 0, NodeUnits = 2, NodeNext = 4, NodePrev = 8;
constexpr uint16_t FreeStamp = 0xFFFF;

}  // namespace

bool SubAllocator::Allocate(uint32_t memoryMB) {
  const uint32_t size = memoryMB << 20;
  // One unit more than asked for holds the mark that ends the units.
  FMemory.reset(static_cast<uint8_t*>(std::calloc(size + UnitSize, 1)));
  if (!FMemory) return false;
  FBase = FMemory.get();
  FSize = size + UnitSize;
  FUnitsEnd = TextAreaSize + (size - TextAreaSize) / UnitSize * UnitSize;
  Reset();
  return true;
}

void SubAllocator::Reset() {
  for (uint32_t& head : FFreeList) head = 0;
  FGlueCount = 0;
  FText = 0;
  FUnitsStart = FLoUnit = TextAreaSize;
  FHiUnit = FUnitsEnd;
  SetWord(FUnitsEnd + NodeStamp, 0);
}

void SubAllocator::InsertNode(uint32_t block, int index) {
  SetRef(block + NodeNext, FFreeList[index]);
  FFreeList[index] = block;
}

uint32_t SubAllocator::RemoveNode(int index) {
  const uint32_t block = FFreeList[index];
  const uint32_t next = Ref(block + NodeNext);
  if (next > FUnitsEnd - UnitSize) throw Fault{};
  FFreeList[index] = next;
  return block;
}

// Hands the units of `block` beyond the newIndex class back to the free lists.
void SubAllocator::SplitBlock(uint32_t block, int oldIndex, int newIndex) {
  uint32_t rest = IndexToUnits[oldIndex] - IndexToUnits[newIndex];
  uint32_t p = block + IndexToUnits[newIndex] * UnitSize;
  int i = UnitsToIndex[rest - 1];
  if (IndexToUnits[i] != rest) {
    --i;
    InsertNode(p, i);
    p += IndexToUnits[i] * UnitSize;
    rest -= IndexToUnits[i];
  }
  InsertNode(p, UnitsToIndex[rest - 1]);
}

// Joins free blocks that lie next to each other and files the results again
// by class. Merging looks only forward, at the block behind each free one;
// the unused middle and the end of the units carry a stamp that stops it.
void SubAllocator::GlueFreeBlocks() {
  if (FLoUnit != FHiUnit) SetWord(FLoUnit + NodeStamp, 0);

  uint32_t head = 0;
  for (int i = 0; i < NumIndexes; ++i) {
    while (FFreeList[i] != 0) {
      const uint32_t block = RemoveNode(i);
      SetWord(block + NodeStamp, FreeStamp);
      SetWord(block + NodeUnits, IndexToUnits[i]);
      SetRef(block + NodeNext, head);
      SetRef(block + NodePrev, 0);
      if (head != 0) SetRef(head + NodePrev, block);
      head = block;
    }
  }

  for (uint32_t block = head; block != 0; block = Ref(block + NodeNext)) {
    for (;;) {
      const uint32_t units = Word(block + NodeUnits);
      const uint32_t behind = block + units * UnitSize;
      if (Word(behind + NodeStamp) != FreeStamp) break;
      const uint32_t behindUnits = Word(behind + NodeUnits);
      if (units + behindUnits >= 0x10000) break;
      const uint32_t next = Ref(behind + NodeNext), prev = Ref(behind + NodePrev);
      if (prev != 0) SetRef(prev + NodeNext, next); else head = next;
      if (next != 0) SetRef(next + NodePrev, prev);
      SetWord(block + NodeUnits, static_cast<uint16_t>(units + behindUnits));
    }
  }

  for (uint32_t block = head; block != 0;) {
    const uint32_t next = Ref(block + NodeNext);
    uint32_t units = Word(block + NodeUnits);
    for (; units > 128; units -= 128, block += 128 * UnitSize) InsertNode(block, NumIndexes - 1);
    int i = UnitsToIndex[units - 1];
    if (IndexToUnits[i] != units) {
      --i;
      const uint32_t rest = units - IndexToUnits[i];
      InsertNode(block + (units - rest) * UnitSize, UnitsToIndex[rest - 1]);
    }
    InsertNode(block, i);
    block = next;
  }
}

// The middle is used up: glue (at most every 255th time), then split a larger
// free block, then take units from the free end of the text area.
uint32_t SubAllocator::AllocUnitsRare(int index) {
  if (FGlueCount == 0) {
    FGlueCount = 255;
    GlueFreeBlocks();
    if (FFreeList[index] != 0) return RemoveNode(index);
  }
  int i = index;
  do {
    if (++i == NumIndexes) {
      --FGlueCount;
      const uint32_t bytes = IndexToUnits[index] * UnitSize;
      if (FUnitsStart - FText <= bytes) return 0;
      FUnitsStart -= bytes;
      return FUnitsStart;
    }
  } while (FFreeList[i] == 0);
  const uint32_t block = RemoveNode(i);
  SplitBlock(block, i, index);
  return block;
}

uint32_t SubAllocator::AllocContext() {
  if (FHiUnit != FLoUnit) return FHiUnit -= UnitSize;
  if (FFreeList[0] != 0) return RemoveNode(0);
  return AllocUnitsRare(0);
}

uint32_t SubAllocator::AllocUnits(uint32_t units) {
  const int index = UnitsToIndex[units - 1];
  if (FFreeList[index] != 0) return RemoveNode(index);
  const uint32_t bytes = IndexToUnits[index] * UnitSize;
  if (FHiUnit - FLoUnit >= bytes) {
    const uint32_t block = FLoUnit;
    FLoUnit += bytes;
    return block;
  }
  return AllocUnitsRare(index);
}

uint32_t SubAllocator::ExpandUnits(uint32_t block, uint32_t oldUnits) {
  const int oldIndex = UnitsToIndex[oldUnits - 1];
  if (oldIndex == UnitsToIndex[oldUnits]) return block;
  const uint32_t moved = AllocUnits(oldUnits + 1);
  if (moved != 0) {
    Copy(moved, block, oldUnits * UnitSize);
    InsertNode(block, oldIndex);
  }
  return moved;
}

uint32_t SubAllocator::ShrinkUnits(uint32_t block, uint32_t oldUnits, uint32_t newUnits) {
  const int oldIndex = UnitsToIndex[oldUnits - 1], newIndex = UnitsToIndex[newUnits - 1];
  if (oldIndex == newIndex) return block;
  if (FFreeList[newIndex] != 0) {
    const uint32_t moved = RemoveNode(newIndex);
    Copy(moved, block, newUnits * UnitSize);
    InsertNode(block, oldIndex);
    return moved;
  }
  SplitBlock(block, oldIndex, newIndex);
  return block;
}

void SubAllocator::FreeUnits(uint32_t block, uint32_t units) {
  InsertNode(block, UnitsToIndex[units - 1]);
}

}  // namespace adl::ppm
