// The XML reader of exported pages: fails only with its own two errors, and
// every node of what it read can be walked.
#include <vector>

#include "app/onenote/xml_lite.h"
#include "fuzz/fuzz_support.h"

using namespace plumwick;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString text = QString::fromUtf8(fuzz::bytesOf(data, size));
  try {
    (void)decodeEntities(text);
  } catch (const XmlInputError&) {
  }
  try {
    const XmlNode root = parseXml(text);
    // Every content item names a child that is there, and an element costs
    // at least one character of the text.
    qsizetype nodes = 0;
    std::vector<const XmlNode*> open{&root};
    while (!open.empty()) {
      const XmlNode* node = open.back();
      open.pop_back();
      FUZZ_CHECK(++nodes <= text.size(), text.toUtf8());
      for (const XmlItem& item : node->content)
        FUZZ_CHECK(!item.isNode() || size_t(item.child) < node->children.size(), text.toUtf8());
      for (const XmlNode& child : node->children) open.push_back(&child);
    }
    for (const XmlNode& t : root.descendants(u"T")) (void)t.local();
  } catch (const XmlFormatError&) {
  } catch (const XmlInputError&) {
  }
  return 0;
}
