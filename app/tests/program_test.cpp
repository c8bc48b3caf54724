// The real rimag on an X server, an Xvfb the test program starts; the cases that wait out the
// time limit on the X display's answer run rimag_short_display_limit, rimag with a limit of a
// second.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QThread>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/tests/x_window.h"

namespace {

using rimag::test::WaitForWindow;
using rimag::test::XConnection;

constexpr std::chrono::milliseconds kShortDisplayLimit{RIMAG_SHORT_DISPLAY_LIMIT_MS};

QProcessEnvironment WithoutPlatformOverride() {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
  return environment;
}

TEST(Program, OpensItsWindowCentredWithItsCaptionAndIgnoresArguments) {
  XConnection x;
  ASSERT_TRUE(x.ok());
  QProcess program;
  program.setProcessEnvironment(WithoutPlatformOverride());
  // Neither the program's nor the toolkit's options have any effect.
  program.start(QStringLiteral(RIMAG_PROGRAM),
                {QStringLiteral("--help"), QStringLiteral("-reverse"), QStringLiteral("-style"),
                 QStringLiteral("windows"), QStringLiteral("-platform"),
                 QStringLiteral("offscreen"), QStringLiteral("extra")});
  ASSERT_TRUE(program.waitForStarted());
  const auto window = WaitForWindow(x, program, std::chrono::seconds(30));
  ASSERT_TRUE(window.has_value()) << program.readAllStandardError().toStdString();

  EXPECT_EQ(window->geometry.size(), QSize(5910 / 15, 5280 / 15));
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  EXPECT_LE(std::abs(window->geometry.left() - (screen.width() - window->geometry.right() - 1)), 1);
  EXPECT_LE(std::abs(window->geometry.top() - (screen.height() - window->geometry.bottom() - 1)),
            1);

  auto has_ink = [](const QImage& shot, int x0, int x1, int y0, int y1) {
    for (int row = y0; row < y1; ++row) {
      for (int column = x0; column < x1; ++column) {
        if (qGray(shot.pixel(column, row)) < 100) return true;
      }
    }
    return false;
  };
  // The first paint is done once the V row's label shows: the toolkit puts the whole painted
  // window on the screen at once.
  QImage shot;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  do {
    x.ReadEvents(std::chrono::milliseconds(10));
    shot = QGuiApplication::primaryScreen()->grabWindow(window->id).toImage();
  } while (!shot.isNull() && !has_ink(shot, 240 / 15, 615 / 15, 480 / 15, 735 / 15) &&
           std::chrono::steady_clock::now() < deadline);
  ASSERT_FALSE(shot.isNull());
  EXPECT_TRUE(shot.save(QStringLiteral(RIMAG_SCREENSHOT)));
  // Not mirrored by -reverse: the V row's label is at the left, so the left edge of the first
  // row holds dark text pixels and the far right of that row does not.
  EXPECT_TRUE(has_ink(shot, 240 / 15, 615 / 15, 480 / 15, 735 / 15));  // "V ="
  EXPECT_FALSE(
      has_ink(shot, 4560 / 15 + 2, 5655 / 15, 1500 / 15, 1650 / 15));  // empty right column

  x.AskToClose(window->id);
  ASSERT_TRUE(program.waitForFinished(10000));
  const std::string errors = program.readAllStandardError().toStdString();
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << errors;
  EXPECT_EQ(program.exitCode(), 0) << errors;
}

TEST(Program, WithoutADisplaySaysSoAndExitsOne) {
  QProcess program;
  QProcessEnvironment environment = WithoutPlatformOverride();
  environment.remove(QStringLiteral("DISPLAY"));
  environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
  program.setProcessEnvironment(environment);
  program.start(QStringLiteral(RIMAG_PROGRAM), {});
  ASSERT_TRUE(program.waitForFinished(10000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 1);
  const QString message = QString::fromUtf8(program.readAllStandardError());
  EXPECT_TRUE(message.startsWith(QStringLiteral("rimag: no display found")))
      << message.toStdString();
  EXPECT_EQ(message.count(QLatin1Char('\n')), 1);
}

// --version is the one argument that counts: it is answered before any display is looked for,
// wherever it stands among other arguments.
TEST(Program, VersionPrintsTheVersionWithoutADisplay) {
  for (const QStringList& arguments :
       {QStringList{QStringLiteral("--version")},
        QStringList{QStringLiteral("-style"), QStringLiteral("windows"),
                    QStringLiteral("--version")}}) {
    QProcess program;
    QProcessEnvironment environment = WithoutPlatformOverride();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(RIMAG_PROGRAM), arguments);
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(program.readAllStandardOutput().toStdString(), "rimag " RIMAG_EXPECTED_VERSION "\n");
    EXPECT_EQ(program.readAllStandardError().toStdString(), "");
  }
}

// Runs `program_file` with DISPLAY set to `display` (unset when empty) and the variables of
// `settings` (removed when their value is empty), and gives what it printed on standard error,
// after checking that it ended by itself within `limit` with exit status 1.
QString RunWithUnreachableDisplay(const QString& program_file, const QString& display,
                                  std::chrono::seconds limit,
                                  const std::vector<std::pair<QString, QString>>& settings = {}) {
  QProcess program;
  QProcessEnvironment environment = WithoutPlatformOverride();
  environment.insert(QStringLiteral("DISPLAY"), display);
  if (display.isEmpty()) environment.remove(QStringLiteral("DISPLAY"));
  environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
  for (const auto& [name, value] : settings) {
    environment.insert(name, value);
    if (value.isEmpty()) environment.remove(name);
  }
  program.setProcessEnvironment(environment);
  program.start(program_file, {});
  const bool finished =
      program.waitForFinished(static_cast<int>(std::chrono::milliseconds(limit).count()));
  if (!finished) {
    program.kill();
    program.waitForFinished();
  }
  EXPECT_TRUE(finished) << "still waiting after " << limit.count() << " s";
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);  // no abort, no core dump
  EXPECT_EQ(program.exitCode(), 1);
  return QString::fromUtf8(program.readAllStandardError());
}

// An X server that accepts the connection and never answers: a listening TCP socket on the port
// of an X display, on the loopback address, which nothing ever reads from.
class SilentXServer {
 public:
  SilentXServer() {
    listening_ = socket(AF_INET, SOCK_STREAM, 0);
    for (int candidate = 150; candidate < 250 && display_ == 0 && listening_ >= 0; ++candidate) {
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_port = htons(static_cast<uint16_t>(6000 + candidate));
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (bind(listening_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
          listen(listening_, 4) == 0) {
        display_ = candidate;
      }
    }
  }
  ~SilentXServer() { close(listening_); }
  SilentXServer(const SilentXServer&) = delete;
  SilentXServer& operator=(const SilentXServer&) = delete;

  bool ok() const { return display_ != 0; }
  QString display() const { return QStringLiteral("127.0.0.1:%1").arg(display_); }

 private:
  int listening_ = -1;
  int display_ = 0;
};

// A folder of the test's own for XDG_RUNTIME_DIR, where Wayland sockets are looked for.
class RuntimeFolder {
 public:
  RuntimeFolder() {
    char pattern[] = "/tmp/rimag-runtime-XXXXXX";
    if (mkdtemp(pattern) != nullptr) path_ = pattern;
  }
  ~RuntimeFolder() {
    if (!path_.empty()) std::filesystem::remove_all(path_);
  }
  RuntimeFolder(const RuntimeFolder&) = delete;
  RuntimeFolder& operator=(const RuntimeFolder&) = delete;

  QString path() const { return QString::fromStdString(path_); }
  // A Wayland socket named `name` in the folder that takes connections (the kernel accepts them
  // into its backlog) and never answers.
  int Listen(const std::string& name) const {
    const int listening = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socket_path = path_ + "/" + name;
    std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
    if (bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(listening, 16) != 0) {
      close(listening);
      return -1;
    }
    return listening;
  }

 private:
  std::string path_;
};

TEST(Program, ADisplayThatCannotBeReachedIsOneLineAndExitOne) {
  const struct {
    const char* display;
    const char* message;
  } cases[] = {
      {":97", "rimag: the X display \":97\" (DISPLAY) cannot be reached; "},
      {"no:such:display", "rimag: the X display \"no:such:display\" (DISPLAY) is not a display"},
  };
  for (const auto& c : cases) {
    const QString message = RunWithUnreachableDisplay(
        QStringLiteral(RIMAG_PROGRAM), QString::fromUtf8(c.display), std::chrono::seconds(10));
    EXPECT_TRUE(message.startsWith(QString::fromUtf8(c.message))) << message.toStdString();
    EXPECT_EQ(message.count(QLatin1Char('\n')), 1) << message.toStdString();
    EXPECT_TRUE(message.endsWith(QLatin1Char('\n')));
  }
}

TEST(Program, ADisplayThatNeverAnswersIsGivenUpAfterATimeLimit) {
  const SilentXServer server;
  ASSERT_TRUE(server.ok()) << "no free port for a display";
  const auto started = std::chrono::steady_clock::now();
  const QString message =
      RunWithUnreachableDisplay(QStringLiteral(RIMAG_SHORT_DISPLAY_LIMIT_PROGRAM), server.display(),
                                std::chrono::seconds(40));
  const auto waited = std::chrono::steady_clock::now() - started;
  const QString expected =
      QStringLiteral("rimag: the X display \"%1\" (DISPLAY) does not answer (waited %2 s); ");
  const auto limit_seconds = std::chrono::duration_cast<std::chrono::seconds>(kShortDisplayLimit);
  EXPECT_TRUE(message.startsWith(expected.arg(server.display()).arg(limit_seconds.count())))
      << message.toStdString();
  EXPECT_EQ(message.count(QLatin1Char('\n')), 1) << message.toStdString();
  EXPECT_GE(waited, kShortDisplayLimit);  // it did wait for an answer
}

// A WAYLAND_DISPLAY whose compositor is gone leaves the toolkit to fall back on X: X is asked
// all the same, and a silent or missing X display is one line, not a hang or the toolkit's
// lines.
TEST(Program, AWaylandDisplayThatIsGoneStillHasTheXDisplayAsked) {
  const SilentXServer server;
  ASSERT_TRUE(server.ok()) << "no free port for a display";
  const RuntimeFolder runtime;
  ASSERT_FALSE(runtime.path().isEmpty());
  const QString gone = QStringLiteral("gone");
  const QString silent = QStringLiteral("rimag: the X display \"%1\" (DISPLAY) does not answer");
  const QString unreachable =
      QStringLiteral("rimag: the X display \":97\" (DISPLAY) cannot be reached");
  const struct {
    QString display;
    QString platform;
    QString message;
  } cases[] = {
      {server.display(), {}, silent.arg(server.display())},
      {QStringLiteral(":97"), {}, unreachable},
      {QStringLiteral(":97"), QStringLiteral("wayland;xcb"), unreachable},
      {{},
       {},
       QStringLiteral("rimag: no display found: the Wayland display \"gone\" "
                      "(WAYLAND_DISPLAY) does not answer and DISPLAY is unset")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.display.toStdString() + " " + c.platform.toStdString());
    const QString message = RunWithUnreachableDisplay(
        QStringLiteral(RIMAG_SHORT_DISPLAY_LIMIT_PROGRAM), c.display, std::chrono::seconds(40),
        {{QStringLiteral("WAYLAND_DISPLAY"), gone},
         {QStringLiteral("XDG_RUNTIME_DIR"), runtime.path()},
         {QStringLiteral("QT_QPA_PLATFORM"), c.platform}});
    EXPECT_TRUE(message.startsWith(c.message)) << message.toStdString();
    EXPECT_EQ(message.count(QLatin1Char('\n')), 1) << message.toStdString();
  }
}

// A Wayland display that answers, tried before X, is where the toolkit ends up: the X probe is
// not in its way, however silent the X server that DISPLAY names. (The program is then left
// waiting on its window system, Wayland or, without the toolkit's Wayland plugin, X; what
// matters is that no X probe gives up on it.)
TEST(Program, AWaylandDisplayThatAnswersIsNotHeldUpByTheXProbe) {
  const SilentXServer server;
  ASSERT_TRUE(server.ok()) << "no free port for a display";
  const RuntimeFolder runtime;
  const int compositor = runtime.Listen("wayland-stub");
  ASSERT_GE(compositor, 0);
  const struct {
    const char* name;
    const char* value;
  } ways_to_wayland[] = {{"QT_QPA_PLATFORM", "wayland;xcb"}, {"XDG_SESSION_TYPE", "wayland"}};
  std::vector<std::unique_ptr<QProcess>> programs;
  for (const auto& way : ways_to_wayland) {
    QProcessEnvironment environment = WithoutPlatformOverride();
    environment.insert(QStringLiteral("DISPLAY"), server.display());
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-stub"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    environment.insert(QString::fromUtf8(way.name), QString::fromUtf8(way.value));
    auto& program = programs.emplace_back(std::make_unique<QProcess>());
    program->setProcessEnvironment(environment);
    program->start(QStringLiteral(RIMAG_SHORT_DISPLAY_LIMIT_PROGRAM), {});
    ASSERT_TRUE(program->waitForStarted());
  }
  // Past the X probe's time limit, both are still running and have said nothing: there is no
  // event to wait for, only the limit and a margin to wait out.
  QThread::msleep(
      static_cast<unsigned long>((kShortDisplayLimit + std::chrono::seconds(2)).count()));
  for (std::size_t k = 0; k < programs.size(); ++k) {
    QProcess& program = *programs[k];
    EXPECT_EQ(program.state(), QProcess::Running) << ways_to_wayland[k].name;
    EXPECT_FALSE(program.readAllStandardError().contains("rimag:")) << ways_to_wayland[k].name;
    program.kill();
    program.waitForFinished();
  }
  close(compositor);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the cases, as the test command does to register each on its own, needs no server.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  const rimag::test::OwnXServer server(QStringLiteral(RIMAG_XVFB));
  if (!server.failure().isEmpty()) {
    std::fprintf(stderr, "%s\n", qPrintable(server.failure()));
    return 1;
  }
  qputenv("QT_QPA_PLATFORM", "xcb");
  QGuiApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
