/*
 * Paints the control that names the shown space and semester, and runs the popup in which another
 * one is picked. A tap on the control hands its box to the open callback; showSwitcher() takes
 * such a box as anchor and fills a popup with switcherPanel(). Each row there closes the popup
 * with a choice that has exactly one of its three fields set: a space, a semester or an action.
 * The picture keys and their glyphs are kept here as well and serve the new-space dialog too.
 */
#include "app/home/space_switcher.h"

#include <QDir>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

#include "app/design/ds.h"
#include "app/design/ds_label.h"
#include "app/design/ds_menu.h"
#include "app/design/ds_popup.h"

namespace plumwick {

namespace {

constexpr std::uint32_t hoverFill = DsColors::quiet;

// One selectable row of the panel: icon, text with its sub text, and a check when selected.
class SwitcherRow : public DsPressable {
 public:
  // The spoken label joins text and sub text, as in "Autumn, Now". It may read both parameters
  // because the base class is initialised before the members that move them away.
  SwitcherRow(const QString& key, std::function<void(QPainter&, const QRectF&)> icon, QString text, QString sub,
              bool selected, std::function<void()> onTap)
      : DsPressable(DsPressableConfig{false,
                                      true,
                                      std::move(onTap),
                                      {},
                                      sub.isEmpty() ? text : text + ", " + sub,
                                      selected,
                                      10,
                                      false,
                                      0.98,
                                      false}),
        icon(std::move(icon)),
        text(std::move(text)),
        sub(std::move(sub)),
        chosen(selected) {
    setObjectName(key);
    setMinimumHeight(44);
  }
  QSize sizeHint() const override {
    // The extra 8 matches the 4 that paintContent() leaves above and below. With line heights of
    // 18 and 15 the sum is 41, so the minimum of 44 applies. The width of 284 is the panel's 300
    // less its two margins of 8.
    const double h = QFontMetricsF(Ds::body().withSize(15).font()).height() +
                     (sub.isEmpty() ? 0 : QFontMetricsF(Ds::small().font()).height());
    return {284, std::max(44, int(std::ceil(h + 8)))};
  }

 protected:
  void paintContent(QPainter& p, const QRectF& r, const DsPressState& s) override {
    if (s.hovered) {
      p.setPen(Qt::NoPen);
      p.setBrush(argbColor(hoverFill));
      p.drawRoundedRect(r, 10, 10);
    }
    const QRectF inner = r.adjusted(12, 4, -12, -4);
    icon(p, QRectF(inner.left(), inner.top(), 22, inner.height()));
    // The check takes its room from the text, and only in the selected row. At a width of 284 the
    // inner box is 260 and the text gets 226, or 200 beside a check.
    const double checkW = chosen ? 18 + 8 : 0;
    const QRectF words(inner.left() + 22 + 12, inner.top(), inner.width() - 22 - 12 - checkW, inner.height());
    const DsTextStyle main = (chosen ? Ds::bodyStrong() : Ds::body()).withSize(15);
    const QFontMetricsF fm(main.font());
    const DsTextStyle small = Ds::small(argbColor(DsColors::muted));
    const QFontMetricsF sm(small.font());
    const double h = fm.height() + (sub.isEmpty() ? 0 : sm.height());
    // Centres the one or two lines as a block, so a row without sub text has its single line in
    // the middle.
    double y = words.center().y() - h / 2;
    p.setFont(main.font());
    p.setPen(main.color);
    p.drawText(QRectF(words.left(), y, words.width(), fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               fm.elidedText(text, Qt::ElideRight, words.width()));
    if (!sub.isEmpty()) {
      y += fm.height();
      p.setFont(small.font());
      p.setPen(small.color);
      p.drawText(QRectF(words.left(), y, words.width(), sm.height()), Qt::AlignLeft | Qt::AlignVCenter, sub);
    }
    if (chosen)
      paintGlyph(p, DsGlyph{0xE182, IconStyle::Bold}, QRectF(inner.right() - 18, inner.top(), 18, inner.height()), 18,
                 argbColor(DsColors::accent));
  }

 private:
  std::function<void(QPainter&, const QRectF&)> icon;
  QString text, sub;
  bool chosen;
};

QWidget* head(const QString& text) {
  auto* label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  const DsTextStyle style = Ds::label(argbColor(DsColors::muted));
  label->setFont(style.font());
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, style.color);
  label->setPalette(pal);
  label->setContentsMargins(12, 8, 12, 4);
  return label;
}

// Wraps an action as a menu row, with the key serving as both its value and its key.
QWidget* action(const QString& key, char32_t glyph, const QString& label, std::function<void()> onTap) {
  DsMenuItem item;
  item.value = key;
  item.label = label;
  item.icon = DsGlyph{glyph, IconStyle::Bold};
  item.key = key;
  item.style = Ds::bodyStrong().withSize(14);
  return new DsMenuRow(item, std::move(onTap), false);
}

}  // namespace

QString shelfLabel(const Space& space, const Semester& semester) {
  // Both conditions count: a semester's name is left out when the space does not use semesters,
  // even if one is given.
  if (space.usesSemesters && !semester.name.isEmpty()) return space.name + ", " + semester.name;
  return space.name;
}

std::pair<DsGlyph, DsGlyph> spaceGlyphs(const QString& icon) {
  struct Pair {
    const char* key;
    char32_t front, back;
  };
  static constexpr Pair table[] = {
      {"backpack", 0xE923, 0xE922}, {"house", 0xE2C5, 0xE2C4},    {"briefcase", 0xE0EF, 0xE0EE},
      {"books", 0xE759, 0xE758},    {"notebook", 0xE34F, 0xE34E}, {"globe", 0xE28D, 0xE28C},
  };
  // The fallback is the second entry, so "house" has to stay at index 1 or unknown keys will show
  // another picture.
  const Pair* found = &table[1];
  for (const Pair& p : table)
    if (icon == QLatin1String(p.key)) found = &p;
  return {DsGlyph{found->front, IconStyle::Duotone}, DsGlyph{found->back, IconStyle::Duotone}};
}

const std::vector<QString>& spaceIcons() {
  // The keys have to match those in the table of spaceGlyphs(); one that is missing there would be
  // drawn as a house. The list is built once and lives until the program ends, so the returned
  // reference stays valid.
  static const std::vector<QString> keys{"backpack", "house", "briefcase", "books", "notebook", "globe"};
  return keys;
}

// The base class starts with an empty configuration because the label, a member, does not exist
// yet while the base is built. The real configuration is set in the body. The texts are fixed from
// then on, so another space or semester needs a new switcher.
SpaceSwitcher::SpaceSwitcher(const Space& sp, const Semester& semester, std::function<void(QRectF)> open,
                             QWidget* parent)
    : DsPressable(DsPressableConfig{}, parent), space(sp), label(shelfLabel(sp, semester)) {
  DsPressableConfig cfg;
  cfg.semanticLabel = label + ": change space or semester";
  cfg.radius = 10;
  cfg.pressScale = 0.98;
  cfg.onTap = [this, open] {
    // The box is worked out at the time of the tap, so it follows any move or resize since the
    // control was built.
    if (open) open(QRectF(mapTo(window(), QPoint(0, 0)), QSizeF(size())));
  };
  setConfig(cfg);
  setObjectName("space-switcher");
  setMinimumHeight(44);
}

QSize SpaceSwitcher::sizeHint() const {
  const DsTextStyle style = Ds::body();
  // Margin 8, icon 18, gap 8, label, gap 8, arrow 12 and margin 8, which is 62 plus the label: 162
  // for a label 100 wide. paintContent() takes the same parts off again.
  const double w = 8 + 18 + 8 + QFontMetricsF(style.font()).horizontalAdvance(label) + 8 + 12 + 8;
  return {int(std::ceil(w)), 44};
}

void SpaceSwitcher::paintContent(QPainter& p, const QRectF& r, const DsPressState& s) {
  if (s.hovered) {
    p.setPen(Qt::NoPen);
    p.setBrush(argbColor(hoverFill));
    p.drawRoundedRect(r, 10, 10);
  }
  const QRectF inner = r.adjusted(8, 0, -8, 0);
  paintDuoIcon(p, spaceGlyphs(space.icon), QRectF(inner.left(), inner.top(), 18, inner.height()), 18,
               Ds::deep(argbColor(DsColors::accent)));
  DsTextStyle style = Ds::body(argbColor(DsColors::muted));
  style.weight = 500;
  const QFontMetricsF fm(style.font());
  // What is left for the label after the icon, the arrow and their gaps. A control 162 wide has
  // 146 inside its margins and leaves 100. The lower bound of 0 covers a control squeezed below
  // its fixed parts.
  const double room = std::max(0.0, inner.width() - 18 - 8 - 8 - 12);
  const QString shown = fm.elidedText(label, Qt::ElideRight, room);
  // The arrow follows the end of the shown text rather than the right edge, so a short label in a
  // wide control keeps its arrow close. An elided label pushes it no further than the room allows.
  const double textW = std::min(room, fm.horizontalAdvance(shown));
  p.setFont(style.font());
  p.setPen(style.color);
  p.drawText(QRectF(inner.left() + 26, inner.top(), room, inner.height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
  paintGlyph(p, DsGlyph{0xE136, IconStyle::Bold},
             QRectF(inner.left() + 26 + textW + 8, inner.top(), 12, inner.height()), 12, argbColor(DsColors::muted));
}

// Builds the rows once from the given values. Handlers capture copies of the space or semester, as
// they run long after the loops and the reference parameters are gone. They call close without
// checking it, so it must not be empty.
QWidget* switcherPanel(const std::vector<Space>& spaces, const Space& current, const Semester& semester,
                       std::function<void(SwitcherChoice)> close) {
  auto* panel = new QWidget;
  panel->setObjectName("switcher-panel");
  panel->setFixedWidth(300);
  auto* col = new QVBoxLayout(panel);
  col->setContentsMargins(8, 8, 8, 8);
  col->setSpacing(0);
  const QColor muted = argbColor(DsColors::muted);
  col->addWidget(head("Spaces"));
  for (const Space& sp : spaces) {
    auto glyphs = spaceGlyphs(sp.icon);
    col->addWidget(new SwitcherRow(
        "space:" + sp.name,
        [glyphs, muted](QPainter& p, const QRectF& box) { paintDuoIcon(p, glyphs, box, 22, muted); }, sp.name,
        QString(), QDir::cleanPath(sp.dir) == QDir::cleanPath(current.dir),
        [close, sp] {
          close(SwitcherChoice{sp, std::nullopt, QString()});
        }));
  }
  col->addWidget(action("new-space", 0xE3D4, "New space", [close] { close(SwitcherChoice{{}, {}, "space"}); }));
  // A space without semesters gets neither the list nor the action to start one.
  if (current.usesSemesters) {
    auto* line = dsHairline();
    col->addSpacing(4);
    col->addWidget(line);
    col->addSpacing(4);
    col->addWidget(head("Semesters in " + current.name));
    // A single semester leaves nothing to switch to, so the list is left out and the action alone
    // follows the heading.
    if (current.semesters.size() > 1) {
      // Runs from the last semester to the first, taking the last as the newest. "Now" marks that
      // one, while the check marks the one being shown: with A, B, C and B shown, the rows are C
      // with "Now", B with the check, then A.
      for (auto it = current.semesters.rbegin(); it != current.semesters.rend(); ++it) {
        const Semester se = *it;
        const bool newest = it == current.semesters.rbegin();
        col->addWidget(new SwitcherRow(
            "semester:" + se.name,
            [muted](QPainter& p, const QRectF& box) { paintGlyph(p, DsGlyph{0xE10A}, box, 22, muted); }, se.name,
            newest ? QStringLiteral("Now") : QString(), QDir::cleanPath(se.dir) == QDir::cleanPath(semester.dir),
            [close, se] {
              close(SwitcherChoice{std::nullopt, se, QString()});
            }));
      }
    }
    col->addWidget(action("new-semester", 0xE714, "Start a new semester", [close] {
      close(SwitcherChoice{{}, {}, "semester"});
    }));
  }
  return panel;
}

QFuture<std::optional<SwitcherChoice>> showSwitcher(QWidget* context, std::vector<Space> spaces, Space current,
                                                    Semester semester, QRectF anchor) {
  // The pick travels beside the popup's value, which only says that one was made.
  auto picked = std::make_shared<std::optional<SwitcherChoice>>();
  auto* route = new DsPopupRoute(
      context->window(), anchor,
      [=](DsPopupRoute& r) {
        QPointer<DsPopupRoute> self = &r;
        return switcherPanel(spaces, current, semester, [self, picked](SwitcherChoice c) {
          // A pick that arrives after the popup is destroyed is dropped. Otherwise the choice is
          // stored before close(), as the continuation below reads it once the result is in.
          if (!self) return;
          *picked = std::move(c);
          self->close(true);
        });
      },
      Ds::reducedMotion());
  return route->result().then([picked](const DsResult& r) -> std::optional<SwitcherChoice> {
    // A popup closed without a pick has no result, and the caller gets no choice.
    if (!r) return std::nullopt;
    return *picked;
  });
}

}  // namespace plumwick
