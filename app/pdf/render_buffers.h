#pragma once
// Pixel memory for page pictures, kept for the next rendering. A fresh
// 12 MB picture costs more in first-touch page faults than drawing the page
// does, and the editor renders pictures of the same few sizes again and again.
#include <QImage>
#include <cstddef>

namespace plumwick {

// An image whose pixel memory returns to the pool when its last copy goes.
// Null when the memory cannot be had. The pixels are not cleared.
QImage pooledImage(int width, int height);

// How many buffers and bytes the pool keeps now (for tests).
struct RenderBufferStats {
  int buffers = 0;
  std::size_t bytes = 0;
};
RenderBufferStats renderBufferStats();

}  // namespace plumwick
