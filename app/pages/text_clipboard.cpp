/*
 * Moves styled text to and from the system clipboard. A copy is cut with styledPart and packed by
 * mimeOf as plain text plus Markdown in a format of its own; readClip turns such data back into
 * text and marks. The last copy is also kept in one process-wide slot, apart from the clipboard.
 */
#include "app/pages/text_clipboard.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>
#include <algorithm>

#include "app/model/markdown.h"

namespace plumwick {

namespace {

QClipboard* clipboardOrNone() {
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

class SystemTextClipboard final : public TextClipboard {
 public:
  void write(std::unique_ptr<QMimeData> data) override {
    // The clipboard takes ownership of the released data; with no GUI application the data is
    // freed here and the write does nothing.
    if (QClipboard* c = clipboardOrNone()) c->setMimeData(data.release());
  }
  void read(std::function<void(ClipContents)> done) override {
    QObject* context = QCoreApplication::instance();
    if (!context) return done({});
    // The callback runs later from the event loop, but at once, with empty contents, when there is
    // no application object.
    QTimer::singleShot(0, context, [done = std::move(done)] {
      const QClipboard* c = clipboardOrNone();
      done(readClip(c ? c->mimeData() : nullptr));
    });
  }
  bool hasText() const override {
    const QClipboard* c = clipboardOrNone();
    return readClip(c ? c->mimeData() : nullptr).plain.has_value();
  }
};

std::optional<CopiedPart>& lastCopySlot() {
  static std::optional<CopiedPart> copy;
  return copy;
}

}  // namespace

Styled styledPart(const Styled& styled, int start, int end) {
  const int length = int(styled.text().size());
  start = std::clamp(start, 0, length);
  // A reversed range becomes an empty part.
  end = std::clamp(end, start, length);
  QList<Mark> marks;
  for (const Mark& m : styled.marks()) {
    const int s = std::max(m.start, start), e = std::min(m.end, end);
    if (s >= e) continue;
    // A formula cut by either edge loses its mark but keeps its text. Other marks are trimmed: 3
    // to 8 in a part from 5 to 12 becomes 0 to 3.
    if (m.kind == Kind::formula && (m.start < start || m.end > end)) continue;
    marks.append(m.at(s - start, e - start));
  }
  const QString text = styled.text().mid(start, end - start);
  return Styled(text, normalize(text, marks));
}

std::unique_ptr<QMimeData> mimeOf(const Styled& part, const QString& plain) {
  auto data = std::make_unique<QMimeData>();
  data->setText(plain);
  data->setData(styledTextMime, toMarkdown(part).toUtf8());
  return data;
}

ClipContents readClip(const QMimeData* data) {
  ClipContents out;
  if (!data) return out;
  out.picture = data->hasImage();
  if (data->hasText()) {
    QString plain = data->text();
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Empty text counts as none, so hasText is then false.
    if (!plain.isEmpty()) out.plain = plain;
  }
  if (data->hasFormat(styledTextMime)) {
    const QString stored = QString::fromUtf8(data->data(styledTextMime));
    if (!stored.isEmpty()) out.styled = parseMarkdown(stored);
  }
  return out;
}

TextClipboard& systemTextClipboard() {
  static SystemTextClipboard clipboard;
  return clipboard;
}

// The reference is to the slot itself, so a later setLastCopy changes what it shows.
const std::optional<CopiedPart>& lastCopy() {
  return lastCopySlot();
}

void setLastCopy(CopiedPart copy) {
  lastCopySlot() = std::move(copy);
}

}  // namespace plumwick
