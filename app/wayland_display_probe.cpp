/*
 * Builds the socket path from the environment, then judges the display by one connection attempt
 * that is closed at once, with nothing sent over it.
 */
#include "app/wayland_display_probe.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace rimag::app {

namespace {

// An unset variable and an empty one read the same.
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

bool WaylandDisplayAnswers() {
  if (!Environment("WAYLAND_SOCKET").empty()) return true;
  std::string name = Environment("WAYLAND_DISPLAY");
  if (name.empty()) name = "wayland-0";
  std::string path = name;
  if (!name.starts_with('/')) {
    const std::string folder = Environment("XDG_RUNTIME_DIR");
    if (folder.empty()) return false;
    path = folder + "/" + name;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The final zero is copied too, so a path as long as sun_path is refused: of 108 bytes, 107 are
  // usable.
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  // Not blocking: a compositor too busy to take the connection at once is still there.
  const int connection = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (connection < 0) return false;
  // errno is read before close, which may overwrite it.
  const bool answers =
      connect(connection, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ||
      errno == EAGAIN || errno == EINPROGRESS;
  close(connection);
  return answers;
}

}  // namespace rimag::app
