// The design-C Settings and Trash places and the default-PDF notice: members
// of HomeC, rebuilt from the launcher state like the rest of the home.
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "app/design/ds.h"
#include "app/design/ds_button.h"
#include "app/design/ds_icon.h"
#include "app/design/ds_label.h"
#include "app/home/home_c.h"
#include "app/home/home_labels.h"
#include "app/home/home_notice.h"

namespace plumwick {

namespace {

// The days an item is counted down from. The subtitle in trashC spells out the same 30, so change
// both together.
constexpr int trashDays = 30;

// Starts from the body style and replaces colour, size, weight and height; the rest stays as
// Ds::body has it.
DsTextStyle interStyle(int weight, QColor colour, double size, double height) {
  DsTextStyle style = Ds::body(colour).withSize(size).withWeight(weight);
  style.height = height;
  return style;
}

// A row with a hairline at its bottom.
class ListRow : public QWidget {
 protected:
  // The line takes the lowest pixel row, which is why the rows below have a bottom margin one
  // larger than the top one: 12 and 13, 10 and 11.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(QRect(0, height() - 1, width(), 1), argbColor(DsColors::hairline));
  }
};

class GlyphBox : public QWidget {
 public:
  explicit GlyphBox(char32_t code) : code(code) { setFixedSize(22, 22); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    paintGlyph(p, DsGlyph{code}, QRectF(rect()), 22, argbColor(DsColors::muted));
  }

 private:
  char32_t code;
};

// The column comes back without a parent. Callers cast its layout to QVBoxLayout without a check,
// so it must stay one.
QWidget* listColumn() {
  auto* column = new QWidget;
  auto* col = new QVBoxLayout(column);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  return column;
}

}  // namespace

QString trashDetail(const Trashed& item, const QDateTime& now) {
  QString detail = "Deleted " + timeAgo(item.trashedAt, now);
  // Just the last step of the place is named: "School/Maths" reads "from Maths". An empty place
  // leaves the phrase out.
  if (!item.place.isEmpty()) detail += ", from " + item.place.section('/', -1);
  const qint64 days = item.trashedAt.msecsTo(now) / 86'400'000;
  // Whole days count: deleted 53 hours ago is days = 2, so "Deleted 2 days ago" and "28 days
  // left". The clamp keeps an item past its time at 0 and one dated after `now` at 30.
  const qint64 left = std::clamp<qint64>(trashDays - days, 0, trashDays);
  detail += ". " + QString::number(left) + (left == 1 ? " day" : " days") + " left.";
  return detail;
}

// One row of the settings: title over value, and a button if there is one. With tabs the button
// stands at the right, otherwise under the texts. state.tabbed() is read while building, so a
// change of it shows after the next rebuild. An empty key leaves the row unnamed.
QWidget* HomeC::settingRow(const QString& title, const QString& value, QWidget* button, const QString& key) {
  auto* row = new ListRow;
  if (!key.isEmpty()) row->setObjectName(key);
  row->setMinimumHeight(72);
  auto* texts = new QWidget;
  auto* lines = new QVBoxLayout(texts);
  lines->setContentsMargins(0, 0, 0, 0);
  lines->setSpacing(2);
  lines->addWidget(dsLabel(title, Ds::bodyStrong(), false));
  lines->addWidget(dsLabel(value, Ds::label(argbColor(DsColors::muted)), true));
  // The cast gives both branches one type; the two layout classes do not convert to each other.
  QBoxLayout* box = state.tabbed() ? static_cast<QBoxLayout*>(new QHBoxLayout(row)) : new QVBoxLayout(row);
  box->setContentsMargins(0, 12, 0, 13);
  box->setSpacing(state.tabbed() ? 16 : 8);
  box->addWidget(texts, 1);
  if (button) box->addWidget(button, 0, state.tabbed() ? Qt::AlignVCenter : Qt::AlignLeft);
  return row;
}

QWidget* HomeC::settingsC() {
  QWidget* column = listColumn();
  auto* col = static_cast<QVBoxLayout*>(column->layout());
  col->addWidget(placeTitle("Settings", QString()));
  LauncherState* s = &state;
  const QString root = state.library() ? state.library()->root() : QString();
  auto* show = new DsButton(
      "Show in folder", [s, root] { s->act(s->showFolder(root), "show the notes folder"); }, DsButtonKind::tonal);
  show->setObjectName("show-notes-folder");
  col->addWidget(settingRow("Notes folder", root, show, QString()));
  auto* choose = new DsButton(
      "Choose Plumwick", [s] { s->act(s->openPdfDefaults(), "set the PDF program"); }, DsButtonKind::tonal);
  choose->setObjectName("choose-pdf-default");
  col->addWidget(
      settingRow("PDF files", "Open PDF files from the file manager and from mail in Plumwick.", choose, QString()));
  col->addWidget(settingRow("Version", QStringLiteral("Plumwick " PLUMWICK_VERSION), nullptr, "app-version"));
  // The stretch takes the spare height and keeps the rows at the top.
  col->addStretch(1);
  return notesScroll(column, padC());
}

QWidget* HomeC::trashC() {
  QWidget* column = listColumn();
  column->setObjectName("trash");
  auto* col = static_cast<QVBoxLayout*>(column->layout());
  col->addWidget(
      placeTitle("Trash", "Deleted notes and subjects stay here for 30 days, then they are removed for good."));
  // Three cases: no list shows the title alone, an empty list shows the empty text, and a filled
  // one gets its rows. The trash is thus not called empty before there is a list to say so.
  const auto& items = state.trashed();
  if (items && items->empty()) {
    col->addSpacing(24);
    auto* none = dsLabel("Nothing in the trash.", Ds::body(argbColor(DsColors::muted)), false);
    none->setObjectName("trash-empty");
    col->addWidget(none);
  } else if (items) {
    // Taken once, so that all rows count from the same moment.
    const QDateTime now = QDateTime::currentDateTime();
    LauncherState* s = &state;
    for (const Trashed& t : *items) {
      auto* row = new ListRow;
      row->setObjectName("trashed:" + t.name);
      row->setMinimumHeight(64);
      auto* line = new QHBoxLayout(row);
      line->setContentsMargins(0, 10, 0, 11);
      line->setSpacing(16);
      const QFileInfo entity(t.entity);
      // A note is either a single file or a folder holding plumwick.json. Anything else, including
      // a path that no longer exists, gets the folder glyph.
      const bool note = entity.isFile() || QFileInfo::exists(t.entity + "/plumwick.json");
      auto* icon = new GlyphBox(note ? 0xE34E : 0xE25A);
      icon->setObjectName(note ? "note-glyph" : "folder-glyph");
      line->addWidget(icon);
      auto* texts = new QWidget;
      auto* lines = new QVBoxLayout(texts);
      lines->setContentsMargins(0, 0, 0, 0);
      lines->setSpacing(0);
      lines->addWidget(new DsElided(t.name, interStyle(600, argbColor(DsColors::ink), 15, 1.5)));
      auto* detail = new DsElided(trashDetail(t, now), interStyle(500, argbColor(DsColors::muted), 13, 1.3));
      detail->setObjectName("trash-detail");
      lines->addWidget(detail);
      line->addWidget(texts, 1);
      auto* restore = new DsButton(
          "Restore", [s, t] { s->act(s->restoreTrashed(t), "restore " + t.name); }, DsButtonKind::tonal);
      restore->setObjectName("restore:" + t.name);
      line->addWidget(restore);
      col->addWidget(row);
    }
  }
  col->addStretch(1);
  return notesScroll(column, padC());
}

// Returned without a parent, for the caller to place. Choosing and dismissing both go through the
// launcher state; the card itself keeps nothing.
QWidget* HomeC::pdfDefaultCard() {
  LauncherState* s = &state;
  HomeNoticeConfig cfg;
  cfg.title = "Open PDFs in Plumwick";
  cfg.message =
      "Make Plumwick the program that opens .pdf files on this computer. You can change it later in your "
      "desktop's settings.";
  auto* choose = new DsButton(
      "Choose PDF default", [s] { s->act(s->openPdfDefaults(), "set the PDF program"); }, DsButtonKind::primary,
      DsGlyph{0xE230}, 40);
  choose->setObjectName("choose-pdf-default");
  cfg.actions = {choose};
  cfg.closeKey = "dismiss-pdf-default";
  cfg.closeLabel = "Dismiss PDF default suggestion";
  cfg.onClose = [s] { s->dismissPdfDefault(); };
  // The config is copied but the widgets in it are not: the button now belongs to this notice, so
  // a config serves one notice.
  return new HomeNotice(cfg);
}

}  // namespace plumwick
