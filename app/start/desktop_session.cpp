#include "app/start/desktop_session.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace app {
namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// A local X display (":N" or ":N.S") listens on /tmp/.X11-unix/XN; a socket
// left behind by a server that has ended refuses the connection. A remote
// display ("host:N") cannot be checked without speaking X and is taken as
// it is.
bool LocalDisplayMissing(const std::string& display) {
  if (display.empty() || display[0] != ':') return false;
  const std::string path = "/tmp/.X11-unix/X" + display.substr(1, display.find('.') - 1);
  sockaddr_un address{};
  if (path.size() >= sizeof(address.sun_path)) return true;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
  ::close(fd);
  return !connected;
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
