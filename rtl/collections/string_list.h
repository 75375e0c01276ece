// TStrings: the abstract list of UTF-16 strings shared by string lists and
// the item lists of controls; TStringList: the list kept in memory, optionally
// sorted.
//
// Lines as text are joined with CR LF; reading text splits at CR LF, LF or CR.
// Names and values: a line "name=value" splits at its first "=". Comparison
// (IndexOf, IndexOfName, sorting) ignores case unless CaseSensitive is set,
// by the system's collation. Bad indexes raise EStringListError
// "List index out of bounds (%d)". Not thread-safe.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "rtl/component/persistent.h"
#include "rtl/base/exceptions.h"
#include "rtl/file/file_text.h"
#include "rtl/collections/lists.h"
#include "rtl/base/scope_guard.h"

namespace rtl {

RTL_DECLARE_EXCEPTION(EStringListError, Exception)

class TStrings : public TPersistent {
public:
  virtual int Count() const = 0;
  std::u16string Strings(int index) const { return Get(index); }
  void SetStrings(int index, const std::u16string& s) { Put(index, s); }

  // Returns the index the string went to.
  virtual int Add(const std::u16string& s);
  virtual void Insert(int index, const std::u16string& s) = 0;
  virtual void Delete(int index) = 0;
  virtual void Clear() = 0;
  virtual int IndexOf(std::u16string_view s) const;
  virtual void Exchange(int a, int b);
  void AddStrings(const TStrings& strings);

  // The part before the first "=", empty for a line without one.
  std::u16string Names(int index) const;
  // The part after the first "=", empty for a line without one.
  std::u16string ValueFromIndex(int index) const;
  int IndexOfName(std::u16string_view name) const;
  std::u16string Values(std::u16string_view name) const;
  // An empty value deletes the line of that name; otherwise the line is
  // replaced, or added when the name is new.
  void SetValues(std::u16string_view name, std::u16string_view value);

  // Every line followed by CR LF.
  std::u16string Text() const;
  void SetText(std::u16string_view text);
  // Lines separated by commas; a line with blanks, commas, quotes or control
  // characters is quoted with '"' (inner quotes doubled); a single empty line
  // is "". Reading splits at commas and blanks outside quotes.
  std::u16string CommaText() const;
  void SetCommaText(std::u16string_view text);

  // Change notifications wait until the outermost EndUpdate.
  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return FUpdateCount; }
  // Runs `change` between BeginUpdate and EndUpdate, also when it raises.
  template <typename F>
  void Update(F&& change) {
    BeginUpdate();
    Finally(change, [&] { EndUpdate(); });
  }

  // The encoding comes from the file's byte-order mark and is kept for
  // SaveToFile without one.
  void LoadFromFile(std::u16string_view fileName);
  void SaveToFile(std::u16string_view fileName) const { SaveToFile(fileName, FEncoding); }
  void SaveToFile(std::u16string_view fileName, TTextEncoding encoding) const;
  TTextEncoding Encoding() const { return FEncoding; }

  void Assign(const TPersistent& source) override;
  const char* ClassName() const override { return "TStrings"; }

protected:
  virtual std::u16string Get(int index) const = 0;
  virtual void Put(int index, const std::u16string& s);
  virtual void SetUpdateState(bool /*updating*/) {}
  virtual int CompareStrings(std::u16string_view a, std::u16string_view b) const;

private:
  int FUpdateCount = 0;
  TTextEncoding FEncoding = teAnsi;
};

class TStringList : public TStrings {
public:
  int Count() const override { return static_cast<int>(FList.size()); }
  // On a sorted list the string goes to its place; an equal string already
  // there is handled by Duplicates (dupIgnore returns its index, dupError
  // raises "String list does not allow duplicates").
  int Add(const std::u16string& s) override;
  // Raises "Operation not allowed on sorted list" on a sorted list.
  void Insert(int index, const std::u16string& s) override;
  void Delete(int index) override;
  void Clear() override;
  int IndexOf(std::u16string_view s) const override;
  void Exchange(int a, int b) override;

  // Binary search of a sorted list: true when found, with index at the first
  // equal string; otherwise index is where the string would go.
  bool Find(std::u16string_view s, int& index) const;
  void Sort();

  bool Sorted() const { return FSorted; }
  // Switching sorting on sorts the list; duplicates already in it stay.
  void SetSorted(bool value);
  TDuplicates Duplicates() const { return FDuplicates; }
  void SetDuplicates(TDuplicates value) { FDuplicates = value; }
  bool CaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool value);

  TNotifyEvent OnChanging;
  TNotifyEvent OnChange;

  const char* ClassName() const override { return "TStringList"; }

protected:
  std::u16string Get(int index) const override;
  // Raises "Operation not allowed on sorted list" on a sorted list.
  void Put(int index, const std::u16string& s) override;
  void SetUpdateState(bool updating) override;
  int CompareStrings(std::u16string_view a, std::u16string_view b) const override;

private:
  std::size_t CheckIndex(int index) const;
  void InsertItem(int index, const std::u16string& s);
  void Changing();
  void Changed();

  std::vector<std::u16string> FList;
  bool FSorted = false;
  TDuplicates FDuplicates = dupIgnore;
  bool FCaseSensitive = false;
};

}  // namespace rtl
