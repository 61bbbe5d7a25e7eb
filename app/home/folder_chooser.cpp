/*
 * Works out which folders can take a thing, shows them as rows in a dialog and answers with the
 * picked path. chooserRows reads the library and returns plain values; showFolderChooser makes a
 * MoveRow from each of them. A tap closes the route with the row's folder, and the continuation at
 * the end turns the dialog's result into an optional path.
 */
#include "app/home/folder_chooser.h"

#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/base/app_module.h"
#include "app/design/ds.h"
#include "app/design/ds_button.h"
#include "app/design/ds_dialog.h"
#include "app/design/ds_icon.h"
#include "app/design/ds_text.h"
#include "app/home/imported_view.h"
#include "app/library/library_disk.h"
#include "app/library/note_library.h"

namespace plumwick {

namespace {

constexpr char32_t topGlyph = 0xE2C2;
constexpr char32_t folderGlyph = 0xE25A;
constexpr char32_t currentGlyph = 0xE182;
constexpr int listMaxHeight = 360;

// The list of rows: scrolls once it is taller than the dialog allows.
class RowList : public QScrollArea {
 public:
  explicit RowList(QWidget* content) {
    setObjectName("chooser-rows");
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidget(content);
    viewport()->setAutoFillBackground(false);
    // Has to follow setWidget(), which switches the content's background filling on.
    content->setAutoFillBackground(false);
  }
  QSize sizeHint() const override {
    // Follows the content up to the limit: five rows of 44 ask for 220, while ten would ask for
    // 440 and get 360 with scrolling.
    const QSize inner = widget()->sizeHint();
    return QSize(inner.width(), std::min(listMaxHeight, inner.height()));
  }
};

}  // namespace

bool underUnsorted(const NoteLibrary& library, const QString& folder) {
  const QString root = library.root();
  // The added slash keeps a sibling such as /notes-old from counting as inside /notes. The root
  // itself gives false.
  if (!folder.startsWith(root + u'/')) return false;
  return library.rel(folder).section(u'/', 0, 0).toLower() == "unsorted";
}

std::vector<ChooserRow> chooserRows(const NoteLibrary& library, const QString& listed,
                                    const std::optional<QString>& thing, bool filing) {
  if (!thing) filing = true;
  const std::optional<QString> holder = thing ? std::optional(LibraryDisk::parentOf(*thing)) : std::nullopt;
  const QString prefix = filing ? "file:" : "move:";
  std::vector<ChooserRow> rows;
  // Added without asking canMove, so the list has at least this row. With no thing the holder is
  // empty and equals no folder, so no row is current.
  rows.push_back({filing ? "file:root" : "move:none", true, "Notes", 0, listed, holder == listed});
  for (const FolderAtDepth& f : library.allFolders(listed)) {
    const bool current = holder == f.folder;
    if (thing) {
      const bool fits = library.canMove(*thing, f.folder);
      // Filing drops a folder that cannot take the thing or lies under Unsorted. Moving drops one
      // that cannot take it, except the present holder, which stays as a dimmed row to show where
      // the thing is now.
      if (filing ? !fits || underUnsorted(library, f.folder) : !fits && !current) continue;
    } else if (underUnsorted(library, f.folder)) {
      continue;
    }
    const QString rel = library.rel(f.folder);
    // Filing gives a flat list with the whole path as label, such as "Maths / Algebra" at depth 1.
    // Moving gives a tree: the folder's own name, one level deeper than its depth so that it hangs
    // under "Notes".
    rows.push_back({prefix + rel, false, filing ? rel.split(u'/').join(" / ") : NoteLibrary::noteName(f.folder),
                    filing ? 1 : f.depth + 1, f.folder, current});
  }
  return rows;
}

QString chooserTitle(bool filing, const std::optional<QString>& title) {
  if (title) return *title;
  return filing ? QStringLiteral("Save to folder") : QStringLiteral("Move to");
}

MoveRow::MoveRow(const ChooserRow& row, std::function<void()> onChoose, QWidget* parent)
    : DsPressable(
          [&] {
            DsPressableConfig c;
            // A current row gets an empty handler, so pressing it chooses nothing.
            c.onTap = row.current ? std::function<void()>() : std::move(onChoose);
            c.semanticLabel = row.label;
            c.radius = 10;
            c.focusRing = true;
            return c;
          }(),
          parent),
      shown(row) {
  setObjectName(row.key);
  setFixedHeight(44);
}

// Depths 0 and 1 both start at 12, so "Notes" lines up with its direct children; depth 3 starts at
// 12 + 32 = 44.
double MoveRow::indentFor(int depth) {
  return 12 + 16.0 * std::max(0, depth - 1);
}

QSize MoveRow::sizeHint() const {
  return QSize(352, 44);
}

void MoveRow::paintContent(QPainter& p, const QRectF& r, const DsPressState& s) {
  if (!shown.current && (s.hovered || s.pressed)) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(DsColors::quiet));
    p.drawRoundedRect(r, 10, 10);
  }
  const QColor ink = QColor::fromRgba(shown.current ? DsColors::muted : DsColors::ink);
  const double x = r.left() + indentFor(shown.depth);
  const QRectF iconBox(x, r.center().y() - 10, 20, 20);
  paintGlyph(p, DsGlyph{shown.top ? topGlyph : folderGlyph}, iconBox, 20, ink);
  // The mark is 18 wide and starts 28 from the right edge, so 32 leaves a gap of 4 between it and
  // the text.
  const double markRoom = shown.current ? 32 : 12;
  const DsTextStyle style = Ds::body(ink);
  const double textLeft = iconBox.right() + 12;
  // Clamped at 0, as a very narrow row would otherwise give a negative text width.
  const DsTextLines lines = layoutText(shown.label, style, std::max(0.0, r.right() - markRoom - textLeft), 1);
  paintTextLines(p, lines, style, QPointF(textLeft, r.center().y() - lines.height() / 2));
  if (shown.current) paintGlyph(p, DsGlyph{currentGlyph}, QRectF(r.right() - 28, r.center().y() - 9, 18, 18), 18, ink);
}

QFuture<std::optional<QString>> showFolderChooser(QWidget* context, std::vector<ChooserRow> rows, QString title) {
  QFuture<DsResult> shown = showDialog(context, [rows, title](DsDialogRoute& route) -> QWidget* {
    auto* list = new QWidget;
    auto* col = new QVBoxLayout(list);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    for (const ChooserRow& row : rows) {
      // Copied for the handler, because `row` is just a reference into the list.
      const QString folder = row.folder;
      col->addWidget(new MoveRow(row, [&route, folder] { route.close(folder); }));
    }
    auto* cancel = new DsButton(
        "Cancel", [&route] { route.dismiss(); }, DsButtonKind::ghost, std::nullopt, 40);
    auto* frame = new DialogFrame(title, new RowList(list), {cancel}, true, 400);
    if (automationRun()) traceKeyedElements(frame);  // end-to-end runs press the rows by key
    return frame;
  });
  return shown.then([](const DsResult& r) -> std::optional<QString> {
    // A dismissed dialog has no result; a value that cannot become a string counts as no choice
    // too.
    if (!r || !r->canConvert<QString>()) return std::nullopt;
    return r->toString();
  });
}

}  // namespace plumwick
