// The lenient XML reader: tree building, entities, the skipped forms, the
// failures with their messages, lookups without prefixes and the depth cap.
#include "app/onenote/xml_lite.h"

#include <gtest/gtest.h>

using namespace plumwick;

namespace {

// Gives the message of the format error, or a text that matches no expected message when parsing
// succeeds, so a missing failure shows up in the comparison. An XmlInputError is not caught here
// and fails the calling test.
std::string formatError(const QString& text) {
  try {
    parseXml(text);
  } catch (const XmlFormatError& e) {
    return e.what();
  }
  return "no format error";
}

// Collects the id attributes in the order the range yields them, so one comparison checks both
// which nodes matched and their order.
QStringList names(auto&& range) {
  QStringList out;
  for (const XmlNode& n : range) out.append(n.attr(u"id"));
  return out;
}

}  // namespace

// The text pieces are joined in text, while content keeps them in document order with the child
// between them. The node entry must lead to the very object in children, hence the comparison of
// addresses.
TEST(XmlLite, TextChildrenAndContentInterleave) {
  const XmlNode root = parseXml(u"<a>one<b/>two</a>");
  EXPECT_EQ(root.name, "a");
  EXPECT_EQ(root.text, "onetwo");
  ASSERT_EQ(root.children.size(), 1u);
  EXPECT_EQ(root.children[0].name, "b");
  ASSERT_EQ(root.content.size(), 3u);
  EXPECT_EQ(root.content[0].text, "one");
  ASSERT_TRUE(root.content[1].isNode());
  EXPECT_EQ(&root.childOf(root.content[1]), &root.children[0]);
  EXPECT_EQ(root.content[2].text, "two");
}

// The decoded "x & ", the raw CDATA and " y" form one piece of content; only the element c starts
// a new one. The &lt; inside the CDATA must come out undecoded.
TEST(XmlLite, CdataStaysRawAndMergesWithItsNeighbours) {
  const XmlNode root = parseXml(u"<a>x &amp; <![CDATA[<b>&lt;</b>]]> y<c/>  </a>");
  EXPECT_EQ(root.text, "x & <b>&lt;</b> y  ");
  ASSERT_EQ(root.content.size(), 3u);
  EXPECT_EQ(root.content[0].text, "x & <b>&lt;</b> y");
  EXPECT_TRUE(root.children[0].content.empty());
  // Whitespace-only text counts like any other.
  EXPECT_EQ(root.content[2].text, "  ");
}

// Unknown names, names in capitals and references without digits or a semicolon stay as written.
// Decoding is a single pass: in "&&amp;amp;" the middle &amp; becomes "&", and the "amp;" behind
// it is not decoded again.
TEST(XmlLite, Entities) {
  struct Case {
    QString in, out;
  } cases[] = {
      {u"plain"_qs, u"plain"_qs},
      {u"&lt;&gt;&amp;&quot;&apos;&nbsp;"_qs, u"<>&\"'\u00A0"_qs},
      {u"&lt;&copy;&#65;&#x42;&#x6a;"_qs, u"<&copy;ABj"_qs},
      {u"&#X41; &#65 &amp &; & &#; &#x; &LT;"_qs, u"&#X41; &#65 &amp &; & &#; &#x; &LT;"_qs},
      {u"&#x1F600;"_qs, QString::fromUcs4(U"\U0001F600")},
      {u"&#0000000000000065;&#x0000000041;"_qs, u"AA"_qs},
      {u"&#xg;&#12a;"_qs, u"&#xg;&#12a;"_qs},
      {u"&&amp;amp;"_qs, u"&&amp;"_qs},
  };
  for (const Case& c : cases) EXPECT_EQ(decodeEntities(c.in), c.out) << c.in.toStdString();
  // The first two are the same number in hex and decimal, one past the last code point U+10FFFF;
  // the third does not fit 64 bits. Leading zeros, as in the cases above, must not count as too
  // large.
  for (const QString& bad : {u"&#x110000;"_qs, u"&#1114112;"_qs, u"&#99999999999999999999999;"_qs})
    EXPECT_THROW(decodeEntities(bad), XmlInputError) << bad.toStdString();
  // In attributes and in text alike; a bad reference is no format error.
  const XmlNode root = parseXml(u"<a t='&#65;&lt;'>&#x42;</a>");
  EXPECT_EQ(root[u"t"], u"A<"_qs);
  EXPECT_EQ(root.text, "B");
  EXPECT_THROW(parseXml(u"<a>&#x110000;</a>"), XmlInputError);
}

TEST(XmlLite, Attributes) {
  const XmlNode root = parseXml(u"<a  one = \"1\" two='it\"s' three=\"x'y\"\tone=\"again\" empty=''/>");
  const XmlAttributes expected = {
      {u"one"_qs, u"again"_qs}, {u"two"_qs, u"it\"s"_qs}, {u"three"_qs, u"x'y"_qs}, {u"empty"_qs, QString()}};
  // The repeated "one" takes the last value but keeps its first position, so the order of the list
  // matters here.
  EXPECT_EQ(root.attributes, expected);
  EXPECT_EQ(root[u"two"], u"it\"s"_qs);
  // A missing attribute differs from an empty one: "empty" is in the list with an empty value,
  // "four" gives nothing and attr falls back to its second argument.
  EXPECT_FALSE(root[u"four"]);
  EXPECT_EQ(root.attr(u"four", "-"), "-");
  // Many distinct names, then a repeat of an early one.
  QString many = "<a";
  for (int i = 0; i < 200; ++i) many += QString(" n%1='%1'").arg(i);
  many += " n3='last'/>";
  const XmlNode big = parseXml(many);
  // The 200 names stay 200 after the repeat, and n3 keeps index 3 with its new value.
  EXPECT_EQ(big.attributes.size(), 200);
  EXPECT_EQ(big.attributes[3], (std::pair<QString, QString>(u"n3"_qs, u"last"_qs)));
}

TEST(XmlLite, SkippedFormsAndLeniency) {
  const XmlNode root = parseXml(
      u"<?xml version=\"1.0\"?><!DOCTYPE page><!-- <x> -->text before<one:Page a='1'><?pi <b>?><!-- c "
      u"--><one:T>t</one:T>"
      u"<x></y><z></one:Page></one:Page><second id='2'/>after");
  EXPECT_EQ(root.name, "one:Page");
  EXPECT_EQ(root.local(), u"Page");
  // Text before the root is dropped, and the second top-level element is ignored along with what
  // follows it.
  EXPECT_EQ(root.text, "");
  ASSERT_EQ(root.children.size(), 3u);
  EXPECT_EQ(root.children[0].local(), u"T");
  EXPECT_EQ(root.children[0].name, "one:T");
  // A closing tag closes whatever is open: </y> closes x, the first </one:Page> closes z.
  EXPECT_EQ(root.children[1].name, "x");
  EXPECT_EQ(root.children[2].name, "z");
  EXPECT_TRUE(root.children[2].children.empty());
  // Open elements at the end are no error; an empty name is a name.
  const XmlNode open = parseXml(u"<a><b>text");
  EXPECT_EQ(open.children[0].text, "text");
  EXPECT_EQ(parseXml(u"<><x/></>").children[0].name, "x");
}

TEST(XmlLite, FailuresCarryTheirMessages) {
  struct Case {
    QString in;
    const char* message;
  } cases[] = {
      {"<?xml", "missing ?>"},           {"<a><!-- x", "missing -->"},
      {"<!DOCTYPE", "missing >"},        {"<a><![CDATA[x", "unclosed CDATA"},
      {"</a><a/>", "stray closing tag"}, {"<a></a></b>", "stray closing tag"},
      {"<a></b", "stray closing tag"},   {"<a b='1'", "unclosed tag"},
      {"<a ", "unclosed tag"},           {"<a b>", "attribute without a value"},
      {"<a b=1>", "bad attribute"},      {"<a b='1>", "bad attribute"},
      {"just text", "no element"},       {"", "no element"},
      {"<!-- only --> ", "no element"},
  };
  // A stray closing tag is reported before the root as well as behind it.
  for (const Case& c : cases) EXPECT_EQ(formatError(c.in), c.message) << c.in.toStdString();
  // The name runs to the next '=' wherever it is.
  EXPECT_EQ(parseXml(u"<a b><c d='1'/>").attributes.front().first, "b><c d");
  // Ending right behind '=' is no format error.
  EXPECT_THROW(parseXml(u"<a b= "), XmlInputError);
}

TEST(XmlLite, LookupsIgnorePrefixes) {
  const XmlNode root =
      parseXml(u"<one:Page><one:T id='1'/><X><T id='2'><T id='3'/></T></X><two:T id='4'/><Tx id='5'/></one:Page>");
  // Only direct children count, so the two T elements inside X are missing; descendants finds them
  // in document order, each parent before its children.
  EXPECT_EQ(names(root.all(u"T")), QStringList({"1", "4"}));
  EXPECT_EQ(root.first(u"T")->attr(u"id"), "1");
  // An element is not among its own children, so the root does not find itself.
  EXPECT_EQ(root.first(u"Page"), nullptr);
  EXPECT_EQ(names(root.descendants(u"T")), QStringList({"1", "2", "3", "4"}));
  EXPECT_TRUE(names(root.descendants(u"t")).isEmpty());
  // Only the part up to the first colon is a prefix.
  EXPECT_EQ(parseXml(u"<a:b:c/>").local(), u"b:c");
  // The first match stops the walk.
  auto walk = root.descendants(u"T");
  auto it = walk.begin();
  EXPECT_EQ(it->attr(u"id"), "1");
  ++it;
  EXPECT_EQ(it->attr(u"id"), "2");
}

// The cap is on depth, not on the number of elements: 100000 open tags fail, 100000 empty siblings
// are read.
TEST(XmlLite, DeepNestingFailsInsteadOfOverflowing) {
  QString deep;
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  EXPECT_EQ(formatError(deep), "nested too deeply");
  QString closed;
  for (int i = 0; i < 100000; ++i) closed += "<a/>";
  EXPECT_EQ(parseXml("<r>" + closed + "</r>").children.size(), 100000u);
  // At the cap it still reads.
  QString atCap;
  for (int i = 0; i < xmlMaxDepth; ++i) atCap += "<a>";
  const XmlNode root = parseXml(atCap + "x");
  // Counting starts at 1 for the root, so a chain of xmlMaxDepth tags gives exactly the cap. The
  // descendants leave out the root and are one fewer.
  int depth = 1;
  for (const XmlNode* n = &root; !n->children.empty(); n = &n->children[0]) ++depth;
  EXPECT_EQ(depth, xmlMaxDepth);
  EXPECT_EQ(std::distance(root.descendants(u"a").begin(), root.descendants(u"a").end()), xmlMaxDepth - 1);
}

TEST(XmlLite, AfterFindsTheMarker) {
  // The result is the index just behind the marker: found at 2, it gives 4. A search from 3 starts
  // inside that marker, so it finds the next one at 6 and gives 8.
  EXPECT_EQ(after(u"ab?>cd?>", u"?>", 0), 4);
  EXPECT_EQ(after(u"ab?>cd?>", u"?>", 3), 8);
  try {
    after(u"abc", u"-->", 0);
    FAIL();
  } catch (const XmlFormatError& e) {
    EXPECT_STREQ(e.what(), "missing -->");
  }
}
