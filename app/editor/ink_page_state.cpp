/*
 * Holds the state of one open note and runs its life from start() through reveal() to dispose().
 * The constructor builds the tools around this object; the work of loading, saving and ending
 * edits comes in through `hooks`, most of them optional and tested before the call. start() wires
 * the first page and the listeners and then loads, while dispose() ends the edit, starts the
 * closing save and only then releases pages and tools. The current page is kept as an index plus
 * an optional side page, which enter() sets and current() reads.
 */
#include "app/editor/ink_page_state.h"

#include <QFuture>
#include <QGuiApplication>
#include <algorithm>

#include "app/base/app_module.h"
#include "app/design/ds.h"
#include "app/editor/colour_dots.h"
#include "app/editor/page_list.h"
#include "app/editor/side_pages.h"
#include "app/formula/formula_elements.h"
#include "app/model/formatting.h"
#include "app/pages/pdf_text.h"
#include "app/pages/text_box_tool.h"
#include "app/pdf/pdf_engine.h"
#include "app/tools/highlighter.h"
#include "app/tools/lasso_tool.h"
#include "app/tools/pen_style_x.h"
#include "app/tools/pictures.h"

namespace plumwick {

namespace {
constexpr std::int64_t revealFallbackUs = 400000;
}

std::vector<std::uint32_t> highlightColours() {
  return {0xFFFEEAB7, pastelOf(0xFF4F7CF7), pastelOf(0xFF38C793), pastelOf(0xFFF46AC2), pastelOf(0xFF8B6FF7)};
}

InkPageState::InkPageState(InkPage p, FrameClock& c, PdfProvider& engine, Lab& flags, Hooks h)
    : page(std::move(p)),
      clock(c),
      pdf(engine),
      lab(flags),
      plainLook(MdTheme(colorArgb(Ds::theme().primary)), false, formulaLook()),
      sheetLook(MdTheme(colorArgb(Ds::theme().primary)), true, formulaLook()),
      hooks(std::move(h)),
      manifestWrite(QtFuture::makeReadyFuture()),
      revealed(revealAtOnce()) {
  lassoTool = std::make_shared<LassoTool>(*this);
  penStyleX = std::make_shared<PenStyleX>(*this);
  pdfText = std::make_shared<PdfText>(*this);
  highlighter = std::make_shared<Highlighter>(*this);
  pictures = std::make_shared<Pictures>(*this);
  boxTool = std::make_shared<TextBoxTool>(*this);
  dots = std::make_shared<Dots>(*this);
  pageList = std::make_shared<PageList>(*this);
  sidePages = std::make_shared<SidePages>(*this);
  // Page steps of the journal go to the page list unless the caller brought its own handler.
  if (!hooks.pageStep) hooks.pageStep = [this](const JournalStep& step, bool undo) { pageList->step(step, undo); };
}

InkPageState::InkPageState(InkPage p, Hooks h)
    : InkPageState(std::move(p), FrameClock::instance(), PdfEngine::shared(), plumwick::lab(), std::move(h)) {}

InkPageState::~InkPageState() = default;

const textBox::Look& InkPageState::boxLook() const {
  return sheet() ? sheetLook : plainLook;
}

void InkPageState::log(const QString& name) {
  if (hooks.step) hooks.step(name);
}

void InkPageState::start() {
  // Runs once, and not at all after dispose().
  if (started || disposed) return;
  started = true;
  log("observe life cycle");
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    lifeConnection = connect(app, &QGuiApplication::applicationStateChanged, this, &InkPageState::lifecycleChanged);
  log("listen to flags");
  labConnection = connect(&lab, &Lab::changed, this, [this] {
    // Set before the signal, so that whoever rebuilds already finds the refit asked for.
    refit = true;
    emit rebuild();
  });
  log("wire first page");
  // Needs at least one page in `pages` at this point.
  if (hooks.wire) hooks.wire(*pages.front());
  log("listen to box editor");
  if (hooks.listenBox) hooks.listenBox();
  // A page visible from the beginning reports onShown after the next frame. Otherwise that waits
  // for reveal(), which the timer calls after 0.4 s if nothing else did so earlier.
  if (revealed) {
    log("shown after first frame");
    // The callback may run after the editor is gone, hence the guarded pointer and the mounted()
    // test.
    clock.afterNextFrame([self = QPointer<InkPageState>(this)] {
      if (self && self->mounted() && self->page.onShown) self->page.onShown();
    });
  } else {
    log("reveal fallback");
    revealTimer.start(revealFallbackUs, [this] { reveal(); });
  }
  log("load");
  // Comes last, so the listeners and the fallback timer are in place when loading begins.
  if (hooks.load) hooks.load();
}

void InkPageState::dispose() {
  if (disposed) return;
  // Set before any hook runs, so a second call, even one from inside a hook, returns at once.
  disposed = true;

  log("cancel reveal timer");
  revealTimer.stop();
  log("stop listening to flags");
  disconnect(labConnection);
  log("stop observing life cycle");
  disconnect(lifeConnection);
  log("dispose follow ticker");
  followTicker.reset();

  log("end edit");
  // Must come before the closing save below, so that the save can include what the edit leaves
  // behind.
  if (hooks.finishEdit) hooks.finishEdit(true, false);
  log("report view");
  // Needs the pages with their entries and the view still in place, so it runs before anything is
  // released.
  reportView();

  log("cancel timers");
  extrasTimer.stop();
  settleTimer.stop();
  zoomTimer.stop();
  log("release focus");
  if (hooks.releaseFocus) hooks.releaseFocus();

  log("close documents");
  for (const auto& [source, handle] : pdfs) pdf.close(handle);
  pdfs.clear();

  log("closing save");
  // The save is started here but not waited for: `page.done` receives its future, already finished
  // when there is no hook. What the save needs from the pages must not depend on the text and
  // focus objects reset further down.
  QFuture<void> save = hooks.closingSave ? hooks.closingSave() : QtFuture::makeReadyFuture();
  if (page.done) page.done(save);

  log("stop coasting");
  if (hooks.stopCoast) hooks.stopCoast();
  stopCoast();
  log("release pages");
  for (Pg* p : all()) {
    if (hooks.releasePage) hooks.releasePage(*p);
    p->text.reset();
    p->focus.reset();
  }

  log("release screen");
  if (hooks.releaseScreen) hooks.releaseScreen();
  boxTool->dispose();
  ctl.reset();
  boxFocus.reset();
  aheadTimer.stop();
  penStyleX->dispose();
  pictures->dispose();
}

void InkPageState::lifecycleChanged(Qt::ApplicationState state) {
  // Every state other than active counts as leaving: the edit ends first, then the save starts,
  // then the view is reported. The hook's second argument is true only for the inactive state, not
  // for hidden or suspended.
  if (!mounted() || state == Qt::ApplicationActive) return;
  if (hooks.finishEdit) hooks.finishEdit(false, state == Qt::ApplicationInactive);
  if (hooks.saveNow) hooks.saveNow();
  reportView();
}

Pg& InkPageState::current() {
  if (side) return *side;
  // A side page takes precedence. The index is clamped, so 5 with three pages gives the last one,
  // but `pages` must not be empty.
  return *pages[std::clamp<qsizetype>(index, 0, pages.size() - 1)];
}

QTransform InkPageState::view() const {
  // Scales first and then shifts: at scale 2 with an offset of 30, page position 10 lands at 50.
  return QTransform(scale, 0, 0, scale, offset.x(), offset.y());
}

// Lists each main page directly followed by its side page. The pointers do not own the pages and
// hold only as long as `pages` keeps them.
std::vector<Pg*> InkPageState::all() const {
  std::vector<Pg*> out;
  out.reserve(pages.size());
  for (const PgRef& p : pages) {
    out.push_back(p.get());
    if (p->side) out.push_back(p->side.get());
  }
  return out;
}

void InkPageState::enter(Pg& p) {
  // A side page is found through its parent, so the index points at the main page in both cases. A
  // page that is not in the list leaves the current one unchanged.
  const Pg* main = p.parent ? p.parent : &p;
  const auto found = std::find_if(pages.begin(), pages.end(), [&](const PgRef& r) { return r.get() == main; });
  if (found == pages.end()) return;
  index = int(found - pages.begin());
  side = p.parent ? &p : nullptr;
}

void InkPageState::work(Pg& p) {
  // Only the first work on a page triggers a rebuild.
  if (p.worked) return;
  p.worked = true;
  emit rebuild();
}

void InkPageState::reportView() {
  if (viewport.isEmpty()) return;
  for (const PgRef& p : pages)
    if (!p->entry) return;  // not loaded: the stored view would be of the wrong note
  // Turns the top of the view into page units: with viewTop() at 40, an offset of -260 and scale
  // 1.5, y is 200.
  if (page.onView) page.onView((viewTop() - offset.y()) / scale, zoom);
}

void InkPageState::reveal() {
  revealTimer.stop();
  // Only the first reveal counts, whether it comes from the timer or from elsewhere, so onShown is
  // not reported twice.
  if (!mounted() || revealed) return;
  revealed = true;
  emit rebuild();
  clock.afterNextFrame([self = QPointer<InkPageState>(this)] {
    if (self && self->mounted() && self->page.onShown) self->page.onShown();
  });
}

bool InkPageState::sheet() const {
  return lab.sheet();
}

bool InkPageState::designC() const {
  // A compact layout overrides the flag.
  return lab.designC() && !compact;
}

bool InkPageState::animationsOff() const {
  return hooks.animationsOff ? hooks.animationsOff() : Ds::reducedMotion();
}

QString& InkPageState::title() {
  // Copied on first use; from then on callers read and change this copy through the reference, and
  // `page.title` keeps the old text.
  if (!shownTitle) shownTitle = page.title;
  return *shownTitle;
}

const PenStyle& InkPageState::pen() {
  // Parsed once and cached, so a later change to `page.penStyle` does not show here.
  if (!penCache) penCache = PenStyle::fromJson(page.penStyle);
  return *penCache;
}

const std::vector<std::uint32_t>& InkPageState::penPins() {
  if (!penPinsCache) {
    static const std::vector<std::uint32_t> defaults{0xFF111111, 0xFF4F7CF7, 0xFF38C793, 0xFFFF9F43,
                                                     0xFF8B6FF7, 0xFFF46AC2, 0xFF22B8CF};
    auto stored = page.pins ? page.pins("pen") : std::nullopt;
    // A missing stored list is treated as an empty one, and the defaults stand in for both.
    penPinsCache = ifEmpty(stored.value_or(std::vector<std::uint32_t>{}), defaults);
  }
  return *penPinsCache;
}

const std::vector<std::uint32_t>& InkPageState::hlPins() {
  if (!hlPinsCache) {
    auto stored = page.pins ? page.pins("highlighter") : std::nullopt;
    hlPinsCache = ifEmpty(stored.value_or(std::vector<std::uint32_t>{}), highlightColours());
  }
  return *hlPinsCache;
}

// Replaces only the cached list; `page.setPins` is not called here, so storing the pins is a
// separate step.
void InkPageState::setPinsOf(bool highlighter, std::vector<std::uint32_t> pins) {
  (highlighter ? hlPinsCache : penPinsCache) = std::move(pins);
}

}  // namespace plumwick
