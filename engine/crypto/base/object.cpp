// TCryptObject and the class registry: see base/object.h.
#include "engine/crypto/base/object.h"

#include <new>
#include <vector>

#include "engine/crypto/hash/crc_tables.h"
#include "engine/crypto/base/exceptions.h"
#include "engine/crypto/base/messages.h"
#include "rtl/text/code_page.h"
#include "rtl/text/format.h"
#include "rtl/text/text_case.h"

namespace adl {
namespace {

// Any fixed value serves; identities stay the same as long as it does.
constexpr uint32_t KIdentityBase = 0x3E5A9C71;
constexpr std::size_t KIdentityLength = 256;

std::vector<const TCryptClass*>& Registry() {
  static std::vector<const TCryptClass*> registry;
  return registry;
}

}  // namespace

bool TCryptClass::InheritsFrom(const TCryptClass& ancestor) const noexcept {
  for (const TCryptClass* c = this; c != nullptr; c = c->ClassParent()) {
    if (c == &ancestor) return true;
  }
  return false;
}

uint32_t TCryptClass::Identity() const {
  std::u16string name = rtl::WideUpperCase(rtl::AnsiToWide(FName));
  std::u16string text(name.size() < KIdentityLength ? KIdentityLength - name.size() : 0, u'Z');
  text += name;
  std::vector<uint8_t> bytes;
  bytes.reserve(text.size() * 2);
  for (char16_t c : text) {
    bytes.push_back(static_cast<uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<uint8_t>(c >> 8));
  }
  return CalcCRC32Lib(KIdentityBase, bytes.data(), static_cast<int32_t>(bytes.size()));
}

void TCryptClass::Register() const {
  auto& registry = Registry();
  const uint32_t identity = Identity();
  for (const TCryptClass* c : registry) {
    if (c == this) return;
    if (c->Identity() == identity) {
      throw ECryptException(rtl::Format(cryptmsg::SDuplicateIdentity, {c->ClassName(), FName}));
    }
  }
  registry.push_back(this);
}

const TCryptClass* TCryptClass::FindRegistered(uint32_t identity) {
  for (const TCryptClass* c : Registry()) {
    if (c->Identity() == identity) return c;
  }
  return nullptr;
}

std::string_view ShortClassName(const TCryptClass* cls) {
  if (cls == nullptr) return {};
  std::string_view name = cls->ClassName();
  const auto underscore = name.find('_');
  return underscore == std::string_view::npos ? name : name.substr(underscore + 1);
}

const TCryptClass& TCryptObject::Class() noexcept {
  static constexpr TCryptClass info("TCryptObject", nullptr, &NewCryptObject<TCryptObject>);
  return info;
}

void* TCryptObject::operator new(std::size_t size) { return ::operator new(size); }

void TCryptObject::operator delete(void* p, std::size_t size) noexcept {
  rtl::SecureZero(p, size);
  ::operator delete(p, size);
}

}  // namespace adl
