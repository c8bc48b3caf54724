#include "app/x_display_probe.h"

#include <xcb/xcb.h>

#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

namespace rimag::app {

namespace {

std::string_view Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

struct Probe {
  std::mutex mutex;
  std::condition_variable done;
  bool answered = false;
  int error = 0;  // xcb_connection_has_error's code
};

}  // namespace

std::optional<std::string> UnreachableXDisplayMessage(std::chrono::milliseconds limit) {
  const std::string_view platform = Environment("QT_QPA_PLATFORM");
  const std::string_view display = Environment("DISPLAY");
  if (display.empty() || !Environment("WAYLAND_DISPLAY").empty() ||
      !(platform.empty() || platform == "xcb" || platform.starts_with("xcb:"))) {
    return std::nullopt;
  }
  // The connection is made on a thread of its own, so that a server that never answers holds
  // up only that thread; it is left behind when the program ends.
  auto probe = std::make_shared<Probe>();
  std::thread([probe] {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const int error = xcb_connection_has_error(connection);
    xcb_disconnect(connection);
    const std::lock_guard lock(probe->mutex);
    probe->answered = true;
    probe->error = error;
    probe->done.notify_one();
  }).detach();

  std::unique_lock lock(probe->mutex);
  const std::string named = "rimag: the X display \"" + std::string(display) + "\" (DISPLAY) ";
  if (!probe->done.wait_for(lock, limit, [&probe] { return probe->answered; })) {
    return named + "does not answer (waited " +
           std::to_string(std::chrono::duration_cast<std::chrono::seconds>(limit).count()) +
           " s); start it from a desktop session, or set DISPLAY to a running X server";
  }
  switch (probe->error) {
    case 0:
      return std::nullopt;
    case XCB_CONN_CLOSED_PARSE_ERR:
      return named + "is not a display name";
    case XCB_CONN_CLOSED_INVALID_SCREEN:
      return named + "names a screen the server does not have";
    default:
      return named +
             "cannot be reached; start it from a desktop session, or set DISPLAY to a "
             "running X server";
  }
}

}  // namespace rimag::app
