#pragma once
// Pixel memory for page pictures, kept for the next rendering. A fresh
// 12 MB picture costs more in first-touch page faults than drawing the page
// does, and the editor renders pictures of the same few sizes again and again.
#include <QImage>
#include <cstddef>
#include <cstdint>

namespace plumwick {

// An image whose pixel memory returns to the pool when its last copy goes.
// Null when the memory cannot be had. The pixels are not cleared. The format
// must have 4 bytes a pixel.
QImage pooledImage(int width, int height, QImage::Format format = QImage::Format_ARGB32_Premultiplied);

// Pixels of 3 bytes (red, green, blue) widened to opaque 32-bit pixels
// (QImage::Format_RGB32). `out` may start anywhere.
void rgbToRgb32(const unsigned char* rgb, std::uint32_t* out, std::size_t pixels);

// How many buffers and bytes the pool keeps now (for tests).
struct RenderBufferStats {
  int buffers = 0;
  std::size_t bytes = 0;
};
RenderBufferStats renderBufferStats();

}  // namespace plumwick
