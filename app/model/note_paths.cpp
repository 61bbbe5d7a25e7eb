#include "app/model/note_paths.h"

#include <sys/stat.h>

#include <QFile>
#include <QList>
#include <QStringView>

namespace plumwick {
namespace {

bool safeSegment(QStringView s) {
  if (s.isEmpty() || s == u"." || s == u"..") return false;
  for (const QChar c : s)
    if (c == u'/' || c == u'\\' || c == u':' || c == QChar(0)) return false;
  return true;
}

}  // namespace

bool isSafeNotePath(const QString& relative) {
  if (relative.isEmpty()) return false;
  for (const QStringView segment : QStringView(relative).split(u'/'))
    if (!safeSegment(segment)) return false;  // also catches a leading or doubled "/"
  return true;
}

bool isSafePageId(const QString& id) {
  return safeSegment(id);
}

void checkNotePath(const QString& relative) {
  if (!isSafeNotePath(relative))
    throw NoteFormatError(("The note names a file outside its folder: \"" + relative + "\"").toStdString());
}

void checkPageId(const QString& id) {
  if (!isSafePageId(id))
    throw NoteFormatError(("The note has a page id that is not a plain name: \"" + id + "\"").toStdString());
}

QString resolveNotePath(const QString& folder, const QString& relative) {
  checkNotePath(relative);
  const QString base = folder.endsWith(u'/') ? folder : folder + u'/';
  // The path is checked as text; a folder inside the note that is a link
  // would still lead out of it, so none may be one. The note folder's own
  // ancestors may be links (a linked documents folder is normal). A folder
  // that does not exist yet is fine: it is created as a real one.
  qsizetype slash = relative.indexOf(u'/');
  while (slash > 0) {
    struct stat st {};
    const QByteArray name = QFile::encodeName(base + relative.left(slash));
    if (::lstat(name.constData(), &st) != 0) break;
    if (S_ISLNK(st.st_mode))
      throw NoteFormatError(("The note's folder \"" + relative.left(slash) + "\" is a link").toStdString());
    slash = relative.indexOf(u'/', slash + 1);
  }
  return base + relative;
}

}  // namespace plumwick
