/*
 * Brings a file into an open document: it is loaded into a tree of its own, cut to the relatives
 * of one start object if asked, laid out if it came without positions, and merged as a single undo
 * step. Run chains Load and Import, which share the held tree, its path, code page and loader
 * flags, so Load must have succeeded before Import has anything to merge. A held tree serves
 * repeated requests until it is merged or replaced. Failures leave their text in m_failure, and
 * the log passed along may be null. The settings keep the import choices and the recent files
 * between runs.
 */
#include "document/files/ImportMerge.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/base/RuntimeObject.h"
#include "document/files/DocumentImporter.h"
#include "document/files/GedcomExport.h"
#include "foundation/services/MessageLog.h"
#include "foundation/services/Messages.h"
#include "foundation/settings/Settings.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"
#include "localisation/PhraseTemplate.h"
#include "objects/AutoArrange.h"

namespace {
// The AutoArrange texts (the arrangement's dialog in the language packs).
constexpr uint32_t kAutoArrangeTextsId = 1549;
}  // namespace

namespace {

// The undo step is named as the menu names the command.
constexpr uint32_t kImportCommandId = 971;

// The cast adjusts nothing, so it relies on the IRuntimeObject part standing at the very address
// that was stored in the array.
IRuntimeObject* Obj(void* item) { return static_cast<IRuntimeObject*>(item); }

std::string PackedToUtf8String(const char* packed) {
  if (!packed || !*packed) return {};
  // The sized buffer has four spare bytes. The text is read from the pointer the conversion
  // returns, not from the buffer's start, and a null return gives an empty string.
  std::string buffer(static_cast<size_t>(PackedTextUtf8Size(packed)) + 4, '\0');
  const char* utf8 = PackedTextToUtf8(buffer.data(), packed);
  return utf8 ? std::string(utf8) : std::string();
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal reads as many characters from b as a has. The
  // casts keep bytes above 127 from reaching tolower as negative values, which would be undefined.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

void LogLine(LogControl* log, int32_t level, const std::string& utf8) {
  // The line break is added here, so callers pass their text without one.
  if (log) log->AppendText(LogColourOfKind(level), Utf8ToU16(utf8 + "\n"));
}

// The whole file; 0 or the system's error number.
int ReadFileBytes(const std::string& path, std::string& out) {
  // Binary mode keeps the bytes as they stand: line ends are not converted, and UTF-16 text keeps
  // its zero bytes.
  FILE* file = std::fopen(path.c_str(), "rb");
  // EIO stands in when errno was left at 0, since 0 would tell the caller that the read succeeded.
  if (!file) return errno ? errno : EIO;
  char chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) out.append(chunk, n);
  // The stream must be asked before fclose ends it. After a read error, out may already hold the
  // first part of the file.
  const int error = std::ferror(file) ? EIO : 0;
  std::fclose(file);
  return error;
}

// The last line of a log that says something: the loader ends a failed
// load with the reason.
std::string LastLogLine(const LogControl& log) {
  // White space at the end goes first, otherwise the last line would be the empty one after the
  // final line break: "Reading\n  Bad header\n" gives "Bad header".
  std::string text = U16ToUtf8(log.Text());
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  const size_t cut = text.find_last_of('\n');
  std::string line = cut == std::string::npos ? text : text.substr(cut + 1);
  const size_t first = line.find_first_not_of(" \t\r");
  return first == std::string::npos ? std::string() : line.substr(first);
}

void AppendUnique(PtrArray& to, const PtrArray& from) {
  // Seeded with what the target already holds, and grown by each insert, so an item standing twice
  // in the source is added once too. The order of both lists is kept.
  std::unordered_set<void*> have(to.begin(), to.end());
  for (void* item : from)
    if (have.insert(item).second) to.Add(item);
}

int32_t CountOfType(const PtrArray& list, int32_t type) {
  int32_t n = 0;
  for (void* item : list) n += Obj(item)->GetTypeCode() == type;
  return n;
}

}  // namespace

// ---------------------------------------------------------------------------
// Settings

void ImportSettings::Load() {
  SettingsExchange ex = SettingsExchange::ForSection(kImportSettingsSection, SettingsExchange::kRead);
  // Without the key every field keeps the value it had before the call.
  if (!ex.Key()) return;
  ExchangeDword(ex, "CodePage", codePage);
  ExchangeDword(ex, "Flags", flags);
  // Read through a local, so that distance takes the stored number only after clamping and stays
  // as it was if none is read.
  int32_t generations = distance;
  if (ExchangeDword(ex, "ID.Distance", generations)) distance = ClampDistance(generations);
  TextBuffer value;
  if (RegReadStringList(ex.Key(), "ID", value) && CountItems(value) > 0)
    id = PackedToUtf8String(GetItem(value, 0));
  TextBuffer list;
  if (RegReadStringList(ex.Key(), "File", list)) {
    // The old list is dropped only once a stored one was read. Empty entries are skipped but still
    // count towards the length limit, because i counts stored items.
    files.clear();
    for (int32_t i = 0; i < CountItems(list) && i < kImportHistoryLength; ++i) {
      std::string path = PackedToUtf8String(GetItem(list, i));
      if (!path.empty()) files.push_back(std::move(path));
    }
  }
}

uint32_t ImportSettings::Save() const {
  SettingsExchange ex = SettingsExchange::ForSection(kImportSettingsSection, SettingsExchange::kWrite);
  if (!ex.Key()) return 6;
  // The method is const and ExchangeDword takes its value by a reference it can write to, so
  // copies are passed.
  uint32_t page = codePage, f = flags;
  int32_t generations = ClampDistance(distance);
  ExchangeDword(ex, "CodePage", page);
  ExchangeDword(ex, "Flags", f);
  ExchangeDword(ex, "ID.Distance", generations);
  TextBuffer value;
  SetItemUtf8(value, 0, id.c_str());
  RegWriteStringList(ex.Key(), "ID", value);
  TextBuffer list;
  for (size_t i = 0; i < files.size(); ++i) SetItemUtf8(list, static_cast<int32_t>(i), files[i].c_str());
  RegWriteStringList(ex.Key(), "File", list);
  return ex.Close();
}

void ImportSettings::AddFile(const std::string& path) {
  if (path.empty()) return;
  // Removing the path before putting it in front keeps it once in the list: with A, B, C, adding C
  // gives C, A, B. Paths are compared exactly, so two spellings of one file are two entries.
  files.erase(std::remove(files.begin(), files.end(), path), files.end());
  files.insert(files.begin(), path);
  if (files.size() > static_cast<size_t>(kImportHistoryLength)) files.resize(kImportHistoryLength);
}

// Takes 64 bits so that a wide number is clamped before it is narrowed. A negative count becomes
// 0, which SelectImportSection treats as no walk by distance.
int32_t ImportSettings::ClampDistance(int64_t generations) {
  return static_cast<int32_t>(std::clamp<int64_t>(generations, 0, kImportMaxDistance));
}

// ---------------------------------------------------------------------------
// The section

void SelectImportSection(CGlobal& tree, CDrawObject& start, uint32_t flags, int32_t distance, PtrArray& selection) {
  // Whatever the caller left in the list is dropped; the start object always stands first, even
  // when no flag is set.
  selection.RemoveAll();
  selection.Add(&start);
  if (flags & kImportAncestors) tree.SelectRelatives(kRelativesAncestors, selection);
  if (flags & kImportDescendants) {
    // Walked from the start object alone: the ancestors just chosen have
    // descendants of their own that are not the start object's.
    PtrArray descendants;
    descendants.Add(&start);
    tree.SelectRelatives(kRelativesDescendants, descendants);
    AppendUnique(selection, descendants);
  }
  distance = ImportSettings::ClampDistance(distance);
  if ((flags & kImportWithinDistance) && distance > 0) {
    // This walk starts from every individual chosen so far, not from the start object alone, so
    // with ancestors selected it reaches out around each of them as well.
    PtrArray around;
    for (void* item : selection)
      if (Obj(item)->GetTypeCode() == kTypeIndividual) around.Add(item);
    // The loop above takes individuals only, so a family as start object is added by hand.
    if (start.GetTypeCode() == kTypeFamily && around.Find(&start) < 0) around.Add(&start);
    tree.SelectRelatives(static_cast<uint32_t>(distance) & kRelativesGenerationMask, around);
    AppendUnique(selection, around);
  }
}

// Tells whether the last line that is not blank is a level 0 TRLR, in any letter case. Leading
// blanks and several blanks after the level are accepted, as is text after a blank behind the tag;
// "0 TRLRX" is not.
bool GedcomHasTrailer(const std::string& bytes) {
  // The tail alone, without the zero bytes of UTF-16 and without the
  // end-of-file character of old systems.
  const size_t from = bytes.size() > 512 ? bytes.size() - 512 : 0;
  std::string tail;
  // Dropping the zero bytes turns the ASCII letters of UTF-16 into plain ones in either byte
  // order, so a single comparison serves all encodings.
  for (size_t i = from; i < bytes.size(); ++i)
    if (bytes[i] != '\0') tail.push_back(bytes[i]);
  while (!tail.empty() && (std::isspace(static_cast<unsigned char>(tail.back())) || tail.back() == '\x1A'))
    tail.pop_back();
  const size_t cut = tail.find_last_of("\r\n");
  std::string_view line = cut == std::string::npos ? std::string_view(tail) : std::string_view(tail).substr(cut + 1);
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  // Six characters is the shortest line that can pass: the level, one blank and the four letters.
  // The test also makes the two index reads safe on an empty tail.
  if (line.size() < 6 || line[0] != '0' || (line[1] != ' ' && line[1] != '\t')) return false;
  line.remove_prefix(2);
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  return EqualNoCase(line.substr(0, 4), "TRLR") && (line.size() == 4 || line[4] == ' ' || line[4] == '\t');
}

// ---------------------------------------------------------------------------
// The session

CImportSession::CImportSession() = default;
// Defined here, where CGlobal is a complete type, as deleting the held tree requires.
CImportSession::~CImportSession() = default;

// The code page may stay behind, because Load compares it only while a tree is held.
void CImportSession::Forget() {
  m_tree.reset();
  m_path.clear();
  m_loaderFlags = 0;
}

bool CImportSession::Load(const std::string& path, uint32_t codePage, LogControl* log) {
  m_failure.clear();
  if (path.empty()) {
    m_failure = FillMessageText("msgImportNoSourceFile");
    return false;
  }
  // An ID that Import does not find leaves the tree uncut and held, so a second try with another
  // ID returns here without reading the file again.
  if (m_tree && path == m_path && codePage == m_codePage) return true;
  Forget();
  // The loader writes to a log of its own first: its last line is the
  // reason a failed load gives the user.
  LogControl loaderLog;
  // The importer is told not to lay out: Layout does that later, after the section is cut, so that
  // only what remains is arranged. The log is declared before the importer, which holds a pointer
  // to it, and so outlives it.
  CDocumentImporter importer(&loaderLog, kImportNoLayout);
  importer.Log(kLogProgress, "logImportReadingFile0", path);
  std::string bytes;
  // Counts real attempts to read, including failed ones, but not requests served by the held tree.
  ++m_reads;
  const int error = ReadFileBytes(path, bytes);
  bool loaded = false;
  if (error) {
    importer.Log(kLogError, "logImportReadError0", std::strerror(error));
  } else {
    loaded = importer.LoadText(bytes.data(), bytes.size(), static_cast<int32_t>(codePage));
    // A GEDCOM file cut short still parses: what it lost is gone without a
    // word unless its missing trailer says so.
    if (loaded && importer.GetFormat() == kImportGedcom && !GedcomHasTrailer(bytes)) {
      importer.Log(kLogError, "logImportGedcomTruncated");
      loaded = false;
    }
  }
  if (loaded) importer.WriteSummary();
  std::unique_ptr<CGlobal> tree = loaded ? importer.HandOver() : nullptr;
  // Copied before the failure return, so the caller's log shows the loader's lines for a refused
  // file too.
  if (log) LogAppendRichEdit(log, &loaderLog);
  if (!tree) {
    // The reason is whatever was logged last, so nothing may be written to loaderLog after an
    // error; the summary is written for successful loads only.
    m_failure = FillMessageText("msgImportFileRefused1", path, LastLogLine(loaderLog));
    return false;
  }
  tree->UpdateReferences();
  // Accepted as the loader accepts it, with a word that nothing will show.
  if (tree->DrawnObjects().IsEmpty()) LogLine(log, kLogWarning, FillMessageText("logImportNoDrawnObjects"));
  m_tree = std::move(tree);
  m_path = path;
  m_codePage = codePage;
  m_loaderFlags = importer.GetFlags();
  return true;
}

CDrawObject* CImportSession::FindStart(const std::string& id) const {
  // An empty ID is refused here, since it would otherwise match the first object whose own ID is
  // empty.
  if (!m_tree || id.empty()) return nullptr;
  CDrawObject* byZqId = nullptr;
  for (void* item : m_tree->DrawnObjects()) {
    const int32_t type = Obj(item)->GetTypeCode();
    if (type != kTypeIndividual && type != kTypeFamily) continue;
    auto* doc = static_cast<CDocObject*>(Obj(item)->QueryKind(kKindDocObject));
    if (!doc) continue;
    if (EqualNoCase(PackedToUtf8String(doc->GetId()), id))
      return static_cast<CDrawObject*>(Obj(item)->QueryKind(kKindDrawObject));
    // A match on this second ID is only remembered, the first one found winning, while a match on
    // GetId ends the search at once. If the first object has "I5" here and the ninth has it as its
    // ID, the ninth is returned.
    if (!byZqId && EqualNoCase(PackedToUtf8String(doc->GetZqId()), id))
      byZqId = static_cast<CDrawObject*>(Obj(item)->QueryKind(kKindDrawObject));
  }
  return byZqId;
}

bool CImportSession::CutSection(const ImportRequest& request, LogControl* log) {
  std::string line = FillMessageText("logImportSelecting");
  CDrawObject* start = FindStart(request.id);
  if (!start) {
    m_failure = FillMessageText("msgImportUnknownId0", request.id);
    LogLine(log, kLogError, line + m_failure);
    return false;
  }
  // Not null here: FindStart returns only objects that answered this same query.
  auto* doc = static_cast<CDocObject*>(start->QueryKind(kKindDocObject));
  line += FillMessageText("logImportSelectionStart1", PackedToUtf8String(doc->GetId()), doc->GetDisplayName());
  if (request.flags & kImportAncestors) line += FillMessageText("logImportPlusAncestors");
  if (request.flags & kImportDescendants) line += FillMessageText("logImportPlusDescendants");
  const int32_t distance = ImportSettings::ClampDistance(request.distance);
  if ((request.flags & kImportWithinDistance) && distance > 0)
    line += FillMessageText("logImportPlusGenerations0", std::to_string(distance));
  PtrArray selection;
  SelectImportSection(*m_tree, *start, request.flags, distance, selection);
  // Everything drawn outside the selection leaves the tree, and with it
  // what becomes invalid (the links to what left).
  PtrArray all;
  // The selection goes in first so that SelectRelatives adds the rest behind it. With 5 selected
  // and 40 in all, items 5 to 39 are the ones to remove; the loop below depends on that order.
  all.Append(selection);
  m_tree->SelectRelatives(kRelativesAll, all);
  PtrArray outside;
  for (int32_t i = selection.GetCount(); i < all.GetCount(); ++i) outside.Add(all.GetAt(i));
  m_tree->RemoveObjects(outside);
  m_tree->UpdateReferences();
  LogLine(log, kLogProgress, line);
  const PtrArray& drawn = m_tree->DrawnObjects();
  LogLine(log, kLogInformation,
          FillMessageText("logImportSectionHolds1", std::to_string(CountOfType(drawn, kTypeIndividual)),
                 std::to_string(CountOfType(drawn, kTypeFamily))));
  return true;
}

void CImportSession::Layout(const ImportRequest& request, LogControl* log) {
  m_madeLayout = false;
  // A tree whose individuals stand where its file put them keeps them: only
  // a tree the loader found without positions is laid out.
  if (!(m_loaderFlags & kImportLayoutNeeded)) return;
  // Import hands this on to MergeDocument, which is how the merge learns that the positions were
  // made here and not read from the file.
  m_madeLayout = true;
  if (request.flags & kImportSkipArrange) {
    const char* sorting = GetDialogText(kAutoArrangeTextsId, "logSorting");
    LogLine(log, kLogProgress, sorting && *sorting ? sorting : FillMessageText("logImportSortingNames"));
    TrivialAutoArrange(*m_tree, 0);
    return;
  }
  const int32_t individuals = CountOfType(m_tree->DrawnObjects(), kTypeIndividual);
  const char* templ = GetDialogText(kAutoArrangeTextsId, "logAutoArrangeLayout0");
  // The text falls back in steps: the language pack's dialog, then the message dictionary, then
  // the message's own key, so the log line is never built from a null pointer.
  if (!templ || !*templ) templ = GetDictionaryText("Messages", "logImportGeneratingLayout0");
  std::u16string text;
  // A condition holds for an argument that is not empty.
  const FormatArg args[] = {FormatArg(individuals > kImportPatienceIndividuals ? u"1" : u"")};
  AppendPhraseMessage(text, 1 | MSGF_KIND_WIDE, Utf8ToU16(templ ? templ : "logImportGeneratingLayout0"), FormatArgs(args, 1));
  LogLine(log, kLogProgress, U16ToUtf8(text));
  AutoArrangePage(*m_tree, 0, kArrangeImportOptions);
}

ImportResult CImportSession::Import(CGlobal& document, IDocumentView* view, const ImportRequest& request,
                                    LogControl* log) {
  m_failure.clear();
  m_madeLayout = false;
  // A tree cannot be merged into itself, so the document being the held tree is refused like a
  // missing one.
  if (!m_tree || m_tree.get() == &document) return ImportResult::kLoadFailed;
  // An unknown start ID returns before the undo transaction opens, so the document gets no empty
  // step.
  if ((request.flags & kImportSectionOnly) && !CutSection(request, log)) return ImportResult::kUnknownId;
  PtrArray everything;
  if (m_tree->CountAll(everything) == 0) {
    LogLine(log, kLogWarning, FillMessageText("logImportNothingToMerge"));
    Forget();
    return ImportResult::kNothingToMerge;
  }
  Layout(request, log);
  // The file's records of kinds the tree has no objects of join the
  // document's own, renamed where the document already has their names.
  std::string kinds;
  // Counted before the merge, because MergeKeptGedcomRecords takes the records away from the
  // source tree.
  const int32_t kept = CountKeptGedcomRecords(*m_tree, &kinds);
  UndoHistory& history = document.History();
  IUndoView* undoView = view ? view->GetUndoView() : nullptr;
  PtrArray incoming;
  // Listed before MergeDocument empties the tree: the values of these objects may name records
  // that get a new name, and they are found through this list afterwards.
  m_tree->CountAll(incoming);
  // Both merges stand inside one transaction, so a single undo takes back the objects and the kept
  // records together.
  history.BeginTransactionById(kImportCommandId);
  document.MergeDocument(*m_tree, view, m_madeLayout);
  const std::vector<KeptRecordRename> renames = MergeKeptGedcomRecords(document, *m_tree, incoming);
  history.EndTransaction(undoView);
  if (kept > 0) LogLine(log, kLogInformation, FillMessageText("logImportRecordsMerged1", std::to_string(kept), kinds));
  if (!renames.empty()) {
    // Only the first few by name: a long list says no more than its count.
    constexpr size_t kNamed = 8;
    // Ten renames give four pairs, a line break with a tab, four more pairs and then ", ..."; the
    // message still states the full count of ten.
    std::string names;
    // Four to a line: the log does not wrap.
    for (size_t i = 0; i < renames.size() && i < kNamed; ++i)
      names += (i == 0 ? "" : i % 4 ? ", " : ",\n\t") + renames[i].from + " -> " + renames[i].to;
    if (renames.size() > kNamed) names += ", ...";
    LogLine(log, kLogInformation,
            FillMessageText("logImportRecordsRenamed1", std::to_string(renames.size()), names));
  }
  // The emptied tree is no longer the file's.
  Forget();
  return ImportResult::kMerged;
}

ImportResult CImportSession::Run(CGlobal& document, IDocumentView* view, const ImportRequest& request,
                                 LogControl* log) {
  // Load refuses an empty path as well, but checking here lets the caller tell a missing choice of
  // file from a file that failed to load.
  if (request.path.empty()) {
    m_failure = FillMessageText("msgImportNoSourceFile");
    return ImportResult::kNoFile;
  }
  if (!Load(request.path, request.codePage, log)) return ImportResult::kLoadFailed;
  return Import(document, view, request, log);
}
