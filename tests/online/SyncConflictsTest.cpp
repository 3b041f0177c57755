// The merge of a synchronisation on small trees: what both changed keeps
// the server's value and is listed; what only one side changed is taken;
// what both added beside each other is kept twice.

#include "online/SyncConflicts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/services/ErrorInfo.h"
#include "foundation/xml/XmlDocument.h"
#include "support/XmlParsing.h"
#include "tests/online/OrderedXml.h"

namespace {

// Both people carry a zqID, so Ordered files them under one shared key and its stable sort leaves
// them in document order. That is what makes the reordering case fail if the merge puts I3 and I4
// the wrong way round.
const std::string kI3 = "000000000000000000000000000000A3";
const std::string kI4 = "000000000000000000000000000000A4";

// Two people; I3 with a first name and one comment.
std::string Tree(const std::string& i3, const std::string& i4 = "<Individual ID='I4' zqID='" + kI4 + "'/>") {
  // The parameters are only positions. Tree("") holds I4 alone, which is how the cases express
  // that I3 was removed, and passing the I4 element first with Person(...) second gives the
  // swapped order.
  return "<Zarquel><Individuals>" + i3 + i4 + "</Individuals></Zarquel>";
}
std::string Person(const std::string& inside) { return "<Individual ID='I3' zqID='" + kI3 + "'>" + inside + "</Individual>"; }

struct Case {
  const char* what;
  std::string base, server, current;
  std::string result;                  // the merged data
  // Compared as a whole list, so the number and order of conflicts count as well as their text. A
  // side that no longer has the object reads "(removed)" in its place.
  std::vector<std::string> conflicts;  // "object|field|mine|theirs"
};

TEST(SyncConflicts, OneRuleForWhatBothChanged) {
  // The common ancestor of every row. A row's server and current trees differ from it only by what
  // its name says, so a value equal to this one, such as "Ann", means that side left the field
  // alone.
  const std::string base = Tree(Person("<Name><First>Ann</First></Name><Comment>one</Comment>"));
  const Case cases[] = {
      {"both renamed: the server's name stays and the user's is listed", base,
       Tree(Person("<Name><First>Server</First></Name><Comment>one</Comment>")),
       Tree(Person("<Name><First>Mine</First></Name><Comment>one</Comment>")),
       Tree(Person("<Name><First>Server</First></Name><Comment>one</Comment>")),
       {"Individual I3|Name/First|Mine|Server"}},
      {"both to the same name: no conflict", base, Tree(Person("<Name><First>Same</First></Name><Comment>one</Comment>")),
       Tree(Person("<Name><First>Same</First></Name><Comment>one</Comment>")),
       Tree(Person("<Name><First>Same</First></Name><Comment>one</Comment>")), {}},
      {"different fields: both taken", base, Tree(Person("<Name><First>Server</First></Name><Comment>one</Comment>")),
       Tree(Person("<Name><First>Ann</First></Name><Comment>mine</Comment>")),
       Tree(Person("<Name><First>Server</First></Name><Comment>mine</Comment>")), {}},
      {"both added a second comment: both kept, the server's first", base,
       Tree(Person("<Name><First>Ann</First></Name><Comment>one</Comment><Comment>server's</Comment>")),
       Tree(Person("<Name><First>Ann</First></Name><Comment>one</Comment><Comment>mine</Comment>")),
       Tree(Person("<Name><First>Ann</First></Name><Comment>one</Comment><Comment>server's</Comment>"
                   "<Comment>mine</Comment>")),
       {}},
      {"the server removed whom the user renamed: gone, and listed", base, Tree(""),
       Tree(Person("<Name><First>Mine</First></Name><Comment>one</Comment>")), Tree(""),
       {"Individual I3|Name/First|Mine|(removed)"}},
      {"the user removed whom the server renamed: back with the server's name", base,
       Tree(Person("<Name><First>Server</First></Name><Comment>one</Comment>")), Tree(""),
       Tree(Person("<Name><First>Server</First></Name><Comment>one</Comment>")),
       {"Individual I3|Name/First|(removed)|Server"}},
      {"both removed: gone, no conflict", base, Tree(""), Tree(""), Tree(""), {}},
      {"the server reordered, the user renamed: both taken", base,
       Tree("<Individual ID='I4' zqID='" + kI4 + "'/>", Person("<Name><First>Ann</First></Name><Comment>one</Comment>")),
       Tree(Person("<Name><First>Mine</First></Name><Comment>one</Comment>")),
       Tree("<Individual ID='I4' zqID='" + kI4 + "'/>", Person("<Name><First>Mine</First></Name><Comment>one</Comment>")),
       {}},
  };
  // The documents are declared inside the loop so that no row sees nodes of the row before. A
  // failing ASSERT leaves the whole test, so the rows after it do not run.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    XmlDocument base, server, current, currentData, result, expected;
    ErrorInfo errors;
    ASSERT_EQ(testsupport::ParseOwn(base, c.base, errors), 0u);
    ASSERT_EQ(testsupport::ParseOwn(server, c.server, errors), 0u);
    ASSERT_EQ(testsupport::ParseOwn(current, c.current, errors), 0u);
    ASSERT_EQ(testsupport::ParseOwn(expected, c.result, errors), 0u);
    std::vector<SyncConflict> conflicts;
    // Base and server go in as root nodes, current as a whole document. The test then looks at
    // result and conflicts; currentData is passed because the call needs it and is not checked
    // here.
    ASSERT_EQ(MergeForSync(base.Root(), server.Root(), current, currentData, result, conflicts, errors), 0u);
    // The expected text is parsed and printed through the same function as the result, so
    // attribute order cannot fail a row. The order of namesakes still can: "server's" must come
    // before "mine" among the comments.
    EXPECT_EQ(onlinetest::Ordered(result.Root()), onlinetest::Ordered(expected.Root()));
    // The user's data took the server's values: the result is the user's
    // data with nothing of its own lost but what is listed.
    std::vector<std::string> listed;
    // Flattened to one string each so that a failing row prints readable text.
    for (const SyncConflict& k : conflicts) listed.push_back(k.object + "|" + k.field + "|" + k.mine + "|" + k.theirs);
    EXPECT_EQ(listed, c.conflicts);
  }
  // Built by hand, so the wording is checked apart from the merge. The members run object, field,
  // mine, theirs, while the sentence names the server's value before the user's.
  const SyncConflict named{"Individual I3", "Name/First", "Mine", "Server"};
  EXPECT_EQ(DescribeConflict(named),
            "Both you and another user changed Name/First of Individual I3: the value on the server, \"Server\", was "
            "kept; yours was \"Mine\".");
}

}  // namespace
