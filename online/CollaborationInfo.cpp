/*
 * Turns the collaboration entry of a document package into a project number, a version and a date,
 * and back into XML. Loading runs from the package entry through the XML parser and ReadXml to
 * Set, which does the checking; a failed load leaves the object cleared, as for a document outside
 * any project. Saving writes the three values out as text, or an empty text outside a project.
 */
#include "online/CollaborationInfo.h"

#include "document/files/ZarqDoc.h"
#include "foundation/services/ErrorInfo.h"
#include "foundation/services/Messages.h"
#include "foundation/xml/XmlDocument.h"
#include "foundation/xml/XmlWriter.h"
#include "platform/WinTypes.h"

uint32_t CollaborationInfo::Set(const char* dateLastSync, int32_t version) {
  if (!dateLastSync || version < 0) return kInvalidInfo;
  size_t end = 0;
  size_t characters = 0;
  // Only bytes that start a UTF-8 character are counted, and the loop stops at the start of the
  // 32nd, so `end` falls between characters and 31 are kept whole.
  for (; dateLastSync[end]; ++end) {
    const auto byte = static_cast<unsigned char>(dateLastSync[end]);
    if ((byte & 0xC0) == 0x80) continue;
    if (characters++ == kMaxDateCharacters) break;
  }
  m_dateLastSync.assign(dateLastSync, end);
  m_version = version;
  return 0;
}

uint32_t CollaborationInfo::ReadXml(const XmlNode* tree) {
  if (!tree) return kInvalidInfo;
  // A DateLastSync element without text is an empty date; none at all is
  // no date.
  const XmlNode* date = tree->FindPath("DateLastSync");
  const char* dateText = date ? (date->value ? date->value : "") : nullptr;
  const uint32_t rc = Set(dateText, tree->GetPathInteger("Version"));
  // The project number is taken only after Set accepted the rest, so a refused entry changes none
  // of the three fields.
  if (rc == 0) SetProjectId(tree->GetPathIntegerOr("ProjectId", 0));
  return rc;
}

uint32_t CollaborationInfo::Load(const char* bytes, size_t length, ErrorInfo& errors) {
  Clear();
  XmlDocument doc;
  doc.SetTextCopy(bytes, static_cast<int32_t>(length));
  ErrorInfo parse;
  if (length > 0x7FFFFFF || doc.Parse(parse) != 0 || !doc.Root()->HasName()) {
    AppMessageBoxFormat(MB_ICONWARNING, "The data stream #A is corrupted", "CollaborationInfo.xml");
    errors.SetCode(kInvalidInfo);
    errors.SetMessageUtf8("The data stream CollaborationInfo.xml is corrupted");
    errors.MarkReported();
    // Read back after the marking, so the caller gets the code with the reported bit and not the
    // bare constant.
    return errors.GetCode();
  }
  const uint32_t rc = ReadXml(doc.Root());
  if (rc) {
    Clear();
    errors.SetCode(rc);
    errors.SetMessageUtf8("The collaboration information of the document does not hold");
  }
  return rc;
}

std::string CollaborationInfo::WriteXml() const {
  TextBuffer date;
  // The date is kept as free text and may hold markup characters; the two numbers cannot.
  AppendXmlEscaped(date, m_dateLastSync.c_str());
  return "<?xml version='1.0' encoding='utf-8'?>\r\n<CollaborationInfo>\r\n\t<ProjectId>" +
         std::to_string(m_projectId) + "</ProjectId>\r\n\t<Version>" + std::to_string(m_version) +
         "</Version>\r\n\t<DateLastSync>" + std::string(date.CStr(), static_cast<size_t>(date.GetLength())) +
         "</DateLastSync>\r\n</CollaborationInfo>\r\n";
}

uint32_t CollaborationInfo::LoadFrom(const CZarqDoc& document, ErrorInfo& errors) {
  const std::string* entry = document.GetPackageEntry(CZarqDoc::kCollaborationInfoEntry);
  if (!entry) {
    Clear();
    return 0;
  }
  return Load(entry->data(), entry->size(), errors);
}

void CollaborationInfo::SaveTo(CZarqDoc& document) const {
  document.SetPackageEntry(CZarqDoc::kCollaborationInfoEntry, IsInProject() ? WriteXml() : std::string());
}

void CollaborationInfo::Clear() noexcept {
  m_projectId = 0;
  m_dateLastSync.clear();
  m_version = 0;
}
