#pragma once
// One open family tree: the data object, where it came from and where it is
// saved. Opening reads any input the loader knows (a document package, a
// document XML text); saving always writes the native package, a ZIP whose
// entry "Data.xml" holds the document XML, and replaces the target in one
// step so that a failed save never leaves a half-written file. An imported
// text (document XML or GEDCOM) is never overwritten by a package: it must
// be saved under a new name. The windows (frame, views, file dialogs,
// automation) are the application's; this class holds no window.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class CGlobal;
class LogControl;

class CZarqDoc {
 public:
  // Where the open tree came from.
  enum SourceFormat : uint32_t {
    kSourceNative = 0,
    kSourceVersion1 = 1,
    kSourceXmlText = 2,
    kSourceGedcom = 3,
  };
  // Flag word.
  static constexpr uint32_t kFlagSaving = 0x10000;
  static constexpr uint32_t kFlagInvisible = 0x40000;
  static constexpr uint32_t kFlagOpenCancelled = 0x80000;
  static constexpr uint32_t kFlagReadOnly = 0x100000;
  static constexpr uint32_t kFlagRightToLeft = 0x200000;
  static constexpr uint32_t kFlagMultiUser = 0x400000;

  // The log receives what opening and saving did; it may be null.
  explicit CZarqDoc(LogControl* log = nullptr);
  ~CZarqDoc();
  CZarqDoc(const CZarqDoc&) = delete;
  CZarqDoc& operator=(const CZarqDoc&) = delete;

  // Never null: an empty tree until one is opened.
  CGlobal& Global() noexcept { return *m_global; }
  // Deletes the tree held and takes the new one (null: an empty tree).
  void SetGlobal(std::unique_ptr<CGlobal> global);

  // Reads the file into a new tree; false (the tree held unchanged) when the
  // loader failed; the log says why.
  bool OpenDocument(const char* nativePath);
  // Saves to the path, or to the document's own path when null; false when
  // there is no path to save to (an imported text without a new name) or
  // the write failed (the previous file is then untouched).
  bool SaveDocument(const char* nativePath = nullptr);
  // Forgets the tree and the path.
  void CloseDocument();

  // The document as UTF-16 document XML (scripts); empty for an invisible
  // document.
  std::u16string GetTextXml();
  // Replaces the tree by the one the UTF-16 document XML describes; false
  // (the tree held unchanged) when it cannot be read or the document is
  // invisible.
  bool SetTextXml(std::u16string_view text);

  bool IsModified() const;
  void SetModified(bool modified);

  const std::string& GetPath() const noexcept { return m_path; }
  const std::string& GetBaseFolder() const noexcept { return m_baseFolder; }
  // The file name without folder and extension.
  std::string GetFileTitle() const;
  uint32_t GetSourceFormat() const noexcept { return m_sourceFormat; }
  uint32_t GetFlags() const noexcept { return m_flags; }
  // The error of the last failed save (0 when it worked).
  uint32_t GetLastSaveError() const noexcept { return m_lastSaveError; }

 private:
  void SetPath(const char* nativePath);

  LogControl* m_log;
  std::unique_ptr<CGlobal> m_global;
  uint32_t m_sourceFormat = kSourceNative;
  uint32_t m_flags = 0;
  std::string m_path;
  std::string m_baseFolder;
  bool m_modified = false;
  uint32_t m_lastSaveError = 0;
};
