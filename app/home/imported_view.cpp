/*
 * Builds the widgets of the Imported place from the launcher state, anew on each call.
 * importedPlaceView() stacks the title, the progress line while there is progress, and then either
 * a status line or the two panes, sections at the left and pages at the right. The widgets don't
 * update themselves: a tap calls into ImportedPlace, directly or through state.act, and the change
 * shows once the home is built again. Handlers and painters run long after the building functions
 * have returned, so they capture copies of the row data and refer only to the long-lived state and
 * place.
 */
#include "app/home/imported_view.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <cstdio>

#include "app/design/ds.h"
#include "app/design/ds_button.h"
#include "app/design/ds_field.h"
#include "app/design/ds_icon.h"
#include "app/design/ds_label.h"
#include "app/design/ds_motion.h"
#include "app/design/ds_pressable.h"
#include "app/home/home_labels.h"
#include "app/home/imported_place.h"
#include "app/home/launcher_state.h"
#include "app/home/onenote_card.h"

namespace plumwick {

namespace {

constexpr char32_t findGlyph = 0xE30C;
constexpr char32_t openGlyph = 0xE136;
constexpr char32_t foldedGlyph = 0xE13A;
constexpr char32_t notebookGlyph = 0xE34E;
constexpr char32_t addAllGlyph = 0xE20C;
constexpr char32_t folderGlyph = 0xE25A;
constexpr char32_t checkGlyph = 0xE184;
constexpr std::uint32_t rowHover = 0xFFF3F5F7;
constexpr std::uint32_t green = 0xFF38C793;
constexpr int leftWidth = 264;
constexpr int paneGap = 24;

QColor deepBlue() {
  return Ds::deep(argbColor(DsColors::accent));
}

// A frameless scroll area over `list`, keyed, that shows the pane behind it.
QScrollArea* seeThroughScroll(QWidget* list, const QString& key) {
  auto* scroll = new QScrollArea;
  scroll->setObjectName(key);
  scroll->setFrameShape(QFrame::NoFrame);
  // The list takes the width of the viewport, so its rows stretch with the pane and only the
  // height scrolls when they fit.
  scroll->setWidgetResizable(true);
  scroll->viewport()->setAutoFillBackground(false);
  list->setAutoFillBackground(false);
  scroll->setWidget(list);
  return scroll;
}

QLabel* text(const QString& s, const DsTextStyle& style, bool wrap = false) {
  return dsLabel(s, style, wrap);
}

void drawLine(QPainter& p, const QString& s, const DsTextStyle& style, const QRectF& box,
              Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
  // The font must be set before the text is shortened, since the painter's font metrics follow it.
  p.setFont(style.font());
  p.setPen(style.color);
  p.drawText(box, align, p.fontMetrics().elidedText(s, Qt::ElideRight, int(box.width())));
}

double advance(const QString& s, const DsTextStyle& style) {
  return QFontMetricsF(style.font()).horizontalAdvance(s);
}

// A painted, tappable row of a pane.
DsPressable* pressRow(const QString& key, const QString& label, int height, DsPaint paint, std::function<void()> onTap,
                      std::optional<bool> selected = std::nullopt) {
  // onTap may be empty: the link to the section's folder passes none while an import runs.
  DsPressableConfig cfg;
  cfg.builder = std::move(paint);
  cfg.onTap = std::move(onTap);
  cfg.semanticLabel = label;
  cfg.selected = selected;
  cfg.radius = 10;
  cfg.pressScale = 1.0;
  auto* row = new DsPressable(cfg);
  row->setObjectName(key);
  row->setAccessibleName(label);
  row->setMinimumHeight(height);
  // The height doesn't grow, so spare room goes to the stretch below the rows and not into them.
  row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  return row;
}

void hoverFill(QPainter& p, const QRectF& r, const DsPressState& s) {
  // When it does draw, it leaves its pen and brush set on the painter; what is drawn afterwards
  // sets its own.
  if (!s.hovered) return;
  p.setPen(Qt::NoPen);
  p.setBrush(argbColor(rowHover));
  p.drawRoundedRect(r, 10, 10);
}

// The count of new pages at a row's right; its width.
double drawFresh(QPainter& p, const QRectF& r, int fresh) {
  // The result is the room the count takes from the title, with its margin of 12 included: a text
  // 38 wide is drawn in 40 and returns 52. With nothing new it is 0 and the title gets the whole
  // row.
  if (fresh <= 0) return 0;
  const QString s = QString::number(fresh) + " new";
  const DsTextStyle style = Ds::small(deepBlue()).withWeight(600);
  // The extra 2 keeps drawLine() from shortening the count, as it rounds the box down to whole
  // pixels.
  const double w = advance(s, style) + 2;
  drawLine(p, s, style, QRectF(r.right() - 12 - w, r.top(), w, r.height()), Qt::AlignRight | Qt::AlignVCenter);
  return w + 12;
}

QWidget* notebookRow(ImportedPlace& place, const ImportedRow& row) {
  // The row is captured by value: it comes from a list that is gone by the time the widget paints.
  auto paint = [row](QPainter& p, const QRectF& r, const DsPressState& s) {
    hoverFill(p, r, s);
    const DsGlyph arrow{row.open ? openGlyph : foldedGlyph, IconStyle::Bold};
    paintGlyph(p, arrow, QRectF(r.left() + 4, r.top(), 24, r.height()), 14, argbColor(DsColors::muted));
    paintGlyph(p, DsGlyph{notebookGlyph}, QRectF(r.left() + 28, r.top(), 24, r.height()), 18,
               argbColor(DsColors::accent));
    // The count is drawn first because its width limits the title. In a row 264 wide with a count
    // taking 52, the title gets 264 - 58 - 52 - 8 = 146 and is cut with an ellipsis beyond that.
    const double right = drawFresh(p, r, row.fresh);
    drawLine(p, row.title, Ds::label(argbColor(DsColors::ink)),
             QRectF(r.left() + 58, r.top(), r.width() - 58 - right - 8, r.height()));
  };
  const QString book = row.book;
  return pressRow(row.key, row.label, 44, paint, [&place, book] { place.foldBook(book); });
}

QWidget* sectionRow(ImportedPlace& place, const ImportedRow& row) {
  // A second line, present for search hits and recent sections, needs the taller row.
  const int height = row.sub.isEmpty() ? 40 : 52;
  auto paint = [row](QPainter& p, const QRectF& r, const DsPressState& s) {
    // The tint of the shown section takes the place of the hover fill, so pointing at it changes
    // nothing.
    if (row.selected) {
      p.setPen(Qt::NoPen);
      p.setBrush(Ds::tint(argbColor(DsColors::accent), 0.1));
      p.drawRoundedRect(r, 10, 10);
    } else {
      hoverFill(p, r, s);
    }
    const double right = drawFresh(p, r, row.fresh);
    const double left = r.left() + row.indent;
    const double w = r.width() - row.indent - right - 8;
    DsTextStyle first = Ds::body(argbColor(DsColors::ink)).withWeight(500);
    if (row.selected) first = first.withColor(deepBlue()).withWeight(600);
    if (row.sub.isEmpty()) {
      drawLine(p, row.title, first, QRectF(left, r.top(), w, r.height()));
      return;
    }
    // The two lines meet at the middle of the row: at 52 high, the title ends at 26 and the second
    // line starts there.
    const double mid = r.top() + r.height() / 2;
    drawLine(p, row.title, first, QRectF(left, mid - first.lineHeight(), w, first.lineHeight()));
    const DsTextStyle sub = Ds::small(argbColor(DsColors::muted));
    drawLine(p, row.sub, sub, QRectF(left, mid, w, sub.lineHeight()));
  };
  const QString book = row.book;
  const int section = row.section;
  return pressRow(
      row.key, row.label, height, paint, [&place, book, section] { place.showSection(book, section); }, row.selected);
}

QLineEdit* findField(ImportedPlace& place) {
  auto* field = new QLineEdit;
  field->setObjectName("onenote-find");
  field->setPlaceholderText("Find in OneNote");
  field->setAccessibleName("Find in OneNote");
  applyFieldLook(field, denseFieldLook(Ds::body(argbColor(DsColors::ink))));
  QPixmap icon(18, 18);
  // A new pixmap holds undefined pixels, so it is cleared before the glyph goes on it. The
  // painter's own block ends the painting before the pixmap is made into an icon.
  icon.fill(Qt::transparent);
  {
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    paintGlyph(p, DsGlyph{findGlyph}, QRectF(0, 0, 18, 18), 16, argbColor(DsColors::muted));
  }
  field->addAction(QIcon(icon), QLineEdit::LeadingPosition);
  // textEdited fires for typing only, not for setText(), so filling in the kept text doesn't start
  // another search and another rebuild.
  field->setText(place.findText());
  // The home's rebuild gives the new field the old one's focus and cursor.
  QObject::connect(field, &QLineEdit::textEdited, field, [&place](const QString& t) { place.findInOneNote(t); });
  return field;
}

QWidget* sectionsPane(ImportedPlace& place) {
  auto* pane = new QWidget;
  pane->setFixedWidth(leftWidth);
  auto* col = new QVBoxLayout(pane);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(8);
  col->addWidget(findField(place));
  auto* list = new QWidget;
  auto* rows = new QVBoxLayout(list);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(2);
  // The rows arrive in display order with headings and gaps among them, so this loop only picks a
  // widget for each kind.
  for (const ImportedRow& row : place.sectionsList()) {
    switch (row.kind) {
      case ImportedRow::Kind::heading: {
        auto* head = text(row.title, Ds::small(argbColor(DsColors::muted)));
        head->setContentsMargins(12, 8, 0, 4);
        rows->addWidget(head);
        break;
      }
      case ImportedRow::Kind::gap:
        rows->addSpacing(12);
        break;
      case ImportedRow::Kind::nothing: {
        auto* none = text(row.title, Ds::body(argbColor(DsColors::muted)), true);
        none->setObjectName("onenote-nothing");
        none->setContentsMargins(12, 8, 0, 0);
        rows->addWidget(none);
        break;
      }
      case ImportedRow::Kind::notebook:
        rows->addWidget(notebookRow(place, row));
        break;
      case ImportedRow::Kind::section:
        rows->addWidget(sectionRow(place, row));
        break;
    }
  }
  // The stretch takes the spare height, so a short list stays at the top.
  rows->addStretch(1);
  col->addWidget(seeThroughScroll(list, "onenote-sections"), 1);
  return pane;
}

QWidget* pageRow(LauncherState& state, const ImportedPane& pane, const ImportedPageRow& row, bool busy) {
  auto* box = new QWidget;
  box->setObjectName("onenote-page:" + row.page.name);
  box->setMinimumHeight(60);
  auto* line = new QHBoxLayout(box);
  line->setContentsMargins(8, 8, 8, 8);
  line->setSpacing(12);
  // The dot takes its place in each row and is coloured only for new pages, so all the names start
  // at the same edge.
  auto* dot = new QWidget;
  dot->setFixedSize(8, 8);
  if (row.fresh) {
    dot->setObjectName("new-dot");
    dot->setStyleSheet(QStringLiteral("background: #4F7CF7; border-radius: 4px;"));
  }
  line->addWidget(dot, 0, Qt::AlignVCenter);
  auto* words = new QVBoxLayout;
  words->setSpacing(0);
  auto* name = text(row.name, Ds::bodyStrong(argbColor(DsColors::ink)));  // Inter 600 at 15, line height 1.5
  name->setMinimumWidth(40);
  // The layout ignores the name's own width, so a long page name can't push the button out or
  // widen the pane; it can shrink down to 40.
  name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  name->setObjectName("page-name");
  words->addWidget(name);
  // A page whose time could not be read shows its name alone.
  if (row.modified) {
    auto* when = text(shortDate(*row.modified), Ds::label(argbColor(DsColors::muted)));
    words->addWidget(when);
  }
  line->addLayout(words, 1);
  if (row.fresh) {
    // Stays empty while an import runs, so the button then has nothing to call and no second
    // import starts from here.
    std::function<void()> add;
    if (!busy) {
      const OneNoteBook book = pane.book;
      const int section = pane.section;
      // Copied, because the pane these come from is a local of pagesPane() and gone before the
      // button can be pressed.
      const OneNotePageRef page = row.page;
      add = [&state, book, section, page] {
        state.act(state.imported().bringPages(book, section, {page}), "bring a OneNote page over");
      };
    }
    auto* button = new DsButton("Add", add, DsButtonKind::tonal);
    button->setObjectName("add:" + row.page.name);
    line->addWidget(button, 0, Qt::AlignVCenter);
  } else {
    auto* check = new QLabel;
    QPixmap mark(18, 18);
    // Cleared first, as for the find icon, so that only the check mark is painted.
    mark.fill(Qt::transparent);
    {
      QPainter p(&mark);
      p.setRenderHint(QPainter::Antialiasing);
      paintGlyph(p, DsGlyph{checkGlyph}, QRectF(0, 0, 18, 18), 16, argbColor(green));
    }
    check->setPixmap(mark);
    line->addWidget(check, 0, Qt::AlignVCenter);
    auto* added = text("Added", Ds::label(Ds::deep(argbColor(green))));
    added->setObjectName("added:" + row.page.name);
    line->addWidget(added, 0, Qt::AlignVCenter);
  }
  return box;
}

QWidget* pagesPane(LauncherState& state) {
  ImportedPlace& place = state.imported();
  auto* pane = new QWidget;
  auto* col = new QVBoxLayout(pane);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(8);
  const std::optional<ImportedPane> shown = place.pagesList();
  // The notebooks may be read while no section can be shown, for instance when they have no
  // sections; the right side is then an empty pane.
  if (!shown) return pane;
  const bool busy = state.oneNote().running();
  auto* head = new QHBoxLayout;
  auto* header = text(shown->header, Ds::title(argbColor(DsColors::ink)));
  header->setObjectName("section-header");
  header->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  head->addWidget(header, 1);
  if (shown->bring > 0) {
    std::function<void()> bring;
    if (!busy) {
      const OneNoteBook book = shown->book;
      const int section = shown->section;
      // These are the very pages the button counts: with three new pages the label says 3 and the
      // list holds those three. They are fixed when the pane is built.
      QList<OneNotePageRef> fresh;
      for (const ImportedPageRow& r : shown->pages)
        if (r.fresh) fresh.append(r.page);
      bring = [&state, book, section, fresh] {
        state.act(state.imported().bringPages(book, section, fresh), "bring OneNote pages over");
      };
    }
    auto* all = new DsButton(QStringLiteral("Add the %1 new pages").arg(shown->bring), bring, DsButtonKind::primary,
                             DsGlyph{addAllGlyph});
    all->setObjectName("bring-section");
    head->addWidget(all);
  }
  col->addLayout(head);

  // "Goes to" and the link to the section's folder.
  auto* goes = new QHBoxLayout;
  goes->setSpacing(6);
  goes->addWidget(text("Goes to", Ds::label(argbColor(DsColors::muted))));
  const QString where = shown->place;
  auto paint = [where](QPainter& p, const QRectF& r, const DsPressState& s) {
    paintGlyph(p, DsGlyph{folderGlyph}, QRectF(r.left(), r.top(), 20, r.height()), 16, argbColor(DsColors::accent));
    DsTextStyle style = Ds::label(deepBlue());
    // The underline follows the pointer, so the text is drawn here with its own font and not
    // through drawLine().
    QFont font = style.font();
    font.setUnderline(s.hovered);
    p.setFont(font);
    p.setPen(style.color);
    // The 44 leaves room around the text: it starts at 24, after the folder glyph, and the arrow
    // begins 2 past it and is 16 wide. In a link 200 wide the text gets at most 156, and a longer
    // path is shortened.
    const double w = std::min(advance(where, style) + 2, r.width() - 44);
    p.drawText(QRectF(r.left() + 24, r.top(), w, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(where, Qt::ElideRight, int(w)));
    paintGlyph(p, DsGlyph{openGlyph}, QRectF(r.left() + 26 + w, r.top(), 16, r.height()), 12,
               argbColor(DsColors::accent));
  };
  // Empty while an import runs, as with the buttons, so a section's folder can't be changed from
  // here in the middle of one.
  std::function<void()> choose;
  if (!busy) {
    const OneNoteBook book = shown->book;
    const int section = shown->section;
    choose = [&state, book, section] {
      state.act(state.imported().chooseSectionPlace(book, section), "choose where the section goes");
    };
  }
  auto* link = pressRow("section-place", "Goes to " + where, 32, paint, choose);
  // Wide enough that the path isn't shortened at this size: a text 100 wide gives 156, of which
  // the painter allows it up to 112 and needs 102; the arrow then ends at 144.
  link->setMinimumWidth(int(advance(where, Ds::label()) + 56));
  link->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  goes->addWidget(link);
  // Keeps the link beside "Goes to" and leaves the rest of the line free.
  goes->addStretch(1);
  col->addLayout(goes);

  auto* list = new QWidget;
  auto* rows = new QVBoxLayout(list);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  for (const ImportedPageRow& row : shown->pages) {
    rows->addWidget(pageRow(state, *shown, row, busy));
    auto* rule = new QFrame;
    rule->setFixedHeight(1);
    rule->setStyleSheet(QStringLiteral("background: #E7EBF0;"));
    rows->addWidget(rule);
  }
  rows->addStretch(1);
  // The key carries the notebook's id and the section's index, so the lists of two sections never
  // share one.
  auto* scroll = seeThroughScroll(list, "onenote-pages:" + shown->book.id + "/" + QString::number(shown->section));
  col->addWidget(scroll, 1);
  return pane;
}

// The small spinning ring of the progress line.
class Ring : public QWidget {
 public:
  Ring() {
    setFixedSize(16, 16);
    dsLoop(this, 0, 360, 900, [this](double v) { angle = v; });
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(argbColor(DsColors::accent), 2);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    // Qt counts arcs in sixteenths of a degree, counter-clockwise when positive. The minus makes
    // the ring turn clockwise as the angle grows: 90 starts it at -1440. The span of 270 degrees
    // leaves a quarter open.
    p.drawArc(QRectF(2, 2, 12, 12), int(-angle * 16), 270 * 16);
  }

 private:
  double angle = 0;
};

}  // namespace

void traceKeyedElements(QWidget* root) {
  // The pointer turns null when the widget is deleted, and the check below then ends the call.
  auto trace = [w = QPointer<QWidget>(root)] {
    if (!w) return;
    // This reaches children at every depth, but not the root itself.
    for (QWidget* e : w->findChildren<QWidget*>()) {
      const QString key = e->objectName();
      // Left out are widgets without a name, those whose name starts with "qt_", as Qt's own inner
      // parts do, and those not visible now.
      if (key.isEmpty() || key.startsWith("qt_") || !e->isVisible()) continue;
      const QPoint at = e->mapToGlobal(QPoint(0, 0));
      // One line per widget, with tabs between the key, the place and size in screen coordinates,
      // and the accessible name.
      std::fprintf(stderr, "element: %s\t%d %d %d %d\t%s\n", qPrintable(key), at.x(), at.y(), e->width(), e->height(),
                   qPrintable(e->accessibleName()));
    }
    std::fflush(stderr);
  };
  // Once laid out, and again once an opening transition has ended.
  QTimer::singleShot(0, root, trace);
  // The root is also the timer's context, so a pending call is dropped when it is deleted.
  QTimer::singleShot(250, root, trace);
}

QWidget* importedPlaceView(LauncherState& state) {
  ImportedPlace& place = state.imported();
  auto* box = new QWidget;
  box->setObjectName("imported");
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(4);
  auto* title = text("Imported", Ds::pageTitle());
  title->setObjectName("home-title");
  col->addWidget(title);
  col->addWidget(
      text("From OneNote on this computer. Nothing in OneNote changes.", Ds::body(argbColor(DsColors::muted)), true));
  col->addSpacing(12);

  // The progress is separate from the status below: while pages are brought over, the line stands
  // above the panes, which stay in view.
  if (const auto& progress = state.oneNote().progress()) {
    auto* line = new QWidget;
    line->setObjectName("imported-progress");
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(new Ring);
    auto* said = text(oneNoteText::placeProgress(*progress), Ds::body(argbColor(DsColors::ink)));
    said->setObjectName("imported-progress-text");
    said->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(said, 1);
    col->addWidget(line);
    col->addSpacing(8);
  }

  const std::optional<QString> status = place.status();
  if (status) {
    // Three cases: no status shows the panes, a text shows that text, and an empty one shows
    // nothing here because the progress line already speaks.
    if (!status->isEmpty()) {
      auto* row = new QHBoxLayout;
      row->setSpacing(12);
      auto* said = text(*status, Ds::body(argbColor(DsColors::muted)), true);
      said->setObjectName("imported-status");
      row->addWidget(said, 1);
      // Only a failed reading can be tried again; the waiting text and the one for no notebooks
      // stand without a button.
      if (place.error()) {
        auto* again = new DsButton(
            "Try again", [&state] { state.act(state.imported().readOneNote(), "read OneNote"); }, DsButtonKind::tonal);
        again->setObjectName("imported-again");
        row->addWidget(again);
      }
      col->addLayout(row);
    }
  } else {
    auto* panes = new QHBoxLayout;
    panes->setSpacing(paneGap);
    panes->addWidget(sectionsPane(place));
    panes->addWidget(pagesPane(state), 1);
    auto* holder = new QWidget;
    holder->setLayout(panes);
    panes->setContentsMargins(0, 0, 0, 0);
    // The panes fill the rest of the window; their lists scroll.
    const QSizeF screen = state.environment().screenSize ? state.environment().screenSize() : QSizeF(1280, 800);
    // On a screen 800 high the panes get at least 580; on one 500 high the floor of 320 applies,
    // as 280 would be too little.
    holder->setMinimumHeight(std::max(320, int(screen.height()) - 220));
    col->addWidget(holder, 1);
  }
  return box;
}

}  // namespace plumwick
