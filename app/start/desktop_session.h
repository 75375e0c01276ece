// Whether the program has a desktop to show its windows on. Qt ends the
// process with an abort when its platform cannot connect to a display; the
// program asks first and, without one, says so and ends cleanly.
#pragma once

#include <string>

namespace app {

// Empty when a display is there to connect to (or a platform was chosen
// through QT_QPA_PLATFORM, which is then trusted); otherwise the sentence
// that tells the user what is missing.
std::string MissingDesktopSession();

}  // namespace app
