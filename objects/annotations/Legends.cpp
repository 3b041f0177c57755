/*
 * Builds legends out of ordinary page objects. AddLegend picks a build function by command; that
 * function makes sample persons, families, links, labels and frames through a LegendBuilder, which
 * gathers them in one list. The page legend first counts what the page uses and shows samples of
 * just that, while the others lay out fixed tables. The gathered objects are then moved to free
 * space as a block, and Commit numbers them, puts them on the page and applies the queued
 * conditions in one undo step.
 */
#include "objects/annotations/Legends.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/base/ObjectLists.h"
#include "document/catalogue/PropertyCatalogue.h"
#include "document/catalogue/PropertyIds.h"
#include "document/drawn/PageObjects.h"
#include "document/editing/UndoHistory.h"
#include "document/values/PropertyValue.h"
#include "foundation/drawing/DrawContext.h"
#include "foundation/drawing/DrawDevice.h"
#include "foundation/services/EnumTables.h"
#include "foundation/services/Messages.h"
#include "foundation/text/PackedText.h"
#include "localisation/LanguagePacks.h"
#include "localisation/Translation.h"
#include "objects/annotations/Labels.h"
#include "objects/annotations/Relationships.h"
#include "objects/annotations/Symbols.h"
#include "objects/families/Family.h"
#include "objects/families/PedigreeLink.h"
#include "objects/families/Twins.h"
#include "objects/individuals/Conditions.h"
#include "objects/individuals/Individual.h"
#include "objects/lines/UsedColors.h"

namespace {

// General messages of the frame titles.
enum : uint32_t {
  kTitleSymbols = 17,
  kTitleFamilyRelations = 18,
  kTitleEmotional = 19,
  kTitleAddictions = 20,
  kTitleMedical = 21,
};
constexpr int32_t kRelationParent = 1, kRelationBiological = 2, kRelationAdopted = 3, kRelationFoster = 4;
constexpr int32_t kTwinFraternal = 1, kTwinIdentical = 2;

using Columns = std::vector<std::vector<int32_t>>;
// Each inner list is one column of the legend, read from top to bottom, so the order here is the
// order on the page. Codes 0 and 24 are not in the table; the page legend loops over all codes
// from 0 to 37 instead and shows either of them when it is in use.
const Columns kEmotionalCodes = {{3, 4, 1, 2, 25, 26},     {28, 6, 7, 29, 30, 36},   {9, 10, 11, 12, 8, 27},
                                 {13, 14, 15, 16, 22, 37}, {17, 18, 20, 19, 21, 23}, {34, 33, 35, 32, 31, 5}};
const Columns kFamilyCodes = {{1, 2, 3, 4}, {7, 8, 9, 5}, {11, 12, 13, 21}, {15, 16, 18, 19}, {23, 24, 26, 27}};
const Columns kFamilyCodesAlternative = {{1, 15, 21, 30}};
// The rows of the condition legends appear in this order, which is not the numeric one.
constexpr int32_t kAddictionCommands[] = {790, 791, 792, 796, 793, 794, 795, 797, 798};
constexpr int32_t kMedicalCommands[] = {771, 772, 773, 774, 775, 785, 776, 777, 778, 779, 781, 780, 783, 782, 784};

// A null and an empty text both give the fallback, which must not be null itself.
std::string Text(const char* text, const char* fallback = "") { return text && *text ? text : fallback; }

std::string Packed(const std::string& utf8) {
  TextBuffer buffer;
  AppendPackedUtf8(buffer, utf8.c_str());
  return GetPacked(buffer);
}

// Rounds to the nearest multiple of five, symmetrically around zero: 7 gives (7 + 2) / 5 * 5 = 5,
// 8 gives 10, and -8 gives -10. The sum is taken in 64 bits so that values at the ends of the
// 32-bit range do not overflow.
int32_t Snap5(int32_t v) {
  const int64_t r = (int64_t{v} + (v >= 0 ? 2 : -2)) / 5 * 5;
  return static_cast<int32_t>(r);
}

// Collects the objects of one legend in creation order. Nothing is handed to the page before
// Commit, so the build functions may use any coordinates and the whole list can still be shifted.
// The request is kept by reference and must outlive the builder.
class LegendBuilder {
 public:
  // Both pointers are dereferenced here, so the caller must have checked them for null, as
  // AddLegend does.
  explicit LegendBuilder(const LegendRequest& request) : m_request(request), m_data(*request.data), m_dc(*request.measure) {}

  PtrArray& Objects() { return m_objects; }
  IDrawDevice& Device() { return m_dc; }
  CGlobal& Data() { return m_data; }

  CIndividual* Person(int32_t x, int32_t y, int32_t gender, const std::string& name = std::string()) {
    CIndividual* person = m_data.NewIndividual();
    // A sample stands for a symbol, not for a person: as a label individual
    // it is no one's relative, and neither the problem list nor the next
    // page legend counts it. The mark is stored with the document.
    PropertyValue label;
    label.SetBool(true);
    person->SetProperty(Props::Individual::kIsLabel, label, 0);
    person->SetGender(gender);
    // Positions are set by moving over the difference, which lands on x, y wherever a new person
    // starts.
    person->MoveBy(x - person->GetX(), y - person->GetY());
    if (!name.empty()) person->SetCustomDisplayName(name.c_str());
    m_objects.Add(person);
    return person;
  }

  // leftEnd and rightEnd are page coordinates, not offsets from x. They are set after the move, so
  // they hold whatever the move does to the line.
  CFamily* Family(int32_t x, int32_t y, int32_t relation, int32_t leftEnd, int32_t rightEnd) {
    auto* family = new CFamily;
    family->SetOwnerDocument(&m_data);
    family->MoveBy(x - family->GetX(), y - family->GetY());
    family->SetRelationType(relation);
    family->SetLineEnds(leftEnd, rightEnd);
    m_objects.Add(family);
    return family;
  }

  CPedigreeLink* Link(CIndividual* person, CFamily* family, int32_t type) {
    auto* link = new CPedigreeLink;
    link->SetOwnerDocument(&m_data);
    link->SetEnds(person, family, type);
    m_objects.Add(link);
    return link;
  }

  // Adds two objects, the person and then its link. Twins relies on the link being the last one in
  // the list.
  CIndividual* Child(CFamily* family, int32_t x, int32_t y, int32_t gender, int32_t linkType, const std::string& name) {
    CIndividual* child = Person(x, y, gender, name);
    Link(child, family, linkType);
    return child;
  }

  // The second text becomes the box comment, not part of the visible label. The label gets no
  // rectangle here; callers place it afterwards, often by its measured width.
  CLabel* Label(const std::string& text, const std::string& second = std::string()) {
    auto* label = new CLabel;
    label->SetOwnerDocument(&m_data);
    label->SetTextNoColours(Packed(text).c_str());
    if (!second.empty()) {
      TextBuffer buffer;
      AppendPackedUtf8(buffer, second.c_str());
      PropertyValue value;
      value.SetHeldText(buffer);
      label->SetProperty(kPropBoxComment, value, 0);
    }
    m_objects.Add(label);
    return label;
  }

  // Measured with the request's device, with a negative result taken as 0, so that callers can add
  // their margin to it.
  int32_t Width(CLabel& label) { return std::max(0, label.TextWidth(m_dc, label.GetText())); }

  // A frame over the rectangle, titled by a general message (0: none);
  // a frame bound to the document is widened to fit its title.
  CLabel* Frame(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t title, bool bound) {
    auto* frame = new CLabel;
    frame->SetOwnerDocument(&m_data);
    frame->SetRect({left, top, right, bottom});
    // A frame without a title is never bound, because there is no title to widen it for.
    frame->StyleAsLegendTitle(m_dc, title, bound && title);
    m_objects.Add(frame);
    return frame;
  }

  // Two children of the family on biological links, joined by a new twin
  // object of the kind, with a label below them.
  void Twins(CFamily* family, int32_t x, int32_t y, int32_t kind, const std::string& text) {
    Child(family, x - 30, y, kind == kTwinIdentical ? kGenderFemale : kGenderMale, kRelationBiological, std::string());
    // Child has just added the person and then the link, so the last object is the link. It has to
    // be picked up before the second Child call appends more.
    auto* firstLink = static_cast<CPedigreeLink*>(m_objects.GetAt(m_objects.GetCount() - 1));
    Child(family, x + 30, y, kGenderFemale, kRelationBiological, std::string());
    auto* secondLink = static_cast<CPedigreeLink*>(m_objects.GetAt(m_objects.GetCount() - 1));
    auto* twin = new CTwin;
    twin->SetOwnerDocument(&m_data);
    twin->SetFamily(family);
    twin->SetTwinType(kind);
    PtrArray links;
    links.Add(firstLink);
    links.Add(secondLink);
    SetTwinOfLinks(links, twin);
    twin->CenterOnTwins();
    m_objects.Add(twin);
    Label(text)->SetRectCentredTop(x, y + 10, 100, 25);
  }

  void Relationship(CIndividual* from, CIndividual* to, int32_t code) {
    // The list holds plain pointers, so the smart pointer has to let go of the relationship here.
    m_objects.Add(MakeEmotionalRelationship(from, to, code).release());
  }

  // Only queues the condition. Commit applies it once the person is on the page.
  void Condition(CIndividual* person, int32_t command) { m_conditions.emplace_back(person, command); }

  // Adds everything in one undo step.
  void Commit(int32_t command) {
    UndoHistory& history = m_data.History();
    IUndoView* undo = m_request.view ? m_request.view->GetUndoView() : nullptr;
    history.BeginTransaction(u"New Legend", command);
    // Links and relationships refer to their ends by ID in the file: the
    // new objects are numbered on from the document's own numbers.
    PtrArray numbered;
    // Objects of the document that have no ID yet are left out, so that adding a legend does not
    // number them as a side effect.
    for (void* item : m_data.DrawnObjects())
      if (auto* doc = dynamic_cast<CDocObject*>(static_cast<IRuntimeObject*>(item)); doc && !IsPackedTextEmpty(doc->GetId()))
        numbered.Add(doc);
    // The numbered objects come first and the new ones last, and the IDs are given before the
    // objects go to the page.
    numbered.Append(m_objects);
    AssignMissingIds(numbered);
    m_data.AddObjectsToPage(m_objects, m_request.view);
    // Still inside the transaction, so that the colours and marks of the conditions belong to the
    // same undo step as the objects.
    for (const auto& [person, condition] : m_conditions) ApplyCondition(*person, condition);
    history.EndTransaction(undo);
  }

 private:
  const LegendRequest& m_request;
  CGlobal& m_data;
  IDrawDevice& m_dc;
  // Plain pointers in creation order; Twins depends on that order.
  PtrArray m_objects;
  std::vector<std::pair<CIndividual*, int32_t>> m_conditions;
};

std::string DeathText() {
  return Text(ActiveDictionary().LookupCaption("IndividualDeath"), "Death");
}
std::string CauseName(int32_t cause) { return Text(EnumTextFromId(cause, Enums::CauseOfDeath)); }
// A command's menu text without its access-key marks.
std::string CommandName(int32_t command) {
  // "&Heart" becomes "Heart" and "A&&B" becomes "A&B": at an '&' the index steps on and the
  // character after it is copied unread, even if it is another '&'. An '&' at the very end has
  // nothing to mark and is dropped.
  const std::string text = Text(GetCommandText(static_cast<uint32_t>(command)));
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // "&&" stands for one ampersand; a lone '&' marks the access key.
    if (text[i] == '&' && ++i == text.size()) break;
    out += text[i];
  }
  return out;
}
std::string MessageText(const char* key, const char* fallback) { return Text(GetDictionaryText("Messages", key), fallback); }
std::string TwinsText(CGlobal& data) {
  CCollection* twins = data.GetCollection(kTypeTwin);
  return Text(twins ? twins->GetPluralDisplayName() : nullptr, "Twins");
}
// The fallback is used as it stands for any count, both when the collection is missing and when
// its name is empty.
std::string CollectionName(CGlobal& data, int32_t type, int32_t count, const char* fallback) {
  CCollection* collection = data.GetCollection(type);
  if (!collection) return fallback;
  return Text(count == 1 ? collection->GetSingularDisplayName() : collection->GetPluralDisplayName(), fallback);
}
std::string EmotionalName(int32_t code) { return GetEmotionalLinkText(code); }
std::string EmotionalDescription(int32_t code) {
  const char* key = GetEmotionalLinkKey(code);
  return key ? Text(GetEnumerationTip("EmotionalLink", key)) : std::string();
}
std::string RelationName(int32_t code) { return Text(EnumTextFromId(code, Enums::FamilyRelation)); }
std::string Counted(int32_t count, const std::string& text) { return std::to_string(count) + " " + text; }

// --- 502, 503
void BuildSymbols(LegendBuilder& b, POINT c, bool all) {
  // The full version is 135 units wider on each side to make room for its extra samples. The short
  // frame runs from c.x - 310 to c.x + 310, and the family line from c.x - 260 to c.x + 260. The
  // parents stand 50 units inside the frame, which is exactly at the ends of that line.
  const int32_t a = all ? 1 : 0;
  const int32_t left = c.x - (310 + 135 * a), right = c.x + 310 + 135 * a, top = c.y - 100;
  b.Frame(left, top, right, c.y + 100, kTitleSymbols, false);
  const int32_t half = 260 + 135 * a;
  CFamily* family = b.Family(c.x, c.y, 1, c.x - half, c.x + half);
  b.Link(b.Person(left + 50, top + 60, kGenderMale), family, kRelationParent);
  b.Link(b.Person(right - 50, top + 60, kGenderFemale), family, kRelationParent);
  const int32_t y = top + 150;
  b.Child(family, left + 80, y, kGenderMale, kRelationBiological, Text(GenderTextOf(kGenderMale)));
  b.Child(family, left + 140, y, kGenderFemale, kRelationBiological, Text(GenderTextOf(kGenderFemale)));
  // g is the x of the last gender sample, left + 140 or, in the full version, left + 260. What
  // follows is placed relative to it, so both versions share the same code.
  int32_t g = left + 140;
  if (all) {
    b.Child(family, left + 200, y, kGenderUnknown, kRelationBiological, Text(GenderTextOf(kGenderUnknown)));
    b.Child(family, left + 260, y, kGenderPet, kRelationAdopted, Text(GenderTextOf(kGenderPet)));
    g = left + 260;
  }
  b.Child(family, g + 60, y, kGenderMale, kRelationAdopted, Text(PedigreeLinkTextOf(kRelationAdopted)));
  b.Child(family, g + 120, y, kGenderMale, kRelationFoster, Text(PedigreeLinkTextOf(kRelationFoster)));
  CIndividual* pregnancy =
      b.Child(family, g + 180, y, kGenderUnknown, kRelationBiological, MessageText("txtLegendPregnancy", "Pregnancy"));
  pregnancy->SetDisplayB(static_cast<uint8_t>(pregnancy->GetDisplayB() | kIndPregnancy));
  // h plays the same part for the samples after the losses. In the short version it is left + 380,
  // so the deceased sample stands at left + 440 and the twins around left + 515.
  int32_t h = g + 240;
  b.Child(family, h, y, kGenderMale, kRelationBiological, MessageText("txtLegendMiscarriage", "Miscarriage"))
      ->SetCauseOfDeath(kCauseMiscarriage);
  if (all) {
    h = g + 300;
    b.Child(family, h, y, kGenderMale, kRelationBiological, CauseName(kCauseAbortion))->SetCauseOfDeath(kCauseAbortion);
  }
  b.Child(family, h + 60, y, kGenderMale, kRelationBiological, DeathText())->SetDeceased(true);
  b.Twins(family, h + 135, y, kTwinFraternal, TwinsText(b.Data()));
  if (all) b.Twins(family, h + 233, y, kTwinIdentical, CommandName(825));
}

// --- 504
void BuildEmotional(LegendBuilder& b, POINT c) {
  b.Frame(c.x - 100, c.y - 60, c.x + 800, c.y + 360, kTitleEmotional, false);
  // Starts one column too far left because the loop steps before it draws. The given point is
  // therefore the middle of the first column's top label, not of the legend: the six columns run
  // from c.x to c.x + 700 and the rows go down from c.y.
  int32_t x = c.x - 140;
  for (const std::vector<int32_t>& column : kEmotionalCodes) {
    x += 140;
    int32_t y = c.y;
    for (int32_t code : column) {
      CIndividual* male = b.Person(x - 50, y + 15, kGenderMale);
      CIndividual* female = b.Person(x + 50, y + 15, kGenderFemale);
      b.Relationship(male, female, code);
      CLabel* label = b.Label(EmotionalName(code), EmotionalDescription(code));
      // The width is measured from the label's own text, so the text has to be in place before the
      // rectangle is set.
      label->SetRectCentredTop(x, y - 10, b.Width(*label) + 10, 20);
      y += 60;
    }
  }
}

// --- 505
void BuildFamilyRelations(LegendBuilder& b, POINT c, bool alternative) {
  if (alternative) b.Frame(c.x - 130, c.y - 85, c.x + 130, c.y + 225, kTitleFamilyRelations, false);
  else b.Frame(c.x - 130, c.y - 75, c.x + 970, c.y + 225, kTitleFamilyRelations, false);
  // As in the emotional legend, the first step brings x to c.x. The columns are 210 apart and each
  // family line is 160 long, which leaves 50 units between neighbouring couples.
  int32_t x = c.x - 210;
  for (const std::vector<int32_t>& column : alternative ? kFamilyCodesAlternative : kFamilyCodes) {
    x += 210;
    int32_t y = c.y;
    for (int32_t code : column) {
      CFamily* family = b.Family(x, y + 30, code, x - 80, x + 80);
      b.Link(b.Person(x - 80, y, kGenderMale), family, kRelationParent);
      b.Link(b.Person(x + 80, y, kGenderFemale), family, kRelationParent);
      b.Label(RelationName(code))->SetRectCentredTop(x, y + 35, code == 19 ? 180 : 160, 60);
      y += 50;
    }
  }
}

// --- 506, 507
template <size_t N>
void BuildConditions(LegendBuilder& b, POINT c, const int32_t (&commands)[N], uint32_t title) {
  // Rows are 30 apart, and after the loop y is one row below the last. For nine commands the last
  // person stands at c.y + 240 and the frame ends at c.y + 270.
  int32_t y = c.y;
  // The least right edge, so that short texts still give a frame 340 units wide, from c.x - 30 to
  // c.x + 310.
  int32_t widest = c.x + 300;
  for (int32_t command : commands) {
    b.Condition(b.Person(c.x, y, kGenderMale), command);
    CLabel* label = b.Label(CommandName(command),
                            Text(GetCommandStatusText(static_cast<uint32_t>(command))));
    label->SetRectLeftMiddle(c.x + 20, y, b.Width(*label) + 10, 30);
    widest = std::max(widest, label->GetRect().right);
    y += 30;
  }
  // The frame comes last because its right and bottom edges are known only after all labels have
  // been measured.
  b.Frame(c.x - 30, c.y - 80, widest + 10, y, title, false);
}

// --- 501
struct PageCounts {
  int32_t gender[4] = {0, 0, 0, 0};
  bool pregnancy = false, deceased = false, cause7 = false, cause8 = false, cause9 = false;
  int32_t relation[32] = {};
  // The last adopted and the last foster person found; their gender is used for the sample.
  CIndividual* adopted = nullptr;
  CIndividual* foster = nullptr;
  int32_t emotional[38] = {};
  CTwin* identical = nullptr;
  CTwin* otherTwin = nullptr;
  int32_t secrets = 0;
  int32_t symbols[2] = {0, 0};
  std::vector<CIndividual*> individuals;
};

void CountPage(CGlobal& data, int32_t page, PageCounts& n) {
  for (void* item : data.DrawnObjects()) {
    auto* object = static_cast<CDrawObject*>(item);
    if (!object || !object->IsOnPage(page)) continue;
    switch (object->GetTypeCode()) {
      case kTypeIndividual: {
        auto* person = static_cast<CIndividual*>(object);
        // Samples of earlier legends carry this mark; they must not turn up as persons in a new
        // count.
        if (person->GetPersonByte() & kPersonIsLabel) break;
        n.individuals.push_back(person);
        // The mask keeps the index within the four counters; the family relations below are masked
        // to 32 in the same way.
        ++n.gender[person->GetGender() & 3];
        if (person->GetDisplayB() & kIndPregnancy) n.pregnancy = true;
        if (person->IsDeceased()) n.deceased = true;
        const int32_t cause = person->GetCauseOfDeath();
        n.cause7 |= cause == kCauseAbortion;
        n.cause8 |= cause == kCauseMiscarriage;
        n.cause9 |= cause == kCauseStillbirth;
        break;
      }
      case kTypeFamily: ++n.relation[static_cast<CFamily*>(object)->GetRelationType() & 31]; break;
      case kTypePedigreeLink: {
        auto* link = static_cast<CPedigreeLink*>(object);
        // A link may lack an individual at this end; it then says nothing about adoption or foster
        // care and is passed over.
        auto* person = dynamic_cast<CIndividual*>(link->GetIndividual());
        if (!person) break;
        if (link->GetLinkType() == kRelationAdopted) n.adopted = person;
        if (link->GetLinkType() == kRelationFoster) n.foster = person;
        break;
      }
      case kTypeEmotionalRelationship: {
        const int32_t code = static_cast<CEmotionalRelationship*>(object)->GetLinkType();
        // Unlike the masked counters, a code outside the table is ignored rather than folded into
        // another one.
        if (code >= 0 && code < 38) ++n.emotional[code];
        break;
      }
      case kTypeTwin: {
        auto* twin = static_cast<CTwin*>(object);
        PtrArray links;
        twin->GetLinkList(links);
        // The twin sample shows exactly two children, so twin objects with another number of links
        // are not counted.
        if (links.GetCount() != 2) break;
        if (twin->GetTwinType() == kTwinIdentical) n.identical = twin;
        else n.otherTwin = twin;
        break;
      }
      case kTypeSecret: ++n.secrets; break;
      case kTypeSpecialSymbol: {
        const int32_t symbol = static_cast<CSpecialSymbol*>(object)->GetSymbol();
        if (symbol == 0 || symbol == 1) ++n.symbols[symbol];
        break;
      }
      default: break;
    }
  }
}

// Draws one family whose children are the symbols in use, around the origin; BuildPageLegend moves
// it later. The family line grows with the number of samples.
void BuildSampleFamily(LegendBuilder& b, const PageCounts& n) {
  if (n.individuals.empty()) return;
  // The samples first, so that the family is made only when one applies.
  struct Sample {
    int32_t gender, link, cause;
    std::string name;
    bool pregnancy, deceased;
  };
  std::vector<Sample> samples;
  const int32_t genders[4] = {kGenderMale, kGenderFemale, kGenderUnknown, kGenderPet};
  for (int32_t gender : genders)
    if (n.gender[gender]) samples.push_back({gender, gender == kGenderPet ? kRelationAdopted : kRelationBiological, 0,
                                             Text(GenderTextOf(gender)), false, false});
  if (n.adopted) samples.push_back({n.adopted->GetGender(), kRelationAdopted, 0, Text(PedigreeLinkTextOf(kRelationAdopted)), false, false});
  if (n.foster) samples.push_back({n.foster->GetGender(), kRelationFoster, 0, Text(PedigreeLinkTextOf(kRelationFoster)), false, false});
  if (n.pregnancy) samples.push_back({kGenderUnknown, kRelationBiological, 0, MessageText("txtLegendPregnancy", "Pregnancy"), true, false});
  if (n.cause8) samples.push_back({kGenderMale, kRelationBiological, kCauseMiscarriage, MessageText("txtLegendMiscarriage", "Miscarriage"), false, false});
  if (n.cause7) samples.push_back({kGenderMale, kRelationBiological, kCauseAbortion, CauseName(kCauseAbortion), false, false});
  if (n.cause9) samples.push_back({kGenderMale, kRelationBiological, kCauseStillbirth, MessageText("txtLegendStillbirth", "Stillbirth"), false, false});
  if (n.deceased) samples.push_back({kGenderMale, kRelationBiological, 0, DeathText(), false, true});
  // d is the right edge of the frame and d - 30 the end of the family line. Three samples give 30
  // + 3 * 60 = 210: children at 30, 90 and 150 on a line from 0 to 180. A pair of twins adds 90.
  int32_t d = 30 + 60 * static_cast<int32_t>(samples.size());
  if (n.otherTwin) d += 90;
  if (n.identical) d += 90;
  // At 30 there is neither a sample nor a pair of twins, so no family is made.
  if (d <= 30) return;
  CFamily* family = b.Family(0, -40, 1, 0, d - 30);
  int32_t x = 30;
  for (const Sample& s : samples) {
    CIndividual* child = b.Child(family, x, 0, s.gender, s.link, s.name);
    if (s.cause) child->SetCauseOfDeath(s.cause);
    if (s.pregnancy) child->SetDisplayB(static_cast<uint8_t>(child->GetDisplayB() | kIndPregnancy));
    if (s.deceased) child->SetDeceased(true);
    x += 60;
  }
  if (n.otherTwin) {
    // x is now the next free place. After three samples it is 210, so the pair is centred on 225
    // with its children at 195 and 255, inside the line that then ends at 270.
    b.Twins(family, x + 15, 0, kTwinFraternal, TwinsText(b.Data()));
    x += 90;
  }
  if (n.identical) {
    b.Twins(family, x + 15, 0, kTwinIdentical, CommandName(825));
    x += 90;
  }
  b.Link(b.Person(0, -80, kGenderMale), family, kRelationParent);
  b.Link(b.Person(d - 30, -80, kGenderFemale), family, kRelationParent);
  b.Frame(-30, d - 30 >= 250 ? -120 : -130, d, 50, kTitleSymbols, false);
}

// The next row's y of each section; 130 for an empty one.
struct Sections {
  int32_t relationsNext = 130;
  int32_t emotionalNext = 130;
};

// Draws two columns side by side, family relations on the left and emotional relationships on the
// right, both starting at y = 130. Codes that the page does not use take no row. The two next rows
// are returned separately because the columns can differ in length.
Sections BuildRelationSections(LegendBuilder& b, const PageCounts& n) {
  Sections s;
  int32_t y = 130;
  int32_t widest = 0;
  bool any = false;
  for (int32_t code = 0; code < 32; ++code) {
    if (!n.relation[code]) continue;
    any = true;
    b.Family(-10, y, code, -10, 40);
    CLabel* label = b.Label("");
    // MakeCountLabel's result is used as the label's right edge; the widest one sets the frame.
    widest = std::max(widest, label->MakeCountLabel(b.Device(), 50, y, 20, RelationName(code).c_str(), n.relation[code]));
    y += 20;
  }
  s.relationsNext = y;
  int32_t x = -10;
  if (any) {
    CLabel* frame = b.Frame(-30, 70, widest + 10, y, kTitleFamilyRelations, true);
    // Read back from the frame rather than computed from widest, since a bound frame may have
    // grown to fit its title. Without family relations the emotional column moves to the left
    // edge.
    x = frame->GetRect().right + 40;
  }
  y = 130;
  bool anyEmotional = false;
  for (int32_t code = 0; code < 38; ++code) {
    if (!n.emotional[code]) continue;
    anyEmotional = true;
    CIndividual* male = b.Person(x, y, kGenderMale);
    CIndividual* female = b.Person(x + 50, y, kGenderFemale);
    b.Relationship(male, female, code);
    CLabel* label = b.Label(Counted(n.emotional[code], EmotionalName(code)), EmotionalDescription(code));
    label->SetRectLeftMiddle(x + 60, y, b.Width(*label) + 10, 20);
    y += 20;
  }
  s.emotionalNext = y;
  if (anyEmotional) b.Frame(x - 20, 70, x + 200, y, kTitleEmotional, true);
  return s;
}

// Takes the y of its first row and returns the y for what comes below. With one symbol kind and
// secrets from y = 200, the rows are at 200 and 230, the frame runs from 180 to 250, and 290 is
// returned. With nothing to show, y comes back unchanged.
int32_t BuildSymbolSection(LegendBuilder& b, const PageCounts& n, int32_t y) {
  const int32_t first = y;
  bool any = false;
  for (int32_t symbol = 0; symbol < 2; ++symbol) {
    if (!n.symbols[symbol]) continue;
    any = true;
    auto* sample = new CSpecialSymbol(symbol);
    sample->SetOwnerDocument(&b.Data());
    sample->MoveBy(20 - sample->GetX(), y - sample->GetY());
    b.Objects().Add(sample);
    b.Label("")->MakeCountLabel(b.Device(), 50, y, 30, Text(SpecialSymbolTextOf(symbol)).c_str(), n.symbols[symbol]);
    y += 30;
  }
  if (n.secrets) {
    any = true;
    auto* secret = new CSecret;
    secret->SetOwnerDocument(&b.Data());
    secret->MoveBy(20 - secret->GetX(), y - secret->GetY());
    b.Objects().Add(secret);
    b.Label("")->MakeCountLabel(b.Device(), 50, y, 30,
                                CollectionName(b.Data(), kTypeSecret, n.secrets, "Secrets").c_str(), n.secrets);
    y += 30;
  }
  if (!any) return y;
  b.Frame(-30, first - 20, 220, y - 10, 0, false);
  return y + 30;
}

// Persons that share one colouring. count covers all of them, while members stops at
// kLegendGroupListLimit, so the two can differ.
struct ColourGroup {
  ColorSummary signature;
  int32_t count = 0;
  std::vector<CIndividual*> members;  // the first ones, in page order
};

using SignatureKey = std::array<uint32_t, kObjectColorCount + 1>;

SignatureKey KeyOf(const ColorSummary& summary) {
  SignatureKey key{};
  for (int i = 0; i < kObjectColorCount; ++i) key[static_cast<size_t>(i)] = summary.values[static_cast<size_t>(i)];
  key[kObjectColorCount] = summary.word;
  return key;
}

std::string MemberLine(CIndividual& person) {
  const char* id = person.GetId();
  const std::string where = id && *id ? std::string(id)
                                      : std::to_string(person.GetX()) + ", " + std::to_string(-int64_t{person.GetY()});
  // A person without an ID is located by coordinates, with y negated so that up counts as
  // positive: y = -40 is written as 40. The value is widened before the negation because the
  // lowest 32-bit number has no positive counterpart.
  return person.GetFullName() + " (" + where + ")\n";
}

void BuildColourGroups(LegendBuilder& b, const PageCounts& n, int32_t y, int32_t emotionalNext) {
  CGlobal& data = b.Data();
  std::map<SignatureKey, size_t> index;
  std::vector<ColourGroup> groups;
  for (CIndividual* person : n.individuals) {
    ColorSummary summary;
    GetColorSummary(*person, data.Colors(), summary);
    // The map only finds a group; the vector keeps the groups in the order in which the page first
    // shows them. For a new key the stored index is the vector's present size, which is where the
    // next line puts the group. For a known key emplace changes nothing and yields the old index.
    auto [at, fresh] = index.emplace(KeyOf(summary), groups.size());
    if (fresh) groups.push_back({summary, 0, {}});
    ColourGroup& group = groups[at->second];
    ++group.count;
    if (static_cast<int32_t>(group.members.size()) < kLegendGroupListLimit) group.members.push_back(person);
  }
  const int32_t start = y;
  // The first pass draws the plain groups as a framed column at x = 0 with rows of 30, the second
  // the remaining groups at x = 300 with rows of 60 and no common frame.
  for (int pass = 0; pass < 2; ++pass) {
    const int32_t x = pass == 0 ? 0 : 300;
    // The right column must also clear the emotional section above it. BuildPageLegend already
    // passes a y that leaves this distance, so from there both columns start on the same row.
    int32_t row = pass == 0 ? start : std::max(start, emotionalNext + 50);
    const int32_t first = row;
    bool any = false;
    for (ColourGroup& group : groups) {
      // Plain means that colour values 0 and 12 are both zero; either one sends the group to the
      // right column.
      const bool plain = group.signature.values[0] == 0 && group.signature.values[12] == 0;
      if (plain != (pass == 0)) continue;
      any = true;
      // Looks at the listed members only, not at the whole group when that exceeds the limit. One
      // listed member who is not male is enough for a female sample.
      bool allMale = true;
      for (CIndividual* member : group.members) allMale = allMale && member->GetGender() == kGenderMale;
      CIndividual* sample = b.Person(x, row, allMale ? kGenderMale : kGenderFemale);
      SetColorSummary(*sample, group.signature);
      // The text is worked out from the sample, so the group's colours must be on it first.
      // Without a condition, the label just counts individuals.
      std::string condition = GetConditionText(*sample);
      if (condition.empty()) condition = CollectionName(data, kTypeIndividual, group.count, "Individuals");
      std::string members = "The following " + std::to_string(group.count) + " " +
                            CollectionName(data, kTypeIndividual, group.count, "Individuals") + " share those colors:\n";
      // The members are listed backwards, the last one kept coming first.
      for (auto it = group.members.rbegin(); it != group.members.rend(); ++it) members += MemberLine(**it);
      CLabel* label = b.Label(Counted(group.count, condition), members);
      label->SetRectLeftMiddle(x + (pass == 0 ? 20 : 30), row, 220, 30);
      if (IsUniformQuadrantFill(*sample, data.Colors())) label->StyleWithBorder();
      row += pass == 0 ? 30 : 60;
    }
    if (pass == 0 && any) b.Frame(-30, first - 30, 250, row - 5, 0, false);
  }
}

}  // namespace

// The middle of the rectangle around all boxes, family lines and other nodes. Links are not looked
// at, and a list without anything that counts gives 0, 0.
POINT LegendCentre(const PtrArray& objects) {
  RECT r{0, 0, 0, 0};
  bool any = false;
  auto unite = [&](const RECT& add) {
    // The first rectangle replaces the initial one; otherwise the origin would be drawn into every
    // result.
    if (!any) r = add;
    r.left = std::min(r.left, add.left), r.top = std::min(r.top, add.top);
    r.right = std::max(r.right, add.right), r.bottom = std::max(r.bottom, add.bottom);
    any = true;
  };
  for (void* item : objects) {
    auto* object = static_cast<CDrawObject*>(item);
    if (auto* box = dynamic_cast<CBoxObject*>(object)) unite(box->GetRect());
    else if (auto* family = dynamic_cast<CFamily*>(object))
      unite({family->GetLeftEnd(), family->GetY(), family->GetRightEnd(), family->GetY()});
    else if (auto* node = dynamic_cast<CNodeObject*>(object)) unite({node->GetX(), node->GetY(), node->GetX(), node->GetY()});
  }
  // The edges are added in 64 bits, since the sum of two large coordinates can exceed 32.
  return {static_cast<int32_t>((int64_t{r.left} + r.right) / 2), static_cast<int32_t>((int64_t{r.top} + r.bottom) / 2)};
}

namespace {

// The sections are built around the origin from top to bottom, each starting where the ones above
// it end, and only then moved to the requested centre. On a page with nothing to explain the list
// stays empty, and AddLegend reports failure.
void BuildPageLegend(LegendBuilder& b, const LegendRequest& request) {
  PageCounts n;
  CountPage(b.Data(), request.page, n);
  BuildSampleFamily(b, n);
  const Sections sections = BuildRelationSections(b, n);
  int32_t y = BuildSymbolSection(b, n, std::max(sections.relationsNext, sections.emotionalNext) + 40);
  BuildColourGroups(b, n, y + 10, sections.emotionalNext);
  if (b.Objects().IsEmpty()) return;
  // The whole legend onto the view's centre, on the grid.
  const POINT centre = LegendCentre(b.Objects());
  // The legend moves by a multiple of five, so objects on the grid stay on it. With a legend
  // centre of 123 and a requested one of 402, the shift is Snap5(402 - 125) = 275.
  OffsetObjects(b.Objects(), Snap5(request.centre.x - Snap5(centre.x)), Snap5(request.centre.y - Snap5(centre.y)));
}

// What an object covers on its page, for finding room: a box its
// rectangle, a family its line, another node its symbol with its name
// below; drawn bounds where they are known. Links lie between what they
// join and take no room of their own.
bool FootprintOf(CDrawObject& object, RECT& out) {
  if (dynamic_cast<CLinkObject*>(&object)) return false;
  if (auto* box = dynamic_cast<CBoxObject*>(&object)) {
    out = box->GetRect();
  } else if (auto* family = dynamic_cast<CFamily*>(&object)) {
    // The ends are ordered first because the left end may lie to the right of the other. The 10
    // units above and below give the flat line an area that can overlap something.
    out = {std::min(family->GetLeftEnd(), family->GetRightEnd()), family->GetY() - 10,
           std::max(family->GetLeftEnd(), family->GetRightEnd()), family->GetY() + 10};
  } else if (auto* node = dynamic_cast<CNodeObject*>(&object)) {
    out = {node->GetX() - 30, node->GetY() - 30, node->GetX() + 30, node->GetY() + 45};
  } else {
    return false;
  }
  // Drawn bounds can only enlarge the estimate. Empty ones, as an object may have before its
  // layout, are ignored.
  const RECT& drawn = object.GetBounds();
  if (drawn.right > drawn.left && drawn.bottom > drawn.top) {
    out.left = std::min(out.left, drawn.left), out.top = std::min(out.top, drawn.top);
    out.right = std::max(out.right, drawn.right), out.bottom = std::max(out.bottom, drawn.bottom);
  }
  return true;
}

// Rectangles that merely share an edge do not meet.
bool Meets(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// A new legend goes where nothing of the page lies under it: at the view's
// centre when that is free, else at the free place nearest to it (on the
// grid), else beside everything the page holds. Never on top of another
// legend, which would paint over it.
void MoveIntoFreeSpace(LegendBuilder& b, const LegendRequest& request) {
  // The new objects laid out as they will be drawn: their names and texts
  // take room too.
  {
    // FootprintOf below reads the drawn bounds, so the layout has to be brought up to date before
    // the legend is measured.
    CDrawContext dc;
    dc.Init(DrawDocument{}, &b.Device(), nullptr);
    for (void* item : b.Objects()) {
      auto* object = static_cast<CDrawObject*>(item);
      object->InvalidateGeometry();
      object->UpdateLayout(dc);
    }
  }
  RECT legend{0, 0, 0, 0};
  bool anyOwn = false;
  for (void* item : b.Objects()) {
    RECT r;
    if (!FootprintOf(*static_cast<CDrawObject*>(item), r)) continue;
    if (!anyOwn) legend = r;
    legend.left = std::min(legend.left, r.left), legend.top = std::min(legend.top, r.top);
    legend.right = std::max(legend.right, r.right), legend.bottom = std::max(legend.bottom, r.bottom);
    anyOwn = true;
  }
  if (!anyOwn) return;
  constexpr int32_t kGap = 20;
  // The margin is added to the legend alone, which is enough to keep 20 units between it and its
  // neighbours.
  legend = {legend.left - kGap, legend.top - kGap, legend.right + kGap, legend.bottom + kGap};
  const int32_t page = request.view ? request.view->GetCurrentPage() : request.page;
  std::vector<RECT> taken;
  // Starts with the legend's own rectangle, so that the fallback place lies to the right of that
  // as well.
  RECT all = legend;
  for (void* item : b.Data().DrawnObjects()) {
    auto* object = static_cast<CDrawObject*>(item);
    RECT r;
    if (!object || !object->IsOnPage(page) || !FootprintOf(*object, r)) continue;
    taken.push_back(r);
    all.left = std::min(all.left, r.left), all.top = std::min(all.top, r.top);
    all.right = std::max(all.right, r.right), all.bottom = std::max(all.bottom, r.bottom);
  }
  // Tests the legend, margin included, shifted by dx, dy against every occupied rectangle.
  auto freeAt = [&](int64_t dx, int64_t dy) {
    const RECT moved{static_cast<int32_t>(legend.left + dx), static_cast<int32_t>(legend.top + dy),
                     static_cast<int32_t>(legend.right + dx), static_cast<int32_t>(legend.bottom + dy)};
    for (const RECT& r : taken)
      if (Meets(moved, r)) return false;
    return true;
  };
  if (freeAt(0, 0)) return;
  // Places on the grid around the centre, nearest first.
  const int64_t width = int64_t{legend.right} - legend.left, height = int64_t{legend.bottom} - legend.top;
  // A quarter of the shorter side, cut down to a multiple of five and at least 50. A legend of 940
  // by 460 gives 460 / 4 = 115, so the search reaches 40 * 115 = 4600 units each way. Small steps
  // would find closer places but cover less ground.
  const int64_t step = std::max<int64_t>(50, std::min(width, height) / 4 / 5 * 5);
  constexpr int64_t kRings = 40;
  std::vector<std::pair<int64_t, int64_t>> places;
  for (int64_t i = -kRings; i <= kRings; ++i)
    for (int64_t j = -kRings; j <= kRings; ++j) places.emplace_back(i * step, j * step);
  // Squared distances are enough for the order. The stable sort keeps equally distant places in
  // the order they were made, so the left one is tried first, then the one above, below and right.
  std::stable_sort(places.begin(), places.end(), [](const auto& a, const auto& b) {
    return a.first * a.first + a.second * a.second < b.first * b.first + b.second * b.second;
  });
  int64_t dx = 0, dy = 0;
  bool found = false;
  for (const auto& [x, y] : places) {
    if (!freeAt(x, y)) continue;
    dx = x, dy = y, found = true;
    break;
  }
  if (!found) {
    // Right of everything, at the same height.
    dx = int64_t{all.right} - legend.left;
  }
  // A shift that would bring an edge beyond half the 32-bit range is not made, and the legend
  // stays where it was built. This also keeps the casts below within range.
  if (int64_t{legend.left} + dx < INT32_MIN / 2 || int64_t{legend.right} + dx > INT32_MAX / 2 ||
      int64_t{legend.top} + dy < INT32_MIN / 2 || int64_t{legend.bottom} + dy > INT32_MAX / 2)
    return;
  // Places from the search are multiples of five already. The fallback may be rounded back by up
  // to two units, which the margin of 20 absorbs.
  OffsetObjects(b.Objects(), Snap5(static_cast<int32_t>(dx)), Snap5(static_cast<int32_t>(dy)));
}

}  // namespace

// Returns true with the new objects in added, or false with added empty when the request is
// incomplete, the command is not a legend command or there is nothing to show.
bool AddLegend(const LegendRequest& request, int32_t command, PtrArray& added) {
  added.RemoveAll();
  if (!request.data || !request.measure || command < kCommandLegendFirst || command > kCommandLegendLast) return false;
  LegendBuilder b(request);
  const POINT c = request.centre;
  switch (command) {
    case 501: BuildPageLegend(b, request); break;
    case 502: BuildSymbols(b, c, false); break;
    case 503: BuildSymbols(b, c, true); break;
    case 504: BuildEmotional(b, c); break;
    case 505: BuildFamilyRelations(b, c, request.alternativeRelations); break;
    case 506: BuildConditions(b, c, kAddictionCommands, kTitleAddictions); break;
    // The range check above has already refused foreign commands, so this takes the legend command
    // that has no case of its own.
    default: BuildConditions(b, c, kMedicalCommands, kTitleMedical); break;
  }
  if (b.Objects().IsEmpty()) return false;
  // Must come before Commit: the search should see the page without the new legend, and the move
  // then needs no undo entry of its own.
  MoveIntoFreeSpace(b, request);
  b.Commit(command);
  added.Copy(b.Objects());
  return true;
}
