#include "ui/form1.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <utility>

#include "calc/calculate.h"
#include "calc/field_names.h"
#include "ui/failure_handling.h"
#include "ui/form1_layout.h"
#include "ui/form_font.h"
#include "ui/frame_extents.h"
#include "ui/help_message.h"
#include "ui/line_edit_field_store.h"
#include "ui/marker_file.h"
#include "ui/twips.h"
#include "ui/utf8_text.h"
#include "ui/window_centring.h"

namespace rimag::ui {

namespace {

QRect PixelRect(const ControlSpec& control) {
  return QRect(TwipsToPixels(control.left), TwipsToPixels(control.top),
               TwipsToPixels(control.width), TwipsToPixels(control.height));
}

// "Star 1 V", "合成等級 R", "Star 2 Ic (2.36)": what a screen reader says for a box.
QString DescribeBox(int field) {
  const FieldDescription description = DescribeField(field);
  return FromUtf8(description.column) + QLatin1Char(' ') + FromUtf8(description.row);
}

}  // namespace

Form1::Form1(QWidget* parent)
    : QWidget(parent), marker_path_(DefaultMarkerPath()), end_program_([] { std::_Exit(0); }) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(FromUtf8(kWindowCaption));
  resize(TwipsToPixels(kClientWidthTwips), TwipsToPixels(kClientHeightTwips));
  setFont(FitFormFont(QApplication::font(this), *style()));

  QWidget* previous_in_tab_order = nullptr;
  for (const ControlSpec& control : kForm1Controls) {
    QWidget* widget = nullptr;
    const QString caption = FromUtf8(control.caption);
    switch (control.kind) {
      case ControlKind::kTextBox: {
        auto* box = new QLineEdit(caption, this);
        box->setMaxLength(std::numeric_limits<int>::max());  // no length limit
        box->setCursorPosition(0);  // its start shows, as of every text the program writes
        RequireFieldNumber(control.field);
        box->setAccessibleName(DescribeBox(control.field));
        box->setToolTip(DescribeBox(control.field));
        text_boxes_[control.field - 1] = box;
        widget = box;
        break;
      }
      case ControlKind::kLabel: {
        auto* label = new QLabel(this);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        if (control.role == ControlRole::kReferenceCaption) {
          label->setText(FromUtf8(kLabel10FirstLine) + QLatin1Char('\n') +
                         Label10SecondLine(font()));
          label->setToolTip(
              FromUtf8(kLabel10Caption).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        } else {
          label->setText(caption);
        }
        widget = label;
        break;
      }
      case ControlKind::kPushButton: {
        auto* button = new QPushButton(caption, this);
        button->setAutoDefault(false);
        button->setDefault(false);
        button->setFocusPolicy(Qt::StrongFocus);
        if (control.role == ControlRole::kCalculateButton) {
          connect(button, &QPushButton::clicked, this,
                  [this] { RunHandler(this, [this] { Command1_Click(); }); });
        } else if (control.role == ControlRole::kHelpButton) {
          connect(button, &QPushButton::clicked, this,
                  [this] { RunHandler(this, [this] { Command2_Click(); }); });
        }
        widget = button;
        break;
      }
    }
    widget->setObjectName(FromUtf8(control.name));
    widget->setGeometry(PixelRect(control));
    if (widget->focusPolicy() != Qt::NoFocus) {
      if (previous_in_tab_order != nullptr) setTabOrder(previous_in_tab_order, widget);
      previous_in_tab_order = widget;
    }
  }
  fields_ = std::make_unique<LineEditFieldStore>(text_boxes_);
  text_boxes_[0]->setFocus();
}

Form1::~Form1() = default;

void Form1::Form_Load() {
  CentreOnScreen();
  if (MarkerFileCounts(marker_path_)) end_program_();
}

void Form1::CentreOnScreen() {
  const QScreen* screen =
      this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
  const QRect screen_area = screen != nullptr ? screen->geometry() : QRect();
  // The outer size is the client area with the frame that will be drawn around it. Where
  // nobody can tell (under X11: no window manager, one without the request, or no answer in
  // time, or an answer no frame on this screen can have) it is the toolkit's frame geometry
  // before the first show: the client area alone, which is the whole window when nothing
  // frames it.
  std::optional<QMargins> extents = FrameExtentsBeforeFirstShow(*this);
  if (extents &&
      !FrameFitsOnScreen({extents->left(), extents->top(), extents->right(), extents->bottom()},
                         screen_area.width(), screen_area.height())) {
    extents.reset();
  }
  const QSize outer = extents ? size().grownBy(*extents) : frameGeometry().size();
  const WindowPosition position =
      CentredPosition(static_cast<float>(PixelsToTwips(outer.width())),
                      static_cast<float>(PixelsToTwips(outer.height())),
                      static_cast<float>(PixelsToTwips(screen_area.width())),
                      static_cast<float>(PixelsToTwips(screen_area.height())));
  // The toolkit places windows in whole logical pixels; twips are kept until this point.
  const QPoint frame_top_left(
      screen_area.x() + static_cast<int>(std::lround(position.left / kTwipsPerPixel)),
      screen_area.y() + static_cast<int>(std::lround(position.top / kTwipsPerPixel)));
  if (extents) {
    // The frame was asked of the native window, so that exists now, and the toolkit places an
    // existing window by its client area: that goes inside the frame's edges, and the frame is
    // put around it where it is, at the first show.
    setGeometry(QRect(frame_top_left + QPoint(extents->left(), extents->top()), size()));
  } else {
    // Before the native window exists the toolkit takes this as the frame's place. (After a
    // request that went unanswered it exists, and the client area goes there: the frame, if
    // any, is not known.)
    move(frame_top_left);
  }
}

void Form1::Command1_Click() {
  Calculate(*fields_);
}

void Form1::Command2_Click() {
  ShowHelpMessage(this, BuildHelpMessage());
}

QLineEdit* Form1::TextBox(int field) const {
  RequireFieldNumber(field);
  return text_boxes_[field - 1];
}

void Form1::SetMarkerPath(std::filesystem::path path) {
  marker_path_ = std::move(path);
}

void Form1::SetProgramEnd(std::function<void()> end_program) {
  end_program_ = std::move(end_program);
}

void Form1::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setPen(QPen(palette().color(QPalette::WindowText), 0));  // thin: one device pixel
  for (const LineSpec& line : kForm1Lines) {
    painter.drawLine(TwipsToPixels(line.x1), TwipsToPixels(line.y1), TwipsToPixels(line.x2),
                     TwipsToPixels(line.y2));
  }
}

}  // namespace rimag::ui
