// The real rimag's window as an X client sees it: found by its caption, on the root window or
// inside the frame a window manager put around it, and closed as a window manager's close button
// closes it.
#pragma once

#include <xcb/xcb.h>

#include <QProcess>
#include <QRect>
#include <QString>
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace rimag::test {

inline const QString kCaption = QString::fromUtf8("R等級、Ｉ等級計算");

struct FoundWindow {
  xcb_window_t id;
  QRect geometry;        // client area in root coordinates
  xcb_window_t frame;    // the top-level window that holds it: itself without a window manager
  QRect frame_geometry;  // the frame's outer edges (its border included) in root coordinates
};

// What happened to the root window's children, noted as it arrived: created, configured (moved,
// resized, restacked), mapped; and the client messages sent to the root window.
struct TopLevelEvent {
  uint8_t type;             // XCB_CREATE_NOTIFY, XCB_CONFIGURE_NOTIFY, XCB_MAP_NOTIFY, ...
  xcb_window_t window;      // for a client message, the window it names
  QRect geometry;           // created and configured windows: outer edges, border included
  xcb_atom_t message_type;  // client messages
  std::chrono::steady_clock::time_point received;
};

class XConnection {
 public:
  XConnection();
  ~XConnection();
  XConnection(const XConnection&) = delete;
  XConnection& operator=(const XConnection&) = delete;

  bool ok() const { return xcb_connection_has_error(connection_) == 0; }
  xcb_atom_t Atom(const char* name);
  QSize ScreenSize() const;

  // A mapped window with the program's caption, top-level or in a window manager's frame.
  [[nodiscard]] std::optional<FoundWindow> FindMappedWindow();

  // What the window manager's close button sends.
  void AskToClose(xcb_window_t window);

  // From now on, every event of the root window's children and every client message to the
  // root window is noted, however briefly a window is shown.
  void WatchTopLevelMaps();
  // Notes what arrives within `wait`, at most.
  void ReadEvents(std::chrono::milliseconds wait);
  // What was noted since WatchTopLevelMaps, up to every request the server has handled so far.
  const std::vector<TopLevelEvent>& TopLevelEvents();
  // Whether a top-level window made since WatchTopLevelMaps was mapped since, up to the same
  // point: the window managers' own windows made before do not count, its frames made since do.
  [[nodiscard]] bool TopLevelWasMapped();
  // Waits until nothing happens to the root window's children for `quiet` (a window manager
  // that has finished its start), for `limit` at most; whether it came to rest.
  [[nodiscard]] bool WaitForQuiet(std::chrono::milliseconds quiet, std::chrono::seconds limit);

  // The window manager's own window (_NET_SUPPORTING_WM_CHECK) while one runs, and whether it
  // says it answers a request with the atom `request` (_NET_SUPPORTED).
  [[nodiscard]] std::optional<xcb_window_t> RunningWindowManager();
  [[nodiscard]] bool WindowManagerSupports(const char* request);

 private:
  QString Title(xcb_window_t window);
  xcb_window_t Root() const;
  [[nodiscard]] std::optional<xcb_window_t> FindCaptionBelow(xcb_window_t window, int depth);
  [[nodiscard]] std::optional<xcb_window_t> TopLevelOf(xcb_window_t window);
  void Note(const xcb_generic_event_t& event);
  std::vector<uint32_t> Property32(xcb_window_t window, const char* name, xcb_atom_t type);

  xcb_connection_t* connection_;
  std::vector<TopLevelEvent> events_;
};

// An Xvfb of the test program's own, 1280x1024, started before the test program's toolkit and
// ended with it: DISPLAY names it meanwhile. The server picks a free display number itself
// (-displayfd), so that test programs started together never take the same one.
class OwnXServer {
 public:
  explicit OwnXServer(const QString& xvfb);
  ~OwnXServer();
  OwnXServer(const OwnXServer&) = delete;
  OwnXServer& operator=(const OwnXServer&) = delete;

  // Empty once the server answers; otherwise why it does not.
  const QString& failure() const { return failure_; }

 private:
  QProcess server_;
  QString failure_;
};

// Waits until the program maps its window; nothing when it ends first or the time runs out.
// Events watched with WatchTopLevelMaps are noted meanwhile.
[[nodiscard]] std::optional<FoundWindow> WaitForWindow(XConnection& x, QProcess& program,
                                                       std::chrono::seconds limit);

}  // namespace rimag::test
