#pragma once
// What a document of a collaboration project knows of the project: which
// project, and which server version its data was last synchronised with
// (and when). It lives in the document's package as the entry
// "CollaborationInfo.xml" beside "DataLastSync.xml", the data as of that
// version; both are read when the document opens and written when it is
// saved (CZarqDoc keeps the entries' bytes).
//
// The entry's XML:
//   <CollaborationInfo>
//     <ProjectId>12</ProjectId><Version>3</Version>
//     <DateLastSync>2026-12-14 04:20:00</DateLastSync>
//   </CollaborationInfo>
// Version and DateLastSync are looked up by name (case-blind) under the
// root; a missing Version counts as 0, one that is not a number as -1 (and
// is then refused).

#include <cstddef>
#include <cstdint>
#include <string>

class CZarqDoc;
class ErrorInfo;
struct XmlNode;

class CollaborationInfo {
 public:
  // The information does not hold (a missing date, a negative version).
  static constexpr uint32_t kInvalidInfo = 0x4800142;
  // The most characters of DateLastSync kept.
  static constexpr size_t kMaxDateCharacters = 31;

  int32_t GetProjectId() const noexcept { return m_projectId; }
  void SetProjectId(int32_t id) noexcept { m_projectId = id > 0 ? id : 0; }
  bool IsInProject() const noexcept { return m_projectId != 0; }
  const std::string& GetDateLastSync() const noexcept { return m_dateLastSync; }
  int32_t GetVersion() const noexcept { return m_version; }

  // A null date or a negative version: kInvalidInfo, nothing changed. Else
  // the date (at most 31 characters, never cut inside one) and the version.
  uint32_t Set(const char* dateLastSync, int32_t version);
  // Version, DateLastSync (and ProjectId) of a parsed entry, through Set.
  uint32_t ReadXml(const XmlNode* tree);
  // Parses the entry's bytes and reads them. A text that does not parse is
  // reported in a warning box ("The data stream #A is corrupted" with the
  // entry's name) and gives kInvalidInfo with the reported bit; the
  // information is then that of a document outside any project.
  uint32_t Load(const char* bytes, size_t length, ErrorInfo& errors);
  // The entry's text.
  std::string WriteXml() const;

  // From and into the document's package entries: without the entry the
  // document is in no project (0 returned).
  uint32_t LoadFrom(const CZarqDoc& document, ErrorInfo& errors);
  void SaveTo(CZarqDoc& document) const;

  void Clear() noexcept;

 private:
  int32_t m_projectId = 0;
  std::string m_dateLastSync;
  int32_t m_version = 0;
};
