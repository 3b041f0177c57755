// apply(diff(A, B), A) == B over the eleven real trees, imported through the
// program's own GEDCOM import and given collaboration identities, with
// random sequences of the edits users make: people added, removed, renamed,
// moved on the page and reordered, custom fields, comments, pictures,
// records and pages. Order counts among identified siblings and among
// namesakes; siblings of different keys without identity are a set. A
// failure is shrunk to the fewest edits that still fail, which are printed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <deque>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "document/Global.h"
#include "document/files/DocumentImporter.h"
#include "foundation/services/ErrorInfo.h"
#include "foundation/services/MessageLog.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/xml/XmlDocument.h"
#include "objects/DocumentHooks.h"
#include "online/CollaborationService.h"
#include "online/XmlIdentity.h"
#include "online/XmlTreeDiff.h"
#include "support/TestSupport.h"
#include "support/XmlNodes.h"
#include "support/XmlParsing.h"
#include "tests/online/OrderedXml.h"

namespace {

using testsupport::Compact;

// Fixed, so that a failure repeats on the next run. It is mixed with each file's name for the
// random sequence and is also part of the identities given to new records.
constexpr uint32_t kSeed = 8086;

using onlinetest::Ordered;

// One edit, replayable: its kind and three numbers that choose what it
// touches in whatever tree it meets (so that dropping an earlier edit while
// shrinking leaves the later ones meaningful).
struct Edit {
  // The kind must be below kEditKinds. The others may be any number, since they are reduced to the
  // length of whatever list they choose from.
  uint32_t kind, a, b, c;
};

// The count, the names and the switch in Editor::Do must be kept in step. The last kind, 13, is
// handled by the default branch, so a kind added without its own case would silently act as a page
// edit.
constexpr uint32_t kEditKinds = 14;
const char* const kEditNames[kEditKinds] = {
    "add a person", "remove a record",       "rename a person",   "move a person on the page",
    "swap two records", "move a record elsewhere in its list", "add a custom field", "change a custom field",
    "rename a custom field", "remove a custom field", "add a comment", "change or remove a comment",
    "add a picture", "add or rename a page"};

// Applies edits to one document by changing its node links directly. It also owns the attribute
// texts it hands out, so it has to stay alive while the edited tree is in use.
class Editor {
 public:
  explicit Editor(XmlDocument& doc) : m_doc(doc) {}

  // The serial is the edit's place in its list and makes the texts and identities of one run
  // distinct. An edit that finds nothing to act on does nothing, which keeps any sequence valid
  // for any tree.
  void Do(const Edit& e, int serial) {
    m_serial = serial;
    switch (e.kind) {
      case 0:
        if (XmlNode* model = Pick(Objects("Individuals"), e.a)) {
          // Model and anchor come from the same list, so if there is a model there is an anchor
          // too. The copy brings the model's identity and ID with it; both must be replaced, or
          // two records would claim to be the same one.
          XmlNode* at = Pick(Objects("Individuals"), e.b);
          XmlNode* copy = m_doc.InsertCopyAfter(at, model);
          m_doc.SetAttribute(copy, kZqIdAttribute, NewId().c_str());
          m_doc.SetAttribute(copy, "ID", Own("I9" + std::to_string(serial)));
          SetText(copy, {"Name", "First"}, "New " + std::to_string(serial));
        }
        break;
      case 1:
        // Only the record goes. References to it from other records stay, as the comparison is
        // about the trees and not about whether they make sense.
        if (XmlNode* gone = Pick(AllObjects(), e.a)) gone->Unlink();
        break;
      case 2:
        // The new name contains angle brackets, so it must be escaped on its way through the
        // delta's text.
        if (XmlNode* person = Pick(Objects("Individuals"), e.a))
          SetText(person, {"Name", e.b % 2 ? "First" : "Last"}, "Renamed <" + std::to_string(serial) + ">");
        break;
      case 3:
        if (XmlNode* person = Pick(Objects("Individuals"), e.a))
          SetText(person, {"Position"}, std::to_string(e.b % 5000) + "," + std::to_string(e.c % 5000));
        break;
      case 4: {
        std::vector<XmlNode*> list = Objects(ListName(e.a));
        // With four records, b = 6 and c = 9 choose places 2 and 1. If both numbers choose the
        // same record, Swap leaves the list alone.
        if (list.size() >= 2) Swap(list[e.b % list.size()], list[e.c % list.size()]);
        break;
      }
      case 5: {
        std::vector<XmlNode*> list = Objects(ListName(e.a));
        if (list.size() >= 2) {
          XmlNode* moved = list[e.b % list.size()];
          XmlNode* after = list[e.c % list.size()];
          // A record placed after itself would end up linked to itself. It has to be unlinked
          // before the insertion, which overwrites its next pointer.
          if (moved != after) {
            moved->Unlink();
            InsertAfter(after, moved);
          }
        }
        break;
      }
      case 6: {
        XmlNode* fields = Fields();
        XmlNode* field = m_doc.NewChildElement(fields, "TagData");
        // Only three names are used, so repeated additions soon give several fields of the same
        // name. They get no identity, which leaves their order among namesakes as the only thing
        // that tells them apart.
        m_doc.SetAttribute(field, "Name", Own("FIELD" + std::to_string(e.a % 3)));
        SetText(field, {"Description"}, "added " + std::to_string(serial));
        if (e.b % 2) MoveTo(field, e.c);
        break;
      }
      case 7:
        if (XmlNode* field = Pick(Children(Fields(), "TagData"), e.a))
          SetText(field, {e.b % 2 ? "Description" : "DisplayName"}, "changed " + std::to_string(serial));
        break;
      case 8:
        // Five possible names make it likely that two fields meet under one name, though they
        // started under different ones.
        if (XmlNode* field = Pick(Children(Fields(), "TagData"), e.a))
          m_doc.SetAttribute(field, "Name", Own("RENAMED" + std::to_string(e.b % 5)));
        break;
      case 9:
        if (XmlNode* field = Pick(Children(Fields(), "TagData"), e.a)) field->Unlink();
        break;
      case 10:
        // Mostly to a few people, so that namesakes pile up.
        if (XmlNode* record = e.c % 4 ? Pick(Few(Objects("Individuals")), e.a) : Pick(AllObjects(), e.a)) {
          // Comments get no identity either, so their parent, position and text are all there is
          // to match them by.
          XmlNode* comment = m_doc.NewChildElement(record, "Comment");
          m_doc.SetValue(comment, ("comment " + std::to_string(serial)).c_str());
          MoveTo(comment, e.b);
        }
        break;
      case 11: {
        // The comments are gathered before any is touched, so removing one cannot disturb the
        // walk. A remainder of 0 removes the chosen comment, 1 empties it and 2 gives it new text;
        // an empty comment must remain different from none.
        std::vector<XmlNode*> comments;
        for (XmlNode* record : AllObjects())
          for (XmlNode* c : Children(record, "Comment")) comments.push_back(c);
        if (XmlNode* comment = Pick(comments, e.a)) {
          if (e.b % 3 == 0) comment->Unlink();
          else m_doc.SetValue(comment, e.b % 3 == 1 ? "" : ("edited " + std::to_string(serial)).c_str());
        }
        break;
      }
      case 12: {
        XmlNode* pictures = List("Pictures");
        XmlNode* picture = m_doc.NewChildElement(pictures, "Picture");
        m_doc.SetAttribute(picture, kZqIdAttribute, NewId().c_str());
        m_doc.SetAttribute(picture, "ID", Own("M9" + std::to_string(serial)));
        SetText(picture, {"Path"}, "pictures/p" + std::to_string(serial) + ".jpg");
        // The person refers to the picture by the same ID text, replacing any list of pictures
        // already there. Without people the picture is still added, just not referred to.
        if (XmlNode* person = Pick(Objects("Individuals"), e.a))
          SetText(person, {"Pictures"}, "M9" + std::to_string(serial));
        break;
      }
      default: {
        std::vector<XmlNode*> pages = Objects("ZarqMaps");
        // Even numbers add a page and odd ones rename one. A tree without pages always gets a new
        // one, so the choice in the other branch cannot come back null.
        if (e.a % 2 == 0 || pages.empty()) {
          XmlNode* page = m_doc.NewChildElement(List("ZarqMaps"), "ZarqMap");
          m_doc.SetAttribute(page, kZqIdAttribute, NewId().c_str());
          m_doc.SetAttribute(page, "Name", Own("Page " + std::to_string(serial)));
          MoveTo(page, e.b);
        } else {
          m_doc.SetAttribute(Pick(pages, e.b), "Name", Own("Renamed page " + std::to_string(serial)));
        }
        break;
      }
    }
  }

 private:
  template <typename T>
  static T* Pick(const std::vector<T*>& from, uint32_t n) {
    // Any number is valid: with five entries, 13 chooses place 3. An empty list gives null, which
    // callers take as nothing to do.
    return from.empty() ? nullptr : from[n % from.size()];
  }
  static std::vector<XmlNode*> Few(std::vector<XmlNode*> all) {
    if (all.size() > 3) all.resize(3);
    return all;
  }
  // A deque does not move its elements when it grows at the end, so pointers handed out earlier
  // stay valid as long as the editor lives. In a vector, short strings would move with their
  // characters.
  const char* Own(const std::string& text) { return m_names.emplace_back(text).c_str(); }
  // Gives 32 hexadecimal digits, of which only the last eight change: serial 10 ends in 0000000A.
  // As no edit asks for more than one identity, the serial is enough to keep them apart.
  std::string NewId() {
    char id[40];
    std::snprintf(id, sizeof id, "%08X%08X%08X%08X", 0xED170000u, kSeed, 0u, static_cast<unsigned>(m_serial));
    return id;
  }
  // A null parent has no children and a null name matches every child, so callers need not check
  // whether a list exists.
  static std::vector<XmlNode*> Children(XmlNode* parent, const char* name) {
    std::vector<XmlNode*> out;
    for (XmlNode* c = parent ? parent->firstChild : nullptr; c; c = c->next)
      if (!name || XmlNamesEqual(c->name, name)) out.push_back(c);
    return out;
  }
  // Adds the list if the tree lacks it, unlike Objects below, which only looks. Looking must not
  // change the tree, or an edit that finds nothing would still leave a difference.
  XmlNode* List(const char* name) { return m_doc.FindOrAddChild(m_doc.Root(), name); }
  std::vector<XmlNode*> Objects(const char* list) { return Children(m_doc.Root()->FindChild(list), nullptr); }
  // Takes the children of every list under the root except Global and Software, so removing or
  // commenting a record never reaches into those two.
  std::vector<XmlNode*> AllObjects() {
    std::vector<XmlNode*> out;
    for (XmlNode* list = m_doc.Root()->firstChild; list; list = list->next) {
      if (XmlNamesEqual(list->name, "Global") || XmlNamesEqual(list->name, "Software")) continue;
      for (XmlNode* o = list->firstChild; o; o = o->next) out.push_back(o);
    }
    return out;
  }
  const char* ListName(uint32_t n) {
    static const char* const lists[] = {"Individuals", "Families", "PedigreeLinks", "ZarqMaps", "Places"};
    return lists[n % 5];
  }
  XmlNode* Fields() { return m_doc.FindOrAddChild(m_doc.FindOrAddChild(m_doc.Root(), "Global"), "Individual"); }
  // Follows the path from the given node, adding steps that are missing, and sets the text of the
  // last one. Name, First thus works for a person who had no name yet.
  void SetText(XmlNode* at, std::initializer_list<const char*> path, const std::string& text) {
    for (const char* step : path) at = m_doc.FindOrAddChild(at, step);
    m_doc.SetValue(at, text.c_str());
  }
  // The node must already be out of its old list, because its next pointer is overwritten here.
  static void InsertAfter(XmlNode* anchor, XmlNode* node) {
    node->parent = anchor->parent;
    node->next = anchor->next;
    anchor->next = node;
  }
  // The node (its parent's last child) moved after the n-th sibling, or
  // first.
  static void MoveTo(XmlNode* node, uint32_t n) {
    std::vector<XmlNode*> siblings = Children(node->parent, nullptr);
    if (siblings.size() < 2) return;
    XmlNode* parent = node->parent;
    // With four siblings, n = 6 chooses place 2 and the node goes after the third. Place 0 serves
    // two purposes: n = 12 is divisible by 3 and puts the node first, while n = 4 puts it after
    // the first sibling.
    const size_t place = n % siblings.size();
    if (siblings[place] == node) return;
    node->Unlink();
    if (place == 0 && n % 3 == 0) {
      node->parent = parent;
      node->next = parent->firstChild;
      parent->firstChild = node;
    } else {
      InsertAfter(siblings[place], node);
    }
  }
  static void Swap(XmlNode* x, XmlNode* y) {
    if (x == y) return;
    XmlNode* parent = x->parent;
    // Both nodes must have the same parent. Swapping in a list of pointers and then relinking the
    // whole chain avoids special cases for neighbours and for the first or last node.
    std::vector<XmlNode*> all = Children(parent, nullptr);
    std::iter_swap(std::find(all.begin(), all.end(), x), std::find(all.begin(), all.end(), y));
    parent->firstChild = all.front();
    for (size_t i = 0; i < all.size(); ++i) all[i]->next = i + 1 < all.size() ? all[i + 1] : nullptr;
  }

  XmlDocument& m_doc;
  int m_serial = 0;
  std::deque<std::string> m_names;
};

// The delta text, or the reason, when the edits break the round trip.
bool RoundTripFails(const std::string& data, const std::vector<Edit>& edits, std::string* why) {
  // Both trees are parsed from the same text; b receives the edits and a receives the delta.
  // Nothing here is random, so the same text and edits give the same result, which shrinking
  // depends on.
  XmlDocument a, b;
  ErrorInfo errors;
  if (testsupport::ParseOwn(a, data, errors) || testsupport::ParseOwn(b, data, errors)) {
    if (why) *why = "the document does not parse";
    return true;
  }
  Editor editor(b);
  // Serials are counted anew on each run, so dropping an edit renumbers the ones after it. They
  // stay distinct, and nothing else relies on them.
  for (size_t i = 0; i < edits.size(); ++i) editor.Do(edits[i], static_cast<int>(i));
  XmlTreeDiff diff;
  if (diff.Compute(a.Root(), b.Root(), errors)) {
    if (why) *why = "no delta: " + testsupport::Message(errors);
    return true;
  }
  TextBuffer delta;
  // The delta is written out and applied from its text, so writing and reading it are tested along
  // with the comparison. Applying changes a in place.
  diff.Output().WriteTo(delta, 0);
  if (XmlTreeDiff::ApplyText(a.Root(), delta.GetChars(), static_cast<size_t>(delta.GetLength()), errors)) {
    if (why) *why = "the delta was refused: " + testsupport::Message(errors);
    return true;
  }
  if (Ordered(a.Root()) == Ordered(b.Root())) return false;
  if (why) *why = "delta " + (diff.IsEmpty() ? std::string("(empty)") : Compact(diff.Output().Root()));
  return true;
}

// The fewest edits that still fail: drop one edit at a time while the
// rest keeps failing.
std::vector<Edit> Shrink(const std::string& data, std::vector<Edit> edits) {
  // After each success the search starts again from the first edit, as one that was needed before
  // may now be dispensable. It ends when no single edit can be dropped. Ten edits take at most 10
  // + 9 + ... + 1 = 55 round trips.
  for (bool dropped = true; dropped;) {
    dropped = false;
    for (size_t i = 0; i < edits.size(); ++i) {
      std::vector<Edit> fewer = edits;
      fewer.erase(fewer.begin() + static_cast<std::ptrdiff_t>(i));
      if (RoundTripFails(data, fewer, nullptr)) {
        edits = std::move(fewer);
        dropped = true;
        break;
      }
    }
  }
  return edits;
}

class DeltaRealTrees : public ::testing::TestWithParam<const char*> {};

TEST_P(DeltaRealTrees, ApplyOfDiffGivesTheEditedDocument) {
  InstallDocumentModel();
  LogControl log;
  std::unique_ptr<CGlobal> doc = LoadDocumentFile(testsupport::DataPath(std::string("gedcom/") + GetParam()).c_str(), &log, 0);
  ASSERT_NE(doc, nullptr) << GetParam();
  // The identities must be given before the document is written, so that they are in the text from
  // which both trees are parsed. The import runs once; each round starts afresh from that text.
  GiveCollaborationIdentities(*doc);
  TextBuffer text;
  ASSERT_TRUE(doc->WriteXml(text));
  const std::string data(text.CStr(), static_cast<size_t>(text.GetLength()));
  // Fewer rounds for the large trees: the whole run stays short under the
  // sanitizers.
  const int rounds = std::clamp(static_cast<int>(2000000 / (data.size() + 1)), 2, 30);
  uint32_t seed = kSeed;
  // Each file gets its own sequence of edits, independent of which other files run. The unsigned
  // arithmetic may wrap without harm.
  for (const char* c = GetParam(); *c; ++c) seed = seed * 31 + static_cast<unsigned char>(*c);
  std::cout << "[ seed ] " << GetParam() << ": " << seed << ", " << rounds << " rounds\n";
  std::mt19937 random(seed);
  for (int round = 0; round < rounds; ++round) {
    // One to ten edits. The generator's numbers are fixed by the standard and reduced by
    // remainder, not by a library distribution whose results may differ, so a printed seed gives
    // the same edits elsewhere.
    std::vector<Edit> edits(1 + random() % 10);
    for (Edit& e : edits) {
      e.kind = static_cast<uint32_t>(random() % kEditKinds);
      e.a = static_cast<uint32_t>(random());
      e.b = static_cast<uint32_t>(random());
      e.c = static_cast<uint32_t>(random());
    }
    std::string why;
    if (!RoundTripFails(data, edits, &why)) continue;
    const std::vector<Edit> fewest = Shrink(data, edits);
    std::string listed;
    // Each edit is printed as its name and its four numbers in braces, in the order of Edit's
    // fields, so it can be pasted into a list of edits.
    for (const Edit& e : fewest)
      listed += std::string("\n  ") + kEditNames[e.kind] + " {" + std::to_string(e.kind) + ", " + std::to_string(e.a) +
                ", " + std::to_string(e.b) + ", " + std::to_string(e.c) + "}";
    // The reason so far belongs to the full sequence; running the shortened one again replaces it
    // with the delta that goes with the edits printed.
    RoundTripFails(data, fewest, &why);
    FAIL() << GetParam() << " seed " << seed << " round " << round << ": " << fewest.size()
           << " edit(s) break the round trip:" << listed << "\n" << why;
  }
}

INSTANTIATE_TEST_SUITE_P(Gedcom, DeltaRealTrees,
                         ::testing::Values("Sopranos.ged", "Lincoln+Family.ged", "Harry_Potter.ged", "shakespeare.ged",
                                           "bach.ged", "Yuan+Dynasty.ged", "Hawaiian+Kings.ged",
                                           "Japanese+Imperial+Family.ged", "EnglishTudorRoyalFamily.ged",
                                           "washington.ged", "US+Presidents+Trees+I.ged"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           // GoogleTest accepts only letters, digits and underscores here, so
                           // Lincoln+Family.ged becomes Lincoln_Family. The names without their
                           // endings must stay distinct, as two equal ones would be refused.
                           std::string name;
                           for (const char* c = info.param; *c && *c != '.'; ++c)
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return name;
                         });

}  // namespace
