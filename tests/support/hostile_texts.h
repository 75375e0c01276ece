// Text that looks like SQL, parameters, patterns, quoting or line breaks,
// which the program must store and find again as it is, touching nothing
// else. The last one is longer than any text column (memo columns only).
#pragma once

#include <string>
#include <vector>

namespace app::test {

inline const std::vector<std::u16string>& HostileTexts() {
  static const std::vector<std::u16string> texts = {u"O'Brien",
                                                    u"'); DELETE FROM Knowledge; --",
                                                    u"' OR '1'='1",
                                                    u":KL_KEY",
                                                    u"?",
                                                    u"[x]]",
                                                    u"%_\\",
                                                    u"\"",
                                                    u"/* x */",
                                                    u"a\r\nb\tc",
                                                    u"\u0151 \u65e5\u672c",
                                                    std::u16string(4000, u'x') + u"'"};
  return texts;
}

}  // namespace app::test
