// Custom tags and tag groups of a document's collections: properties the
// built-in schema does not know, numbered after the collection's built-in
// rows, and the groups that show them together.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "document/catalogue/AutomationNames.h"
#include "document/catalogue/PropertyCatalogue.h"
#include "document/values/PropertyValue.h"
#include "foundation/services/Guid.h"
#include "foundation/services/Messages.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"

namespace {

// Caps only the count CreateDefaultTagGroup reports; the list of groups itself may grow longer.
constexpr int32_t kMaxReportedGroups = 30;
constexpr int kPlaceholderTags = 5;

// A UTF-8 text as PackedText: plain when ASCII, else behind the UTF-8 marker.
void AssignUtf8AsPacked(TextBuffer& buffer, const char* utf8) {
  bool ascii = true;
  for (const char* p = utf8; *p; ++p) ascii = ascii && static_cast<unsigned char>(*p) < 0x80;
  buffer.Clear();
  // An empty text leaves the buffer empty, without a marker byte, so a length of 0 still means "no
  // text" to the callers.
  if (!*utf8) return;
  if (!ascii) buffer.AppendByte(static_cast<char>(0xFE));
  else if (static_cast<unsigned char>(*utf8) > 252) buffer.AppendByte(static_cast<char>(0xFD));
  buffer.AppendString(utf8);
}


}  // namespace

// Custom ids run from m_bound upwards without gaps: with m_bound 500 and three tags the valid ids
// are 500 to 502. Built-in ids and ids past the end give null, which the other methods rely on to
// reject them.
CPropertyDef* CCollection::GetCustomTag(int32_t id) const noexcept {
  const int32_t index = id - m_bound;
  if (index < 0 || index >= static_cast<int32_t>(m_custom.size())) return nullptr;
  return m_custom[static_cast<size_t>(index)].get();
}

CPropertyDef* CCollection::AddCustomTag(const char* name) {
  if (!name) name = "";
  // The id is the next free position in m_byId. It equals m_bound plus the index in m_custom only
  // while both lists grow and shrink together, so a tag must not be added to one of them alone.
  const auto id = static_cast<uint32_t>(m_byId.size());
  auto owned = std::make_unique<CPropertyDef>(std::string(name), id, kCustomTagType);
  CPropertyDef* definition = owned.get();
  definition->m_displayName = definition->m_name;
  // The vector owns the definition through a pointer, so the raw pointer kept in m_byId and
  // returned to the caller stays valid when the vector grows. It ends with the tag's removal.
  m_custom.push_back(std::move(owned));
  m_byId.push_back(definition);
  LinkName(m_customNames, definition);
  m_nameMap.reset();
  return definition;
}

// Repeated errors for one GEDCOM tag share a single custom tag, found by its full name. A null tag
// gives the bare prefix as the name.
CPropertyDef* CCollection::GetOrAddGedcomErrorTag(const char* tag) {
  const std::string name = std::string("_GEDCOM_ERROR.") + (tag ? tag : "");
  if (CPropertyDef* existing = LookupName(m_customNames, name.c_str())) return existing;
  return AddCustomTag(name.c_str());
}

// Returns 0 when the name is free, else the number that was appended. Numbers are tried on the
// original name: with "Note" and "Note1" taken, the name becomes "Note2" and the result is 2.
int32_t CCollection::MakeUniqueName(std::string& name) const {
  if (!FindDefinitionByName(name.c_str())) return 0;
  for (int32_t n = 1;; ++n) {
    std::string candidate = name + std::to_string(n);
    if (!FindDefinitionByName(candidate.c_str())) {
      name = std::move(candidate);
      return n;
    }
  }
}

bool CCollection::RenameCustomTag(int32_t id, const char* name) {
  CPropertyDef* definition = GetCustomTag(id);
  if (!definition || !name) return false;
  // Must be read before m_name changes: a display name equal to the old name counts as not set
  // separately and follows the rename.
  const bool displayFollows = definition->m_displayName == definition->m_name;
  // The table is keyed by name, so the old key has to go while the definition still carries it.
  m_customNames.RemoveKey(definition->GetName());
  definition->m_name = name;
  LinkName(m_customNames, definition);
  definition->m_idWord |= kIdOwnsName;
  if (displayFollows) {
    definition->m_displayName = definition->m_name;
    definition->m_idWord &= ~kIdOwnsDisplayName;
  }
  // Renaming also makes a hidden tag visible, which is how a placeholder turns into a tag in use.
  definition->m_idWord &= ~kIdHidden;
  m_flags |= kCollectionTextsEdited;
  m_nameMap.reset();
  return true;
}

bool CCollection::SetCustomTagDisplayName(int32_t id, const char* utf8) {
  CPropertyDef* definition = GetCustomTag(id);
  if (!definition || !utf8) return false;
  definition->m_displayName = utf8;
  definition->m_idWord |= kIdOwnsDisplayName;
  m_flags |= kCollectionTextsEdited;
  return true;
}

bool CCollection::SetCustomTagDisplayName(int32_t id, const char16_t* text) {
  return text && SetCustomTagDisplayName(id, U16ToUtf8(text).c_str());
}

// An unchanged description answers false and leaves the collection unmarked, whereas setting a
// display name marks it as edited even if the text is the same.
bool CCollection::SetCustomTagDescription(CPropertyDef& definition, const char* utf8) {
  if (!definition.IsCustom() || !utf8 || definition.m_description == utf8) return false;
  definition.m_description = utf8;
  definition.m_idWord |= kIdOwnsDescription;
  m_flags |= kCollectionTextsEdited;
  return true;
}

bool CCollection::SetCustomTagDescription(int32_t id, const char16_t* text) {
  CPropertyDef* definition = GetCustomTag(id);
  return definition && text && SetCustomTagDescription(*definition, U16ToUtf8(text).c_str());
}

void CCollection::SetCustomTagHidden(int32_t id, bool hidden) {
  if (CPropertyDef* definition = GetCustomTag(id)) {
    if (hidden) definition->m_idWord |= kIdHidden;
    else definition->m_idWord &= ~kIdHidden;
  }
}

// Takes a tag's id out of the groups and closes the gap it leaves in the numbering. Removing 501
// turns the ids 500, 501, 503 into 500, 502, in step with RenumberCustomTagsFrom.
void CCollection::DropGroupId(int32_t id) {
  for (auto group = m_groups.begin(); group != m_groups.end();) {
    std::vector<int32_t>& ids = (*group)->ids;
    const size_t before = ids.size();
    ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
    for (int32_t& other : ids)
      if (other > id) --other;
    // Only a group that lost its last id here is erased; one that was empty before is kept.
    if (ids.empty() && before != 0) group = m_groups.erase(group);
    else ++group;
  }
}

// Rebuilds the custom part of m_byId from m_custom and gives the tags from `index` on their new
// ids. Tags before `index` keep theirs but are still entered again, because the resize cut them
// off.
void CCollection::RenumberCustomTagsFrom(int32_t index) {
  m_byId.resize(static_cast<size_t>(m_bound));
  for (size_t i = 0; i < m_custom.size(); ++i) {
    // Only the id bits are replaced below; the hidden and ownership marks share the same word and
    // must survive.
    CPropertyDef* definition = m_custom[i].get();
    if (static_cast<int32_t>(i) >= index)
      definition->m_idWord = (definition->m_idWord & ~kIdMask) | static_cast<uint32_t>(m_bound + static_cast<int32_t>(i));
    m_byId.push_back(definition);
  }
}

// Later tags move down by one id, so ids and pointers a caller kept from before the call may no
// longer fit.
bool CCollection::RemoveCustomTag(int32_t id) {
  CPropertyDef* definition = GetCustomTag(id);
  if (!definition) return false;
  DropGroupId(id);
  // The name belongs to the definition, so the key is removed before the erase below destroys it.
  m_customNames.RemoveKey(definition->GetName());
  const int32_t index = id - m_bound;
  m_custom.erase(m_custom.begin() + index);
  RenumberCustomTagsFrom(index);
  m_nameMap.reset();
  return true;
}

void CCollection::ClearCustomTags() {
  m_flags &= ~kCollectionTextsEdited;
  m_custom.clear();
  // The max keeps a negative bound from turning into a huge size. Groups are not touched here and
  // may still hold ids of the tags just removed.
  m_byId.resize(static_cast<size_t>(std::max(m_bound, 0)));
  m_customNames.RemoveAll();
  m_nameMap.reset();
}

void CCollection::ListCustomTags(PtrArray& out) const {
  for (const auto& tag : m_custom) out.Add(tag.get());
}

void CCollection::ListVisibleCustomTags(PtrArray& out) const {
  for (const auto& tag : m_custom)
    if (!(tag->m_idWord & kIdHidden)) out.Add(tag.get());
}

int32_t CCollection::CountVisibleCustomTags() const {
  int32_t n = 0;
  for (const auto& tag : m_custom)
    if (!(tag->m_idWord & kIdHidden)) ++n;
  return n;
}

// Type 112 lists the visible tags themselves; any other type lists the groups.
void CCollection::ListItems(PtrArray& out, int32_t collectionType) const {
  if (collectionType == 112) {
    ListVisibleCustomTags(out);
    return;
  }
  if (!HasVisibleCustomTags()) return;
  for (const auto& group : m_groups) out.Add(group.get());
}

TagGroup* CCollection::GetTagGroup(int32_t index) const noexcept {
  if (index < 0 || index >= static_cast<int32_t>(m_groups.size())) return nullptr;
  return m_groups[static_cast<size_t>(index)].get();
}

// The reference points to a separately allocated group, so it stays valid when more groups are
// added, until this one is removed.
TagGroup& CCollection::AddTagGroup() {
  m_groups.push_back(std::make_unique<TagGroup>());
  return *m_groups.back();
}

bool CCollection::RemoveTagGroup(int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(m_groups.size())) return false;
  m_groups.erase(m_groups.begin() + index);
  return true;
}

// `to` is the position the group has afterwards, counted with the group already taken out. Moving
// 0 to 2 in A B C D gives B C D first, then B C A D.
bool CCollection::MoveTagGroup(int32_t from, int32_t to) {
  const auto count = static_cast<int32_t>(m_groups.size());
  if (from < 0 || from >= count || to < 0 || to >= count) return false;
  auto moving = std::move(m_groups[static_cast<size_t>(from)]);
  m_groups.erase(m_groups.begin() + from);
  m_groups.insert(m_groups.begin() + to, std::move(moving));
  return true;
}

void CCollection::DropEmptyTagGroups() {
  m_groups.erase(std::remove_if(m_groups.begin(), m_groups.end(), [](const auto& group) { return group->IsEmpty(); }),
                 m_groups.end());
}

// Returns the number of groups, at most kMaxReportedGroups, when there are some already: 42 groups
// report 30. Otherwise it builds one group and returns 1.
int32_t CCollection::CreateDefaultTagGroup() {
  if (!m_groups.empty()) return std::min(static_cast<int32_t>(m_groups.size()), kMaxReportedGroups);
  m_flags |= kCollectionDefaultGroup;
  // A group needs ids to show, so a collection without tags first gets hidden placeholders
  // custom_tag1 to custom_tag5.
  if (m_custom.empty()) {
    for (int i = 1; i <= kPlaceholderTags; ++i) {
      const std::string name = "custom_tag" + std::to_string(i);
      AddCustomTag(name.c_str())->m_idWord |= kIdHidden;
    }
  }
  TagGroup& group = AddTagGroup();
  const char* name = GetDialogCaptionByKey("CustomTags");
  const char* description = GetDialogText(1556, "txtDescription");
  AssignUtf8AsPacked(group.name, name ? name : "CustomTags");
  AssignUtf8AsPacked(group.description, description ? description : "");
  // Hidden tags join the group too; GetTagGroupProperty leaves them out when it lists the names.
  for (const auto& tag : m_custom) group.ids.push_back(tag->GetId());
  return 1;
}

void CCollection::ClearDefaultGroupMark() {
  m_flags &= ~kCollectionDefaultGroup;
  // If every tag is hidden, the first one is shown. After a default group built on placeholders,
  // that makes custom_tag1 visible and leaves the other four hidden.
  if (!m_custom.empty() && CountVisibleCustomTags() == 0) m_custom.front()->m_idWord &= ~kIdHidden;
}

// Matches the other collection's tags by name, adds the missing ones, and moves the objects'
// values to the ids the tags have here. `objects` is used up: entries of this collection's type
// are taken out of the list, while others stay for their own collections.
void CCollection::MergeCustomTagsFrom(const CCollection& other, PtrArray& objects) {
  const bool hadTags = !m_custom.empty();
  bool remapped = false;
  bool added = false;
  // Indexed by the tag's position in `other`. If that has A, B at 500, 501 and this one has only B
  // at 500, A is added as 501 and newIds becomes 501, 500.
  std::vector<int32_t> newIds(other.m_custom.size());
  for (size_t i = 0; i < other.m_custom.size(); ++i) {
    const CPropertyDef& theirs = *other.m_custom[i];
    CPropertyDef* mine = LookupName(m_customNames, theirs.GetName());
    if (!mine) {
      mine = AddCustomTag(theirs.GetName());
      mine->m_type = theirs.m_type;
      mine->m_displayName = theirs.m_displayName;
      mine->m_description = theirs.m_description;
      // Keeps the id just assigned here and takes the marks, such as hidden, from the other tag.
      mine->m_idWord = (mine->m_idWord & kIdMask) | (theirs.m_idWord & ~kIdMask);
      if (mine->m_idWord & (kIdOwnsName | kIdOwnsDisplayName | kIdOwnsDescription)) m_flags |= kCollectionTextsEdited;
      added = true;
    }
    newIds[i] = mine->GetId();
    if (newIds[i] != theirs.GetId()) remapped = true;
  }
  if (remapped && hadTags) {
    // Every value is read before any is written: the old and the new ids
    // may overlap.
    for (int32_t k = 0; k < objects.GetCount(); ++k) {
      auto* object = static_cast<IRuntimeObject*>(objects.GetAt(k));
      if (!object || object->GetTypeCode() != m_typeId) continue;
      // One slot per tag of `other`, left empty where the id did not change or the read failed.
      // With newIds 501, 500 both values are held here before either is written, so the swap loses
      // none.
      std::vector<PropertyText> values(newIds.size());
      for (size_t i = 0; i < newIds.size(); ++i) {
        const int32_t oldId = other.m_bound + static_cast<int32_t>(i);
        if (oldId == newIds[i]) continue;
        PropertyValue value;
        if (object->GetProperty(oldId, value, kPropFlagStorage) == kPropOk) values[i] = value.ToText(kPropFlagStorage);
      }
      for (size_t i = 0; i < newIds.size(); ++i) {
        const int32_t oldId = other.m_bound + static_cast<int32_t>(i);
        if (oldId == newIds[i] || values[i].IsEmpty()) continue;
        PropertyValue empty;
        empty.SetText("");
        // An old id that is itself the target of another tag gets its value there.
        if (std::find(newIds.begin(), newIds.end(), oldId) == newIds.end()) object->SetProperty(oldId, empty, 0);
      }
      for (size_t i = 0; i < newIds.size(); ++i) {
        if (values[i].IsEmpty()) continue;
        PropertyValue value;
        value.SetText(values[i].Get());
        object->SetProperty(newIds[i], value, 0);
      }
    }
  }
  // The objects of this kind are done with.
  for (int32_t k = objects.GetCount() - 1; k >= 0; --k) {
    auto* object = static_cast<IRuntimeObject*>(objects.GetAt(k));
    // The loop runs from the end because each removal shifts the entries behind it.
    if (object && object->GetTypeCode() == m_typeId) objects.RemoveAt(k);
  }
  // When every tag was already here under the same id, the other's groups are not copied.
  if (remapped || added) {
    for (const auto& group : other.m_groups) {
      auto copy = std::make_unique<TagGroup>(*group);
      if (remapped) {
        for (int32_t& id : copy->ids) {
          const int32_t index = id - other.m_bound;
          // Ids outside the other collection's custom range stay as they are.
          if (index >= 0 && index < static_cast<int32_t>(newIds.size())) id = newIds[static_cast<size_t>(index)];
        }
      }
      m_groups.push_back(std::move(copy));
    }
  }
}

namespace {

void SetPooledUtf8(PropertyValue& value, const char* utf8) {
  TextBuffer packed;
  AssignUtf8AsPacked(packed, utf8 ? utf8 : "");
  value.SetPooledText(packed.GetLength() ? packed.CStr() : "");
}

std::string NewZqId() {
  char hex[kGuidHexSize] = {};
  // Anything but a full-length GUID gives an empty string, never a partial id.
  return NewGuidHex(hex) == kGuidHexLength ? std::string(hex, kGuidHexLength) : std::string();
}

}  // namespace

const char* CPropertyDef::GetOrCreateZqId() {
  // An empty id counts as not made yet, so a failed attempt is repeated on the next call. The
  // returned pointer refers to the member and lives no longer than the definition.
  if (m_zqId.empty()) m_zqId = NewZqId();
  return m_zqId.c_str();
}

uint32_t CCollection::GetTagProperty(CPropertyDef& tag, int32_t id, PropertyValue& value, uint32_t flags) {
  switch (id) {
    case 30: SetPooledUtf8(value, tag.GetName()); return kPropOk;
    case 31:
      // The id is handed out, and made if needed, only when the flag is set. Without it `value` is
      // left as passed in, although the result is still kPropOk.
      if (flags & kPropFlagCreateZqId) value.SetPooledText(std::string_view(tag.GetOrCreateZqId()));
      return kPropOk;
    case 32: SetPooledUtf8(value, tag.GetDisplayName()); return kPropOk;
    case 33: SetPooledUtf8(value, tag.GetDescription()); return kPropOk;
    default: return kPropNotHandled;
  }
}

uint32_t CCollection::GetTagGroupProperty(TagGroup& group, int32_t id, PropertyValue& value, uint32_t flags) const {
  switch (id) {
    // Group names and descriptions are already stored as packed text and go out unconverted,
    // unlike the UTF-8 texts of tags.
    case 40: value.SetPooledText(group.name.GetLength() ? group.name.CStr() : ""); return kPropOk;
    case 41:
      if (flags & kPropFlagCreateZqId) {
        if (group.zqId.GetLength() == 0) group.zqId.AssignString(NewZqId().c_str());
        value.SetPooledText(group.zqId.CStr());
      }
      return kPropOk;
    case 42: value.SetPooledText(group.description.GetLength() ? group.description.CStr() : ""); return kPropOk;
    case 43: {
      std::string names;
      for (int32_t tagId : group.ids) {
        const CPropertyDef* tag = GetCustomTag(tagId);
        if (!tag || tag->IsHiddenTag()) continue;
        // Tests the text built so far and not the position, so a skipped tag leaves no stray
        // comma: hidden A, then B and C give "B,C".
        if (!names.empty()) names += ',';
        names += tag->GetName();
      }
      SetPooledUtf8(value, names.c_str());
      return kPropOk;
    }
    default: return kPropNotHandled;
  }
}

// Writes or reads the custom tags, then the groups, in one fixed order that both branches must
// share. The memory form adds a hidden byte before each tag's texts; the file form has none.
void CCollection::SerializeCustomTags(CObjectArchive& archive) {
  const bool memory = archive.IsMemoryForm();
  archive.TransferUInt32(m_storedWord);
  archive.TransferText(m_storedText1);
  archive.TransferText(m_storedText2);

  if (archive.IsWriting()) {
    int32_t count = static_cast<int32_t>(m_custom.size());
    if (!memory) {
      // The file form has no room for the hidden mark: the hidden tags at
      // the end (the placeholders of the default group) are left out, so
      // they never come back as visible tags. One that a visible tag
      // follows stays, or the objects' values, stored by position, would
      // move to other tags.
      while (count > 0 && (m_custom[static_cast<size_t>(count) - 1]->m_idWord & kIdHidden)) --count;
    }
    // The first id that is not written. With m_bound 500 and five tags of which the last two are
    // hidden, count is 3 and this is 503, so groups lose 503 and 504 below.
    const int32_t firstLeftOut = m_bound + count;
    archive.TransferInt(count);
    for (int32_t i = 0; i < count; ++i) {
      const auto& tag = m_custom[static_cast<size_t>(i)];
      if (memory) {
        uint8_t hidden = (tag->m_idWord & kIdHidden) ? 1 : 0;
        archive.TransferUInt8(hidden);
      }
      TextBuffer texts[3];
      texts[0].AssignString(tag->GetName());
      texts[1].AssignString(tag->m_displayName.c_str());
      texts[2].AssignString(tag->m_description.c_str());
      for (TextBuffer& text : texts) archive.TransferText(text);
    }
    int32_t groups = static_cast<int32_t>(m_groups.size());
    archive.TransferInt(groups);
    for (const auto& group : m_groups) {
      archive.TransferUInt32(group->value);
      archive.TransferText(group->name);
      archive.TransferText(group->description);
      // The ids are filtered into a list of their own first, because their number is written ahead
      // of them.
      std::vector<int32_t> ids;
      for (int32_t id : group->ids)
        if (memory || id < firstLeftOut) ids.push_back(id);
      int32_t n = static_cast<int32_t>(ids.size());
      archive.TransferInt(n);
      for (int32_t id : ids) archive.TransferInt(id);
    }
    return;
  }

  // Reading: counts and ids come from a file and are checked before use.
  ClearCustomTags();
  int32_t count = 0;
  archive.TransferInt(count);
  const int32_t remaining = archive.GetSize() - archive.GetPosition();
  // Each stored tag takes at least one byte, so a count above the bytes left can only come from
  // damaged data. This stops it before the loop adds tags for it.
  if (count < 0 || count > remaining) throw CStorageException(CStorageException::kCorrupted);
  for (int32_t i = 0; i < count; ++i) {
    // Stays 0 for the file form, so tags read from a file come back visible.
    uint8_t hidden = 0;
    if (memory) archive.TransferUInt8(hidden);
    TextBuffer name, display, description;
    archive.TransferText(name);
    archive.TransferText(display);
    archive.TransferText(description);
    std::string tagName = name.CStr();
    // A stored tag named like a built-in row would be unreachable by name.
    if (m_shared && m_shared->LookupName(m_shared->m_builtInNames, tagName.c_str())) MakeUniqueName(tagName);
    // A repeated name is changed and not dropped, because a missing tag would shift the ids of
    // those after it. Two stored "Note" tags become "Note" and, if free, "Note1".
    if (LookupName(m_customNames, tagName.c_str())) MakeUniqueName(tagName);
    CPropertyDef* definition = AddCustomTag(tagName.c_str());
    definition->m_displayName = display.CStr();
    definition->m_description = description.CStr();
    if (hidden) definition->m_idWord |= kIdHidden;
  }
  int32_t groups = 0;
  archive.TransferInt(groups);
  if (groups < 0 || groups > archive.GetSize() - archive.GetPosition()) throw CStorageException(CStorageException::kCorrupted);
  // Groups are collected apart from m_groups, so an exception while reading them leaves the
  // existing groups in place. The tags have been replaced by then.
  std::vector<std::unique_ptr<TagGroup>> read;
  for (int32_t g = 0; g < groups; ++g) {
    auto group = std::make_unique<TagGroup>();
    archive.TransferUInt32(group->value);
    archive.TransferText(group->name);
    archive.TransferText(group->description);
    // Both are packed texts, read and copied as such: each must end within
    // its bytes (a UTF-16 one with its zero unit).
    for (const TextBuffer* text : {&group->name, &group->description}) {
      // The extra byte lets the check include the terminating zero behind the text.
      if (text->GetLength() > 0 && PackedTextSizeIn(text->GetChars(), text->GetLength() + 1) < 0)
        throw CStorageException(CStorageException::kCorrupted);
    }
    int32_t n = 0;
    archive.TransferInt(n);
    if (n < 0 || n > archive.GetSize() - archive.GetPosition()) throw CStorageException(CStorageException::kCorrupted);
    for (int32_t k = 0; k < n; ++k) {
      int32_t id = 0;
      archive.TransferInt(id);
      // Ids outside this collection's custom tags would index past them.
      if (id >= m_bound && id < GetIdCount()) group->ids.push_back(id);
    }
    read.push_back(std::move(group));
  }
  // With an unchanged number of groups the existing objects are refilled, so pointers from
  // GetTagGroup or ListItems stay valid and each group keeps its zqId. With a different number all
  // groups are replaced and such pointers end.
  if (static_cast<int32_t>(m_groups.size()) != groups) {
    m_groups = std::move(read);
  } else {
    for (size_t g = 0; g < read.size(); ++g) {
      m_groups[g]->value = read[g]->value;
      m_groups[g]->name.TakeOver(read[g]->name);
      m_groups[g]->description.TakeOver(read[g]->description);
      m_groups[g]->ids = std::move(read[g]->ids);
    }
  }
  if (memory) m_flags |= kCollectionMark;
}
