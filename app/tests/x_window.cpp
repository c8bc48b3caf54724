/*
 * Drives an X server over xcb for the window tests: it starts a private server, finds the
 * program's window by caption together with its outermost frame, and keeps a timed record of what
 * happens to the root's children. OwnXServer puts its display into DISPLAY, which XConnection
 * reads on construction, so the server has to come first. Events are recorded only after
 * WatchTopLevelMaps or WaitForQuiet has selected them on the root; ReadEvents and TopLevelEvents
 * then pass each one through Note into the shared events_.
 */
#include "app/tests/x_window.h"

#include <poll.h>

#include <QByteArray>
#include <QtGlobal>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>

namespace rimag::test {

namespace {

template <typename Reply>
using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

// xcb hands over replies, errors and events as malloc memory that the caller frees. A null pointer
// is fine here, since unique_ptr does not call its deleter on null.
template <typename Reply>
ReplyPointer<Reply> Owned(Reply* reply) {
  return ReplyPointer<Reply>(reply, &std::free);
}

// A frame's nesting under a window manager: the client sits a few windows below the root's child.
constexpr int kFrameDepth = 4;

// X gives the position of the border's outer corner but a size without the border. A window 100
// wide with a border of 2 is therefore 104 wide here, at an unchanged x.
QRect OuterEdges(int16_t x, int16_t y, uint16_t width, uint16_t height, uint16_t border) {
  return QRect(x, y, width + 2 * border, height + 2 * border);
}

}  // namespace

XConnection::XConnection() : connection_(xcb_connect(nullptr, nullptr)) {}

XConnection::~XConnection() {
  xcb_disconnect(connection_);
}

xcb_window_t XConnection::Root() const {
  return xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
}

QSize XConnection::ScreenSize() const {
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
  return QSize(screen->width_in_pixels, screen->height_in_pixels);
}

xcb_atom_t XConnection::Atom(const char* name) {
  auto cookie = xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(name)), name);
  auto reply = Owned(xcb_intern_atom_reply(connection_, cookie, nullptr));
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

QString XConnection::Title(xcb_window_t window) {
  // The length counts units of four bytes, so at most 4096 bytes of the title are read. A property
  // of another type yields an empty value, hence an empty title.
  auto cookie =
      xcb_get_property(connection_, 0, window, Atom("_NET_WM_NAME"), Atom("UTF8_STRING"), 0, 1024);
  auto reply = Owned(xcb_get_property_reply(connection_, cookie, nullptr));
  if (!reply) return {};
  return QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply.get())),
                           xcb_get_property_value_length(reply.get()));
}

std::vector<uint32_t> XConnection::Property32(xcb_window_t window, const char* name,
                                              xcb_atom_t type) {
  auto reply = Owned(xcb_get_property_reply(
      connection_, xcb_get_property(connection_, 0, window, Atom(name), type, 0, 4096), nullptr));
  // A property that is not set comes back as a reply of type none, not as a failure, so the type
  // check also covers absence. The format must be 32 before the bytes may be read as uint32_t.
  if (!reply || reply->type != type || reply->format != 32) return {};
  const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
  return {values, values + reply->value_len};
}

// A viewable window with the caption: `window` itself or one of its descendants.
std::optional<xcb_window_t> XConnection::FindCaptionBelow(xcb_window_t window, int depth) {
  auto attributes = Owned(xcb_get_window_attributes_reply(
      connection_, xcb_get_window_attributes(connection_, window), nullptr));
  // Viewable means that the window and all its ancestors are mapped, so nothing below an
  // unviewable window can match and the descent stops. The reply is null when the window was
  // destroyed after it was listed.
  if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) return std::nullopt;
  if (Title(window) == kCaption) return window;
  if (depth == 0) return std::nullopt;
  auto tree =
      Owned(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr));
  if (!tree) return std::nullopt;
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  for (int k = 0; k < xcb_query_tree_children_length(tree.get()); ++k) {
    if (auto found = FindCaptionBelow(children[k], depth - 1)) return found;
  }
  return std::nullopt;
}

// Climbs from the window to the root's child that holds it; a window directly under the root is
// its own top level. The bound matches the search downwards: a client four levels below the top
// level takes five queries, depth 0 to 4.
std::optional<xcb_window_t> XConnection::TopLevelOf(xcb_window_t window) {
  for (int depth = 0; depth <= kFrameDepth; ++depth) {
    auto tree =
        Owned(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr));
    if (!tree) return std::nullopt;
    if (tree->parent == tree->root) return window;
    window = tree->parent;
  }
  return std::nullopt;
}

std::optional<FoundWindow> XConnection::FindMappedWindow() {
  auto tree =
      Owned(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, Root()), nullptr));
  if (!tree) return std::nullopt;
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  for (int k = 0; k < xcb_query_tree_children_length(tree.get()); ++k) {
    const auto client = FindCaptionBelow(children[k], kFrameDepth);
    if (!client) continue;
    // Asked again: the window manager may have put the window into its frame since the root's
    // children were listed.
    const auto frame = TopLevelOf(*client);
    if (!frame) continue;
    auto outer =
        Owned(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, *frame), nullptr));
    auto size =
        Owned(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, *client), nullptr));
    // A window's own geometry is relative to its parent, which may be a frame, so the client's
    // origin is translated to the root. The frame needs no translation, its parent being the root.
    auto place = Owned(xcb_translate_coordinates_reply(
        connection_, xcb_translate_coordinates(connection_, *client, Root(), 0, 0), nullptr));
    // Windows can vanish between two requests; a lost one is passed over and the search goes on
    // with the next child.
    if (!outer || !size || !place) continue;
    return FoundWindow{
        *client, QRect(place->dst_x, place->dst_y, size->width, size->height), *frame,
        OuterEdges(outer->x, outer->y, outer->width, outer->height, outer->border_width)};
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
  // With an empty event mask the server delivers the message to the client that created the
  // window, here the program itself.
  xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT,
                 reinterpret_cast<const char*>(&event));
  xcb_flush(connection_);
}

void XConnection::WatchTopLevelMaps() {
  const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  // Checked, so that the selection is in force before the caller starts the program.
  Owned(xcb_request_check(connection_, xcb_change_window_attributes_checked(
                                           connection_, Root(), XCB_CW_EVENT_MASK, &mask)));
  events_.clear();
}

void XConnection::Note(const xcb_generic_event_t& event) {
  TopLevelEvent noted{};
  // The top bit marks events sent by another client: a client message, 33, arrives as 161. Without
  // the mask, such messages would match no case.
  noted.type = event.response_type & 0x7f;
  // The time of reading, not of the event itself, so it is only as exact as the caller's reading
  // is frequent.
  noted.received = std::chrono::steady_clock::now();
  switch (noted.type) {
    case XCB_CREATE_NOTIFY: {
      const auto& create = reinterpret_cast<const xcb_create_notify_event_t&>(event);
      if (create.parent != Root()) return;
      noted.window = create.window;
      noted.geometry =
          OuterEdges(create.x, create.y, create.width, create.height, create.border_width);
      break;
    }
    case XCB_CONFIGURE_NOTIFY: {
      const auto& configure = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
      if (configure.event != Root()) return;
      noted.window = configure.window;
      noted.geometry = OuterEdges(configure.x, configure.y, configure.width, configure.height,
                                  configure.border_width);
      break;
    }
    case XCB_MAP_NOTIFY: {
      const auto& map = reinterpret_cast<const xcb_map_notify_event_t&>(event);
      if (map.event != Root()) return;
      noted.window = map.window;
      break;
    }
    // No test against the root here: the window field names the window the message is about, even
    // when the message was sent to the root.
    case XCB_CLIENT_MESSAGE: {
      const auto& message = reinterpret_cast<const xcb_client_message_event_t&>(event);
      noted.window = message.window;
      noted.message_type = message.type;
      break;
    }
    default:
      return;
  }
  events_.push_back(noted);
}

void XConnection::ReadEvents(std::chrono::milliseconds wait) {
  pollfd readable{xcb_get_file_descriptor(connection_), POLLIN, 0};
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    while (auto event = Owned(xcb_poll_for_event(connection_))) Note(*event);
    // Rounded up, because 0.4 ms left would otherwise become 0 and end the wait early. The queue
    // is emptied before each poll, since xcb may already hold events that the descriptor no longer
    // signals.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !ok()) return;
    poll(&readable, 1, static_cast<int>(left.count()));
  }
}

const std::vector<TopLevelEvent>& XConnection::TopLevelEvents() {
  // A round trip: every event caused by requests the server handled before it has arrived.
  Owned(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
  while (auto event = Owned(xcb_poll_for_event(connection_))) Note(*event);
  return events_;
}

// Counts only windows whose creation is on record before their map, so one that existed before the
// watch began does not count.
bool XConnection::TopLevelWasMapped() {
  const auto& events = TopLevelEvents();
  std::set<xcb_window_t> made;
  for (const TopLevelEvent& event : events) {
    if (event.type == XCB_CREATE_NOTIFY) made.insert(event.window);
    if (event.type == XCB_MAP_NOTIFY && made.count(event.window) != 0) return true;
  }
  return false;
}

bool XConnection::WaitForQuiet(std::chrono::milliseconds quiet, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  // Sent unchecked; the round trip in TopLevelEvents below puts it in force before the first count
  // is taken.
  xcb_change_window_attributes(connection_, Root(), XCB_CW_EVENT_MASK, &mask);
  while (std::chrono::steady_clock::now() < deadline) {
    const std::size_t before = TopLevelEvents().size();
    ReadEvents(quiet);
    // Quiet means that no event Note keeps came in for the whole interval. The limit is tested
    // only between rounds, so the call can overrun it by about one interval.
    if (TopLevelEvents().size() == before) return true;
  }
  return false;
}

std::optional<xcb_window_t> XConnection::RunningWindowManager() {
  const auto check = Property32(Root(), "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW);
  // The check window must carry the property too and name itself. A window manager that died can
  // leave the root's property behind, but its check window went with its connection, so the second
  // read comes back empty.
  if (check.size() != 1 ||
      Property32(check[0], "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW) != check) {
    return std::nullopt;
  }
  return check[0];
}

bool XConnection::WindowManagerSupports(const char* request) {
  if (!RunningWindowManager()) return false;
  const auto supported = Property32(Root(), "_NET_SUPPORTED", XCB_ATOM_ATOM);
  return std::find(supported.begin(), supported.end(), Atom(request)) != supported.end();
}

OwnXServer::OwnXServer(const QString& xvfb) {
  // The display number is written on the server's standard output once it takes connections.
  server_.setStandardInputFile(QProcess::nullDevice());
  server_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  // With -displayfd the server picks a free display number itself and writes it to descriptor 1,
  // the output read below.
  server_.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                       QStringLiteral("0"), QStringLiteral("1280x1024x24"),
                       QStringLiteral("-nolisten"), QStringLiteral("tcp")});
  if (!server_.waitForStarted()) {
    failure_ = QStringLiteral("%1 cannot be started").arg(xvfb);
    return;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  QByteArray number;
  // The number may arrive in pieces, so only the newline shows that it is complete: "1" could be
  // the start of "12".
  while (!number.endsWith('\n') && std::chrono::steady_clock::now() < deadline &&
         server_.state() == QProcess::Running) {
    server_.waitForReadyRead(100);
    number += server_.readAllStandardOutput();
  }
  if (!number.endsWith('\n')) {
    failure_ = QStringLiteral("%1 gave no display number").arg(xvfb);
    return;
  }
  // "12\n" becomes ":12". The variable holds for the whole process and is inherited by programs
  // started later; after a failure it is left as it was.
  qputenv("DISPLAY", ":" + number.trimmed());
}

OwnXServer::~OwnXServer() {
  if (server_.state() == QProcess::NotRunning) return;
  server_.terminate();
  if (!server_.waitForFinished(5000)) {
    server_.kill();
    server_.waitForFinished();
  }
}

std::optional<FoundWindow> WaitForWindow(XConnection& x, QProcess& program,
                                         std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (auto window = x.FindMappedWindow()) return window;
    if (program.state() == QProcess::NotRunning) return std::nullopt;
    // Reading events between searches keeps their recorded times close to their arrival.
    x.ReadEvents(std::chrono::milliseconds(10));
    // Besides pausing, this lets QProcess notice the program's exit without an event loop, which
    // the state test above relies on.
    program.waitForFinished(10);
  }
  return std::nullopt;
}

}  // namespace rimag::test
