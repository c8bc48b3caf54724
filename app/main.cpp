// The program's entry: starts the toolkit with the main window. Apart from --version,
// command-line arguments have no effect; the toolkit gets only the program's name, so its own
// options change nothing either.
#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <string_view>

#include "app/display.h"
#include "app/icon_image.h"
#include "app/standard_output.h"
#include "ui/failure_handling.h"
#include "ui/form1.h"

int main(int argc, char** argv) {
  // Asked before anything else, so that it needs no display.
  if (std::any_of(argv + std::min(argc, 1), argv + argc,
                  [](const char* argument) { return std::string_view(argument) == "--version"; })) {
    rimag::app::WriteStandardOutput("rimag " RIMAG_VERSION "\n");
    return 0;
  }
  if (const auto message = rimag::app::MissingDisplayMessage()) {
    std::fprintf(stderr, "%s\n", message->c_str());
    return 1;
  }
  rimag::app::ExitCleanlyOnToolkitFatal();
  int toolkit_argc = 1;
  char program_name[] = "rimag";
  char* toolkit_argv[] = {argc > 0 ? argv[0] : program_name, nullptr};
  QApplication application(toolkit_argc, toolkit_argv);
  QApplication::setWindowIcon(rimag::app::WindowIcon());
  QApplication::setDesktopFileName(QStringLiteral("io.github.rimag.Rimag"));

  rimag::ui::Form1 form;
  rimag::ui::RunHandler(&form, [&form] { form.Form_Load(); });
  form.show();
  return QApplication::exec();
}
