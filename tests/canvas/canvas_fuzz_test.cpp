/*
 * Damages a sample canvas over and over and checks that CanvasDoc still gives a sound document
 * that encodes to the same bytes after a second reading. Even rounds change the parsed JSON tree,
 * so the text stays valid JSON with odd content; odd rounds change raw bytes and may break the
 * syntax as well. One generator per seed runs through all the helpers by reference, so an added or
 * removed draw changes every later text of that seed.
 */
#include <gtest/gtest.h>

#include <random>

#include "app/canvas/canvas_doc.h"
#include "tests/support/test_support.h"

namespace plumwick {
namespace {

using Json = nlohmann::ordered_json;

QByteArray sample() {
  return test::readFile(test::sharedFixture("canvas/sample.canvas"));
}

// Draws from 0 to n - 1, both included; n must be at least 1, so callers check for empty
// containers or add 1 first.
int pick(std::mt19937& rng, int n) {
  return std::uniform_int_distribution<int>(0, n - 1)(rng);
}

Json randomValue(std::mt19937& rng) {
  switch (pick(rng, 12)) {
    case 0:
      return nullptr;
    case 1:
      return pick(rng, 2) == 0;
    case 2:
      return pick(rng, 2000) - 1000;
    case 3:
      // Eighths from -1250 to 1250, which a double holds exactly.
      return (pick(rng, 20001) - 10000) / 8.0;
    case 4:
      return 1e300 * (pick(rng, 2) ? 1 : -1);
    case 5:
      return Json::array({1, "a"});
    case 6:
      return Json::object({{"k", Json::array()}});
    case 7:
      return "top";
    case 8:
      return "arrow";
    case 9:
      return "none";
    case 10:
      return "8132d4d894c80022";
    default:
      return std::string(1, char('0' + pick(rng, 10)));
  }
}

// Drawn without regard to the object at hand, so "nodes" may land inside a card and "x" at the top
// level.
const char* const keys[] = {"id",    "type",  "x",        "y",      "width",    "height", "color",
                            "text",  "label", "fromNode", "toNode", "fromSide", "toSide", "fromEnd",
                            "toEnd", "file",  "nodes",    "edges",  "other"};

// Changes one member somewhere in the tree: replaced, removed or added.
void mutateTree(Json& value, std::mt19937& rng, int depth = 0) {
  // Two times in three the walk goes down into a member; when the drawn member is a plain value,
  // this object itself is changed below.
  if (value.is_object() && !value.empty() && depth < 4 && pick(rng, 3) != 0) {
    auto it = value.begin();
    std::advance(it, pick(rng, int(value.size())));
    if (it->is_structured()) return mutateTree(*it, rng, depth + 1);
  }
  if (value.is_array() && !value.empty() && depth < 4 && pick(rng, 4) != 0) {
    Json& element = value[std::size_t(pick(rng, int(value.size())))];
    if (pick(rng, 5) == 0) {
      value.push_back(element);  // a duplicate
      return;
    }
    return mutateTree(element, rng, depth + 1);
  }
  if (value.is_object()) {
    const char* key = keys[pick(rng, int(std::size(keys)))];
    if (pick(rng, 3) == 0)
      value.erase(key);
    else
      value[key] = randomValue(rng);
  } else if (value.is_array()) {
    // An empty array can only grow, since pick needs at least one choice.
    if (!value.empty() && pick(rng, 2) == 0)
      value.erase(value.begin() + pick(rng, int(value.size())));
    else
      value.push_back(randomValue(rng));
  }
}

const char* const fragments[] = {
    "{",      "}",         "[",       "]",       ",",      ":",        "\"",
    "1e400",  "-0.5",      "null",    "\\",      "\xff",   "\xc3\xa9", "\"type\":\"text\",",
    "\"x\":", "\"group\"", "\\u0000", "\\ud800", "9e9999", " "};

// Changes the bytes: a fragment put in, a stretch cut out or doubled.
void mutateBytes(QByteArray& text, std::mt19937& rng) {
  // The extra 1 allows a position at the very end and keeps the draw valid for an empty text.
  const int at = pick(rng, int(text.size()) + 1);
  switch (pick(rng, 3)) {
    case 0:
      text.insert(at, fragments[pick(rng, int(std::size(fragments)))]);
      break;
    case 1:
      text.remove(at, pick(rng, 12));
      break;
    default:
      text.insert(at, text.mid(pick(rng, int(text.size()) + 1), pick(rng, 40)));
  }
}

void expectSound(const CanvasDoc& doc, const std::string& what) {
  QSet<QString> nodes, edges;
  for (const CNode& n : doc.nodes) {
    EXPECT_FALSE(nodes.contains(n.id)) << what;
    nodes.insert(n.id);
    EXPECT_GE(n.rect.width(), 1) << what;
    EXPECT_GE(n.rect.height(), 1) << what;
  }
  // Runs after the nodes, because both ends of a line are looked up in the full set of their ids.
  for (const CEdge& e : doc.edges) {
    EXPECT_FALSE(edges.contains(e.id)) << what;
    edges.insert(e.id);
    EXPECT_TRUE(nodes.contains(e.fromNode) && nodes.contains(e.toNode)) << what;
  }
}

TEST(CanvasFuzz, MutatedFilesReadAndWriteStably) {
  SKIP_WITHOUT_SHARED_FIXTURES();
  const QByteArray original = sample();
  ASSERT_FALSE(original.isEmpty());
  const Json tree = Json::parse(original.constBegin(), original.constEnd());
  int readableCount = 0;
  for (const unsigned seed : {1u, 2u, 3u}) {
    std::mt19937 rng(seed);
    // Three seeds give 1200 texts, 600 of each kind, so the closing check cannot be met by the
    // tree changes alone.
    for (int i = 0; i < 400; ++i) {
      QByteArray text;
      if (i % 2 == 0) {
        Json t = tree;
        for (int k = 1 + pick(rng, 4); k > 0; --k) mutateTree(t, rng);
        const std::string s = t.dump(pick(rng, 2) ? 1 : -1, '\t');
        text = QByteArray(s.data(), qsizetype(s.size()));
      } else {
        text = original;
        for (int k = 1 + pick(rng, 3); k > 0; --k) mutateBytes(text, rng);
      }
      const std::string what = "seed " + std::to_string(seed) + " #" + std::to_string(i);
      bool readable = false;
      const CanvasDoc doc = CanvasDoc::parse(text, &readable);
      readableCount += readable;
      // Holds for unreadable texts too: whatever parse returns must be sound and encode to
      // something readable.
      expectSound(doc, what);
      const QByteArray first = doc.encode();
      bool again = false;
      const CanvasDoc reread = CanvasDoc::parse(first, &again);
      EXPECT_TRUE(again) << what;
      EXPECT_EQ(reread.nodes.size(), doc.nodes.size()) << what;
      EXPECT_EQ(reread.edges.size(), doc.edges.size()) << what;
      EXPECT_EQ(reread.encode(), first) << what;
      EXPECT_EQ(reread.outline(), doc.clone().outline()) << what;
    }
  }
  // The driver is only worth something when most texts still read.
  EXPECT_GT(readableCount, 600);
}

}  // namespace
}  // namespace plumwick
