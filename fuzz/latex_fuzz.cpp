// Formula LaTeX: whatever the writer stores reads back and is written again
// as the very same text, and stays a formula inside the page's Markdown.
#include <algorithm>
#include <cstring>

#include "app/formula/latex_reader.h"
#include "app/formula/latex_writer.h"
#include "app/model/markdown.h"
#include "app/model/styled.h"
#include "fuzz/fuzz_support.h"

using namespace plumwick;

namespace {

// Inputs starting with 0xFE are UTF-16 so that lone surrogates can be tried.
QString textOf(const QByteArray& bytes) {
  if (bytes.startsWith('\xFE')) {
    QString text((bytes.size() - 1) / 2, Qt::Uninitialized);
    std::memcpy(text.data(), bytes.constData() + 1, size_t(text.size()) * 2);
    return text;
  }
  return QString::fromUtf8(bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes = fuzz::bytesOf(data, size);
  const QString input = textOf(bytes);
  const QString written = toLatex(*parseLatex(input));
  const QString again = toLatex(*parseLatex(written));
  FUZZ_CHECK(again == written, written.toUtf8() + "\n-> " + again.toUtf8());

  // The page's Markdown uses U+E000–U+E07F for escaped punctuation, so a
  // formula holding one of them is stored lossily; that form is known and
  // left out of the Markdown check.
  const bool hiddenRange = std::any_of(written.begin(), written.end(),
                                       [](QChar c) { return c.unicode() >= 0xE000 && c.unicode() <= 0xE07F; });
  if (!written.isEmpty() && !hiddenRange) {
    const QString text = QString(QChar(formulaChar));
    const Styled page(text, {Mark(Kind::formula, 0, 1, written)});
    const QString markdown = toMarkdown(page);
    const Styled back = parseMarkdown(markdown);
    const bool formula = back.text() == text && back.marks().size() == 1 && back.marks()[0].kind == Kind::formula;
    FUZZ_CHECK(formula, written.toUtf8() + "\n-> " + markdown.toUtf8());
    FUZZ_CHECK(back.marks()[0].string() == written, written.toUtf8() + "\n-> " + markdown.toUtf8());
  }
  return 0;
}
