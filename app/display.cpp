/*
 * Reports display trouble at two moments: a check of the environment before the toolkit starts,
 * whose text is returned to the caller, and a handler for the toolkit's fatal messages, which
 * prints and ends the process itself.
 */
#include "app/display.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "app/display_platform.h"

namespace rimag::app {

namespace {

// An unset variable and an empty one both come back as empty.
std::string_view Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

QtMessageHandler toolkit_handler = nullptr;

void OnToolkitMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type != QtFatalMsg) {
    if (toolkit_handler != nullptr) toolkit_handler(type, context, text);
    return;
  }
  // Line breaks become spaces, so a message of several lines still prints as one.
  const QByteArray line = text.toLocal8Bit().replace('\n', ' ');
  std::fprintf(stderr, "rimag: the window system cannot be started: %s\n", line.constData());
  std::fflush(stderr);
  // Returning would let Qt abort; _Exit also skips destructors and atexit handlers.
  std::_Exit(1);
}

}  // namespace

std::optional<std::string> MissingDisplayMessage() {
  if (!DisplayIsNamedByEnvironment()) return std::nullopt;
  if (!Environment("QT_QPA_PLATFORM").empty() || !Environment("WAYLAND_DISPLAY").empty() ||
      !Environment("DISPLAY").empty()) {
    return NamedDisplayFailure();
  }
  return "rimag: no display found (DISPLAY and WAYLAND_DISPLAY are unset); start it from a "
         "desktop session, or set QT_QPA_PLATFORM";
}

void ExitCleanlyOnToolkitFatal() {
  toolkit_handler = qInstallMessageHandler(OnToolkitMessage);
}

}  // namespace rimag::app
