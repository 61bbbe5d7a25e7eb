#pragma once
// The clipboard of typed text. A copy made here carries the styled text in a
// format of our own, so pasting it into any note of the program gives back
// its marks and formulas; other programs read the plain text, in which each
// formula is written "$", its LaTeX and "$". Pasted plain text stays plain.
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "app/model/formatting.h"
#include "app/model/styled.h"

class QMimeData;

namespace plumwick {

// The format of our own: the copied part as stored Markdown, UTF-8.
inline constexpr char styledTextMime[] = "application/x-plumwick-styled-text";

// What a paste finds on the clipboard.
struct ClipContents {
  std::optional<QString> plain;  // line ends as LF
  std::optional<Styled> styled;  // a copy made by this program
  bool picture = false;
};

// The range of a styled text with every mark clipped to it, counted from its
// start; a formula comes along only whole.
Styled styledPart(const Styled& styled, int start, int end);
// The clipboard data of a copied part and its plain form.
std::unique_ptr<QMimeData> mimeOf(const Styled& part, const QString& plain);
// Reads clipboard data of any origin; missing or empty formats are none.
ClipContents readClip(const QMimeData* data);

class TextClipboard {
 public:
  virtual ~TextClipboard() = default;
  virtual void write(std::unique_ptr<QMimeData> data) = 0;
  // Answers from the event loop, as a clipboard owned by another program may.
  virtual void read(std::function<void(ClipContents)> done) = 0;
  // Whether the clipboard holds text now.
  virtual bool hasText() const = 0;
};

TextClipboard& systemTextClipboard();

// The last copy that held a formula: its styled part and the plain text that
// went out with it. Application-wide: a paste of that plain text, even after
// another program changed its line ends, pastes the formulas again.
const std::optional<CopiedPart>& lastCopy();
void setLastCopy(CopiedPart copy);

}  // namespace plumwick
