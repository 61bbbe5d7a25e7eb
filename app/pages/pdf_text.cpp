/*
 * Loads the characters and links of PDF pages and runs the one text selection over them. Pointer
 * targets installed on the state lead here: a point is turned into a character index, the index
 * into a word or range, and the range is kept on the page itself, where the painter reads it. Text
 * and boxes share their indices, so both are stored or emptied together. A weak reference
 * remembers which page holds the selection, so selecting on another page clears the old one first.
 * Engine results arrive later on the UI thread and are stored only if the editor and the page
 * still exist.
 */
#include "app/pages/pdf_text.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPromise>
#include <cmath>
#include <limits>

#include "app/base/link_opener.h"
#include "app/base/trace.h"
#include "app/editor/highlight_marks.h"
#include "app/editor/ink_page_state.h"
#include "app/formula/formula_keys.h"
#include "app/pages/answer_lines.h"
#include "app/pdf/pdf_provider.h"
#include "app/pdf/web_links.h"

namespace plumwick {

namespace {

// Continuations run on the UI thread through an object that outlives the
// editor; the guards inside drop what comes back after it closed.
QObject* ui() {
  return QCoreApplication::instance();
}

bool hasExtent(const QRectF& r) {
  return r.left() < r.right() && r.top() < r.bottom();
}

// Rectangles hit half-open, so neighbouring characters never share a point.
bool hits(const QRectF& r, QPointF p) {
  return r.left() <= p.x() && p.x() < r.right() && r.top() <= p.y() && p.y() < r.bottom();
}

// A rectangle of no width and height loses its position too, so the result stays null; pdfCharAt
// passes over such boxes.
QRectF scaled(const QRectF& r, double k) {
  if (r.isNull()) return QRectF();
  return QRectF(r.x() * k, r.y() * k, r.width() * k, r.height() * k);
}

// Finds the shared pointer behind a page reference, looking at side pages as well. The result is
// null when the state holds the page in neither place.
PgRef refOf(const InkPageState& s, const Pg& page) {
  for (const PgRef& p : s.pages) {
    if (p.get() == &page) return p;
    if (p->side.get() == &page) return p->side;
  }
  return {};
}

// Only main pages are counted, from 1; a side page gives 0.
int numberOf(const InkPageState& s, const Pg& page) {
  for (int i = 0; i < s.pages.size(); ++i)
    if (s.pages[i].get() == &page) return i + 1;
  return 0;
}

// A finished future's value, or none when it failed or was dropped.
template <class T>
std::optional<T> valueOf(QFuture<T>& f) {
  try {
    // A cancelled or empty future is sorted out first, because result() needs a value to return;
    // an exception stored in the future is thrown again by result() and caught below.
    if (f.isCanceled() || f.resultCount() == 0) return std::nullopt;
    return f.result();
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace

bool pdfTextUsable(const QString& text, const QVector<QRectF>& boxes, double pageHeight) {
  int nonBlank = 0, bad = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t u = text[i].unicode();
    // Tabs, line breaks and spaces count neither for nor against the text, so a page of blanks
    // alone ends with nonBlank at 0 and is refused.
    if (u == 9 || u == 10 || u == 13 || u == 32) continue;
    ++nonBlank;
    const bool privateUse = u >= 0xE000 && u <= 0xF8FF;
    const bool tall = i < boxes.size() && boxes[i].height() > pageHeight / 8;
    if (u < 32 || u == 0xFFFD || privateUse || tall) ++bad;
  }
  // With 10 non-blank units, 2 bad ones still pass (2 <= 2.0) and 3 do not.
  return nonBlank > 0 && bad <= 0.2 * nonBlank;
}

QList<QRectF> charRects(const Pg& page, int start, int end) {
  return lineRects(page.pdfBoxes, start, end);
}

QList<QRectF> selectionRects(const Pg& page) {
  if (!page.selection) return {};
  return charRects(page, page.selection->first, page.selection->second);
}

PdfText::PdfText(InkPageState& s) : state(s) {
  install();
}

void PdfText::install() {
  PointerTargets& t = state.targets;
  t.pdfClearSelection = [this] { pdfClearSelection(); };
  t.pdfCharAt = [this](QPointF p, double reach) { return pdfCharAt(p, reach); };
  t.pdfSelect = [this](int a, int b) { pdfSelect(a, b); };
  t.pdfSelectWord = [this](QPointF p, int clicks) { pdfSelectWord(p, clicks); };
  t.pdfGrowWord = [this](QPointF p) { pdfGrowWord(p); };
  // The anchor exists from a word press until pdfWordEnd, so its presence tells the routing that a
  // drag grows by words.
  t.pdfWord = [this] { return anchor.has_value(); };
  t.pdfWordEnd = [this] { anchor.reset(); };
  t.pdfAnswerLineAt = [this](QPointF p) { return pdfAnswerLineAt(p); };
  t.pdfLinkAt = [this](QPointF p) { return pdfLinkAt(p).has_value(); };
  t.openPdfLinkAt = [this](QPointF p) { return openPdfLinkAt(p); };
  t.newBoxOnLine = [this](const QRectF& line) { openBoxOnLine(state, line); };
}

QFuture<void> PdfText::loadPdfExtras(Pg& page) {
  auto done = std::make_shared<QPromise<void>>();
  done->start();
  QFuture<void> finished = done->future();
  // A second call while the first is still loading gets a finished future at once, not the one in
  // progress.
  if (!page.pdfPage || page.extrasAsked) {
    done->finish();
    return finished;
  }
  page.extrasAsked = true;
  const PdfPageRef ref = *page.pdfPage;
  // Both the page and this object can go away while the engine works. `life` dies with this
  // object, so the continuation tests `alive` before it touches any member.
  std::weak_ptr<Pg> weak = refOf(state, page);
  std::weak_ptr<int> alive = life;
  QFuture<QVector<PdfLink>> links;
  QFuture<PdfPageText> text;
  try {
    links = state.pdf.pageLinks(ref.doc, ref.index);
    text = state.pdf.pageText(ref.doc, ref.index);
  } catch (...) {
    done->finish();  // the engine is gone: this page offers nothing until it comes near again
    return finished;
  }
  // The text continuation is attached inside the links continuation, so the innermost step has
  // both results in hand. It finishes `done` on every path, whether the results were stored or
  // dropped.
  links.then(ui(), [this, alive, weak, text, done](QFuture<QVector<PdfLink>> gotLinks) mutable {
    text.then(ui(), [this, alive, weak, gotLinks, done](QFuture<PdfPageText> gotText) mutable {
      const PgRef p = weak.lock();
      if (!alive.expired() && p) {
        // When either result failed on a page that is still near, nothing is stored and
        // extrasAsked stays set, so the failure does not lead to a new request by itself.
        const std::optional<QVector<PdfLink>> l = valueOf(gotLinks);
        const std::optional<PdfPageText> t = valueOf(gotText);
        if (!p->near)
          p->extrasAsked = false;  // scrolled away meanwhile: asked again when it comes back
        else if (l && t)
          store(*p, *l, *t);
      }
      done->finish();
    });
  });
  return finished;
}

void PdfText::store(Pg& page, const QVector<PdfLink>& links, const PdfPageText& text) {
  const PdfPageInfo& info = page.pdfPage->info;
  // Written as a negated comparison so that a NaN width is refused as well as zero and negative
  // ones, before the division below.
  if (!(info.width > 0) || !std::isfinite(info.width) || !std::isfinite(info.height)) return;
  // Engine units to page units: on a page 360 wide, a page width of 720 gives k = 2.
  const double k = Pg::width / info.width;
  page.pdfLinks.clear();
  // Each rectangle becomes an entry of its own, so a link broken over two lines is stored as two
  // links with the same target.
  for (const PdfLink& link : links)
    for (const QRectF& r : link.rects) page.pdfLinks.append(PdfLink{{scaled(r, k)}, link.url, link.pageIndex});
  QVector<QRectF> boxes;
  boxes.reserve(text.text.size());
  for (qsizetype i = 0; i < text.text.size() && i < text.boxes.size(); ++i) boxes.append(scaled(text.boxes[i], k));
  const bool usable = pdfTextUsable(text.text, boxes, info.height * k);
  page.pdfText = usable ? text.text : QString();
  page.pdfBoxes = usable ? std::move(boxes) : QVector<QRectF>();
  Trace::note("pdf text: page " + QString::number(numberOf(state, page)) + ", " + QString::number(page.pdfText.size()) +
              " characters, " + QString::number(page.pdfLinks.size()) + " links");
}

// A box that contains the point wins at once with distance 0. Otherwise the boxes grown by `reach`
// compete by the distance from their centres: for a box from (0, 0) to (10, 10), the point (14, 5)
// lies 9 away.
std::optional<int> PdfText::pdfCharAt(QPointF point, double reach) const {
  const QVector<QRectF>& boxes = state.current().pdfBoxes;
  std::optional<int> best;
  double nearest = std::numeric_limits<double>::infinity();
  for (qsizetype i = 0; i < boxes.size(); ++i) {
    const QRectF& box = boxes[i];
    if (!hasExtent(box)) continue;
    double d;
    if (hits(box, point))
      d = 0;
    else if (hits(box.adjusted(-reach, -reach, reach, reach), point))
      d = std::hypot(box.center().x() - point.x(), box.center().y() - point.y());
    else
      continue;
    // The strict comparison lets the earlier character win a tie.
    if (d < nearest) {
      nearest = d;
      best = int(i);
      if (d == 0) break;
    }
  }
  return best;
}

// Walks outwards from i until the next character is a stop. In "ab cd" a double click on index 3
// gives {3, 4}, and one on the space gives {2, 2}; three clicks stop only at line breaks and give
// {0, 4}.
std::pair<int, int> PdfText::pdfWordAround(int i, int clicks) const {
  const QString& text = state.current().pdfText;
  const int n = int(text.size());
  int start = i, end = i;
  // A space of its own is the word: it never joins the words on both sides.
  if (clicks < 3 && i >= 0 && i < n && text[i].isSpace()) return {i, i};
  const auto stops = [&](int k) { return clicks < 3 ? text[k].isSpace() : text[k] == u'\n'; };
  while (start > 0 && start - 1 < n && !stops(start - 1)) --start;
  while (end + 1 < n && end + 1 >= 0 && !stops(end + 1)) ++end;
  return {start, end};
}

void PdfText::pdfSelect(int a, int b) {
  Pg& work = state.current();
  const Pg* held = selectedPage();
  if (held && held != &work) pdfClearSelection();
  // The stored range excludes its end, while a and b are both inclusive: a = 7, b = 3 becomes {3,
  // 8}.
  const std::pair<int, int> range{std::min(a, b), std::max(a, b) + 1};
  pdfSelPage = refOf(state, work);
  // A drag that stays on the same character ends here, without a repaint or a rebuild.
  if (work.selection == range) return;
  const bool appears = !work.selection;
  work.selection = range;
  work.selectionTick.bump();
  // The bars offer "Copy" while there is a selection.
  if (appears) emit state.rebuild();
}

void PdfText::pdfSelectWord(QPointF point, int clicks) {
  const std::optional<int> i = pdfCharAt(point);
  if (!i) return;
  const auto [start, end] = pdfWordAround(*i, clicks);
  anchor = WordAnchor{start, end, clicks};
  pdfSelect(start, end);
}

// The range is worked out from the anchor each time, not from the current selection, so it shrinks
// again when the drag turns back. With the anchor at 10 to 14, a pointer over the word 3 to 6
// selects 3 to 14.
void PdfText::pdfGrowWord(QPointF point) {
  if (!anchor) return;
  const std::optional<int> j = pdfCharAt(point, 40);
  if (!j) return;
  const auto [start, end] = pdfWordAround(*j, anchor->clicks);
  pdfSelect(std::min(anchor->start, start), std::max(anchor->end, end));
}

void PdfText::pdfClearSelection() {
  // Locking the reference directly, not through selectedPage, also clears a page that is alive but
  // no longer shown.
  const PgRef page = pdfSelPage.lock();
  pdfSelPage.reset();
  if (!page || !page->selection) return;
  page->selection.reset();
  page->selectionTick.bump();
  emit state.rebuild();
}

void PdfText::copyPdfSelection() {
  const Pg* page = selectedPage();
  if (!page || !page->selection) return;
  const auto [start, end] = *page->selection;
  // The end is limited to the text held now, and the length to zero or more, since the range is
  // kept apart from the text.
  const int stop = std::min<int>(end, int(page->pdfText.size()));
  const QString text = page->pdfText.mid(start, std::max(0, stop - start)).trimmed();
  (board ? *board : systemClipboard()).setText(text);
}

std::optional<PdfLinkHit> PdfText::pdfLinkAt(QPointF point) const {
  for (const PdfLink& link : state.current().pdfLinks)
    for (const QRectF& r : link.rects)
      if (hits(r, point))
        return PdfLinkHit{link.pageIndex ? std::optional<int>(*link.pageIndex + 1) : std::nullopt, link.url};
  return std::nullopt;
}

bool PdfText::openPdfLinkAt(QPointF point) {
  const std::optional<PdfLinkHit> hit = pdfLinkAt(point);
  if (!hit) return false;
  if (hit->url) {
    // The opener takes only web and mail addresses; a file or any other
    // scheme printed in a worksheet opens nothing.
    try {
      // A failing opener is swallowed, and the tap still counts as used because there was a link
      // under it.
      openLink()(*hit->url);
    } catch (...) {
    }
    return true;
  }
  const std::optional<PageEntry>& from = state.current().entry;
  if (!hit->page || !from || !from->src) return true;
  for (int i = 0; i < state.pages.size(); ++i) {
    const std::optional<PageEntry>& e = state.pages[i]->entry;
    // Pages match by their source and their index within it, not by their place in the note. The
    // hit counts from 1 and the entry from 0, so destination 3 looks for index 2; if the note has
    // no such page, nothing moves.
    if (e && e->src == from->src && e->index == *hit->page - 1) {
      state.glideToPage(i);
      break;
    }
  }
  return true;
}

std::optional<QRectF> PdfText::pdfAnswerLineAt(QPointF point) const {
  const std::optional<int> i = pdfCharAt(point);
  if (!i) return std::nullopt;
  const Pg& page = state.current();
  return answerLineAround(page.pdfText, page.pdfBoxes, *i);
}

bool PdfText::copyKey(QKeyCombination keys, bool repeat) {
  // The keypad flag is dropped before comparing; any further modifier, such as Shift, makes the
  // key a different one.
  const Qt::KeyboardModifiers mods = keys.keyboardModifiers() & ~Qt::KeypadModifier;
  if (keys.key() != Qt::Key_C || (mods != Qt::ControlModifier && mods != Qt::MetaModifier) || repeat) return false;
  const Pg* page = selectedPage();
  if (!page || !page->selection) return false;
  copyPdfSelection();
  return true;
}

Pg* PdfText::selectedPage() const {
  const PgRef page = pdfSelPage.lock();
  if (!page) return nullptr;
  // The weak reference only proves that the page is alive, so it is also looked up among the
  // state's pages.
  for (Pg* p : state.all())
    if (p == page.get()) return p;
  return nullptr;
}

void SelectionPainter::paint(QPainter& painter, double height) const {
  const QList<QRectF> rects = selectionRects(page);
  if (rects.isEmpty()) return;
  if (page.selectionHl) {
    // The preview goes through paintMarks, with the line rectangles passed as marks, and replaces
    // the plain selection fill.
    QList<PageRect> marks;
    for (const QRectF& r : rects) marks.append(PageRect{r.left(), r.top(), r.right(), r.bottom()});
    paintMarks(painter, &page, marks, *page.selectionHl, height);
    return;
  }
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor::fromRgba(colour));
  for (const QRectF& r : rects) painter.drawRoundedRect(r.adjusted(-1, -1, 1, 1), 2, 2);
  painter.restore();
}

}  // namespace plumwick
