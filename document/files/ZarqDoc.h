#pragma once
// One open family tree: the data object, where it came from and where it is
// saved. Opening reads any input the loader knows (a document package, a
// document XML text, GEDCOM) and compound files: older (1.x) documents and
// the compact save form. Saving writes the native package, a ZIP whose
// entry "Data.xml" holds the document XML, or, when the tree's Fast Save
// option is set, a compound file; either replaces the target in one step,
// so that a save that fails or is interrupted at any point leaves the
// previous file whole. An imported text (document XML or GEDCOM) is never
// overwritten: it must be saved under a new name. A 1.x document is copied
// to "v1x.backup.zql" beside it before its first save in the new form.
//
// Compound files hold one stream, "Contents": a byte of document state and
// one object archive (the data object, its drawn objects and the view
// settings). A compound file without that stream, or whose archive cannot
// be read whole, is refused with the archive's error; nothing is guessed.
//
// The windows (frame, views, file dialogs) are the application's: it hands
// the view state over through ViewSettings() and asks for a name when
// NeedsNewName() says so. Scripts connect to Events() and receive "saving"
// (1) and "closing" (2).

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "document/pages/ViewSettings.h"
#include "foundation/automation/Variant.h"
#include "foundation/services/EventFiring.h"
#include "objects/AutoArrange.h"

class CGlobal;
class LogControl;
class TextBuffer;

class CZarqDoc {
 public:
  // Where the open tree came from.
  enum SourceFormat : uint32_t {
    kSourceNative = 0,
    kSourceVersion1 = 1,
    kSourceXmlText = 2,
    kSourceGedcom = 3,
    kSourceVersion1Save = 6,  // only while a 1.x copy is written
  };
  // Flag word.
  static constexpr uint32_t kFlagSaving = 0x10000;
  static constexpr uint32_t kFlagXmlTaken = 0x20000;
  static constexpr uint32_t kFlagInvisible = 0x40000;
  static constexpr uint32_t kFlagOpenCancelled = 0x80000;
  static constexpr uint32_t kFlagReadOnly = 0x100000;
  static constexpr uint32_t kFlagRightToLeft = 0x200000;
  static constexpr uint32_t kFlagMultiUser = 0x400000;
  // Dispatch identifiers of the document's events.
  static constexpr int32_t kEventSaving = 1;
  static constexpr int32_t kEventClosing = 2;
  // The stream of a compound file that holds the document.
  static constexpr char kContentsStream[] = "Contents";
  static constexpr char kVersion1Backup[] = "v1x.backup.zql";

  // The log receives what opening and saving did; it may be null.
  explicit CZarqDoc(LogControl* log = nullptr);
  ~CZarqDoc();
  CZarqDoc(const CZarqDoc&) = delete;
  CZarqDoc& operator=(const CZarqDoc&) = delete;

  // Never null: an empty tree until one is opened.
  CGlobal& Global() noexcept { return *m_global; }
  // Deletes the tree held and takes the new one (null: an empty tree); view
  // settings the tree carries (older documents) become the document's.
  void SetGlobal(std::unique_ptr<CGlobal> global);

  // Reads the file into a new tree; false (the tree held unchanged) when it
  // cannot be read; the log says why. The progress is that of the layout
  // an imported tree gets (see AutoArrange); stopped, the tree stays on
  // its grid.
  bool OpenDocument(const char* nativePath, const ArrangeProgress& progress = {});
  // Saves to the path, or to the document's own path when null; false when
  // there is no path to save to (an imported text without a new name) or
  // the write failed (the previous file is then untouched).
  bool SaveDocument(const char* nativePath = nullptr);
  // The File Save command: fires "saving" to the scripts first; a script
  // that took the document's XML meanwhile has handled the save (true,
  // nothing written). Otherwise SaveDocument to the document's path; false
  // with NeedsNewName() when the application must ask for one.
  bool FileSave();
  // Writes the tree as a compound file in the older (1.x) form; the source
  // format is kept.
  bool SaveVersion1Copy(const char* nativePath);
  // Fires "closing", then forgets the tree and the path.
  void CloseDocument();

  // True when the last save could not go on without a name from the user
  // (an imported text, a read-only or vanished file, no path yet).
  bool NeedsNewName() const noexcept { return m_needsNewName; }

  // The document as UTF-16 document XML (scripts); empty for an invisible
  // document. Taken while "saving" is fired, it handles the save.
  std::u16string GetTextXml();
  // Replaces the tree by the one the UTF-16 document XML describes; false
  // (the tree held unchanged) when it cannot be read or the document is
  // invisible.
  bool SetTextXml(std::u16string_view text);

  bool IsModified() const;
  void SetModified(bool modified);

  // --- what scripts read
  // The file name of the path, folder left out.
  std::string GetFileName() const;
  const std::string& GetBaseFolder() const noexcept { return m_baseFolder; }
  // The file name without folder and extension (the script's Name).
  std::string GetFileTitle() const;
  std::string GetTitle() const;
  std::string GetDescription() const;
  bool IsTextDirectionRtl() const noexcept { return (m_flags & kFlagRightToLeft) != 0; }
  void EnableMultiUser(bool on) noexcept { SetFlag(kFlagMultiUser, on); }
  void SetInvisible(bool on) noexcept { SetFlag(kFlagInvisible, on); }
  void SetRightToLeft(bool on) noexcept { SetFlag(kFlagRightToLeft, on); }
  // The window title: the file title, " *" when modified, " @ " and the
  // page's name when one is given; at most 200 characters.
  std::string GetTitleText(std::string_view pageName = {}) const;

  // The page a script names: a number (the index), a text (the first page
  // of that name), a page object (the same page), or a reference to one of
  // these; anything else means page 0. DISP_E_BADINDEX when no page answers.
  HRESULT ResolvePageArgument(const Variant& argument, int32_t& page) const;

  // --- entries a package holds beside "Data.xml": for a document of a
  // collaboration project, the data as last synchronised and which server
  // version that was. Read when a package opens, written back with every
  // save as a package (a compound file has no place for them); whoever
  // keeps them replaces them here (empty bytes remove one).
  static constexpr char kDataLastSyncEntry[] = "DataLastSync.xml";
  static constexpr char kCollaborationInfoEntry[] = "CollaborationInfo.xml";
  // The entry's bytes, or null when the package has none of that name.
  const std::string* GetPackageEntry(const std::string& name) const;
  void SetPackageEntry(const std::string& name, std::string bytes);

  const std::string& GetPath() const noexcept { return m_path; }
  uint32_t GetSourceFormat() const noexcept { return m_sourceFormat; }
  // The lines of the last file opened that were damaged and skipped (each
  // named in the log); 0 for a whole file.
  int32_t GetSkippedLines() const noexcept { return m_skippedLines; }
  uint32_t GetFlags() const noexcept { return m_flags; }
  // The error of the last failed save (0 when it worked).
  uint32_t GetLastSaveError() const noexcept { return m_lastSaveError; }
  CViewSettings& ViewSettings() noexcept { return *m_viewSettings; }
  CConnectionPoint& Events() noexcept { return m_events; }

  // Saving a password-protected tree as a package, which has no place for
  // the password: the windows ask the user whether to keep the protection
  // (the tree is then saved with Fast Save from now on), to save the
  // package without it, or to save nothing. Without an asker the protection
  // is kept.
  enum class ProtectedPackageAnswer { kKeepWithFastSave, kSaveUnprotected, kCancel };
  using ProtectedPackageAsker = ProtectedPackageAnswer (*)(const char* nativePath);

  // For tests: the save calls the hook at each of its steps; false there
  // abandons the save as a crash at that moment would (the previous file
  // stays; the error is Cancelled, 1223). Null removes it.
  enum class SaveStep { kBackupMade, kDataWritten, kFileBuilt, kBeforeMove };
  using SaveStepHook = bool (*)(SaveStep step, void* context);
  static void SetSaveStepHookForTests(SaveStepHook hook, void* context);
  // For tests: the most bytes of document text a save packages (0: what
  // the package reader reads back, kZipMaxEntrySize).
  static void SetPackageTextLimitForTests(uint64_t bytes);
  // "TemporaryBackup" and today's date (year, month, day), ".zql": the name
  // of the complete copy a save writes beside the file it replaces.
  static std::string TemporaryBackupName();

 private:
  void SetPath(const char* nativePath);
  void SetFlag(uint32_t bit, bool on) noexcept { m_flags = on ? (m_flags | bit) : (m_flags & ~bit); }
  bool OpenCompoundFile(const char* nativePath, const ArrangeProgress& progress);
  bool OpenWithLoader(const char* nativePath, const ArrangeProgress& progress);
  bool BuildCompoundFile(bool version1, std::string& out);
  void MakeVersion1Backup();
  bool WriteTarget(const std::string& target, std::string_view bytes);
  void ReadSideEntries(const char* nativePath);
  uint32_t AddSideEntries(TextBuffer& package) const;

  LogControl* m_log;
  std::unique_ptr<CGlobal> m_global;
  std::unique_ptr<CViewSettings> m_viewSettings;
  CConnectionPoint m_events;
  uint32_t m_sourceFormat = kSourceNative;
  int32_t m_skippedLines = 0;
  uint32_t m_flags = 0;
  std::string m_path;
  std::string m_baseFolder;
  bool m_modified = false;
  bool m_needsNewName = false;
  std::map<std::string, std::string> m_sideEntries;
  uint32_t m_lastSaveError = 0;
};

// Installs the question asked before a protected tree is saved as a package
// (the windows install theirs); gives back the one it replaces.
CZarqDoc::ProtectedPackageAsker SetProtectedPackageAsker(CZarqDoc::ProtectedPackageAsker asker);
