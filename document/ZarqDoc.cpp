/*
 * Holds one tree together with its path, source format and modified state, and moves it between
 * files, XML text and memory. Opening and setting text both build a complete new tree first and
 * swap it in only on success, so a failure leaves the old one in place. Saving runs the other way:
 * tree to XML, XML to package, package to disk, with the path and format updated only after the
 * write succeeded. The modified state combines a flag here with the undo history of the current
 * tree.
 */
#include "document/ZarqDoc.h"

#include <sys/stat.h>

#include <utility>

#include "document/DocumentImporter.h"
#include "document/DocumentWriter.h"
#include "document/Global.h"
#include "foundation/services/MessageLog.h"
#include "foundation/services/Messages.h"
#include "foundation/storage/FileUtils.h"
#include "foundation/storage/ZipPackage.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/text/Unicode.h"

namespace {

// The message of the key with its one argument, as one line of the log.
void WriteLine(LogControl* log, int32_t kind, const char* key, const std::string& argument) {
  if (!log) return;
  const char* text = GetDictionaryText("Messages", key);
  // A key without a dictionary text is logged as the key itself, so the event still shows up; the
  // argument is then dropped unless the key contains the placeholder.
  std::string line = text ? text : key;
  if (const size_t at = line.find("{0}"); at != std::string::npos) line.replace(at, 3, argument);
  log->AppendText(LogColourOfKind(kind), Utf8ToU16(line + "\n"));
}

}  // namespace

CZarqDoc::CZarqDoc(LogControl* log) : m_log(log), m_global(std::make_unique<CGlobal>()) {}

CZarqDoc::~CZarqDoc() = default;

void CZarqDoc::SetGlobal(std::unique_ptr<CGlobal> global) {
  m_global = global ? std::move(global) : std::make_unique<CGlobal>();
}

void CZarqDoc::SetPath(const char* nativePath) {
  m_path = nativePath ? nativePath : "";
  const size_t slash = m_path.find_last_of('/');
  // The folder keeps its trailing slash: "/trees/a.zip" gives "/trees/", and a bare file name
  // gives an empty folder.
  m_baseFolder = slash == std::string::npos ? std::string() : m_path.substr(0, slash + 1);
}

std::string CZarqDoc::GetFileTitle() const {
  const size_t slash = m_path.find_last_of('/');
  std::string name = slash == std::string::npos ? m_path : m_path.substr(slash + 1);
  const size_t point = name.find_last_of('.');
  // Only the last extension goes, so "smith.v2.zip" becomes "smith.v2". A name whose only point
  // comes first, such as ".tree", stays whole.
  if (point != std::string::npos && point > 0) name.resize(point);
  return name;
}

bool CZarqDoc::OpenDocument(const char* nativePath) {
  if (!nativePath || !*nativePath) return false;
  WriteLine(m_log, 0, "logDocumentOpening0", nativePath);
  CDocumentImporter importer(m_log);
  if (!importer.LoadFile(nativePath)) return false;
  importer.WriteSummary();
  std::unique_ptr<CGlobal> loaded = importer.HandOver();
  if (!loaded) return false;
  SetPath(nativePath);
  // The new tree must be in place before SetModified(false) below, because that call marks the
  // history of whichever tree is held at the time.
  SetGlobal(std::move(loaded));
  switch (importer.GetFormat()) {
    case kImportXmlText: m_sourceFormat = kSourceXmlText; break;
    case kImportGedcom: m_sourceFormat = kSourceGedcom; break;
    default: m_sourceFormat = kSourceNative; break;
  }
  SetModified(false);
  return true;
}

bool CZarqDoc::SaveDocument(const char* nativePath) {
  m_lastSaveError = 0;
  std::string target = nativePath && *nativePath ? nativePath : "";
  if (target.empty()) {
    // An imported text keeps its own format: the package needs a new name.
    if (m_sourceFormat == kSourceXmlText || m_sourceFormat == kSourceGedcom || m_path.empty()) return false;
    target = m_path;
  }
  // The move would replace a file its owner marked read-only.
  struct stat info{};
  // A target that does not exist yet fails the stat call and goes on to be created.
  if (stat(target.c_str(), &info) == 0 && !(info.st_mode & S_IWUSR)) {
    m_lastSaveError = 5;
    WriteLine(m_log, 5, "msgFileErrorWrite0", target);
    return false;
  }
  // The flag covers just the XML writing and is cleared before the result is looked at, so a
  // failed save does not leave it set.
  m_flags |= kFlagSaving;
  TextBuffer xml;
  const bool written = m_global->WriteXml(xml);
  m_flags &= ~kFlagSaving;
  TextBuffer package;
  if (!written || !MakeDocumentPackage(package, xml)) {
    m_lastSaveError = 29;
    WriteLine(m_log, 5, "msgFileErrorWrite0", target);
    return false;
  }
  // A temporary file beside the target, flushed, then moved over it.
  m_lastSaveError = WriteFileBytes(target.c_str(), package.CStr(), static_cast<size_t>(package.GetLength()));
  if (m_lastSaveError) {
    WriteLine(m_log, 5, "msgFileErrorWrite0", target);
    return false;
  }
  SetPath(target.c_str());
  m_sourceFormat = kSourceNative;
  SetModified(false);
  return true;
}

void CZarqDoc::CloseDocument() {
  SetGlobal(nullptr);
  SetPath(nullptr);
  m_sourceFormat = kSourceNative;
  m_modified = false;
}

// Either source is enough: the flag set through SetModified, or changes the history has recorded
// since its last save mark.
bool CZarqDoc::IsModified() const { return m_modified || m_global->History().IsModifiedSinceSave(); }

void CZarqDoc::SetModified(bool modified) {
  m_modified = modified;
  if (!modified) m_global->History().MarkSaved();
}

std::u16string CZarqDoc::GetTextXml() {
  if (m_flags & kFlagInvisible) return {};
  m_global->UpdateReferences();
  TextBuffer out;
  WriteDocument(*m_global, out, 1200);
  // The buffer length counts bytes, and each UTF-16 unit takes two: 20 bytes make 10 units.
  return std::u16string(reinterpret_cast<const char16_t*>(out.CStr()), static_cast<size_t>(out.GetLength()) / 2);
}

bool CZarqDoc::SetTextXml(std::u16string_view text) {
  if (m_flags & kFlagInvisible) return false;
  // The loader decides the encoding by the byte-order mark alone.
  std::string bytes = "\xFF\xFE";
  // Low byte first, to match the mark above: the unit 0x0416 is stored as 0x16, 0x04.
  for (char16_t unit : text) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  std::unique_ptr<CGlobal> loaded = LoadDocumentText(bytes.data(), bytes.size(), m_log);
  if (!loaded) return false;
  SetGlobal(std::move(loaded));
  SetModified(false);
  return true;
}
