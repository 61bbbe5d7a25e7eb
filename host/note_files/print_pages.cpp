/*
 * Prints page pictures in two stages. On the UI thread NotePrinter makes a printer and opens the
 * dialog for it; once the user accepts, a worker runs printPagesTo, which reads and draws one
 * picture after the other. Errors are thrown as PrintError inside the worker, turned into text
 * there, and handed to `failed` back on the UI thread. Printer and pages are shared pointers, so a
 * job keeps its own pair when a later print replaces the members.
 */
#include "host/note_files/print_pages.h"

#include <QFutureWatcher>
#include <QImageReader>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>

#include "host/note_files/system_error.h"

namespace plumwick::host {

// Infinity would pass the test for greater than zero, so finiteness is tested as well.
bool usablePageSize(double width, double height) {
  return std::isfinite(width) && std::isfinite(height) && width > 0 && height > 0;
}

// A page of 800 x 600 on a target of 400 x 400 has the ratios 0.5 and 0.67. The smaller one gives
// 400 x 300, placed at (0, 50).
QRectF fitPage(QSizeF page, QSizeF target) {
  if (!usablePageSize(page.width(), page.height()) || !usablePageSize(target.width(), target.height())) return {};
  const double s = std::min(target.width() / page.width(), target.height() / page.height());
  const double w = page.width() * s, h = page.height() * s;
  return QRectF((target.width() - w) / 2, (target.height() - h) / 2, w, h);
}

namespace {

QImage readPicture(const QString& path) {
  QImageReader reader(path);
  QImage image = reader.read();
  if (image.isNull())
    throw PrintError(
        QString("The page picture %1 could not be read: %2").arg(path, reader.errorString()).toStdString());
  return image;
}

// Asks for the page's own paper size; false when the printer keeps its own.
bool takePageSize(QPrinter& printer, const PrintPage& page) {
  // 96 pixels and 72 points are both one inch, so a page of 794 x 1123 pixels becomes 595.5 x
  // 842.25 points. The exact match keeps Qt from swapping in a standard size that is merely close.
  const QPageSize size(QSizeF(page.width * 72.0 / 96.0, page.height * 72.0 / 96.0), QPageSize::Point, QString(),
                       QPageSize::ExactMatch);
  return printer.setPageSize(size) && printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
}

}  // namespace

void printPagesTo(QPrinter& printer, const std::vector<PrintPage>& pages) {
  std::vector<const PrintPage*> usable;
  for (const PrintPage& page : pages)
    if (usablePageSize(page.width, page.height)) usable.push_back(&page);
  // Puts the origin at the corner of the paper instead of the printable area, which the drawing at
  // (0, 0) below relies on.
  printer.setFullPage(true);
  if (usable.empty()) {
    // A document without pages: nothing is sent to the printer.
    return;
  }
  bool ownSize = takePageSize(printer, *usable.front());
  QPainter painter;
  if (!painter.begin(&printer)) throw PrintError("The printer could not be started.");
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  try {
    for (std::size_t i = 0; i < usable.size(); ++i) {
      const PrintPage& page = *usable[i];
      if (i > 0) {
        // The size has to be set before newPage, because a change made while painting applies from
        // the next page on.
        ownSize = takePageSize(printer, page);
        if (!printer.newPage()) throw PrintError("The printer did not take another page.");
      }
      const QImage picture = readPicture(page.image);
      const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
      // From 1/96 inch to printer dots: at 1200 dpi the scale is 12.5, so a page 800 wide covers
      // 10000 dots.
      const double scale = printer.resolution() / 96.0;
      const QSizeF size(page.width * scale, page.height * scale);
      if (ownSize) {
        painter.drawImage(QRectF(QPointF(0, 0), size), picture);
      } else {
        painter.fillRect(QRectF(QPointF(0, 0), paper.size()), Qt::white);
        painter.drawImage(fitPage(size, paper.size()), picture);
      }
    }
  } catch (...) {
    // The abort is asked for while the job is still open, since ending the painter closes the
    // document. The error then goes on to the caller.
    printer.abort();
    painter.end();
    throw;
  }
  if (!painter.end()) throw PrintError("The printer could not finish the document.");
}

bool QtPrintDialog::open(QWidget* window, std::shared_ptr<QPrinter> printer, std::function<void(bool accepted)> done) {
  auto* dialog = new QPrintDialog(printer.get(), window);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowModality(Qt::WindowModal);
  // The printer lives as long as its dialog.
  QObject::connect(dialog, &QDialog::finished, dialog,
                   [printer, done](int result) { done(result == QDialog::Accepted); });
  // Returns at once, unlike exec(); the answer comes through `finished`, for a cancelled dialog
  // too.
  dialog->open();
  return true;
}

NotePrinter::NotePrinter(QWidget* window, std::shared_ptr<PrintDialogLayer> dialog, QObject* parent)
    : QObject(parent),
      window(window),
      dialog(std::move(dialog)),
      makePrinter([] { return std::make_shared<QPrinter>(QPrinter::HighResolution); }) {}

void NotePrinter::printPages(std::vector<PrintPage> list, const QString& title, FailureCallback failed) {
  // Each print gets its own number, by which its dialog's answer is recognised later.
  const int mine = ++generation;
  pages = std::make_shared<const std::vector<PrintPage>>(std::move(list));
  printer = makePrinter();
  if (!printer || !printer->isValid()) {
    failed(systemErrorText({"No printer could be set up.", -1}));
    return;
  }
  printer->setDocName(title);
  // The callbacks hold these copies and not the members, which the next print overwrites while
  // this job may still be running.
  std::shared_ptr<QPrinter> chosen = printer;
  std::shared_ptr<const std::vector<PrintPage>> list2 = pages;
  QPointer<NotePrinter> self(this);
  const bool opened = dialog->open(window, chosen, [self, mine, chosen, list2, failed](bool accepted) {
    // With two dialogs open, the first has number 1 while `generation` is 2, so accepting it
    // prints nothing and reports nothing.
    if (!self || !accepted || mine != self->generation) return;
    ++self->jobs;
    // The watcher is a child of this object. If the object goes first, the worker still finishes
    // its job, but no result is reported.
    auto* watcher = new QFutureWatcher<QString>(self);
    QObject::connect(watcher, &QFutureWatcher<QString>::finished, self, [self, watcher, failed] {
      watcher->deleteLater();
      --self->jobs;
      const QString error = watcher->result();
      if (!error.isEmpty()) failed(error);
    });
    // Large pictures are decoded and drawn away from the UI thread.
    watcher->setFuture(QtConcurrent::run([chosen, list2]() -> QString {
      // The worker returns its failure as text; the `finished` handler takes an empty text as
      // success.
      try {
        printPagesTo(*chosen, *list2);
        return {};
      } catch (const std::exception& e) {
        return systemErrorText({QString::fromStdString(e.what()), -1});
      }
    }));
  });
  if (!opened) failed(systemErrorText({"The print dialog could not be shown.", -1}));
}

}  // namespace plumwick::host
