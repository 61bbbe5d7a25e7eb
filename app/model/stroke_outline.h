#pragma once
// The filled shape of an ink stroke, built from its points and one width per
// point, and the taper of a pen stroke's ends.
#include <QPainterPath>
#include <QPointF>
#include <QString>
#include <map>
#include <memory>
#include <span>
#include <vector>

namespace plumwick {

// The closed outline of a stroke, in page units: a circle at each end of each
// piece and one curved polygon per piece, all wound the same way, so filling
// with the non-zero rule (the path's fill rule) paints round ends and joins.
// Uses the first n entries of both lists, n the smaller count; samples with a
// non-finite point or width are left out.
QPainterPath strokeOutline(std::span<const QPointF> points, std::span<const double> widths);

// The widths with both ends of the stroke tapered, the same length as widths.
// Widths past the last point are kept as they are.
std::vector<double> thinEnds(std::span<const QPointF> points, std::span<const double> widths);

// A weak identity map from stored stroke records to their outlines, so each
// stored stroke is outlined once. An entry lives as long as its record; stored
// records never change, so an entry never goes stale. UI thread only.
class OutlineCache {
 public:
  explicit OutlineCache(QString label) : name(std::move(label)) {}

  // The outline of the record whose points and widths are given: the cached
  // one, or a new one that is then kept while the record lives.
  QPainterPath outlineOf(const std::shared_ptr<const void>& record, std::span<const QPointF> points,
                         std::span<const double> widths);
  // The cached outline of a record, or nullptr.
  const QPainterPath* find(const std::shared_ptr<const void>& record) const;

  const QString& label() const { return name; }
  // Entries whose record still lives.
  size_t liveCount() const;
  // Entries held, including those of dead records not yet swept.
  size_t size() const { return entries.size(); }

 private:
  // A record is known by its owner (which outlives no entry) and its address,
  // so records that share one owner stay apart.
  struct Key {
    std::weak_ptr<const void> owner;
    const void* at;
  };
  struct KeyOrder {
    bool operator()(const Key& a, const Key& b) const {
      if (a.owner.owner_before(b.owner)) return true;
      if (b.owner.owner_before(a.owner)) return false;
      return a.at < b.at;
    }
  };
  void prune();

  QString name;
  std::map<Key, QPainterPath, KeyOrder> entries;
  size_t pruneAt = 64;
};

// The outlines of stored strokes, labelled "stroke outline".
OutlineCache& outlines();

}  // namespace plumwick
