/*
 * Gets a PDF of the open note and saves a copy of it, or asks the host program to share, print or
 * reveal it. The four actions go through withPdf, which runs one at a time and shows failures
 * through the state's problem hook. For the file it calls currentPdf, which ends a running edit
 * and waits for the save before it takes the launcher's PDF or packs one. The steps are chained
 * futures that come back to this object's thread and check a guarded pointer, since the note can
 * be closed in between.
 */
#include "app/editor/file_actions.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPromise>
#include <cmath>
#include <stdexcept>

#include "app/base/app_module.h"
#include "app/base/error_text.h"
#include "app/base/pool_run.h"
#include "app/base/swap_file.h"
#include "app/container/pack_tools.h"
#include "app/design/ds_snack.h"
#include "app/editor/ink_page_state.h"
#include "app/library/library_names.h"
#include "app/pdf/pdf_provider.h"
#include "app/platform/user_temp.h"

namespace plumwick {
namespace {

const QString pdfFolder = QStringLiteral("Plumwick PDFs");
const QString printFolder = QStringLiteral("Plumwick print");

// A failure the host answered; its message is what the user is shown as details.
class HostCallError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

QByteArray readWhole(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) throw FileSystemError("The PDF could not be read: " + f.errorString(), path);
  QByteArray bytes = f.readAll();
  // readAll returns whatever it got and does not report a failure itself. Without this check a PDF
  // read only in part would be saved as a full copy.
  if (f.error() != QFileDevice::NoError) throw FileSystemError("The PDF could not be read: " + f.errorString(), path);
  return bytes;
}

std::string utf8(const QString& s) {
  return s.toStdString();
}

// The editor whose handler takes the host's "failed" calls: the last one
// that shared or printed, kept also after it closed (it then shows nothing).
QPointer<FileActions>& failedTarget() {
  static QPointer<FileActions> target;
  return target;
}

}  // namespace

FileActions::FileActions(InkPageState& s, QWidget* w)
    : QObject(w), state(s), screen(w), tools(packToolsFor(s.boxLook())), readyTimer(s.clock) {
  services.writeNotePdf = [this](const QString& folder, const QString& file) {
    return writeNotePdfAsync(folder, file, tools);
  };
  services.done = [this](const QString& text) {
    if (screen) DsSnack::done(screen, text);
  };
}

QString FileActions::fileName(const QString& title) {
  const QString t = title.trimmed();
  return (t.isEmpty() ? QStringLiteral("Note") : Library::cleanName(t)) + ".pdf";
}

QString FileActions::shareTitle(const QString& title) {
  const QString t = title.trimmed();
  return t.isEmpty() ? QStringLiteral("Note") : t;
}

// The labels change with the design, but value and key do not: pick compares against these values,
// so a changed value must be changed there too.
QList<DsMenuItem> FileActions::handInItems() const {
  const bool designC = state.designC();
  auto item = [](const QString& label, const QString& key, char32_t icon) {
    DsMenuItem i;
    i.value = key;
    i.label = label;
    i.key = key;
    i.icon = DsGlyph{icon};
    return i;
  };
  return {
      item(designC ? "Save as PDF…" : "Save a copy…", "Save a copy", 0xE702),
      item(designC ? "Send to…" : "Share…", "Share", 0xEAF0),
      item("Print…", "Print", 0xE3DC),
  };
}

std::optional<DsMenuItem> FileActions::showItem() const {
  if (!state.page.libraryPdf) return std::nullopt;
  DsMenuItem i;
  i.value = QString("Show in folder");
  i.label = "Show in folder";
  i.key = "Show in folder";
  i.icon = DsGlyph{0xE256};
  return i;
}

// False means the value is not a file action, or not one this note offers, and the "more" menu
// then tries its other rows.
bool FileActions::pick(const QString& value) {
  if (value == "Save a copy")
    saveCopy();
  else if (value == "Share")
    share();
  else if (value == "Print")
    print();
  else if (value == "Show in folder" && state.page.libraryPdf)
    showInFolder();
  else
    return false;
  return true;
}

bool FileActions::mounted() const {
  return state.mounted() && screen;
}

// The returned future finishes without an exception even when the action failed, because fail has
// already dealt with the error. It is also finished at once, with nothing done, when another
// action is running, so it does not tell whether the action took place.
QFuture<void> FileActions::withPdf(const QString& problemTitle,
                                   std::function<QFuture<void>(const QString& file)> action) {
  if (closePopup) closePopup();
  // Both would write the same temporary files: one action at a time.
  if (busy) return QtFuture::makeReadyFuture();
  busy = true;
  // Shared with the timer's callback, which runs after this function has returned. Each action has
  // its own flag, so a late callback cannot read the progress of the next action.
  auto isReady = std::make_shared<bool>(false);
  ready = isReady;
  // Not cancelled: it only looks at whether this PDF is ready.
  readyTimer.start(readyAfterUs, [this, isReady] {
    if (!*isReady && mounted()) services.done("Getting the PDF ready…");
  });
  auto promise = std::make_shared<QPromise<void>>();
  promise->start();
  QPointer<FileActions> self(this);
  auto fail = [self, isReady, promise, problemTitle](std::exception_ptr e) {
    *isReady = true;
    // busy is cleared even when the note is no longer shown; only the message depends on that.
    // Left set, it would turn every later action away.
    if (self) {
      self->busy = false;
      if (self->mounted() && self->state.hooks.problem)
        self->state.hooks.problem(problemTitle, "Try again in a moment.", errorText(e));
    }
    promise->finish();
  };
  QFuture<QString> pdf;
  // finishEdit and saveNow are called before there is a future to carry an exception, so a throw
  // from them has to be caught here.
  try {
    pdf = currentPdf();
  } catch (...) {
    fail(std::current_exception());
    return promise->future();
  }
  // The handler takes the future and not its value, so that it also runs after a failure and
  // result() rethrows the error inside the try. A cancelled future skips the handler; onCanceled
  // then ends the promise and clears busy.
  pdf.then(this,
           [self, isReady, action, promise, fail](QFuture<QString> got) {
             QString file;
             try {
               file = got.result();
               *isReady = true;
               if (!self) {
                 promise->finish();
                 return;
               }
               action(file)
                   .then(self.data(),
                         [self, promise, fail](QFuture<void> acted) {
                           try {
                             // The future has finished by now, so this does not block; it rethrows
                             // the action's exception, if there is one.
                             acted.waitForFinished();
                           } catch (...) {
                             fail(std::current_exception());
                             return;
                           }
                           if (self) self->busy = false;
                           promise->finish();
                         })
                   .onCanceled([fail] { fail(std::make_exception_ptr(std::runtime_error("Stopped"))); });
             } catch (...) {
               fail(std::current_exception());
             }
           })
      .onCanceled([fail] { fail(std::make_exception_ptr(std::runtime_error("Stopped"))); });
  return promise->future();
}

QFuture<QString> FileActions::currentPdf() {
  // The edit is ended before the save starts, so that the save, and the PDF made after it, can
  // include what was being typed.
  if (state.hooks.finishEdit) state.hooks.finishEdit(false, false);
  QFuture<void> saved = saveNow ? saveNow() : QtFuture::makeReadyFuture();
  QPointer<FileActions> self(this);
  return saved
      .then(this,
            [self](QFuture<void> done) -> QFuture<QString> {
              done.waitForFinished();  // a failed save stops the action
              if (!self) throw std::runtime_error("The note was closed");
              InkPageState& s = self->state;
              if (s.page.libraryPdf) {
                // The launcher writes the note back and gives its library PDF.
                return s.page.libraryPdf()
                    .then(self.data(),
                          [self](const QString& file) -> QFuture<QString> {
                            // An empty path from the launcher means it gave no library PDF, and
                            // the note is packed into a temporary one instead.
                            if (!file.isEmpty() || !self) return QtFuture::makeReadyFuture(file);
                            return self->packedPdf();
                          })
                    .unwrap();
              }
              return self->packedPdf();
            })
      .unwrap();
}

QFuture<QString> FileActions::packedPdf() {
  if (!state.dir) throw std::runtime_error("The note has no folder");
  const QString folder = userTempFolder(pdfFolder, services.tempParent);
  const QString file = QDir(folder).filePath(fileName(state.title()));
  return services.writeNotePdf(state.dir->absolutePath(), file).then([file] { return file; });
}

// Fails in two ways: a missing channel throws at once, while an error reply arrives later through
// the future. withPdf catches both. The value of a successful reply is not used.
QFuture<void> FileActions::call(const std::string& method, ChannelValue argument) {
  MethodChannel* channel = services.channel ? services.channel() : nullptr;
  if (!channel) throw HostCallError("The program's file services are not running");
  auto promise = std::make_shared<QPromise<void>>();
  promise->start();
  channel->invokeMethod(method, std::move(argument), [promise](const MethodReply& reply) {
    if (reply.kind == MethodReply::Kind::Error) {
      const std::string text = reply.message.empty() ? reply.code : reply.message;
      promise->setException(std::make_exception_ptr(HostCallError(text)));
    } else if (reply.kind == MethodReply::Kind::NotImplemented) {
      promise->setException(std::make_exception_ptr(HostCallError("The program cannot do that here")));
    }
    // Needed after a success too: a promise destroyed unfinished cancels its future, and withPdf
    // would report that as "Stopped".
    promise->finish();
  });
  return promise->future();
}

void FileActions::listenForFileProblems() {
  failedTarget() = this;
  MethodChannel* channel = services.channel ? services.channel() : nullptr;
  if (!channel) return;
  // The handler captures no editor but looks up the target at each call, so it may stay installed
  // after this one is gone. Other methods are answered with success and otherwise ignored; a
  // "failed" call without a string gives empty details.
  channel->setMethodCallHandler([](const MethodCall& c, const MethodResult& result) {
    if (c.method == "failed") {
      const std::string* text = c.argument.get<std::string>();
      if (FileActions* target = failedTarget()) target->hostFailed(text ? QString::fromStdString(*text) : QString());
    }
    result.success();
  });
}

void FileActions::hostFailed(const QString& text) {
  if (mounted() && state.hooks.problem)
    state.hooks.problem("Windows could not do that", "Try again, or use Save a copy.", text);
}

QFuture<void> FileActions::saveCopy() {
  QPointer<FileActions> self(this);
  return withPdf("Could not save a copy", [self](const QString& file) {
    return poolRun([file] { return readWhole(file); })
        .then(self.data(),
              [self](const QByteArray& bytes) -> QFuture<bool> {
                if (!self) return QtFuture::makeReadyFuture(false);
                return self->services.saver()(fileName(self->state.title()), bytes, "Save a copy");
              })
        .unwrap()
        .then(self.data(), [self](bool saved) {
          // A false result is no error: the action ends without a message.
          if (saved && self && self->mounted()) self->services.done("Saved a copy");
        });
  });
}

QFuture<void> FileActions::share() {
  QPointer<FileActions> self(this);
  return withPdf("Could not share the note", [self](const QString& file) -> QFuture<void> {
    if (!self) return QtFuture::makeReadyFuture();
    self->listenForFileProblems();
    return self->call("share", ChannelMap{{"path", utf8(file)}, {"title", utf8(shareTitle(self->state.title()))}});
  });
}

QFuture<void> FileActions::print() {
  QPointer<FileActions> self(this);
  return withPdf("Could not print the note", [self](const QString& file) -> QFuture<void> {
    if (!self) return QtFuture::makeReadyFuture();
    self->listenForFileProblems();
    const QString folder = freshUserTempFolder(printFolder, self->services.tempParent);
    PdfProvider* pdf = &self->state.pdf;
    return poolRun([pdf, file, folder] { return printPages(*pdf, file, folder); })
        .then(self.data(),
              [self](const ChannelList& pages) -> QFuture<void> {
                if (!self) return QtFuture::makeReadyFuture();
                return self->call("print",
                                  ChannelMap{{"title", utf8(shareTitle(self->state.title()))}, {"pages", pages}});
              })
        .unwrap();
  });
}

QFuture<void> FileActions::showInFolder() {
  QPointer<FileActions> self(this);
  return withPdf("Could not show the note in its folder", [self](const QString& file) -> QFuture<void> {
    if (!self) return QtFuture::makeReadyFuture();
    return self->call("reveal", ChannelMap{{"path", utf8(file)}});
  });
}

// Each result() blocks until the provider has answered, so this belongs on a worker thread; print
// runs it through poolRun. Pages that cannot be drawn are left out, but a picture that cannot be
// encoded or written stops the whole print.
ChannelList FileActions::printPages(PdfProvider& pdf, const QString& file, const QString& folder) {
  const PdfHandle doc = pdf.openFile(file).result();
  ChannelList pages;
  try {
    const int count = pdf.pageCount(doc).result();
    for (int i = 0; i < count; ++i) {
      const PdfPageInfo info = pdf.pageInfo(doc, i).result();
      const double w = info.width, h = info.height;
      // A page without a usable size has nothing to print and no size to print at.
      if (!std::isfinite(w) || !std::isfinite(h) || w <= 0 || h <= 0) continue;
      // PDF sizes are in points, 72 to the inch: a page 612 points wide is 8.5 inches and gets 8.5
      // times printDpi pixels.
      const int pixelsWide = int(std::lround(w / 72 * printDpi));
      if (pixelsWide <= 0) continue;
      const QImage picture = pdf.renderImage(doc, i, pixelsWide).result();
      if (picture.isNull()) continue;
      QByteArray png;
      QBuffer out(&png);
      out.open(QIODevice::WriteOnly);
      if (!picture.save(&out, "PNG")) throw std::runtime_error("A page could not be made into a picture");
      // Numbered by the page's place in the PDF, so a skipped second page leaves page-1.png
      // followed by page-3.png; the list itself has no gap.
      const QString path = QDir(folder).filePath(QString("page-%1.png").arg(i + 1));
      QFile f(path);
      // write may only fill the file's buffer, so a full disk can first show at flush.
      if (!f.open(QIODevice::WriteOnly) || f.write(png) != png.size() || !f.flush())
        throw FileSystemError("The page picture could not be written: " + f.errorString(), path);
      // The size goes out in units of 1/96 inch: 612 by 792 points become 816 by 1056.
      pages.push_back(ChannelMap{{"image", utf8(path)}, {"width", w * 96 / 72}, {"height", h * 96 / 72}});
    }
  } catch (...) {
    pdf.close(doc).waitForFinished();
    throw;
  }
  pdf.close(doc).waitForFinished();
  return pages;
}

}  // namespace plumwick
