#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <fstream>
#include <iterator>
#include <string>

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

}  // namespace
