#include "app/start/desktop_session.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace app {
namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// A local X display (":N" or ":N.S") has its socket in /tmp/.X11-unix; a
// remote one ("host:N") cannot be checked without connecting and is taken
// as it is.
bool LocalDisplayMissing(const std::string& display) {
  if (display.empty() || display[0] != ':') return false;
  const std::string number = display.substr(1, display.find('.') - 1);
  std::error_code error;
  return !std::filesystem::exists("/tmp/.X11-unix/X" + number, error);
}

}  // namespace

std::string MissingDesktopSession() {
  if (!Environment("QT_QPA_PLATFORM").empty()) return {};
  if (!Environment("WAYLAND_DISPLAY").empty()) return {};
  const std::string display = Environment("DISPLAY");
  if (display.empty()) {
    return "TalvoWQ is a desktop program and needs a desktop session: no display was found (DISPLAY is not set). "
           "Start it from a desktop session.";
  }
  if (LocalDisplayMissing(display)) {
    return "TalvoWQ is a desktop program and needs a desktop session: the display " + display +
           " is not running. Start it from a desktop session.";
  }
  return {};
}

}  // namespace app
