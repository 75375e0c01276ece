#include "engine/crypto/database/settings.h"

#include <mutex>

namespace adl {
namespace {

std::mutex& SettingsLock() {
  static std::mutex lock;
  return lock;
}

rtl::AnsiString& DefaultPassword() {
  static rtl::AnsiString value = "ZMVhiddenly";
  return value;
}

}  // namespace

rtl::AnsiString GetDefaultCryptoPassword() {
  std::lock_guard guard(SettingsLock());
  return DefaultPassword();
}

void SetDefaultCryptoPassword(const rtl::AnsiString& value) {
  std::lock_guard guard(SettingsLock());
  rtl::WipeAnsiString(DefaultPassword());
  DefaultPassword() = value;
}

}  // namespace adl
