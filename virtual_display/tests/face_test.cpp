// SPDX-License-Identifier: MIT
// The face draws what the state holds: lit dots in the font colour, the
// background colour, the layout's proportions, the dot patterns.
#include <QImage>

#include <gtest/gtest.h>

#include "display_face.h"
#include "dot_font.h"
#include "main_window.h"
#include "test_bytes.h"

namespace vdisplay::test {
namespace {

QImage FaceAfter(MainWindow& window, const std::vector<uint8_t>& bytes) {
  window.Receive(bytes);
  window.Face().resize(1000, 400);
  return window.Face().grab().toImage();
}

// Bright pixels of about the hue of the given colour.
int PixelsOfHue(const QImage& image, QColor colour) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      QColor c = image.pixelColor(x, y);
      int hue_distance = std::abs(c.hsvHue() - colour.hsvHue());
      if (c.hsvHue() >= 0 && std::min(hue_distance, 360 - hue_distance) < 12 &&
          c.hsvSaturation() > 100 && c.value() > 100)
        ++count;
    }
  return count;
}

TEST(Face, LitDotsTakeTheFontColourAndThePanelTheBackground) {
  MainWindow window(nullptr, QString());
  const QColor red(255, 60, 40), blue(70, 120, 255);
  QImage before = FaceAfter(window, Text("HHHHHHHH"));
  EXPECT_EQ(PixelsOfHue(before, red), 0);
  QImage red_text = FaceAfter(window, Hex("02 34 70 31"));
  EXPECT_GT(PixelsOfHue(red_text, red), 200);
  QImage blue_back = FaceAfter(window, Hex("02 34 71 36"));
  EXPECT_GT(PixelsOfHue(blue_back, blue), 20000);
}

TEST(Face, LayoutChangesTheFacesProportions) {
  MainWindow window(nullptr, QString());
  QSize wide = window.Face().sizeHint();
  window.Receive(Hex("02 34 67 00 02 34 61 12 02 34 62 30 02 34 63 32"));
  QSize tall = window.Face().sizeHint();
  EXPECT_GT(double(tall.height()) / tall.width(), 1.5 * double(wide.height()) / wide.width());
}

TEST(Face, DotPatternsHaveInkWhereTheCharacterHas) {
  DotFont font;
  auto dots = [](const DotFont::Pattern& p) {
    int n = 0;
    for (uint8_t row : p) n += __builtin_popcount(row);
    return n;
  };
  EXPECT_EQ(dots(font.PatternFor(U' ')), 0);
  for (char32_t ch : {U'A', U'g', U'8', U'Ç', U'Ж', U'€', U'╒'})
    EXPECT_GT(dots(font.PatternFor(ch)), 4);
  EXPECT_NE(font.PatternFor(U'A'), font.PatternFor(U'B'));
  // 'g' reaches below the base line, into the last two rows.
  EXPECT_NE(font.PatternFor(U'g')[7] | font.PatternFor(U'g')[8], 0);
}

}  // namespace
}  // namespace vdisplay::test
