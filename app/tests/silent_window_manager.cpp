// silent_window_manager [--without-request]: a window manager that says, in _NET_SUPPORTED, that
// it answers _NET_REQUEST_FRAME_EXTENTS, and never does; with --without-request it does not say
// so either. It maps every window that asks to be mapped and configures it as asked, draws no
// frame, and ignores every client message. It runs until it is ended; it exits 1 when another
// window manager holds the root window, 2 on an unknown argument.
#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

template <typename Reply>
std::unique_ptr<Reply, decltype(&std::free)> Owned(Reply* reply) {
  return {reply, &std::free};
}

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  auto reply = Owned(xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
      nullptr));
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// The configure request's values, in the order of its mask, as the request carries them.
void Configure(xcb_connection_t* connection, const xcb_configure_request_event_t& request) {
  std::array<uint32_t, 7> values{};
  int count = 0;
  const uint16_t mask = request.value_mask;
  if (mask & XCB_CONFIG_WINDOW_X) values[count++] = static_cast<uint32_t>(request.x);
  if (mask & XCB_CONFIG_WINDOW_Y) values[count++] = static_cast<uint32_t>(request.y);
  if (mask & XCB_CONFIG_WINDOW_WIDTH) values[count++] = request.width;
  if (mask & XCB_CONFIG_WINDOW_HEIGHT) values[count++] = request.height;
  if (mask & XCB_CONFIG_WINDOW_BORDER_WIDTH) values[count++] = request.border_width;
  if (mask & XCB_CONFIG_WINDOW_SIBLING) values[count++] = request.sibling;
  if (mask & XCB_CONFIG_WINDOW_STACK_MODE) values[count++] = request.stack_mode;
  xcb_configure_window(connection, request.window, mask, values.data());
}

}  // namespace

int main(int argc, char** argv) {
  const bool offers_request = argc < 2;
  if (argc > 2 || (argc == 2 && std::strcmp(argv[1], "--without-request") != 0)) {
    std::fprintf(stderr, "usage: silent_window_manager [--without-request]\n");
    return 2;
  }
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(connection) != 0) {
    std::fprintf(stderr, "silent_window_manager: cannot reach the X display\n");
    return 1;
  }
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  if (Owned(xcb_request_check(connection, xcb_change_window_attributes_checked(
                                              connection, screen->root, XCB_CW_EVENT_MASK, &mask)))) {
    std::fprintf(stderr, "silent_window_manager: another window manager is running\n");
    return 1;
  }

  const xcb_window_t check = xcb_generate_id(connection);
  xcb_create_window(connection, XCB_COPY_FROM_PARENT, check, screen->root, -1, -1, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
  const xcb_atom_t supporting = Atom(connection, "_NET_SUPPORTING_WM_CHECK");
  for (const xcb_window_t window : {screen->root, check}) {
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, supporting, XCB_ATOM_WINDOW,
                        32, 1, &check);
  }
  const char name[] = "silent_window_manager";
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, check, Atom(connection, "_NET_WM_NAME"),
                      Atom(connection, "UTF8_STRING"), 8, sizeof name - 1, name);
  const std::array<xcb_atom_t, 4> supported = {
      Atom(connection, "_NET_SUPPORTED"), supporting, Atom(connection, "_NET_FRAME_EXTENTS"),
      Atom(connection, "_NET_REQUEST_FRAME_EXTENTS")};
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, screen->root, supported[0], XCB_ATOM_ATOM,
                      32, offers_request ? supported.size() : supported.size() - 1,
                      supported.data());
  xcb_flush(connection);

  while (auto event = Owned(xcb_wait_for_event(connection))) {
    switch (event->response_type & 0x7f) {
      case XCB_MAP_REQUEST:
        xcb_map_window(connection,
                       reinterpret_cast<const xcb_map_request_event_t*>(event.get())->window);
        break;
      case XCB_CONFIGURE_REQUEST:
        Configure(connection, *reinterpret_cast<const xcb_configure_request_event_t*>(event.get()));
        break;
      default:
        break;
    }
    xcb_flush(connection);
  }
  return 0;
}
