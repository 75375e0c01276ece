#include "app/lists/replacement_category.h"

namespace app {
namespace {

class TNoReplacement : public TReplacementCategoryChooser {
public:
  std::u16string ChooseReplacement(const std::u16string&) override { return {}; }
};

TReplacementCategoryChooser*& Current() {
  static TNoReplacement none;
  static TReplacementCategoryChooser* current = &none;
  return current;
}

}  // namespace

TReplacementCategoryChooser& ReplacementCategoryChooser() { return *Current(); }

TScopedReplacementChooser::TScopedReplacementChooser(TReplacementCategoryChooser& chooser) : FPrevious(Current()) {
  Current() = &chooser;
}

TScopedReplacementChooser::~TScopedReplacementChooser() { Current() = FPrevious; }

}  // namespace app
