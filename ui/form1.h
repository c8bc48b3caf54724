// The main window: 25 text boxes, 15 labels, the Calculate and Help buttons and six rules, at
// fixed places. It only moves text between its boxes and the calculation.
#pragma once

#include <QWidget>
#include <array>
#include <filesystem>
#include <functional>
#include <memory>

#include "calc/field_store.h"

class QLineEdit;
class QPushButton;

namespace rimag::ui {

class LineEditFieldStore;

class Form1 final : public QWidget {
  Q_OBJECT

 public:
  explicit Form1(QWidget* parent = nullptr);
  ~Form1() override;

  // Runs once before the window is first shown: centres the window on the screen, then ends
  // the program if the marker file exists.
  void Form_Load();

  // The Calculate button: runs Calculate over the window's text boxes.
  void Command1_Click();

  // The Help button: shows the instruction and the R and I relations.
  void Command2_Click();

  QLineEdit* TextBox(int field) const;

  // For tests: where the marker is looked for, and what ending the program does.
  void SetMarkerPath(std::filesystem::path path);
  void SetProgramEnd(std::function<void()> end_program);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void CentreOnScreen();

  std::array<QLineEdit*, kFieldCount> text_boxes_{};
  std::unique_ptr<LineEditFieldStore> fields_;
  std::filesystem::path marker_path_;
  std::function<void()> end_program_;
};

}  // namespace rimag::ui
