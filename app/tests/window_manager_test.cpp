// The real rimag under a window manager, on an X server of its own (an Xvfb the test program
// starts): the outer frame is centred on the screen at the window's first map and never
// moved after it, and the window manager is asked about the frame before the show for no longer
// than the time limit. Usage: rimag_window_manager_tests NAME, with NAME from the table below.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>

#include "app/tests/x_window.h"
#include "ui/frame_extents.h"

namespace {

using namespace std::chrono_literals;
using rimag::test::FoundWindow;
using rimag::test::TopLevelEvent;
using rimag::test::WaitForWindow;
using rimag::test::XConnection;

struct WindowManagerCase {
  const char* name;
  const char* command;  // none: no window manager
  bool asked;           // it says it answers _NET_REQUEST_FRAME_EXTENTS
  bool answers;         // and does
  bool frames;          // with a frame of its own around the window
};

const WindowManagerCase kWindowManagers[] = {
    {"none", nullptr, false, false, false},
    {"openbox", "openbox", true, true, true},
    {"icewm", "icewm", true, true, true},
    {"silent", RIMAG_SILENT_WINDOW_MANAGER, true, false, false},
    {"silent-without-request", RIMAG_SILENT_WINDOW_MANAGER " --without-request", false, false,
     false},
    // An answer no frame on the screen can have, 3,000 pixels at the left and the top: the
    // window is placed as if it had no frame, on the screen, not off it.
    {"wider-than-the-screen", RIMAG_SILENT_WINDOW_MANAGER " --answer-with 3000,0,3000,0", true,
     true, false},
};

const WindowManagerCase* chosen = nullptr;

// How the program's window appeared: a frame of the window manager's own, or the window itself.
struct FirstMap {
  int maps = 0;
  std::optional<QRect> at_first_map;
  bool changed_after_map = false;
  std::optional<std::chrono::steady_clock::time_point> mapped;
};

FirstMap HistoryOf(const std::vector<TopLevelEvent>& events, xcb_window_t frame) {
  FirstMap history;
  QRect geometry;
  for (const TopLevelEvent& event : events) {
    if (event.window != frame) continue;
    switch (event.type) {
      case XCB_CREATE_NOTIFY:
      case XCB_CONFIGURE_NOTIFY:
        if (history.maps > 0 && event.geometry != *history.at_first_map) {
          history.changed_after_map = true;
        }
        geometry = event.geometry;
        break;
      case XCB_MAP_NOTIFY:
        if (history.maps++ == 0) {
          history.at_first_map = geometry;
          history.mapped = event.received;
        }
        break;
      default:
        break;
    }
  }
  return history;
}

// The window manager named on the command line, in a home folder of its own, and started on the
// X server before each test; ended after it.
class UnderWindowManager : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(chosen, nullptr);
    ASSERT_TRUE(x_.ok());
    if (chosen->command == nullptr) {
      ASSERT_FALSE(x_.RunningWindowManager().has_value()) << "a window manager runs already";
      return;
    }
    ASSERT_TRUE(home_.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME",
                             "DBUS_SESSION_BUS_ADDRESS"}) {
      environment.remove(QString::fromLatin1(name));
    }
    environment.insert(QStringLiteral("HOME"), home_.path());
    window_manager_.setProcessEnvironment(environment);
    window_manager_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    window_manager_.setStandardOutputFile(QProcess::nullDevice());
    window_manager_.startCommand(QString::fromUtf8(chosen->command));
    ASSERT_TRUE(window_manager_.waitForStarted()) << chosen->command << " cannot be started";
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!x_.RunningWindowManager() && std::chrono::steady_clock::now() < deadline &&
           !window_manager_.waitForFinished(20)) {
    }
    ASSERT_TRUE(x_.RunningWindowManager().has_value()) << chosen->command << " did not start";
    ASSERT_EQ(x_.WindowManagerSupports("_NET_REQUEST_FRAME_EXTENTS"), chosen->asked);
    ASSERT_TRUE(x_.WaitForQuiet(300ms, 20s)) << chosen->command << " keeps changing its windows";
  }

  void TearDown() override {
    if (window_manager_.state() != QProcess::NotRunning) {
      window_manager_.terminate();
      if (!window_manager_.waitForFinished(5000)) {
        window_manager_.kill();
        window_manager_.waitForFinished();
      }
    }
  }

  XConnection x_;
  QTemporaryDir home_;
  QProcess window_manager_;
};

TEST_F(UnderWindowManager, TheOuterFrameIsCentredAtTheFirstMapAndNeverMoved) {
  x_.WatchTopLevelMaps();
  QProcess program;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
  program.setProcessEnvironment(environment);
  program.start(QStringLiteral(RIMAG_PROGRAM), {});
  ASSERT_TRUE(program.waitForStarted());
  const std::optional<FoundWindow> window = WaitForWindow(x_, program, 30s);
  ASSERT_TRUE(window.has_value()) << program.readAllStandardError().toStdString();
  x_.ReadEvents(700ms);  // a move after the map would come now
  const std::vector<TopLevelEvent>& events = x_.TopLevelEvents();

  // A frame of the window manager's own where it draws one; the window itself otherwise.
  EXPECT_EQ(window->frame != window->id, chosen->frames);
  const FirstMap history = HistoryOf(events, window->frame);
  EXPECT_EQ(history.maps, 1);
  ASSERT_TRUE(history.at_first_map.has_value());
  const QRect frame = *history.at_first_map;
  EXPECT_EQ(frame, window->frame_geometry) << "moved or resized after the map";
  EXPECT_FALSE(history.changed_after_map);
  const QSize screen = x_.ScreenSize();
  // Twice the distance between the centres, so that half pixels count: at most one pixel.
  EXPECT_LE(std::abs(2 * frame.x() + frame.width() - screen.width()), 2);
  EXPECT_LE(std::abs(2 * frame.y() + frame.height() - screen.height()), 2);
  std::printf(
      "%s: outer frame %dx%d at %d,%d, client area %dx%d at %d,%d; the frame's centre is"
      " off by %+.1f, %+.1f px\n",
      chosen->name, frame.width(), frame.height(), frame.x(), frame.y(), window->geometry.width(),
      window->geometry.height(), window->geometry.x(), window->geometry.y(),
      frame.x() + frame.width() / 2.0 - screen.width() / 2.0,
      frame.y() + frame.height() / 2.0 - screen.height() / 2.0);

  // The question about the frame, for the window that is then shown, before it is shown.
  const xcb_atom_t request = x_.Atom("_NET_REQUEST_FRAME_EXTENTS");
  const auto asked = std::find_if(events.begin(), events.end(), [&](const TopLevelEvent& event) {
    return event.type == XCB_CLIENT_MESSAGE && event.message_type == request &&
           event.window == window->id;
  });
  ASSERT_EQ(asked != events.end(), chosen->asked);
  if (chosen->asked) {
    ASSERT_TRUE(history.mapped.has_value());
    const auto waited = *history.mapped - asked->received;
    std::printf("%s: %.1f ms from the question to the map\n", chosen->name,
                std::chrono::duration<double, std::milli>(waited).count());
    if (!chosen->answers) {
      // Unanswered: the start-up waited the limit out.
      EXPECT_GE(waited, rimag::ui::kFrameExtentsAnswerLimit - 10ms);
    }
    // Answered, the frame centred at the first map (above) shows that the answer was used. The
    // clock only catches a start-up that waits for ever: a loaded machine delays the map by any
    // fraction of a second after the answer or the limit (250 ms after an answer under openbox
    // was seen), so a bound of the limit itself would fail a sound program.
    EXPECT_LE(waited, rimag::ui::kFrameExtentsAnswerLimit + 5s);
  }

  x_.AskToClose(window->id);
  ASSERT_TRUE(program.waitForFinished(10000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  for (const WindowManagerCase& candidate : kWindowManagers) {
    if (argc == 2 && std::string(argv[1]) == candidate.name) chosen = &candidate;
  }
  if (chosen == nullptr) {
    std::fprintf(stderr,
                 "usage: rimag_window_manager_tests NAME (none, openbox, icewm, silent, "
                 "silent-without-request, wider-than-the-screen)\n");
    return 2;
  }
  const rimag::test::OwnXServer server(QStringLiteral(RIMAG_XVFB));
  if (!server.failure().isEmpty()) {
    std::fprintf(stderr, "%s\n", qPrintable(server.failure()));
    return 1;
  }
  QCoreApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
