// Stored page text: the reader never fails and gives canonical marks, and
// what the writer says reads back does read back to the same styled text.
#include "app/model/markdown.h"
#include "app/model/styled.h"
#include "fuzz/fuzz_support.h"

using namespace plumwick;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString stored = QString::fromUtf8(fuzz::bytesOf(data, size));
  const Styled s = parseMarkdown(stored);
  FUZZ_CHECK(normalize(s.text(), s.marks()) == s.marks(), stored.toUtf8());

  const detail::Chosen chosen = detail::chooseMarkdown(s);
  FUZZ_CHECK(toMarkdown(s) == chosen.markdown, stored.toUtf8());
  const Styled back = parseMarkdown(chosen.markdown);
  if (chosen.readsBack) {
    const detail::Written w = detail::write(s, chosen.mode);
    const QList<Mark> kept = normalize(s.text(), w.marks);
    FUZZ_CHECK(back == Styled(s.text(), kept), stored.toUtf8() + "\n-> " + chosen.markdown.toUtf8());
    if (kept == s.marks()) FUZZ_CHECK(back == s, stored.toUtf8() + "\n-> " + chosen.markdown.toUtf8());
  }
  // The line forms convert without failing either way.
  (void)bulletsForFile(bulletsForEditor(stored));
  return 0;
}
