#include "engine/core/system/constants.h"

namespace adl {
namespace {

// This platform locks byte ranges on any open file the way the NT family
// does, so it reports itself as a member of that family.
constexpr uint32_t PlatformMajorVersion = 6;
constexpr uint32_t PlatformMinorVersion = 0;
constexpr bool PlatformIsNT = true;

}  // namespace

std::u16string GetLastTableOperationName(uint8_t operation) {
  if (operation >= LastTableOperationNames.size()) return u"UNKNOWN OPERATION";
  return std::u16string(LastTableOperationNames[operation]);
}

bool IsNTFamilyVersion(uint32_t major, uint32_t minor, bool ntPlatform) {
  switch (major) {
    case 3:
      return true;
    case 4:
      return minor == 0 && ntPlatform;
    case 5:
      return minor <= 2;
    default:
      return major >= 6;
  }
}

void DetectWindowsVersion() {
  IsWindowsNT = IsNTFamilyVersion(PlatformMajorVersion, PlatformMinorVersion, PlatformIsNT);
}

}  // namespace adl
