// TADLMetaObjectDef, the base of every metadata definition (columns,
// indexes, constraints, sequences, views), and TADLMetaObjectDefs, the
// ordered list that owns definitions of one kind.
//
// A definition is found by the CRC-32 hash of its upper-cased name
// (GetNameHashW), kept in step with the name; lists compare names by that
// hash only. Lists own their definitions: deleting, replacing, clearing,
// loading, assigning and destroying free them; Assign makes deep copies.
//
// Stored form of every definition starts with its name (UTF-16 string,
// 10164 / 10166) and ObjectID (4 bytes, 10168 / 10169); a list starts with
// its count (4 bytes, 10158 / 10159). Short transfers raise with those
// codes and nothing is rolled back: a list whose load fails keeps the
// definitions read so far. Not thread-safe: the owner serialises use.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/base/exceptions.h"
#include "rtl/stream/stream.h"

namespace adl {

class TADLMetaObjectDef {
public:
  TADLMetaObjectDef() = default;
  virtual ~TADLMetaObjectDef() = default;
  TADLMetaObjectDef(const TADLMetaObjectDef&) = delete;
  TADLMetaObjectDef& operator=(const TADLMetaObjectDef&) = delete;

  const std::u16string& Name() const { return FName; }
  void SetName(std::u16string_view name);
  uint32_t NameCRC() const { return FNameCRC; }
  // -1 until the engine stores the definition and gives it an id.
  int32_t ObjectID() const { return FObjectID; }
  void SetObjectID(int32_t value) { FObjectID = value; }

  // Copies the name (with its hash) and ObjectID; descendants copy their
  // own fields when source is of their kind.
  virtual void Assign(const TADLMetaObjectDef& source);
  virtual void LoadFromStream(rtl::TStream& stream);
  virtual void SaveToStream(rtl::TStream& stream) const;

protected:
  // The name and ObjectID equal, as the kinds' SameAs begin.
  bool SameHeadAs(const TADLMetaObjectDef& other) const {
    return FObjectID == other.FObjectID && FName == other.FName;
  }

private:
  std::u16string FName;
  int32_t FObjectID = -1;
  uint32_t FNameCRC = 0;
};

class TADLMetaObjectDefs {
public:
  TADLMetaObjectDefs() = default;
  virtual ~TADLMetaObjectDefs() = default;
  TADLMetaObjectDefs(const TADLMetaObjectDefs&) = delete;
  TADLMetaObjectDefs& operator=(const TADLMetaObjectDefs&) = delete;

  virtual int32_t GetCount() const { return static_cast<int32_t>(FDefsList.size()); }
  int32_t Count() const { return GetCount(); }
  // The count read by the last load.
  int32_t LoadedItemCount() const { return FLoadedItemCount; }
  // Grows with every change of the list's membership or order, so that a
  // reader can tell whether what it looked up still holds.
  uint64_t ChangeCount() const { return FChangeCount; }

  // Index errors raise ERangeError. Inline: every field read of a row
  // looks its definition up.
  TADLMetaObjectDef* GetDef(int32_t index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= FDefsList.size()) rtl::RaiseRangeError();
    return FDefsList[static_cast<std::size_t>(index)].get();
  }

  // A new definition of the list's item kind, appended. The base raises
  // 30339 "The method '%s' not overrided in class '%s'".
  virtual TADLMetaObjectDef* InternalAddCreated();

  // The base form: clears the list and reads the count into
  // LoadedItemCount (checked against the bytes left); descendants then read
  // that many definitions.
  virtual void LoadFromStream(rtl::TStream& stream);
  // The base form: the count.
  virtual void SaveToStream(rtl::TStream& stream) const;

  // Clears this list, then copies source's definitions in order through
  // InternalAddCreated; a name this list already holds raises 10424
  // "Duplicate field name %s", keeping the copies made before it.
  virtual void Assign(const TADLMetaObjectDefs& source);

  virtual void Delete(int32_t index);
  virtual void Move(int32_t curIndex, int32_t newIndex);
  // Frees every definition at once: one change for the whole list.
  virtual void Clear();

  // Positions by name hash (of the upper-cased name), hash or ObjectID; -1
  // when none.
  int32_t GetDefNumberByName(std::u16string_view name) const;
  // The same, with the name's hash already at hand.
  int32_t GetDefNumberByName(std::u16string_view name, uint32_t nameCRC) const;
  int32_t GetDefNumberByCRC(uint32_t nameCRC) const;
  int32_t GetDefNumberByObjectId(int32_t objectID) const;
  TADLMetaObjectDef* GetDefByName(std::u16string_view name) const;
  TADLMetaObjectDef* GetDefByObjectId(int32_t objectID) const;

protected:
  // Typed lists wrap these, so that a list holds only its own kind.
  int32_t Add(std::unique_ptr<TADLMetaObjectDef> def);
  // index 0..Count; others raise ERangeError.
  void Insert(int32_t index, std::unique_ptr<TADLMetaObjectDef> def);
  // Frees the old definition.
  void SetDef(int32_t index, std::unique_ptr<TADLMetaObjectDef> def);
  // LoadedItemCount definitions through InternalAddCreated; every
  // definition in order.
  void LoadDefinitions(rtl::TStream& stream);
  void SaveDefinitions(rtl::TStream& stream) const;
  // The class name that 30339 reports.
  virtual const char* ClassName() const { return "TADLMetaObjectDefs"; }

  std::vector<std::unique_ptr<TADLMetaObjectDef>> FDefsList;
  int32_t FLoadedItemCount = 0;
  uint64_t FChangeCount = 0;
};

// Says whether a copy of an owner's definitions still matches them: the
// owner's identity, unique for the process's lifetime, and a count the
// owner moves on with every edit and every writable access it hands out.
// A copy taken at a stamp equal to the owner's current one still holds.
// The default stamp belongs to no owner and matches none.
class TADLDefinitionsStamp {
public:
  TADLDefinitionsStamp() = default;
  // A stamp with an identity of its own, for a new owner.
  static TADLDefinitionsStamp ForNewOwner() {
    static std::atomic<uint64_t> lastOwner{0};
    TADLDefinitionsStamp stamp;
    stamp.FOwner = lastOwner.fetch_add(1, std::memory_order_relaxed) + 1;
    return stamp;
  }
  // The owner's thread may edit while another thread's cursor compares, so
  // the count is read and moved on atomically. A cursor takes the stamp
  // before its copy: an edit in between fails its next comparison.
  TADLDefinitionsStamp(const TADLDefinitionsStamp& other) : FOwner(other.FOwner), FEdits(other.Edits()) {}
  TADLDefinitionsStamp& operator=(const TADLDefinitionsStamp& other) {
    FOwner = other.FOwner;
    FEdits.store(other.Edits(), std::memory_order_relaxed);
    return *this;
  }
  void NoteChange() { FEdits.fetch_add(1, std::memory_order_relaxed); }
  bool Matches(const TADLDefinitionsStamp& other) const {
    return FOwner != 0 && FOwner == other.FOwner && Edits() == other.Edits();
  }

private:
  uint64_t Edits() const { return FEdits.load(std::memory_order_relaxed); }

  uint64_t FOwner = 0;
  std::atomic<uint64_t> FEdits{0};
};

// A list of definitions of kind TDef (or kinds derived from it).
template <typename TDef>
class TADLMetaObjectDefList : public TADLMetaObjectDefs {
public:
  TDef* GetDef(int32_t index) const { return static_cast<TDef*>(TADLMetaObjectDefs::GetDef(index)); }
  TDef* GetDefByName(std::u16string_view name) const {
    return static_cast<TDef*>(TADLMetaObjectDefs::GetDefByName(name));
  }
  TDef* GetDefByObjectId(int32_t objectID) const {
    return static_cast<TDef*>(TADLMetaObjectDefs::GetDefByObjectId(objectID));
  }
  int32_t Add(std::unique_ptr<TDef> def) { return TADLMetaObjectDefs::Add(std::move(def)); }
  void Insert(int32_t index, std::unique_ptr<TDef> def) { TADLMetaObjectDefs::Insert(index, std::move(def)); }
  void SetDef(int32_t index, std::unique_ptr<TDef> def) { TADLMetaObjectDefs::SetDef(index, std::move(def)); }
  // The same definitions in the same order, each equal by its kind's SameAs.
  bool SameAs(const TADLMetaObjectDefList& other) const {
    if (Count() != other.Count()) return false;
    for (int32_t i = 0; i < Count(); ++i)
      if (!GetDef(i)->SameAs(*other.GetDef(i))) return false;
    return true;
  }

  auto begin() const { return DefIterator{FDefsList.begin()}; }
  auto end() const { return DefIterator{FDefsList.end()}; }

protected:
  // A new default definition of kind TNew, appended.
  template <typename TNew = TDef>
  TNew* AddNew() {
    auto def = std::make_unique<TNew>();
    TNew* result = def.get();
    Add(std::move(def));
    return result;
  }

private:
  struct DefIterator {
    std::vector<std::unique_ptr<TADLMetaObjectDef>>::const_iterator it;
    TDef* operator*() const { return static_cast<TDef*>(it->get()); }
    DefIterator& operator++() {
      ++it;
      return *this;
    }
    bool operator!=(const DefIterator& other) const { return it != other.it; }
  };
};

}  // namespace adl
