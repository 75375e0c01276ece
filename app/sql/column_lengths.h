// The lengths of the knowledge base's name columns (the installed schema's
// WideString sizes): the fields and prompts that fill them take no more, so
// that a longer name is refused while it is typed instead of being cut
// when it is stored.
#pragma once

namespace app {

constexpr int kCategoryNameLength = 200;  // Category.CA_Name
constexpr int kEntryNameLength = 80;      // Knowledge.KL_Name
constexpr int kKeywordNameLength = 80;    // Suchbegriffe.SU_Name
constexpr int kDocumentNameLength = 80;   // Documents.DO_Name

}  // namespace app
