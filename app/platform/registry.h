#pragma once
// The registry values the program reads about file associations, and the
// desktop's answers that stand in for them here.
#include <QFuture>
#include <QMap>
#include <QPair>
#include <QString>
#include <optional>
#include <stdexcept>

namespace plumwick {

// The query program could not be started at all.
class RegistryUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace RegistryKeys {
// The command that the program's own PDF class runs (default value).
inline const QString pdfOpenCommand = QStringLiteral(R"(HKCR\Plumwick.PDF\shell\open\command)");
// The user's chosen PDF program (value "ProgId").
inline const QString userPdfChoice =
    QStringLiteral(R"(HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\FileExts\.pdf\UserChoice)");
// The machine's PDF class (default value).
inline const QString machinePdfClass = QStringLiteral(R"(HKCR\.pdf)");
}  // namespace RegistryKeys

class Registry {
 public:
  virtual ~Registry() = default;
  // The text of a string value, or nothing; an empty value name is the key's
  // default value. Fails with RegistryUnavailable when it cannot ask at all.
  virtual QFuture<std::optional<QString>> read(const QString& key, const QString& valueName) = 0;
};

// The association answers of a freedesktop desktop:
// - the program's PDF class command is the Exec line of its desktop file,
//   when that file lists application/pdf, with the program in double quotes;
// - the user's choice is what `xdg-mime query default application/pdf` names,
//   our own desktop file reading as the program's PDF class;
// - there is no separate machine class, and every other key is missing.
class XdgRegistry : public Registry {
 public:
  explicit XdgRegistry(QString xdgMime = QStringLiteral("/usr/bin/xdg-mime"),
                       QString desktopId = QStringLiteral("plumwick.desktop"),
                       QString programClass = QStringLiteral("Plumwick.PDF"));
  QFuture<std::optional<QString>> read(const QString& key, const QString& valueName) override;

  // The command of a desktop file's Exec line with its program quoted, when
  // the file lists application/pdf; nothing otherwise.
  static std::optional<QString> pdfCommandOf(const QString& desktopFileText);

 private:
  QFuture<std::optional<QString>> userChoice();
  QString xdgMime, desktopId, programClass;
};

// The registry of this desktop.
Registry& systemRegistry();

// A registry of fixed values for tests, which can also refuse to start.
class FakeRegistry : public Registry {
 public:
  QMap<QPair<QString, QString>, QString> values;
  bool unavailable = false;
  int reads = 0;
  QFuture<std::optional<QString>> read(const QString& key, const QString& valueName) override;
};

}  // namespace plumwick
