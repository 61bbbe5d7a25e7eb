// Stands in for both outside programs of the OneNote bridge, `reg` and
// PowerShell, speaking their side of the protocol from a scenario file named
// by PLUMWICK_ONENOTE_SCENARIO (JSON):
//   "registered"    bool: the answer to the class query (exit code 0 or 1)
//   "hierarchy"     file served as the hierarchy document
//   "hierarchyError" text written to the error output, then exit 1
//   "pages"         {page id: file} served as that page's XML; ids not named
//                   here get "ERR i", as when OneNote gives nothing
//   "okWithoutFile" [page id]: reported "OK" but no file written
//   "slowMs"        {page id: ms} waited before that page
//   "crashAfter"    k: killed by a signal before page k
//   "errorBytes"    n: bytes of noise on the error output before any page
//   "exitCode"      exit code after the pages (default 0)
//   "rawOutput"     Base64 of bytes written instead of the page loop
//   "rawFiles"      {index: file} written as "$i.xml" before rawOutput
// Each run appends one JSON line to "calls.jsonl" beside the scenario: its
// pid, arguments, the kind of script, the literals it took out of it, the
// ids file and the work folder's mode and owner.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QThread>
#include <cstdio>
#include <optional>

namespace {

QJsonObject scenario;
QString scenarioDir;
QJsonObject call;

[[noreturn]] void finish(int code) {
  QFile log(scenarioDir + "/calls.jsonl");
  if (log.open(QIODevice::Append)) log.write(QJsonDocument(call).toJson(QJsonDocument::Compact) + "\n");
  log.close();
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(code);
}

[[noreturn]] void refuse(const QString& why) {
  call["refused"] = why;
  std::fprintf(stderr, "stand-in: %s\n", why.toUtf8().constData());
  finish(3);
}

void writeLine(const QByteArray& line) {
  // Flushed one by one, as the page script does, so the reader sees each
  // page as soon as it is done.
  std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
  std::fwrite("\r\n", 1, 2, stdout);
  std::fflush(stdout);
}

QByteArray readAll(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) refuse("cannot read " + path);
  return f.readAll();
}

void writeAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
    refuse("cannot write " + path);
}

bool isQuote(QChar c) {
  const char16_t u = c.unicode();
  return u == u'\'' || (u >= u'\u2018' && u <= u'\u201B');
}

// The single-quoted literal at `at` (after blanks), read by PowerShell's
// rule: any of the five quote characters ends it unless another follows,
// and such a pair stands for its second character.
std::optional<QString> literalAt(const QString& s, qsizetype at) {
  while (at < s.size() && s[at] == u' ') ++at;
  if (at >= s.size() || !isQuote(s[at])) return std::nullopt;
  QString out;
  for (qsizetype i = at + 1; i < s.size(); ++i) {
    if (!isQuote(s[i])) {
      out += s[i];
      continue;
    }
    if (i + 1 < s.size() && isQuote(s[i + 1])) {
      out += s[++i];
      continue;
    }
    return out;
  }
  return std::nullopt;
}

// The literals behind every occurrence of the marker.
QStringList literalsAfter(const QString& script, const QString& marker) {
  QStringList found;
  for (qsizetype at = script.indexOf(marker); at >= 0; at = script.indexOf(marker, at + 1)) {
    const auto literal = literalAt(script, at + marker.size());
    if (!literal) refuse("no literal after " + marker);
    found << *literal;
  }
  return found;
}

void noteFolder(const QString& folder) {
  struct stat st {};
  if (::lstat(QFile::encodeName(folder).constData(), &st) != 0) refuse("no work folder " + folder);
  call["folderMode"] = int(st.st_mode & 07777);
  call["folderIsDir"] = S_ISDIR(st.st_mode);
  call["folderOwner"] = qint64(st.st_uid);
}

QString scriptOf(const QStringList& args) {
  const QStringList head{"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-EncodedCommand"};
  if (args.size() != head.size() + 1 || args.mid(0, head.size()) != head) refuse("unexpected arguments");
  const auto decoded = QByteArray::fromBase64Encoding(args.last().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded || decoded.decoded.size() % 2 != 0) refuse("the command is not Base64 of UTF-16");
  QString script;
  for (qsizetype i = 0; i < decoded.decoded.size(); i += 2)
    script += QChar(char16_t(uchar(decoded.decoded[i]) | uchar(decoded.decoded[i + 1]) << 8));
  return script;
}

void hierarchy(const QString& script) {
  const QStringList targets = literalsAfter(script, "WriteAllText(");
  if (targets.size() != 1) refuse("the hierarchy script names no single target");
  call["literals"] = QJsonArray::fromStringList(targets);
  noteFolder(QFileInfo(targets[0]).path());
  if (scenario.contains("hierarchyError")) {
    std::fputs(scenario["hierarchyError"].toString().toUtf8().constData(), stderr);
    finish(1);
  }
  if (scenario.contains("hierarchy")) writeAll(targets[0], readAll(scenario["hierarchy"].toString()));
  finish(0);
}

void pages(const QString& script) {
  const QStringList folders = literalsAfter(script, "Join-Path ");
  const QStringList idFiles = literalsAfter(script, "ReadAllLines(");
  if (folders.isEmpty() || folders.count(folders[0]) != folders.size() || idFiles.size() != 1)
    refuse("the page script names no single folder and ids file");
  const QString folder = folders[0];
  call["literals"] = QJsonArray::fromStringList({folder, idFiles[0]});
  noteFolder(folder);
  const QByteArray idBytes = readAll(idFiles[0]);
  call["idsFile"] = QString::fromLatin1(idBytes.toBase64());
  const QStringList ids = idBytes.isEmpty() ? QStringList() : QString::fromUtf8(idBytes).split("\r\n");
  call["ids"] = QJsonArray::fromStringList(ids);
  // Written before any page, so a test knows the pid while the run goes on.
  QFile log(scenarioDir + "/calls.jsonl");
  if (log.open(QIODevice::Append))
    log.write(QJsonDocument(QJsonObject{{"started", qint64(::getpid())}}).toJson(QJsonDocument::Compact) + "\n");
  log.close();

  if (const int noise = scenario["errorBytes"].toInt(); noise > 0) {
    const QByteArray junk(noise, 'e');
    std::fwrite(junk.constData(), 1, size_t(junk.size()), stderr);
    std::fflush(stderr);
  }
  if (scenario.contains("rawOutput")) {
    const QJsonObject files = scenario["rawFiles"].toObject();
    for (auto it = files.begin(); it != files.end(); ++it)
      writeAll(folder + "/" + it.key() + ".xml", readAll(it.value().toString()));
    const QByteArray raw = QByteArray::fromBase64(scenario["rawOutput"].toString().toLatin1());
    std::fwrite(raw.constData(), 1, size_t(raw.size()), stdout);
    finish(scenario["exitCode"].toInt());
  }
  const QJsonObject served = scenario["pages"].toObject();
  const QJsonObject slow = scenario["slowMs"].toObject();
  const QJsonArray lying = scenario["okWithoutFile"].toArray();
  const int crashAfter = scenario.contains("crashAfter") ? scenario["crashAfter"].toInt() : -1;
  for (qsizetype i = 0; i < ids.size(); ++i) {
    const QString& id = ids[i];
    if (i == crashAfter) {
      call["crashed"] = true;
      QFile log(scenarioDir + "/calls.jsonl");
      if (log.open(QIODevice::Append)) log.write(QJsonDocument(call).toJson(QJsonDocument::Compact) + "\n");
      log.close();
      ::kill(::getpid(), SIGKILL);
    }
    if (slow.contains(id)) QThread::msleep(ulong(slow[id].toInt()));
    const QByteArray index = QByteArray::number(i);
    if (served.contains(id)) {
      writeAll(folder + "/" + QString::fromLatin1(index) + ".xml", readAll(served[id].toString()));
      writeLine("OK " + index);
    } else if (lying.contains(id)) {
      writeLine("OK " + index);
    } else {
      writeLine("ERR " + index);
    }
  }
  finish(scenario["exitCode"].toInt());
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  const QString file = qEnvironmentVariable("PLUMWICK_ONENOTE_SCENARIO");
  scenarioDir = QFileInfo(file).absolutePath();
  call["pid"] = qint64(::getpid());
  call["args"] = QJsonArray::fromStringList(args);
  QFile f(file);
  if (file.isEmpty() || !f.open(QIODevice::ReadOnly)) {
    std::fputs("stand-in: no scenario\n", stderr);
    return 3;
  }
  scenario = QJsonDocument::fromJson(f.readAll()).object();

  if (args == QStringList{"query", R"(HKCR\OneNote.Application\CLSID)"}) {
    call["kind"] = "reg";
    const bool registered = scenario["registered"].toBool();
    std::puts(registered ? "HKEY_CLASSES_ROOT\\OneNote.Application\\CLSID" : "ERROR: not found");
    finish(registered ? 0 : 1);
  }
  const QString script = scriptOf(args);
  if (script.contains("GetHierarchy(")) {
    call["kind"] = "hierarchy";
    hierarchy(script);
  }
  if (script.contains("GetPageContent(")) {
    call["kind"] = "pages";
    pages(script);
  }
  refuse("a script of no known kind");
}
