// Identity digests, the strip of view-only elements, deltas and their
// application: hand-worked tables, a round trip over generated documents
// with random edits, and deltas that must be refused.

#include "online/XmlTreeDiff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "document/Global.h"
#include "document/files/DocumentImporter.h"
#include "document/files/DocumentWriter.h"
#include "foundation/services/ErrorInfo.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/xml/XmlDocument.h"
#include "objects/DocumentHooks.h"
#include "foundation/text/Unicode.h"
#include "foundation/xml/XmlWriter.h"
#include "online/OnlineServiceSlot.h"
#include "online/XmlIdentity.h"
#include "support/FakeWindowTexts.h"
#include "support/GeneratedDocuments.h"
#include "support/XmlNodes.h"
#include "support/TestSupport.h"
#include "support/XmlParsing.h"
#include "tests/online/OrderedXml.h"

namespace {

using testsupport::Compact;
using testsupport::Message;

// Checks that a delta computed between two XML trees turns the older one into the newer, and that
// digest, strip and refusals give exact results. The table tests parse small XML through
// ParseTree, run one operation and compare the outcome with a literal. Later tests take a pair of
// trees through RoundTrip, or let RandomEdits alter a copy of a generated document, and hand the
// delta over as text. Apply and ApplyText change their target in place, so the expected state has
// to come from another tree, and the refusal tests save the target's text before the call and
// require it unchanged afterwards.
std::unique_ptr<XmlDocument> ParseTree(const std::string& text) {
  auto doc = std::make_unique<XmlDocument>();
  ErrorInfo errors;
  // EXPECT and not ASSERT, because a fatal googletest assertion returns without a value and
  // compiles only in functions returning void. A text that fails to parse is therefore recorded as
  // a failure and the caller still receives the document.
  EXPECT_EQ(testsupport::ParseOwn(*doc, text, errors), 0u) << text << "\n" << Message(errors);
  return doc;
}

// The tree as a text in which attribute order, sibling order and the
// difference between a missing and an empty text or attribute do not show.
std::string Canonical(const XmlNode* node) {
  std::vector<std::string> attributes;
  for (const XmlNode* a = node->firstAttribute; a; a = a->next) {
    // An empty attribute is skipped because a delta writes k='' to mean that k is removed. <A
    // k=''/> and <A/> both come out as <A></A>.
    if (a->value && *a->value) attributes.push_back(std::string(a->name) + "=" + a->value);
  }
  std::sort(attributes.begin(), attributes.end());
  std::vector<std::string> children;
  // Each child becomes text before the sort, so <A>2</A><A>1</A> and its reverse give the same
  // result. A misplaced sibling cannot show here; tests about order compare through Ordered
  // instead. The recursion goes one call deeper per tree level, which suits parsed trees but not
  // the very deep ones at the end.
  for (const XmlNode* c = node->firstChild; c; c = c->next) children.push_back(Canonical(c));
  std::sort(children.begin(), children.end());
  std::string out = std::string("<") + node->name;
  for (const std::string& a : attributes) out += " " + a;
  out += ">";
  // The check for null is needed because appending a null pointer to a std::string is undefined.
  if (node->value) out += node->value;
  for (const std::string& c : children) out += c;
  return out + "</" + node->name + ">";
}

std::string Id(int n) {
  // 32 digits and the terminating zero fit in 40 characters. Id(10) is 31 zeros followed by A, in
  // the same upper case that the digest prints, so an Id can be pasted directly into an expected
  // digest.
  char text[40];
  std::snprintf(text, sizeof text, "%032X", n);
  return text;
}

// --------------------------------------------------------- digest and strip

TEST(XmlIdentity, DigestCountsValidIdentitiesOnly) {
  const std::string one = std::string(31, '0') + "1";
  struct Case {
    const char* what;
    std::string xml;
    std::string digest;
  };
  // The digest holds the count of identities and the XOR of their bytes: Id(2) and Id(1) give
  // Sum=2 and a last digit of 3, and 01 with FF gives FE in the first byte. A value that is not
  // exactly 32 hex digits is passed over and the search goes on below it, while a counted element
  // hides what is below it, except in the TagsCustom row. With nothing counted the result is an
  // empty string, not Sum=0.
  const Case cases[] = {
      {"no identity", "<R><A>x</A><B zqID=''/></R>", ""},
      {"one identity", "<R><A zqID='" + one + "'/></R>", "Sum=1 {" + one + "}"},
      {"lower-case digits read as bytes", "<R zqID='" + std::string(30, '0') + "ab'/>",
       "Sum=1 {" + std::string(30, '0') + "AB}"},
      {"31 digits: not counted, children visited", "<R><A zqID='" + std::string(31, '0') + "'><B zqID='" + one +
                                                        "'/></A></R>",
       "Sum=1 {" + one + "}"},
      {"33 digits", "<R><A zqID='" + std::string(33, '1') + "'><B zqID='" + one + "'/></A></R>",
       "Sum=1 {" + one + "}"},
      {"a non-hex digit", "<R><A zqID='" + std::string(31, '0') + "g'><B zqID='" + one + "'/></A></R>",
       "Sum=1 {" + one + "}"},
      {"below an identity nothing counts", "<R><A zqID='" + Id(2) + "'><B zqID='" + one + "'/></A></R>",
       "Sum=1 {" + Id(2) + "}"},
      {"Tags elements are looked into", "<R><TagsCustom zqID='" + Id(2) + "'><B zqID='" + one + "'/></TagsCustom></R>",
       "Sum=2 {" + Id(3) + "}"},
      {"two equal identities cancel but count", "<R><A zqID='" + Id(7) + "'/><B zqID='" + Id(7) + "'/></R>",
       "Sum=2 {" + std::string(32, '0') + "}"},
      {"the name compares exactly", "<R><A ZQID='" + one + "'/><B zqid='" + one + "'/></R>", ""},
      {"bytes in order", "<R><A zqID='0102030405060708090A0B0C0D0E0F10'/><B zqID='FF" + std::string(30, '0') +
                             "'/></R>",
       "Sum=2 {FE02030405060708090A0B0C0D0E0F10}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto doc = ParseTree(c.xml);
    EXPECT_EQ(SyncDigest(doc->Root()), c.digest);
  }
}

TEST(XmlIdentity, StripRemovesWhatOnlyOneViewHolds) {
  struct Case {
    const char* what;
    const char* before;
    const char* after;
  };
  // Removal can climb: once the second person's Position has lost its BoundaryRect nothing of it
  // is left, so it goes, and then the Individual, holding no more than its identity, goes too. An
  // element that was already bare before the strip is kept, and so is the emptied Path of a
  // picture.
  const Case cases[] = {
      {"a page left with its identity goes",
       "<Z><ZarqMaps><ZarqMap zqID='1' Zoom='75' Position='3,4'/><ZarqMap Name='Two'><Zoom>2</Zoom>"
       "<Selection>I1</Selection><BoundaryRect>0,0,5,5</BoundaryRect></ZarqMap></ZarqMaps></Z>",
       "<Z><ZarqMaps><ZarqMap Name=\"Two\"/></ZarqMaps></Z>"},
      {"a page that names itself stays", "<Z><ZarqMaps><ZarqMap zqID='1' Zoom='9'><Name>A</Name></ZarqMap></ZarqMaps></Z>",
       "<Z><ZarqMaps><ZarqMap zqID=\"1\"><Name>A</Name></ZarqMap></ZarqMaps></Z>"},
      {"an empty page was never a view", "<Z><ZarqMaps><ZarqMap zqID='1'/></ZarqMaps></Z>",
       "<Z><ZarqMaps><ZarqMap zqID=\"1\"/></ZarqMaps></Z>"},
      {"a person's drawn extent",
       "<Z><Individuals><Individual zqID='1'><Position ZarqMap='M' BoundaryRect='1,2,3,4'>5,6</Position></Individual>"
       "<Individual zqID='2'><Position BoundaryRect='1,2,3,4'/></Individual></Individuals></Z>",
       "<Z><Individuals><Individual zqID=\"1\"><Position ZarqMap=\"M\">5,6</Position></Individual></Individuals></Z>"},
      {"picture paths of this machine",
       "<Z><Pictures><Picture zqID='1'><Path FileUnique='u'>/home/a/p.jpg<Report>r</Report></Path>"
       "<Name>P</Name></Picture><Picture><Name>Q</Name></Picture></Pictures></Z>",
       "<Z><Pictures><Picture zqID=\"1\"><Path/><Name>P</Name></Picture><Picture><Name>Q</Name></Picture>"
       "</Pictures></Z>"},
      {"the document's own state",
       "<Z><Software>S</Software><date>d</date><Global><Collaboration>c</Collaboration><activeZARQMAP>1"
       "</activeZARQMAP><Font>F</Font></Global></Z>",
       "<Z><Global><Font>F</Font></Global></Z>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto doc = ParseTree(c.before);
    // The strip edits the tree in place, so each row needs a freshly parsed document.
    StripVolatileElements(doc->Root());
    EXPECT_EQ(Compact(doc->Root()), c.after);
  }
}

// The program's start-up installs the online services; from then on a tree
// shown with its digest shows the digest the downloads send.
TEST(XmlIdentity, TheWriterShowsTheDigestThroughTheInstalledServices) {
  // The writer gets its digest function through this installation, so it has to come before the
  // first ShowInWindowWithDigest call below.
  InstallOnlineServices();
  testsupport::FakeWindowTexts windows;
  HWND tree = testsupport::Window(0x10);
  HWND digest = testsupport::Window(0x11);
  std::string many = "<R>";
  // Identities 1 to 12345 are all different and valid, so the count has five digits and the prefix
  // "Sum=12345 {" checked below is exactly 11 characters long.
  for (int i = 1; i <= 12345; ++i) many += "<A zqID='" + Id(i) + "'/>";
  auto doc = ParseTree(many + "</R>");
  EXPECT_TRUE(XmlWriter::ShowInWindowWithDigest(doc->Root(), tree, kXmlWriteNoDeclaration, digest));
  EXPECT_EQ(U16ToUtf8(windows.texts[digest]), SyncDigest(doc->Root()));
  EXPECT_EQ(U16ToUtf8(windows.texts[digest]).substr(0, 11), "Sum=12345 {");
  // A second tree without identities is shown in the same window, so the empty text expected at
  // the end also proves that the earlier digest was replaced and not left standing.
  auto none = ParseTree("<R><A/></R>");
  EXPECT_TRUE(XmlWriter::ShowInWindowWithDigest(none->Root(), tree, kXmlWriteNoDeclaration, digest));
  EXPECT_EQ(windows.texts[digest], u"");
}

TEST(XmlIdentity, CachedIdsAreGivenBack) {
  auto doc = ParseTree("<R><A zqID='x'><B/></A></R>");
  // The address of this local serves as a recognisable user word. It sits on B, which has no
  // identity, so the test covers a node whose word is overwritten with null as well as one that
  // receives an id.
  int word = 0;
  doc->Root()->firstChild->firstChild->user = &word;
  UserWords previous;
  // The cache lives in the nodes' user words, and the words found there are saved in previous.
  // Until RestoreUserWords runs, whoever stored something in those words cannot read it.
  CacheIds(doc->Root(), &previous);
  // The id "x" is no 32-digit identity and is cached all the same: the cache takes the attribute
  // as it stands, and only the digest insists on the form.
  EXPECT_STREQ(CachedZqId(doc->Root()->firstChild), "x");
  EXPECT_EQ(CachedZqId(doc->Root()->firstChild->firstChild), nullptr);
  RestoreUserWords(previous);
  EXPECT_EQ(doc->Root()->firstChild->firstChild->user, &word);
  // A node whose word was null before gets null back, so no pointer to a cached id stays behind in
  // the tree.
  EXPECT_EQ(doc->Root()->firstChild->user, nullptr);
}

// ------------------------------------------------------------------- deltas

struct DiffCase {
  const char* what;
  std::string oldXml;
  std::string newXml;
  std::string delta;  // compact; empty: no change
};

TEST(XmlTreeDiff, DeltasWorkedByHand) {
  const std::string a = Id(1), b = Id(2), c = Id(3);
  // Tracing the reversed list a, b, c: zqAfter "-" puts c first, giving c, a, b, then b is placed
  // after c, giving c, b, a. Element a needs no entry because it ends up right by itself. In the
  // attribute row, new and changed attributes come in the order of the new tree, the removed one
  // follows with an empty value, and the unchanged one is left out.
  const DiffCase cases[] = {
      {"identical trees", "<R><A k='1'>x</A></R>", "<R><A k='1'>x</A></R>", ""},
      {"a text emptied is marked T", "<R><A>x</A></R>", "<R><A/></R>", "<R><A zqDeleted=\"T\"/></R>"},
      {"a text changed", "<R><A><B>x</B></A></R>", "<R><A><B>y</B></A></R>", "<R><A><B>y</B></A></R>"},
      // The writer's order of identified siblings is data: a reversed list
      // places all but one anew.
      {"identified siblings reversed: each but one names its new predecessor",
       "<R><I zqID='" + a + "'/><I zqID='" + b + "'/><I zqID='" + c + "'/></R>",
       "<R><I zqID='" + c + "'/><I zqID='" + b + "'/><I zqID='" + a + "'/></R>",
       "<R><I zqID=\"" + c + "\" zqAfter=\"-\"/><I zqID=\"" + b + "\" zqAfter=\"" + c + "\"/></R>"},
      {"attributes changed, added and removed under their owner's identity",
       "<R><I zqID='" + a + "' k='1' gone='2' same='3'/></R>", "<R><I same='3' new='4' k='5' zqID='" + a + "'/></R>",
       "<R><I zqID=\"" + a + "\" new=\"4\" k=\"5\" gone=\"\"/></R>"},
      {"a removed identified element", "<R><I zqID='" + a + "'><N>x</N></I><I zqID='" + b + "'/></R>",
       "<R><I zqID='" + b + "'/></R>", "<R><I zqID=\"" + a + "\" zqDeleted=\"N\"/></R>"},
      {"a removed text-only element is removed, not emptied", "<R><A>x</A><B>y</B></R>", "<R><B>y</B></R>",
       "<R><A zqDeleted=\"N\"/></R>"},
      {"an added identified element goes whole", "<R><I zqID='" + a + "'/></R>",
       "<R><I zqID='" + a + "'/><I zqID='" + b + "' k='v'><N>x</N></I></R>",
       "<R><I zqID=\"" + b + "\" k=\"v\"><N>x</N></I></R>"},
      {"a text change of an identified element keeps the delta small",
       "<R><I zqID='" + a + "'>old<N>x</N></I></R>", "<R><I zqID='" + a + "'>new<N>x</N></I></R>",
       "<R><I zqID=\"" + a + "\">new</I></R>"},
      // Among identified siblings, an element without identity is data like
      // any other: all of it reaches the delta, and its removal too.
      {"a new unidentified element among identified ones keeps attributes and children",
       "<R><I zqID='" + a + "'/><I zqID='" + b + "'/></R>",
       "<R><I zqID='" + b + "'/><I zqID='" + a + "'/><Note k='v'><P>t</P></Note></R>",
       "<R><I zqID=\"" + b + "\" zqAfter=\"-\"/><Note k=\"v\"><P>t</P></Note></R>"},
      {"an unidentified element among identified ones is compared by name",
       "<R><I zqID='" + a + "'/><Note k='v'><P>t</P><Q>q</Q></Note><I zqID='" + b + "'/></R>",
       "<R><I zqID='" + b + "'/><I zqID='" + a + "'/><Note k='w'><P>t</P></Note></R>",
       "<R><I zqID=\"" + b + "\" zqAfter=\"-\"/><Note k=\"w\"><Q zqDeleted=\"N\"/></Note></R>"},
      {"an unidentified element among identified ones that goes is reported",
       "<R><I zqID='" + a + "'/><I zqID='" + b + "'/><Note/></R>", "<R><I zqID='" + b + "'/><I zqID='" + a + "'/></R>",
       "<R><I zqID=\"" + b + "\" zqAfter=\"-\"/><Note zqDeleted=\"N\"/></R>"},
      {"changes deep down share their ancestors once",
       "<R><G><A><B>1</B><C>2</C></A></G><H>h</H></R>", "<R><G><A><B>3</B><C>4</C></A></G><H>i</H></R>",
       "<R><G><A><B>3</B><C>4</C></A></G><H>i</H></R>"},
  };
  for (const DiffCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto before = ParseTree(c.oldXml);
    auto after = ParseTree(c.newXml);
    XmlTreeDiff diff;
    ErrorInfo errors;
    // A fatal assertion, since everything after it reads the output of this diff.
    ASSERT_EQ(diff.Compute(before->Root(), after->Root(), errors), 0u) << Message(errors);
    // Identical trees are recognised by IsEmpty and stand as an empty string in the table. Their
    // output is still applied below, which has to succeed and change nothing.
    EXPECT_EQ(diff.IsEmpty() ? std::string() : Compact(diff.Output().Root()), c.delta);
    // Whatever the delta, it must bring the old tree to the new one.
    ASSERT_EQ(XmlTreeDiff::Apply(before->Root(), diff.Output().Root(), errors), 0u) << Message(errors);
    // Canonical ignores sibling order, so this proves the content only. For the order, these rows
    // rely on the literal delta checked above.
    EXPECT_EQ(Canonical(before->Root()), Canonical(after->Root()));
  }
}

TEST(XmlTreeDiff, DifferentRootsAreNotCompared) {
  auto a = ParseTree("<A/>");
  auto b = ParseTree("<B/>");
  XmlTreeDiff diff;
  ErrorInfo errors;
  EXPECT_NE(diff.Compute(a->Root(), b->Root(), errors), 0u);
  EXPECT_EQ(Message(errors),
            "Zarquel cannot compare the two XML documents because they have different root elements");
  // After a refused comparison the diff must also be empty, so that a caller who looks only at
  // IsEmpty finds no half-made delta.
  EXPECT_TRUE(diff.IsEmpty());
}

// Used by two tests: the hand-worked applications below, and the deltas that carry no place among
// namesakes.
struct ApplyCase {
  const char* what;
  std::string target;
  std::string delta;
  std::string result;  // compact
};

TEST(XmlTreeDiff, ApplyWorkedByHand) {
  const std::string a = Id(1), b = Id(2), c = Id(3);
  // An identity is looked up in the whole target, not just under the matching parent: in the first
  // row the delta names c directly under R while the target holds it in M. Elements without
  // identity are matched level by level by name, ignoring case, and the target's spelling stays.
  // Instructions such as k='' or zqDeleted='N' are carried out even within a newly added subtree
  // and must not be copied into the target.
  const ApplyCase cases[] = {
      {"N removes the identified element wherever it stands",
       "<R><L><I zqID='" + a + "'/><I zqID='" + b + "'/></L><M><I zqID='" + c + "'/></M></R>",
       "<R><I zqID='" + c + "' zqDeleted='N'/></R>",
       "<R><L><I zqID=\"" + a + "\"/><I zqID=\"" + b + "\"/></L><M/></R>"},
      {"an unknown identity is appended after the last sibling", "<R><L><I zqID='" + a + "'/><X/></L></R>",
       "<R><L><I zqID='" + b + "'><N>n</N></I></L></R>",
       "<R><L><I zqID=\"" + a + "\"/><X/><I zqID=\"" + b + "\"><N>n</N></I></L></R>"},
      {"removing what is already gone is no change", "<R><L/></R>", "<R><L><I zqID='" + a + "' zqDeleted='N'/></L></R>",
       "<R><L/></R>"},
      {"T empties the text and keeps the element", "<R><A k='1'>x</A></R>", "<R><A zqDeleted='T'/></R>",
       "<R><A k=\"1\"/></R>"},
      {"an empty attribute removes the attribute", "<R><A k='1' j='2'/></R>", "<R><A k=''/></R>",
       "<R><A j=\"2\"/></R>"},
      {"names match without regard to case", "<R><Name><First>a</First></Name></R>",
       "<R><NAME><first>b</first></NAME></R>", "<R><Name><First>b</First></Name></R>"},
      {"a copy leaves out what the delta removes", "<R/>",
       "<R><A k='' j='1'><B zqDeleted='N'/><C zqDeleted='T'/></A></R>", "<R><A j=\"1\"><C/></A></R>"},
      {"the first unidentified sibling of the name, not an identified one",
       "<R><N zqID='" + a + "'>i</N><N>u</N></R>", "<R><N>v</N></R>",
       "<R><N zqID=\"" + a + "\">i</N><N>v</N></R>"},
  };
  for (const ApplyCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto target = ParseTree(c.target);
    auto delta = ParseTree(c.delta);
    ErrorInfo errors;
    ASSERT_EQ(XmlTreeDiff::Apply(target->Root(), delta->Root(), errors), 0u) << Message(errors);
    EXPECT_EQ(Compact(target->Root()), c.result);
  }
}

// The versions a user missed arrive as their deltas one after another:
// all of them apply, in order; one that is refused leaves the target as it
// was, the ones before it included.
TEST(XmlTreeDiff, ConsecutiveDeltasApplyInOrderOrNotAtAll) {
  const std::string a = Id(1), b = Id(2);
  // Three root elements follow one declaration, so this is no single well-formed document. The
  // first adds a with N "one", the second turns that into "two" and adds b, and the third sets k
  // on a; the second and third only make sense after the ones before them.
  const std::string chain = "<?xml version='1.0'?>\r\n<R><L><I zqID='" + a + "'><N>one</N></I></L></R>"
                            "<R><L><I zqID='" + a + "'><N>two</N></I><I zqID='" + b + "'/></L></R>"
                            "<R><L><I zqID='" + a + "' k='3'/></L></R>";
  auto target = ParseTree("<R><L/></R>");
  ErrorInfo errors;
  ASSERT_EQ(XmlTreeDiff::ApplyText(target->Root(), chain.data(), chain.size(), errors), 0u) << Message(errors);
  EXPECT_EQ(Canonical(target->Root()),
            Canonical(ParseTree("<R><L><I zqID='" + a + "' k='3'><N>two</N></I><I zqID='" + b + "'/></L></R>")->Root()));
  // The first delta is valid and would set k='4' on b; the second asks for the root's removal and
  // is refused. If k='4' showed afterwards, the first would have been applied too early.
  const std::string spoilt = "<R><L><I zqID='" + b + "' k='4'/></L></R><R zqDeleted='N'/>";
  const std::string before = Compact(target->Root());
  EXPECT_NE(XmlTreeDiff::ApplyText(target->Root(), spoilt.data(), spoilt.size(), errors), 0u);
  EXPECT_EQ(Compact(target->Root()), before);
}

// An empty property element and a missing one: the loader may read them
// alike, but a delta never turns one into the other. A text emptied stays
// an (empty) element at the peer; only a removal removes.
TEST(XmlTreeDiff, EmptyAndMissingElementsStayApart) {
  auto base = ParseTree("<R><I><Comment>c</Comment><Nick>n</Nick></I></R>");
  auto edited = ParseTree("<R><I><Comment/></I></R>");
  XmlTreeDiff diff;
  ErrorInfo errors;
  ASSERT_EQ(diff.Compute(base->Root(), edited->Root(), errors), 0u);
  // Comment is present in both trees and only lost its text, hence T; Nick is absent from the
  // edited tree, hence N. Using N for both would drop the Comment element from the old tree when
  // the delta is applied.
  EXPECT_EQ(Compact(diff.Output().Root()), "<R><I><Comment zqDeleted=\"T\"/><Nick zqDeleted=\"N\"/></I></R>");
  ASSERT_EQ(XmlTreeDiff::Apply(base->Root(), diff.Output().Root(), errors), 0u);
  EXPECT_EQ(Compact(base->Root()), "<R><I><Comment/></I></R>");
}

// What the document loader makes of the two forms: an empty property
// element and a missing one load alike, so the peer's document would not
// change even if a delta confused them; the delta still keeps them apart
// (above), so that the data as last synchronised matches the server's to
// the element.
TEST(XmlTreeDiff, TheLoaderReadsAnEmptyPropertyAsAMissingOne) {
  InstallDocumentModel();
  // Loads a person with the given comment markup and writes the document out again, so the
  // comparisons below see only what survived loading. The comment text is the one input that
  // varies between calls.
  auto written = [](const std::string& comment) {
    const std::string text = "<Zarquel><Individuals><Individual ID='I1'><Name><First>Ann</First></Name>" + comment +
                             "</Individual></Individuals></Zarquel>";
    std::unique_ptr<CGlobal> loaded = LoadDocumentText(text.data(), text.size(), nullptr);
    EXPECT_NE(loaded, nullptr);
    TextBuffer out;
    // A failed load has already been recorded by the line above; the check keeps the null pointer
    // from being used, and the function then returns an empty string.
    if (loaded) WriteDocument(*loaded, out, 0);
    return std::string(out.CStr(), static_cast<size_t>(out.GetLength()));
  };
  const std::string missing = written("");
  EXPECT_EQ(written("<Comment/>"), missing);
  EXPECT_EQ(written("<Comment></Comment>"), missing);
  // The counter-check: a comment with text must change the output, otherwise the equalities above
  // would also hold for a loader that drops every comment.
  EXPECT_NE(written("<Comment>c</Comment>"), missing);
}

// ------------------------------------------------- round trip over documents

// Every object of a generated document's XML (the elements of the lists
// under the root) gets an identity, as a collaboration document has.
void GiveIdentities(XmlDocument& doc, std::mt19937& random) {
  for (XmlNode* list = doc.Root()->firstChild; list; list = list->next) {
    // These two hold the document's settings and origin rather than a list of objects, so their
    // children get no identity.
    if (XmlNamesEqual(list->name, "Global") || XmlNamesEqual(list->name, "Software")) continue;
    for (XmlNode* object = list->firstChild; object; object = object->next) {
      // An identity already present is kept, so calling this twice changes nothing.
      if (GetZqId(object)) continue;
      char id[40];
      // Four 32-bit draws of eight digits each make the 32 digits that a valid identity needs.
      std::snprintf(id, sizeof id, "%08X%08X%08X%08X", static_cast<unsigned>(random()), static_cast<unsigned>(random()),
                    static_cast<unsigned>(random()), static_cast<unsigned>(random()));
      doc.SetAttribute(object, kZqIdAttribute, id);
    }
  }
}

// Makes random changes to one document, each kind aimed at a path of the diff: identified objects,
// attributes, texts, order, and elements without identity. Changes that Apply would refuse are
// avoided. The object must stay alive as long as the document is read, because the names it
// generates are kept here.
class RandomEdits {
 public:
  RandomEdits(XmlDocument& doc, std::mt19937& random) : m_doc(doc), m_random(random) {}

  // One edit of a kind chosen at random; true when something changed.
  bool Once() {
    // Collected anew for each edit, because an earlier edit may have unlinked nodes or added some.
    // The root is always in the list, so the pick below has something to choose from.
    std::vector<XmlNode*> all;
    Collect(m_doc.Root(), all);
    XmlNode* at = all[Pick(all.size())];
    // Draws 0 to 8. Elements without identity have two of the nine numbers and so come up twice as
    // often as any other kind; the last number falls to default.
    switch (Pick(9)) {
      case 0:  // an object added to a list, a copy of one there
        if (XmlNode* list = ObjectList()) {
          XmlNode* model = list->firstChild;
          if (!model) return false;
          // The pick is below the number of children, so the walk takes at most count minus one
          // steps and never runs past the last child.
          for (size_t n = Pick(static_cast<size_t>(list->CountChildren())); n > 0; --n) model = model->next;
          XmlNode* copy = m_doc.InsertCopyAfter(model, model);
          // The copy starts with its model's identity and must get its own, since a document
          // holding one identity twice is refused. NewId also advances the counter, so the first
          // copy made by a fresh object gets Added="1".
          m_doc.SetAttribute(copy, kZqIdAttribute, NewId().c_str());
          m_doc.SetAttribute(copy, "Added", std::to_string(m_count).c_str());
          return true;
        }
        return false;
      case 1:  // an element removed
        // The root and the global element may not go: Apply refuses a delta that removes either,
        // and the round trip would then fail for a reason it does not test.
        if (at == m_doc.Root() || (at->parent == m_doc.Root() && XmlNamesEqual(at->name, "Global"))) return false;
        return at->Unlink();
      case 2:  // an attribute changed, added or removed
        if (at->firstAttribute && Pick(2) == 0) {
          XmlNode* attribute = at->firstAttribute;
          // The identity itself is left alone, since without it the object would no longer be
          // matched with its counterpart in the old tree.
          if (std::strcmp(attribute->name, kZqIdAttribute) == 0) return false;
          if (Pick(2) == 0) return attribute->Unlink();
          m_doc.SetValue(attribute, ("v" + std::to_string(m_count++)).c_str());
          return true;
        }
        // Reached for elements without attributes and for half of the others. The fresh name makes
        // this an addition every time, never an overwrite.
        m_doc.SetAttribute(at, Fresh("a"), "x y");
        return true;
      case 3:  // a text changed or emptied
        // An element with children gets a text only about one time in three, so text beside child
        // elements does occur but stays the rarer case.
        if (at->firstChild && Pick(3)) return false;
        // A third of these edits empty the text, which the delta has to mark with T. The others
        // contain angle brackets, so that escaping is exercised when the delta travels as text.
        m_doc.SetValue(at, Pick(3) == 0 ? "" : ("t <" + std::to_string(m_count++) + ">").c_str());
        return true;
      case 4:  // the order of a list
        if (XmlNode* list = ObjectList()) {
          std::vector<XmlNode*> children;
          for (XmlNode* c = list->firstChild; c; c = c->next) children.push_back(c);
          std::shuffle(children.begin(), children.end(), m_random);
          // The head is cleared first because the loop below points each node at the current head.
          // The last child thus gets a null successor; with the old head still in place the chain
          // would run in a circle.
          list->firstChild = nullptr;
          // Goes backwards and puts each node in front: for x, y, z the list grows as z, then y z,
          // then x y z.
          for (auto it = children.rbegin(); it != children.rend(); ++it) {
            (*it)->next = list->firstChild;
            list->firstChild = *it;
          }
          return true;
        }
        return false;
      case 5:  // an element without identity, with attributes and children,
               // also among identified siblings
      case 6: {
        // Half of the notes go among the objects of a list, where siblings with and without
        // identity have to be told apart; the others go under an arbitrary element.
        XmlNode* parent = Pick(2) ? ObjectList() : at;
        if (!parent) return false;
        XmlNode* note = m_doc.NewChildElement(parent, Fresh("Note"));
        m_doc.SetAttribute(note, "k", std::to_string(m_count).c_str());
        XmlNode* inner = m_doc.NewChildElement(note, "Inner");
        m_doc.SetValue(inner, "deep");
        m_doc.SetAttribute(inner, "j", "1");
        return true;
      }
      case 7:  // a child of an unidentified element changes (both sides)
        // With at being a list or the root, the changed child may itself be an identified object
        // or a whole list, which then has a text beside its children.
        if (!at->firstChild || GetZqId(at)) return false;
        m_doc.SetValue(at->firstChild, ("c" + std::to_string(m_count++)).c_str());
        return true;
      default:  // an identified object's inside changes
        if (XmlNode* list = ObjectList()) {
          if (XmlNode* object = list->firstChild) {
            // Name and Last are created when the object has none, so this works on any kind of
            // object and is sometimes an addition and sometimes a change.
            XmlNode* part = m_doc.FindOrAddChild(object, "Name");
            m_doc.SetValue(m_doc.FindOrAddChild(part, "Last"), ("L" + std::to_string(m_count++)).c_str());
            return true;
          }
        }
        return false;
    }
  }

 private:
  // Gives 0 to n-1. For n = 0 it returns 0 without drawing a number, which also avoids a division
  // by zero.
  size_t Pick(size_t n) { return n ? static_cast<size_t>(m_random() % n) : 0; }

  void Collect(XmlNode* node, std::vector<XmlNode*>& all) {
    all.push_back(node);
    for (XmlNode* c = node->firstChild; c; c = c->next) Collect(c, all);
  }

  XmlNode* ObjectList() {
    std::vector<XmlNode*> lists;
    for (XmlNode* c = m_doc.Root()->firstChild; c; c = c->next) {
      // A list counts only if its first child has an identity. One whose first place was taken by
      // a note in a shuffle is passed over until another edit moves it.
      if (c->firstChild && GetZqId(c->firstChild)) lists.push_back(c);
    }
    return lists.empty() ? nullptr : lists[Pick(lists.size())];
  }

  // Names of the test's own (unique, so that they live as long as the
  // document: the editing calls keep the pointer).
  const char* Fresh(const char* stem) { return m_names.emplace_back(stem + std::to_string(m_count++)).c_str(); }
  // These identities begin with 24 zeros, so they stay apart from the random ones of
  // GiveIdentities in all but a vanishingly rare case, and the running counter keeps them apart
  // from each other.
  std::string NewId() { return Id(0x40000000 + m_count++); }

  XmlDocument& m_doc;
  // Shared with the test by reference, so identities, number of edits and edits all come from one
  // generator started with the seed in the failure message.
  std::mt19937& m_random;
  int m_count = 0;
  // A deque leaves its elements where they are when one is added at the end. In a vector, growth
  // could move short strings and leave the document with dangling name pointers.
  std::deque<std::string> m_names;
};

TEST(XmlTreeDiff, RoundTripOverGeneratedDocumentsWithRandomEdits) {
  InstallDocumentModel();
  auto tree = testsupport::MakeGeneratedDocument(12);
  TextBuffer text;
  WriteDocument(*tree, text, 0);
  const std::string data(text.GetChars(), static_cast<size_t>(text.GetLength()));
  // Each seed parses the text again, because applying the delta changes the first tree.
  for (uint32_t seed = 1; seed <= 150; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    XmlDocument a;
    ErrorInfo errors;
    ASSERT_EQ(testsupport::ParseOwn(a, data, errors), 0u);
    GiveIdentities(a, random);
    XmlDocument b;
    // The copy is made after the identities are given, so both trees share them. With separate
    // identities each object would look removed and added, and no change inside an object would be
    // tested.
    b.CopyFrom(a);
    RandomEdits edits(b, random);
    // One to twelve edits. The result of Once is ignored, so a run may do fewer or even none, and
    // an empty delta then has to apply as well.
    for (int n = 1 + static_cast<int>(random() % 12); n > 0; --n) edits.Once();
    XmlTreeDiff diff;
    ASSERT_EQ(diff.Compute(a.Root(), b.Root(), errors), 0u);
    // Through text, as it travels.
    TextBuffer delta;
    diff.Output().WriteTo(delta, 0);
    ASSERT_EQ(XmlTreeDiff::ApplyText(a.Root(), delta.GetChars(), static_cast<size_t>(delta.GetLength()), errors), 0u)
        << Message(errors);
    // Both sides are stripped, so a difference that exists only in view-only elements does not
    // count as a failure.
    StripVolatileElements(a.Root());
    StripVolatileElements(b.Root());
    // Compares content only; the order of siblings after a shuffle is left to the tests built on
    // RoundTrip. The delta's text is printed on failure.
    ASSERT_EQ(Canonical(a.Root()), Canonical(b.Root())) << delta.GetChars();
  }
}

// ------------------------------------------------ namesakes and order

using onlinetest::Ordered;

// The delta from old to new, through text as it travels, applied to old.
std::string RoundTrip(XmlDocument& before, XmlDocument& after, std::string* deltaText = nullptr) {
  XmlTreeDiff diff;
  ErrorInfo errors;
  // EXPECT is used since the function returns a value; a failed step is recorded and the caller's
  // comparison still runs.
  EXPECT_EQ(diff.Compute(before.Root(), after.Root(), errors), 0u) << Message(errors);
  TextBuffer delta;
  diff.Output().WriteTo(delta, 0);
  // The compact form is for the literals in the tables and is empty when nothing changed. The
  // delta that gets applied comes from the written text instead.
  if (deltaText) *deltaText = diff.IsEmpty() ? std::string() : Compact(diff.Output().Root());
  EXPECT_EQ(XmlTreeDiff::ApplyText(before.Root(), delta.GetChars(), static_cast<size_t>(delta.GetLength()), errors), 0u)
      << Message(errors);
  // The result is read from before, which has been changed in place and no longer holds the old
  // state.
  return Ordered(before.Root());
}

// The case as the users sent it: a second <C> beside the first, neither
// with an identity, must be added, not put in the first one's place.
TEST(XmlTreeDiff, ASecondNamesakeIsAddedBesideTheFirst) {
  auto read = [](const char* name) {
    auto doc = std::make_unique<XmlDocument>();
    EXPECT_EQ(doc->LoadFile(testsupport::DataPath(std::string("collab/") + name).c_str()), 0u) << name;
    ErrorInfo errors;
    EXPECT_EQ(doc->Parse(errors), 0u) << Message(errors);
    return doc;
  };
  auto a = read("same-name-a.xml");
  auto b = read("same-name-b.xml");
  std::string delta;
  EXPECT_EQ(RoundTrip(*a, *b, &delta), Ordered(b->Root()));
  // zqIndex counts from zero among siblings of the same name, so 1 means the second <C>. The old
  // tree has just one, so the place lies beyond its end and the element is added rather than
  // overwriting "a".
  EXPECT_EQ(delta, "<R><L><X zqID=\"1\"><C zqIndex=\"1\">b</C></X></L></R>");
  EXPECT_EQ(Compact(a->Root()), "<R><L><X zqID=\"1\"><C>a</C><C>b</C></X></L></R>");
}

TEST(XmlTreeDiff, NamesakesAndIdentifiedSiblingsRoundTripInOrder) {
  const std::string a = Id(1), b = Id(2), c = Id(3), d = Id(4);
  // Builds custom fields that share the element name TagData and differ in their Name attribute.
  // In the first row the delta finds the field by Name="DSCR" and needs no zqIndex.
  auto tags = [](std::initializer_list<std::pair<const char*, const char*>> fields) {
    std::string out = "<R><Global><Individual>";
    for (const auto& [name, text] : fields)
      out += std::string("<TagData Name='") + name + "'><Description>" + text + "</Description></TagData>";
    return out + "</Individual></Global></R>";
  };
  auto people = [](std::initializer_list<std::string> ids) {
    std::string out = "<R><Individuals>";
    // Character 31 is the last digit of the identity, so Id(3) gets <N>3</N> and the content shows
    // which person stands where.
    for (const std::string& id : ids) out += "<Individual zqID='" + id + "'><N>" + id.substr(31) + "</N></Individual>";
    return out + "</Individuals></R>";
  };
  struct Case {
    const char* what;
    std::string before;
    std::string after;
    std::string delta;  // compact; "*": not checked
  };
  // A literal delta stands where it should be minimal: from a, b, c to c, a, b a single move of c
  // is enough, since a and b keep their order. The rows with "*" fix only the outcome and leave
  // open how the delta describes it.
  const Case cases[] = {
      {"the second of several custom fields changes", tags({{"CAST", "CAST"}, {"DSCR", "DSCR"}}),
       tags({{"CAST", "CAST"}, {"DSCR", "Description"}}),
       "<R><Global><Individual><TagData Name=\"DSCR\"><Description>Description</Description></TagData></Individual>"
       "</Global></R>"},
      {"a custom field renamed", tags({{"CAST", "c"}, {"DSCR", "d"}}), tags({{"CAST", "c"}, {"NOTE", "d"}}), "*"},
      {"a custom field removed from the middle", tags({{"A", "a"}, {"B", "b"}, {"C", "c"}}),
       tags({{"A", "a"}, {"C", "c"}}), "*"},
      {"comments: the second changes", "<R><I><Comment>x</Comment><Comment>y</Comment></I></R>",
       "<R><I><Comment>x</Comment><Comment>z</Comment></I></R>",
       "<R><I><Comment zqIndex=\"1\">z</Comment></I></R>"},
      {"comments: one inserted first", "<R><I><Comment>x</Comment><Comment>y</Comment></I></R>",
       "<R><I><Comment>w</Comment><Comment>x</Comment><Comment>y</Comment></I></R>", "*"},
      {"comments: the first removed", "<R><I><Comment>x</Comment><Comment>y</Comment><Comment>z</Comment></I></R>",
       "<R><I><Comment>y</Comment><Comment>z</Comment></I></R>", "*"},
      {"comments: two swapped", "<R><I><Comment>x</Comment><Gender>1</Gender><Comment>y</Comment></I></R>",
       "<R><I><Comment>y</Comment><Gender>1</Gender><Comment>x</Comment></I></R>", "*"},
      {"namesakes with children: the third's child changes",
       "<R><I><E><D>1</D></E><E><D>2</D></E><E><D>3</D></E></I></R>",
       "<R><I><E><D>1</D></E><E><D>2</D></E><E><D>4</D></E></I></R>",
       "<R><I><E zqIndex=\"2\"><D>4</D></E></I></R>"},
      {"two identified siblings swapped", people({a, b, c}), people({b, a, c}),
       "<R><Individuals><Individual zqID=\"" + b + "\" zqAfter=\"-\"/></Individuals></R>"},
      {"identified siblings reversed", people({a, b, c, d}), people({d, c, b, a}), "*"},
      {"one moved to the front", people({a, b, c}), people({c, a, b}),
       "<R><Individuals><Individual zqID=\"" + c + "\" zqAfter=\"-\"/></Individuals></R>"},
      {"a new one in the middle", people({a, b}), people({a, c, b}), "*"},
      {"a new one at the end needs no place", people({a, b}), people({a, b, c}),
       "<R><Individuals><Individual zqID=\"" + c + "\"><N>3</N></Individual></Individuals></R>"},
      {"one removed, one moved, one added", people({a, b, c}), people({c, d, a}), "*"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    auto before = ParseTree(k.before);
    auto after = ParseTree(k.after);
    std::string delta;
    // Compared through Ordered because Canonical sorts siblings and would accept a wrong order.
    EXPECT_EQ(RoundTrip(*before, *after, &delta), Ordered(after->Root())) << delta;
    if (std::string(k.delta) != "*") { EXPECT_EQ(delta, k.delta); }
  }
}

// Deltas written before namesakes carried their place still mean what they
// meant: an element without zqIndex stands for the first of its name.
TEST(XmlTreeDiff, DeltasWithoutPlacesStillApplyToTheFirstNamesake) {
  // Unusable places are tolerated rather than refused: 5 in a list of one adds at the end, "x"
  // reads as the first namesake, and an unknown predecessor leaves the element where it is.
  const ApplyCase cases[] = {
      {"a change", "<R><I><C>a</C><C>b</C></I></R>", "<R><I><C>x</C></I></R>", "<R><I><C>x</C><C>b</C></I></R>"},
      {"a removal", "<R><I><C>a</C><C>b</C></I></R>", "<R><I><C zqDeleted='N'/></I></R>", "<R><I><C>b</C></I></R>"},
      {"an addition", "<R><I/></R>", "<R><I><C>a</C></I></R>", "<R><I><C>a</C></I></R>"},
      {"a place beyond the list adds", "<R><I><C>a</C></I></R>", "<R><I><C zqIndex='5'>b</C></I></R>",
       "<R><I><C>a</C><C>b</C></I></R>"},
      {"a place that is no number is the first", "<R><I><C>a</C></I></R>", "<R><I><C zqIndex='x'>b</C></I></R>",
       "<R><I><C>b</C></I></R>"},
      {"a predecessor that is gone leaves the order", "<R><L><I zqID='" + Id(1) + "'/><I zqID='" + Id(2) + "'/></L></R>",
       "<R><L><I zqID='" + Id(1) + "' zqAfter='" + Id(9) + "'/></L></R>",
       "<R><L><I zqID=\"" + Id(1) + "\"/><I zqID=\"" + Id(2) + "\"/></L></R>"},
  };
  for (const ApplyCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto target = ParseTree(c.target);
    auto delta = ParseTree(c.delta);
    ErrorInfo errors;
    ASSERT_EQ(XmlTreeDiff::Apply(target->Root(), delta->Root(), errors), 0u) << Message(errors);
    EXPECT_EQ(Compact(target->Root()), c.result);
  }
}

// --------------------------------------------------------- hostile deltas

TEST(XmlTreeDiff, HostileDeltasAreRefusedAndChangeNothing) {
  const std::string a = Id(1), b = Id(2);
  // The global element has an identity here, so that its removal can be tried in two ways: by
  // name, and through an element called X elsewhere in the delta that carries the same identity.
  const std::string target = "<Zarquel><Global zqID='" + b + "'><Font>F</Font></Global><Individuals><Individual zqID='" +
                             a + "'><Name>N</Name></Individual></Individuals></Zarquel>";
  struct Case {
    const char* what;
    std::string delta;
    std::string message;
  };
  std::string deep;
  // The loop includes its upper bound, so one element more than the limit is opened, in addition
  // to the root. The tags stay unclosed because the depth is expected to be reported before the
  // end of the text is reached.
  for (int i = 0; i <= kXmlMaxDepth; ++i) deep += "<D>";
  // The message column holds a fragment to look for. Where it is empty the search succeeds at
  // once, and those rows ask only that some message is given.
  const Case cases[] = {
      {"nested past the parser's depth", "<Zarquel>" + deep, "nested more than"},
      {"an identity named twice",
       "<Zarquel><Individuals><Individual zqID='" + a + "'>x</Individual><Individual zqID='" + a +
           "'>y</Individual></Individuals></Zarquel>",
       "twice"},
      {"the root removed", "<Zarquel zqDeleted='N'/>", "remove the whole document"},
      {"the global element removed by name", "<Zarquel><Global zqDeleted='N'/></Zarquel>", "global settings"},
      {"the global element removed by identity",
       "<Zarquel><Individuals><X zqID='" + b + "' zqDeleted='N'/></Individuals></Zarquel>", "global settings"},
      {"another document's delta", "<Other><A/></Other>", "root element is 'Other'"},
      {"not XML", "this is no XML {\"a\":1}", ""},
      {"XML cut short", "<Zarquel><Individuals>", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto doc = ParseTree(target);
    const std::string before = Compact(doc->Root());
    // A new ErrorInfo for each row, so a message cannot be left over from the row before.
    ErrorInfo errors;
    EXPECT_NE(XmlTreeDiff::ApplyText(doc->Root(), c.delta.data(), c.delta.size(), errors), 0u);
    EXPECT_NE(Message(errors), "");
    EXPECT_NE(Message(errors).find(c.message), std::string::npos) << Message(errors);
    EXPECT_EQ(Compact(doc->Root()), before);
  }
  {
    SCOPED_TRACE("a target holding one identity twice");
    // Here the fault is in the target, not the delta: with two elements holding identity a it is
    // undecided which one should get k='1', so the change is refused.
    auto doc = ParseTree("<Zarquel><L><I zqID='" + a + "'/><I zqID='" + a + "'/></L></Zarquel>");
    const std::string before = Compact(doc->Root());
    const std::string delta = "<Zarquel><L><I zqID='" + a + "' k='1'/></L></Zarquel>";
    ErrorInfo errors;
    EXPECT_NE(XmlTreeDiff::ApplyText(doc->Root(), delta.data(), delta.size(), errors), 0u);
    EXPECT_NE(Message(errors).find("two elements"), std::string::npos) << Message(errors);
    EXPECT_EQ(Compact(doc->Root()), before);
  }
  {
    SCOPED_TRACE("100 MB refused by its size before it is read");
    // 104,857,600 characters, blank except for the nine of the opening tag and the ten of the
    // closing one. The text is well-formed, so its size is the only ground for refusal.
    std::string huge(size_t{100} << 20, ' ');
    huge.replace(0, 9, "<Zarquel>");
    huge.replace(huge.size() - 10, 10, "</Zarquel>");
    auto doc = ParseTree(target);
    const std::string before = Compact(doc->Root());
    ErrorInfo errors;
    EXPECT_EQ(XmlTreeDiff::ApplyText(doc->Root(), huge.data(), huge.size(), errors), err::FileTooLarge);
    EXPECT_NE(Message(errors).find("too large"), std::string::npos) << Message(errors);
    EXPECT_EQ(Compact(doc->Root()), before);
  }
}

// Trees built by hand can be deeper than any parsed one: the walks use their
// own stacks, and a delta deeper than the parser allows is refused before
// anything changes.
TEST(XmlTreeDiff, DeepTreesNeverExhaustTheStack) {
  // Twice the parser's limit, which is why build adds the nodes one by one instead of parsing a
  // text.
  constexpr int kDepth = 2 * kXmlMaxDepth;
  auto build = [](XmlDocument& doc, const char* leaf) {
    ErrorInfo errors;
    testsupport::ParseOwn(doc, "<R/>", errors);
    XmlNode* at = doc.Root();
    for (int i = 0; i < kDepth; ++i) at = doc.NewParsedChild(at, "D");
    // The pointer is stored as it is; both callers pass string literals, which outlive the
    // documents.
    at->value = leaf;
    // The identity comes from a temporary string, so it is first copied into the document's arena;
    // otherwise the attribute would point to freed memory.
    doc.NewParsedAttribute(at, kZqIdAttribute, doc.Arena().CopyString(Id(5).c_str()));
  };
  XmlDocument one, two;
  build(one, "x");
  build(two, "y");
  uint8_t digest[16] = {};
  // The only identity sits on the deepest element, so a count of 1 proves that the walk went all
  // the way down.
  EXPECT_EQ(XorIdDigest(one.Root(), digest), 1);
  XmlTreeDiff diff;
  ErrorInfo errors;
  ASSERT_EQ(diff.Compute(one.Root(), two.Root(), errors), 0u);
  // The two trees differ in the text of the deepest element alone, so exactly one change must be
  // found.
  EXPECT_EQ(diff.ChangeCount(), 1);
  // Computing has no depth limit here, but applying does: the delta repeats the whole chain of
  // ancestors and is therefore as deep as the trees.
  EXPECT_EQ(XmlTreeDiff::Apply(one.Root(), diff.Output().Root(), errors), kXmlErrTooDeep);
  EXPECT_NE(Message(errors).find(std::to_string(kXmlMaxDepth)), std::string::npos) << Message(errors);
  // Walks down in a loop, as Canonical would recurse once per level. Finding "x" and not "y" shows
  // that the refused delta left the target alone.
  const XmlNode* leaf = one.Root();
  while (leaf->firstChild) leaf = leaf->firstChild;
  EXPECT_STREQ(leaf->value, "x");
}

}  // namespace
