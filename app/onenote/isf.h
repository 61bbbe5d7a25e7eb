#pragma once
// A decoder of the Ink Serialized Format, the binary ink of OneNote drawings.
// It reads what a note needs (points, pressure, colour, width, marker ink) and
// skips everything else by size. The bytes come from outside: counts are
// bounded by the bytes left, numbers wider than 64 bits fail, and sums wrap.
#include <QByteArray>
#include <QByteArrayView>
#include <QRectF>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

namespace plumwick {

// One decoded stroke, coordinates in HIMETRIC (1/100 mm).
struct IsfStroke {
  std::vector<double> xs;
  std::vector<double> ys;
  std::optional<std::vector<double>> pressures;  // 0..1 per point
  std::uint32_t color = 0;                       // 0xRRGGBB
  double width = 53;
  bool highlighter = false;  // translucent marker ink
};

// Text form "ISF: " + message.
class IsfError : public std::runtime_error {
 public:
  explicit IsfError(const QString& message)
      : std::runtime_error(("ISF: " + message).toStdString()), messageValue(message) {}
  const QString& message() const { return messageValue; }

 private:
  QString messageValue;
};

namespace detail {

// A stroke descriptor: which packet properties a stroke carries.
struct Desc {
  bool noX = false;
  bool noY = false;
  std::vector<std::uint64_t> tags;
};

// A drawing attribute set.
struct Da {
  std::uint32_t color = 0;
  double width = 53;
  double height = 53;
  bool highlighter = false;
};

// m11, m12, m21, m22, dx, dy.
using IsfTransform = std::array<double, 6>;

// The reader of one stream, used once; it reads the bytes in place, so they
// must outlive it.
class Isf {
 public:
  explicit Isf(QByteArrayView bytes) : data(bytes) {}
  // The strokes in stream order; throws IsfError.
  std::vector<IsfStroke> read();

  // The steps, open for tests of the byte-level forms.
  std::uint64_t mb();
  std::uint64_t peekMb();
  std::int64_t signedMb();
  float f32();
  void skip(std::uint64_t n);
  qsizetype position() const { return pos; }

 private:
  void property(std::uint64_t tag);
  void metrics(qsizetype end);
  IsfTransform transform(std::uint64_t tag);
  IsfTransform transformOf(std::uint64_t tag);
  Desc desc(qsizetype end);
  Da drawAttrs(qsizetype end);
  std::optional<IsfStroke> stroke(qsizetype end, const Desc& d, const Da& a, const IsfTransform* t);
  void packets(std::uint64_t count, qsizetype end, std::vector<std::int64_t>* out);
  qsizetype blockEnd(qsizetype streamEnd);

  QByteArrayView data;
  qsizetype pos = 0;
  std::vector<Da> drawAttrsList;
  std::vector<Desc> descs;
  std::vector<IsfTransform> transforms;
  double pressureMax = 1023;
};

// A stroke's bounds in points (HIMETRIC × 72 / 2540). The stroke has points.
QRectF inkBounds(const IsfStroke& stroke);

}  // namespace detail

// Decodes a whole stream; throws IsfError.
std::vector<IsfStroke> decodeIsf(QByteArrayView bytes);

}  // namespace plumwick
