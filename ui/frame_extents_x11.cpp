// Linux. X11: before the first show the window manager is asked, with EWMH's
// _NET_REQUEST_FRAME_EXTENTS about the unmapped window, for the frame it will add; it answers by
// setting _NET_FRAME_EXTENTS on the window. The toolkit learns that frame only once the window
// is mapped, too late to centre it. Under XWayland this is the path too. Under Wayland itself
// the compositor places windows and tells no client of a frame of its own: there, as offscreen,
// the frame is the one the toolkit knows of its native window (one it draws itself, if any).
#include <poll.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "ui/frame_extents.h"

namespace rimag::ui {

namespace {

using Clock = std::chrono::steady_clock;

template <typename Reply>
std::unique_ptr<Reply, decltype(&std::free)> Owned(Reply* reply) {
  return {reply, &std::free};
}

struct Disconnect {
  void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using Connection = std::unique_ptr<xcb_connection_t, Disconnect>;

enum AtomName { kSupported, kSupportingWmCheck, kRequestFrameExtents, kFrameExtents, kAtomCount };
using Atoms = std::array<xcb_atom_t, kAtomCount>;

// Asked together, answered in one round trip. An atom nobody has made is XCB_ATOM_NONE: no
// window manager that offers the request has run on this server.
Atoms InternAtoms(xcb_connection_t* connection) {
  constexpr std::array<std::string_view, kAtomCount> kNames = {
      "_NET_SUPPORTED", "_NET_SUPPORTING_WM_CHECK", "_NET_REQUEST_FRAME_EXTENTS",
      "_NET_FRAME_EXTENTS"};
  std::array<xcb_intern_atom_cookie_t, kAtomCount> cookies{};
  for (int k = 0; k < kAtomCount; ++k) {
    cookies[k] =
        xcb_intern_atom(connection, 1, static_cast<uint16_t>(kNames[k].size()), kNames[k].data());
  }
  Atoms atoms{};
  for (int k = 0; k < kAtomCount; ++k) {
    auto reply = Owned(xcb_intern_atom_reply(connection, cookies[k], nullptr));
    atoms[k] = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
  }
  return atoms;
}

// The 32-bit values of a property of the given type; empty when it is missing or of another kind.
std::vector<uint32_t> Property32(xcb_connection_t* connection, xcb_window_t window,
                                 xcb_atom_t property, xcb_atom_t type, uint32_t max_values) {
  auto reply = Owned(xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, window, property, type, 0, max_values), nullptr));
  if (!reply || reply->type != type || reply->format != 32) return {};
  const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
  return {values, values + reply->value_len};
}

// A running window manager that says it answers the request: _NET_SUPPORTING_WM_CHECK on the
// root names a window that names itself (one left behind by a window manager that has ended
// names a window that is gone), and _NET_SUPPORTED lists the request.
bool WindowManagerOffersFrameExtents(xcb_connection_t* connection, xcb_window_t root,
                                     const Atoms& atoms) {
  if (std::find(atoms.begin(), atoms.end(), XCB_ATOM_NONE) != atoms.end()) return false;
  const auto check = Property32(connection, root, atoms[kSupportingWmCheck], XCB_ATOM_WINDOW, 1);
  if (check.size() != 1 ||
      Property32(connection, check[0], atoms[kSupportingWmCheck], XCB_ATOM_WINDOW, 1) != check) {
    return false;
  }
  const auto supported = Property32(connection, root, atoms[kSupported], XCB_ATOM_ATOM, 4096);
  return std::find(supported.begin(), supported.end(), atoms[kRequestFrameExtents]) !=
         supported.end();
}

// Whether _NET_FRAME_EXTENTS of `window` changes before `deadline`.
bool AnswerArrives(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t extents,
                   Clock::time_point deadline) {
  pollfd readable{xcb_get_file_descriptor(connection), POLLIN, 0};
  for (;;) {
    while (auto event = Owned(xcb_poll_for_event(connection))) {
      if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) continue;
      const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
      if (notify->window == window && notify->atom == extents) return true;
    }
    if (xcb_connection_has_error(connection) != 0) return false;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    if (poll(&readable, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) return false;
  }
}

// _NET_FRAME_EXTENTS is left, right, top, bottom in the server's pixels; a value no frame can
// have (beyond the 16-bit coordinates of X) is no answer.
std::optional<QMargins> ReadFrameExtents(xcb_connection_t* connection, xcb_window_t window,
                                         xcb_atom_t extents, double pixels_per_logical_pixel) {
  const auto values = Property32(connection, window, extents, XCB_ATOM_CARDINAL, 4);
  if (values.size() != 4 ||
      std::any_of(values.begin(), values.end(), [](uint32_t v) { return v > 32767; })) {
    return std::nullopt;
  }
  const auto logical = [pixels_per_logical_pixel](uint32_t pixels) {
    return static_cast<int>(std::lround(pixels / pixels_per_logical_pixel));
  };
  return QMargins(logical(values[0]), logical(values[2]), logical(values[1]), logical(values[3]));
}

}  // namespace

std::optional<QMargins> FrameExtentsBeforeFirstShow(QWidget& window,
                                                    std::chrono::milliseconds limit) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) {
    return NativeWindowFrameMargins(window);
  }
  // A connection of our own: the toolkit's reads the events of its own.
  int screen_number = 0;
  const Connection connection(xcb_connect(nullptr, &screen_number));
  if (xcb_connection_has_error(connection.get()) != 0) return std::nullopt;
  auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
  for (int k = 0; k < screen_number && screens.rem > 0; ++k) xcb_screen_next(&screens);
  if (screens.rem == 0) return std::nullopt;
  const xcb_window_t root = screens.data->root;
  const Atoms atoms = InternAtoms(connection.get());
  // No window manager, or one that does not offer the request: nothing is waited for.
  if (!WindowManagerOffersFrameExtents(connection.get(), root, atoms)) return std::nullopt;

  // The native window is made as the first show would make it, and stays unmapped.
  const auto id = static_cast<xcb_window_t>(window.winId());
  // The selection is in force before the request leaves, so the answer cannot be missed.
  const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_change_window_attributes(connection.get(), id, XCB_CW_EVENT_MASK, &mask);
  xcb_client_message_event_t request{};
  request.response_type = XCB_CLIENT_MESSAGE;
  request.format = 32;
  request.window = id;
  request.type = atoms[kRequestFrameExtents];
  xcb_send_event(connection.get(), 0, root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                 reinterpret_cast<const char*>(&request));
  xcb_flush(connection.get());
  if (!AnswerArrives(connection.get(), id, atoms[kFrameExtents], Clock::now() + limit)) {
    return std::nullopt;
  }
  return ReadFrameExtents(connection.get(), id, atoms[kFrameExtents], window.devicePixelRatioF());
}

}  // namespace rimag::ui
