// The smallest Qt 6 Widgets program that shows a titled window: the yardstick for rimag's
// start-up time and memory.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("minimal"));
  window.resize(394, 352);
  window.show();
  return QApplication::exec();
}
