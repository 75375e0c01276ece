// TCryptObject: the base of the cipher library's formats, ciphers and hashes,
// with run-time classes and the registry of classes by identity.
//
// Every crypt class carries a TCryptClass (its documented name, its parent
// and its virtual constructor), which is what the library passes around as a
// class reference. A class gets one by starting its body with ADL_CRYPT_CLASS
// and defining it in its .cpp with ADL_DEFINE_CRYPT_CLASS(Name, Parent).
//
// The memory of a crypt object is zero-filled before it is given back, so no
// key material outlives it on the heap. The registry is process-wide and not
// locked: classes are registered at start-up, before other threads exist.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace adl {

class TCryptObject;

class TCryptClass {
public:
  using TParent = const TCryptClass& (*)() noexcept;
  using TFactory = std::unique_ptr<TCryptObject> (*)();

  constexpr TCryptClass(std::string_view name, TParent parent, TFactory factory) noexcept
      : FName(name), FParent(parent), FFactory(factory) {}

  std::string_view ClassName() const noexcept { return FName; }
  // The parent class; nullptr for TCryptObject.
  const TCryptClass* ClassParent() const noexcept { return FParent ? &FParent() : nullptr; }
  bool InheritsFrom(const TCryptClass& ancestor) const noexcept;
  // The virtual constructor: a new instance of exactly this class.
  std::unique_ptr<TCryptObject> Create() const { return FFactory(); }

  // CRC-32 (CalcCRC32Lib) continued from the library's identity base over the
  // UTF-16 bytes of 256 - n letters "Z" followed by the upper-cased class name
  // of n characters.
  uint32_t Identity() const;
  // Adds the class to the registry; nothing when it is there already. Raises
  // ECryptException when another registered class has the same identity.
  void Register() const;
  // The registered class with this identity, or nullptr.
  static const TCryptClass* FindRegistered(uint32_t identity);

private:
  std::string_view FName;
  TParent FParent;
  TFactory FFactory;
};

// The class name without everything up to and including its first "_"
// ("HEX" for TFormat_HEX); the whole name when it has none; empty for none.
std::string_view ShortClassName(const TCryptClass* cls);

template <class T>
std::unique_ptr<TCryptObject> NewCryptObject() {
  return std::make_unique<T>();
}

#define ADL_CRYPT_CLASS                              \
public:                                              \
  static const ::adl::TCryptClass& Class() noexcept; \
  const ::adl::TCryptClass& ClassType() const noexcept override { return Class(); }

#define ADL_DEFINE_CRYPT_CLASS(Name, Parent)                                                       \
  const ::adl::TCryptClass& Name::Class() noexcept {                                               \
    static constexpr ::adl::TCryptClass info(#Name, &Parent::Class, &::adl::NewCryptObject<Name>); \
    return info;                                                                                   \
  }

class TCryptObject {
public:
  TCryptObject() = default;
  TCryptObject(const TCryptObject&) = delete;
  TCryptObject& operator=(const TCryptObject&) = delete;
  virtual ~TCryptObject() = default;

  static const TCryptClass& Class() noexcept;
  virtual const TCryptClass& ClassType() const noexcept { return Class(); }
  std::string_view ClassName() const noexcept { return ClassType().ClassName(); }

  // The global allocation; declared so that it pairs with the delete below.
  static void* operator new(std::size_t size);
  // Zero-fills the whole object (of its dynamic size) before freeing it.
  static void operator delete(void* p, std::size_t size) noexcept;
};

}  // namespace adl
