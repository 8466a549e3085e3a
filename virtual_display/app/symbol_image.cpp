// SPDX-License-Identifier: MIT
#include "symbol_image.h"

#include <zint.h>

#include <cstring>
#include <memory>

namespace vdisplay {
namespace {

// Encodes a symbol with libzint into its RGB bitmap and copies that into a QImage, so the image
// outlives the zint_symbol, which the deleter frees on every return path.
struct ZintDeleter {
  void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};

// Bar codes get bars this many modules high.
constexpr float kBarHeight = 40.0f;

QImage ToImage(const zint_symbol& s) {
  QImage image(s.bitmap_width, s.bitmap_height, QImage::Format_RGB888);
  // Copied row by row because QImage pads its lines to four bytes: 25 pixels take 75 bytes in
  // zint's bitmap but 76 here.
  for (int y = 0; y < s.bitmap_height; ++y)
    std::memcpy(image.scanLine(y), s.bitmap + static_cast<size_t>(y) * s.bitmap_width * 3,
                static_cast<size_t>(s.bitmap_width) * 3);
  return image;
}

}  // namespace

SymbolImage RenderSymbol(const Symbol& symbol) {
  if (symbol.kind == SymbolKind::kNone || symbol.data.empty()) return {};
  std::unique_ptr<zint_symbol, ZintDeleter> s(ZBarcode_Create());
  if (!s) return {{}, "zint: out of memory"};
  bool qr = symbol.kind == SymbolKind::kQrCode;
  s->symbology = qr ? BARCODE_QRCODE : BARCODE_CODE128;
  s->input_mode = DATA_MODE;
  s->scale = 0.5f;  // one pixel per module
  s->show_hrt = 0;
  if (!qr) s->height = kBarHeight;
  int result = ZBarcode_Encode_and_Buffer(s.get(), symbol.data.data(),
                                          static_cast<int>(symbol.data.size()), 0);
  // Lower non-zero results are warnings, and the symbol is still drawn.
  if (result >= ZINT_ERROR) return {{}, QString::fromUtf8(s->errtxt)};
  return {ToImage(*s), {}};
}

}  // namespace vdisplay
