#include "document/files/ZarqDoc.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/base/ObjectFactory.h"
#include "document/files/DocumentImporter.h"
#include "document/files/DocumentWriter.h"
#include "document/pages/ZarqMap.h"
#include "foundation/services/ErrorInfo.h"
#include "foundation/services/MessageLog.h"
#include "foundation/services/Messages.h"
#include "foundation/storage/FileStorage.h"
#include "foundation/storage/FileUtils.h"
#include "foundation/storage/ObjectArchive.h"
#include "foundation/storage/ZipPackage.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/text/Unicode.h"
#include "foundation/xml/XmlWriter.h"
#include "objects/AutoArrange.h"
#include "platform/CompoundFile.h"
#include "platform/Errors.h"
#include "platform/FileIO.h"
#include "platform/FileReplace.h"

namespace {

// The message of the key with its arguments, as one line of the log.
void WriteLine(LogControl* log, int32_t kind, const char* key, const std::string& arg0 = {},
               const std::string& arg1 = {}) {
  if (!log) return;
  std::u16string line = arg1.empty() ? (arg0.empty() ? FormatKeyedMessage(key) : FormatKeyedMessage(key, arg0))
                                      : FormatKeyedMessage(key, arg0, arg1);
  log->AppendText(LogColourOfKind(kind), line + u"\n");
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

CZarqDoc::SaveStepHook g_saveHook = nullptr;
void* g_saveHookContext = nullptr;

bool SaveStepReached(CZarqDoc::SaveStep step) { return !g_saveHook || g_saveHook(step, g_saveHookContext); }

CZarqDoc::ProtectedPackageAsker g_protectedPackageAsker = nullptr;

bool g_stoppedBeforeMove = false;
bool BeforeMove(const char*, const char*, void*) {
  g_stoppedBeforeMove = !SaveStepReached(CZarqDoc::SaveStep::kBeforeMove);
  return !g_stoppedBeforeMove;
}

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The first bytes of a file (fewer when it is shorter); empty when it
// cannot be read.
std::string FirstBytes(const char* nativePath, size_t n) {
  fileio::FileHandle file;
  if (fileio::OpenForReading(nativePath, file) != err::Success) return {};
  std::string out(n, '\0');
  size_t got = 0;
  if (fileio::ReadAt(file, 0, out.data(), n, got) != err::Success) return {};
  out.resize(got);
  return out;
}

// False for a file its owner marked read-only (or that vanished).
bool IsWritableFile(const std::string& path) {
  struct stat info{};
  return stat(path.c_str(), &info) == 0 && (info.st_mode & S_IWUSR);
}

// The largest document stream taken from a compound file.
constexpr uint64_t kMaxContents = uint64_t{1} << 30;

uint64_t g_packageTextLimit = 0;  // SetPackageTextLimitForTests

// The most bytes of text a package takes: what its reader reads back.
uint64_t PackageTextLimit() { return g_packageTextLimit ? g_packageTextLimit : kZipMaxEntrySize; }

// The document's text deflated into the package while it is written, so
// that the whole text is never held; a text longer than the reader reads
// back is refused as too large.
class PackageTextSink final : public XmlSink {
 public:
  explicit PackageTextSink(TextBuffer& package) : m_entry(package, "Data.xml") {}
  uint32_t Write(const char* text, int32_t length) override {
    m_written += static_cast<uint64_t>(std::max(length, 0));
    if (m_written > PackageTextLimit()) return err::FileTooLarge;
    return m_entry.Write(text, static_cast<size_t>(std::max(length, 0)));
  }
  uint32_t Finish() override { return m_entry.Finish(); }

 private:
  ZipEntryStream m_entry;
  uint64_t m_written = 0;
};

}  // namespace

void CZarqDoc::SetPackageTextLimitForTests(uint64_t bytes) { g_packageTextLimit = bytes; }

CZarqDoc::ProtectedPackageAsker SetProtectedPackageAsker(CZarqDoc::ProtectedPackageAsker asker) {
  const CZarqDoc::ProtectedPackageAsker previous = g_protectedPackageAsker;
  g_protectedPackageAsker = asker;
  return previous;
}

void CZarqDoc::SetSaveStepHookForTests(SaveStepHook hook, void* context) {
  g_saveHook = hook;
  g_saveHookContext = context;
}

CZarqDoc::CZarqDoc(LogControl* log)
    : m_log(log), m_global(std::make_unique<CGlobal>()), m_viewSettings(std::make_unique<CViewSettings>()) {}

CZarqDoc::~CZarqDoc() = default;

void CZarqDoc::SetGlobal(std::unique_ptr<CGlobal> global) {
  m_global = global ? std::move(global) : std::make_unique<CGlobal>();
  // An older document keeps its view state among the tree's objects.
  if (IRuntimeObject* carried = m_global->TakeViewSettings()) {
    std::unique_ptr<IRuntimeObject> owned(carried);
    if (auto* settings = dynamic_cast<CViewSettings*>(carried)) m_viewSettings->CopyFrom(*settings);
  }
}

void CZarqDoc::SetPath(const char* nativePath) {
  m_path = nativePath ? nativePath : "";
  m_baseFolder = FolderOf(m_path);
}

std::string CZarqDoc::GetFileName() const {
  const size_t slash = m_path.find_last_of('/');
  return slash == std::string::npos ? m_path : m_path.substr(slash + 1);
}

std::string CZarqDoc::GetFileTitle() const {
  std::string name = GetFileName();
  const size_t point = name.find_last_of('.');
  if (point != std::string::npos && point > 0) name.resize(point);
  return name;
}

std::string CZarqDoc::GetTitle() const { return m_global->GetPropertyText(CGlobal::kPropTitle).ToUtf8(); }

std::string CZarqDoc::GetDescription() const {
  return m_global->GetPropertyText(CGlobal::kPropDescription).ToUtf8();
}

std::string CZarqDoc::GetTitleText(std::string_view pageName) const {
  std::string title = GetFileTitle();
  if (IsModified()) title += " *";
  if (!pageName.empty()) {
    title += " @ ";
    title += pageName;
  }
  // Cut at 200 characters, never inside one.
  constexpr size_t kMost = 200;
  size_t count = 0;
  for (size_t i = 0; i < title.size(); ++i) {
    if ((static_cast<unsigned char>(title[i]) & 0xC0) == 0x80) continue;
    if (++count > kMost) {
      title.resize(i);
      break;
    }
  }
  return title;
}

HRESULT CZarqDoc::ResolvePageArgument(const Variant& argument, int32_t& page) const {
  page = 0;
  const Variant& value = argument.Dereferenced();
  CZarqMapList& pages = m_global->Pages();
  int64_t index = 0;
  if (value.IsIntegerType()) {
    index = value.IntegerValue();
  } else if (value.Type() == VT_R4 || value.Type() == VT_R8) {
    const double real = value.RealValue();
    if (!(real >= 0 && real < 2147483648.0) || real != static_cast<double>(static_cast<int64_t>(real))) {
      return DISP_E_BADINDEX;
    }
    index = static_cast<int64_t>(real);
  } else if (value.Type() == VT_BSTR) {
    // A name no page has is a missing page, not the first one.
    index = -1;
    for (int32_t i = 0; i < pages.GetCount(); ++i) {
      const CZarqMap* map = pages.GetPageOrNull(i);
      if (map && map->GetPageNameWide() == value.TextValue().View()) {
        index = i;
        break;
      }
    }
  } else if (value.Type() == VT_DISPATCH) {
    index = -1;
    for (int32_t i = 0; i < pages.GetCount(); ++i) {
      if (static_cast<const void*>(pages.GetPageOrNull(i)) == value.ObjectValue()) {
        index = i;
        break;
      }
    }
  }
  if (index < 0 || index >= pages.GetCount()) return DISP_E_BADINDEX;
  page = static_cast<int32_t>(index);
  return S_OK;
}

bool CZarqDoc::OpenDocument(const char* nativePath, const ArrangeProgress& progress) {
  SetFlag(kFlagOpenCancelled, false);
  if (!nativePath || !*nativePath) return false;
  WriteLine(m_log, 0, "logDocumentOpening0", nativePath);
  // A name starting with ':' is a document of the online storage, never a
  // file on this disk.
  if (nativePath[0] == ':') {
    WriteLine(m_log, 5, "logDocumentOnlineUnavailable0", nativePath + 1);
    return false;
  }
  const std::string head = FirstBytes(nativePath, sizeof compound::kSignature);
  if (compound::HasSignature(head.data(), head.size())) return OpenCompoundFile(nativePath, progress);
  return OpenWithLoader(nativePath, progress);
}

bool CZarqDoc::OpenWithLoader(const char* nativePath, const ArrangeProgress& progress) {
  CDocumentImporter importer(m_log);
  importer.SetArrangeProgress(progress);
  m_skippedLines = 0;
  if (!importer.LoadFile(nativePath)) return false;
  m_skippedLines = importer.GetSkippedLines();
  importer.WriteSummary();
  std::unique_ptr<CGlobal> loaded = importer.HandOver();
  if (!loaded) return false;
  SetPath(nativePath);
  SetGlobal(std::move(loaded));
  m_sideEntries.clear();
  if (importer.GetFormat() == kImportPackage) ReadSideEntries(nativePath);
  switch (importer.GetFormat()) {
    case kImportXmlText: m_sourceFormat = kSourceXmlText; break;
    case kImportGedcom: m_sourceFormat = kSourceGedcom; break;
    default: m_sourceFormat = kSourceNative; break;
  }
  // An imported file is never written back (its tree is saved as a document
  // under a new name), so a file the user may not write still gives a tree
  // the user can edit.
  SetFlag(kFlagReadOnly, m_sourceFormat == kSourceNative && !IsWritableFile(m_path));
  SetModified(false);
  return true;
}

// An entry that cannot be read is left out: its reader (collaboration)
// treats a missing entry as a document outside any project, and the next
// save writes only what the document holds.
void CZarqDoc::ReadSideEntries(const char* nativePath) {
  TextBuffer image;
  if (image.LoadFromFile(nativePath, false) != 0) return;
  for (const char* name : {kDataLastSyncEntry, kCollaborationInfoEntry}) {
    TextBuffer entry;
    entry.Append(image.CStr(), image.GetLength());
    ErrorInfo errors;
    if (ExtractPackageEntry(entry, name, errors) != 0) continue;
    m_sideEntries[name].assign(entry.CStr(), static_cast<size_t>(entry.GetLength()));
  }
}

const std::string* CZarqDoc::GetPackageEntry(const std::string& name) const {
  const auto found = m_sideEntries.find(name);
  return found == m_sideEntries.end() ? nullptr : &found->second;
}

void CZarqDoc::SetPackageEntry(const std::string& name, std::string bytes) {
  if (bytes.empty()) m_sideEntries.erase(name);
  else m_sideEntries[name] = std::move(bytes);
}

// The package as written holds "Data.xml" alone; the other entries join it
// in a package written again from its entries.
uint32_t CZarqDoc::AddSideEntries(TextBuffer& package) const {
  if (m_sideEntries.empty()) return 0;
  CFileStorage storage;
  std::string reason;
  if (!ZipPackage::ReadAll(storage, package, &reason)) return err::InvalidData;
  for (const auto& [name, bytes] : m_sideEntries) {
    TextBuffer data;
    data.Append(bytes.data(), static_cast<int32_t>(bytes.size()));
    if (const uint32_t rc = ZipPackage::PutEntryData(storage, name.c_str(), data)) return rc;
  }
  TextBuffer joined;
  if (const uint32_t rc = ZipPackage::WriteAll(storage, joined)) return rc;
  package.Swap(joined);
  return 0;
}

bool CZarqDoc::OpenCompoundFile(const char* nativePath, const ArrangeProgress& progress) {
  auto refuse = [&](const char* reasonKey) {
    const char* reason = GetDictionaryText("Messages", reasonKey);
    WriteLine(m_log, 5, "msgStorageUnableToRead1", nativePath, reason ? reason : reasonKey);
    return false;
  };
  compound::Reader reader;
  if (const uint32_t error = reader.OpenFile(nativePath)) {
    if (error == err::InvalidData) return refuse("msgStorageCorruptedData");
    WriteLine(m_log, 5, "msgFileErrorRead0", nativePath);
    return false;
  }
  std::vector<uint8_t> contents;
  if (reader.ReadStream(kContentsStream, contents, kMaxContents) != err::Success || contents.size() < 2) {
    return refuse("msgStorageCorruptedData");
  }
  // The first byte is the document's state, the rest one object archive.
  CObjectArchive archive;
  archive.SetFileName(nativePath);
  archive.SetObjectFactory(&CreateObjectByType);
  PtrArray* loaded = archive.LoadGraphFromBlock(contents.data() + 1, contents.size() - 1);
  if (!loaded) {
    const uint8_t* header = contents.data() + 1;
    const bool oldHeader = contents.size() >= 9 && header[4] == 0 && header[5] == 0 && header[6] == 1 && header[7] == 0;
    if (archive.GetLastError() == CStorageException::kWrongVersion && oldHeader) {
      // A 1.x document whose records this version cannot read byte for
      // byte: refused, never guessed.
      WriteLine(m_log, 5, "logDocumentVersion1Unreadable0", nativePath);
      return false;
    }
    if (archive.GetLastError() == CStorageException::kWrongVersion) {
      // Written by a build that knows more: the document XML saved beside it
      // is opened instead.
      WriteLine(m_log, 4, "logDocumentUnknownData0", nativePath);
      WriteLine(m_log, 4, "logDocumentUnknownDataHint");
      std::string sibling = nativePath;
      const size_t point = sibling.find_last_of('.');
      if (point != std::string::npos && sibling.find('/', point) == std::string::npos) sibling.resize(point);
      sibling += ".xml";
      if (sibling == nativePath || FirstBytes(sibling.c_str(), 1).empty()) return false;
      return OpenWithLoader(sibling.c_str(), progress);
    }
    return refuse("msgStorageCorruptedData");
  }
  const bool version1 = archive.IsOldFormat();
  // The view settings are the document's, never the tree's.
  std::unique_ptr<CViewSettings> settings;
  for (int32_t i = 0; i < loaded->GetCount(); ++i) {
    auto* object = static_cast<IArchiveObject*>(loaded->GetAt(i));
    if (object && object->GetTypeCode() == kTypeDocumentSettings && !settings) {
      settings.reset(dynamic_cast<CViewSettings*>(object));
      if (settings) loaded->RemoveAt(i);
      break;
    }
  }
  // Nothing of the tree may keep a reference to it (damaged data can make
  // one): it is freed once its values are copied.
  if (settings) archive.CutReferences(*loaded, {{settings.get(), nullptr}});
  std::unique_ptr<CGlobal> global = TakeLoadedDataObject(*loaded);
  if (!global) return refuse("msgStorageCorruptedData");
  // A protected tree is installed, and so shown, only once its password
  // was given; a refusal leaves the open document and the file as they were.
  if (!global->Settings().CheckPassword(nativePath)) {
    WriteLine(m_log, 4, "logDocumentPasswordNotGiven0", nativePath);
    SetFlag(kFlagOpenCancelled, true);
    return false;
  }
  if (version1) WriteLine(m_log, 2, "logDocumentVersion1Converting0", nativePath);
  global->ForceUpdateReferences();
  // Hidden emotional relationships keep that state in their own flags.
  SetPath(nativePath);
  SetFlag(kFlagReadOnly, !IsWritableFile(m_path));
  SetGlobal(std::move(global));
  if (settings) {
    m_viewSettings->CopyFrom(*settings);
    m_global->SetViewState(settings->GetDisplayTag(), settings->GetDisplayLines(), settings->GetViewFlags());
  }
  m_sourceFormat = version1 ? kSourceVersion1 : kSourceNative;
  SetModified(false);
  return true;
}

bool CZarqDoc::BuildCompoundFile(bool version1, std::string& out) {
  CGlobal& global = *m_global;
  global.CompactLists();
  global.ClearScratchWords();
  // The view state goes with the tree; only selected objects of this tree
  // are kept, and the older form keeps no selection.
  CViewSettings settings;
  ViewState state;
  m_viewSettings->Apply(state, &global.DrawnObjects());
  // Without a window the tree's own view state (from its file or a script)
  // is the one to keep.
  if (!global.GetActiveView() && (global.GetViewFlags() & kViewExplicit)) {
    state.displayTag = global.GetDisplayTag();
    state.displayLines = global.GetDisplayLines();
    state.viewFlags = global.GetViewFlags() & ~(kViewPageMask | kViewTagNamePending);
  }
  settings.Capture(state);
  if (version1) settings.ClearSelection();
  CObjectArchive archive;
  if (version1) archive.SetFormatVersion(kArchiveFormatOld);
  archive.AddRoot(&settings);
  archive.AddRoot(&global);
  for (void* item : global.DrawnObjects()) archive.AddRoot(static_cast<IArchiveObject*>(item));
  // The older form is stored plain: neither compressed nor scrambled.
  const uint8_t* block = archive.SaveGraphToBlock(!version1);
  if (!block) return false;
  std::string contents(1, '\0');
  contents.append(reinterpret_cast<const char*>(block), static_cast<size_t>(archive.GetSize()));
  std::vector<uint8_t> file;
  if (compound::Write({{kContentsStream, contents.data(), contents.size()}}, file) != err::Success) return false;
  out.assign(file.begin(), file.end());
  return true;
}

void CZarqDoc::MakeVersion1Backup() {
  const std::string backup = m_baseFolder + kVersion1Backup;
  if (fileio::GetPathKind(backup.c_str()) != fileio::PathKind::Missing) return;
  WriteLine(m_log, 2, "logDocumentBackupCreating0", backup);
  const uint32_t error = fileio::CopyFileExclusive(m_path.c_str(), backup.c_str(), 0444);
  if (error && error != err::AlreadyExists) {
    WriteLine(m_log, 5, "logDocumentBackupFailed1", m_path, backup);
    WriteLine(m_log, 5, "logDocumentErrorText0", err::DescribeError(error));
  }
}

std::string CZarqDoc::TemporaryBackupName() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char name[64];  // room for any int the compiler can imagine in the fields
  std::snprintf(name, sizeof name, "TemporaryBackup%04d%02d%02d.zql", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday);
  return name;
}

bool CZarqDoc::WriteTarget(const std::string& target, std::string_view bytes) {
  g_stoppedBeforeMove = false;
  if (g_saveHook) fileio::SetReplaceHookForTests(&BeforeMove, nullptr);
  // An existing file is replaced by a complete copy written beside it under
  // today's backup name: should the replacement fail, the new document
  // stays there, under a name the user finds.
  const std::string staging = TemporaryBackupName();
  fileio::ReplaceStage failedAt = fileio::ReplaceStage::kNone;
  m_lastSaveError = WriteFileBytesVia(target.c_str(), staging.c_str(), bytes.data(), bytes.size(), &failedAt);
  if (g_saveHook) fileio::SetReplaceHookForTests(nullptr, nullptr);
  if (g_stoppedBeforeMove) m_lastSaveError = err::Cancelled;
  if (m_lastSaveError) {
    const std::string stagingPath = FolderOf(target) + staging;
    if (failedAt == fileio::ReplaceStage::kRemovingLeftover)
      WriteLine(m_log, 5, "msgFileErrorDeleteTemporary0", stagingPath);
    else if (failedAt == fileio::ReplaceStage::kRenaming)
      WriteLine(m_log, 5, "msgFileErrorRename1", stagingPath, target);
    else
      WriteLine(m_log, 5, "msgFileErrorWrite0", target);
    WriteLine(m_log, 5, "logDocumentErrorText0", err::DescribeError(m_lastSaveError));
    return false;
  }
  return true;
}

bool CZarqDoc::SaveDocument(const char* nativePath) {
  m_lastSaveError = 0;
  m_needsNewName = false;
  std::string target = nativePath && *nativePath ? nativePath : "";
  if (target.empty()) {
    // An imported text keeps its own format: the package needs a new name.
    if (m_sourceFormat == kSourceXmlText || m_sourceFormat == kSourceGedcom || m_path.empty()) {
      m_needsNewName = true;
      return false;
    }
    target = m_path;
  }
  // The package cannot hold the password: the user decides before anything
  // is written.
  if (!(m_global->GetOptions() & kOptionFastSave) && m_global->Settings().HasPassword()) {
    const ProtectedPackageAnswer answer = g_protectedPackageAsker ? g_protectedPackageAsker(target.c_str())
                                                                  : ProtectedPackageAnswer::kKeepWithFastSave;
    if (answer == ProtectedPackageAnswer::kCancel) {
      m_lastSaveError = err::Cancelled;
      return false;
    }
    if (answer == ProtectedPackageAnswer::kKeepWithFastSave) m_global->SetFastSave(true);
  }
  // The user may first centre a tree that lies away from the origin, or
  // keep the file as it is on disk.
  IDocumentView* view = m_global->GetActiveView();
  if (!CheckDiagramExtents(*m_global, view ? view->GetCurrentPage() : 0, target)) {
    m_lastSaveError = err::Cancelled;
    return false;
  }
  const int64_t started = NowNs();
  // A 1.x file is kept as it was before the first save replaces it.
  if (m_sourceFormat == kSourceVersion1 && !m_path.empty()) MakeVersion1Backup();
  auto abandoned = [this]() {
    m_lastSaveError = err::Cancelled;
    return false;
  };
  if (!SaveStepReached(SaveStep::kBackupMade)) return abandoned();
  // The move would replace a file its owner marked read-only.
  struct stat info{};
  if (stat(target.c_str(), &info) == 0 && !(info.st_mode & S_IWUSR)) {
    m_lastSaveError = err::AccessDenied;
    WriteLine(m_log, 5, "msgFileErrorWrite0", target);
    return false;
  }
  // Links and relationships name their ends by ID in the file: an object
  // made since the last save gets its number before anything is written.
  m_global->AssignMissingIds();
  std::string bytes;
  if (m_global->GetOptions() & kOptionFastSave) {
    if (!SaveStepReached(SaveStep::kDataWritten)) return abandoned();
    if (!BuildCompoundFile(false, bytes)) {
      m_lastSaveError = err::InvalidData;
      WriteLine(m_log, 5, "msgFileErrorWrite0", target);
      return false;
    }
  }
  TextBuffer package;
  if (!(m_global->GetOptions() & kOptionFastSave)) {
    // A tree too large for memory (or for the package's sizes) ends the
    // save here, before the target is touched: the document stays open and
    // as it was, the file as it was, and the log says why.
    try {
      m_flags |= kFlagSaving;
      m_global->UpdateReferences();
      // The text goes into the package's compressor piece by piece as it
      // is written: the save holds the compressed package, never the whole
      // text. A text the package reader would refuse (a file that never
      // opens again) stops the save as a text too large for memory does.
      PackageTextSink sink(package);
      WriteDocumentTo(*m_global, sink, 0);
      m_flags &= ~kFlagSaving;
      m_lastSaveError = AddSideEntries(package);
      if (!SaveStepReached(SaveStep::kDataWritten)) return abandoned();
    } catch (const std::bad_alloc&) {
      m_flags &= ~kFlagSaving;
      m_lastSaveError = err::OutOfMemory;
    } catch (const std::length_error&) {
      // The text is longer than a package holds (the text buffer's own
      // limit included): no memory would change that.
      m_flags &= ~kFlagSaving;
      m_lastSaveError = err::FileTooLarge;
    }
    if (m_lastSaveError) {
      WriteLine(m_log, 5, "msgFileErrorWrite0", target);
      WriteLine(m_log, 5, "logDocumentTooLargeToSave0", err::DescribeError(m_lastSaveError));
      return false;
    }
  }
  if (!SaveStepReached(SaveStep::kFileBuilt)) return abandoned();
  // A temporary file beside the target, flushed, then moved over it. The
  // package is written from where it was built: a copy would double the
  // memory a large tree needs at its peak.
  const bool packaged = !(m_global->GetOptions() & kOptionFastSave);
  if (!WriteTarget(target, packaged ? std::string_view(package.CStr(), static_cast<size_t>(package.GetLength()))
                                    : std::string_view(bytes)))
    return false;
  // What saves of this file interrupted earlier left beside it goes now.
  fileio::RemoveInterruptedReplacements(target.c_str(), started);
  SetPath(target.c_str());
  m_sourceFormat = kSourceNative;
  m_flags &= ~kFlagReadOnly;
  SetModified(false);
  return true;
}

bool CZarqDoc::SaveVersion1Copy(const char* nativePath) {
  if (!nativePath || !*nativePath) return false;
  // The 1.x record of an individual is not known well enough to be read
  // back, so a copy holding one would be a file nobody can open.
  for (void* item : m_global->DrawnObjects()) {
    if (static_cast<IArchiveObject*>(item)->GetTypeCode() == kTypeIndividual) {
      m_lastSaveError = err::NotSupported;
      WriteLine(m_log, 5, "logDocumentVersion1Individuals0", nativePath);
      return false;
    }
  }
  const uint32_t previous = m_sourceFormat;
  m_sourceFormat = kSourceVersion1Save;
  std::string bytes;
  const bool built = BuildCompoundFile(true, bytes);
  m_sourceFormat = previous;
  if (!built) {
    m_lastSaveError = err::InvalidData;
    WriteLine(m_log, 5, "msgFileErrorWrite0", nativePath);
    return false;
  }
  return WriteTarget(nativePath, bytes);
}

bool CZarqDoc::FileSave() {
  m_needsNewName = false;
  m_flags = (m_flags & ~kFlagXmlTaken) | kFlagSaving;
  FireEventNoArgs(m_events, kEventSaving);
  const bool taken = (m_flags & kFlagXmlTaken) != 0;
  m_flags &= ~(kFlagXmlTaken | kFlagSaving);
  if (taken) {
    // Scripts rely on this; the log says why the file did not change.
    WriteLine(m_log, 2, "logDocumentSavedByScript");
    return true;
  }
  // A vanished or read-only file is saved under a name the user gives.
  if (m_path.empty() || !IsWritableFile(m_path)) {
    m_needsNewName = true;
    return false;
  }
  return SaveDocument(nullptr);
}

void CZarqDoc::CloseDocument() {
  FireEventNoArgs(m_events, kEventClosing);
  // A load still waiting on the user's answer to its warning ends.
  SignalDocumentClosed();
  SetGlobal(nullptr);
  SetPath(nullptr);
  m_sideEntries.clear();
  m_viewSettings = std::make_unique<CViewSettings>();
  m_sourceFormat = kSourceNative;
  m_modified = false;
}

bool CZarqDoc::IsModified() const { return m_modified || m_global->History().IsModifiedSinceSave(); }

void CZarqDoc::SetModified(bool modified) {
  m_modified = modified;
  if (!modified) m_global->History().MarkSaved();
}

std::u16string CZarqDoc::GetTextXml() {
  if (m_flags & kFlagInvisible) return {};
  m_flags |= kFlagXmlTaken;
  // A script that takes the text while the document saves writes the file
  // itself: its objects need their IDs as the program's own save gives them.
  if (m_flags & kFlagSaving) m_global->AssignMissingIds();
  m_global->UpdateReferences();
  TextBuffer out;
  WriteDocument(*m_global, out, 1200);
  // A script that takes the text while the document saves has saved it.
  if (m_flags & kFlagSaving) SetModified(false);
  return std::u16string(reinterpret_cast<const char16_t*>(out.CStr()), static_cast<size_t>(out.GetLength()) / 2);
}

bool CZarqDoc::SetTextXml(std::u16string_view text) {
  if (m_flags & kFlagInvisible) return false;
  // The loader decides the encoding by the byte-order mark alone.
  std::string bytes = "\xFF\xFE";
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
