// Which category takes the entries of a category being deleted. The main
// window asks the chooser in force; the dialog that offers the category
// tree installs itself as the chooser, and tests install a scripted one.
// Without one, no category is chosen and the entries lose their category.
// User-interface thread only.
#pragma once

#include <string>

namespace app {

class TReplacementCategoryChooser {
public:
  virtual ~TReplacementCategoryChooser() = default;
  // The chosen category's key; empty when none was chosen. The category
  // `deletedKey` is not offered.
  virtual std::u16string ChooseReplacement(const std::u16string& deletedKey) = 0;
};

// The chooser in force.
TReplacementCategoryChooser& ReplacementCategoryChooser();

// Installs a chooser for the object's lifetime; the previous one comes back
// afterwards.
class TScopedReplacementChooser {
public:
  explicit TScopedReplacementChooser(TReplacementCategoryChooser& chooser);
  ~TScopedReplacementChooser();
  TScopedReplacementChooser(const TScopedReplacementChooser&) = delete;
  TScopedReplacementChooser& operator=(const TScopedReplacementChooser&) = delete;

private:
  TReplacementCategoryChooser* FPrevious;
};

}  // namespace app
