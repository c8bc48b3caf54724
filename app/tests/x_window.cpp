#include "app/tests/x_window.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace rimag::test {

namespace {

template <typename Reply>
using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
ReplyPointer<Reply> Owned(Reply* reply) {
  return ReplyPointer<Reply>(reply, &std::free);
}

}  // namespace

XConnection::XConnection() : connection_(xcb_connect(nullptr, nullptr)) {}

XConnection::~XConnection() { xcb_disconnect(connection_); }

xcb_window_t XConnection::Root() const {
  return xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
}

xcb_atom_t XConnection::Atom(const char* name) {
  auto cookie = xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(name)), name);
  auto reply = Owned(xcb_intern_atom_reply(connection_, cookie, nullptr));
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

QString XConnection::Title(xcb_window_t window) {
  auto cookie = xcb_get_property(connection_, 0, window, Atom("_NET_WM_NAME"),
                                 Atom("UTF8_STRING"), 0, 1024);
  auto reply = Owned(xcb_get_property_reply(connection_, cookie, nullptr));
  if (!reply) return {};
  return QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply.get())),
                           xcb_get_property_value_length(reply.get()));
}

std::optional<FoundWindow> XConnection::FindMappedWindow() {
  auto tree = Owned(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, Root()), nullptr));
  if (!tree) return std::nullopt;
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  for (int k = 0; k < xcb_query_tree_children_length(tree.get()); ++k) {
    auto attributes = Owned(xcb_get_window_attributes_reply(
        connection_, xcb_get_window_attributes(connection_, children[k]), nullptr));
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;
    if (Title(children[k]) != kCaption) continue;
    auto geometry = Owned(
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, children[k]), nullptr));
    if (!geometry) continue;
    return FoundWindow{children[k],
                       QRect(geometry->x, geometry->y, geometry->width, geometry->height)};
  }
  return std::nullopt;
}

void XConnection::AskToClose(xcb_window_t window) {
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = window;
  event.type = Atom("WM_PROTOCOLS");
  event.data.data32[0] = Atom("WM_DELETE_WINDOW");
  event.data.data32[1] = XCB_CURRENT_TIME;
  xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT,
                 reinterpret_cast<const char*>(&event));
  xcb_flush(connection_);
}

void XConnection::WatchTopLevelMaps() {
  const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  // Checked, so that the selection is in force before the caller starts the program.
  Owned(xcb_request_check(
      connection_, xcb_change_window_attributes_checked(connection_, Root(), XCB_CW_EVENT_MASK, &mask)));
  map_seen_ = false;
}

bool XConnection::TopLevelWasMapped() {
  // A round trip: every event caused by requests the server handled before it has arrived.
  Owned(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
  while (auto event = Owned(xcb_poll_for_event(connection_))) {
    if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) map_seen_ = true;
  }
  return map_seen_;
}

std::optional<FoundWindow> WaitForWindow(XConnection& x, QProcess& program,
                                         std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (auto window = x.FindMappedWindow()) return window;
    if (program.state() == QProcess::NotRunning) return std::nullopt;
    program.waitForFinished(20);
  }
  return std::nullopt;
}

}  // namespace rimag::test
