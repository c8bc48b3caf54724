// silent_window_manager [--without-request | --answer-with LEFT,RIGHT,TOP,BOTTOM]: a window
// manager that says, in _NET_SUPPORTED, that it answers _NET_REQUEST_FRAME_EXTENTS, and never
// does; with --without-request it does not say so either; with --answer-with it answers every
// request with a frame of those widths in pixels (0 to 32767 each), a frame it never draws. It
// maps every window that asks to be mapped and configures it as asked, draws no frame, and
// ignores every other client message. It runs until it is ended; it exits 1 when another window
// manager holds the root window, 2 on an unknown argument.
#include <xcb/xcb.h>

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>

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

// What the command line asks for; empty when it is not understood.
struct Behaviour {
  bool offers_request = true;
  std::optional<std::array<uint32_t, 4>> answer;  // _NET_FRAME_EXTENTS: left, right, top, bottom
};

// "LEFT,RIGHT,TOP,BOTTOM", each 0 to 32767.
std::optional<std::array<uint32_t, 4>> ReadWidths(std::string_view text) {
  std::array<uint32_t, 4> widths{};
  const char* next = text.data();
  const char* const end = text.data() + text.size();
  for (std::size_t k = 0; k < widths.size(); ++k) {
    if (k > 0 && (next == end || *next++ != ',')) return std::nullopt;
    const auto [after, error] = std::from_chars(next, end, widths[k]);
    if (error != std::errc() || widths[k] > 32767) return std::nullopt;
    next = after;
  }
  if (next != end) return std::nullopt;
  return widths;
}

std::optional<Behaviour> ReadArguments(int argc, char** argv) {
  Behaviour behaviour;
  if (argc == 1) return behaviour;
  if (argc == 2 && std::strcmp(argv[1], "--without-request") == 0) {
    behaviour.offers_request = false;
    return behaviour;
  }
  if (argc == 3 && std::strcmp(argv[1], "--answer-with") == 0) {
    behaviour.answer = ReadWidths(argv[2]);
    if (behaviour.answer) return behaviour;
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Behaviour> behaviour = ReadArguments(argc, argv);
  if (!behaviour) {
    std::fprintf(stderr,
                 "usage: silent_window_manager [--without-request | --answer-with "
                 "LEFT,RIGHT,TOP,BOTTOM]\n");
    return 2;
  }
  const bool offers_request = behaviour->offers_request;
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(connection) != 0) {
    std::fprintf(stderr, "silent_window_manager: cannot reach the X display\n");
    return 1;
  }
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  if (Owned(
          xcb_request_check(connection, xcb_change_window_attributes_checked(
                                            connection, screen->root, XCB_CW_EVENT_MASK, &mask)))) {
    std::fprintf(stderr, "silent_window_manager: another window manager is running\n");
    return 1;
  }

  const xcb_window_t check = xcb_generate_id(connection);
  xcb_create_window(connection, XCB_COPY_FROM_PARENT, check, screen->root, -1, -1, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
  const xcb_atom_t supporting = Atom(connection, "_NET_SUPPORTING_WM_CHECK");
  for (const xcb_window_t window : {screen->root, check}) {
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, supporting, XCB_ATOM_WINDOW, 32,
                        1, &check);
  }
  const char name[] = "silent_window_manager";
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, check, Atom(connection, "_NET_WM_NAME"),
                      Atom(connection, "UTF8_STRING"), 8, sizeof name - 1, name);
  const std::array<xcb_atom_t, 4> supported = {Atom(connection, "_NET_SUPPORTED"), supporting,
                                               Atom(connection, "_NET_FRAME_EXTENTS"),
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
      case XCB_CLIENT_MESSAGE: {
        const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event.get());
        if (behaviour->answer && message->type == supported[3]) {
          xcb_change_property(
              connection, XCB_PROP_MODE_REPLACE, message->window, supported[2], XCB_ATOM_CARDINAL,
              32, static_cast<uint32_t>(behaviour->answer->size()), behaviour->answer->data());
        }
        break;
      }
      default:
        break;
    }
    xcb_flush(connection);
  }
  return 0;
}
