// TList: an ordered list of pointers it does not own; TThreadList: the same
// behind a lock. An index outside 0..Count-1 raises EListError
// "List index out of bounds (%d)". TList is used by one thread at a time;
// TThreadList is thread-safe through LockList/UnlockList (recursive).
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "rtl/base/exceptions.h"
#include "rtl/thread/thread_sync.h"

namespace rtl {

RTL_DECLARE_EXCEPTION(EListError, Exception)

// What a list that refuses duplicates does with one: ignore it, accept it,
// or raise.
enum TDuplicates { dupIgnore, dupAccept, dupError };

[[noreturn]] void RaiseListIndexError(int index);
[[noreturn]] void RaiseListDuplicateError();

template <typename T>
class TList {
public:
  int Count() const { return static_cast<int>(FItems.size()); }
  T* Items(int index) const { return FItems[CheckIndex(index)]; }
  void SetItems(int index, T* item) { FItems[CheckIndex(index)] = item; }
  T* operator[](int index) const { return Items(index); }
  T* First() const { return Items(0); }
  T* Last() const { return Items(Count() - 1); }

  int Add(T* item) {
    FItems.push_back(item);
    return Count() - 1;
  }
  void Insert(int index, T* item) {
    if (index < 0 || index > Count()) RaiseListIndexError(index);
    FItems.insert(FItems.begin() + index, item);
  }
  void Delete(int index) { FItems.erase(FItems.begin() + CheckIndex(index)); }
  // Removes the first occurrence; returns its index, or -1.
  int Remove(T* item) {
    int index = IndexOf(item);
    if (index >= 0) Delete(index);
    return index;
  }
  int IndexOf(const T* item) const {
    auto it = std::find(FItems.begin(), FItems.end(), item);
    return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
  }
  void Exchange(int a, int b) { std::swap(FItems[CheckIndex(a)], FItems[CheckIndex(b)]); }
  void Move(int from, int to) {
    T* item = Items(from);
    CheckIndex(to);
    FItems.erase(FItems.begin() + from);
    FItems.insert(FItems.begin() + to, item);
  }
  void Clear() { FItems.clear(); }

  auto begin() const { return FItems.begin(); }
  auto end() const { return FItems.end(); }

private:
  std::size_t CheckIndex(int index) const {
    if (index < 0 || index >= Count()) RaiseListIndexError(index);
    return static_cast<std::size_t>(index);
  }

  std::vector<T*> FItems;
};

template <typename T>
class TThreadList {
public:
  // Locks the list for the calling thread until the matching UnlockList.
  TList<T>& LockList() {
    FLock.Enter();
    return FList;
  }
  void UnlockList() { FLock.Leave(); }

  // Adds under the lock, following Duplicates (dupIgnore at first).
  void Add(T* item) {
    std::lock_guard lock(FLock);
    if (Duplicates != dupAccept && FList.IndexOf(item) >= 0) {
      if (Duplicates == dupError) RaiseListDuplicateError();
      return;
    }
    FList.Add(item);
  }
  void Remove(T* item) {
    std::lock_guard lock(FLock);
    FList.Remove(item);
  }
  void Clear() {
    std::lock_guard lock(FLock);
    FList.Clear();
  }

  TDuplicates Duplicates = dupIgnore;

private:
  TCriticalSection FLock;
  TList<T> FList;
};

}  // namespace rtl
