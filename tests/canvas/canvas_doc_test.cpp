/*
 * Pins down how a canvas file is read into CanvasDoc, changed and written back. parse() takes what
 * it understands into nodes and edges, puts unknown members into extra, and drops entries that
 * break the rules. encode() then writes one fixed member order and layout. Most tests send a small
 * JSON text through this pair and look at the document, the written bytes or both, while the rest
 * cover lookup, removal, bounds, outline, cloning and new ids.
 */
#include "app/canvas/canvas_doc.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include "tests/support/test_support.h"

namespace plumwick {
namespace {

// The expected file texts below are indented with two spaces per level for
// reading; the file itself has one TAB per level.
QByteArray tabbed(const char* text) {
  QByteArray out;
  for (const QByteArray& line : QByteArray(text).split('\n')) {
    qsizetype spaces = 0;
    while (spaces < line.size() && line[spaces] == ' ') ++spaces;
    if (!out.isEmpty()) out += '\n';
    // Two spaces become one tab: four leading spaces give two tabs, and the rest of the line
    // follows unchanged.
    out += QByteArray(spaces / 2, '\t') + line.mid(spaces);
  }
  return out;
}

QStringList nodeIds(const CanvasDoc& doc) {
  QStringList ids;
  for (const CNode& n : doc.nodes) ids << n.id;
  return ids;
}

QStringList edgeIds(const CanvasDoc& doc) {
  QStringList ids;
  for (const CEdge& e : doc.edges) ids << e.id;
  return ids;
}

// This JSON type sorts its members, so comparing two results ignores member order and layout.
// Tests about order compare the raw bytes instead.
nlohmann::json plain(const QByteArray& text) {
  return nlohmann::json::parse(text.constBegin(), text.constEnd());
}

const QByteArray emptyText = "{\n\t\"nodes\": [],\n\t\"edges\": []\n}";

TEST(CanvasDoc, TextThatIsNoObjectReadsAsAnEmptyUnreadableDocument) {
  // Brackets nested 600 deep go past what the reader accepts, though the JSON is well formed; 500
  // deep is still read, as checked below. The list also holds a byte that is not valid UTF-8.
  QByteArray tooDeep = "{\"deep\":" + QByteArray(600, '[') + QByteArray(600, ']') + ",\"nodes\":[]}";
  const QByteArray texts[] = {"not json",         "[1,2]", "42", "", "\"text\"", "null", "{\"nodes\":[",
                              "{\"a\":\"\xff\"}", tooDeep};
  for (const QByteArray& text : texts) {
    // Set to the opposite of the expected answer, so parse() has to write it.
    bool readable = true;
    const CanvasDoc doc = CanvasDoc::parse(text, &readable);
    EXPECT_FALSE(readable) << text.left(40).constData();
    EXPECT_TRUE(doc.nodes.empty() && doc.edges.empty() && doc.extra.empty());
    // An unreadable text and a truly empty canvas encode alike. A caller must look at the flag
    // before saving, or it would replace the user's file with an empty one.
    EXPECT_EQ(doc.encode(), emptyText);
  }
  bool readable = false;
  EXPECT_EQ(CanvasDoc::parse("{}", &readable).encode(), emptyText);
  EXPECT_TRUE(readable);
  EXPECT_EQ(CanvasDoc::empty().encode(), emptyText);
  const QByteArray deepButAllowed = "{\"deep\":" + QByteArray(500, '[') + QByteArray(500, ']') + "}";
  EXPECT_EQ(plain(CanvasDoc::parse(deepButAllowed, &readable).encode())["deep"], plain(deepButAllowed)["deep"]);
  EXPECT_TRUE(readable);
}

TEST(CanvasDoc, DropsBadNodesAndEdgesOneByOne) {
  struct Case {
    const char* what;
    const char* json;
    QStringList nodes;
    QStringList edges;
  };
  // An edge survives when both of its ends are strings naming a kept node, so losing node "b"
  // takes edge "e" along. An edge may start and end at the same node. Ids must be strings, and 5
  // does not match "5". Any string will do as a type, even an unknown one such as "web".
  const Case cases[] = {
      {"node without type, with its edge",
       R"({"nodes":[{"id":"a","type":"text"},{"id":"b"}],
           "edges":[{"id":"e","fromNode":"a","toNode":"b"},{"id":"f","fromNode":"a","toNode":"a"}]})",
       {"a"},
       {"f"}},
      {"numeric id",
       R"({"nodes":[{"id":5,"type":"text"},{"id":"5","type":"text"}],
           "edges":[{"id":"e","fromNode":"5","toNode":5}]})",
       {"5"},
       {}},
      {"duplicates keep the first",
       R"({"nodes":[{"id":"a","type":"text"},{"id":"b","type":"group"},{"id":"a","type":"group"}],
           "edges":[{"id":"e","fromNode":"a","toNode":"b"},{"id":"e","fromNode":"b","toNode":"a"}]})",
       {"a", "b"},
       {"e"}},
      {"edge ids apart from node ids",
       R"({"nodes":[{"id":"a","type":"text"}],"edges":[{"id":"a","fromNode":"a","toNode":"a"}]})",
       {"a"},
       {"a"}},
      {"elements that are no objects",
       R"({"nodes":[1,"a",null,[],{"id":"a","type":"text"}],"edges":[true,{"id":"e","fromNode":"a"}]})",
       {"a"},
       {}},
      {"lists of the wrong kind", R"({"nodes":{"id":"a","type":"text"},"edges":"x"})", {}, {}},
      {"type of another kind", R"({"nodes":[{"id":"a","type":7},{"id":"b","type":"web"}]})", {"b"}, {}},
  };
  for (const Case& c : cases) {
    const CanvasDoc doc = CanvasDoc::parse(c.json);
    EXPECT_EQ(nodeIds(doc), c.nodes) << c.what;
    EXPECT_EQ(edgeIds(doc), c.edges) << c.what;
    // Lists of the wrong kind are dropped as well and do not come back through extra.
    EXPECT_TRUE(doc.extra.empty()) << c.what;
  }
  const CanvasDoc dup = CanvasDoc::parse(R"({"nodes":[{"id":"a","type":"text","text":"first"},
      {"id":"a","type":"text","text":"second"}]})");
  EXPECT_EQ(dup.node("a")->text, "first");
  // The second node is gone from the file after the next write, so reading and saving is not
  // lossless for broken input.
  EXPECT_FALSE(dup.encode().contains("second"));
}

TEST(CanvasDoc, ReadsGeometryByTheNodeRules) {
  struct Case {
    const char* members;
    QRectF rect;
    const char* written;  // x, y, width, height as written
  };
  // A missing number or one of another kind falls back to 0, 0, 250 and 60, and a size is at least
  // 1. The document keeps fractions, but writing rounds halves away from zero: 10.5 becomes 11 and
  // -2.5 becomes -3. Values are capped at a billion either way. The tiny 1e-400 reads as 0, and
  // the largest unsigned 64-bit number is capped like any other.
  const Case cases[] = {
      {R"("x":10,"y":20,"width":30,"height":40)", {10, 20, 30, 40}, "10 20 30 40"},
      {"", {0, 0, 250, 60}, "0 0 250 60"},
      {R"("width":0,"height":-5)", {0, 0, 1, 1}, "0 0 1 1"},
      {R"("width":0.25,"height":0.999)", {0, 0, 1, 1}, "0 0 1 1"},
      {R"("x":"10","y":true,"width":"5","height":null)", {0, 0, 250, 60}, "0 0 250 60"},
      {R"("x":10.5,"width":99.5)", {10.5, 0, 99.5, 60}, "11 0 100 60"},
      {R"("x":-2.5,"y":-0.5,"width":2.5,"height":1.49)", {-2.5, -0.5, 2.5, 1.49}, "-3 -1 3 1"},
      // Out-of-range numbers: not finite reads as the default, huge is capped.
      {R"("x":1e400,"y":-1e400,"width":1e400,"height":-1E+999)", {0, 0, 250, 60}, "0 0 250 60"},
      {R"("x":5e12,"y":-5e12,"width":1e300,"height":2e9)",
       {1e9, -1e9, 1e9, 1e9},
       "1000000000 -1000000000 1000000000 1000000000"},
      {R"("x":1e-400,"y":18446744073709551615)", {0, 1e9, 250, 60}, "0 1000000000 250 60"},
  };
  for (const Case& c : cases) {
    // The comma appears only when there are members, as a stray one would make the text invalid.
    // The second node shows that reading goes on after an odd number.
    const QByteArray json = QByteArray(R"({"nodes":[{"id":"n","type":"text")") + (*c.members ? "," : "") + c.members +
                            R"(},{"id":"m","type":"text"}]})";
    bool readable = false;
    const CanvasDoc doc = CanvasDoc::parse(json, &readable);
    ASSERT_TRUE(readable) << c.members;
    ASSERT_EQ(doc.nodes.size(), 2u) << c.members;
    EXPECT_EQ(doc.nodes[0].rect, c.rect) << c.members;
    const nlohmann::json n = plain(doc.encode())["nodes"][0];
    const std::string written =
        n["x"].dump() + " " + n["y"].dump() + " " + n["width"].dump() + " " + n["height"].dump();
    EXPECT_EQ(written, c.written) << c.members;
  }
  // A huge number in a member the reader does not use costs only that value.
  const CanvasDoc doc = CanvasDoc::parse(R"({"v":[1e400,"1e400",2],"nodes":[{"id":"n","type":"text","z":-9e999}]})");
  // nlohmann::json refuses a number too large for a double, which would cost the whole document.
  // The value becomes null instead, while the string "1e400" stays as it is.
  EXPECT_EQ(doc.extra.dump(), R"({"v":[null,"1e400",2]})");
  EXPECT_EQ(doc.nodes.at(0).extra.dump(), R"({"z":null})");
}

TEST(CanvasDoc, WritesMembersInOrderWithUnknownOnesInPlace) {
  // The members are shuffled on purpose and mix known, unknown and unusable ones. Node "a" has a
  // label although it is no group, "b" has a text although it is a group, and "g" has a label and
  // a colour that are numbers.
  const QByteArray text = R"({"version":{"a":[1,{"b":null}],"e":{},"f":1.25},
    "edges":[{"toEnd":"arrow","zz":1,"label":"L","toNode":"a","id":"e1","fromNode":"b","fromSide":"top",
              "fromEnd":"arrow","color":"2","w":[]}],
    "nodes":[{"text":"Hi","id":"a","custom":true,"type":"text","x":1.5,"y":-2.5,"width":10,"height":20.4,
              "color":"#abcdef","label":"lab"},
             {"id":"b","label":"T","type":"group","text":"t","x":0,"y":0,"width":1,"height":1},
             {"id":"c","type":"file","file":"f.md","text":"x","label":null,"x":0,"y":0,"width":5,"height":5},
             {"id":"g","type":"group","label":5,"color":7}],
    "z":"last"})";
  // Unknown members come first in the order they were read, then the known ones in a fixed order.
  // A member that belongs to another node type counts as unknown, so the label of "a" and the text
  // of "b" move to the front. Known members with unusable values vanish, such as the colour 7 and
  // the null label. The edge loses its "toEnd" because an arrow there is the default.
  const QByteArray want = tabbed(R"({
  "version": {
    "a": [
      1,
      {
        "b": null
      }
    ],
    "e": {},
    "f": 1.25
  },
  "z": "last",
  "nodes": [
    {
      "custom": true,
      "label": "lab",
      "id": "a",
      "type": "text",
      "x": 2,
      "y": -3,
      "width": 10,
      "height": 20,
      "color": "#abcdef",
      "text": "Hi"
    },
    {
      "text": "t",
      "id": "b",
      "type": "group",
      "x": 0,
      "y": 0,
      "width": 1,
      "height": 1,
      "label": "T"
    },
    {
      "file": "f.md",
      "text": "x",
      "id": "c",
      "type": "file",
      "x": 0,
      "y": 0,
      "width": 5,
      "height": 5
    },
    {
      "id": "g",
      "type": "group",
      "x": 0,
      "y": 0,
      "width": 250,
      "height": 60
    }
  ],
  "edges": [
    {
      "zz": 1,
      "w": [],
      "id": "e1",
      "fromNode": "b",
      "fromSide": "top",
      "fromEnd": "arrow",
      "toNode": "a",
      "color": "2",
      "label": "L"
    }
  ]
})");
  const QByteArray first = CanvasDoc::parse(text).encode();
  EXPECT_EQ(first, want);
  // After one write the text is settled: reading and writing it again changes no byte.
  EXPECT_EQ(CanvasDoc::parse(first).encode(), first);
  EXPECT_EQ(CanvasDoc::parse(text).clone().encode(), first);
}

TEST(CanvasDoc, ReadsAndWritesEdgeEndsAndSides) {
  struct Case {
    const char* members;
    bool fromArrow, toArrow;
    std::optional<CSide> fromSide, toSide;
    const char* written;  // the members after the ids, as written
  };
  // Without members an edge has an arrow at its end and none at its start, and just a departure
  // from that is written. The match is exact, so "NONE" counts as the default arrow. Unusable
  // sides, colours and labels are dropped. An empty colour is written back, but an empty label is
  // not.
  const Case cases[] = {
      {"", false, true, {}, {}, ""},
      {R"("toEnd":"arrow")", false, true, {}, {}, ""},
      {R"("toEnd":"none")", false, false, {}, {}, R"("toEnd":"none")"},
      {R"("fromEnd":"none")", false, true, {}, {}, ""},
      {R"("fromEnd":"arrow","toEnd":"NONE")", true, true, {}, {}, R"("fromEnd":"arrow")"},
      {R"("fromEnd":1,"toEnd":null)", false, true, {}, {}, ""},
      {R"("fromSide":"bottom","toSide":"left")", false, true, CSide::bottom, CSide::left,
       R"("fromSide":"bottom","toSide":"left")"},
      {R"("fromSide":"middle","toSide":3)", false, true, {}, {}, ""},
      {R"("color":7,"label":5)", false, true, {}, {}, ""},
      {R"("color":"","label":"")", false, true, {}, {}, R"("color":"")"},
  };
  for (const Case& c : cases) {
    const QByteArray json = QByteArray(R"({"nodes":[{"id":"a","type":"text"}],"edges":[{"id":"e","fromNode":"a",)") +
                            c.members + (*c.members ? "," : "") + R"("toNode":"a"}]})";
    const CanvasDoc doc = CanvasDoc::parse(json);
    ASSERT_EQ(doc.edges.size(), 1u) << c.members;
    const CEdge& e = doc.edges[0];
    EXPECT_EQ(e.fromArrow, c.fromArrow) << c.members;
    EXPECT_EQ(e.toArrow, c.toArrow) << c.members;
    EXPECT_EQ(e.fromSide, c.fromSide) << c.members;
    EXPECT_EQ(e.toSide, c.toSide) << c.members;
    EXPECT_TRUE(e.extra.empty()) << c.members;
    // The ordered JSON type keeps the order of writing, so the remaining text can be compared as
    // it stands.
    nlohmann::ordered_json j = e.toJson();
    for (const char* key : {"id", "fromNode", "toNode"}) j.erase(key);
    std::string rest = j.dump();
    // Cuts off the outer braces. An edge with no further members dumps as "{}", which leaves an
    // empty text.
    EXPECT_EQ(rest.substr(1, rest.size() - 2), c.written) << c.members;
  }
}

TEST(CanvasDoc, SampleFileSurvivesReadAndWrite) {
  SKIP_WITHOUT_SHARED_FIXTURES();
  const QByteArray text = test::readFile(test::sharedFixture("canvas/sample.canvas"));
  ASSERT_FALSE(text.isEmpty());
  bool readable = false;
  const CanvasDoc doc = CanvasDoc::parse(text, &readable);
  ASSERT_TRUE(readable);
  ASSERT_EQ(doc.nodes.size(), 5u);
  ASSERT_EQ(doc.edges.size(), 1u);
  EXPECT_EQ(doc.nodes[0].type, "group");
  EXPECT_EQ(doc.nodes[0].label, "JSON Canvas");
  EXPECT_EQ(doc.nodes[0].rect, QRectF(-300, -460, 610, 200));
  EXPECT_EQ(doc.nodes[1].color, "6");
  // The path of a file node has no field of its own here and is read from extra.
  EXPECT_EQ(doc.nodes[1].extra.value("file", ""), "readme.md");
  EXPECT_TRUE(doc.nodes[3].isText());
  EXPECT_TRUE(doc.nodes[3].text.startsWith("Learn more:\n\n- ["));
  const CEdge& e = doc.edges[0];
  EXPECT_EQ(e.fromSide, CSide::right);
  EXPECT_EQ(e.toSide, CSide::left);
  EXPECT_FALSE(e.fromArrow);
  EXPECT_TRUE(e.toArrow);

  const QByteArray written = doc.encode();
  // Compared without regard to order, since writing moves members. The second check below is
  // strict to the byte, because by then the order is settled.
  EXPECT_EQ(plain(written), plain(text));
  EXPECT_EQ(CanvasDoc::parse(written).encode(), written);
}

TEST(CanvasDoc, KeepsWhatOtherProgramsWrite) {
  // The input avoids what writing would change: coordinates are whole numbers, sizes are given,
  // and no edge spells out a default arrow. That is why the result can be compared with it
  // directly.
  const QByteArray text = R"({
    "nodes":[
      {"id":"g","type":"group","x":-40,"y":-80,"width":600,"height":400,"label":"Ideas","color":"4",
       "background":"img.png","backgroundStyle":"cover"},
      {"id":"l","type":"link","url":"https://example.org/a?b=1","x":0,"y":0,"width":400,"height":300,"color":"1"},
      {"id":"f","type":"file","file":"notes/Plan.md","subpath":"#Heading","x":500,"y":0,"width":400,"height":300},
      {"id":"t","type":"text","text":"**bold** and ünïcödé ✓","x":0,"y":400,"width":250,"height":60,"color":"#FF00aa"}
    ],
    "edges":[
      {"id":"e1","fromNode":"l","fromSide":"right","toNode":"f","toSide":"left","color":"5","label":"see"},
      {"id":"e2","fromNode":"f","fromSide":"bottom","fromEnd":"arrow","toNode":"t","toSide":"top","toEnd":"none"},
      {"id":"e3","fromNode":"t","toNode":"g","color":"3","fromEnd":"arrow"}
    ]})";
  const CanvasDoc doc = CanvasDoc::parse(text);
  EXPECT_EQ(plain(doc.encode()), plain(text));
  EXPECT_EQ(doc.node("t")->text, QString::fromUtf8("**bold** and ünïcödé ✓"));
  // Letters beyond ASCII are written as UTF-8 and not as escapes, which keeps the file readable in
  // a text editor.
  EXPECT_TRUE(doc.encode().contains("ünïcödé ✓"));
  EXPECT_EQ(doc.edge("e2")->fromArrow, true);
  EXPECT_EQ(doc.edge("e2")->toArrow, false);
  // Some programs start their files with a byte order mark.
  bool readable = false;
  // The mark is skipped in reading and is not written back.
  EXPECT_EQ(CanvasDoc::parse("\xEF\xBB\xBF" + text, &readable).encode(), doc.encode());
  EXPECT_TRUE(readable);
}

TEST(CanvasDoc, RemoveTakesEdgesAtRemovedNodes) {
  CanvasDoc doc = CanvasDoc::parse(R"({"nodes":[{"id":"a","type":"text"},{"id":"b","type":"text"},
      {"id":"c","type":"text"}],"edges":[{"id":"1","fromNode":"a","toNode":"b"},{"id":"2","fromNode":"b","toNode":"c"},
      {"id":"3","fromNode":"c","toNode":"a"},{"id":"4","fromNode":"c","toNode":"c"},{"id":"5","fromNode":"a","toNode":"c"}]})");
  // The set mixes node and edge ids. Removing node "b" takes edges 1 and 2, which touch it, and
  // "5" removes that edge directly. Edge 3 and the loop 4 touch only nodes that stay.
  doc.remove({"b", "5"});
  EXPECT_EQ(nodeIds(doc), QStringList({"a", "c"}));
  EXPECT_EQ(edgeIds(doc), QStringList({"3", "4"}));
  doc.remove({});
  EXPECT_EQ(edgeIds(doc), QStringList({"3", "4"}));
  // An unknown id gives a null pointer, so callers must check before using the result.
  EXPECT_EQ(doc.node("b"), nullptr);
  EXPECT_EQ(doc.edge("3")->toNode, "a");
}

TEST(CanvasDoc, BoundsCountAGroupsTitleBand) {
  EXPECT_FALSE(CanvasDoc::empty().bounds());
  // The title band adds 30 above a group: the top moves from 0 to -30 and the height grows from
  // 100 to 130.
  EXPECT_EQ(CanvasDoc::parse(R"({"nodes":[{"id":"g","type":"group","x":0,"y":0,"width":100,"height":100}]})").bounds(),
            QRectF(0, -30, 100, 130));
  const CanvasDoc doc = CanvasDoc::parse(R"({"nodes":[{"id":"a","type":"text","x":-50,"y":10,"width":20,"height":20},
      {"id":"b","type":"file","x":100,"y":200,"width":50,"height":5}],
      "edges":[{"id":"e","fromNode":"a","toNode":"b"}]})");
  // Nodes of other types add no band. The right edge is 100 + 50 and the bottom 200 + 5; the edge
  // between the nodes does not count.
  EXPECT_EQ(doc.bounds(), QRectF(QPointF(-50, 10), QPointF(150, 205)));
}

TEST(CanvasDoc, OutlineListsNodesTopToBottomThenEdges) {
  // The list order differs from the position on purpose. Sorting goes by y and then by x, so
  // "left" at -90 comes before "right" at 90 on the same height. The file node and the blank text
  // sort first but contribute no paragraph.
  const CanvasDoc doc = CanvasDoc::parse(R"({"nodes":[
      {"id":"c","type":"text","text":"  First line  \nSecond  ","x":0,"y":200},
      {"id":"g","type":"group","label":"Plan","x":0,"y":0},
      {"id":"f","type":"file","file":"a.md","text":"hidden","x":0,"y":-500},
      {"id":"blank","type":"text","text":" \n ","x":0,"y":-400},
      {"id":"right","type":"text","text":"Right","x":90,"y":300},
      {"id":"left","type":"text","text":"Left","x":-90,"y":300},
      {"id":"spaces","type":"group","label":"  ","x":0,"y":900}],
    "edges":[{"id":"1","fromNode":"g","toNode":"c","label":"then"},
      {"id":"2","fromNode":"c","toNode":"g","fromEnd":"arrow","toEnd":"none"},
      {"id":"3","fromNode":"left","toNode":"right","fromEnd":"arrow"},
      {"id":"4","fromNode":"f","toNode":"blank","toEnd":"none"}]})");
  // Texts are trimmed at both ends, though the spaces inside stay. A group label is printed as it
  // is, so two spaces follow "## ". Edges name a node by its first line, and edge 2 has its arrow
  // at the start, hence "<-". Edge 4 joins two nodes without a name, which leaves just the line
  // without arrows.
  EXPECT_EQ(doc.outline(),
            "## Plan\n\nFirst line  \nSecond\n\nLeft\n\nRight\n\n##   \n\n"
            "Plan -> First line: then\nFirst line <- Plan\nLeft <-> Right\n --");
  EXPECT_EQ(CanvasDoc::parse(R"({"nodes":[{"id":"c","type":"text","text":"  "}]})").outline(), "");
  EXPECT_EQ(CanvasDoc::empty().outline(), "");
}

TEST(CanvasDoc, CloneSharesNothing) {
  CanvasDoc doc = CanvasDoc::parse(R"({"k":[1],"nodes":[{"id":"a","type":"text","x":0.4,"w":{"d":1}}]})");
  CanvasDoc copy = doc.clone();
  copy.nodes[0].text = "changed";
  // Changes are made inside nested JSON, where a shallow copy would show up in the original.
  copy.nodes[0].extra["w"]["d"] = 2;
  copy.extra["k"].push_back(2);
  EXPECT_EQ(doc.nodes[0].text, "");
  EXPECT_EQ(doc.nodes[0].extra["w"]["d"], 1);
  EXPECT_EQ(doc.extra["k"].size(), 1u);
  EXPECT_EQ(doc.nodes[0].rect.left(), 0.4);
  // The copy has rounded coordinates, as a written file would: 0.4 becomes 0, while the original
  // keeps its fraction. Code that clones a document must not count on equal positions.
  EXPECT_EQ(copy.nodes[0].rect.left(), 0);
}

TEST(CanvasDoc, NewIdsAreSixteenHexDigits) {
  // The anchors matter, as a longer id containing sixteen hex digits would match without them.
  const QRegularExpression form("^[0-9a-f]{16}$");
  QSet<QString> seen;
  for (int i = 0; i < 200; ++i) {
    const QString id = CanvasDoc::newId();
    EXPECT_TRUE(form.match(id).hasMatch()) << id.toStdString();
    seen.insert(id);
  }
  // Sixteen hex digits hold 64 bits, so a repeat among 200 ids would point to a poor source of
  // randomness and not to chance.
  EXPECT_EQ(seen.size(), 200);
}

}  // namespace
}  // namespace plumwick
