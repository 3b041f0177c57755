#pragma once
// Labels and social entities: the two box kinds. A label is a text box (or,
// built by SetPictureFile, a picture box); a social entity is a box standing
// for an organisation, which emotional and social relationships may join
// and which keeps contact records.

#include <cstdint>

#include "document/drawn/BoxObject.h"
#include "foundation/containers/PtrArray.h"

class CGlobal;

// The default text of a new label and of a new social entity (UTF-8).
inline constexpr const char* kLabelDefaultText = "Text Label";
inline constexpr const char* kSocialEntityDefaultText =
    "Social Entity\n\n(school, church, club, committee, council, advisory group, organization, partnership, "
    "business, corporation)";

class CLabel : public CBoxObject {
 public:
  CLabel() : CBoxObject(kStyleLabel) { SetZOrder(70); }
  int32_t GetTypeCode() const override { return kTypeLabel; }
  int32_t GetDefaultZOrder() const override { return 70; }

  // A 100 x 100 picture box without padding, transparent fill and z-order
  // 160. With a picture record it is attached as the primary picture and
  // the border becomes transparent; without one the border is black.
  void SetPictureFile(IRuntimeObject* picture);
};

class CSocialEntity : public CBoxObject {
 public:
  CSocialEntity() : CBoxObject(kStyleSocialEntity) { SetZOrder(90); }
  int32_t GetTypeCode() const override { return kTypeSocialEntity; }
  bool IsUnnumbered() const override { return false; }
  IRuntimeObject* QueryKind(int32_t kind) override;
  uint32_t GetProperty(int32_t id, PropertyValue& value, uint32_t flags) override;
  uint32_t SetProperty(int32_t id, const PropertyValue& value, uint32_t flags) override;
  void Serialize(CObjectArchive& archive) override;
  const char* GetIdPrefix() const override { return "entity"; }
  int32_t GetDefaultZOrder() const override { return 90; }
  // linkTool is the relationship being dragged: only emotional and social
  // relationships may end here, and never back at their own start.
  int32_t HitTestLinkTarget(void* linkTool, POINT& point) override;
  void BuildContextMenu(IObjectMenu& menu) override;

  PtrArray& Contacts() { return *m_contacts.GetOrCreate(0); }
  // The default text of a new entity, aligned to the top (text flags 64).
  void InitAsNew();

 private:
  int32_t m_extra = 0;
  IArchiveObject* m_extraRef = nullptr;  // not owned
  TextBuffer m_lists[2];
  PtrArrayOfArrays m_references;
  PtrArrayOfArrays m_contacts;
};

// The menu part of the social entity's own items (after the box's).
inline constexpr int32_t kMenuPartSocialEntity = 10;
// The first command id of the relationship type list in the menus.
inline constexpr int32_t kCommandEmotionalTypeBase = 850;

// Prepares a new label as the plain-text command does: the default text,
// then the plain-text look.
void MakeTextLabel(CLabel& label, bool withBorder);
