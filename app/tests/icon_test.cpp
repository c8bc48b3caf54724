#include <gtest/gtest.h>

#include <QColor>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "app/icon_image.h"

namespace {

std::string ReadBytes(const char* path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(Icon, TheCommittedFileIsWhatTheGeneratorWrites) {
  const std::string committed = ReadBytes(RIMAG_COMMITTED_ICON);
  ASSERT_FALSE(committed.empty());
  EXPECT_EQ(committed, ReadBytes(RIMAG_GENERATED_ICON));
  // One 32 x 32 image of 16 colours at 4 bits a pixel.
  EXPECT_EQ(committed.substr(0, 6), std::string("\0\0\1\0\1\0", 6));
  EXPECT_EQ(static_cast<unsigned char>(committed[6]), 32);
  EXPECT_EQ(static_cast<unsigned char>(committed[8]), 16);
  EXPECT_EQ(static_cast<unsigned char>(committed[12]), 4);
}

TEST(Icon, DecodesToThreeSquaresOnATransparentGround) {
  for (const char* path : {RIMAG_COMMITTED_ICON, RIMAG_GENERATED_PNG}) {
    SCOPED_TRACE(path);
    QImage image(QString::fromUtf8(path));
    ASSERT_FALSE(image.isNull()) << "Qt cannot read it";
    EXPECT_EQ(image.size(), QSize(32, 32));
    image = image.convertToFormat(QImage::Format_ARGB32);
    const struct {
      int x, y;
      QColor colour;
    } samples[] = {
        {4, 12, QColor(0x00, 0x00, 0xFF)},   // inside the blue square, off the diagonal
        {12, 20, QColor(0x00, 0xFF, 0x00)},  // green
        {24, 18, QColor(0xFF, 0x00, 0x00)},  // red
        {1, 1, QColor(0xFF, 0xFF, 0xFF)},    // the blue square's white border
        {4, 4, QColor(0xFF, 0xFF, 0xFF)},    // a dot of the diagonal over blue is white
        {12, 12, QColor(0x00, 0x00, 0x00)},  // and black over green
        {26, 26, QColor(0x00, 0x00, 0x00)},  // and over red
    };
    for (const auto& sample : samples) {
      EXPECT_EQ(image.pixelColor(sample.x, sample.y), sample.colour)
          << sample.x << ", " << sample.y;
    }
    for (const QPoint corner : {QPoint(31, 0), QPoint(0, 31), QPoint(0, 0), QPoint(31, 31)}) {
      EXPECT_EQ(qAlpha(image.pixel(corner)), 0) << corner.x() << ", " << corner.y();
    }
  }
}

// Same size, same format, same bytes: QImage's own comparison would let two formats that show
// alike pass.
void ExpectSameImage(const QImage& expected, const QImage& actual) {
  ASSERT_EQ(actual.size(), expected.size());
  ASSERT_EQ(actual.format(), expected.format());
  for (int y = 0; y < expected.height(); ++y) {
    EXPECT_EQ(std::memcmp(actual.constScanLine(y), expected.constScanLine(y),
                          static_cast<std::size_t>(expected.width()) * 4),
              0)
        << "row " << y;
  }
}

TEST(Icon, TheWindowIconBuiltFromThePixelTableIsTheDecodedFile) {
  const QString file = QString::fromUtf8(RIMAG_COMMITTED_ICON);
  ExpectSameImage(QImage(file), rimag::app::IconImage());

  // What the window system gets: the icon's sizes and, at each, its pixmap.
  int argc = 1;
  char name[] = "rimag_icon_tests";
  char* argv[] = {name, nullptr};
  const QGuiApplication application(argc, argv);
  const QIcon decoded(file);
  const QIcon built = rimag::app::WindowIcon();
  ASSERT_FALSE(decoded.availableSizes().isEmpty());
  EXPECT_EQ(built.availableSizes(), decoded.availableSizes());
  for (const QSize size : decoded.availableSizes() + QList<QSize>{{16, 16}, {48, 48}}) {
    SCOPED_TRACE(testing::Message() << size.width() << " x " << size.height());
    ExpectSameImage(decoded.pixmap(size).toImage(), built.pixmap(size).toImage());
  }
}

}  // namespace
