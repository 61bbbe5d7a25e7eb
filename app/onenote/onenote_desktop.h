#pragma once
// The OneNote desktop application, reached only through PowerShell scripts
// that drive its automation class: whether it is there, its notebooks with
// their sections and pages, and the XML of chosen pages, fetched by one
// long-running child that reports page by page. Nothing of OneNote is linked;
// the programs run are named by absolute paths in the settings, and where
// they do not exist OneNote simply reads as absent.
#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace plumwick {

// One page as the hierarchy lists it; a missing attribute is "".
struct OneNotePageRef {
  QString id;
  QString modified;
  QString name;
  friend bool operator==(const OneNotePageRef&, const OneNotePageRef&) = default;
};

struct OneNoteSection {
  QString name;
  QStringList groups;  // the section groups holding it, outermost first
  QList<OneNotePageRef> pages;
  friend bool operator==(const OneNoteSection&, const OneNoteSection&) = default;
};

struct OneNoteBook {
  QString id;
  QString name;
  // Every section, those in section groups included, in document order.
  QList<OneNoteSection> sections;
  int pageCount() const;
  friend bool operator==(const OneNoteBook&, const OneNoteBook&) = default;
};

// Reads a hierarchy document down to its pages, leaving out whatever lies in
// OneNote's recycle bin. Throws the XML reader's errors.
QList<OneNoteBook> parseOneNoteHierarchy(QStringView xml);

// One fetched page: the index of its id in the list asked for, and its XML,
// or none when OneNote gave nothing for it.
struct OneNotePageItem {
  qsizetype index = 0;
  std::optional<QString> xml;
};

// The pages of one fetch, pulled one at a time, in the order of the ids and
// at most one per id; pages the child never reported are simply absent.
// Destroying the stream stops listening: the child is ended and its files
// removed, without waiting for it.
class OneNotePageStream {
 public:
  virtual ~OneNotePageStream() = default;
  // The next item, or none once the stream has ended. A failure ends the
  // stream. Asking for an item removes the file of the one before; ask again
  // only once the answer has come.
  virtual QFuture<std::optional<OneNotePageItem>> next() = 0;
};

// Where the programs are; each must be an absolute path. The defaults are
// the system's own, which this platform does not have.
struct OneNoteSettings {
  QString reg = QStringLiteral(R"(C:\Windows\System32\reg.exe)");
  QString powershell = QStringLiteral(R"(C:\Windows\System32\WindowsPowerShell\v1.0\powershell.exe)");
  // Where work folders are made; "" for the system's temporary folder.
  QString tempFolder;
};

// The operations on the desktop application. All of them run on the UI
// loop: call them there, and their futures finish there (the hierarchy's
// reading excepted, which finishes on the thread pool).
class OneNoteDesktop {
 public:
  explicit OneNoteDesktop(OneNoteSettings settings = {}) : cfg(std::move(settings)) {}

  const OneNoteSettings& settings() const { return cfg; }
  void setSettings(OneNoteSettings settings) { cfg = std::move(settings); }

  // Whether OneNote's automation class is registered; every failure answers
  // false, and every call asks again.
  QFuture<bool> available() const;
  // The whole hierarchy. Fails with ProcessError (PowerShell's error output),
  // FileSystemError (no hierarchy file) or the XML reader's errors.
  QFuture<QList<OneNoteBook>> notebooks() const;
  // The pages of these ids. Failing to prepare or start the fetch fails the
  // stream before any item.
  std::unique_ptr<OneNotePageStream> pages(const QStringList& ids) const;

 private:
  // Runs the script to its end; a non-zero exit fails with ProcessError.
  QFuture<void> run(const QString& script) const;

  OneNoteSettings cfg;
};

// The programs as the program's settings name them (group "OneNote": "reg",
// "powershell", "tempFolder"), the system's own where a key is missing.
OneNoteSettings configuredOneNote();

// The desktop application of this program, with configuredOneNote().
OneNoteDesktop& systemOneNote();

// The entry points the home side and the import call, set to the operations
// of systemOneNote().
extern std::function<QFuture<bool>()> oneNoteAvailable;
extern std::function<QFuture<QList<OneNoteBook>>()> oneNoteNotebooks;
extern std::function<std::unique_ptr<OneNotePageStream>(const QStringList& ids)> oneNotePages;

namespace detail {
// The PowerShell arguments that run the script: its UTF-16 code units, low
// byte first, in standard Base64 after -EncodedCommand.
QStringList args(const QString& script);
// The text as a single-quoted PowerShell literal.
QString ps(const QString& text);
// The script that writes the whole hierarchy to `file`.
QString hierarchyScript(const QString& file);
// The script that fetches the pages listed in `idsFile` into `folder`.
QString pageScript(const QString& folder, const QString& idsFile);
// The work folders' name prefix.
inline const QString workPrefix = QStringLiteral("plumwick_onenote");
}  // namespace detail

}  // namespace plumwick
