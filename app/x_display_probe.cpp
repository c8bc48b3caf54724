#include "app/x_display_probe.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "app/wayland_display_probe.h"
#include "calc/escaped_text.h"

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

// The platforms the toolkit tries, in order: QT_QPA_PLATFORM's list ("wayland;xcb"), each
// entry by its name without its options ("xcb:name=value"). When it is unset, a Wayland session
// (XDG_SESSION_TYPE) tries Wayland first, and X is the fallback and the default.
std::vector<std::string_view> PlatformsTried() {
  std::string_view list = Environment("QT_QPA_PLATFORM");
  if (list.empty()) {
    if (Environment("XDG_SESSION_TYPE") == "wayland") return {"wayland", "xcb"};
    return {"xcb"};
  }
  std::vector<std::string_view> platforms;
  while (!list.empty()) {
    const std::string_view entry = list.substr(0, list.find(';'));
    list.remove_prefix(std::min(list.size(), entry.size() + 1));
    platforms.push_back(entry.substr(0, entry.find(':')));
  }
  return platforms;
}

}  // namespace

std::optional<std::string> UnreachableXDisplayMessage(std::chrono::milliseconds limit) {
  const std::vector<std::string_view> platforms = PlatformsTried();
  bool only_window_systems = true;  // nothing but Wayland and X to try
  bool wayland_first = false;
  bool x_tried = false;
  for (const std::string_view platform : platforms) {
    const bool wayland = platform.starts_with("wayland");
    if (platform == "xcb") {
      x_tried = true;
      break;
    }
    wayland_first |= wayland;
    only_window_systems &= wayland;
  }
  if (!x_tried || (wayland_first && WaylandDisplayAnswers())) return std::nullopt;

  const std::string_view display = Environment("DISPLAY");
  if (display.empty()) {
    // Left to X with no X display named: said here in one line, unless something else the
    // toolkit may try is there.
    const std::string_view wayland = Environment("WAYLAND_DISPLAY");
    if (!only_window_systems || wayland.empty() || WaylandDisplayAnswers()) return std::nullopt;
    return "rimag: no display found: the Wayland display " + QuoteText(wayland, kWholeText) +
           " (WAYLAND_DISPLAY) does not answer and DISPLAY is unset; start it from a desktop "
           "session, or set DISPLAY to a running X server";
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
  const std::string named =
      "rimag: the X display " + QuoteText(display, kWholeText) + " (DISPLAY) ";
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
