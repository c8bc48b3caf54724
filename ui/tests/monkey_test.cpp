// Ten thousand random steps on the window from a fixed seed: typing, pasting, Tab, Help and
// Calculate. After every Calculate the 25 boxes must hold exactly what Calculate over a memory
// store gives for the 25 texts taken just before the click, and the window must have shown a
// failure exactly when the engine failed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <array>
#include <iterator>
#include <random>
#include <string>

#include "calc/calculate.h"
#include "calc/field_store.h"
#include "calc/run_time_failure.h"
#include "ui/form1.h"

namespace rimag::ui {
namespace {

class Monkey {
 public:
  explicit Monkey(unsigned seed) : random_(seed) {}

  int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

  // Mostly numbers as observers type them, sometimes anything a keyboard or a paste can give.
  QString Text() {
    static const char* const kPieces[] = {
        "0",        "1",   "2",   "5",  "7",   "9",    "10", "12.5", ".",
        "-",        "+",   "e",   "E",  "e-3", "e400", " ",  "a",    "x",
        ",",        "１",  "２",  "０", "．",  "－",   "＋", "−",    "\xE3\x80\x80",
        "\xC2\xA0", "inf", "nan", "0x1"};
    QString text;
    if (Below(3) > 0) {  // a plausible magnitude
      text = QString::number(Below(30) - 5) + QLatin1Char('.') + QString::number(Below(1000));
      if (Below(10) == 0) text = QString::fromUtf8("－") + text;
      return text;
    }
    const int pieces = Below(6);
    for (int k = 0; k < pieces; ++k) text += QString::fromUtf8(kPieces[Below(std::size(kPieces))]);
    return text;
  }

 private:
  std::mt19937 random_;
};

// Types `text` as an input method commits it, after selecting what was there or not.
void Type(QLineEdit* box, const QString& text, bool replace) {
  box->setFocus();
  if (replace) box->selectAll();
  QInputMethodEvent commit;
  commit.setCommitString(text);
  QApplication::sendEvent(box, &commit);
}

TEST(MonkeyTest, TenThousandRandomStepsAndTheWindowAlwaysAgreesWithTheEngine) {
  Form1 form;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  auto* calculate = form.findChild<QPushButton*>(QStringLiteral("Command1"));
  auto* help = form.findChild<QPushButton*>(QStringLiteral("Command2"));

  // Closes every message box as soon as it is up, noting which it was.
  QString last_box;
  QTimer closer;
  closer.setInterval(0);
  QObject::connect(&closer, &QTimer::timeout, [&last_box] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      last_box = box->objectName();
      box->button(QMessageBox::Ok)->click();
    }
  });
  closer.start();

  Monkey monkey(20261218);
  int calculations = 0;
  int failures = 0;
  for (int step = 0; step < 10000; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    const int action = monkey.Below(100);
    QLineEdit* box = form.TextBox(1 + monkey.Below(kFieldCount));
    if (action < 45) {
      Type(box, monkey.Text(), monkey.Below(2) == 0);
    } else if (action < 48) {
      // A long paste: a number with many digits, or a lot of anything.
      const QString repeated = monkey.Below(2) == 0 ? QStringLiteral("3") : monkey.Text();
      box->setText(QStringLiteral("0.") + repeated.repeated(1 + monkey.Below(2000)));
    } else if (action < 50) {
      box->clear();
    } else if (action < 51) {
      last_box.clear();
      QTest::mouseClick(help, Qt::LeftButton);
      ASSERT_EQ(last_box, QStringLiteral("HelpMessage"));
    } else if (action < 75) {
      QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &form,
                      monkey.Below(3) == 0 ? Qt::Key_Backtab : Qt::Key_Tab);
    } else {
      MemoryFieldStore engine;
      for (int field = 1; field <= kFieldCount; ++field) {
        engine.SetText(field, form.TextBox(field)->text().toStdString());
      }
      bool engine_failed = false;
      try {
        Calculate(engine);
      } catch (const RunTimeFailure&) {
        engine_failed = true;
      }
      last_box.clear();
      QTest::mouseClick(calculate, Qt::LeftButton);
      ++calculations;
      failures += engine_failed ? 1 : 0;
      ASSERT_EQ(last_box == QStringLiteral("FailureMessage"), engine_failed);
      for (int field = 1; field <= kFieldCount; ++field) {
        ASSERT_EQ(form.TextBox(field)->text().toStdString(), engine.GetText(field))
            << "Text" << field;
      }
    }
  }
  EXPECT_TRUE(form.isVisible());
  // The walk is only worth something if it calculated often and failed sometimes.
  EXPECT_GT(calculations, 2000);
  EXPECT_GT(failures, 100);
  EXPECT_LT(failures, calculations);
}

}  // namespace
}  // namespace rimag::ui
