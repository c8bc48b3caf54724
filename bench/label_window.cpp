// The minimal titled window with one Japanese caption on it: a second yardstick for rimag's
// start-up, which shows how much of it goes to setting up the fonts that any window with text
// needs, before the first character can be measured or drawn.
#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("minimal"));
  window.resize(394, 352);
  QLabel label(QStringLiteral("合成等級"), &window);
  label.move(10, 10);
  window.show();
  return QApplication::exec();
}
