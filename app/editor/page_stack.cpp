/*
 * Turns the editor's pages into a flat list of items with rectangles, and paints that list.
 * build() makes the list from the pages that are near or being worked on and asks sheet() which
 * layers each page has; it returns the cached list as long as signature() gives the same key.
 * paint() walks the list and hands each page to paintPage(), which draws the layers in list order;
 * a side page goes through paintSideFrame() first, for its frame and scroll. Build before
 * painting: build() also notes the box being edited, which paintBoxes() leaves out. Ink outlines
 * and ink pictures are kept per page in one map, which a rebuild prunes.
 */
#include "app/editor/page_stack.h"

#include <QPainterPath>
#include <bit>
#include <cmath>

#include "app/base/app_module.h"
#include "app/canvas/canvas_doc.h"
#include "app/canvas/canvas_preview.h"
#include "app/design/ds.h"
#include "app/design/ds_icon.h"
#include "app/editor/highlight_marks.h"
#include "app/editor/ink_page_state.h"
#include "app/editor/page_pictures.h"
#include "app/editor/side_pages.h"
#include "app/model/markdown.h"
#include "app/model/page_reach.h"
#include "app/model/styled_display.h"
#include "app/model/text_box_geometry.h"
#include "app/pages/pdf_text.h"

namespace plumwick {

namespace {

// Stands for no limit in clip rectangles. It is finite, so sums and sizes made from it, such as 2
// * far, stay ordinary numbers.
constexpr double far = 1e9;
constexpr double menuSize = 36;
constexpr double gapBelow = 44, addBarH = 28;
constexpr std::uint32_t nearBlack = 0xFF111111;
const char* const missingText = "This PDF page could not be opened";
const char* const emptyHint = "Start typing, or draw...";

// A PDF page's paper and picture are as high as its PDF page. The sheet
// rounds the element up to whole lines, but that is only the room it takes:
// ink, highlights, tiles and the raster layer are in true page units.
double paperHeight(const Pg& page) {
  // Without a fixed height a PDF page falls back to the element's height, which is what the other
  // page kinds use.
  return page.isPdf() && page.fixedH ? *page.fixedH : page.height;
}

// The exact bits of a double for the signature: any change of value, however small, gives another
// key, with no tolerance. 0.0 and -0.0 count as different, which costs at most a needless rebuild.
std::int64_t bits(double v) {
  return std::bit_cast<std::int64_t>(v);
}
std::int64_t ptr(const void* p) {
  return std::int64_t(reinterpret_cast<std::intptr_t>(p));
}

// Every use of the paragraph engine for read-only text, in one place.
void paintStyled(QPainter& p, QPointF at, double width, const QList<Span>& spans, const TextStyle& base,
                 const QRectF& clip, const FormulaLook& formulas) {
  const auto para = Paragraph::layout(paragraphSpec(spans, base, formulas), width);
  para->paint(p, at, {}, formulaPainter(spans, formulas), clip);
}

TextStyle pageTextStyle(std::uint32_t colour = nearBlack) {
  TextStyle s;
  s.families = {"Nunito"};
  s.size = 17;
  s.height = 1.55;
  s.weight = 400;
  s.color = colour;
  return s;
}

}  // namespace

// Draws a canvas page as a preview board with an "Open canvas" pill below it. A page whose canvas
// is not loaded gets the shared empty one, so the board and pill show either way. The board ends
// 72 units above the bottom and the pill spans from 56 to 20 units above it, so the two never
// overlap.
void paintCanvasPage(QPainter& painter, const Pg& page, const QSizeF& size, const QColor& accent) {
  static const CanvasDoc none;
  const QRectF board(24, 24, size.width() - 48, size.height() - 24 - 72);
  CanvasPreview(page.canvas ? *page.canvas : none, accent).paint(painter, board);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const DsTextStyle text = Ds::bodyStrong();
  painter.setFont(text.font());
  const QString label = QStringLiteral("Open canvas");
  // Side padding 14, glyph 18, gap 8, the label, and padding 14 again. The glyph and label offsets
  // below repeat these numbers, so change them together.
  const double w = 14 + 18 + 8 + painter.fontMetrics().horizontalAdvance(label) + 14;
  const double h = 36;
  const QRectF pill((size.width() - w) / 2, size.height() - 20 - h, w, h);
  painter.setPen(QPen(QColor::fromRgba(0xFFE7EBF0), 1));
  painter.setBrush(Qt::white);
  painter.drawRoundedRect(pill, 12, 12);
  paintGlyph(painter, DsGlyph{0xE6CE, IconStyle::Regular}, QRectF(pill.left() + 14, pill.top(), 18, h), 18, accent);
  painter.setPen(text.color);
  painter.drawText(QRectF(pill.left() + 14 + 18 + 8, pill.top(), w, h), Qt::AlignLeft | Qt::AlignVCenter, label);
  painter.restore();
}

void paintPaper(QPainter& painter, const QRectF& rect) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  QPainterPath paper;
  paper.addRoundedRect(rect, 4, 4);
  // A soft shadow 2 units down, blur 10, black at 15 %: a few widening rings.
  // Each leaves out the paper, which covers it anyway: a repaint of the text
  // on a zoomed page then blends no ring over the whole text.
  for (int i = 5; i >= 1; --i) {
    QPainterPath ring(paper);
    ring.setFillRule(Qt::OddEvenFill);
    ring.addRoundedRect(rect.translated(0, 2).adjusted(-i, -i, i, i), 4 + i, 4 + i);
    // The rings nest, so their alphas add up towards the paper: i = 5 gives int(2.55) = 2, then 5,
    // 7, 10, and i = 1 gives int(12.75) = 12. Next to the edge about 36 of 255 are stacked, close
    // to the 15 % wanted.
    painter.fillPath(ring, QColor(0, 0, 0, int(0.15 * 255 / 5 * (6 - i) / 3)));
  }
  // The white fill comes last: the shadow is shifted down, so the innermost ring also fills a thin
  // strip inside the paper's top edge, which this covers.
  painter.fillPath(paper, Qt::white);
  painter.restore();
}

PageStack::PageStack(InkPageState& state, PagePictures* pictures) : state(state), pictures(pictures) {
  // The theme's primary colour at 28 %, over the page's printed text.
  QColor selection = Ds::theme().primary;
  selection.setAlphaF(0.28f);
  // The colour is captured by value here, so the hook keeps the theme colour of the moment of
  // construction. It paints over the true paper height, not the rounded element height, to stay
  // aligned with the PDF picture.
  paintSelection = [colour = selection.rgba()](QPainter& p, Pg& page) {
    SelectionPainter(page, colour).paint(p, paperHeight(page));
  };
}

Pg& PageStack::working() const {
  return const_cast<InkPageState&>(state).current();
}

// The working page counts as shown even when it is not near the view, so its list items and its
// ink cache survive scrolling away from it.
bool PageStack::shown(const Pg& page) const {
  return page.near || &page == &working();
}

bool PageStack::cornerMenus() const {
  return !state.designC();
}

// The key that decides whether the list is built again. Content enters by the address of its
// snapshot, since an edit replaces the snapshot instead of changing it. Pages that are not shown
// add nothing, but each shown page adds its index, so a page coming near or leaving changes the
// key. Whatever build() or sheet() newly reads from the state belongs in here too, or the old list
// is returned after it changes.
std::vector<std::int64_t> PageStack::signature(const std::optional<TextBox>& box) const {
  std::vector<std::int64_t> k;
  k.push_back(state.pages.size());
  k.push_back(box ? qHash(box->id()) : -1);
  k.push_back(state.roomPage ? state.roomIndex : -2);
  k.push_back(cornerMenus() ? 1 : 0);
  const Pg& work = working();
  for (int i = 0; i < state.pages.size(); ++i) {
    Pg& p = *state.pages[i];
    if (!shown(p)) continue;
    // The shown extra room goes in rounded to whole units, so 40.2 and 40.4 give the same key,
    // while position and heights go in exactly.
    k.insert(k.end(), {i, ptr(&p), bits(p.top), bits(p.height), std::llround(p.shownExtra),
                       bits(p.extra(state.sheet())), ptr(p.doc().get()), p.files ? 0 : 1,
                       p.pdfPage ? p.pdfPage->doc : -1, p.pdfPage ? p.pdfPage->index : -1, &p == &work ? 1 : 0});
    // The lasso flag matters only for the working page, as sheet() gives the lasso layer to no
    // other page.
    if (&p == &work) k.insert(k.end(), {state.tool == Tool::lasso ? 1 : 0, state.hidden.size()});
    if (p.side) {
      const Pg& s = *p.side;
      k.insert(k.end(),
               {ptr(&s), ptr(s.doc().get()), bits(s.height), bits(s.frameH), s.files ? 0 : 1, &s == &work ? 1 : 0});
    }
  }
  return k;
}

// Lists a page's layers from bottom to top; paintPage() draws them in just this order, so moving a
// push_back changes what covers what. Ink lies above text and boxes, and the stroke being drawn
// above finished ink.
std::vector<PageLayer> PageStack::sheet(int index, const Pg& page, const std::optional<TextBox>& box) const {
  (void)box;
  std::vector<PageLayer> out;
  if (page.isCanvas()) return {PageLayer::paper, PageLayer::canvasBoard};
  const bool inSheet = page.inSheet(state.sheet());
  // A flow page in the sheet layout gets no paper of its own; a PDF page always does.
  if (!inSheet || page.isPdf()) out.push_back(PageLayer::paper);
  const Doc& doc = *page.doc();
  if (page.isPdf()) {
    out.push_back(PageLayer::pdfPicture);
    if (!inSheet && page.shownExtra > 1) out.push_back(PageLayer::marginLine);
    if (page.hasLayer) out.push_back(PageLayer::rasterLayer);
    out.push_back(PageLayer::highlights);
    out.push_back(PageLayer::pdfSelection);
  }
  if (!doc.pictures().isEmpty()) out.push_back(PageLayer::pictures);
  if (!page.isPdf()) out.push_back(PageLayer::text);
  (void)index;
  out.push_back(PageLayer::textBoxes);
  out.push_back(PageLayer::ink);
  out.push_back(PageLayer::liveInk);
  if (&page == &working() && state.tool == Tool::lasso) out.push_back(PageLayer::lasso);
  return out;
}

std::shared_ptr<const PageStackList> PageStack::build(const std::optional<TextBox>& box) {
  std::vector<std::int64_t> k = signature(box);
  // Returning the same pointer lets a caller see by identity that nothing changed. Past this line
  // the key, the edited box and the count of builds are all renewed together.
  if (stackCache && k == stackKey) return stackCache;
  stackKey = std::move(k);
  editingBox = box;
  ++built;
  auto list = std::make_shared<PageStackList>();
  const bool sheetOn = state.sheet();
  // With the design bar the pages panel's tiles carry the page menus.
  const bool menus = cornerMenus();
  for (int i = 0; i < state.pages.size(); ++i) {
    const PgRef& ref = state.pages[i];
    Pg& p = *ref;
    if (!shown(p)) continue;
    const bool inSheet = p.inSheet(sheetOn);
    list->push_back({StackItem::Kind::page, ref, i, QRectF(p.left, p.top, Pg::width + p.shownExtra, p.height),
                     "page:" + (p.entry ? p.entry->id : QString::number(i)), sheet(i, p, box)});
    if (menus) {
      // In the sheet layout the menu stays at the page's own right edge; elsewhere it moves out
      // with the extra room. The offset of 44 less the button's 36 leaves 8 units to the edge, the
      // same as above it.
      const double w = inSheet ? 0 : p.shownExtra;
      list->push_back({StackItem::Kind::pageMenu,
                       ref,
                       i,
                       QRectF(p.left + Pg::width + w - 44, p.top + 8, menuSize, menuSize),
                       "page-menu",
                       {}});
    }
    if (p.side) {
      list->push_back({StackItem::Kind::sideFrame, p.side, i, QRectF(p.side->left, p.top, Pg::width, p.height),
                       "side-frame", sheet(-1, *p.side, box)});
      list->push_back({StackItem::Kind::sideMenu,
                       p.side,
                       i,
                       QRectF(p.side->left + Pg::width - 44, p.top + 8, menuSize, menuSize),
                       "side-menu",
                       {}});
    }
    // The bar is centred in the gap under the page: (44 - 28) / 2 = 8 units below the page's
    // bottom. Its name counts from 1, while the item's index counts from 0.
    if (!inSheet && !p.isCanvas())
      list->push_back({StackItem::Kind::addBar,
                       ref,
                       i,
                       QRectF(p.left, p.top + p.height + (gapBelow - addBarH) / 2, Pg::width, addBarH),
                       "add-bar:" + QString::number(i + 1),
                       {}});
  }
  // Seam i is the lower edge of page i, and -1 is the upper edge of the first page. Each handle is
  // a 32 unit square centred on its edge, hence the 16 taken off both coordinates.
  if (sheetOn && seamShown && !state.pages.isEmpty()) {
    const Pg& first = *state.pages.first();
    if (first.inSheet(true) && seamShown(-1))
      list->push_back({StackItem::Kind::seamHandle,
                       state.pages.first(),
                       -1,
                       QRectF(first.left + 360 - 16, first.top - 16, 32, 32),
                       "seam-top",
                       {}});
    for (int i = 0; i < state.pages.size(); ++i) {
      const Pg& p = *state.pages[i];
      if (!p.inSheet(true) || !shown(p) || !seamShown(i)) continue;
      list->push_back({StackItem::Kind::seamHandle,
                       state.pages[i],
                       i,
                       QRectF(p.left + 360 - 16, p.top + p.height - 16, 32, 32),
                       "seam:" + QString::number(i),
                       {}});
    }
  }
  stackCache = std::move(list);
  // Pruning on a rebuild is enough to drop pages that left the shown set, since that change alters
  // the key.
  prune();
  return stackCache;
}

// Finds or makes the cache of a page. The map is keyed by raw address, which a new page may reuse
// after an old one is freed; the weak pointer tells them apart, and an expired one gets a fresh
// cache. Main and side pages are both searched for the owner. A page that is in neither place has
// an empty weak pointer, so each call replaces its cache and ends references from the call before.
PageStack::InkCache& PageStack::cacheOf(const Pg& page) {
  auto it = ink.find(&page);
  if (it != ink.end() && !it->second->page.expired()) return *it->second;
  auto fresh = std::make_unique<InkCache>();
  for (const PgRef& p : state.pages) {
    if (p.get() == &page) fresh->page = p;
    if (p->side.get() == &page) fresh->page = p->side;
  }
  InkCache& out = *fresh;
  ink[&page] = std::move(fresh);
  return out;
}

StrokeOutlines& PageStack::outlinesOf(const Pg& page) {
  return cacheOf(page).outlines;
}

InkRaster& PageStack::inkOf(const Pg& page) {
  return cacheOf(page).raster;
}

// Drops the caches of pages that are gone or no longer shown, and trims the outlines of the rest.
void PageStack::prune() {
  for (auto it = ink.begin(); it != ink.end();) {
    const PgRef p = it->second->page.lock();
    if (!p || !shown(*p)) {
      it = ink.erase(it);
      continue;
    }
    std::vector<const QList<Stroke>*> lists;
    // The strokes of every history entry are kept, not just the shown ones, so undo and redo find
    // their outlines ready. The pointers stay valid because the history holds the snapshots.
    for (const DocRef& d : p->history) lists.push_back(&d->strokes());
    // Trims only when the outlines far outnumber the strokes: a page with 100 strokes is left
    // alone up to 264 outlines. The 64 keeps nearly empty pages from being trimmed time and again.
    if (it->second->outlines.size() > 2 * std::size_t(p->doc()->strokes().size()) + 64)
      it->second->outlines.keepOnly(lists);
    ++it;
  }
}

// Where a page's ink may show, in page units. In the sheet layout it is open above and below, so a
// stroke can run across page edges; otherwise it ends at the page and its shown extra room.
QRectF PageStack::inkClip(const Pg& page) const {
  if (page.inSheet(state.sheet()))
    return QRectF(QPointF(pageReach::sheetLeft, -far), QPointF(Pg::width + page.shownExtra, far));
  return QRectF(QPointF(0, 0), QPointF(Pg::width + page.shownExtra, page.height));
}

void PageStack::paint(QPainter& painter, const PageStackList& stack, const QRectF& visible, bool moving) {
  for (const StackItem& item : stack) {
    if (item.kind == StackItem::Kind::sideFrame) {
      if (item.rect.intersects(visible)) paintSideFrame(painter, item, visible, moving);
      continue;
    }
    if (item.kind != StackItem::Kind::page) continue;
    // In the sheet layout ink can reach outside the page's rectangle, so the page is painted even
    // when that rectangle is out of view.
    const QRectF reach = item.page->inSheet(state.sheet()) ? visible : item.rect;
    if (!reach.intersects(visible)) {
      // Off screen: its ink picture is made again when it comes back.
      inkOf(*item.page).clear();
      continue;
    }
    painter.save();
    painter.translate(item.rect.topLeft());
    paintPage(painter, item, visible.translated(-item.rect.topLeft()), moving);
    painter.restore();
  }
  // Drawn after the whole stack and in stack coordinates, with no page's translation, so no later
  // page can cover it.
  if (paintBoxEditor) paintBoxEditor(painter, visible);
}

void PageStack::paintSideFrame(QPainter& painter, const StackItem& frame, const QRectF& visible, bool moving) {
  Pg& side = *frame.page;
  painter.save();
  painter.translate(frame.rect.topLeft());
  paintPaper(painter, QRectF(QPointF(), frame.rect.size()));
  // The clip is set before the scroll offset is applied, so it stays on the frame while the
  // content moves beneath it.
  painter.setClipRect(QRectF(QPointF(), frame.rect.size()), Qt::IntersectClip);
  // The side page's own layers, as high as its content, moved up by its scroll.
  painter.translate(0, -side.sideY);
  StackItem content = frame;
  content.kind = StackItem::Kind::page;
  content.index = -1;  // a side page is no page of the list: no first page's hint
  // At least as high as the frame, so short content still fills it.
  content.rect = QRectF(0, 0, Pg::width, std::max(side.height, frame.rect.height()));
  std::vector<PageLayer> layers;
  // The frame's paper is drawn above, unscrolled; leaving the layer in would draw a second paper
  // that moves with the content.
  for (const PageLayer l : frame.layers)
    if (l != PageLayer::paper) layers.push_back(l);
  content.layers = std::move(layers);
  // The visible part in the side page's own units: for a frame at y = 100 scrolled by 50, a view
  // starting at 100 becomes 0 and then 50.
  const QRectF shown = visible.translated(-frame.rect.topLeft()).translated(0, side.sideY);
  paintPage(painter, content, shown, moving);
  painter.restore();
  // Painted after the restore, so the thumb is neither scrolled nor clipped with the content.
  if (const std::optional<QRectF> thumb = state.sidePages->scrollThumb(side)) {
    painter.save();
    painter.translate(frame.rect.topLeft());
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xFFC9CED6));
    painter.drawRoundedRect(*thumb, thumb->width() / 2, thumb->width() / 2);
    painter.restore();
  }
}

void PageStack::paintPdf(QPainter& p, Pg& page) {
  const QRectF box(0, 0, Pg::width, paperHeight(page));
  if (!page.pdfPage) {
    p.save();
    p.setPen(QColor(0xFF9AA3AE));
    QFont f("Nunito");
    f.setPixelSize(14);
    p.setFont(f);
    p.drawText(box, Qt::AlignCenter, missingText);
    p.restore();
    return;
  }
  // Until a first picture arrives only the blank paper shows; neither the tile nor the check for
  // stale highlights is reached.
  if (page.picture.isNull()) return;
  p.save();
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(box, page.picture);
  p.restore();
  if (!page.tile.isNull()) TilePainter(page.tile, page.tileRect).paint(p);
  // Rendered for other highlights than the current ones: ask for fresh ones after the frame.
  const int key = hlKey(page.doc()->highlights());
  if (pictures && (page.pictureHl != key || (!page.tile.isNull() && page.tileHl != key))) {
    // The page comes in as a plain reference, so the weak pointer is taken from its ink cache. A
    // page closed before the next frame is then simply skipped.
    std::weak_ptr<Pg> weak = cacheOf(page).page;
    PagePictures* pics = pictures;
    state.clock.afterNextFrame([weak, pics] {
      if (const PgRef pg = weak.lock()) pics->restale(*pg);
    });
  }
}

// Paints the page text read-only, as the fallback when no paintText hook is set. The hint shows
// only on the first page, and only while it has no text, strokes or text boxes.
void PageStack::paintTextRead(QPainter& p, Pg& page, int index) {
  const TextSnap& entry = page.textHistory[std::clamp<qsizetype>(page.textAt, 0, page.textHistory.size() - 1)];
  const Styled text(entry.value.text, entry.marks);
  const Doc& doc = *page.doc();
  if (text.text().isEmpty()) {
    if (index == 0 && doc.strokes().isEmpty() && doc.texts().isEmpty()) {
      const QList<Span> hint{Span{emptyHint, pageTextStyle(0xB3000000 | 0x9AA3AE), std::nullopt}};
      paintStyled(p, QPointF(24, 40), 672, hint, pageTextStyle(), QRectF(0, 0, Pg::width, page.height),
                  state.boxLook().formulas);
    }
    return;
  }
  const TextStyle base = pageTextStyle();
  paintStyled(p, QPointF(24, 40), 672, styledSpans(text, base, state.boxLook().theme), base,
              QRectF(0, 0, Pg::width + page.shownExtra, page.height), state.boxLook().formulas);
}

void PageStack::paintBoxes(QPainter& p, Pg& page) {
  const bool work = &page == &working();
  for (const TextBox& b : page.doc()->texts()) {
    // Only the working page leaves boxes out: the one being edited and those in the hidden set.
    // The same ids on other pages are still painted.
    if (work && ((editingBox && editingBox->id() == b.id()) || state.hidden.contains(b.id()))) continue;
    const double width = b.fixedWidth() ? *b.fixedWidth() : textBox::autoWidthAt(b.at(), b.wide(), state.sheet());
    const TextStyle style = textBox::style(b);
    const std::optional<Preview> preview = boxPreview ? boxPreview(page, b) : std::nullopt;
    SpanOptions options;
    options.preview = preview;
    const QList<Span> spans = preview ? styledSpans(parseMarkdown(b.text()), style, state.boxLook().theme, options)
                                      : markdownSpans(b.text(), style, state.boxLook().theme);
    paintStyled(p, b.at() + QPointF(textBox::padding, textBox::padding), width, spans, style,
                QRectF(-far, -far, 2 * far, 2 * far), state.boxLook().formulas);
  }
}

void PageStack::paintPage(QPainter& painter, const StackItem& item, const QRectF& visible, bool moving) {
  Pg& page = *item.page;
  const bool inSheet = page.inSheet(state.sheet());
  const Doc& doc = *page.doc();
  for (const PageLayer layer : item.layers) {
    switch (layer) {
      case PageLayer::canvasBoard:
        paintCanvasPage(painter, page, item.rect.size(), QColor::fromRgba(state.accent()));
        break;
      case PageLayer::paper:
        paintPaper(painter, inSheet ? QRectF(0, 0, Pg::width, paperHeight(page)) : QRectF(QPointF(), item.rect.size()));
        break;
      case PageLayer::pdfPicture:
        paintPdf(painter, page);
        break;
      case PageLayer::marginLine:
        painter.fillRect(QRectF(Pg::width, 0, 1, page.height), QColor(0xFFE3E6EA));
        break;
      case PageLayer::rasterLayer: {
        QImage layer;
        try {
          layer = layerWith(page, doc);
        } catch (const std::exception&) {
          // A damaged cut: the layer shows nowhere rather than uncut.
        }
        LayerPainter(layer, page.layerRect).paint(painter);
        break;
      }
      case PageLayer::highlights: {
        const QList<PdfHighlight>& hl = doc.highlights();
        if (hl.isEmpty()) break;
        const int key = hlKey(hl);
        // Once the picture, and the tile if there is one, were rendered with these highlights,
        // they are already multiplied into the pixels; painting them again would darken them
        // twice. Until then this overlay shows them.
        if (!page.picture.isNull() && page.pictureHl == key && (page.tile.isNull() || page.tileHl == key)) break;
        HighlightPainter(&page, std::make_shared<const QList<PdfHighlight>>(hl))
            .paint(painter, QSizeF(Pg::width, paperHeight(page)));
        break;
      }
      case PageLayer::pdfSelection:
        if (paintSelection) paintSelection(painter, page);
        break;
      case PageLayer::pictures:
        if (paintPictures) paintPictures(painter, page, visible);
        break;
      case PageLayer::text:
        if (paintText)
          paintText(painter, page, item.index, visible);
        else
          paintTextRead(painter, page, item.index);
        break;
      case PageLayer::textBoxes:
        paintBoxes(painter, page);
        break;
      case PageLayer::ink: {
        const QRectF clip = inkClip(page);
        InkPainter::Options o;
        // The options take distances from the page's origin: how far the clip reaches left and
        // above, then its right and bottom edges. A clip from x = -100 to 800 gives clipLeft 100
        // and clipWidth 800, not the rectangle's width of 900.
        o.clipLeft = -clip.left();
        o.clipTop = -clip.top();
        o.clipWidth = clip.right();
        o.clipHeight = clip.bottom();
        InkCache& cache = cacheOf(page);
        const DocRef snapshot = page.doc();
        // Without a filter hook the pointer shares ownership of the snapshot while pointing at its
        // stroke list, so nothing is copied and the list outlives a change of history. With the
        // hook a new list is made at each paint.
        auto strokes = shownStrokes ? std::make_shared<const QList<Stroke>>(shownStrokes(page, snapshot->strokes()))
                                    : std::shared_ptr<const QList<Stroke>>(snapshot, &snapshot->strokes());
        InkPainter(std::move(strokes), o).paint(painter, cache.outlines, &cache.raster, visible, moving);
        break;
      }
      case PageLayer::liveInk: {
        if (&page != &working()) break;
        const QRectF clip = inkClip(page);
        InkPainter::Options o;
        o.clipLeft = -clip.left();
        o.clipTop = -clip.top();
        o.clipWidth = clip.right();
        o.clipHeight = clip.bottom();
        // The painter gets no finished strokes here, only functions that it can ask for the
        // current stroke and scale. The wetInk hook, when set, takes the place of the state's own
        // stroke.
        o.live = wetInk ? wetInk : std::function<std::optional<Stroke>()>([this] { return state.stroke; });
        o.hint = snapHint;
        o.scale = [this] { return state.scale; };
        o.repaint = &state.inkTick;
        InkPainter(QList<Stroke>{}, o).paint(painter, cacheOf(page).outlines);
        break;
      }
      case PageLayer::lasso:
        if (paintLasso) paintLasso(painter, page);
        break;
    }
  }
}

}  // namespace plumwick
