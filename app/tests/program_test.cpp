// The real rimag on an X server: run under xvfb-run by the test command.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QThread>
#include <chrono>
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

TEST(Program, ADisplayThatCannotBeReachedIsOneLineAndExitOne) {
  QProcess program;
  QProcessEnvironment environment = WithoutPlatformOverride();
  environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":97"));
  environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
  program.setProcessEnvironment(environment);
  program.start(QStringLiteral(RIMAG_PROGRAM), {});
  ASSERT_TRUE(program.waitForFinished(10000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);  // no abort, no core dump
  EXPECT_EQ(program.exitCode(), 1);
  const QString message = QString::fromUtf8(program.readAllStandardError());
  EXPECT_TRUE(message.contains(QStringLiteral("rimag: the window system cannot be started")))
      << message.toStdString();
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  qputenv("QT_QPA_PLATFORM", "xcb");
  QGuiApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
