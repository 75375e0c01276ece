/*
 * Turns a palette file into a look and lists the files offered as skins. LoadSkinFile first parses
 * every [Colors] entry into a list, refusing the file at the first bad one, and only then builds
 * the palette, from Fusion's colours to the listed roles. Refusals are thrown by Refuse as
 * ESkinError with the path in the text, so no half-applied look reaches the caller.
 */
#include "ui/skins/skin_file.h"

#include <QDir>
#include <QMetaEnum>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleFactory>
#include <algorithm>
#include <memory>

#include "rtl/collections/string_list.h"
#include "rtl/file/file_system.h"
#include "rtl/file/ini_file.h"
#include "ui/base/qt_text.h"

namespace ui {

namespace {

// Both texts go into one arg call, so a %2 inside the path stays as it is.
[[noreturn]] void Refuse(const QString& path, const QString& why) {
  throw ESkinError(FromQString(QStringLiteral("Skin file %1: %2").arg(path, why)));
}

// QColor::fromString also takes colour names and other forms such as #rgb, so the pattern narrows
// the input first.
QColor ParseColor(const QString& path, const QString& key, const QString& text) {
  static const QRegularExpression form(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
  if (!form.match(text).hasMatch()) Refuse(path, QStringLiteral("colour of %1 is not #rrggbb: %2").arg(key, text));
  return QColor::fromString(text);
}

// Ignores case; -1 means no such name, which works for enums without negative values.
template <typename Enum>
int EnumValue(const QString& name) {
  const QMetaEnum meta = QMetaEnum::fromType<Enum>();
  for (int i = 0; i < meta.keyCount(); ++i) {
    if (name.compare(QLatin1String(meta.key(i)), Qt::CaseInsensitive) == 0) return meta.value(i);
  }
  return -1;
}

QString FilePath(const std::u16string& folder, const std::u16string& name) {
  return QDir(ToQString(folder)).filePath(ToQString(name) + ToQString(SkinFileExtension));
}

}  // namespace

bool IsSkinFileName(std::u16string_view name) {
  return !name.empty() && name.front() != u'.' && name.find_first_of(u"/\\") == std::u16string_view::npos;
}

std::vector<std::u16string> SkinFilesIn(const std::u16string& folder) {
  std::vector<std::u16string> names;
  // An empty path would make QDir list the working directory.
  if (folder.empty()) return names;
  const QDir dir(ToQString(folder));
  const QString suffix = ToQString(SkinFileExtension);
  for (const QFileInfo& file : dir.entryInfoList({u'*' + suffix}, QDir::Files | QDir::Readable, QDir::Name)) {
    const std::u16string name = FromQString(file.fileName().chopped(suffix.size()));
    if (IsSkinFileName(name)) names.push_back(name);
  }
  return names;
}

TLook LoadSkinFile(const std::u16string& folder, const std::u16string& name) {
  const QString path = FilePath(folder, name);
  if (folder.empty() || !IsSkinFileName(name) || !rtl::FileExists(FromQString(path))) {
    Refuse(path, QStringLiteral("no such skin"));
  }
  rtl::TMemIniFile ini(FromQString(path));
  if (ini.ReadString(u"Skin", u"Format", u"") != u"1") Refuse(path, QStringLiteral("[Skin] Format=1 expected"));
  if (!ini.SectionExists(u"Colors")) Refuse(path, QStringLiteral("no [Colors] section"));
  rtl::TStringList entries;
  ini.ReadSectionValues(u"Colors", entries);

  std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
  QPalette palette = fusion->standardPalette();
  struct TEntry {
    QPalette::ColorRole Role;
    int Group;  // -1: every group
    QColor Color;
  };
  std::vector<TEntry> parsed;
  for (int i = 0; i < entries.Count(); ++i) {
    const QString key = ToQString(entries.Names(i));
    const QString roleName = key.section(u'.', 0, 0);
    const QString groupName = key.section(u'.', 1);
    const int role = EnumValue<QPalette::ColorRole>(roleName);
    // NoRole is itself a key of the enum and lies below NColorRoles, so the range check alone
    // would let it through.
    if (role < 0 || role >= QPalette::NColorRoles || role == QPalette::NoRole) Refuse(path, QStringLiteral("unknown role %1").arg(roleName));
    int group = -1;
    if (!groupName.isEmpty()) {
      group = EnumValue<QPalette::ColorGroup>(groupName);
      // Qt's enum also has names such as Current and All; EnumValue finds them, and they are
      // turned away here together with -1.
      if (group != QPalette::Active && group != QPalette::Inactive && group != QPalette::Disabled) {
        Refuse(path, QStringLiteral("unknown colour group %1").arg(groupName));
      }
    }
    parsed.push_back({QPalette::ColorRole(role), group, ParseColor(path, key, ToQString(entries.ValueFromIndex(i)))});
  }
  // Button and Window derive the shades; explicit roles then win.
  const auto plain = [&](QPalette::ColorRole role) -> const TEntry* {
    const auto it = std::find_if(parsed.begin(), parsed.end(), [&](const TEntry& e) { return e.Role == role && e.Group < 0; });
    return it == parsed.end() ? nullptr : &*it;
  };
  // These point into parsed, so they must be used before the sort below moves its elements.
  const TEntry* button = plain(QPalette::Button);
  const TEntry* window = plain(QPalette::Window);
  if (button != nullptr || window != nullptr) {
    // Replaces the whole palette, so it has to come before the setColor calls; if only one of the
    // two is given, the other comes from Fusion.
    palette = QPalette(button != nullptr ? button->Color : palette.color(QPalette::Button),
                       window != nullptr ? window->Color : palette.color(QPalette::Window));
  }
  // Group -1 sorts first, because setting a plain role writes all groups. With Highlight.Inactive
  // listed above Highlight, the plain colour is still applied first and the inactive one survives.
  std::stable_sort(parsed.begin(), parsed.end(), [](const TEntry& a, const TEntry& b) { return a.Group < b.Group; });
  for (const TEntry& entry : parsed) {
    if (entry.Group < 0) {
      palette.setColor(entry.Role, entry.Color);
    } else {
      palette.setColor(QPalette::ColorGroup(entry.Group), entry.Role, entry.Color);
    }
  }
  return TLook{QStringLiteral("Fusion"), palette, QString()};
}

}  // namespace ui
