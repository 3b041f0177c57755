/*
 * Generates a report from a document and a skin: Config.xml is parsed, its <Report> elements
 * become page plans, and each plan's template is compiled to a script that fills a buffer written
 * to the target storage. Planning finishes before the first script runs, so the hrefs of loop
 * objects are known to earlier pages too. A cancel flag and an abort level, shared by the steps,
 * decide whether a page, a template or the whole run stops. The mutex guards the script host,
 * which Abort may reach while the run is creating or using it. Output names pass through
 * NormaliseRelative before anything is written.
 */
#include "report/ReportGenerator.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/base/RuntimeObject.h"
#include "document/catalogue/PropertyCatalogue.h"
#include "document/files/GedcomExport.h"
#include "foundation/services/ErrorInfo.h"
#include "foundation/storage/FileStorage.h"
#include "foundation/storage/FileUtils.h"
#include "foundation/storage/ZipPackage.h"
#include "foundation/containers/PtrArray.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/text/Unicode.h"
#include "foundation/xml/XmlNode.h"
#include "objects/individuals/PersonFamilies.h"
#include "objects/pictures/ImageCache.h"
#include "objects/pictures/PictureRecord.h"
#include "platform/PngStreamWriter.h"
#include "report/AutomationObjects.h"
#include "report/ReportObjects.h"
#include "report/ReportSkin.h"
#include "report/ReportUtil.h"
#include "report/TypeLibrary.h"
#include "report/ValueObjects.h"

namespace fs = std::filesystem;

namespace {

// The longest single wait in Sleep, and so roughly the delay before it notices a cancel.
constexpr int32_t kSleepSliceMs = 20;
constexpr size_t kMaxNameSegment = 200;   // bytes of one folder or file name
constexpr size_t kMaxLoopValue = 80;      // characters a document value gives a name

std::u16string Num(int64_t n) { return Utf8ToU16(std::to_string(n)); }

std::u16string Wide(const char* utf8) { return utf8 ? Utf8ToU16(utf8) : std::u16string(); }

// Folds A to Z alone; names that differ in the case of other letters, such as accented ones, stay
// different.
std::u16string Lower(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  return out;
}

// A name as the log shows it: control characters (a NUL) made visible.
std::u16string Printable(std::u16string_view name) {
  std::u16string out;
  for (char16_t c : name.substr(0, 300)) {
    if (c < 32) out += u"\\x" + Num(c);
    else out += c;
  }
  if (name.size() > 300) out += u"...";
  return out;
}

// The first child element of that name (case-blind), or null.
const XmlNode* Child(const XmlNode* node, const char* name) {
  if (!node) return nullptr;
  for (const XmlNode* child = node->firstChild; child; child = child->next)
    if (!child->IsComment() && child->HasName() && XmlNamesEqual(child->name, name)) return child;
  return nullptr;
}

// An attribute, or a child element's text, of that name; null when absent.
const XmlNode* Field(const XmlNode* node, const char* name) {
  if (!node) return nullptr;
  // The attribute wins when a child element has the same name.
  if (XmlNode* attribute = node->FindAttribute(name)) return attribute;
  return Child(node, name);
}

// Null means the field is absent and "" that it is there without a value, so callers that need a
// text test both the pointer and its first character.
const char* FieldValue(const XmlNode* node, const char* name) {
  const XmlNode* field = Field(node, name);
  return field ? (field->value ? field->value : "") : nullptr;
}

bool ReadNativeFile(const fs::path& path, std::string& bytes) {
  std::error_code ec;
  // Folders, devices and missing files are turned away before the stream is opened.
  if (!fs::is_regular_file(path, ec)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// A relative name below a folder: '\' made '/', "." and empty segments
// dropped; false for an absolute name, a drive, "..", NUL or control
// characters, or a segment longer than a file system takes.
bool NormaliseRelative(std::u16string_view name, std::u16string& out) {
  out.clear();
  if (name.empty()) return false;
  if (name[0] == u'/' || name[0] == u'\\') return false;
  if (name.size() >= 2 && name[1] == u':') return false;
  size_t start = 0;
  // The <= lets the loop look at the segment after the last separator, even an empty one.
  // "img\.\a.png" gives the segments "img", "." and "a.png" and comes out as "img/a.png".
  while (start <= name.size()) {
    size_t end = start;
    while (end < name.size() && name[end] != u'/' && name[end] != u'\\') ++end;
    const std::u16string_view segment = name.substr(start, end - start);
    if (segment == u"..") return false;
    for (char16_t c : segment)
      if (c < 32 || c == u':') return false;
    // Measured in UTF-8 bytes, not characters: 100 characters of three bytes each make 300 and are
    // refused.
    if (U16ToUtf8(segment).size() > kMaxNameSegment) return false;
    if (!segment.empty() && segment != u".") {
      if (!out.empty()) out += u'/';
      out += segment;
    }
    start = end + 1;
  }
  // A name made of nothing but dots and separators, such as "./.", leaves no segment and is
  // refused.
  return !out.empty();
}

}  // namespace

void ReportGenerator::Abort() {
  // Set before the lock is taken, so loops that poll the flag stop even if the mutex is busy for a
  // while.
  m_cancel.store(true);
  std::lock_guard<std::mutex> lock(m_hostMutex);
  // Remembers an abort that arrives before the host exists; RunReport looks at it again once the
  // engine has started.
  m_abortRequested = true;
  if (m_host) m_host->Abort();
}

// Accepts exactly "#" and six hex digits in either case. The colour is left untouched when the
// text is refused, so a caller can preset a default.
bool ParseHtmlColour(std::u16string_view text, uint32_t& colour) {
  if (text.size() != 7 || text[0] != u'#') return false;
  uint32_t rgb = 0;
  for (size_t i = 1; i < 7; ++i) {
    const char16_t c = text[i];
    uint32_t digit;
    if (c >= u'0' && c <= u'9') digit = c - u'0';
    else if (c >= u'a' && c <= u'f') digit = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F') digit = c - u'A' + 10;
    else return false;
    rgb = rgb << 4 | digit;
  }
  // Swaps red and blue, since the result holds red in its lowest byte: "#FF8000" is read as
  // 0xFF8000 and becomes 0x0080FF.
  colour = (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16;
  return true;
}

ReportGenerator::ReportGenerator(CGlobal& document, std::u16string skinFolder)
    : m_document(document),
      m_skinFolder(std::move(skinFolder)),
      m_buffer(std::make_unique<ReportBufferObject>(*this)),
      m_generatorObject(std::make_unique<ReportGeneratorObject>(*this)),
      m_languageDictionary(std::make_unique<LanguageDictionaryObject>(*this)) {}

ReportGenerator::~ReportGenerator() {
  // Scripts' values go with the engine, then the objects they reached.
  {
    // Without the lock, an Abort from another thread could call a host that is just being
    // destroyed.
    std::lock_guard<std::mutex> lock(m_hostMutex);
    m_host.reset();
  }
  m_loopItem = ScriptRef();
  m_collections.clear();
  m_util = ScriptRef();
  // The value factory was built on the model, so it must go before the model does.
  m_values.reset();
  m_model.reset();
  m_texts.RestoreSkinTexts();
  // Still true only if RunReport did not get to restore the previous run itself, which keeps that
  // from being done twice.
  if (m_installed) SetActiveReport(m_previousRun);
}

// ---------------------------------------------------------------------------
// Log

void ReportGenerator::WriteLog(ReportLogKind kind, std::u16string_view text, uint32_t colour) {
  ReportLogLine line{kind, colour, std::u16string(text)};
  // The sink must see the line before it is moved into m_log.
  if (m_logSink) m_logSink(line);
  m_log.push_back(std::move(line));
}

// Logs a text the first time it comes and drops repeats, so a fault met again on hundreds of pages
// gives one line, provided the wording is the same. m_errors keeps the text as given, while the
// log copy is made to end in a line feed.
void ReportGenerator::AddError(std::u16string_view text) {
  if (text.empty()) return;
  std::u16string copy(text);
  if (!m_errorSet.insert(copy).second) return;
  m_errors.push_back(copy);
  if (copy.back() != u'\n') copy += u'\n';
  WriteLog(ReportLogKind::Error, copy, kReportColourError);
}

// Goes straight to the log and not through AddError, so repeats are shown and m_errors, which
// RunReport counts at the end, does not grow.
void ReportGenerator::LogConfigError(uint32_t line, std::u16string_view message) {
  WriteLog(ReportLogKind::Error, u"Error in Config.xml at line " + Num(line) + u": " + std::u16string(message) + u"\n");
}

void ReportGenerator::AppendLogLine(const char16_t* text) { AddError(text ? text : u""); }

// The pointer belongs to the map entry and is good until SetHref changes that object's text. Null
// means no href was ever set, "" that one was set and then emptied.
const char* ReportGenerator::GetHref(const CDocObject* object) {
  const auto found = m_hrefs.find(object);
  return found == m_hrefs.end() ? nullptr : found->second.c_str();
}

// Appends to the text in out, where SkinText replaces it. Cardinal 3 is looked up under the key
// "_Cardinal_3"; the Number form needs no entry, and a missing word returns false with nothing
// appended.
bool ReportGenerator::NumberWords(int32_t number, PhraseNumberForm form, std::u16string& out) {
  const std::string key = (form == PhraseNumberForm::Cardinal ? "_Cardinal_" : "_Ordinal_") + std::to_string(number);
  if (form == PhraseNumberForm::Number) {
    out += m_languageDictionary->OrdinalFormatted(number);
    return true;
  }
  const std::string* text = m_languageDictionary->Find(key);
  if (!text) return false;
  out += Utf8ToU16(*text);
  return true;
}

bool ReportGenerator::SkinText(const std::string& key, std::u16string& out) const {
  const std::string* text = m_languageDictionary->Find(key);
  if (!text) return false;
  out = Utf8ToU16(*text);
  return true;
}

// Calls the utility object's FormatPhrase by name, the way a script would, so phrases come out the
// same from both sides. Before RunReport has created that object the result is false and out is
// empty.
bool ReportGenerator::FormatPhrase(const char* method, std::u16string_view templ, const ScriptValue& arguments,
                                   std::u16string& out) {
  out.clear();
  int32_t id = 0;
  if (!m_util || m_util->GetIdsOfNames(u"FormatPhrase", id) != S_OK) return false;
  const ScriptValue args[] = {ScriptValue::Text(std::u16string(templ)), arguments};
  ScriptValue result;
  // Empty arguments are left off the call altogether, so the callee sees one argument and not a
  // second, empty one.
  if (m_util->Invoke(id, kInvokeMethod, ScriptArgs(args, arguments.IsEmpty() ? 1 : 2), &result) < 0 ||
      result.GetKind() != ScriptValue::Kind::Text)
    return false;
  out = result.TextValue();
  return true;
}

// Gives null until RunReport has found the <Parameters> element, and also when the skin has none.
const char* ReportGenerator::GetParameter(const std::string& name) const {
  return m_parameters ? m_parameters->GetPathValue(name.c_str()) : nullptr;
}

// ---------------------------------------------------------------------------
// Files

bool ReportGenerator::CheckOutputName(std::u16string_view name, std::u16string& out) {
  if (NormaliseRelative(name, out)) return true;
  // Shown through Printable because the refused name may hold the very control characters it is
  // refused for.
  AddError(u"The file name '" + Printable(name) +
           u"' is refused: a report writes only below its own folder (no absolute names, drives or \"..\")");
  return false;
}

bool ReportGenerator::ReadSkinFile(std::u16string_view name, std::string& bytes) const {
  std::u16string relative;
  if (!NormaliseRelative(name, relative) || !ReadSkinFileAt(relative, bytes)) return false;
  // Noted after a successful read and in lower case, so different spellings of one file count
  // once.
  m_usedSkinFiles.insert(Lower(relative));
  return true;
}

std::u16string ReportGenerator::GetStartPage() const {
  // The element's text is returned unchecked and unnormalised; an absent or empty element gives an
  // empty text.
  const XmlNode* page = Child(m_generator, "StartPage");
  return page && page->value ? Utf8ToU16(page->value) : std::u16string();
}

std::u16string ReportGenerator::GetPicturesFolder() const {
  const char* folder = GetParameter("_PathPictures");
  return folder ? Utf8ToU16(folder) : std::u16string();
}

bool ReportGenerator::ReadSkinFileAt(const std::u16string& relative, std::string& bytes) const {
  const fs::path folder = fs::path(U16ToUtf8(m_skinFolder));
  // A link that leads out of the skin's folder is not followed: a skin
  // from elsewhere must not publish the user's other files.
  if (PathResolvesInside(folder, folder / U16ToUtf8(relative)) && ReadNativeFile(folder / U16ToUtf8(relative), bytes))
    return true;
  // Skins name their files in any case: find each segment case-blind.
  fs::path path = folder;
  // Walks down one segment at a time: "img/logo.png" may find "IMG" in the skin folder and then
  // "Logo.PNG" in it. If two entries differ in case alone, the first the directory lists is taken.
  size_t start = 0;
  std::error_code ec;
  while (start <= relative.size()) {
    size_t end = relative.find(u'/', start);
    if (end == std::u16string::npos) end = relative.size();
    const std::u16string wanted = Lower(relative.substr(start, end - start));
    bool found = false;
    for (const auto& entry : fs::directory_iterator(path, ec)) {
      if (Lower(Utf8ToU16(entry.path().filename().string())) == wanted) {
        path = entry.path();
        found = true;
        break;
      }
    }
    // A folder that cannot be opened lists nothing and ends here as well.
    if (!found) return false;
    start = end + 1;
  }
  // Checked again on the path actually found, because a matched entry may itself be a link that
  // leads elsewhere.
  return PathResolvesInside(folder, path) && ReadNativeFile(path, bytes);
}

bool ReportGenerator::WriteOutputFile(std::u16string_view name, const void* data, size_t size) {
  std::u16string checked;
  // Without a target, before RunReport has begun, nothing can be written.
  if (!m_target || !CheckOutputName(name, checked)) return false;
  const uint32_t result = m_target->PutFile(checked.c_str(), data, size, 0);
  if (result == 0) {
    m_stats.files.fetch_add(1);
    return true;
  }
  HandleWriteError(result, checked);
  // A file skipped because it is there already (a resumed report) is no
  // failure of the run.
  return result == 183;
}

bool ReportGenerator::WritePage(std::u16string_view name) {
  // Counted before the name check and the write, so the page total of the summary includes pages
  // that were skipped or failed.
  m_stats.generated.fetch_add(1);
  std::u16string checked;
  if (!m_target || !CheckOutputName(name, checked)) return false;
  const std::string bytes = U16ToUtf8(m_buffer->Text());
  // The storage tells of an unchanged file through its counter alone, so the counter is compared
  // before and after the write.
  const int32_t unchangedBefore = m_target->GetUnchangedCount();
  const uint32_t result = m_target->PutFile(checked.c_str(), bytes.data(), bytes.size(), 0);
  if (result != 0) {
    HandleWriteError(result, checked);
    return false;
  }
  // An unchanged page is counted as written too; LogSummary subtracts it again.
  m_stats.written.fetch_add(1);
  if (m_target->GetUnchangedCount() != unchangedBefore) m_stats.unchanged.fetch_add(1);
  return true;
}

void ReportGenerator::HandleWriteError(uint32_t code, std::u16string_view name) {
  // Once the run is being given up, further write failures are consequences of that and would bury
  // the first error.
  if (m_abortLevel.load() >= kAbortReport || m_cancel.load()) return;
  if (code == 183) {
    m_stats.skipped.fetch_add(1);
    // Resuming skips every page already there: counted, not told one by one.
    if (!(m_target && (m_target->GetOptions() & kStorageRefuseOverwrite)))
      WriteLog(ReportLogKind::Progress, u"Skipping file '" + std::u16string(name) + u"'\n");
    return;
  }
  ErrorInfo info;
  info.SetCode(code);
  AddError(u"Unable to write file '" + std::u16string(name) + u"'.\n\tError: " + std::u16string(info.GetMessage(false) ? info.GetMessage(false) : u""));
  // These two codes end the whole report instead of costing one page; RunTemplate sees the level
  // and returns false.
  if (code == 12007 || code == 12029) m_abortLevel.store(kAbortReport);
}

bool ReportGenerator::CopySkinFile(std::u16string_view source, std::u16string_view destination) {
  WriteLog(ReportLogKind::Progress, u"Copying '" + std::u16string(source) + u"'\n");
  std::u16string target;
  // With no destination the file keeps its place from the skin. The target is checked first, so a
  // refused name costs no read.
  if (!CheckOutputName(destination.empty() ? source : destination, target)) return false;
  std::string bytes;
  std::u16string relative;
  // The source must be a relative name as well; an absolute path or ".." gives the same error as a
  // missing file.
  if (!NormaliseRelative(source, relative) || !ReadSkinFile(relative, bytes)) {
    AddError(u"Error copying file '" + Printable(source) +
             u"' to destination report: the file cannot be found in the report skin");
    return false;
  }
  return WriteOutputFile(target, bytes.data(), bytes.size());
}

bool ReportGenerator::CopySkinFolder(std::u16string_view folder, std::u16string_view destination) {
  WriteLog(ReportLogKind::Progress, u"Copying '" + std::u16string(folder) + u"'\n");
  std::u16string target;
  std::u16string relative;
  if (!CheckOutputName(destination.empty() ? folder : destination, target)) return false;
  std::error_code ec;
  const fs::path root = fs::path(U16ToUtf8(m_skinFolder)) / (NormaliseRelative(folder, relative) ? U16ToUtf8(relative) : "");
  if (relative.empty() || !fs::is_directory(root, ec) ||
      !PathResolvesInside(fs::path(U16ToUtf8(m_skinFolder)), root)) {
    AddError(u"Error copying folder '" + Printable(folder) +
             u"' to destination report: the folder cannot be found in the report skin");
    return false;
  }
  bool all = true;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    // Files already copied stay in the target when a cancel stops the loop.
    if (m_cancel.load()) return false;
    const std::string leaf = it->path().filename().string();
    // Names that start with '_' or '.' are left out, and for a folder the whole tree below it:
    // with "_src/a.js" the walk does not enter "_src".
    if (!leaf.empty() && (leaf[0] == '_' || leaf[0] == '.')) {
      if (it->is_directory(ec)) it.disable_recursion_pending();
      continue;
    }
    // Links are passed over, so one inside the folder cannot bring in a file from outside the
    // skin.
    if (it->is_symlink(ec) || !it->is_regular_file(ec)) continue;
    std::string bytes;
    if (!ReadNativeFile(it->path(), bytes)) continue;
    // The path below the copied folder is kept: copying "img" to "pics" turns "img/icons/a.png"
    // into "pics/icons/a.png".
    const std::u16string name = target + u"/" + Utf8ToU16(fs::relative(it->path(), root, ec).generic_string());
    // The write stands left of &&, so the remaining files are still copied after one has failed.
    all = WriteOutputFile(name, bytes.data(), bytes.size()) && all;
  }
  return all;
}

bool ReportGenerator::MayUpload(const fs::path& local) {
  const fs::path skin = fs::path(U16ToUtf8(m_skinFolder));
  // An empty skin folder is excluded first, as it gives no folder for a file to be inside of.
  if (!m_skinFolder.empty() && PathResolvesInside(skin, local)) return true;
  // A picture of the report: one the document (as filtered) refers to.
  std::error_code ec;
  // Links and ".." are resolved on both sides, so two spellings of one file compare equal. The
  // document's pictures are gone through on each call that gets this far.
  const fs::path real = fs::weakly_canonical(local, ec);
  if (ec) return false;
  PtrArray pictures;
  m_document.GetObjectsOfType(pictures, kTypePicture);
  for (int32_t i = 0; i < pictures.GetCount(); ++i) {
    auto* object = static_cast<IRuntimeObject*>(pictures.GetAt(i));
    auto* record = static_cast<CPictureBase*>(object->QueryKind(kKindPictureRecord));
    const std::u16string path = record ? record->GetFullPath() : std::u16string();
    // Objects without a picture record and records without a path cannot vouch for a file.
    if (path.empty()) continue;
    const fs::path picture = fs::weakly_canonical(fs::path(U16ToUtf8(path)), ec);
    if (!ec && picture == real) return true;
  }
  return false;
}

// Returns the number of bytes published, which is 0 for an empty file. It returns -1 when the path
// is empty, refused or unreadable, and -3 when the write fails.
int64_t ReportGenerator::UploadLocalFile(std::u16string_view path, std::u16string_view destination) {
  std::string bytes;
  if (path.empty()) return -1;
  fs::path local = fs::path(U16ToUtf8(path));
  // A relative name is the skin's.
  if (local.is_relative()) local = fs::path(U16ToUtf8(m_skinFolder)) / local;
  // A skin copied from anywhere must not publish the user's other files.
  if (!MayUpload(local)) {
    AddError(u"The file '" + Printable(path) +
             u"' was not published: a skin uploads only its own files and the pictures of the report");
    return -1;
  }
  if (!ReadNativeFile(local, bytes)) return -1;
  // Without a destination just the leaf is kept, so "photos/2/a.png" lands as "a.png" at the top
  // of the report.
  const std::u16string name = destination.empty() ? Utf8ToU16(local.filename().string()) : std::u16string(destination);
  if (!WriteOutputFile(name, bytes.data(), bytes.size())) return -3;
  return static_cast<int64_t>(bytes.size());
}

HRESULT ReportGenerator::WritePicture(std::u16string_view name, const ScriptValue& picture) {
  std::u16string checked;
  if (!picture.IsObject() || !picture.ObjectValue() || !CheckOutputName(name, checked)) return E_INVALIDARG;
  // The script holds the picture's script object: find its document object.
  PtrArray pictures;
  m_document.GetObjectsOfType(pictures, kTypePicture);
  CPictureBase* record = nullptr;
  for (int32_t i = 0; i < pictures.GetCount() && !record; ++i) {
    auto* object = static_cast<IRuntimeObject*>(pictures.GetAt(i));
    // Compared by identity, which relies on the model handing out the same script object each time
    // it is asked about one document object.
    if (m_model->ObjectFor(object) == picture.ObjectValue())
      record = static_cast<CPictureBase*>(object->QueryKind(kKindPictureRecord));
  }
  // An object that is no picture of this document is refused as a bad argument, and nothing is
  // logged.
  if (!record) return E_INVALIDARG;
  const std::u16string path = record->GetFullPath();
  ImageLoadRequest request;
  request.decode.makeImage = true;
  // The picture must both load and decode to pixels, since the output is encoded anew from them;
  // the source file is not copied.
  if (path.empty() || LoadImageFile(path.c_str(), request) != 0 || request.decode.image.IsEmpty()) {
    AddError(u"The picture '" + path + u"' cannot be read, so '" + checked + u"' was not written");
    return E_FAIL;
  }
  const ImagePixels& image = request.decode.image;
  std::string png;
  // The data is PNG whatever extension the given name has.
  std::unique_ptr<PngStreamWriter> writer = PngStreamWriter::Create(image.Width(), image.Height(), png, 6, true);
  // A writer that could not be created is given a nonzero code, so the loop and Finish are passed
  // over and the error below is reported.
  uint32_t error = writer ? 0 : 8;
  // Rows go in one by one from the top, and the first failing row ends the loop.
  for (int32_t y = 0; y < image.Height() && error == 0; ++y) error = writer->AppendPixelRows(image.Row(y), 1);
  if (error == 0) error = writer->Finish();
  if (error != 0) {
    AddError(u"The picture '" + path + u"' cannot be written as '" + checked + u"'");
    return E_FAIL;
  }
  return WriteOutputFile(checked, png.data(), png.size()) ? S_OK : E_FAIL;
}

// Waits in slices so a cancel is noticed early: 50 ms becomes waits of about 20, 20 and 10. Zero
// or a negative time returns at once, and the steady clock keeps changes of the system time from
// stretching the wait.
void ReportGenerator::Sleep(int32_t milliseconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (!m_cancel.load()) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= until) break;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(until - now,
                                                                              std::chrono::milliseconds(kSleepSliceMs)));
  }
}

void ReportGenerator::SetHref(IRuntimeObject& object, const std::u16string& href) {
  // The key is the address of the object's CDocObject part, the one GetHref looks up; using the
  // address of the runtime object could miss it.
  const void* key = object.QueryKind(kKindDocObject);
  if (!key) return;
  if (href.empty()) {
    // An existing entry is emptied and not erased, and an object without an entry does not get
    // one.
    if (m_hrefs.count(key)) m_hrefs[key].clear();
    return;
  }
  m_hrefs[key] = U16ToUtf8(href);
}

// ---------------------------------------------------------------------------
// The run

bool ReportGenerator::LoadConfig() {
  std::string bytes;
  if (!ReadSkinFile(u"Config.xml", bytes)) {
    WriteLog(ReportLogKind::Error, u"The skin in '" + m_skinFolder + u"' has no configuration file Config.xml\n");
    return false;
  }
  m_config.SetTextCopy(bytes.data(), static_cast<int32_t>(bytes.size()));
  ErrorInfo errors;
  if (m_config.Parse(errors) != 0) {
    // The parser's own message comes first, then a line that says which skin it belongs to.
    WriteLog(ReportLogKind::Error, std::u16string(errors.GetMessage() ? errors.GetMessage() : u"") + u"\n");
    WriteLog(ReportLogKind::Error, u"The configuration of the skin in '" + m_skinFolder + u"' is invalid\n");
    return false;
  }
  const XmlNode* root = m_config.Root()->FindSingleRoot("Skin");
  if (!root) {
    WriteLog(ReportLogKind::Error, u"The configuration of the skin in '" + m_skinFolder +
                                       u"' is invalid: its root element is not <Skin>\n");
    return false;
  }
  // Points into the tree owned by m_config, as do m_generator and m_parameters later, so m_config
  // must not be parsed again while they are in use.
  m_skin = root;
  m_skinName = Wide(FieldValue(root, "Name"));
  m_skinVersion = Wide(FieldValue(root, "Version"));
  const char* language = FieldValue(root, "Language");
  // A missing or empty language leaves m_skinLanguage as it was.
  if (language && *language) m_skinLanguage = language;
  return true;
}

void ReportGenerator::RegisterCollections() {
  for (CCollection& collection : m_document.Collections()) {
    const char* name = collection.GetPluralElement();
    const int32_t type = collection.GetTypeId();
    // The plural name is what "For" and the scripts use to find a collection, so one without it
    // cannot be offered.
    if ((collection.GetFlags() & 0x1F) || !name || !*name || type == 102) continue;
    PtrArray list;
    m_document.GetObjectsOfType(list, type);
    std::vector<IRuntimeObject*> objects;
    objects.reserve(static_cast<size_t>(list.GetCount()));
    for (int32_t i = 0; i < list.GetCount(); ++i) objects.push_back(static_cast<IRuntimeObject*>(list.GetAt(i)));
    // Type 200 is registered twice, under "AllIndividuals" and under its plural name, with a
    // collection object for each. This copy has to be made before objects is moved away below.
    if (type == 200) m_collections.push_back({"AllIndividuals", objects, m_model->NewCollection(objects)});
    ScriptRef object = m_model->NewCollection(objects);
    m_collections.push_back({name, std::move(objects), std::move(object)});
  }
}

// Gives out each output name once, compared case-blind because many file systems treat "A.htm" and
// "a.htm" as one file. The caller must use the returned name, which may differ from the one passed
// in.
std::u16string ReportGenerator::UniqueName(const std::u16string& name, uint32_t line) {
  if (m_usedNames.insert(Lower(name)).second) return name;
  const size_t slash = name.rfind(u'/');
  size_t dot = name.rfind(u'.');
  // A dot in a folder name is no extension: "v1.2/index" becomes "v1.2/index-2", while
  // "people/a.htm" becomes "people/a-2.htm".
  if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash)) dot = name.size();
  for (int n = 2;; ++n) {
    std::u16string candidate = name.substr(0, dot) + u"-" + Num(n) + name.substr(dot);
    // The candidate is registered too, so a third "a.htm" moves on to "a-3.htm".
    if (m_usedNames.insert(Lower(candidate)).second) {
      WriteLog(ReportLogKind::Warning, u"Config.xml line " + Num(line) + u": the output file '" + name +
                                           u"' is already assigned; writing '" + candidate + u"' instead\n");
      return candidate;
    }
  }
}

// Fills "{Tag}" placeholders ("{Tag1,Tag2}" the first tag that has a text,
// ":n" at most n characters) from the object. A document's text never adds
// folders or leaves the folder: each value becomes a safe file name.
std::u16string ReportGenerator::ExpandLoopName(const std::string& outputTemplate, IRuntimeObject& object) {
  const std::u16string templ = Utf8ToU16(outputTemplate);
  IScriptObject* script = m_model->ObjectFor(&object);
  std::u16string out;
  size_t i = 0;
  while (i < templ.size()) {
    // Text outside braces comes from the skin and is copied as it is; this is how a template such
    // as "people/{Name}.htm" can name a folder.
    if (templ[i] != u'{') {
      out += templ[i++];
      continue;
    }
    const size_t close = templ.find(u'}', i);
    // A brace that is not closed is kept as plain text together with the rest of the template.
    if (close == std::u16string::npos) {
      out += templ.substr(i);
      break;
    }
    std::u16string inside = templ.substr(i + 1, close - i - 1);
    i = close + 1;
    size_t limit = kMaxLoopValue;
    if (const size_t colon = inside.find(u':'); colon != std::u16string::npos) {
      const int64_t n = std::strtoll(U16ToUtf8(inside.substr(colon + 1)).c_str(), nullptr, 10);
      // The number can lower the limit but not raise it: ":8" gives 8, ":200" stays at
      // kMaxLoopValue, and ":0" or a text that is no number changes nothing.
      if (n > 0) limit = std::min<size_t>(limit, static_cast<size_t>(n));
      inside.resize(colon);
    }
    std::u16string value;
    size_t start = 0;
    // Stops at the first tag that yields a text; a tag the object does not know leaves value empty
    // and the next one is tried.
    while (value.empty() && start <= inside.size()) {
      size_t end = inside.find(u',', start);
      if (end == std::u16string::npos) end = inside.size();
      std::u16string tag = inside.substr(start, end - start);
      // For a tag of spaces alone find_first_not_of gives npos, and erase then empties it.
      tag.erase(0, tag.find_first_not_of(u' '));
      while (!tag.empty() && tag.back() == u' ') tag.pop_back();
      int32_t id = 0;
      ScriptValue result;
      const ScriptValue arg = ScriptValue::Text(tag);
      if (script && script->GetIdsOfNames(u"TagValue", id) == S_OK &&
          script->Invoke(id, kInvokeGet, ScriptArgs(&arg, 1), &result) >= 0)
        result.ToText(value);
      start = end + 1;
    }
    if (value.size() > limit) value.resize(limit);
    // The "_" stands in for a missing value, so "people/{Name}.htm" gives "people/_.htm";
    // UniqueName then tells several of them apart.
    std::u16string safe = value.empty() ? std::u16string(u"_") : MakeSafeFileName(value.c_str());
    out += safe;
  }
  return out;
}

// Fills a plan with one output name per object of the collection named by "For". PlanPages calls
// it after finding a value in that field, which is why forField is used without a null check.
bool ReportGenerator::PlanLoop(const XmlNode* report, PagePlan& plan, const std::string& outputTemplate) {
  const XmlNode* forField = Field(report, "For");
  const std::string forName = forField && forField->value ? forField->value : "";
  const Collection* collection = nullptr;
  for (const Collection& c : m_collections)
    if (XmlNamesEqual(c.name.c_str(), forName.c_str())) collection = &c;
  if (!collection) {
    LogConfigError(forField->GetLine(), u"The collection '" + Utf8ToU16(forName) + u"' does not exist");
    return false;
  }
  plan.isLoop = true;
  plan.loopCollection = collection->name;
  // A copy of the pointers, so sorting this plan leaves the order of the shared collection and of
  // other plans alone.
  plan.objects = collection->objects;
  if (const char* sortBy = FieldValue(report, "SortBy"); sortBy && *sortBy) {
    // The collection object sorts as scripts sort (and logs a bad key).
    ScriptRef sorted = m_model->NewCollection(plan.objects);
    std::unordered_map<IScriptObject*, IRuntimeObject*> back;
    // The sorted collection hands back script objects; this map leads from them to the document's
    // objects.
    for (IRuntimeObject* object : plan.objects) back[m_model->ObjectFor(object)] = object;
    int32_t id = 0;
    ScriptValue ignored;
    const ScriptValue key = ScriptValue::Text(Utf8ToU16(sortBy));
    if (sorted->GetIdsOfNames(u"SortBy", id) == S_OK && sorted->Invoke(id, kInvokeGet, ScriptArgs(&key, 1), &ignored) >= 0) {
      std::vector<IRuntimeObject*> order;
      for (int32_t k = 0; k < static_cast<int32_t>(plan.objects.size()); ++k) {
        ScriptValue item;
        const ScriptValue index = ScriptValue::Integer(k);
        sorted->Invoke(kDispIdValue, kInvokeGet, ScriptArgs(&index, 1), &item);
        const auto found = back.find(item.ObjectValue());
        if (found != back.end()) order.push_back(found->second);
      }
      // The new order is taken if it has as many objects as before; otherwise the plan stays in
      // its earlier order and no page is lost.
      if (order.size() == plan.objects.size()) plan.objects = std::move(order);
    }
  }
  for (IRuntimeObject* object : plan.objects) {
    std::u16string name;
    // A name that comes out unusable falls back to "page.htm", and UniqueName makes "page-2.htm"
    // of the next one.
    if (!NormaliseRelative(ExpandLoopName(outputTemplate, *object), name)) name = u"page.htm";
    name = UniqueName(name, plan.line);
    // Set during planning, so a page can link to one that is generated later. An object that
    // occurs in several loops keeps the href of the last plan.
    SetHref(*object, name);
    // names and objects run in parallel: RunTemplate writes objects[k] to names[k], so both must
    // keep the same order and length.
    plan.names.push_back(std::move(name));
  }
  m_stats.estimate.fetch_add(static_cast<int32_t>(plan.objects.size()));
  return true;
}

// Turns each usable <Report> element into a plan, in the order of Config.xml. One with a mistake
// is logged and left out, and the others still run.
void ReportGenerator::PlanPages(const XmlNode* generator) {
  for (const XmlNode* report = generator->firstChild; report; report = report->next) {
    if (report->IsComment() || !report->HasName() || !XmlNamesEqual(report->name, "Report")) continue;
    PagePlan plan;
    plan.line = report->GetLine();
    const XmlNode* templ = Field(report, "Template");
    if (!templ) {
      LogConfigError(plan.line, u"The attribute 'Template' is missing");
      continue;
    }
    // An attribute may carry no line of its own; the line of its element then serves for messages.
    plan.templateLine = templ->GetLine() ? templ->GetLine() : plan.line;
    if (!templ->value || !*templ->value) {
      LogConfigError(plan.templateLine, u"The name of the template is empty");
      continue;
    }
    plan.templateName = Utf8ToU16(templ->value);
    const char* output = FieldValue(report, "OutputFile");
    // Without an "OutputFile" the page takes the name of its template.
    const std::string outputName = output && *output ? output : templ->value;
    if (const char* format = FieldValue(report, "OutputFormat")) plan.outputFormat = format;
    if (const char* item = FieldValue(report, "LoopItemName")) plan.loopItemName = item;
    const char* forName = FieldValue(report, "For");
    // A "For" that is present but empty means a single page, not a loop.
    if (forName && *forName) {
      if (!PlanLoop(report, plan, outputName)) continue;
    } else {
      std::u16string checked;
      if (!CheckOutputName(Utf8ToU16(outputName), checked)) continue;
      plan.outputName = UniqueName(checked, plan.line);
      m_stats.estimate.fetch_add(1);
    }
    m_plans.push_back(std::move(plan));
  }
}

void ReportGenerator::ReportScriptError(const ScriptError& error) {
  // The line in the template is preferred; the line of the generated script is shown when no
  // mapping was found.
  std::u16string text = u"Script error at line " + Num(error.templateLine ? error.templateLine : error.scriptLine);
  if (error.position) text += u", position " + Num(error.position);
  text += u" of template '" + (error.templateName.empty() ? m_templateName : error.templateName) + u"'";
  // Names the page being written when it differs from the template, which also makes the same
  // error on two loop pages two different texts for AddError.
  if (!m_outputName.empty() && m_outputName != m_templateName) text += u" (writing '" + m_outputName + u"')";
  char code[16];
  std::snprintf(code, sizeof code, "%08X", static_cast<uint32_t>(error.code));
  text += u": " + error.description;
  if (!error.source.empty()) text += u" [" + error.source + u"]";
  text += u" (0x" + Utf8ToU16(code) + u")";
  if (!error.sourceLine.empty()) text += u"\n\t" + error.sourceLine;
  AddError(text);
}

bool ReportGenerator::RunTemplate(PagePlan& plan) {
  // An empty collection is no failure: the template is not even read, and the run goes on with the
  // next plan.
  if (plan.isLoop ? plan.objects.empty() : plan.outputName.empty()) return true;
  WriteLog(ReportLogKind::Progress, u"Processing template '" + plan.templateName + u"'\n");
  std::string bytes;
  if (!ReadSkinFile(plan.templateName, bytes)) {
    LogConfigError(plan.templateLine, u"Unable to open the template '" + plan.templateName + u"'");
    return false;
  }
  std::u16string error;
  // Files the template asks for are read through ReadSkinFile, so they are bound to the skin
  // folder like the template itself.
  const TemplateFileReader reader = [this](const std::u16string& name, std::string& out) { return ReadSkinFile(name, out); };
  const uint32_t compiled = CompileTemplate(bytes, m_host->IsJScript(), reader, m_compiled, error);
  for (const TemplateMessage& message : m_compiled.messages)
    if (message.kind != 5) WriteLog(ReportLogKind::Warning, message.text, message.colour);
  if (compiled != 0) {
    AddError(u"Template '" + plan.templateName + u"': " + error);
    return false;
  }
  m_templateName = plan.templateName;
  m_outputName = plan.outputName;
  m_loopCount = static_cast<int32_t>(plan.objects.size());
  m_loopIndex = -1;
  m_loopItem = ScriptRef();
  m_loopCollection.clear();
  m_loopItemName.clear();
  // Parsed once per template; a loop then runs the same script for its objects, with the loop item
  // exchanged in between.
  if (!m_host->ParseScript(m_compiled.script)) {
    if (!m_skinVersion.empty())
      WriteLog(ReportLogKind::Error, u"\t[Zarquel Version: 3.0.0.7, Skin Version: " + m_skinVersion + u"]\n");
    return false;
  }
  // HTML is the starting point, and an unknown format is logged and leaves it in force.
  m_textMode = kReportTextHtml | kReportTextSafe;
  if (!plan.outputFormat.empty()) {
    if (XmlNamesEqual(plan.outputFormat.c_str(), "Text")) m_textMode = kReportTextPlain;
    else if (!XmlNamesEqual(plan.outputFormat.c_str(), "Html"))
      LogConfigError(plan.line, u"The output format '" + Utf8ToU16(plan.outputFormat) + u"' is not valid (Html or Text)");
  }
  const auto runPage = [this](const std::u16string& name) {
    m_buffer->ResetPage();
    WriteLog(ReportLogKind::Progress, u"Generating '" + name + u"'\n");
    const bool ran = m_host->RunScript();
    // False means the script failed by itself. A stop through the abort level or a cancel returns
    // true here, and the code after the call decides how far it reaches.
    if (!ran && m_abortLevel.load() == kAbortNone && !m_cancel.load()) return false;
    // A page that was aborted halfway is not written.
    if (m_abortLevel.load() == kAbortNone && !m_cancel.load()) WritePage(name);
    // Aborting a page ends with that page; left set, the level would keep the following pages from
    // being written.
    if (m_abortLevel.load() == kAbortPage) m_abortLevel.store(kAbortNone);
    return true;
  };
  if (plan.isLoop) {
    m_loopCollection = plan.loopCollection;
    m_loopItemName = plan.loopItemName;
    if (m_loopItemName.empty()) {
      const std::u16string first = Utf8ToU16(plan.loopCollection).substr(0, 1);
      // Without "LoopItemName" the item is called by the first letter of its collection in lower
      // case: "Individuals" gives "i".
      m_loopItemName = U16ToUtf8(Lower(first));
    }
    CScriptHost::NamedObject* node = nullptr;
    bool ok = true;
    for (size_t k = 0; k < plan.objects.size() && ok; ++k) {
      m_loopIndex = static_cast<int32_t>(k);
      m_loopItem = ScriptRef(m_model->ObjectFor(plan.objects[k]));
      // The first round passes null and so adds the item; later rounds hand back the node, and the
      // name then stands for the next object.
      node = m_host->ReplaceNamedObject(node, m_loopItemName, m_loopItem);
      // Updated for each page so that script errors name the file being written.
      m_outputName = plan.names[k];
      ok = runPage(m_outputName);
      if (m_abortLevel.load() >= kAbortTemplate || m_cancel.load()) break;
    }
    // Takes the item out of the host, so the next template does not find the last object of this
    // loop under that name.
    if (node) m_host->ReplaceNamedObject(node, "", ScriptRef());
    m_loopItem = ScriptRef();
    m_loopIndex = -1;
    if (!ok) return false;
  } else if (!runPage(plan.outputName)) {
    return false;
  }
  // A cancel or a report-wide abort returns false, which ends the run. A lower level is cleared
  // below, and the next template starts afresh.
  if (m_abortLevel.load() >= kAbortReport || m_cancel.load()) return false;
  m_abortLevel.store(kAbortNone);
  return true;
}

bool ReportGenerator::WriteExtraFiles() {
  const bool hasData = !m_collections.empty();
  // The collections are registered once the document model is up; without them there is nothing to
  // export.
  if (!hasData) return true;
  bool ok = true;
  if (!m_extraXml.empty() || !m_extraZql.empty()) {
    WriteLog(ReportLogKind::Progress, u"Writing extra file '" + (m_extraXml.empty() ? m_extraZql : m_extraXml) + u"'\n");
    TextBuffer xml;
    // The XML is produced once and serves both the plain file and the package made from it.
    m_document.WriteXml(xml);
    // Exporting a large document takes time, so a cancel is looked for before the result is
    // written.
    if (m_cancel.load()) return false;
    // As in CopySkinFolder, the write stands before && ok, so one failed file does not hold back
    // the others.
    if (!m_extraXml.empty()) ok = WriteOutputFile(m_extraXml, xml.GetChars(), static_cast<size_t>(xml.GetLength())) && ok;
    if (!m_extraZql.empty()) {
      if (!m_extraXml.empty()) WriteLog(ReportLogKind::Progress, u"Writing extra file '" + m_extraZql + u"'\n");
      TextBuffer package;
      if (MakeDocumentPackage(package, xml))
        ok = WriteOutputFile(m_extraZql, package.GetChars(), static_cast<size_t>(package.GetLength())) && ok;
      else
        ok = false;
    }
    if (m_cancel.load()) return false;
  }
  if (!m_extraGed.empty()) {
    WriteLog(ReportLogKind::Progress, u"Writing extra file '" + m_extraGed + u"'\n");
    TextBuffer gedcom;
    WriteGedcom(m_document, gedcom, 0);
    if (m_cancel.load()) return false;
    ok = WriteOutputFile(m_extraGed, gedcom.GetChars(), static_cast<size_t>(gedcom.GetLength())) && ok;
  }
  return ok;
}

void ReportGenerator::LogSummary() {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_start).count();
  const int32_t pages = m_stats.generated.load();
  char seconds[32] = "";
  char rate[32] = "";
  // A run shorter than a millisecond shows neither time nor rate, which also avoids dividing by
  // zero. 12 pages in 3050 ms give "3.050" seconds and "3.93" pages per second.
  if (ms > 0) {
    std::snprintf(seconds, sizeof seconds, "%d.%03d", static_cast<int>(ms / 1000), static_cast<int>(ms % 1000));
    if (pages > 1) std::snprintf(rate, sizeof rate, "%0.2f", pages * 1000.0 / static_cast<double>(ms));
  }
  std::u16string text = u"Generated " + Num(pages) + (pages == 1 ? u" page" : u" pages");
  if (*seconds) text += u" in " + Utf8ToU16(seconds) + u" seconds";
  const int32_t skipped = m_stats.skipped.load(), unchanged = m_stats.unchanged.load();
  // The unchanged pages are taken out of the written ones: 10 written with 4 unchanged are shown
  // as 4 unchanged and 6 written.
  if (skipped || unchanged)
    text += u" (" + Num(skipped) + u" skipped, " + Num(unchanged) + u" unchanged, " +
            Num(m_stats.written.load() - unchanged) + u" written)";
  if (*rate) text += u"\n\tPerformance: " + Utf8ToU16(rate) + u" pages per second";
  text += u"\r\n";
  WriteLog(ReportLogKind::Summary, text);
}

// Runs the report into target and returns 1 when it got through, 0 when it could not start, failed
// or was cancelled. Errors gathered on the way are logged and counted but do not by themselves
// make the result 0. The order of the steps matters, since later ones use what earlier ones have
// set up.
int ReportGenerator::RunReport(CFileStorage& target) {
  m_target = &target;
  m_previousRun = SetActiveReport(this);
  m_installed = true;
  // A page lost to a crash is written again by the next run; waiting for the
  // disk after every page made a large site wait on it instead.
  const bool flushed = target.GetFlushWrites();
  target.SetFlushWrites(false);
  // Its destructor runs on every return below, so the early exits also give the storage its flush
  // setting back and reinstall the previous run.
  struct Restore {
    ReportGenerator& run;
    bool flushed;
    ~Restore() {
      run.m_target->SetFlushWrites(flushed);
      run.m_texts.RestoreSkinTexts();
      SetAxisYSign(-1);
      if (run.m_installed) SetActiveReport(run.m_previousRun);
      // Tells the destructor of the generator that the previous run is already back in place.
      run.m_installed = false;
    }
  } restore{*this, flushed};

  if (!LoadConfig()) return 0;
  WriteLog(ReportLogKind::Progress, u"Opening skin '" + m_skinName + u"'" +
                                        (m_skinVersion.empty() ? u"" : u" version " + m_skinVersion) + u"\n");
  m_generator = Child(m_skin, "ReportGenerator");
  if (!m_generator) {
    WriteLog(ReportLogKind::Error, u"Config.xml has no <ReportGenerator> element\n");
    return 0;
  }
  m_parameters = Child(m_generator, "Parameters");
  // Tested before the model and the engine are built, which would be wasted on a skin without
  // pages.
  if (!Child(m_generator, "Report")) {
    LogConfigError(m_generator->GetLine(), u"The element <Report> is missing");
    return 0;
  }

  // The factory needs the model and the utility object needs both, so they are created in this
  // order; the model then gets a pointer back to the factory.
  m_model = std::make_unique<ScriptObjectModel>(m_document, &m_cancel);
  m_values = std::make_unique<ReportValueFactory>(*m_model);
  m_values->SetFileReader([this](std::u16string_view name, std::string& bytes) { return ReadSkinFile(name, bytes); });
  m_model->SetValueFactory(m_values.get());
  m_util = MakeReportUtil(*m_model, m_values.get());
  m_model->SetHrefSetter([this](IRuntimeObject& object, const std::u16string& href) { SetHref(object, href); });
  m_model->SetDocumentObject(m_generatorObject->DocumentObject());
  // Must come before PlanPages, where PlanLoop looks up "For" in these collections.
  RegisterCollections();
  // The counters are reset ahead of planning because PlanPages already adds to the estimate.
  m_stats.generated = 0;
  m_stats.skipped = 0;
  m_stats.unchanged = 0;
  m_stats.written = 0;
  m_stats.estimate = 0;
  PlanPages(m_generator);

  if (const XmlNode* extra = Child(m_generator, "ExtraFiles")) {
    const auto name = [&](const char* key, uint32_t privacyBit, std::u16string& out) {
      const char* value = extra->GetPathValue(key);
      if (!value) value = FieldValue(extra, key);
      // A set privacy bit leaves the name empty, and WriteExtraFiles takes an empty name as a file
      // that is not wanted.
      if (value && *value && !(m_privacy & privacyBit)) out = Utf8ToU16(value);
    };
    name("FamilyTree.xml", kReportNoXmlCopy, m_extraXml);
    name("FamilyTree.ged", kReportNoGedcomCopy, m_extraGed);
    name("FamilyTree.zql", kReportNoDocumentCopy, m_extraZql);
  }

  WriteLog(ReportLogKind::Progress, u"Loading the skin's dictionary\n");
  std::string dictionary;
  // A skin without a Dictionary.xml is accepted silently; one that fails to load gives a warning
  // and the run goes on.
  if (ReadSkinFile(u"Dictionary.xml", dictionary) && !m_dictionary.Load(dictionary))
    WriteLog(ReportLogKind::Warning, u"Dictionary.xml: " + Utf8ToU16(m_dictionary.GetError()) + u"\n");
  m_texts.ApplySkinTexts(&m_dictionary);
  m_languageDictionary->Fill(m_dictionary);

  {
    // Built outside the lock and moved in under it, so Abort sees either no host or a complete one
    // and does not wait for its construction.
    auto host = std::make_unique<CReportScriptHost>(ScriptRef(m_buffer.get()), m_util, ScriptRef());
    std::lock_guard<std::mutex> lock(m_hostMutex);
    m_host = std::move(host);
  }
  m_host->SetCancelFlag(&m_cancel);
  m_host->SetErrorSink([this](const ScriptError& error) { ReportScriptError(error); });
  m_host->SetLineMap([this](int32_t scriptLine, int32_t& templateLine, std::u16string& name) {
    m_compiled.MapLine(scriptLine, templateLine, name);
    // A line that maps to no included file belongs to the template now running.
    if (name.empty()) name = m_templateName;
    return templateLine > 0;
  });
  m_host->AddNamedObject("ReportGenerator", ScriptRef(m_generatorObject.get()));
  m_host->AddNamedObject("LanguageDictionary", ScriptRef(m_languageDictionary.get()));
  // A second, shorter name for the same dictionary object.
  m_host->AddNamedObject("Dic", ScriptRef(m_languageDictionary.get()));
  for (const Collection& collection : m_collections) m_host->AddNamedObject(collection.name, collection.object);
  const char* language = FieldValue(m_generator, "ScriptLanguage");
  m_scriptLanguage = language ? language : "";
  // A copy, because the call takes it by reference and may change it; the message below then shows
  // the engine that was really tried.
  std::string started = m_scriptLanguage;
  HRESULT hr = S_OK;
  const int step = m_host->StartScriptEngine(started, hr);
  if (step != kScriptStartOk) {
    char code[16];
    std::snprintf(code, sizeof code, "%08X", static_cast<uint32_t>(hr));
    AddError(u"Config.xml line " + Num(m_generator->GetLine()) + u": the script engine '" + Utf8ToU16(started) +
             u"' is not available (step " + Num(step) + u", error 0x" + Utf8ToU16(code) +
             u"); only JScript runs here: set ScriptLanguage=\"JScript\"");
    return 0;
  }

  {
    // An abort that came while the engine was starting.
    std::lock_guard<std::mutex> lock(m_hostMutex);
    if (m_abortRequested) m_host->Abort();
  }
  // The clock starts after the engine is up, so the summary measures the pages and not the
  // preparation.
  m_start = std::chrono::steady_clock::now();
  {
    // Every page asks for its people's families: one table of the links,
    // built once, answers them all instead of a walk of every link of the
    // document per question (while the run changes nothing of it).
    const ScopedPersonLinkTable links(m_document);
    for (PagePlan& plan : m_plans)
      if (!RunTemplate(plan)) return 0;
  }

  LogSummary();
  SetAxisYSign(-1);
  // The extra files come last, after the pages; if one cannot be written the result is 0, though
  // the pages stay in the target.
  if (!WriteExtraFiles() || m_cancel.load()) return 0;
  if (!m_errors.empty())
    WriteLog(ReportLogKind::Error, Num(static_cast<int64_t>(m_errors.size())) +
                                       (m_errors.size() == 1 ? u" error" : u" errors") +
                                       u" occurred while generating the report\n");
  return 1;
}
