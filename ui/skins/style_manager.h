// TStyleManager: the visual styles. The system style (the look the program
// started with) and four named styles compiled in: "Metropolis UI Dark",
// "Metropolis UI Blue", "Metropolis UI Green" and "Metropolis UI Black".
// Setting a style makes it the application's look unless a skin manager is
// active, whose skin then wins until it is switched off. An unknown name is
// refused and the active style stays. User-interface thread only.
#pragma once

#include <string>
#include <vector>

namespace ui {

class TStyleManager {
public:
  static constexpr std::u16string_view SystemStyleName = u"System";

  // The system style first, then the named styles.
  std::vector<std::u16string> StyleNames() const;
  const std::u16string& ActiveStyleName() const { return FActive; }
  bool IsSystemStyle() const { return FActive == SystemStyleName; }
  // False, and nothing changes, for an unknown name.
  bool SetStyle(const std::u16string& name);

private:
  std::u16string FActive{SystemStyleName};
};

}  // namespace ui
