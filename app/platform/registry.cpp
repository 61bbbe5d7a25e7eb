/*
 * Answers a few registry reads from freedesktop sources. read() matches the key: the program's own
 * command comes from its desktop file as a ready future, the user's choice from a run of xdg-mime
 * whose future finishes later on the event loop, and other keys give nothing. FakeRegistry serves
 * the same interface from a map.
 */
#include "app/platform/registry.h"

#include <QFile>
#include <QProcess>
#include <QPromise>
#include <QStandardPaths>
#include <QStringList>
#include <memory>

namespace plumwick {
namespace {

using Answer = std::optional<QString>;

// The keys of the [Desktop Entry] group.
QMap<QString, QString> desktopEntry(const QString& text) {
  QMap<QString, QString> keys;
  bool inEntry = false;
  for (const QString& raw : text.split('\n')) {
    const QString line = raw.trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    if (line.startsWith('[')) {
      // Another group ends the entry, so the Exec line of an action group cannot pass for the
      // program's own.
      inEntry = line == "[Desktop Entry]";
      continue;
    }
    // The first equals sign splits the line, so "Exec=app --mode=x" keeps "app --mode=x" whole.
    // Lines with no key are skipped, and the first of two equal keys wins.
    const qsizetype eq = line.indexOf('=');
    if (inEntry && eq > 0 && !keys.contains(line.left(eq).trimmed()))
      keys.insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
  }
  return keys;
}

}  // namespace

XdgRegistry::XdgRegistry(QString program, QString id, QString cls)
    : xdgMime(std::move(program)), desktopId(std::move(id)), programClass(std::move(cls)) {}

std::optional<QString> XdgRegistry::pdfCommandOf(const QString& desktopFileText) {
  const auto keys = desktopEntry(desktopFileText);
  // The list usually ends in a semicolon, which would otherwise leave an empty entry. Entries are
  // compared whole.
  const QStringList types = keys.value("MimeType").split(';', Qt::SkipEmptyParts);
  const QString exec = keys.value("Exec");
  if (!types.contains("application/pdf") || exec.isEmpty()) return std::nullopt;
  if (exec.startsWith('"')) return exec;
  const qsizetype space = exec.indexOf(' ');
  if (space < 0) return '"' + exec + '"';
  // Quotes the part before the first space: /usr/bin/app %f becomes "/usr/bin/app" %f.
  return '"' + exec.left(space) + '"' + exec.mid(space);
}

QFuture<std::optional<QString>> XdgRegistry::read(const QString& key, const QString& valueName) {
  if (key.compare(RegistryKeys::pdfOpenCommand, Qt::CaseInsensitive) == 0 && valueName.isEmpty()) {
    const QString file = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, desktopId);
    QFile f(file);
    if (file.isEmpty() || !f.open(QIODevice::ReadOnly)) return QtFuture::makeReadyFuture(Answer());
    // Reads at most 1 MiB, which bounds the memory an oversized file can take.
    return QtFuture::makeReadyFuture(pdfCommandOf(QString::fromUtf8(f.read(1 << 20))));
  }
  if (key.compare(RegistryKeys::userPdfChoice, Qt::CaseInsensitive) == 0 && valueName == "ProgId") return userChoice();
  return QtFuture::makeReadyFuture(Answer());
}

QFuture<std::optional<QString>> XdgRegistry::userChoice() {
  auto promise = std::make_shared<QPromise<std::optional<QString>>>();
  promise->start();
  auto* process = new QProcess();
  // Shared by both handlers, so the promise is finished once.
  auto done = std::make_shared<bool>(false);
  // Copied so that the handler does not need this registry to be alive when the process ends.
  const QString ownId = desktopId, ownClass = programClass;
  QObject::connect(process, &QProcess::errorOccurred, process, [process, promise, done](QProcess::ProcessError e) {
    if (e != QProcess::FailedToStart || *done) return;
    *done = true;
    promise->setException(std::make_exception_ptr(RegistryUnavailable("xdg-mime could not be started")));
    promise->finish();
    process->deleteLater();
  });
  QObject::connect(process, &QProcess::finished, process,
                   [process, promise, done, ownId, ownClass](int code, QProcess::ExitStatus status) {
                     if (*done) return;
                     *done = true;
                     std::optional<QString> answer;
                     const QString id = QString::fromLocal8Bit(process->readAllStandardOutput()).trimmed();
                     // A crash, a nonzero exit code or blank output gives nothing. With the
                     // default names, "plumwick.desktop" reads as "Plumwick.PDF", while another id
                     // is returned as it is.
                     if (status == QProcess::NormalExit && code == 0 && !id.isEmpty())
                       answer = id == ownId ? ownClass : id;
                     promise->addResult(std::move(answer));
                     promise->finish();
                     process->deleteLater();
                   });
  // Keeps warnings on standard error out of the id.
  process->setProcessChannelMode(QProcess::SeparateChannels);
  process->setStandardInputFile(QProcess::nullDevice());
  process->start(xdgMime, {"query", "default", "application/pdf"});
  return promise->future();
}

Registry& systemRegistry() {
  static XdgRegistry registry;
  return registry;
}

QFuture<std::optional<QString>> FakeRegistry::read(const QString& key, const QString& valueName) {
  // Refused reads are counted too.
  ++reads;
  if (unavailable)
    return QtFuture::makeExceptionalFuture<Answer>(std::make_exception_ptr(RegistryUnavailable("not started")));
  const auto it = values.find({key, valueName});
  return QtFuture::makeReadyFuture(it == values.end() ? Answer() : Answer(*it));
}

}  // namespace plumwick
