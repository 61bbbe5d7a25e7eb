#pragma once
// Spaces and semesters on disk. A space is a folder directly in the root
// holding space.json (the root is the top space); a semester is a folder in
// a space holding semester.json. A space's own folder is its first semester.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>
#include <vector>

#include "app/base/swap_file.h"

namespace plumwick {

struct Semester {
  QString dir;
  QString name;  // "" for an unnamed first semester
};

struct Space {
  QString dir;
  QString name;
  QString icon;  // a picture key
  bool usesSemesters = false;
  // Never empty: the space folder first, then its semesters, oldest first.
  std::vector<Semester> semesters;
  const Semester& current() const { return semesters.back(); }
};

class Spaces {
 public:
  // `clockMs` gives milliseconds since the epoch (tests pass a fixed clock).
  explicit Spaces(QString root, FileOps& ops = realFileOps(), std::function<std::int64_t()> clockMs = {});

  const QString& root() const { return rootDir; }
  // The top space, then the other spaces by lower-case folder name.
  std::vector<Space> read() const;
  Space newSpace(const QString& name, const QString& icon, bool usesSemesters);
  // `firstName` names the space's so far unnamed first semester; the subject
  // folders in `takeOver` come along as empty skeletons with their colours.
  Semester newSemester(const Space& space, const QString& name, const std::optional<QString>& firstName,
                       const std::vector<QString>& takeOver);

  // "Autumn semester 2026" (August to January) or "Spring semester 2027".
  static QString termName(const QDateTime& when);
  // The suggested name for a new semester, not among `names`, and the name
  // of the semester before it.
  static std::pair<QString, QString> termNames(const QDateTime& when, const QStringList& names);

 private:
  Space space(const QString& dir, bool top = false) const;
  void skeleton(const QString& source, const QString& target);
  static QString name(const QString& folder);
  nlohmann::ordered_json json(const QString& file) const;
  void write(const QString& file, const nlohmann::ordered_json& value);
  std::int64_t nowMs() const;

  QString rootDir;
  FileOps& ops;
  std::function<std::int64_t()> clock;
};

}  // namespace plumwick
