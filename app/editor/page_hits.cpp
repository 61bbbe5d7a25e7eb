// Which page, paper, text or box lies under a pointer, and which devices draw.
#include <QtGlobal>

#include "app/base/app_module.h"
#include "app/editor/ink_page_state.h"
#include "app/model/page_reach.h"
#include "app/model/paragraph.h"
#include "app/pages/page_text.h"
#include "app/pages/text_field.h"

namespace plumwick {

namespace {
// How far from a line's characters a press still counts as on the text.
constexpr double textSlopY = 2;
constexpr double textSlopX = 3;
constexpr std::int64_t penNearUs = 1000000;
}  // namespace

QPointF InkPageState::toCanvas(QPointF local) {
  const Pg& p = current();
  return (local - offset) / scale - QPointF(p.left, p.top - p.sideY);
}

Pg& InkPageState::pageAtDoc(QPointF p) {
  // The last page whose top is at or above the point; the first for points above all.
  const int i = std::max(0, lastPageAtOrAbove(p.y()));
  Pg& main = *pages[i];
  if (const Pg* s = main.side.get()) {
    if (p.x() >= s->left && p.x() <= s->left + Pg::width && p.y() >= main.top && p.y() <= main.top + main.height)
      return *main.side;
  }
  return main;
}

void InkPageState::switchTo(QPointF local) {
  Pg& target = pageAtDoc((local - offset) / scale);
  if (&target == &current()) return;
  if (editing && !pressTaken && hooks.finishEdit) hooks.finishEdit(false, false);
  if (editing) return;  // a box stays in edit: its page stays current
  enter(target);
  emit rebuild();
}

bool InkPageState::onPaper(QPointF p) {
  Pg& c = current();
  const bool sh = sheet();
  const bool wide = c.inSheet(sh);
  const double room = wide ? pageReach::sheet : c.marginOpen(sh) ? pageReach::margin : 0;
  const double leftEdge = wide ? pageReach::sheetLeft : 0;
  return p.x() >= leftEdge && p.x() <= Pg::width + room && p.y() >= c.sideY && p.y() <= c.sideY + c.visibleH();
}

bool InkPageState::onSheet(QPointF p) {
  Pg& c = current();
  const bool sh = sheet();
  const double leftEdge = c.inSheet(sh) ? pageReach::sheetLeft : 0;
  return p.x() >= leftEdge && p.x() <= Pg::width + c.extra(sh) && p.y() >= c.sideY && p.y() <= c.sideY + c.visibleH();
}

bool InkPageState::onPageText(QPointF local) {
  Pg& c = current();
  TextField* field = targets.textField ? targets.textField(c) : nullptr;
  if (!field || field->controller().value().text.isEmpty()) return false;
  const auto para = field->layout();
  const QPointF at = field->toField(local);
  const int lineIndex = para->lineAt(para->positionAt(at));
  if (lineIndex < 0 || lineIndex >= para->lines().size()) return false;
  const LineMetrics& line = para->lines()[lineIndex];
  // A line's end already leaves out its line feed; an empty line is no text.
  if (line.end <= line.start) return false;
  const QRectF s = para->caretRect({line.start, Affinity::downstream});
  const QRectF e = para->caretRect({line.end, Affinity::upstream});
  return at.y() >= e.top() - textSlopY && at.y() <= e.bottom() + textSlopY && at.x() >= s.left() - textSlopX &&
         at.x() <= e.right() + textSlopX;
}

QList<TextBox> InkPageState::boxesAt(QPointF p) {
  QList<TextBox> out;
  const auto& texts = doc()->texts();
  const textBox::Look& look = boxLook();
  for (auto it = texts.crbegin(); it != texts.crend(); ++it)
    if (it->rect(look).contains(p)) out.push_back(*it);
  return out;
}

bool InkPageState::penIsNear(const PointerEvent& e) const {
  return e.timeUs - penSeen < penNearUs;
}

bool InkPageState::draws(const PointerEvent& e) const {
  if (textMode && designC()) return false;
  if (e.isPen()) return true;
  if ((tool == Tool::highlighter || tool == Tool::lasso) && e.kind == PointerKind::mouse) return true;
  if (!handDraws) return false;
  if (e.kind == PointerKind::mouse) return true;
  if (e.kind == PointerKind::touch) return !penIsNear(e);
  return false;
}

}  // namespace plumwick
