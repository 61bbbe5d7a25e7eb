/*
 * Drives OneNote by passing generated PowerShell scripts to a child process and reading what they
 * leave behind: one hierarchy file for the notebooks, or one XML file for a page together with a
 * line of output. In a page fetch, arriving bytes become lines, lines become queued reports, and a
 * call of next() takes one report and has the page's file read on the thread pool. The stream's
 * state changes only on its own thread; pool work gets a copied path. The function objects near
 * the end forward to one shared instance, whose settings decide which programs run.
 */
#include "app/onenote/onenote_desktop.h"

#include <QFile>
#include <QFutureWatcher>
#include <QPromise>
#include <QSettings>
#include <QStringDecoder>
#include <deque>
#include <exception>
#include <utility>
#include <vector>

#include "app/base/pool_run.h"
#include "app/base/swap_file.h"
#include "app/onenote/xml_lite.h"
#include "app/platform/child_process.h"
#include "app/platform/work_folder.h"

namespace plumwick {
namespace {

const QString powershellName = QStringLiteral("powershell.exe");

// Only the exact text "true" counts, so a missing attribute reads as not recycled. The name is
// passed in because groups carry the flag under another name than sections and pages.
bool isRecycled(const XmlNode& node, QStringView attribute) {
  return node.attr(attribute) == u"true";
}

// The sections of an element's children, a group's sections where the group
// stands.
void sections(const XmlNode& element, const QStringList& groups, QList<OneNoteSection>& out) {
  for (const XmlNode& child : element.children) {
    if (child.local() == u"Section" && !isRecycled(child, u"isInRecycleBin")) {
      OneNoteSection section{child.attr(u"name", QStringLiteral("Section")), groups, {}};
      for (const XmlNode& page : child.all(u"Page")) {
        if (isRecycled(page, u"isInRecycleBin")) continue;
        section.pages.append({page.attr(u"ID"), page.attr(u"lastModifiedTime"), page.attr(u"name")});
      }
      out.append(std::move(section));
    } else if (child.local() == u"SectionGroup" && !isRecycled(child, u"isRecycleBin")) {
      // The recursion gets a new list, so sections that follow the group keep their own path. With
      // section A, a group G holding B, then section C, `out` receives A [], B [G], C []. A
      // recycled group is never entered, which drops all it holds.
      sections(child, groups + QStringList{child.attr(u"name", QStringLiteral("Group"))}, out);
    }
  }
}

// A whole file as UTF-8 text; malformed bytes are an error, not replaced.
QString readUtf8(const QString& file) {
  const QByteArray bytes = realFileOps().readWhole(file);
  QStringDecoder decoder(QStringDecoder::Utf8);
  // The decoder works only when its result is turned into a QString, so the error flag means
  // something only after this line.
  QString text = decoder.decode(bytes);
  if (decoder.hasError()) throw std::runtime_error(("The file is not UTF-8 text (" + file + ")").toStdString());
  return text;
}

// Gives an already finished future holding the error, so that a failure before any work has begun
// reaches the caller the same way as a later one.
template <class T>
QFuture<T> failed(std::exception_ptr error) {
  QPromise<T> promise;
  promise.start();
  promise.setException(error);
  promise.finish();
  return promise.future();
}

// "OK i" or "ERR i": the index, and whether the page's file was written.
struct Report {
  qsizetype index;
  bool ok;
};

// A trimmed line of exactly two words, the second a decimal index below
// `count`; anything else is no report.
std::optional<Report> reportOf(const QString& line, qsizetype count) {
  const QStringList parts = line.trimmed().split(u' ');
  if (parts.size() != 2 || parts[1].isEmpty()) return std::nullopt;
  // The digits are checked by hand because toLongLong() also accepts a sign: "-1" would pass the
  // upper bound below and then index `given` out of range.
  for (QChar c : parts[1])
    if (c < u'0' || c > u'9') return std::nullopt;
  bool fits = false;
  const qlonglong index = parts[1].toLongLong(&fits);
  // `fits` is false for a number too large for 64 bits. With a count of 3, "ERR 2" is a report and
  // "OK 3" is not, since the indexes run from 0 to 2.
  if (!fits || index >= count) return std::nullopt;
  return Report{qsizetype(index), parts[0] == u"OK"};
}

// The page stream of one page script. Lines are read as they come and kept
// until the consumer asks; a page's file is read only then.
class ScriptPages final : public QObject, public OneNotePageStream {
 public:
  // Starts the fetch at once, before an item is asked for. Errors thrown in the body are not
  // passed on to the creator but kept in `failure`, and the first next() reports them.
  ScriptPages(const OneNoteSettings& settings, const QStringList& ids) : given(size_t(ids.size()), false) {
    count = ids.size();
    try {
      folder = std::make_unique<WorkFolder>(detail::workPrefix, settings.tempFolder);
      const QString idsFile = folder->file("ids.txt");
      QFile out(idsFile);
      // One id to a line: the script counts lines from 0, so an id's place in the list is the
      // index that comes back in its report. An empty list gives no lines and so a stream that
      // ends without items.
      const QByteArray bytes = ids.join("\r\n").toUtf8();
      if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.flush())
        throw FileSystemError("Could not write the file: " + out.errorString(), idsFile);
      out.close();
      // The signals are connected before start(), so that neither early output nor a failed start
      // can be missed.
      connect(&child, &ChildProcess::outputArrived, this, [this] { take(child.takeOutput(), false); });
      connect(&child, &ChildProcess::exited, this, [this] {
        take(child.takeOutput(), true);
        outputDone = true;
        pump();
      });
      connect(&child, &ChildProcess::failedToStart, this, [this](const QString& message) {
        fail(std::make_exception_ptr(ProcessError(powershellName, {}, message)));
      });
      child.start(settings.powershell, detail::args(detail::pageScript(folder->path(), idsFile)));
    } catch (...) {
      failure = std::current_exception();
      outputDone = true;
    }
  }

  ~ScriptPages() override {
    // The child goes first because its script writes into the folder. A request still open is
    // dropped with `waiting`; a QPromise destroyed unfinished cancels its future.
    child.end();
    folder.reset();
  }

  QFuture<std::optional<OneNotePageItem>> next() override {
    if (!taken.isEmpty()) QFile::remove(std::exchange(taken, QString()));
    waiting = std::make_shared<QPromise<std::optional<OneNotePageItem>>>();
    waiting->start();
    // Taken before pump(), which may answer at once and leave `waiting` null. Asking again after
    // the end gives the same end, or the same failure, once more.
    auto future = waiting->future();
    pump();
    return future;
  }

 private:
  // Splits the bytes into lines at line feeds and carriage returns; `last`
  // ends the final line too.
  void take(const QByteArray& bytes, bool last) {
    if (failure) return;
    partial += bytes;
    qsizetype start = 0;
    for (qsizetype i = 0; i < partial.size(); ++i) {
      // Either character ends a line, so "\r\n" yields an extra empty line, which reportOf() turns
      // down. An unfinished tail stays in `partial`: after "OK 0\r\nOK" the last "OK" waits for
      // the bytes that complete it.
      if (partial[i] != '\n' && partial[i] != '\r') continue;
      line(partial.sliced(start, i - start));
      if (failure) return;
      start = i + 1;
    }
    partial.remove(0, start);
    if (last && !partial.isEmpty()) line(std::exchange(partial, QByteArray()));
    pump();
  }

  void line(const QByteArray& bytes) {
    // Decoding whole lines rather than arriving chunks keeps a multi-byte character that was split
    // between two chunks from looking malformed.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
      fail(std::make_exception_ptr(std::runtime_error("PowerShell's output is not UTF-8 text")));
      return;
    }
    const auto report = reportOf(text, count);
    // Lines that are no report are passed over, so stray output does not end the stream. A second
    // report for an index is dropped too, which holds the stream to one item per id.
    if (!report || given[size_t(report->index)]) return;
    given[size_t(report->index)] = true;
    reports.push_back(*report);
  }

  // Stops reading the child; what was reported before still comes first.
  void fail(std::exception_ptr error) {
    // The first error is the one kept, so a later one cannot hide the cause.
    if (!failure) failure = error;
    child.end();
    outputDone = true;
    pump();
  }

  // Answers a waiting request when there is something to answer.
  void pump() {
    // Does nothing without an open request or while a file is being read, so callers need not
    // check the state first. That also keeps reading to one file at a time and items in the order
    // of their reports.
    if (!waiting || reading) return;
    if (!reports.empty()) {
      const Report report = reports.front();
      reports.pop_front();
      if (!report.ok) return answer(OneNotePageItem{report.index, std::nullopt});
      read(report.index);
      return;
    }
    // With no report queued and output still possible, the request simply stays open until take()
    // or the child's end calls here again.
    if (!outputDone) return;
    // The child has ended or been stopped: the folder goes before the end.
    child.end();
    folder.reset();
    if (failure) {
      auto promise = std::move(waiting);
      promise->setException(failure);
      promise->finish();
      return;
    }
    answer(std::nullopt);
  }

  void read(qsizetype index) {
    reading = true;
    const QString file = folder->file(QString::number(index) + ".xml");
    // The watcher belongs to this object: its signal arrives on this object's thread, and not at
    // all once the stream is destroyed.
    auto* watcher = new QFutureWatcher<QString>(this);
    connect(watcher, &QFutureWatcher<QString>::finished, this, [this, watcher, index, file] {
      watcher->deleteLater();
      reading = false;
      try {
        QString xml = watcher->future().result();
        // `taken` must be set and `reading` cleared before answer(), because the consumer may call
        // next() from inside it, which removes the taken file and pumps again.
        taken = file;
        answer(OneNotePageItem{index, std::move(xml)});
      } catch (...) {
        // Without this, the pump() inside fail() would go on to hand out later pages before the
        // error; an unreadable file ends the stream right here.
        reports.clear();
        fail(std::current_exception());
      }
    });
    // The work captures nothing but the path, so it can outlive the stream.
    watcher->setFuture(poolRun([file] { return readUtf8(file); }));
  }

  // Last in every path: the consumer may go on, or drop the stream, inside.
  void answer(std::optional<OneNotePageItem> item) {
    // Emptied before finish(), since the consumer's continuation may set a new request in
    // `waiting` or destroy this object; the local variable keeps the promise alive meanwhile.
    auto promise = std::move(waiting);
    promise->addResult(std::move(item));
    promise->finish();
  }

  qsizetype count = 0;
  // By page index: whether a report for it was accepted.
  std::vector<bool> given;
  std::unique_ptr<WorkFolder> folder;
  ChildProcess child;
  // Output bytes not yet ended by a line break.
  QByteArray partial;
  // Accepted reports the consumer has not yet asked for.
  std::deque<Report> reports;
  std::exception_ptr failure;
  // No further reports will come: the child exited, was ended or never started.
  bool outputDone = false;
  bool reading = false;
  // The open request, null when there is none.
  std::shared_ptr<QPromise<std::optional<OneNotePageItem>>> waiting;
  QString taken;  // the file of the item given last
};

}  // namespace

int OneNoteBook::pageCount() const {
  int n = 0;
  for (const OneNoteSection& s : sections) n += int(s.pages.size());
  return n;
}

QList<OneNoteBook> parseOneNoteHierarchy(QStringView xml) {
  const XmlNode root = parseXml(xml);
  QList<OneNoteBook> books;
  for (const XmlNode& notebook : root.all(u"Notebook")) {
    OneNoteBook book{notebook.attr(u"ID"), notebook.attr(u"name", QStringLiteral("Notebook")), {}};
    sections(notebook, {}, book.sections);
    books.append(std::move(book));
  }
  return books;
}

QFuture<bool> OneNoteDesktop::available() const {
  // reg.exe exits with 0 when the key exists, so OneNote itself need not be started. The
  // continuation takes the future, not its value, because otherwise a failed run would skip it and
  // the error would reach the caller instead of false.
  return runProcess(cfg.reg, {QStringLiteral("query"), QStringLiteral(R"(HKCR\OneNote.Application\CLSID)")})
      .then([](QFuture<ProcessOutcome> ran) {
        try {
          const ProcessOutcome outcome = ran.result();
          return !outcome.crashed && outcome.exitCode == 0;
        } catch (...) {
          return false;
        }
      });
}

QFuture<void> OneNoteDesktop::run(const QString& script) const {
  return runProcess(cfg.powershell, detail::args(script)).then([](QFuture<ProcessOutcome> ran) {
    ProcessOutcome outcome;
    try {
      outcome = ran.result();
    } catch (const ProcessError& e) {
      // Rebuilt from the message under the plain program name, so both ways to fail read alike.
      // Other exception types pass through unchanged.
      throw ProcessError(powershellName, {}, QString::fromStdString(e.what()));
    }
    if (outcome.crashed || outcome.exitCode != 0)
      throw ProcessError(powershellName, {}, QString::fromUtf8(outcome.errors));
  });
}

QFuture<QList<OneNoteBook>> OneNoteDesktop::notebooks() const {
  // Shared with the continuation, which keeps the folder in place until the hierarchy has been
  // read; the pointer here is gone as soon as the function returns.
  std::shared_ptr<WorkFolder> folder;
  try {
    folder = std::make_shared<WorkFolder>(detail::workPrefix, cfg.tempFolder);
  } catch (...) {
    return failed<QList<OneNoteBook>>(std::current_exception());
  }
  const QString file = folder->file("hierarchy.xml");
  return run(detail::hierarchyScript(file)).then(QtFuture::Launch::Async, [folder, file](QFuture<void> ran) {
    // The folder goes first, whether the run and the reading work or not.
    std::exception_ptr error;
    QList<OneNoteBook> books;
    try {
      // The run has already finished, so this does not block; it rethrows the run's error before
      // the file is touched.
      ran.waitForFinished();
      books = parseOneNoteHierarchy(readUtf8(file));
    } catch (...) {
      error = std::current_exception();
    }
    folder->remove();
    if (error) std::rethrow_exception(error);
    return books;
  });
}

std::unique_ptr<OneNotePageStream> OneNoteDesktop::pages(const QStringList& ids) const {
  return std::make_unique<ScriptPages>(cfg, ids);
}

OneNoteSettings configuredOneNote() {
  // The host keeps its settings under the same names.
  const QSettings stored(QStringLiteral("orvo"), QStringLiteral("Plumwick"));
  OneNoteSettings settings;
  settings.reg = stored.value(QStringLiteral("OneNote/reg"), settings.reg).toString();
  settings.powershell = stored.value(QStringLiteral("OneNote/powershell"), settings.powershell).toString();
  settings.tempFolder = stored.value(QStringLiteral("OneNote/tempFolder"), settings.tempFolder).toString();
  return settings;
}

// Built on the first call, so the stored settings are read once; later changes to them take effect
// only through setSettings().
OneNoteDesktop& systemOneNote() {
  static OneNoteDesktop desktop(configuredOneNote());
  return desktop;
}

// Being variables, these can be pointed at other functions. The lambdas also put off reading the
// settings until the first call instead of doing it at program start.
std::function<QFuture<bool>()> oneNoteAvailable = [] { return systemOneNote().available(); };
std::function<QFuture<QList<OneNoteBook>>()> oneNoteNotebooks = [] { return systemOneNote().notebooks(); };
std::function<std::unique_ptr<OneNotePageStream>(const QStringList&)> oneNotePages = [](const QStringList& ids) {
  return systemOneNote().pages(ids);
};

namespace detail {

// Encoding spares the script's quotes and line breaks from command-line quoting. For example "$i"
// is the bytes 24 00 69 00 and becomes "JABpAA==".
QStringList args(const QString& script) {
  QByteArray utf16le;
  utf16le.reserve(script.size() * 2);
  for (const QChar c : script) {
    // Splitting each unit by hand gives the low byte first whatever the byte order of the machine.
    utf16le.append(char(c.unicode() & 0xFF));
    utf16le.append(char(c.unicode() >> 8));
  }
  return {"-NoProfile", "-NonInteractive", "-ExecutionPolicy",
          "Bypass",     "-EncodedCommand", QString::fromLatin1(utf16le.toBase64())};
}

// Turns it's into 'it''s'. Nothing else needs escaping, since PowerShell expands neither $ nor
// backticks in single quotes.
QString ps(const QString& text) {
  // PowerShell ends a single-quoted string at any of these, not only at the
  // ASCII apostrophe; each is kept by writing it twice.
  QString out = QStringLiteral("'");
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (u == u'\'' || (u >= u'\u2018' && u <= u'\u201B')) out += c;
    out += c;
  }
  return out + u'\'';
}

QString hierarchyScript(const QString& file) {
  // The XML comes back through a [ref] argument, so $x has to exist as a string before the call.
  // UTF8Encoding with $false writes no byte order mark.
  return QStringLiteral(
             "$on = New-Object -ComObject OneNote.Application\n"
             "[string]$x = ''\n"
             "$on.GetHierarchy('', 4, [ref]$x)\n"
             "[System.IO.File]::WriteAllText(%1, $x, (New-Object System.Text.UTF8Encoding $false))\n")
      .arg(ps(file));
}

QString pageScript(const QString& folder, const QString& idsFile) {
  // Both paths go in through one arg() call, which replaces in a single pass; with chained calls,
  // a "%2" inside the folder's path would be replaced as well.
  const QString dir = ps(folder);
  // A page gets up to three tries. $b and $x are two copies of it whose object tags are compared:
  // 3 in $b, 2 in $x and one empty Data element give 1 + 1, so the copy is kept only as $best,
  // marked plumwick-missing:1. After a try that fell short the page is published to a PDF that is
  // deleted unread. If no try is complete, the last $best is used; ERR means there was none. OK is
  // printed after the file is written, so the reader can open it at once, and the flush sends each
  // report without delay.
  return QStringLiteral(
             "$on = New-Object -ComObject OneNote.Application\n"
             "$objects = '<one:(Image|InkDrawing|InsertedFile|MediaFile)\\b'\n"
             "$pdf = Join-Path %1 'load.pdf'\n"
             "$i = 0\n"
             "foreach ($id in [System.IO.File]::ReadAllLines(%2)) {\n"
             "  $content = $null\n"
             "  $best = $null\n"
             "  for ($try = 0; $try -lt 3 -and $null -eq $content; $try++) {\n"
             "    try {\n"
             "      [string]$b = ''\n"
             "      [string]$x = ''\n"
             "      $on.GetPageContent($id, [ref]$b, 0)\n"
             "      $on.GetPageContent($id, [ref]$x, 7)\n"
             "      $missing = [regex]::Matches($b, $objects).Count - [regex]::Matches($x, $objects).Count\n"
             "      $empty = [regex]::Matches($x, '<one:Data\\s*/>|<one:Data>\\s*</one:Data>').Count\n"
             "      if ($missing + $empty -le 0) { $content = $x } "
             "else { $best = $x + '<!--plumwick-missing:' + [Math]::Max(0, $missing) + '-->' }\n"
             "    } catch {}\n"
             "    if ($null -eq $content) {\n"
             "      try { $on.Publish($id, $pdf, 3, '') } catch {}\n"
             "      Remove-Item -LiteralPath $pdf -ErrorAction SilentlyContinue\n"
             "    }\n"
             "  }\n"
             "  if ($null -eq $content) { $content = $best }\n"
             "  if ($null -ne $content) {\n"
             "    [System.IO.File]::WriteAllText((Join-Path %1 \"$i.xml\"), $content, "
             "(New-Object System.Text.UTF8Encoding $false))\n"
             "    [Console]::Out.WriteLine(\"OK $i\")\n"
             "  } else {\n"
             "    [Console]::Out.WriteLine(\"ERR $i\")\n"
             "  }\n"
             "  [Console]::Out.Flush()\n"
             "  $i++\n"
             "}\n")
      .arg(dir, ps(idsFile));
}

}  // namespace detail
}  // namespace plumwick
