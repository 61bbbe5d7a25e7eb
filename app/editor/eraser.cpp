// The eraser: whole-line erasing or rubbing out, PDF highlights under it, and
// the cut paths over a page's raster ink layer. One press is one undo step.
#include <algorithm>
#include <cmath>

#include "app/editor/ink_page_state.h"
#include "app/editor/undo_journal.h"
#include "app/tools/rub_out.h"

namespace plumwick {

namespace {

// Rings of 10 and 12 screen pixels at any zoom, as the cursor shows them.
constexpr double rubOutPx = 10;
constexpr double wholeLinePx = 12;
// Cuts are stored as strokes of this colour.
constexpr std::uint32_t cutColour = 0xFF111111;

// The strokes of which no point lies closer than r to p; the very list when
// none goes.
QList<Stroke> strokesAwayFrom(const QList<Stroke>& strokes, QPointF p, double r) {
  auto near = [&](const Stroke& s) {
    for (const QPointF& q : s.points)
      if (std::hypot(q.x() - p.x(), q.y() - p.y()) < r) return true;
    return false;
  };
  QList<Stroke> out;
  bool dropped = false;
  for (qsizetype k = 0; k < strokes.size(); ++k) {
    if (!near(strokes[k])) {
      if (dropped) out.append(strokes[k]);
      continue;
    }
    if (!dropped) {
      dropped = true;
      out.reserve(strokes.size() - 1);
      for (qsizetype j = 0; j < k; ++j) out.append(strokes[j]);
    }
  }
  return dropped ? out : strokes;
}

bool grownContains(const PageRect& rect, double grow, QPointF p) {
  return p.x() >= rect.left - grow && p.x() <= rect.right + grow && p.y() >= rect.top - grow &&
         p.y() <= rect.bottom + grow;
}

// The highlights none of whose rectangles, grown by `grow`, contains p.
QList<PdfHighlight> highlightsAwayFrom(const QList<PdfHighlight>& highlights, QPointF p, double grow) {
  QList<PdfHighlight> out;
  for (const PdfHighlight& h : highlights) {
    const bool hit =
        std::any_of(h.rects.begin(), h.rects.end(), [&](const PageRect& r) { return grownContains(r, grow, p); });
    if (!hit) out.append(h);
  }
  return out.size() == highlights.size() ? highlights : out;
}

}  // namespace

void InkPageState::eraseAt(QPointF p) {
  Pg& page = current();
  const DocRef doc = page.doc();
  const double r = (rubOutMode ? rubOutPx : wholeLinePx) / scale;

  const QList<Stroke> strokes = rubOutMode ? rubOut(doc->strokes(), p, r) : strokesAwayFrom(doc->strokes(), p, r);
  const QList<PdfHighlight> highlights = highlightsAwayFrom(doc->highlights(), p, r / 2);

  QList<Stroke> cuts = doc->cuts();
  const bool touched = !page.layer.isNull() && page.layerTouchedBy(p, r);
  if (touched) {
    // The press's path so far, if it is on this page: a press that went on
    // to another page starts a path of its own there.
    const auto at =
        lastErased ? std::find_if(cuts.begin(), cuts.end(), [&](const Stroke& c) { return c.id == lastErased->id; })
                   : cuts.end();
    Stroke cut(cutColour, at != cuts.end() ? std::optional<QString>(lastErased->id) : std::nullopt);
    if (at != cuts.end()) {
      cut.points = lastErased->points;
      cut.widths = lastErased->widths;
      cuts.erase(at);
    }
    cut.points.append(p);
    cut.widths.append(2 * r);
    cuts.append(cut);
    lastErased = std::move(cut);
  }

  const bool strokesChanged = !strokes.isSharedWith(doc->strokes());
  if (!strokesChanged && highlights.size() == doc->highlights().size() && !touched) return;

  // Later steps of the press replace its snapshot, but only while that step
  // is still the journal's last one for this page: merging into any other
  // would overwrite a snapshot that an undo step needs.
  const bool ownStep =
      journalAt == journal.size() && journalAt > 0 && journal.back().kind == "i" && journal.back().page.get() == &page;
  const bool merge = erased && ownStep;
  erased = true;
  journal::commit(*this, std::make_shared<const Doc>(strokes, doc->texts(), highlights, cuts, doc->pictures()), merge);
  if (touched) page.cutTick.bump();
}

}  // namespace plumwick
