#pragma once
// Printing a note as page pictures: each PNG is one page at its own size in
// device-independent pixels (1/96 inch).
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class QPrinter;
class QWidget;

namespace plumwick::host {

struct PrintPage {
  QString image;
  float width = 0, height = 0;
};

class PrintError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Only finite, positive sizes make a page; the others are skipped.
bool usablePageSize(double width, double height);

// The page scaled by the smaller of the two ratios so that it fits the
// target, centred in it; empty when either size is unusable.
QRectF fitPage(QSizeF page, QSizeF target);

// Draws every page on the printer, which must not have begun: each page at
// its own size when the printer takes it, else fitted into the printer's
// page on white. Pictures are read now. Throws PrintError when a picture
// cannot be read or the printer cannot be started.
void printPagesTo(QPrinter& printer, const std::vector<PrintPage>& pages);

// The print dialog of the window system.
class PrintDialogLayer {
 public:
  virtual ~PrintDialogLayer() = default;
  // Opens the dialog for the printer without blocking; `done` runs once on
  // the UI thread with whether the user chose to print. False from `open`
  // when no dialog could be shown.
  virtual bool open(QWidget* window, std::shared_ptr<QPrinter> printer, std::function<void(bool accepted)> done) = 0;
};

// QPrintDialog, window-modal.
class QtPrintDialog : public PrintDialogLayer {
 public:
  bool open(QWidget* window, std::shared_ptr<QPrinter> printer, std::function<void(bool accepted)> done) override;
};

using FailureCallback = std::function<void(const QString& message)>;

// Holds the last print's pages and printer until the next print replaces them.
class NotePrinter : public QObject {
  Q_OBJECT
 public:
  NotePrinter(QWidget* window, std::shared_ptr<PrintDialogLayer> dialog, QObject* parent = nullptr);
  // Opens the print dialog for the pages and returns; a failure to set up
  // the print calls `failed` before returning. Printing itself runs on a
  // worker once the user accepts; its failure comes to `failed` later.
  void printPages(std::vector<PrintPage> pages, const QString& title, FailureCallback failed);
  // Makes the printers that the dialog gets; tests print to a file.
  void setPrinterFactory(std::function<std::shared_ptr<QPrinter>()> factory) { makePrinter = std::move(factory); }
  // True while a print job runs.
  bool busy() const { return jobs > 0; }

 private:
  QPointer<QWidget> window;
  std::shared_ptr<PrintDialogLayer> dialog;
  std::function<std::shared_ptr<QPrinter>()> makePrinter;
  std::shared_ptr<const std::vector<PrintPage>> pages;
  std::shared_ptr<QPrinter> printer;
  int generation = 0;
  int jobs = 0;
};

}  // namespace plumwick::host
