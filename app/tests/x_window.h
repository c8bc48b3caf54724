// The real rimag's window as an X client sees it: found by its caption on the root window,
// closed as a window manager's close button closes it.
#pragma once

#include <xcb/xcb.h>

#include <QProcess>
#include <QRect>
#include <QString>
#include <chrono>
#include <optional>

namespace rimag::test {

inline const QString kCaption = QString::fromUtf8("R等級、Ｉ等級計算");

struct FoundWindow {
  xcb_window_t id;
  QRect geometry;  // client area in root coordinates
};

class XConnection {
 public:
  XConnection();
  ~XConnection();
  XConnection(const XConnection&) = delete;
  XConnection& operator=(const XConnection&) = delete;

  bool ok() const { return xcb_connection_has_error(connection_) == 0; }

  // A mapped top-level window with the program's caption.
  std::optional<FoundWindow> FindMappedWindow();

  // What the window manager's close button sends.
  void AskToClose(xcb_window_t window);

  // From now on, every top-level window that is mapped is noted, however briefly it is shown.
  void WatchTopLevelMaps();
  // Whether a top-level window was mapped since WatchTopLevelMaps, up to every request the
  // server has handled so far.
  bool TopLevelWasMapped();

 private:
  xcb_atom_t Atom(const char* name);
  QString Title(xcb_window_t window);
  xcb_window_t Root() const;

  xcb_connection_t* connection_;
  bool map_seen_ = false;
};

// Waits until the program maps its window; nothing when it ends first or the time runs out.
std::optional<FoundWindow> WaitForWindow(XConnection& x, QProcess& program,
                                         std::chrono::seconds limit);

}  // namespace rimag::test
