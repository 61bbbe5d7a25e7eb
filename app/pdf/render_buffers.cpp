#include "app/pdf/render_buffers.h"

#include <cstdlib>
#include <mutex>
#include <vector>

namespace plumwick {
namespace {

// Enough for the pictures and tiles around the view; beyond it memory goes
// back to the system.
constexpr int maxBuffers = 8;
constexpr std::size_t maxBytes = std::size_t(320) << 20;

struct Buffer {
  unsigned char* data = nullptr;
  std::size_t size = 0;
};

struct Pool {
  std::mutex lock;
  std::vector<Buffer> free;
  std::size_t bytes = 0;
};

Pool& pool() {
  static auto* p = new Pool;  // outlives every image, even at exit
  return *p;
}

unsigned char* take(std::size_t size) {
  Pool& p = pool();
  {
    std::lock_guard guard(p.lock);
    for (auto it = p.free.begin(); it != p.free.end(); ++it) {
      if (it->size == size) {
        unsigned char* data = it->data;
        p.bytes -= it->size;
        p.free.erase(it);
        return data;
      }
    }
  }
  return static_cast<unsigned char*>(std::malloc(size));
}

void giveBack(void* info) {
  auto* buffer = static_cast<Buffer*>(info);
  Pool& p = pool();
  {
    std::lock_guard guard(p.lock);
    if (buffer->size <= maxBytes) {
      // The oldest buffers make room for the newest size.
      while (!p.free.empty() && (int(p.free.size()) >= maxBuffers || p.bytes + buffer->size > maxBytes)) {
        std::free(p.free.front().data);
        p.bytes -= p.free.front().size;
        p.free.erase(p.free.begin());
      }
      p.free.push_back(*buffer);
      p.bytes += buffer->size;
      delete buffer;
      return;
    }
  }
  std::free(buffer->data);
  delete buffer;
}

}  // namespace

QImage pooledImage(int width, int height) {
  if (width <= 0 || height <= 0) return QImage();
  const std::size_t size = std::size_t(width) * std::size_t(height) * 4;
  unsigned char* data = take(size);
  if (!data) return QImage();
  auto* buffer = new Buffer{data, size};
  return QImage(data, width, height, width * 4, QImage::Format_ARGB32_Premultiplied, giveBack, buffer);
}

RenderBufferStats renderBufferStats() {
  Pool& p = pool();
  std::lock_guard guard(p.lock);
  return {int(p.free.size()), p.bytes};
}

}  // namespace plumwick
