// External skins: one palette file per skin in the skins folder.
//
// A skin named N is the file "N.skin" in the folder. The file is an ini text
// (UTF-8 with a byte-order mark, or plain ASCII):
//
//   ; comments start with a semicolon
//   [Skin]
//   Format=1                  required; the only format so far
//   [Colors]
//   Window=#2b2b2b            a palette role, for every colour group
//   WindowText=#f0f0f0
//   Highlight.Inactive=#50607a  a role in one group: Active, Inactive, Disabled
//
// Roles are the names of QPalette::ColorRole (Window, WindowText, Base,
// AlternateBase, ToolTipBase, ToolTipText, PlaceholderText, Text, Button,
// ButtonText, BrightText, Light, Midlight, Dark, Mid, Shadow, Highlight,
// HighlightedText, Link, LinkVisited), without regard to case; colours are
// "#rrggbb". The palette starts from Fusion's standard palette; Button and
// Window, when given, first derive the shades (Light, Mid, Dark, ...) the way
// QPalette does, then every role listed is set, plain roles before grouped
// ones. Skins carry no style sheet: a file can only recolour, never load
// anything else. An unknown section key, role or group, a malformed colour,
// a missing [Colors] section or another Format refuses the whole file.
#pragma once

#include <string>
#include <vector>

#include "rtl/base/exceptions.h"
#include "ui/skins/look.h"

namespace ui {

using SkinErrorBase = rtl::Exception;
RTL_DECLARE_EXCEPTION(ESkinError, SkinErrorBase)

inline constexpr std::u16string_view SkinFileExtension = u".skin";

// True for a name that can stand for a file in the skins folder: not empty,
// no path separators, not starting with a dot.
bool IsSkinFileName(std::u16string_view name);

// The skins in the folder, by name, sorted; none for a missing folder.
std::vector<std::u16string> SkinFilesIn(const std::u16string& folder);

// Reads "<folder>/<name>.skin"; ESkinError when it is missing or refused.
TLook LoadSkinFile(const std::u16string& folder, const std::u16string& name);

}  // namespace ui
