// The real rimag on an X server: run under xvfb-run by the test command.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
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
#include <cstdlib>
#include <string>

#include "app/tests/x_window.h"

namespace {

using rimag::test::WaitForWindow;
using rimag::test::XConnection;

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

  QThread::msleep(300);  // let the first paint finish
  const QImage shot = QGuiApplication::primaryScreen()->grabWindow(window->id).toImage();
  ASSERT_FALSE(shot.isNull());
  EXPECT_TRUE(shot.save(QStringLiteral(RIMAG_SCREENSHOT)));
  // Not mirrored by -reverse: the V row's label is at the left, so the left edge of the first
  // row holds dark text pixels and the far right of that row does not.
  auto has_ink = [&shot](int x0, int x1, int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        if (qGray(shot.pixel(x, y)) < 100) return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(has_ink(240 / 15, 615 / 15, 480 / 15, 735 / 15));           // "V ="
  EXPECT_FALSE(has_ink(4560 / 15 + 2, 5655 / 15, 1500 / 15, 1650 / 15));  // empty right column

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

// Runs the program with DISPLAY set to `display` and gives what it printed on standard error,
// after checking that it ended by itself within `limit` with exit status 1.
QString RunWithUnreachableDisplay(const QString& display, std::chrono::seconds limit) {
  QProcess program;
  QProcessEnvironment environment = WithoutPlatformOverride();
  environment.insert(QStringLiteral("DISPLAY"), display);
  environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
  program.setProcessEnvironment(environment);
  program.start(QStringLiteral(RIMAG_PROGRAM), {});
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

TEST(Program, ADisplayThatCannotBeReachedIsOneLineAndExitOne) {
  const struct {
    const char* display;
    const char* message;
  } cases[] = {
      {":97", "rimag: the X display \":97\" (DISPLAY) cannot be reached; "},
      {"no:such:display", "rimag: the X display \"no:such:display\" (DISPLAY) is not a display"},
  };
  for (const auto& c : cases) {
    const QString message =
        RunWithUnreachableDisplay(QString::fromUtf8(c.display), std::chrono::seconds(10));
    EXPECT_TRUE(message.startsWith(QString::fromUtf8(c.message))) << message.toStdString();
    EXPECT_EQ(message.count(QLatin1Char('\n')), 1) << message.toStdString();
    EXPECT_TRUE(message.endsWith(QLatin1Char('\n')));
  }
}

// A server that accepts the connection and never answers: a listening TCP socket on the port
// of an X display, on the loopback address, which nothing ever reads from.
TEST(Program, ADisplayThatNeverAnswersIsGivenUpAfterATimeLimit) {
  const int listening = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listening, 0);
  int display = 0;
  for (int candidate = 150; candidate < 250 && display == 0; ++candidate) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(6000 + candidate));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
      display = candidate;
    }
  }
  ASSERT_NE(display, 0) << "no free port for a display";
  ASSERT_EQ(listen(listening, 4), 0);
  const auto started = std::chrono::steady_clock::now();
  const QString message = RunWithUnreachableDisplay(
      QStringLiteral("127.0.0.1:%1").arg(display), std::chrono::seconds(40));
  const auto waited = std::chrono::steady_clock::now() - started;
  close(listening);
  EXPECT_TRUE(message.startsWith(QStringLiteral("rimag: the X display \"127.0.0.1:%1\" (DISPLAY) "
                                                "does not answer")
                                     .arg(display)))
      << message.toStdString();
  EXPECT_EQ(message.count(QLatin1Char('\n')), 1) << message.toStdString();
  EXPECT_GE(waited, std::chrono::seconds(5));  // it did wait for an answer
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  qputenv("QT_QPA_PLATFORM", "xcb");
  QGuiApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
