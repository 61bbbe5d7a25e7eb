/*
 * Puts an editable text field on each page that can hold text and connects it with the page
 * editor. The constructor fills callbacks in the shared state and the page stack, through which
 * the editor asks for hits, carets, measures and painting; the destructor empties them again.
 * Fields are made on demand by fieldOf, kept by page address, and dropped once their page or
 * controller is gone. One host widget carries the field that takes the keyboard, so a field must
 * leave the host before it is destroyed. Scrolling, zooming and layout only move the fields'
 * views.
 */
#include "app/pages/page_text_layer.h"

#include <QGuiApplication>
#include <QKeyCombination>
#include <QLineF>
#include <QPainter>
#include <QUrl>
#include <QWidget>
#include <cmath>

#include "app/base/link_opener.h"
#include "app/base/pointer_event.h"
#include "app/design/ds.h"
#include "app/editor/ink_page_state.h"
#include "app/editor/page_stack.h"
#include "app/editor/undo_journal.h"
#include "app/formula/formula_elements.h"
#include "app/model/formatting.h"
#include "app/model/list_input.h"
#include "app/model/styled_display.h"
#include "app/pages/line_keys.h"
#include "app/pages/page_texts.h"
#include "app/pages/quote_bars.h"
#include "app/pages/text_field_host.h"

namespace plumwick {

namespace {

constexpr std::uint32_t nearBlack = 0xFF111111;
// Grey at 70 %.
constexpr std::uint32_t hintColour = 0xB3000000 | 0x9AA3AE;
const char* const emptyHint = "Start typing, or draw...";
// A finger's press on the text places the caret when it ends this soon and this near.
constexpr std::int64_t tapUs = 299999;
constexpr double tapPx = 8;

// Line breaks count as space, so empty lines at the end of a text are blank as well.
bool blank(QChar c) {
  return c.isSpace();
}

}  // namespace

// The fields, measureText and the hint share this style and the same width, so a page measured
// without a field breaks its lines like one with a field.
TextStyle pageText::style() {
  TextStyle s;
  s.families = {"Nunito"};
  s.size = 17;
  s.height = 1.55;
  s.weight = 400;
  s.color = nearBlack;
  return s;
}

// The tail is the height below the last visible character. For "ab" followed by two line breaks,
// in lines of 26, the height is 78 and the caret after "b" ends at 26, so the tail is 52. Without
// trailing blanks it is 0.
TextMeasure measureLaidOut(const Paragraph& laidOut, const QString& text) {
  TextMeasure m{laidOut.height(), 0};
  qsizetype end = text.size();
  while (end > 0 && blank(text[end - 1])) --end;
  if (end == text.size()) return m;
  const QRectF caret = laidOut.caretRect({int(end), Affinity::downstream});
  m.tail = std::max(0.0, m.height - caret.bottom());
  return m;
}

// Works without a field, for pages that have none yet. The selection is left out because only the
// measures are wanted.
TextMeasure measureText(PageText& text) {
  const TextStyle base = pageText::style();
  const QList<Span> spans = text.buildTextSpan(base, false, false);
  const auto laidOut = Paragraph::layout(paragraphSpec(spans, base, formulaLook()), pageText::width);
  return measureLaidOut(*laidOut, text.value().text);
}

PageTextLayer::PageTextLayer(InkPageState& s, QWidget& a, PageStack& st, std::function<bool()> busy)
    : QObject(&a), state(s), area(a), stack(st), painting(std::move(busy)) {
  // `busy` has already been moved into `painting`, so the member is passed on. The host is set up
  // before install(), because the callbacks use it.
  fieldHost = new TextFieldHost(&area, painting);
  fieldHost->setObjectName("page-text");
  fieldHost->setGeometry(area.rect());
  fieldHost->show();
  connect(&state.viewTick, &Notifier::changed, this, &PageTextLayer::placeAll);
  connect(&state.layoutTick, &Notifier::changed, this, &PageTextLayer::placeAll);
  connect(&state, &InkPageState::rebuild, this, &PageTextLayer::prune);
  install();
}

PageTextLayer::~PageTextLayer() {
  // The host lets go of its field before the fields are destroyed, so it is never left pointing at
  // a deleted one.
  fieldHost->setField(nullptr);
  fields.clear();
  // The editor may outlive its screen: nothing may call back into this layer.
  PointerTargets& t = state.targets;
  t.textField = {};
  t.inText = {};
  t.inTextField = {};
  t.placeCaret = {};
  t.toggleTask = {};
  t.openLinkAt = {};
  t.continueBelow = {};
  t.pageTextClick = {};
  InkPageState::Hooks& h = state.hooks;
  h.focusText = {};
  h.textFocused = {};
  h.caretSpan = {};
  h.measureText = {};
  h.releasePage = {};
  h.releaseFocus = {};
  stack.paintText = {};
}

// Each function set here captures the layer or serves it, and the destructor resets them one by
// one: a callback added here needs its counterpart there.
void PageTextLayer::install() {
  PointerTargets& t = state.targets;
  t.textField = [this](Pg& page) { return fieldOf(page); };
  t.inText = [this](QPointF p) { return inText(p); };
  t.inTextField = [this](QPointF local) { return inTextField(local); };
  t.placeCaret = [this](QPointF local) { return placeCaret(local); };
  t.toggleTask = [this](QPointF local) { return toggleTask(local); };
  t.openLinkAt = [this](QPointF local) { return openLinkAt(local); };
  t.continueBelow = [this](QPointF p) { continueBelow(p); };
  t.pageTextClick = [this](QPointF global) { return pageTextClick(global); };

  InkPageState::Hooks& h = state.hooks;
  h.focusText = [this](Pg& page) { focus(page); };
  h.textFocused = [](const Pg& page) { return page.focus && page.focus->hasFocus(); };
  // Top and bottom of the caret in the area's pixels, or none unless the current page's text has
  // the focus. The lookup goes to `fields` directly, so asking does not create a field.
  h.caretSpan = [this]() -> std::optional<std::pair<double, double>> {
    Pg& page = state.current();
    const auto found = fields.find(&page);
    if (found == fields.end() || !page.focus || !page.focus->hasFocus()) return std::nullopt;
    TextField& f = *found->second.field;
    const QRectF caret = f.toPixels(f.caretRect());
    return std::pair{caret.top(), caret.bottom()};
  };
  // Measures the layout the field already has. None means that the page has no field at the
  // moment; asking does not make one.
  h.measureText = [this](Pg& page) -> std::optional<std::pair<double, double>> {
    const auto found = fields.find(&page);
    if (found == fields.end()) return std::nullopt;
    TextField& f = *found->second.field;
    const TextMeasure m = measureLaidOut(*f.layout(), f.controller().value().text);
    return std::pair{m.height, m.tail};
  };
  h.releasePage = [this](Pg& page) { release(page); };
  h.releaseFocus = [this] { fieldHost->setField(nullptr); };

  stack.paintText = [this](QPainter& p, Pg& page, int index, const QRectF& visible) { paint(p, page, index, visible); };
}

// Finds the owning pointer for a plain reference, looking at side pages too. An empty result means
// the page no longer belongs to the editor, and fieldOf then makes no field for it.
PgRef PageTextLayer::refOf(const Pg& page) const {
  for (const PgRef& p : state.pages) {
    if (p.get() == &page) return p;
    if (p->side.get() == &page) return p->side;
  }
  return {};
}

TextField* PageTextLayer::fieldOf(Pg& page) {
  if (page.isPdf() || page.isCanvas()) return nullptr;
  // After the editor let its pages go, no controller is made again.
  if (!page.text && !state.mounted()) return nullptr;
  const PgRef ref = refOf(page);
  if (!ref) return nullptr;
  // Creates the page's controller if there is none yet, which is why the mounted check has to come
  // before it.
  PageText& text = textOf(page);
  auto found = fields.find(&page);
  // The key is a bare address, which a later page may reuse, and a page may get a new controller.
  // An entry counts only if both still match; otherwise it is released first, since emplace would
  // not overwrite it.
  if (found == fields.end() || found->second.text.get() != &text || found->second.page.lock() != ref) {
    if (found != fields.end()) release(page);
    Entry entry{ref, page.text, page.focus, makeField(ref, text), {}};
    found = fields.emplace(&page, std::move(entry)).first;
  }
  TextField& field = *found->second.field;
  // Refreshed on each call, so a field found in the map follows a page whose files or position
  // changed since the last time.
  field.setReadOnly(!page.files);
  place(page, field);
  return &field;
}

std::unique_ptr<TextField> PageTextLayer::makeField(const PgRef& ref, PageText& text) {
  Pg& page = *ref;
  auto field = std::make_unique<TextField>(text, state.clock, systemClipboard());
  field->setStyle(pageText::style());
  field->setWidth(pageText::width);
  field->setCaretColor(colorArgb(Ds::theme().primary));
  TextField::Hooks hooks;
  // The page may go before its field does.
  hooks.keys = [this, weak = std::weak_ptr<Pg>(ref)](const TextKeyEvent& e) {
    const PgRef page = weak.lock();
    return page ? keys(*page, e) : KeyResult::ignored;
  };
  // Serves repaint() as a lookup key only and is never dereferenced, so it may outlast the page.
  const Pg* p = &page;
  field->setHooks(hooks);
  TextField* f = field.get();
  connect(f, &TextField::repaint, this, [this, p, f] { repaint(p, *f); });
  TextFocus* node = page.focus.get();
  node->setBusy(painting);
  // The field is the receiver of both focus connections, so they end with it even when the focus
  // node lives on with the page.
  connect(node, &TextFocus::focusRequested, f, [this, f] {
    fieldHost->setField(f);
    fieldHost->setFocus(Qt::OtherFocusReason);
  });
  connect(node, &TextFocus::changed, f, [this, f, node] {
    if (node->hasFocus()) fieldHost->setField(f);
    f->setFocused(node->hasFocus());
    // The bars show the format items while a page text has the focus.
    emit state.rebuild();
  });
  return field;
}

void PageTextLayer::repaint(const Pg* page, TextField& field) {
  // Only the text column is painted again: a key then costs no repaint of the
  // paper's edges, its shadow or other pages. The column reaches left to the
  // quote bars and covers the text as it was laid out before and now.
  const QRectF column(-16, -2, field.width() + 20, field.height() + 4);
  // Rounded outwards, so pixels only partly covered at a fractional zoom are painted too.
  const QRect now = field.toPixels(column).toAlignedRect();
  const auto found = fields.find(page);
  QRect dirty = now;
  if (found != fields.end()) {
    dirty |= found->second.shown;
    found->second.shown = now;
  }
  area.update(dirty & area.rect());
}

// Turns the text's corner from page units into pixels: a coordinate of 50 at scale 2 with an
// offset of 10 lands at 110. A side page's own scroll, sideY, is taken off before scaling.
void PageTextLayer::place(Pg& page, TextField& field) const {
  const QPointF at(page.left + pageText::left, page.top - page.sideY + pageText::top);
  field.setView(state.offset + at * state.scale, state.scale);
}

void PageTextLayer::placeAll() {
  for (auto& [page, entry] : fields)
    if (const PgRef p = entry.page.lock()) place(*p, *entry.field);
}

void PageTextLayer::release(const Pg& page) {
  const auto found = fields.find(&page);
  if (found == fields.end()) return;
  // Must precede the erase, which destroys the field the host may still show.
  if (fieldHost->field() == found->second.field.get()) fieldHost->setField(nullptr);
  fields.erase(found);
}

void PageTextLayer::prune() {
  for (auto it = fields.begin(); it != fields.end();) {
    const PgRef p = it->second.page.lock();
    // An entry stays only while its page is alive, still among the editor's pages and still using
    // the same controller. The last test catches a page whose text object was replaced.
    if (p && refOf(*p) == p && p->text == it->second.text) {
      ++it;
      continue;
    }
    if (fieldHost->field() == it->second.field.get()) fieldHost->setField(nullptr);
    it = fields.erase(it);
  }
}

void PageTextLayer::focus(Pg& page) {
  // fieldOf comes first because making the field is what connects the focus node; a request sent
  // earlier would find nobody to put the field on the host.
  if (fieldOf(page) && page.focus) page.focus->requestFocus();
}

bool PageTextLayer::focused() const {
  return focusedField() != nullptr;
}

TextField* PageTextLayer::focusedField() const {
  TextField* f = fieldHost->field();
  const TextFocus* node = f ? f->controller().focusNode() : nullptr;
  // The host keeps its field after the focus is lost, so having a field there is not enough.
  return node && node->hasFocus() ? f : nullptr;
}

KeyResult PageTextLayer::keys(Pg& page, const TextKeyEvent& e) {
  PageText* text = page.text.get();
  if (!text) return KeyResult::ignored;
  // The order decides who wins a key: line editing first, then the editor's own text keys, then
  // undo and redo, and Escape last. Only line editing sees key releases.
  if (lineKeys(*text, e, &systemClipboard()) == KeyResult::handled) return KeyResult::handled;
  if (e.phase == TextKeyEvent::Phase::up) return KeyResult::ignored;
  if (TextField* f = fieldOf(page); f && state.hooks.textKeys && state.hooks.textKeys(*text, *f, e))
    return KeyResult::handled;
  // Keypad keys carry an extra modifier, which would keep them from matching the same shortcut on
  // the main keys.
  const Qt::KeyboardModifiers mods = e.modifiers & ~Qt::KeypadModifier;
  // The optional holds true for undo and false for redo; none means the key is neither.
  if (const auto undo = journal::undoKey(QKeyCombination(mods, Qt::Key(e.key)))) {
    if (*undo)
      journal::undoAny(state);
    else
      journal::redoAny(state);
    return KeyResult::handled;
  }
  if (e.key == Qt::Key_Escape && mods == Qt::NoModifier) {
    escape(page);
    return KeyResult::handled;
  }
  return KeyResult::ignored;
}

void PageTextLayer::escape(Pg& page) {
  // The selection collapses to its moving end and the editor's keys take over.
  if (TextField* f = fieldOf(page)) {
    const TextValue& v = f->controller().value();
    if (v.hasSelection()) f->select(Selection::caret(v.selection.extent));
  }
  // The text gives up the focus before the editor's key handling takes it. The selection was
  // collapsed above: from 2 to 9, the caret ends at 9.
  if (page.focus) page.focus->unfocus();
  if (state.targets.focusKeys) state.targets.focusKeys();
}

// The field of the current page, or none if the page has no `files`, which is also when its field
// is read-only. Callers that change the text go through here.
TextField* PageTextLayer::editable() {
  Pg& page = state.current();
  if (!page.files) return nullptr;
  return fieldOf(page);
}

double PageTextLayer::textHeight(Pg& page) {
  // A page that cannot have a field falls back on the height stored with it.
  if (TextField* f = fieldOf(page)) return f->height();
  return page.textH;
}

// Follows one press from down to up. A mouse drives the field directly, so dragging can select. A
// finger only leaves a note at its down and acts at its up, if it was short and stayed near.
// Events of other pointers are ignored, except that a new down replaces the press.
void PageTextLayer::pointer(const PointerEvent& e, Qt::KeyboardModifiers modifiers) {
  const bool mine = press && press->pointer == e.pointer;
  const PgRef page = mine ? press->page.lock() : PgRef();
  TextField* f = page ? fieldOf(*page) : nullptr;
  switch (e.phase) {
    case PointerPhase::down: {
      press.reset();
      if (e.isPen() || !inTextField(e.position)) return;
      Pg& on = state.current();
      TextField* field = fieldOf(on);
      if (!field) return;
      const bool mouse = e.kind == PointerKind::mouse;
      press = Press{e.pointer, refOf(on), e.position, e.timeUs, mouse};
      if (!mouse) return;  // a finger may still scroll: its tap is taken at its up
      field->pointer(e, modifiers);
      focus(on);
      return;
    }
    case PointerPhase::move:
      if (!f) return;
      if (press->mouse)
        f->pointer(e);
      else if (QLineF(e.position, press->at).length() >= tapPx)
        press.reset();
      return;
    case PointerPhase::up:
    case PointerPhase::cancel: {
      if (!mine) return;
      // Copied before the reset, because the kind and time of the press are still needed below.
      const Press was = *press;
      press.reset();
      if (!f) return;
      if (was.mouse) {
        f->pointer(e);
        return;
      }
      // A finger lifted after 299999 microseconds still taps; one microsecond more and the press
      // does nothing.
      if (e.phase == PointerPhase::cancel || e.timeUs - was.timeUs > tapUs) return;
      // On a page without `files` the tap places no caret, but the text still takes the focus.
      if (page->files) f->tap(e.position);
      focus(*page);
      return;
    }
    case PointerPhase::hover:
      return;
  }
}

void PageTextLayer::paint(QPainter& p, Pg& page, int index, const QRectF& visible) {
  TextField* f = fieldOf(page);
  if (!f) return;
  p.save();
  p.translate(pageText::left, pageText::top);
  // The painter now starts at the text's corner, so the visible part is shifted the same way to
  // stay a matching clip.
  const QRectF clip = visible.translated(-pageText::left, -pageText::top);
  const Doc& doc = *page.doc();
  // The hint shows on the first page only, and only while it has neither typed text, strokes nor
  // text boxes. Its layout is made once and kept.
  if (f->controller().value().text.isEmpty() && index == 0 && doc.strokes().isEmpty() && doc.texts().isEmpty()) {
    if (!hint) {
      TextStyle grey = pageText::style();
      grey.color = hintColour;
      hint =
          Paragraph::layout(paragraphSpec({Span{emptyHint, grey, std::nullopt}}, pageText::style()), pageText::width);
    }
    hint->paint(p, QPointF(0, 0), {}, {}, clip);
  }
  // Holding the layout keeps it alive while the bars use it. The bars are painted before the text
  // and so lie beneath it.
  const std::shared_ptr<const Paragraph> laidOut = f->layout();
  QuoteBars(&page, state.accent()).paint(p, laidOut.get());
  f->paint(p, clip);
  p.restore();
}

// Takes page units and accepts the full page width, not just the text column, plus some slack
// below the last line. inTextField is the narrower test: it takes area pixels and stops at the
// field's edges.
bool PageTextLayer::inText(QPointF at) {
  Pg& page = state.current();
  if (page.isPdf() || page.isCanvas()) return false;
  return at.x() >= 0 && at.x() <= Pg::width && at.y() >= 0 &&
         at.y() <= textHeight(page) + pageText::top + pageText::slackBelow;
}

bool PageTextLayer::inTextField(QPointF local) {
  TextField* f = fieldOf(state.current());
  if (!f) return false;
  const QPointF at = f->toField(local);
  return at.x() >= 0 && at.x() <= f->width() && at.y() >= 0 && at.y() <= f->height();
}

bool PageTextLayer::placeCaret(QPointF local) {
  TextField* f = editable();
  if (!f) return false;
  f->caretAt(local);
  focus(state.current());
  return true;
}

bool PageTextLayer::toggleTask(QPointF local) {
  TextField* f = editable();
  if (!f) return false;
  PageText& text = f->controller();
  const int at = f->layout()->positionAt(f->toField(local)).offset;
  const TextValue& v = text.value();
  const std::optional<EditValue> ticked = toggleTaskAt(EditValue{v.text, v.selection}, at);
  if (!ticked) return false;
  // Goes through setValue like typing, so the marks are carried along with the changed text.
  text.setValue(TextValue{ticked->text, ticked->selection, {-1, -1}});
  return true;
}

bool PageTextLayer::openLinkAt(QPointF local) {
  TextField* f = editable();
  // False at each step means nothing was opened: no editable field, a point off the page text, no
  // link there, or an address that QUrl's strict parsing rejects.
  if (!f || !state.onPageText(local)) return false;
  const int at = f->layout()->positionAt(f->toField(local)).offset;
  const std::optional<QString> link = linkAt(f->controller().styled(), at);
  if (!link) return false;
  const QUrl uri(*link, QUrl::StrictMode);
  if (!uri.isValid()) return false;
  openLink()(uri.toString(QUrl::FullyEncoded));
  return true;
}

void PageTextLayer::continueBelow(QPointF at) {
  Pg& page = state.current();
  TextField* f = editable();
  if (!f) return;
  PageText& text = f->controller();
  // Distance from the end of the text down to the point, in page units.
  const double dy = at.y() - (textHeight(page) + pageText::top);
  int lines = 0;
  if (dy > pageText::slackBelow)
    lines = std::min(int(std::floor(dy / pageText::lineHeight)) + 1, pageText::maxLinesAdded);
  // The text is remembered before the empty lines go in, and only when some do. A point 2.5 line
  // heights below the end adds 3 lines, as long as that is beyond the slack and within the
  // maximum; inside the slack only the caret moves to the end.
  if (lines > 0) state.belowSnap = text.styled();
  const QString longer = text.value().text + QString(lines, u'\n');
  text.setValue(TextValue{longer, Selection::caret(int(longer.size())), {-1, -1}});
  focus(page);
}

// Tells whether a click here would act on something: a closed formula, a link or a task box. It
// changes nothing; the ticked text is computed only to see whether there is one.
bool PageTextLayer::pageTextClick(QPointF global) {
  TextField* f = fieldOf(state.current());
  if (!f) return false;
  const QPointF local = area.mapFromGlobal(global);
  // A tap opens a formula; the open one takes the text cursor.
  if (const std::optional<TextField::FormulaItem> formula = f->formulaUnder(local)) return !formula->open;
  const int at = f->layout()->positionAt(f->toField(local)).offset;
  const PageText& text = f->controller();
  if (linkAt(text.styled(), at)) return true;
  const TextValue& v = text.value();
  return toggleTaskAt(EditValue{v.text, v.selection}, at).has_value();
}

std::vector<PageTextLayer::ShownFormula> PageTextLayer::formulas() {
  std::vector<ShownFormula> shown;
  const std::vector<Pg*> pages = state.all();
  const QRectF visible(area.rect());
  for (std::size_t n = 0; n < pages.size(); ++n) {
    // Pages without a field are passed over instead of getting one, so listing the formulas
    // creates nothing.
    const auto found = fields.find(pages[n]);
    if (found == fields.end() || found->second.page.expired()) continue;
    for (const TextField::FormulaItem& f : found->second.field->formulaItems()) {
      if (!f.rect.intersects(visible)) continue;
      // The name joins the page's number, counted from 1, with the formula's offset in the text:
      // "formula:2:14" is at offset 14 on the second page. It changes when text in front of the
      // formula does.
      ShownFormula item{
          "formula:" + QString::number(n + 1) + ":" + QString::number(f.position), f.rect, f.latex, f.open, {}};
      // An open formula gets no action. For the others the page is held weakly and its field
      // looked up again at the press, since either may be gone or replaced by then.
      if (!f.open)
        item.press = [this, page = found->second.page, at = f.position] {
          if (const PgRef p = page.lock())
            if (TextField* field = fieldOf(*p)) field->openFormula(at);
        };
      shown.push_back(std::move(item));
    }
  }
  return shown;
}

}  // namespace plumwick
