// window_timer PROGRAM [ARGS...]: starts PROGRAM on the current X display and prints, as one
// line, the seconds from exec to the first mapped top-level window of that program and its peak
// resident memory (VmHWM) in KiB read at that moment, then ends it.
//
// Which window counts: the map of an InputOutput window that is not override-redirect (no
// tooltip, menu or splash drawn around a window manager), made as a child of the root window,
// and whose creator is the started process or one of its descendants. With no window manager
// its MapNotify comes on the root window; a window manager that puts it into a frame of its own
// maps it there, and that MapNotify comes on the window itself, which is watched from its
// creation on. The creator is asked of the X server itself through the
// X-Resource extension (the process id of the client connection that owns the window's id):
// unlike _NET_WM_PID or a client leader, it holds for every toolkit, Xt included, and no other
// client's window on the same display can be mistaken for ours. The peak memory is read from
// the process that created the window.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/res.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

namespace {

constexpr auto kPatience = std::chrono::seconds(60);

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// The process id of the client that created `window`, from the X server's own records.
std::optional<pid_t> CreatorOf(xcb_connection_t* connection, xcb_window_t window) {
  const xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
  Reply<xcb_res_query_client_ids_reply_t> reply(
      xcb_res_query_client_ids_reply(connection, xcb_res_query_client_ids(connection, 1, &spec),
                                     nullptr),
      &std::free);
  if (!reply) return std::nullopt;
  for (auto ids = xcb_res_query_client_ids_ids_iterator(reply.get()); ids.rem > 0;
       xcb_res_client_id_value_next(&ids)) {
    if ((ids.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) != 0 &&
        xcb_res_client_id_value_value_length(ids.data) >= 1) {
      return static_cast<pid_t>(*xcb_res_client_id_value_value(ids.data));
    }
  }
  return std::nullopt;
}

pid_t ParentOf(pid_t process) {
  std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
  std::string line;
  std::getline(stat, line);
  // The command name in parentheses may hold blanks; the parent follows the state after it.
  const auto close = line.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(line.substr(close + 1));
  char state = 0;
  pid_t parent = 0;
  rest >> state >> parent;
  return parent;
}

bool IsOrDescendsFrom(pid_t process, pid_t ancestor) {
  for (int depth = 0; process > 1 && depth < 64; ++depth) {
    if (process == ancestor) return true;
    process = ParentOf(process);
  }
  return false;
}

long PeakResidentKiB(pid_t process) {
  std::ifstream status("/proc/" + std::to_string(process) + "/status");
  std::string key;
  while (status >> key) {
    if (key == "VmHWM:") {
      long kib = -1;
      status >> kib;
      return kib;
    }
    status.ignore(1 << 16, '\n');
  }
  return -1;
}

bool IsTopLevelCandidate(xcb_connection_t* connection, const xcb_map_notify_event_t& map,
                         xcb_window_t root) {
  // On the root window, or on a window watched since it was made on the root window.
  if ((map.event != root && map.event != map.window) || map.override_redirect != 0) return false;
  Reply<xcb_get_window_attributes_reply_t> attributes(
      xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, map.window),
                                      nullptr),
      &std::free);
  return attributes && attributes->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT;
}

// From now on the window's own MapNotify comes, wherever a window manager puts it. Whether it
// is mapped already (an InputOutput window then, which the watch would have counted).
bool WatchMapsOf(xcb_connection_t* connection, xcb_window_t window) {
  const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &mask);
  Reply<xcb_get_window_attributes_reply_t> attributes(
      xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window),
                                      nullptr),
      &std::free);
  return attributes && attributes->map_state != XCB_MAP_STATE_UNMAPPED &&
         attributes->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT;
}

bool HasResourceExtension(xcb_connection_t* connection) {
  Reply<xcb_res_query_version_reply_t> version(
      xcb_res_query_version_reply(connection, xcb_res_query_version(connection, 1, 2), nullptr),
      &std::free);
  return version &&
         (version->server_major > 1 || (version->server_major == 1 && version->server_minor >= 2));
}

void EndProcessGroup(pid_t child) {
  kill(-child, SIGTERM);
  for (int k = 0; k < 200; ++k) {
    if (waitpid(child, nullptr, WNOHANG) == child) {
      kill(-child, SIGKILL);  // what the program left behind
      return;
    }
    usleep(10'000);
  }
  kill(-child, SIGKILL);
  waitpid(child, nullptr, 0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: window_timer PROGRAM [ARGS...]\n");
    return 2;
  }
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(connection) != 0) {
    std::fprintf(stderr, "window_timer: cannot reach the X display\n");
    return 2;
  }
  if (!HasResourceExtension(connection)) {
    std::fprintf(stderr, "window_timer: the X server lacks the X-Resource extension 1.2\n");
    return 2;
  }
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(connection);

  const auto started = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    setpgid(0, 0);  // so that whatever it starts ends with it
    execvp(argv[1], argv + 1);
    _exit(127);
  }
  setpgid(child, child);

  double seconds = -1;
  long peak_kib = -1;
  pollfd x_events{xcb_get_file_descriptor(connection), POLLIN, 0};
  while (seconds < 0 && std::chrono::steady_clock::now() - started < kPatience) {
    xcb_generic_event_t* event = xcb_poll_for_event(connection);
    if (event == nullptr) {
      if (xcb_connection_has_error(connection) != 0) break;
      if (waitpid(child, nullptr, WNOHANG) == child) {
        std::fprintf(stderr, "window_timer: %s ended without a window\n", argv[1]);
        return 1;
      }
      poll(&x_events, 1, 50);
      continue;
    }
    const auto received = std::chrono::steady_clock::now();
    if ((event->response_type & 0x7F) == XCB_CREATE_NOTIFY) {
      const auto& create = *reinterpret_cast<xcb_create_notify_event_t*>(event);
      const std::optional<pid_t> creator = CreatorOf(connection, create.window);
      if (create.parent == root && create.override_redirect == 0 && creator &&
          IsOrDescendsFrom(*creator, child) && WatchMapsOf(connection, create.window)) {
        // Mapped before the watch began.
        peak_kib = PeakResidentKiB(*creator);
        seconds = std::chrono::duration<double>(received - started).count();
      }
    } else if ((event->response_type & 0x7F) == XCB_MAP_NOTIFY) {
      const auto& map = *reinterpret_cast<xcb_map_notify_event_t*>(event);
      if (IsTopLevelCandidate(connection, map, root)) {
        const std::optional<pid_t> creator = CreatorOf(connection, map.window);
        if (creator && IsOrDescendsFrom(*creator, child)) {
          peak_kib = PeakResidentKiB(*creator);
          seconds = std::chrono::duration<double>(received - started).count();
        }
      }
    }
    std::free(event);
  }
  EndProcessGroup(child);
  xcb_disconnect(connection);
  if (seconds < 0) {
    std::fprintf(stderr, "window_timer: %s mapped no top-level window\n", argv[1]);
    return 1;
  }
  std::printf("%.6f %ld\n", seconds, peak_kib);
  return 0;
}
