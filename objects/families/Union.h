#pragma once
// One marriage or union of a family (element "Marriage", identifier prefix
// "marr"): its type and annulment, the union texts (date, comment,
// officiator, officiator's title, witnesses), the separation texts (date,
// requested by, officiator, the two attorneys) and the record references
// (place, source, separation place and source).

#include <cstdint>

#include "document/base/RuntimeObject.h"
#include "foundation/text/TextBuffer.h"

enum : uint32_t {
  kUnionTypeMask = 0xF,
  kUnionAnnulled = 0x10000,
};
enum : int32_t {
  kUnionReligious = 1,
  kUnionCivil = 2,
  kUnionReligiousCivil = 3,
  kUnionCommitment = 4,
  kUnionOther = 5,
};

class CUnion : public CDataRecord {
 public:
  int32_t GetTypeCode() const override { return kTypeUnion; }
  bool IsValid() override { return IsReferredByStayingObject(*this); }
  uint32_t GetProperty(int32_t id, PropertyValue& value, uint32_t flags) override;
  uint32_t SetProperty(int32_t id, const PropertyValue& value, uint32_t flags) override;
  void Serialize(CObjectArchive& archive) override;
  void MarkUnstoredProperties(UnstoredProperties& empty, uint32_t flags) override;
  const char* GetIdPrefix() const override { return "marr"; }

  int32_t GetUnionType() const noexcept { return static_cast<int32_t>(m_unionFlags & kUnionTypeMask); }
  void SetUnionType(int32_t type) noexcept {
    m_unionFlags = (m_unionFlags & ~kUnionTypeMask) | (static_cast<uint32_t>(type) & kUnionTypeMask);
  }
  bool IsEmptyRecord() const;

 private:
  uint32_t m_unionFlags = 0;
  TextBuffer m_unionTexts;
  TextBuffer m_separationTexts;
  PtrArrayOfArrays m_records;
  PtrArray m_further;
};
