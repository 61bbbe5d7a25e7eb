#include "app/model/note_paths.h"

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
  return folder.endsWith(u'/') ? folder + relative : folder + u'/' + relative;
}

}  // namespace plumwick
