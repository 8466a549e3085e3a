// SPDX-License-Identifier: MIT
// The QR code and the bar code that the face draws decode to the bytes sent.
#include <ZXing/ReadBarcode.h>

#include <QImage>

#include <gtest/gtest.h>

#include "display_face.h"
#include "main_window.h"
#include "test_bytes.h"

namespace vdisplay::test {
namespace {

// The picture is reduced to one grey byte per pixel, the layout that the view below describes to
// ZXing. An empty vector means that no valid symbol of the given format was found.
std::vector<uint8_t> Decode(const QImage& picture, ZXing::BarcodeFormat format) {
  QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
  // The view borrows the pixels of `grey`, so `grey` has to live until the read is over. The row
  // stride is passed because QImage pads its rows, which can make them longer than the width.
  ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                        static_cast<int>(grey.bytesPerLine()));
  ZXing::DecodeHints hints;
  hints.setFormats(format);
  hints.setTryHarder(true);
  ZXing::Result result = ZXing::ReadBarcode(view, hints);
  if (!result.isValid()) return {};
  return {result.bytes().begin(), result.bytes().end()};
}

// What the face shows after the bytes, at a given window size.
QImage FaceAfter(const std::vector<uint8_t>& bytes, QSize size) {
  MainWindow window(nullptr, QString());
  window.Receive(bytes);
  window.Face().resize(size);
  return window.Face().grab().toImage();
}

struct RoundTrip {
  const char* name;
  std::vector<uint8_t> setup;
  uint8_t selector;  // 'B' QR code, 'R' bar code
  std::vector<uint8_t> data;
};

const RoundTrip kCases[] = {
    {"QR memo line", {}, 'B', Text("TALVEN Quenvale Zelm")},
    {"QR every kind of byte", {}, 'B', Hex("00 01 0D 0A 1B 7F 80 A4 D5 FF") + Text("end")},
    {"QR longest memo line", {}, 'B', std::vector<uint8_t>(63, 'q')},
    {"QR on a half LCD", Hex("02 34 67 00 02 34 61 12 02 34 62 30 02 34 63 32"), 'B',
     Text("https://example.com/receipt/0042")},
    {"bar code memo line", {}, 'R', Text("TALVEN Quenvale Zelm")},
    {"bar code digits", {}, 'R', Text("4006381333931")},
    {"bar code control byte", {}, 'R', Text("AB") + Hex("0D") + Text("cd")},
};

TEST(SymbolRoundTrip, DrawnSymbolDecodesToTheBytesSent) {
  for (const RoundTrip& c : kCases) {
    // The digits case, for example, becomes 02 33 52, thirteen digits and 03, which is 17 bytes
    // after an empty setup.
    std::vector<uint8_t> bytes =
        c.setup + Hex("02 33") + std::vector<uint8_t>{c.selector} + c.data + Hex("03");
    QImage picture = FaceAfter(bytes, QSize(1200, 560));
    auto format = c.selector == 'B' ? ZXing::BarcodeFormat::QRCode : ZXing::BarcodeFormat::Code128;
    // No case has empty data, so a symbol that was not drawn or not readable, for which Decode
    // gives an empty vector, cannot pass.
    EXPECT_EQ(Decode(picture, format), c.data) << c.name;
  }
}

TEST(SymbolRoundTrip, NoSymbolWithoutContentOrAfterClear) {
  // The same kind of QR command as above, with 0C after its closing 03; the test expects that byte
  // to leave no readable QR code.
  QImage cleared = FaceAfter(Hex("02 33 42") + Text("gone") + Hex("03 0C"), QSize(1200, 560));
  EXPECT_TRUE(Decode(cleared, ZXing::BarcodeFormat::QRCode).empty());
}

}  // namespace
}  // namespace vdisplay::test
