/*
 * Sets up labels and social entities on top of the plain box and gives the entity its own
 * behaviour. Property access, storage and the context menu deal with the entity's own part and
 * leave the rest to CBoxObject. Relationships being dragged ask HitTestLinkTarget whether they may
 * end on the entity.
 */
#include "objects/annotations/Labels.h"

#include "document/catalogue/PropertyIds.h"
#include "document/drawn/LinkObject.h"
#include "document/values/PropertyValue.h"
#include "foundation/storage/ObjectArchive.h"
#include "foundation/storage/ObjectStream.h"
#include "foundation/text/PackedText.h"
#include "objects/annotations/Relationships.h"

namespace E = Props::SocialEntity;

// ---------------------------------------------------------------------------
// Labels

void CLabel::SetPictureFile(IRuntimeObject* picture) {
  SetRect({m_position.x, m_position.y, ClampToInt32(int64_t{m_position.x} + 100),
           ClampToInt32(int64_t{m_position.y} + 100)});
  // The border starts black and turns transparent only when a picture is attached, so a box
  // without one stays visible.
  m_padding = 0;
  m_fillColor = kColorTransparent;
  m_borderColor = kColorExplicitBlack;
  SetZOrder(160);
  if (picture) {
    AddPrimaryPicture(picture);
    m_borderColor = kColorTransparent;
  }
  InvalidateText();
}

void MakeTextLabel(CLabel& label, bool withBorder) {
  TextBuffer text;
  AppendPackedUtf8(text, kLabelDefaultText);
  label.SetText(text.CStr());
  if (!withBorder) label.StyleAsPlainText();
}

// ---------------------------------------------------------------------------
// Social entities

IRuntimeObject* CSocialEntity::QueryKind(int32_t kind) {
  return kind == kKindPersonNode ? this : CBoxObject::QueryKind(kind);
}

uint32_t CSocialEntity::GetProperty(int32_t id, PropertyValue& value, uint32_t flags) {
  if (id == E::kContacts) {
    value.SetListElement(&m_contacts, 0, this, id);
    return kPropOk;
  }
  return CBoxObject::GetProperty(id, value, flags);
}

uint32_t CSocialEntity::SetProperty(int32_t id, const PropertyValue& value, uint32_t flags) {
  if (id == E::kContacts) {
    // Contacts() creates the first list on demand, so a write works on an entity that has had no
    // contacts yet.
    PtrArray& list = Contacts();
    return SetReferenceList(list, value, kTypeContact);
  }
  return CBoxObject::SetProperty(id, value, flags);
}

void CSocialEntity::Serialize(CObjectArchive& archive) {
  // The order of these transfers is the layout of the stored record: the box's part first, then
  // the entity's. Moving or inserting one shifts everything after it.
  CBoxObject::Serialize(archive);
  archive.TransferInt32(m_extra);
  archive.TransferObjectRef(m_extraRef);
  ArchiveTransferItems(archive, m_lists[0]);
  ArchiveTransferItems(archive, m_lists[1]);
  archive.TransferArrayOfRefArrays(m_references);
  archive.TransferArrayOfRefArrays(m_contacts);
}

int32_t CSocialEntity::HitTestLinkTarget(void* linkTool, POINT& point) {
  auto* dragged = static_cast<IRuntimeObject*>(linkTool);
  if (!dragged) return kHitNone;
  const int32_t type = dragged->GetTypeCode();
  if (type != kTypeEmotionalRelationship && type != kTypeSocialRelationship) return kHitNone;
  const RECT& b = m_bounds;
  // Right and bottom edges are outside: with bounds from 0 to 100, x = 99 hits and x = 100 misses.
  if (point.x < b.left || point.x >= b.right || point.y < b.top || point.y >= b.bottom) return kHitNone;
  // Both relationship kinds are connections: their first end is the start.
  auto* link = dynamic_cast<CLinkObject*>(dragged);
  if (link && link->GetFirst() == this) return kHitNone;
  return kHitBody;
}

void CSocialEntity::BuildContextMenu(IObjectMenu& menu) {
  CBoxObject::BuildContextMenu(menu);
  menu.AddViewMenuPart(kMenuPartSocialEntity);
  // The looks an emotional relationship drawn from the entity can take.
  menu.AddSeparator();
  AddEmotionalLinkMenu(menu, 0);
}

void CSocialEntity::InitAsNew() {
  TextBuffer text;
  AppendPackedUtf8(text, kSocialEntityDefaultText);
  SetText(text.CStr());
  m_textFlags = kBoxAlignTop;
  InvalidateText();
}
