/*
 * Clicks the form's buttons and calls the failure functions directly, and checks the modal message
 * boxes and their texts. A modal box blocks the call that opens it, so a test that expects one
 * first starts a timer with InspectNextMessageBox. The timer fires inside the box's own event
 * loop, inspects the box and closes it, and only then does the click return. The returned flag
 * proves that a box appeared at all. After a failure the form is compared with an engine that
 * stopped on the same input.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "calc/calculate.h"
#include "calc/field_store.h"
#include "calc/run_time_failure.h"
#include "ui/failure_handling.h"
#include "ui/form1.h"
#include "ui/help_message.h"

namespace rimag::ui {
namespace {

QString Utf8(const char* text) {
  return QString::fromUtf8(text);
}

// Waits from a timer for the next modal message box, lets `inspect` look at it, then closes it
// with `close`. Returns a flag that tells whether a box was seen.
std::shared_ptr<bool> InspectNextMessageBox(std::function<void(QMessageBox&)> inspect,
                                            std::function<void(QMessageBox&)> close) {
  // Shared, because the ticks come after this function has returned, and both the caller and the
  // lambda need the flag.
  auto seen = std::make_shared<bool>(false);
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, seen, inspect, close] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    // Stopped before the box is closed, so that one inspector handles one box and cannot pick up a
    // later one.
    timer->stop();
    timer->deleteLater();
    *seen = true;
    inspect(*box);
    close(*box);
  });
  timer->start(10);
  return seen;
}

void ClickOk(QMessageBox& box) {
  box.button(QMessageBox::Ok)->click();
}

class WindowBoxes : public ::testing::Test {
 protected:
  void SetUp() override {
    form_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form_));
  }
  QPushButton* Button(const char* name) {
    return form_.findChild<QPushButton*>(QString::fromUtf8(name));
  }
  QStringList AllTexts() {
    QStringList texts;
    for (int field = 1; field <= kFieldCount; ++field) texts << form_.TextBox(field)->text();
    return texts;
  }
  Form1 form_;
};

TEST(HelpMessage, IsFivePiecesJoinedBySingleCarriageReturns) {
  const QString message = BuildHelpMessage();
  EXPECT_EQ(message.size(), 101);
  EXPECT_EQ(message.count(QChar(13)), 3);
  EXPECT_FALSE(message.contains(QChar(10)));
  EXPECT_EQ(message, Utf8("V等級とB等級かB-Vを入力したのち、計算ボタンを押して下さい") + QChar(13) +
                         QChar(13) + Utf8("R = V - ( 0.508 x (B-V) + 0.040 )") + QChar(13) +
                         Utf8("I = V - ( 0.9912 x (B-V) + 0.051 )"));
  EXPECT_EQ(message.indexOf(QChar(0x3001)), 18);  // the ideographic comma after のち
}

TEST_F(WindowBoxes, HelpShowsTheMessageInAPlainModalBoxAndChangesNoField) {
  const QStringList before = AllTexts();
  // Four ways to close the box: its button, Enter on the default button, Escape, which Qt gives to
  // a box's only button, and closing the window.
  for (const auto& close : std::vector<std::function<void(QMessageBox&)>>{
           ClickOk, [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); },
           [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); },
           [](QMessageBox& box) { box.close(); }}) {
    auto seen = InspectNextMessageBox(
        [](QMessageBox& box) {
          EXPECT_EQ(box.windowTitle(), Utf8("Ｒ，Ｉ等級計算"));
          EXPECT_EQ(box.icon(), QMessageBox::NoIcon);
          EXPECT_EQ(box.buttons().size(), 1);
          EXPECT_EQ(box.defaultButton(), box.button(QMessageBox::Ok));
          EXPECT_EQ(box.windowModality(), Qt::ApplicationModal);
          EXPECT_EQ(box.textFormat(), Qt::PlainText);
          QString shown = BuildHelpMessage();
          // The box has line feeds where the message has carriage returns.
          shown.replace(QChar(13), QChar(10));
          EXPECT_EQ(box.text(), shown);  // four lines: instruction, empty, R, I
          EXPECT_EQ(box.text().split(QChar(10)).size(), 4);
        },
        close);
    QTest::mouseClick(Button("Command2"), Qt::LeftButton);
    EXPECT_TRUE(*seen);
    EXPECT_EQ(AllTexts(), before);
  }
}

TEST_F(WindowBoxes, AFailureIsShownAndTheProgramGoesOn) {
  // 1E308 fits a double, whose limit is about 1.8e308, but twice that does not. The engine still
  // fills Text15 and then overflows on Text17, which stays empty.
  form_.TextBox(1)->setText(QStringLiteral("1E308"));
  auto seen = InspectNextMessageBox(
      [](QMessageBox& box) {
        EXPECT_EQ(box.windowTitle(), Utf8("R等級、Ｉ等級計算"));
        EXPECT_EQ(box.icon(), QMessageBox::Critical);
        EXPECT_EQ(box.windowModality(), Qt::ApplicationModal);
        EXPECT_TRUE(box.text().contains(Utf8("オーバーフロー")));
        EXPECT_TRUE(box.text().contains(QStringLiteral("overflow")));
        EXPECT_TRUE(box.text().contains(QStringLiteral("Text17 (Star 1, Ic B-V=V-Ic)")));
        EXPECT_TRUE(box.text().contains(QStringLiteral("keep their new values")));
      },
      ClickOk);
  QTest::mouseClick(Button("Command1"), Qt::LeftButton);
  ASSERT_TRUE(*seen);

  // The fields are as the engine leaves them when it fails at the same step.
  MemoryFieldStore engine;
  engine.SetText(1, "1E308");
  EXPECT_THROW(Calculate(engine), RunTimeFailure);
  // Fields written before the failure keep their new texts and the others their old ones, in the
  // window and the engine alike.
  for (int field = 1; field <= kFieldCount; ++field) {
    EXPECT_EQ(form_.TextBox(field)->text().toStdString(), engine.GetText(field)) << field;
  }
  EXPECT_EQ(form_.TextBox(15)->text(), QStringLiteral("1e+308"));
  EXPECT_EQ(form_.TextBox(17)->text(), QString());

  // The window still works: good inputs calculate (B is emptied, since the failed click
  // completed it as 1e+308).
  form_.TextBox(1)->setText(QStringLiteral("10"));
  form_.TextBox(2)->clear();
  // No inspector is waiting now, so another failure box would hold the test in its event loop.
  QTest::mouseClick(Button("Command1"), Qt::LeftButton);
  EXPECT_EQ(form_.TextBox(17)->text(), QStringLiteral("10"));
  EXPECT_TRUE(form_.isVisible());
}

TEST(RunHandler, AnyOtherExceptionIsShownAndGoesNoFurther) {
  QWidget window;
  auto seen = InspectNextMessageBox(
      [](QMessageBox& box) {
        EXPECT_EQ(box.icon(), QMessageBox::Critical);
        EXPECT_TRUE(box.text().contains(QStringLiteral("std::bad_alloc")))
            << box.text().toStdString();
      },
      ClickOk);
  // An exception let through would end the test here, before the flag is checked.
  RunHandler(&window, [] { throw std::bad_alloc(); });
  EXPECT_TRUE(*seen);
}

TEST(FailureMessage, SaysWhatFailedWhereAndWithWhichText) {
  // The arguments are the kind of failure, the offending text and the field number; 7 has to come
  // out as the box's name with its star and row.
  const QString message = FailureMessage(RunTimeFailure(FailureKind::kNotANumber, "12,3", 7));
  EXPECT_TRUE(message.contains(Utf8("数値ではありません"))) << message.toStdString();
  EXPECT_TRUE(message.contains(QStringLiteral("not a number")));
  EXPECT_TRUE(message.contains(QStringLiteral("Text7 (Star 2, B)")));
  EXPECT_TRUE(message.contains(QStringLiteral("\"12,3\"")));
  EXPECT_TRUE(FailureMessage(RunTimeFailure(FailureKind::kNoLogarithm, "", 11))
                  .contains(Utf8("対数がありません")));
}

}  // namespace
}  // namespace rimag::ui
