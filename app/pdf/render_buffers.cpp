#include "app/pdf/render_buffers.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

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

#if defined(__x86_64__) || defined(__i386__)
// Four pixels at a time: 12 of 16 bytes read are shuffled into place and
// the alpha byte is set.
__attribute__((target("ssse3"))) std::size_t widenSsse3(const unsigned char* rgb, std::uint32_t* out,
                                                        std::size_t pixels) {
  const __m128i order = _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
  const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
  std::size_t i = 0;
  // A 16-byte load past the 12 bytes used must stay inside the input.
  for (; i + 6 <= pixels; i += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rgb + 3 * i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_or_si128(_mm_shuffle_epi8(v, order), opaque));
  }
  return i;
}

// Eight pixels at a time, as widenSsse3 does in each half.
__attribute__((target("avx2"))) std::size_t widenAvx2(const unsigned char* rgb, std::uint32_t* out,
                                                      std::size_t pixels) {
  const __m256i order = _mm256_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1, 2, 1, 0, -1, 5, 4, 3, -1,
                                         8, 7, 6, -1, 11, 10, 9, -1);
  const __m256i opaque = _mm256_set1_epi32(int(0xFF000000u));
  std::size_t i = 0;
  // The upper half's 16-byte load starts 12 bytes on and must stay inside.
  for (; i + 10 <= pixels; i += 8) {
    const __m256i v = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(rgb + 3 * i + 12),
                                          reinterpret_cast<const __m128i*>(rgb + 3 * i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_or_si256(_mm256_shuffle_epi8(v, order), opaque));
  }
  return i;
}
#endif

}  // namespace

void rgbToRgb32(const unsigned char* rgb, std::uint32_t* out, std::size_t pixels) {
  std::size_t i = 0;
#if defined(__x86_64__) || defined(__i386__)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  static const bool ssse3 = __builtin_cpu_supports("ssse3");
  if (avx2) i = widenAvx2(rgb, out, pixels);
  if (ssse3) i += widenSsse3(rgb + 3 * i, out + i, pixels - i);
#endif
  for (; i < pixels; ++i)
    out[i] = 0xFF000000u | std::uint32_t(rgb[3 * i]) << 16 | std::uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
}

QImage pooledImage(int width, int height, QImage::Format format) {
  if (width <= 0 || height <= 0) return QImage();
  const std::size_t size = std::size_t(width) * std::size_t(height) * 4;
  unsigned char* data = take(size);
  if (!data) return QImage();
  auto* buffer = new Buffer{data, size};
  return QImage(data, width, height, width * 4, format, giveBack, buffer);
}

RenderBufferStats renderBufferStats() {
  Pool& p = pool();
  std::lock_guard guard(p.lock);
  return {int(p.free.size()), p.bytes};
}

}  // namespace plumwick
