#include "app/editor/canvas_road.h"

#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent>
#include <utility>

#include "app/base/serial_queue.h"
#include "app/base/swap_file.h"
#include "app/base/trace.h"
#include "app/canvas/canvas_doc.h"
#include "app/canvas/canvas_screen.h"
#include "app/editor/ink_page_state.h"
#include "app/editor/page_record.h"
#include "app/model/note_paths.h"

namespace plumwick::CanvasRoad {

QString canvasTitle(const QString& noteTitle) {
  return noteTitle.trimmed().isEmpty() ? QStringLiteral("Canvas") : noteTitle;
}

QFuture<void> saveMap(InkPageState& s, Pg& page, const CanvasDoc& doc, FileOps* ops) {
  if (!s.dir || !page.entry) return page.canvasWrite;
  // Encoded now, so later changes cannot alter what this write stores.
  const QByteArray bytes = doc.encode();
  const QString target = resolveNotePath(s.dir->path(), "pages/" + page.entry->id + ".canvas");
  FileOps* use = ops ? ops : &realFileOps();
  // The writes keep their order on the page's own queue. A future takes one
  // continuation only, so `canvasWrite` is the last write's own future and
  // the next write never continues from it: whoever waits for it may.
  if (!page.canvasWrites) page.canvasWrites = std::make_shared<SerialQueue>();
  // A board that could not be read is not the pupil's to lose: the first
  // write keeps the file aside as "<name>.bad" before replacing it.
  const bool keepAside = std::exchange(page.canvasUnread, false);
  std::weak_ptr<Pg> weak;
  for (const PgRef& p : s.pages)
    if (p.get() == &page) weak = p;
  page.canvasWrite = page.canvasWrites->enqueue([bytes, target, use, keepAside, weak] {
    try {
      if (keepAside && QFileInfo::exists(target)) {
        try {
          use->rename(target, target + ".bad");
        } catch (...) {
          // Not kept aside: the file stays as it is, and the next change tries again.
          QMetaObject::invokeMethod(QCoreApplication::instance(), [weak] {
            if (const PgRef p = weak.lock()) p->canvasUnread = true;
          });
          return;
        }
      }
      SwapFile::writeWhole(target, bytes, *use);
    } catch (...) {
      return;  // a failed write is dropped: the next change writes the whole board again
    }
    QMetaObject::invokeMethod(QCoreApplication::instance(), [] { Trace::note("canvas: saved"); });
  });
  return page.canvasWrite;
}

void changed(InkPageState& s, Pg& page, const CanvasDoc& doc, FileOps* ops) {
  page.canvas = std::make_shared<CanvasDoc>(doc);
  page.canvasTick.bump();
  saveMap(s, page, doc, ops);
}

QFuture<void> finish(InkPageState& s, QWidget* over) {
  if (over)
    for (CanvasScreen* screen : over->findChildren<CanvasScreen*>(QString(), Qt::FindDirectChildrenOnly))
      screen->close();
  QList<QFuture<void>> writes;
  for (const PgRef& p : s.pages)
    if (p->isCanvas()) writes.append(p->canvasWrite);
  return QtFuture::whenAll(writes.begin(), writes.end()).then([](const QList<QFuture<void>>&) {});
}

void attach(InkPageState& s, QWidget* over, FileOps* ops) {
  QPointer<InkPageState> self(&s);
  QPointer<QWidget> host(over);
  // One canvas screen at a time.
  auto shown = std::make_shared<QPointer<CanvasScreen>>();
  s.hooks.openMap = [self, host, ops, shown](Pg& page) {
    if (!self || !host || !self->mounted() || !self->dir || *shown) return;
    if (self->hooks.finishEdit) self->hooks.finishEdit(false, false);
    if (!page.canvas) page.canvas = std::make_shared<CanvasDoc>(CanvasDoc::empty());
    std::weak_ptr<Pg> weak;
    for (const PgRef& p : self->pages)
      if (p.get() == &page) weak = p;
    CanvasEditor editor;
    editor.doc = page.canvas->clone();
    editor.title = canvasTitle(self->title());
    editor.accent = QColor::fromRgba(self->accent());
    editor.onChanged = [self, weak, ops](CanvasDoc d) {
      const PgRef p = weak.lock();
      if (self && p) changed(*self, *p, d, ops);
    };
    auto* screen = new CanvasScreen(std::move(editor), self->clock, host);
    screen->setGeometry(host->rect());
    *shown = screen;
    QObject::connect(screen, &CanvasScreen::closed, host, [screen, host, shown] {
      *shown = nullptr;
      screen->hide();
      screen->deleteLater();
      if (host) host->setFocus(Qt::OtherFocusReason);
      Trace::note("canvas: closed");
    });
    screen->show();
    screen->raise();
    screen->setFocus(Qt::OtherFocusReason);
    Trace::note("canvas: open");
  };
}

}  // namespace plumwick::CanvasRoad
