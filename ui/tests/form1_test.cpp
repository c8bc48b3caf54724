/*
 * Drives the real Form1 with Qt's test events and checks it against fixed tables and the
 * calculation engine. Controls are found by object name, and text boxes also by a field number
 * that starts at 1. To check results, a test puts the same inputs into a MemoryFieldStore, runs
 * Calculate on it and expects equal strings in the boxes. Each test gets a fresh form, and those
 * that need focus, keys or clicks show it first and wait until it is active. The Form_Load tests
 * replace the marker path and the program's end before the call.
 */
#include "ui/form1.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRawFont>
#include <QSignalSpy>
#include <QTest>
#include <QTextLayout>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "calc/calculate.h"
#include "calc/field_store.h"
#include "test_support/test_folder.h"
#include "ui/line_edit_field_store.h"

namespace rimag::ui {
namespace {

QString Utf8(const char* text) {
  return QString::fromUtf8(text);
}

// The window as it must be created, in twips, by tab index.
struct ExpectedControl {
  const char* name;
  const char* kind;
  const char* text;
  // Fifteen twips make a pixel here: Text1's 840, 480, 975, 270 become x 56, y 32, width 65,
  // height 18. Each row divides without a remainder.
  int left, top, width, height;
};

// The rows without the labels are in the order of kTabCycle. 25 boxes, 15 labels and 2 buttons
// make the 42 children counted below.
const ExpectedControl kExpectedControls[] = {
    {"Text1", "QLineEdit", "0", 840, 480, 975, 270},
    {"Text2", "QLineEdit", "", 840, 840, 975, 270},
    {"Text3", "QLineEdit", "0", 840, 1200, 975, 270},
    {"Label1", "QLabel", "V =", 240, 480, 375, 255},
    {"Label2", "QLabel", "B =", 240, 840, 375, 255},
    {"Label3", "QLabel", "B-V =", 240, 1200, 615, 255},
    {"Command1", "QPushButton", "計算", 4560, 480, 1095, 375},
    {"Label4", "QLabel", "R =", 240, 1920, 375, 255},
    {"Label5", "QLabel", "I =", 240, 2280, 375, 255},
    {"Text4", "QLineEdit", "", 840, 1920, 975, 270},
    {"Text5", "QLineEdit", "", 840, 2280, 975, 270},
    {"Command2", "QPushButton", "Help", 4560, 960, 1095, 375},
    {"Label6", "QLabel", "Star 1", 1080, 240, 615, 255},
    {"Label7", "QLabel", "Star 2", 2280, 240, 615, 255},
    {"Text6", "QLineEdit", "0", 2040, 480, 975, 270},
    {"Text7", "QLineEdit", "", 2040, 840, 975, 270},
    {"Text8", "QLineEdit", "0", 2040, 1200, 975, 270},
    {"Text9", "QLineEdit", "", 2040, 1920, 975, 270},
    {"Text10", "QLineEdit", "", 2040, 2280, 975, 270},
    {"Text11", "QLineEdit", "", 3360, 480, 975, 270},
    {"Text12", "QLineEdit", "", 3360, 840, 975, 270},
    {"Text13", "QLineEdit", "", 3360, 1920, 975, 270},
    {"Text14", "QLineEdit", "", 3360, 2280, 975, 270},
    {"Label8", "QLabel", "合成等級", 3480, 240, 735, 255},
    {"Label9", "QLabel", "Ic =", 240, 4440, 495, 255},
    {"Text15", "QLineEdit", "", 840, 4440, 1095, 270},
    {"Text16", "QLineEdit", "", 2040, 4440, 1095, 270},
    {"Label10", "QLabel", nullptr, 240, 4800, 5295, 375},  // two lines, checked on their own
    {"Label11", "QLabel", "Ic =", 240, 3360, 615, 255},
    {"Text17", "QLineEdit", "", 840, 3360, 975, 270},
    {"Text18", "QLineEdit", "", 2040, 3360, 975, 270},
    {"Text19", "QLineEdit", "", 3360, 3360, 975, 270},
    {"Label12", "QLabel", "B-V=V-Ic", 4560, 3360, 1095, 255},
    {"Label13", "QLabel", "Rc =", 240, 3000, 495, 255},
    {"Text20", "QLineEdit", "", 840, 3000, 975, 270},
    {"Text21", "QLineEdit", "", 2040, 3000, 975, 270},
    {"Text22", "QLineEdit", "", 3360, 3000, 975, 270},
    {"Label14", "QLabel", "R=V-0.5(B-V)", 4560, 3000, 1215, 255},
    {"Label15", "QLabel", "U =", 240, 3960, 495, 255},
    {"Text23", "QLineEdit", "", 840, 3960, 1095, 270},
    {"Text24", "QLineEdit", "", 2040, 3960, 1095, 270},
    {"Text25", "QLineEdit", "", 3360, 3960, 975, 270},
};

// One full round of Tab. The focus test indexes it modulo 27, so the length and that number have
// to change together.
const char* const kTabCycle[] = {
    "Text1",  "Text2",  "Text3",  "Command1", "Text4",  "Text5",  "Command2", "Text6",  "Text7",
    "Text8",  "Text9",  "Text10", "Text11",   "Text12", "Text13", "Text14",   "Text15", "Text16",
    "Text17", "Text18", "Text19", "Text20",   "Text21", "Text22", "Text23",   "Text24", "Text25",
};

QString WidgetText(const QWidget* widget) {
  if (const auto* box = qobject_cast<const QLineEdit*>(widget)) return box->text();
  if (const auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
  if (const auto* button = qobject_cast<const QPushButton*>(widget)) return button->text();
  return {};
}

class Form1Test : public ::testing::Test {
 protected:
  void ShowForm() {
    form_.show();
    // Exposure comes first, then activation: QApplication::focusWidget() is null while none of the
    // program's windows is active.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form_));
    form_.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form_));
  }
  QWidget* Child(const char* name) { return form_.findChild<QWidget*>(QString::fromUtf8(name)); }
  // A mouse click rather than a direct call, so that the focus moves to Command1 too, which one
  // test relies on.
  void ClickCalculate() {
    QTest::mouseClick(static_cast<QPushButton*>(Child("Command1")), Qt::LeftButton);
  }
  Form1 form_;
};

TEST_F(Form1Test, HasEveryControlAtItsPlaceWithItsText) {
  EXPECT_EQ(form_.windowTitle(), Utf8("R等級、Ｉ等級計算"));
  EXPECT_EQ(form_.size(), QSize(5910 / 15, 5280 / 15));
  // A layout would move the controls whenever the window is resized.
  EXPECT_EQ(form_.layout(), nullptr);
  const QList<QWidget*> children = form_.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  // The loop below finds missing controls; this count finds extra ones.
  EXPECT_EQ(children.size(), 42);
  for (const ExpectedControl& expected : kExpectedControls) {
    SCOPED_TRACE(expected.name);
    const QWidget* widget = Child(expected.name);
    ASSERT_NE(widget, nullptr);
    EXPECT_STREQ(widget->metaObject()->className(), expected.kind);
    EXPECT_EQ(widget->geometry(), QRect(expected.left / 15, expected.top / 15, expected.width / 15,
                                        expected.height / 15));
    if (expected.text != nullptr) {
      EXPECT_EQ(WidgetText(widget), Utf8(expected.text));
    }
    EXPECT_TRUE(widget->isEnabled());
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
      EXPECT_EQ(label->textFormat(), Qt::PlainText);
      EXPECT_EQ(label->alignment(), Qt::AlignLeft | Qt::AlignTop);
      EXPECT_EQ(label->focusPolicy(), Qt::NoFocus);
    }
    if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
      EXPECT_FALSE(button->isDefault());
      EXPECT_FALSE(button->autoDefault());
      EXPECT_FALSE(button->text().contains(QLatin1Char('&')));
    }
  }
}

// Ties three numberings together: TextBox(n), the object name and field n of the store. Since a
// fresh store starts with the same texts as the form, later comparisons with an engine need to set
// only the changed inputs.
TEST_F(Form1Test, EachBoxIsItsFieldAndStartsWithTheTextOfTheFieldStore) {
  const MemoryFieldStore store;
  for (int field = 1; field <= kFieldCount; ++field) {
    SCOPED_TRACE(field);
    const QLineEdit* box = form_.TextBox(field);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->objectName(), QStringLiteral("Text%1").arg(field));
    EXPECT_EQ(box->text().toStdString(), store.GetText(field));
  }
}

TEST_F(Form1Test, ResizingMovesNothing) {
  ShowForm();
  const QRect before = Child("Text25")->geometry();
  // 200 by 150 leaves Text25, at x 224 and y 264, wholly outside the window; it still may not
  // move.
  form_.resize(200, 150);
  QTest::qWait(10);
  EXPECT_EQ(Child("Text25")->geometry(), before);
  form_.resize(800, 700);
  QTest::qWait(10);
  EXPECT_EQ(Child("Text25")->geometry(), before);
}

TEST_F(Form1Test, Label10ShowsTheRelationAndItsSourceOnTwoLines) {
  const auto* label = static_cast<QLabel*>(Child("Label10"));
  const QStringList lines = label->text().split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[0], Utf8("Ic = B - 2.36 * (B-V) "));
  // The citation may be cut to its year and journal part to fit the label's 353 pixels; the tool
  // tip has it whole in either case.
  EXPECT_TRUE(lines[1] ==
                  Utf8("Natali F., Natali G., Pompei E., Pedichini F., 1994, A&A 289, 756") ||
              lines[1] == Utf8("1994, A&A 289, 756"))
      << lines[1].toStdString();
  const QFontMetrics metrics(label->font());
  EXPECT_LE(metrics.horizontalAdvance(lines[1]), label->width());
  EXPECT_EQ(label->toolTip(),
            Utf8("Ic = B - 2.36 * (B-V) \nNatali F., Natali G., Pompei E., Pedichini F., 1994, "
                 "A&A 289, 756"));
}

TEST_F(Form1Test, EveryCaptionFitsItsBoxAndTheJapaneseHasGlyphs) {
  for (const ExpectedControl& expected : kExpectedControls) {
    SCOPED_TRACE(expected.name);
    const QWidget* widget = Child(expected.name);
    const QFontMetrics metrics(widget->font());
    int lines = 0;
    for (const QString& line : WidgetText(widget).split(QLatin1Char('\n'))) {
      ++lines;
      if (qobject_cast<const QLineEdit*>(widget) == nullptr) {
        EXPECT_LE(metrics.horizontalAdvance(line), widget->width()) << line.toStdString();
      }
    }
    // The first line counts its full height and each further one a line spacing. Label10 thus
    // needs one height plus one spacing within 25 pixels, the other labels one height within 17.
    EXPECT_LE(metrics.height() + (lines - 1) * metrics.lineSpacing(), widget->height());
  }
  // A number of seventeen characters keeps its full height in a text box and scrolls.
  auto* box = form_.TextBox(4);
  box->setText(QStringLiteral("10.30759999999999"));
  const QFontMetrics metrics(box->font());
  EXPECT_LE(metrics.height(), box->height() - 4);
  EXPECT_GE(metrics.averageCharWidth(), 4);

  // Where no font is found at all the toolkit draws every character as a box of one width:
  // Latin letters must not all measure the same, and each caption, Japanese and Latin, must
  // come out as real glyphs (not glyph 0) of a font that has them.
  EXPECT_LT(metrics.horizontalAdvance(QLatin1Char('i')),
            metrics.horizontalAdvance(QLatin1Char('W')));
  for (const char* caption :
       {"合成等級", "計算", "R等級、Ｉ等級計算", "Star 1", "Help", "R=V-0.5(B-V)"}) {
    SCOPED_TRACE(caption);
    const QString text = Utf8(caption);
    QTextLayout layout(text, form_.font());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    qsizetype glyphs = 0;
    for (const QGlyphRun& run : layout.glyphRuns()) {
      for (const quint32 glyph : run.glyphIndexes()) EXPECT_NE(glyph, 0u);
      glyphs += run.glyphIndexes().size();
    }
    // The space in "Star 1" counts on both sides. No caption has a character that takes two UTF-16
    // units, so text.size() is the number of characters.
    EXPECT_EQ(glyphs, text.size()) << "one glyph a character";
    for (const QChar character : text) {
      if (character.isSpace()) continue;
      bool drawn = false;
      for (const QGlyphRun& run : layout.glyphRuns()) {
        // Font fallback can split a caption into several runs, one for each font used; a character
        // counts as drawn when the font of at least one run has it.
        drawn = drawn || run.rawFont().supportsCharacter(character);
      }
      EXPECT_TRUE(drawn) << "no font has " << QString(character).toStdString();
    }
  }
}

TEST_F(Form1Test, TabVisitsTheCycleBothWaysAndLabelsNeverTakeFocus) {
  ShowForm();
  EXPECT_EQ(QApplication::focusWidget(), Child("Text1"));
  for (int press = 1; press <= 27; ++press) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), kTabCycle[press % 27])
        << "after " << press << " presses of Tab";
  }
  for (int press = 1; press <= 27; ++press) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    // From Text1 the first Shift+Tab wraps to index 26, Text25, and the 27th comes back to index
    // 0.
    EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), kTabCycle[(27 - press) % 27])
        << "after " << press << " presses of Shift+Tab";
  }
}

TEST_F(Form1Test, EnterAndEscapeInABoxPressNoButton) {
  ShowForm();
  QSignalSpy calculate(static_cast<QPushButton*>(Child("Command1")), &QPushButton::clicked);
  QSignalSpy help(static_cast<QPushButton*>(Child("Command2")), &QPushButton::clicked);
  for (const int field : {1, 2, 25}) {
    form_.TextBox(field)->setFocus();
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
      QTest::keyClick(form_.TextBox(field), key);
    }
  }
  EXPECT_EQ(calculate.count(), 0);
  EXPECT_EQ(help.count(), 0);
  // Calculate writes Star 1's R to Text4, so an empty Text4 confirms that no calculation ran.
  EXPECT_EQ(form_.TextBox(4)->text(), QString());
  EXPECT_TRUE(form_.isVisible());
}

// Star 1 enters V 10.5 and B-V 0.3, which gives B 10.8, R = 10.5 - (0.508 x 0.3 + 0.040) =
// 10.3076, I = 10.5 - (0.9912 x 0.3 + 0.051) = 10.15164 and, in Text15, Ic = 10.8 - 2.36 x 0.3 =
// 10.092. Star 2 enters V and B, so there B-V is the derived value.
TEST_F(Form1Test, CalculateFillsTheBoxesAsTheEngineDoes) {
  ShowForm();
  form_.TextBox(1)->setFocus();
  form_.TextBox(1)->selectAll();
  QTest::keyClicks(form_.TextBox(1), QStringLiteral("10.5"));
  form_.TextBox(3)->setText(QStringLiteral("0.3"));
  form_.TextBox(6)->setText(Utf8("１０"));  // typed with a Japanese input method
  form_.TextBox(7)->setText(QStringLiteral("9.8"));
  form_.TextBox(3)->setFocus();
  ClickCalculate();
  // The strings have to match digit by digit: 9.8 - 10 in doubles prints as -0.1999999999999993,
  // not -0.2. Text6 is an input and keeps its full-width digits, though they count as 10. Text11
  // joins the two V values: -2.5 x log10(10^-4.2 + 10^-4) is about 9.469.
  const struct {
    int field;
    const char* text;
  } expected[] = {
      {2, "10.8"},     {3, "0.3"},     {4, "10.3076"},
      {5, "10.15164"}, {6, "１０"},    {8, "-0.1999999999999993"},
      {11, "9.469"},   {15, "10.092"}, {23, "10.862"},
  };
  for (const auto& e : expected) {
    EXPECT_EQ(form_.TextBox(e.field)->text(), Utf8(e.text)) << "Text" << e.field;
  }
  // Writing a box leaves the focus where it was.
  EXPECT_EQ(QApplication::focusWidget(), Child("Command1"));

  // The boxes hold exactly what the engine gives for the same texts.
  MemoryFieldStore engine;
  engine.SetText(1, "10.5");
  engine.SetText(3, "0.3");
  engine.SetText(6, "１０");
  engine.SetText(7, "9.8");
  Calculate(engine);
  for (int field = 1; field <= kFieldCount; ++field) {
    EXPECT_EQ(form_.TextBox(field)->text().toStdString(), engine.GetText(field)) << field;
  }
}

// Every text the program writes into a box shows from its start, caret at the start, however
// long: the initial texts and each result of Calculate. What the user typed keeps its caret.
TEST_F(Form1Test, WrittenTextsShowTheirStartAndTypedTextsKeepTheirCaret) {
  ShowForm();
  for (int field = 1; field <= kFieldCount; ++field) {
    EXPECT_EQ(form_.TextBox(field)->cursorPosition(), 0) << "Text" << field << " at the start";
  }
  form_.TextBox(1)->setFocus();
  form_.TextBox(1)->selectAll();
  QTest::keyClicks(form_.TextBox(1), QStringLiteral("1.6"));
  form_.TextBox(3)->setFocus();
  form_.TextBox(3)->selectAll();
  QTest::keyClicks(form_.TextBox(3), QStringLiteral("0.05"));
  form_.TextBox(6)->setText(QStringLiteral("10"));
  form_.TextBox(7)->setText(QStringLiteral("9.8"));
  form_.TextBox(1)->setFocus();
  ClickCalculate();
  // Star 1's R and star 2's B-V are longer than their boxes.
  EXPECT_EQ(form_.TextBox(4)->text(), QStringLiteral("1.5346000000000002"));
  EXPECT_EQ(form_.TextBox(8)->text(), QStringLiteral("-0.1999999999999993"));
  // Text4 is 65 pixels wide. Only a wider text can scroll its start out of view, so this makes
  // sure that the caret checks below include such a case.
  EXPECT_GT(form_.TextBox(4)->fontMetrics().horizontalAdvance(form_.TextBox(4)->text()),
            form_.TextBox(4)->width());
  // Left out are 1, 3, 6 and 7, the boxes this test fills itself.
  for (const int field :
       {2, 4, 5, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25}) {
    EXPECT_EQ(form_.TextBox(field)->cursorPosition(), 0)
        << "Text" << field << " \"" << form_.TextBox(field)->text().toStdString() << "\"";
  }
  EXPECT_EQ(form_.TextBox(1)->cursorPosition(), 3);  // typed, not written by Calculate
  EXPECT_EQ(form_.TextBox(3)->cursorPosition(), 4);
  // Typing into a written box goes on as before: at the caret the user puts.
  form_.TextBox(4)->setFocus();
  // Goes to the end without selecting, so the 7 is added to the 18 characters instead of replacing
  // them, and the caret ends at 19.
  form_.TextBox(4)->end(false);
  QTest::keyClicks(form_.TextBox(4), QStringLiteral("7"));
  EXPECT_EQ(form_.TextBox(4)->text(), QStringLiteral("1.53460000000000027"));
  EXPECT_EQ(form_.TextBox(4)->cursorPosition(), 19);
}

// Cells copied from a spreadsheet come with their line ends; pasted into the boxes they read as
// the numbers they show.
TEST_F(Form1Test, PastedSpreadsheetCellsReadAsTheirNumbers) {
  ShowForm();
  const struct {
    int field;
    const char* pasted;
    const char* shown;
  } pastes[] = {{1, "10.5\r\n", "10.5"}, {3, "0.3\n", "0.3"}, {6, "\r\n9.8\r", "9.8"}};
  std::array<QLineEdit*, kFieldCount> boxes{};
  for (int field = 1; field <= kFieldCount; ++field) boxes[field - 1] = form_.TextBox(field);
  MemoryFieldStore engine;
  for (const auto& paste : pastes) {
    QApplication::clipboard()->setText(QString::fromUtf8(paste.pasted));
    // Pasting replaces the selection, so the start text 0 does not stay in front of the number.
    form_.TextBox(paste.field)->selectAll();
    form_.TextBox(paste.field)->paste();
    // Compared after trimming: what a box keeps of the line ends is left open, as long as the
    // calculation below reads the number.
    EXPECT_EQ(form_.TextBox(paste.field)->text().trimmed(), QString::fromUtf8(paste.shown));
    engine.SetText(paste.field, paste.shown);
  }
  LineEditFieldStore window(boxes);
  // Runs the engine on the boxes directly. After a click, a failure would open a modal message box
  // and wait there instead of reaching the test as an exception.
  ASSERT_NO_THROW(Calculate(window));
  Calculate(engine);
  // The pasted boxes 1, 3 and 6 are not compared, as they may still hold white space that the
  // engine's texts lack.
  for (const int field : {2, 4, 5, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 25}) {
    EXPECT_EQ(form_.TextBox(field)->text().toStdString(), engine.GetText(field)) << field;
  }
}

TEST_F(Form1Test, BoxesHaveNoLengthLimitAndSayWhatTheyHold) {
  // QLineEdit stops at 32767 characters by default, so 100000 fit only if the form raises that
  // limit.
  const QString long_text(100000, QLatin1Char('7'));
  form_.TextBox(9)->setText(long_text);
  EXPECT_EQ(form_.TextBox(9)->text().size(), long_text.size());
  EXPECT_EQ(form_.TextBox(1)->accessibleName(), QStringLiteral("Star 1 V"));
  EXPECT_EQ(form_.TextBox(13)->accessibleName(), Utf8("合成等級 R"));
  EXPECT_EQ(form_.TextBox(16)->accessibleName(), QStringLiteral("Star 2 Ic (2.36)"));
  for (int field = 1; field <= kFieldCount; ++field) {
    EXPECT_FALSE(form_.TextBox(field)->accessibleName().isEmpty());
    EXPECT_EQ(form_.TextBox(field)->toolTip(), form_.TextBox(field)->accessibleName());
  }
}

TEST_F(Form1Test, DrawsTheSixRulesInTheTextColour) {
  form_.setPalette(QPalette(Qt::white));  // a light window with dark text
  const QImage image = form_.grab().toImage();
  const QColor ink = form_.palette().color(QPalette::WindowText);
  // The rules lie in rows 112, 184, 256 and 288. They end at 5760 twips, column 384, so column 380
  // is ink and 390 is not. Form pixels serve as image pixels, which holds at a device pixel ratio
  // of 1.
  for (const int y : {1680 / 15, 2760 / 15, 3840 / 15, 4320 / 15}) {
    EXPECT_EQ(image.pixelColor(130 / 15, y), ink) << "rule at y " << y;
    EXPECT_EQ(image.pixelColor(5700 / 15, y), ink) << "rule at y " << y;
    EXPECT_NE(image.pixelColor(5850 / 15, y), ink) << "rule at y " << y << " ends at 5760";
  }
  EXPECT_EQ(image.pixelColor(0, 0), ink);
  EXPECT_EQ(image.pixelColor(5600 / 15, 0), ink);
  EXPECT_NE(image.pixelColor(5800 / 15, 0), ink);
}

// Lets Form_Load run without looking at the real marker or ending the test process: the marker
// path leads into a folder made for the test, and the program's end only adds to ends_. Both have
// to be set before Form_Load is called.
class FormLoadTest : public Form1Test {
 protected:
  void SetUp() override {
    folder_ = test_support::CreateTestFolder("rimag-form-load");
    form_.SetMarkerPath(folder_ / "ms_dos.txt");
    form_.SetProgramEnd([this] { ++ends_; });
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::filesystem::path folder_;
  int ends_ = 0;
};

TEST_F(FormLoadTest, CentresTheWindowOnTheScreen) {
  form_.Form_Load();
  EXPECT_EQ(ends_, 0);
  const QRect screen = form_.screen()->geometry();
  const QRect frame = form_.frameGeometry();
  // Compares the gap on the left with the gap on the right. An odd remainder cannot be halved: a
  // frame of 394 pixels on a screen of 801 leaves 407, that is 203 and 204, so a difference of 1
  // is accepted.
  EXPECT_LE(std::abs((frame.left() - screen.left()) - (screen.right() - frame.right())), 1);
  EXPECT_LE(std::abs((frame.top() - screen.top()) - (screen.bottom() - frame.bottom())), 1);
}

// The frame that is drawn, once the window is shown, is the one the centring counted on. Under
// Windows' own window system (run so under Wine) the frame comes from the window style and is
// larger than the client area; offscreen nothing frames the window.
TEST_F(FormLoadTest, TheFrameOfTheShownWindowIsCentred) {
  // Form_Load runs while the window is still hidden, so the centring has to allow for a frame that
  // is not there yet.
  form_.Form_Load();
  form_.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form_));
  const QRect screen = form_.screen()->geometry();
  const QRect frame = form_.frameGeometry();
  EXPECT_LE(std::abs((frame.left() - screen.left()) - (screen.right() - frame.right())), 1);
  EXPECT_LE(std::abs((frame.top() - screen.top()) - (screen.bottom() - frame.bottom())), 1);
  if (QGuiApplication::platformName() == QLatin1String("windows")) {
    EXPECT_GT(frame.height(), form_.height()) << "no caption around the window";
  }
}

// One form goes through all the cases, so ends_ adds up: it stays 0 for the paths that do not
// count and reaches 1 with the regular file. Each rejected marker is removed to free its name for
// the next case.
TEST_F(FormLoadTest, EndsTheProgramOnlyForAnOrdinaryMarkerFile) {
  const std::filesystem::path marker = folder_ / "ms_dos.txt";
  std::filesystem::create_directory(marker);
  form_.Form_Load();
  EXPECT_EQ(ends_, 0) << "a directory does not count";
  std::filesystem::remove(marker);

#ifndef _WIN32
  // MinGW's std::filesystem makes no symbolic links on Windows; there the marker's attributes
  // are what counts, tested with the marker check and the real program.
  std::filesystem::create_symlink(folder_, marker);
  form_.Form_Load();
  EXPECT_EQ(ends_, 0) << "a link to a directory does not count";
  std::filesystem::remove(marker);
#endif

  std::ofstream(marker).close();
  form_.Form_Load();
  EXPECT_EQ(ends_, 1) << "an empty regular file counts";
  // The test never shows the form, so this checks that Form_Load does not leave it visible.
  EXPECT_FALSE(form_.isVisible());
}

}  // namespace
}  // namespace rimag::ui
