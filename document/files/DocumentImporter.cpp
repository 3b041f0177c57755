#include "document/files/DocumentImporter.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/base/ObjectContainer.h"
#include "document/base/RuntimeObject.h"
#include "document/catalogue/PropertyCatalogue.h"
#include "document/catalogue/PropertyIds.h"
#include "document/catalogue/TagNames.h"
#include "document/files/DocumentWriter.h"
#include "document/files/GedcomExport.h"
#include "document/files/PropertyNameCache.h"
#include "document/pages/ZarqMap.h"
#include "document/values/PropertyValue.h"
#include "foundation/dates/DateSettings.h"
#include "foundation/services/ErrorInfo.h"
#include "foundation/services/EnumTables.h"
#include "foundation/services/MessageLog.h"
#include "foundation/services/Messages.h"
#include "foundation/services/OnlineServices.h"
#include "foundation/storage/ZipPackage.h"
#include "foundation/text/Ansel.h"
#include "foundation/text/CodePages.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/StringUtils.h"
#include "foundation/text/Unicode.h"
#include "foundation/xml/XmlNode.h"
#include "objects/AutoArrange.h"
#include "objects/families/Family.h"
#include "objects/families/PedigreeLink.h"
#include "objects/individuals/Individual.h"
#include "objects/lines/ColorValue.h"

namespace {

constexpr char kCompoundSignature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
// Class names longer than this are no class names.
constexpr size_t kMaxClassName = 99;


bool HasHighBytes(const char* text) {
  for (; *text; ++text)
    if (static_cast<unsigned char>(*text) > 127) return true;
  return false;
}

// The form the property setters take: plain ASCII as it is, anything else
// behind the UTF-8 marker.
std::string PackedOfUtf8(const char* utf8) {
  if (!HasHighBytes(utf8)) return utf8;
  std::string packed = "\xFE";
  packed += utf8;
  return packed;
}

std::string KeyOf(const char* packed) { return PackedTextToNarrow(packed); }

bool Answers(IRuntimeObject& object, int32_t typeCode) {
  return typeCode == 0 || object.GetTypeCode() == typeCode || object.QueryKind(typeCode) != nullptr;
}

// "major.minor..." as major * 1024 + minor; -1 when it does not start with
// a number.
int64_t VersionRank(std::string_view text) {
  int64_t major = 0, minor = 0;
  size_t i = 0;
  if (i >= text.size() || text[i] < '0' || text[i] > '9') return -1;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9' && major < 1000000) major = major * 10 + (text[i++] - '0');
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && minor < 1000000)
      minor = minor * 10 + (text[i++] - '0');
  }
  return major * 1024 + minor;
}

// The whole file; 0 or the system's error number.
int ReadWholeFile(const char* nativePath, std::string& out) {
  FILE* file = std::fopen(nativePath, "rb");
  if (!file) return errno ? errno : EIO;
  char chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) out.append(chunk, n);
  const int error = std::ferror(file) ? EIO : 0;
  std::fclose(file);
  return error;
}

std::string Utf16ToUtf8(std::string_view bytes, bool little) {
  // Sized once and filled by index: a file of megabytes is a few million
  // units, each not worth a check for room.
  std::u16string wide(bytes.size() / 2, u'\0');
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t low = little ? 0 : 1;
  for (size_t i = 0; i < wide.size(); ++i)
    wide[i] = static_cast<char16_t>(in[2 * i + low] | (in[2 * i + (1 - low)] << 8));
  return U16ToUtf8(wide);
}

// UTF-16 without a byte-order mark: a file of ours or a GEDCOM file starts
// with ASCII ("<", "0 HEAD"), so one byte of every pair is zero and the
// other is not. 1 little-endian, -1 big-endian, 0 neither.
int Utf16OrderWithoutMark(std::string_view bytes) {
  if (bytes.size() < 4 || bytes.size() % 2) return 0;
  const size_t pairs = std::min<size_t>(bytes.size() / 2, 32);
  bool little = true, big = true;
  for (size_t i = 0; i < pairs; ++i) {
    const char even = bytes[2 * i], odd = bytes[2 * i + 1];
    little = little && even != 0 && odd == 0;
    big = big && even == 0 && odd != 0;
  }
  return little ? 1 : big ? -1 : 0;
}

}  // namespace

CDocumentImporter::CDocumentImporter(LogControl* log, uint32_t flags) : m_log(log), m_flags(flags & ~kImportFormatMask) {}

CDocumentImporter::~CDocumentImporter() = default;

namespace {

bool IsWrittenAsReplacement(char c) { return IsControlWrittenAsReplacement(static_cast<unsigned char>(c)); }

// A key as the writer will write it: the control characters XML cannot
// hold become U+FFFD there, so they do here, or two keys that differ only
// in them would fall together at the next load.
std::string KeyAsWritten(std::string_view key) {
  if (std::none_of(key.begin(), key.end(), IsWrittenAsReplacement)) return std::string(key);
  std::string out;
  out.reserve(key.size() + 8);
  for (char c : key) {
    if (IsWrittenAsReplacement(c)) out += "\xEF\xBF\xBD";
    else out.push_back(c);
  }
  return out;
}

bool NeedsReplacement(std::string_view key) {
  return std::any_of(key.begin(), key.end(), IsWrittenAsReplacement);
}

std::string TrimmedKey(const char* text) {
  if (!text) return {};
  const std::string_view all(text);
  const size_t first = all.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return KeyAsWritten(all.substr(first, all.find_last_not_of(" \t\r\n") - first + 1));
}

// The text of a message key in the current language; the key itself when
// no language knows it.
std::string_view MessageText(const char* key) {
  const char* text = GetDictionaryText("Messages", key);
  return text ? std::string_view(text) : std::string_view(key);
}

void AppendFilled(std::string& line, std::string_view text, std::string_view arg0, std::string_view arg1) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '{' && i + 2 < text.size() && text[i + 2] == '}' && (text[i + 1] == '0' || text[i + 1] == '1')) {
      line += text[i + 1] == '0' ? arg0 : arg1;
      i += 2;
      continue;
    }
    line += text[i];
  }
}

}  // namespace

void CDocumentImporter::Log(int32_t level, const char* key, std::string_view arg0, std::string_view arg1) {
  const bool withLine = (static_cast<uint32_t>(level) & kLogWithLine) != 0;
  level &= 0xFF;
  if (level >= kLogError) ++m_errors;
  // Without a log only the count matters: a file full of invalid values
  // is not formatted line by line for nobody.
  if (!m_log) return;
  std::string line;
  if (withLine && m_current)
    AppendFilled(line, MessageText(level >= kLogError ? "logErrorAtLine0" : "logLine0"),
                 std::to_string(m_current->GetLine()), {});
  AppendFilled(line, MessageText(key), arg0, arg1);
  line += '\n';
  std::u16string wide = Utf8ToU16(line);
  // A message equal to the one before it says nothing new.
  if (wide == m_lastMessage) return;
  m_lastMessage = wide;
  m_log->AppendText(LogColourOfKind(level), wide);
}

bool CDocumentImporter::LoadFile(const char* nativePath, int32_t codePage) {
  m_sourcePath = nativePath ? nativePath : "";
  Log(kLogProgress, "logImportReadingFile0", m_sourcePath);
  std::string bytes;
  const int error = nativePath ? ReadWholeFile(nativePath, bytes) : ENOENT;
  if (error) {
    Log(kLogError, "logImportReadError0", std::strerror(error));
    return false;
  }
  return LoadText(bytes.data(), bytes.size(), codePage);
}

bool CDocumentImporter::LoadText(const void* bytes, size_t length, int32_t codePage) {
  if (length > static_cast<size_t>(INT32_MAX - 4)) {
    Log(kLogError, "logImportFileTooLarge");
    return false;
  }
  // Room for the terminator the format detection puts behind the text, so
  // that it needs no second copy.
  m_text.AssignPadded(bytes, static_cast<int32_t>(length), 1);
  // Enumerated values ("M", "Religious") are read by the catalogue's tables:
  // a load never runs without one.
  if (!GetPropertyCatalogue()) InstallPropertyCatalogue();
  if (!DetectAndParse(codePage)) return false;
  DateSettings saved;
  UseFixedDateSettings(saved, false);
  const bool gedcom = GetFormat() == kImportGedcom;
  // GEDCOM years are literal: "20" is the year 20, not 2020.
  if (gedcom) SetLiteralYears(true);
  const bool built = BuildObjects(gedcom);
  SetDateSettings(saved);
  return built;
}

bool CDocumentImporter::DetectAndParse(int32_t codePage) {
  (void)codePage;
  const char* data = m_text.CStr();
  int32_t length = m_text.GetLength();
  if (length > 7 && std::memcmp(data, kCompoundSignature, 8) == 0) {
    m_flags = (m_flags & ~kImportFormatMask) | kImportCompoundFile;
    Log(kLogError, "logImportVersion1Unavailable");
    return false;
  }
  if (IsZipPackage(m_text)) {
    ErrorInfo errors;
    if (ExtractPackageEntry(m_text, "Data.xml", errors) != 0) {
      Log(kLogError, "logImportPackageError0", U16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(errors.Message().CStr()),
                                                           static_cast<size_t>(errors.Message().GetLength() / 2))));
      return false;
    }
    m_flags = (m_flags & ~kImportFormatMask) | kImportPackage;
  }
  // Byte-order marks alone decide the encoding; the XML declaration is not
  // asked. UTF-8 is read where it lies (a mark and leading white space are
  // stepped over, not cut off); only UTF-16 is converted into a new text.
  std::string_view text(m_text.CStr(), static_cast<size_t>(m_text.GetLength()));
  bool wide = false;
  if (text.size() >= 2 && (static_cast<unsigned char>(text[0]) == 0xFF || static_cast<unsigned char>(text[0]) == 0xFE) &&
      static_cast<unsigned char>(text[1]) == (static_cast<unsigned char>(text[0]) ^ 0x01)) {
    const bool little = static_cast<unsigned char>(text[0]) == 0xFF;
    const std::string converted = Utf16ToUtf8(text.substr(2), little);
    m_text.AssignPadded(converted.data(), static_cast<int32_t>(converted.size()), 1);
    m_signatureCodePage = little ? 1200 : 1201;
    wide = true;
  } else if (const int order = Utf16OrderWithoutMark(text); order != 0) {
    const std::string converted = Utf16ToUtf8(text, order > 0);
    m_text.AssignPadded(converted.data(), static_cast<int32_t>(converted.size()), 1);
    m_signatureCodePage = order > 0 ? 1200 : 1201;
    wide = true;
  }
  m_text.TerminateNarrow();
  text = std::string_view(m_text.CStr(), static_cast<size_t>(m_text.GetLength()));
  size_t start = 0;
  if (!wide && text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    start = 3;
    m_signatureCodePage = 65001;
  }
  while (start < text.size() && (text[start] == ' ' || text[start] == '\t' || text[start] == '\r' || text[start] == '\n'))
    ++start;
  if (start < text.size() && text[start] == '<') {
    // Parsed in place: the tree's names and values point into m_text.
    if (!m_xml.ParseAndReport(m_log, m_text.GetChars() + start)) {
      ++m_errors;
      return false;
    }
    Log(kLogProgress, "logImportValidating");
    XmlNode* root = m_xml.Root();
    while (root && (root->IsComment() || !root->HasName())) root = root->HasName() ? root->next : root->firstChild;
    if (!root || std::strcmp(root->name, "Zarquel") != 0) {
      Log(kLogError, "logImportWrongRoot0",
          root ? root->name : "");
      return false;
    }
    m_root = root;
    if ((m_flags & kImportFormatMask) != kImportPackage) m_flags = (m_flags & ~kImportFormatMask) | kImportXmlText;
    return true;
  }
  if (start < text.size() && text[start] == '0') return ParseGedcom(text.substr(start), codePage);
  Log(kLogError,
      "logImportFormatUnknown");
  return false;
}

namespace {

// One GEDCOM line: level, tag and the rest, each cut to its limit.
struct GedcomLine {
  std::string_view level, tag, rest;
};

GedcomLine SplitGedcomLine(std::string_view line) {
  GedcomLine out;
  size_t i = 0;
  while (i < line.size() && line[i] == ' ') ++i;
  size_t start = i;
  while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
  out.level = line.substr(start, i - start);
  while (i < line.size() && line[i] == ' ') ++i;
  start = i;
  while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
  out.tag = line.substr(start, i - start);
  out.rest = line.substr(std::min(i, line.size()));
  return out;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualNoCaseA(text.substr(0, prefix.size()), prefix);
}

// The note records by id (without the "@"s): views into the element tree,
// which outlives every use.
using GedcomNotes = std::unordered_map<std::string_view, const char*>;
using GedcomNoteIds = std::unordered_set<std::string_view>;

// Whether a name may be one the mapping below renames: only names that start
// like "NOTE", "Comment", "PLAC", "SOUR" or "TITL" are compared in full, so
// most elements cost one look at one letter.
bool MayBeMapped(const char* name) {
  switch (static_cast<unsigned char>(*name) | 0x20) {
    case 'c': case 'n': case 'p': case 's': case 't': return true;
    default: return false;
  }
}

// A record or event with several notes: the later ones join the first, a
// line break between each two, and their details (a source of the note)
// follow the first's; a property holds one comment, and a second note
// would otherwise replace the first.
void JoinNote(XmlDocument& xml, XmlNode* first, XmlNode* later) {
  const std::string_view a = first->value ? first->value : "";
  const std::string_view b = later->value ? later->value : "";
  if (!b.empty()) {
    std::string joined(a);
    if (!joined.empty()) joined += '\n';
    joined += b;
    xml.SetValue(first, joined.c_str());
  }
  if (!later->firstChild) return;
  XmlNode** end = &first->firstChild;
  while (*end) end = &(*end)->next;
  *end = later->firstChild;
  for (XmlNode* moved = later->firstChild; moved; moved = moved->next) moved->parent = first;
  later->firstChild = nullptr;
}

// The GEDCOM tags the document elements know by their own names.
// `cited` gathers the ids of the note records a value named and took the
// text of, but for the values of the records in `kept` (by their first
// lines): those are written back as the file wrote them, naming the note
// record, which must then stay a record.
void MapGedcomTags(XmlDocument& xml, XmlNode* node, const GedcomNotes& notes, GedcomNoteIds& cited, int32_t depth,
                   const std::unordered_map<uint32_t, std::string>* kept = nullptr) {
  if (depth > kImportMaxDepth) return;
  XmlNode* firstNote = nullptr;
  XmlNode* previous = nullptr;
  GedcomNoteIds citedByKept;
  for (XmlNode* child = node->firstChild; child; previous = child, child = child->next) {
    if (!child->HasName()) continue;
    GedcomNoteIds& gather = depth == 0 && kept && kept->count(child->GetLine()) ? citedByKept : cited;
    if (MayBeMapped(child->name)) {
      // The line reader may already have named a note a comment.
      if (EqualNoCaseA(child->name, "NOTE") || EqualNoCaseA(child->name, "Comment")) {
        child->name = "Comment";
        std::string_view value = child->value ? child->value : "";
        if (value.size() > 2 && value.size() < 200 && value.front() == '@' && value.back() == '@') {
          auto found = notes.find(value.substr(1, value.size() - 2));
          if (found != notes.end()) {
            child->value = found->second;
            gather.insert(found->first);
          }
        }
        // Notes of the records themselves are the note records: kept apart.
        if (depth > 0 && firstNote && previous) {
          if (child->firstChild) MapGedcomTags(xml, child, notes, gather, depth + 1);
          JoinNote(xml, firstNote, child);
          previous->next = child->next;
          child = previous;
          continue;
        }
        if (depth > 0) firstNote = child;
      } else if (EqualNoCaseA(child->name, "PLAC")) {
        child->name = "Place";
      } else if (EqualNoCaseA(child->name, "SOUR")) {
        child->name = "Source";
      } else if (EqualNoCaseA(child->name, "TITL") && !EqualNoCaseA(node->name, "School")) {
        child->name = "Title";
      }
    }
    if (child->firstChild) MapGedcomTags(xml, child, notes, gather, depth + 1);
  }
}

// A charset named UTF-16 ("UNICODE") says nothing about the byte order:
// either mark agrees with it.
bool SameEncoding(uint32_t named, uint32_t signature) {
  const auto utf16 = [](uint32_t page) { return page == 1200 || page == 1201; };
  return named == signature || (utf16(named) && utf16(signature));
}

// Where the next line starts after a line ending at `end`, as the line
// reader counts lines: CR LF and LF CR are one line end.
int64_t AfterLineEnd(const char* bytes, int64_t length, int64_t end) {
  if (end >= length) return end;
  const char first = bytes[end++];
  if (end < length && (bytes[end] == '\n' || bytes[end] == '\r') && bytes[end] != first) ++end;
  return end;
}

// The records of a GEDCOM text whose kinds may make no object ("0 @R1@
// TITL", "0 SUBN", "0 @E1@ _EVENT_DEFN"), each as its lines, joined by line
// feeds, by the number of its first line as the line reader counts them.
// People, families, sources, the header and the program's own annex are
// left out: they are the bulk of a file, and each of them is read.
std::unordered_map<uint32_t, std::string> RecordsOfOtherKinds(const char* bytes, int64_t length) {
  std::unordered_map<uint32_t, std::string> records;
  while (length > 0 && bytes[length - 1] == 0) --length;
  std::string* record = nullptr;
  int64_t number = 1;
  for (int64_t start = 0; start < length; ++number) {
    int64_t end = start;
    while (end < length && bytes[end] != '\n' && bytes[end] != '\r') ++end;
    std::string_view line(bytes + start, static_cast<size_t>(end - start));
    start = AfterLineEnd(bytes, length, end);
    if (number == 1 && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line[first] < '0' || line[first] > '9') continue;
    line.remove_prefix(first);
    if (line.size() > 1 && line[0] == '0' && (line[1] == ' ' || line[1] == '\t')) {
      record = nullptr;
      const GedcomLine parts = SplitGedcomLine(line);
      std::string_view tag = parts.tag;
      if (!tag.empty() && tag[0] == '@') {
        // "0 @R1@ TITL": the tag follows the cross-reference.
        std::string_view rest = parts.rest;
        while (!rest.empty() && (rest[0] == ' ' || rest[0] == '\t')) rest.remove_prefix(1);
        tag = rest.substr(0, rest.find_first_of(" \t"));
      }
      bool read = false;
      for (const char* kind : {"HEAD", "TRLR", "INDI", "_INDI", "FAM", "SOUR", "_ZARQUEL"})
        read = read || EqualNoCaseA(tag, kind);
      if (read || number > kXmlLineMask) continue;
      record = &records[static_cast<uint32_t>(number)];
    } else if (record) {
      *record += '\n';
    }
    if (!record) continue;
    // A NUL is a blank to the line reader too.
    for (char c : line) record->push_back(c ? c : ' ');
  }
  return records;
}

}  // namespace

bool CDocumentImporter::ParseGedcom(std::string_view text, int32_t codePage) {
  uint32_t readerFlags = 0;
  bool sawHead = false;
  std::string charset;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find_first_of("\r\n", at);
    if (end == std::string::npos) end = text.size();
    const std::string_view line(text.data() + at, end - at);
    at = end + 1;
    if (line.empty()) continue;
    const GedcomLine parts = SplitGedcomLine(line);
    if (!sawHead) {
      if (!StartsWithNoCase(parts.tag, "HEAD")) continue;
      sawHead = true;
      m_flags = (m_flags & ~kImportFormatMask) | kImportGedcom;
      const std::string_view rest = parts.rest;
      if (rest.find('\t') != std::string_view::npos || (rest.size() > 1 && rest[0] == ' ')) readerFlags |= 0x20000;
      else if (rest == " ") readerFlags |= 0x10000;
      continue;
    }
    if (parts.level == "0") break;
    if (parts.level != "1") continue;
    if (EqualNoCaseA(parts.tag.substr(0, 10), "CHAR")) {
      std::string_view value = parts.rest;
      while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
      while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
      charset.assign(value.substr(0, 80));
      break;
    }
  }
  if (!sawHead) {
    Log(kLogError,
        "logImportFormatUnknown");
    return false;
  }
  // The text the line reader takes over, and in which ANSEL and code pages
  // are converted: the loaded bytes themselves when the GEDCOM text is all
  // of them, or all of them but the UTF-8 mark the reader steps over; a
  // copy only when blank lines before the first one are to be cut off.
  TextBuffer buffer;
  const bool markOnly = text.data() == m_text.CStr() + 3 && m_signatureCodePage == 65001;
  if (text.data() == m_text.CStr() || markOnly) {
    buffer.TakeOver(m_text);
  } else {
    buffer.AssignPadded(text.data(), static_cast<int32_t>(text.size()), 1);
  }
  // A piece of UTF-16 text inside a file of another encoding (two files
  // joined into one) is no text of the file: decoded as its code page it
  // would become names and values such as "ÿþ". Its lines are skipped,
  // each named in the log.
  int32_t skipped = 0;
  {
    char* bytes = buffer.GetChars();
    const int64_t length = buffer.GetLength();
    int64_t line = 1;
    for (int64_t start = 0; start < length;) {
      int64_t end = start;
      bool foreign = false;
      for (; end < length && bytes[end] != '\n' && bytes[end] != '\r'; ++end) {
        const auto b = static_cast<unsigned char>(bytes[end]);
        const auto next = end + 1 < length ? static_cast<unsigned char>(bytes[end + 1]) : 0;
        if (b == 0 || (b == 0xFF && next == 0xFE) || (b == 0xFE && next == 0xFF)) foreign = true;
      }
      if (foreign) {
        std::memset(bytes + start, ' ', static_cast<size_t>(end - start));
        Log(kLogError, "logImportGedcomNotText0", std::to_string(line));
        ++skipped;
      }
      ++line;
      start = AfterLineEnd(bytes, length, end);
    }
  }
  uint32_t page = codePage > 0 ? static_cast<uint32_t>(codePage) : 0;
  int32_t level = codePage > 0 ? kLogWarning : kLogInformation;
  bool alreadyUtf8 = m_signatureCodePage != 0;
  if (!charset.empty()) {
    const uint32_t named = CodePageFromName(charset.c_str());
    Log(kLogInformation, "logImportGedcomCharset1", charset,
        std::to_string(named));
    if (!m_signatureCodePage) {
      if (EqualNoCaseA(charset, "ANSEL")) {
        Log(kLogInformation, "logImportGedcomAnsel");
        const int32_t length = AnselToAnsi(buffer.CStrTerminated());
        buffer.Truncate(length > 0 ? length - 1 : 0);
        // What the conversion made is Windows-1252, whatever code page the
        // caller asked for.
        page = 1252;
      } else if (!page) {
        page = named;
      }
    } else if (!SameEncoding(named, m_signatureCodePage)) {
      Log(kLogError, "logImportGedcomContradiction1", charset,
          CodePageName(m_signatureCodePage));
      level = kLogWarning;
    }
  } else {
    Log(kLogInformation, "logImportGedcomNoCharset");
  }
  if (alreadyUtf8) page = m_signatureCodePage;
  if (!page) page = GetAnsiCodePage();
  // Text read as UTF-8 as it is: invalid bytes become U+FFFD here, never
  // reaching the tree.
  if (alreadyUtf8 || page == 65001) RepairUtf8(buffer);
  if (!alreadyUtf8 && page != 65001 && ConvertTextFromCodePage(buffer, page) != 0) {
    Log(kLogError, "logImportCodePageUnavailable0", std::to_string(page));
    return false;
  }
  Log(level, "logImportCodePage1", std::to_string(page), CodePageName(page));
  m_rawRecords = RecordsOfOtherKinds(buffer.CStr(), buffer.GetLength());
  m_xml.TakeText(buffer);
  const int32_t unreadable = m_xml.ReadGedcom(m_log, readerFlags);
  m_errors += unreadable;
  m_skippedLines = skipped + unreadable;
  if (skipped + unreadable > 0) Log(kLogWarning, "logImportGedcomLinesSkipped0", std::to_string(skipped + unreadable));
  Log(kLogProgress, "logImportValidating");
  // The notes that records refer to by id; the first of an id counts.
  GedcomNotes notes;
  for (XmlNode* record = m_xml.Root()->firstChild; record; record = record->next) {
    if (!record->HasName() || (!EqualNoCaseA(record->name, "NOTE") && !EqualNoCaseA(record->name, "Comment")))
      continue;
    const char* id = record->GetAttribute("ID");
    std::string_view key = id ? id : "";
    if (key.size() > 2 && key.front() == '@' && key.back() == '@') key = key.substr(1, key.size() - 2);
    if (!key.empty() && key.size() < 200) notes.emplace(key, record->value ? record->value : "");
  }
  m_root = m_xml.Root();
  for (XmlNode* record = m_root->firstChild; record; record = record->next) {
    if (!record->HasName() || !EqualNoCaseA(record->name, "HEAD")) continue;
    for (XmlNode* line = record->firstChild; line; line = line->next)
      if (line->HasName() && (EqualNoCaseA(line->name, "SOUR") || EqualNoCaseA(line->name, "Source"))) {
        m_ownGedcom = line->value && std::strcmp(line->value, "Zarquel") == 0;
        break;
      }
    break;
  }
  // A record the load makes an object of (a repository becomes a place) is
  // read, not kept: the notes it names become its object's, as any
  // object's do.
  for (XmlNode* record = m_root->firstChild; record && !m_rawRecords.empty(); record = record->next) {
    if (!record->HasName()) continue;
    const char* name = record->name;
    if (CCollectionSet::TypeOfElementName(name) ||
        (m_ownGedcom && name[0] == '_' && name[1] && CCollectionSet::TypeOfElementName(name + 1)))
      m_rawRecords.erase(record->GetLine());
  }
  GedcomNoteIds cited;
  MapGedcomTags(m_xml, m_root, notes, cited, 0, &m_rawRecords);
  // A note record a value names lives on in that value's text: kept as a
  // record as well, the export would carry it twice.
  // Only the first record of an id gave its text.
  for (XmlNode* record = m_root->firstChild; record && !cited.empty(); record = record->next) {
    if (!record->HasName() || !EqualNoCaseA(record->name, "Comment")) continue;
    const char* id = record->GetAttribute("ID");
    std::string_view key = id ? id : "";
    if (key.size() > 2 && key.front() == '@' && key.back() == '@') key = key.substr(1, key.size() - 2);
    if (cited.erase(key)) m_rawRecords.erase(record->GetLine());
  }
  return true;
}

bool CDocumentImporter::BuildObjects(bool gedcom) {
  // Individuals read their names in the GEDCOM form ("given /surname/")
  // from the values of a GEDCOM file.
  m_valueFlags = kPropFlagFromFile | (gedcom ? kPropFlagGedcomFile : 0);
  m_global = std::make_unique<CGlobal>();
  ScopedLoaderLookup lookup(this);
  if (!CreateObjects(m_root, 0)) return false;
  GiveDuplicatesIdsOfTheirOwn();
  if (!CheckVersion()) return false;
  // A file of the beta 7 holds its colour numbers as they stand.
  ColorrefOrderScope colours((m_compatibility & kLoadBeta7) != 0);
  IObjectContainer& container = *m_global;
  CCollectionSet& set = m_global->Collections();
  for (int32_t i = 0; i < m_pending.GetCount(); ++i) {
    auto* element = static_cast<XmlNode*>(m_pending.GetAt(i));
    auto* object = static_cast<IRuntimeObject*>(m_pendingObjects.GetAt(i));
    CCollection* collection = set.GetCollection(object->GetTypeCode());
    if (!collection) continue;
    m_created.Add(object);
    m_path.clear();
    m_current = element;
    if (element->value && *element->value) SetFromText(*collection, container, *object, kPropName, element->value);
    // The object's own attributes and children, with an empty path prefix.
    if (!ReadProperties(*collection, element, container, *object, 0)) return false;
    if (object->GetTypeCode() == kTypeIndividual) ReadDeadFlagLast(*collection, element, container, *object);
  }
  if (!ReadChildLinkDetails()) return false;
  m_current = nullptr;
  if (!m_headerPlaceForm.empty()) {
    CCollection* document = set.GetCollection(kTypeGlobal);
    const CPropertyDef* tag = document ? document->FindDefinitionByName(kGedcomPlaceFormTag) : nullptr;
    if (document && !tag) tag = document->AddCustomTag(kGedcomPlaceFormTag);
    if (tag) SetFromText(*document, container, *m_global, tag->GetId(), m_headerPlaceForm.c_str());
  }
  m_rawRecords.clear();
  if (!m_keptRecords.empty()) {
    CCollection* document = set.GetCollection(kTypeGlobal);
    const CPropertyDef* tag = document ? document->FindDefinitionByName(kGedcomRecordsTag) : nullptr;
    if (document && !tag) tag = document->AddCustomTag(kGedcomRecordsTag);
    if (tag) SetFromText(*document, container, *m_global, tag->GetId(), m_keptRecords.c_str());
    std::string().swap(m_keptRecords);
  }
  ValidateCustomTags();
  // The end of the load; pedigree links of the early betas turn their points.
  // The fix-ups follow references forwards only, and the data object's
  // places its objects on their pages: the back references are made once,
  // after them.
  PropertyValue fixUp;
  if (m_compatibility & kLoadBeforeBeta10) fixUp.SetInteger(kFixupEarlyBeta);
  for (void* item : m_created) static_cast<IRuntimeObject*>(item)->SetProperty(kPropFixUp, fixUp, kPropFlagFromFile);
  m_global->ForceUpdateReferences();
  for (CDocObject* object : m_fileOnlyIds) object->SetIdText("");
  // The file lists the kinds one after the other (individuals before the
  // lines that join them); drawn so, a line would cross the names it
  // passes. The list is kept in draw-layer order.
  m_global->SortDrawList();
  m_global->MergeDuplicates();
  // A tree whose individuals mostly came without positions needs a layout.
  int32_t individuals = 0;
  for (void* item : m_created)
    if (static_cast<IRuntimeObject*>(item)->GetTypeCode() == kTypeIndividual) ++individuals;
  if (individuals > 0 && individuals < 2 * (individuals - m_positioned)) m_flags |= kImportLayoutNeeded;
  if ((m_flags & kImportLayoutNeeded) && !(m_flags & kImportNoLayout)) Arrange(individuals);
  return true;
}

// A tree small enough gets the family-tree layout; a larger one only its
// individuals on a grid, sorted by name, after the warning that says so.
// A layout the user stopped ends on the grid as well, with a warning that
// says so: the positions it reached are thrown away.
void CDocumentImporter::Arrange(int32_t individuals) {
  if (individuals <= kImportMaxAutoArrange) {
    Log(kLogProgress, "logAutoArranging");
    if (AutoArrangePage(*m_global, 0, kArrangeImportOptions, m_arrangeProgress) != kArrangeStopped) return;
    Log(kLogWarning, "logImportArrangeCancelled0", std::to_string(individuals));
  } else {
    Log(kLogWarning, "logImportTooBigToArrange0", std::to_string(individuals));
  }
  Log(kLogProgress, "logImportSortingNames");
  TrivialAutoArrange(*m_global, 0);
}

bool CDocumentImporter::CreateObjects(XmlNode* element, int32_t depth) {
  if (depth > kImportMaxDepth) {
    m_current = element;
    Log(kLogError | kLogWithLine, "logImportNestedTooDeep");
    return false;
  }
  CCollectionSet& set = m_global->Collections();
  IObjectContainer& container = *m_global;
  for (XmlNode* child = element->firstChild; child; child = child->next) {
    if (child->IsComment() || !child->HasName()) continue;
    m_current = child;
    if (depth == 0 && GetFormat() == kImportGedcom && EqualNoCaseA(child->name, "HEAD")) {
      // The header's place form ("1 PLAC" "2 FORM City, County...") is the
      // file's own, no place: kept as the document's, written back there.
      for (XmlNode** at = &child->firstChild; *at;) {
        XmlNode* line = *at;
        if (!line->HasName() || !EqualNoCaseA(line->name, "Place")) {
          at = &line->next;
          continue;
        }
        if (const char* form = line->GetChildValue("FORM"); form && *form && m_headerPlaceForm.empty())
          m_headerPlaceForm = form;
        *at = line->next;
      }
    }
    CCollection* collection = set.FindCollectionByName(child->name);
    if (!collection && m_ownGedcom && child->name[0] == '_' && child->name[1]) {
      // The program's own records ("_PEDIGREELINK", "_GLOBAL").
      collection = set.FindCollectionByName(child->name + 1);
      if (collection) child->name += 1;
    }
    const int32_t type = collection ? collection->GetTypeId() : 0;
    if (!collection && depth == 0 && GetFormat() == kImportGedcom) {
      // A record of a kind the tree has no objects of: kept as the file
      // wrote it, so that the export gives it back, and what points at it
      // still finds it.
      auto raw = m_rawRecords.find(child->flags & kXmlLineMask);
      if (raw != m_rawRecords.end()) {
        if (!m_keptRecords.empty()) m_keptRecords += '\n';
        m_keptRecords += raw->second;
        continue;
      }
    }
    // The tag collections travel inside the data object's element only.
    if (!collection || (type >= 110 && type <= 113)) {
      if (!CreateObjects(child, depth + 1)) return false;
      continue;
    }
    IRuntimeObject* object = type == kTypeZarqMap ? MakePage(child) : container.CreateObject(type, child->name);
    if (!object) {
      Log(kLogError | kLogWithLine, "logImportCannotCreate0", child->name);
      continue;
    }
    auto* doc = dynamic_cast<CDocObject*>(object);
    const char* zqId = nullptr;
    const char* id = nullptr;
    for (XmlNode* attribute = child->firstAttribute; attribute; attribute = attribute->next) {
      if (std::strcmp(attribute->name, "zqID") == 0) zqId = attribute->value;
      else if (EqualNoCaseA(attribute->name, "ID")) id = attribute->value;
    }
    // Keys are taken as references read them: without the blanks and line
    // breaks around them.
    const std::string zqIdText = TrimmedKey(zqId), idText = TrimmedKey(id);
    zqId = zqIdText.empty() ? nullptr : zqIdText.c_str();
    id = idText.empty() ? nullptr : idText.c_str();
    if (doc && (zqId || id)) {
      if (zqId) {
        m_flags |= kImportHadZqIds;
        SetFromText(*collection, container, *object, kPropZqId, zqId);
      }
      if (id) m_flags |= kImportHadIds;
      if (id && (!zqId || std::strcmp(id, zqId) != 0)) doc->SetIdText(PackedOfUtf8(id).c_str());
      const std::string key = zqId ? zqId : id;
      IRuntimeObject* taken = FindByKey(key, type);
      if (taken && taken != object && taken->GetTypeCode() == type) {
        doc->SetIdText("");
        PropertyValue empty;
        empty.SetText("", kPvTextRaw);
        doc->SetProperty(kPropZqId, empty, kPropFlagFromFile);
        // The object stays, under a key of its own, so that what the load
        // links to it (a GEDCOM FAMC, FAMS) is written with it.
        if (auto* record = dynamic_cast<CZarqObject*>(object->QueryKind(kKindZarqObject))) record->GetOrCreateUniqueId();
        Log(kLogError | kLogWithLine, "logImportDuplicateId1", key, collection->GetSingularElement());
        if (GetFormat() == kImportGedcom) {
          KeepGedcomError(*collection, *object, "ID", key.c_str());
          if (!zqId) {
            m_duplicateIds.push_back({doc, child, key});
            auto& records = m_sharedIds[taken];
            if (records.empty()) {
              for (int32_t i = 0; i < m_pendingObjects.GetCount(); ++i)
                if (m_pendingObjects.GetAt(i) == taken)
                  records.emplace_back(taken, static_cast<XmlNode*>(m_pending.GetAt(i)));
            }
            if (!records.empty()) records.emplace_back(object, child);
          }
        }
      } else if (!taken) {
        m_ids.Add(key, object, object->GetTypeCode());
      }
    }
    if (type == kTypeFamily) m_flags |= kImportHadFamilies;
    if (type == kTypePedigreeLink) m_flags |= kImportHadPedigreeLinks;
    if (m_ownGedcom && doc && id)
      for (XmlNode* line = child->firstChild; line; line = line->next)
        if (line->HasName() && EqualNoCaseA(line->name, "_FILEID")) m_fileOnlyIds.push_back(doc);
    m_pending.Add(child);
    m_pendingObjects.Add(object);
  }
  return true;
}

void CDocumentImporter::GiveDuplicatesIdsOfTheirOwn() {
  // Every ID of the file is known now: the new one is none of them.
  for (const DuplicateId& duplicate : m_duplicateIds) {
    const int32_t type = duplicate.object->GetTypeCode();
    std::string id;
    for (int32_t n = 2; id.empty() || FindByKey(id, type); ++n) id = duplicate.key + '_' + std::to_string(n);
    duplicate.object->SetIdText(PackedOfUtf8(id.c_str()).c_str());
    m_ids.Add(id, duplicate.object, type);
    m_current = duplicate.element;
    Log(kLogWarning | kLogWithLine, "logImportDuplicateIdNew1", duplicate.key, id);
  }
  m_current = nullptr;
  m_duplicateIds.clear();
}

// A new data object starts with one page; the file's first page takes its
// place, every further one is added behind it. Pages are named uniquely.
IRuntimeObject* CDocumentImporter::MakePage(XmlNode* element) {
  const char* name = element->GetAttribute("Name");
  std::u16string wide = Utf8ToU16(name ? name : "");
  if (!wide.empty()) {
    if (!m_pageNames.insert(wide).second) {
      Log(kLogError | kLogWithLine, "logImportDuplicatePageName0", name);
    }
  }
  CZarqMapList& pages = m_global->Pages();
  if (!m_firstPageTaken && pages.GetCount() == 1) {
    m_firstPageTaken = true;
    return pages.GetPageAt(0);
  }
  m_firstPageTaken = true;
  return m_global->AddPage(pages.GetCount(), wide);
}

namespace {

std::atomic<bool> g_documentClosed{false};

// "2.b<N>...": the compatibility bits of the beta build N; 0 for any other
// version text.
uint32_t BetaCompatibility(std::string_view version) {
  if (version.size() < 4 || version.compare(0, 3, "2.b") != 0) return 0;
  size_t i = 3;
  uint32_t n = 0;
  while (i < version.size() && version[i] >= '0' && version[i] <= '9' && n < 1000000) n = n * 10 + (version[i++] - '0');
  if (i == 3) return 0;
  const bool alone = i == version.size();
  uint32_t flags = 0;
  if (n == 7) flags |= kLoadBeta7;
  if (n < 10) flags |= kLoadBeforeBeta10;
  if (n < 20) flags |= kLoadBeforeBeta20;
  if (n < 20 || (n == 20 && alone)) flags |= kLoadUpToBeta20;
  return flags;
}

}  // namespace

void SignalDocumentClosed() noexcept { g_documentClosed = true; }

bool CDocumentImporter::CheckVersion() {
  const char* version = m_root->GetPathValue("Software.Version");
  if (!version || !*version) return true;
  std::string_view text(version);
  if (text.size() > 3 && text.compare(0, 3, "2.b") == 0 && (m_compatibility = BetaCompatibility(text)) != 0)
    return true;
  if (VersionRank(text) <= VersionRank(kDocumentVersionText)) return true;
  // Data of a newer version may be lost: the user is told, and the log
  // keeps the line.
  Log(kLogWarning, "logImportNewerVersion1", text, m_sourcePath);
  g_documentClosed = false;
  if (GetOnlineServices()) {
    // The Possible Data Loss window, which can also find the newer version.
    FileVersionWarning(Utf8ToU16(text).c_str(), Utf8ToU16(m_sourcePath).c_str());
  } else {
    std::string message(MessageText("logImportNewerVersion1"));
    std::string filled;
    AppendFilled(filled, message, text, m_sourcePath);
    AppMessageBox(MB_OK | MB_ICONWARNING, Utf8ToU16(filled));
  }
  // The document this load was for was closed while the box stood.
  return !g_documentClosed.exchange(false);
}

void CDocumentImporter::SetFromText(CCollection& collection, IObjectContainer& container, IRuntimeObject& object,
                                    int32_t propertyId, const char* utf8) {
  std::string key;
  if (propertyId == kPropZqId) {
    if (ClaimsTakenKey(collection, object, utf8)) return;
    key = TrimmedKey(utf8);
    utf8 = key.c_str();
  }
  // Most values are plain ASCII and go to the setter as they stand in the
  // parsed text; only the others are copied behind the UTF-8 marker.
  std::string marked;
  const char* packed = utf8;
  if (HasHighBytes(utf8)) {
    marked = PackedOfUtf8(utf8);
    packed = marked.c_str();
  }
  const uint32_t result = container.SetPropertyFromText(object, propertyId, packed, m_valueFlags);
  if (result == kPropOk) return;
  // The reference resolver reports its own misses (bit 0x8000000); any other
  // refusal, a custom tag the object cannot keep included, is logged here.
  const CPropertyDef* definition = collection.GetDefinition(propertyId);
  // GEDCOM cross-references (FAMC, CHIL...) are resolved by the same resolver.
  const bool resolved =
      (result & 0x8000000) && definition && (definition->IsReference() || (definition->GetTypeWord() & kTypeGedcom));
  const bool gedcom = GetFormat() == kImportGedcom;
  if (!resolved && !m_log) {
    // Counted; there is no line to write.
    Log(kLogError | kLogWithLine, "logImportInvalidData1");
    if (!gedcom) return;
  }
  const std::string field =
      m_path.empty() ? std::string(collection.GetPropertyName(propertyId) ? collection.GetPropertyName(propertyId) : "")
                     : m_path;
  if (!resolved && m_log)
    Log(kLogError | kLogWithLine, "logImportInvalidData1", utf8, std::string(collection.GetSingularElement()) + '.' + field);
  if (gedcom) KeepGedcomError(collection, object, field, utf8);
}

bool CDocumentImporter::ClaimsTakenKey(CCollection& collection, IRuntimeObject& object, const char* utf8) {
  // A zqID given as a line of its own (GEDCOM) follows the rule of one given
  // as an attribute: a key another object holds stays with that object.
  const std::string key = TrimmedKey(utf8);
  if (key.empty()) return true;
  IRuntimeObject* taken = FindByKey(key, object.GetTypeCode());
  if (taken == &object) return false;
  if (!taken) {
    m_ids.Add(key, &object, object.GetTypeCode());
    return false;
  }
  Log(kLogError | kLogWithLine, "logImportDuplicateId1", key, collection.GetSingularElement());
  if (GetFormat() == kImportGedcom) KeepGedcomError(collection, object, "zqID", key.c_str());
  return true;
}

void CDocumentImporter::KeepGedcomError(CCollection& collection, IRuntimeObject& object, const std::string& field,
                                        const char* utf8) {
  const CPropertyDef* tag = collection.GetOrAddGedcomErrorTag(field.c_str());
  if (!tag) return;
  PropertyValue value;
  const std::string packed = PackedOfUtf8(utf8);
  value.SetText(packed.c_str(), kPvTextRaw);
  object.SetProperty(tag->GetId(), value, kPropFlagFromFile);
}

bool CDocumentImporter::ReadProperties(CCollection& collection, XmlNode* element, IObjectContainer& container,
                                       IRuntimeObject& object, int32_t depth) {
  if (depth > kImportMaxDepth) {
    m_current = element;
    Log(kLogError | kLogWithLine, "logImportNestedTooDeep");
    return false;
  }
  const size_t pathLength = m_path.size();
  // The slot of the element enclosing this one (none for the object's own).
  const CPropertyNameCache::Slot* const outerSlot = depth > 0 ? m_pathSlot : nullptr;
  if (depth == 1 && object.GetTypeCode() == kTypeGlobal) {
    // The custom tags of a collection travel in the data object's element,
    // under the collection's element name.
    CCollection* owner = m_global->Collections().FindCollectionByName(element->name);
    if (owner && !collection.FindDefinitionByName(element->name)) {
      ReadTagDefinitions(*owner, element);
      return true;
    }
  }
  if (depth > 0) {
    m_current = element;
    const char* value = element->value ? element->value : "";
    if (m_ownGedcom) {
      // The program's own line ("_POSITION", or "religious._ISANNULLED" as
      // the line reader names a marriage's details), unless the underscore
      // is the name's own (a custom tag "_UID" of an imported file).
      const char* name = element->name;
      const char* last = std::strrchr(name, '.');
      const size_t at = last ? static_cast<size_t>(last - name) + 1 : 0;
      if (name[at] == '_' && name[at + 1]) {
        std::string plain(name);
        plain.erase(at, 1);
        if (collection.FindDefinitionByName((m_path + plain).c_str())) {
          if (at == 0) {
            element->name = name + 1;
          } else {
            m_plainNames.push_back(std::move(plain));
            element->name = m_plainNames.back().c_str();
          }
        }
      }
    }
    m_path += element->name;
    const CPropertyNameCache::Slot* slot = m_names.Find(collection, outerSlot, element->name, m_path.c_str());
    const CPropertyDef* definition = slot->definition;
    // The details under a GEDCOM citation (its page, its date, a note)
    // describe the citation the reference made, not the object citing.
    const auto readCitationDetails = [&] {
      const bool read = ReadCitationDetails(element, container, *std::exchange(m_madeCitation, nullptr), depth);
      m_path.resize(pathLength);
      return read;
    };
    m_madeCitation = nullptr;
    if (GetFormat() == kImportGedcom && depth == 1 && object.GetTypeCode() == kTypeFamily &&
        EqualNoCaseA(element->name, "MARR")) {
      const bool read = ReadUnion(element, container, object, depth);
      m_path.resize(pathLength);
      return read;
    }
    if (GetFormat() == kImportGedcom && depth == 1 && object.GetTypeCode() == kTypeFamily && element->firstChild &&
        *value && definition && !definition->IsCustom() && EqualNoCaseA(element->name, "CHIL")) {
      SetFromText(collection, container, object, definition->GetId(), value);
      m_childLinkDetails.emplace_back(element, &object);
      m_path.resize(pathLength);
      return true;
    }
    if (!definition && *value && EqualNoCaseA(element->name, "Source") && CiteSource(object, value)) {
      if (m_madeCitation) return readCitationDetails();
      m_path.resize(pathLength);
      return true;
    }
    if (m_ownGedcom && !definition && EqualNoCaseA(element->name, "_FILEID")) {
      m_path.resize(pathLength);
      return true;
    }
    // A GEDCOM line with neither value nor lines below says that what it
    // names is so ("1 MUGL"): kept as a custom tag saying yes.
    if ((!definition || definition->IsCustom()) && !*value && GetFormat() == kImportGedcom && !element->firstChild)
      value = "Y";
    if (!definition && *value) {
      Log(kLogWarning | kLogWithLine, "logImportCreatedTag1", m_path,
          collection.GetSingularElement());
      definition = collection.AddCustomTag(m_path.c_str());
    }
    if (definition && !definition->IsGroup()) {
      if (definition->GetId() == kPropId) {
        m_path.resize(pathLength);
        return true;
      }
      if (definition->GetTypeWord() & kTypeSubObject) {
        // The data object's tag definitions: nothing else has sub-objects.
        m_path.resize(pathLength);
        return true;
      }
      if (GetFormat() == kImportGedcom && depth == 1 && object.GetTypeCode() == kTypeIndividual &&
          definition->GetId() == Props::Individual::kOccupation) {
        const bool read = ReadOccupation(element, container, object, depth);
        m_path.resize(pathLength);
        return read;
      }
      if (*value && IsFurtherCitation(*definition, object)) {
        // A file citing a second source where the object holds one (two
        // SOUR lines under one event): a property that keeps several (a
        // marriage's) takes it beside the first; else the first stays and
        // the others join the object's sources, so that no citation of the
        // file is lost.
        if ((AppendCitation(*definition, object, value) || CiteSource(object, value)) && m_madeCitation)
          return readCitationDetails();
      } else if (*value && GetFormat() == kImportGedcom && definition->GetReferencedKind() == kTypePlace) {
        SetPlace(collection, object, definition->GetId(), value);
      } else if (*value) {
        SetFromText(collection, container, object, definition->GetId(), value);
      }
      if (m_madeCitation) return readCitationDetails();
      if (depth == 1 && object.GetTypeCode() == kTypeIndividual && EqualNoCaseA(element->name, "Position") && *value)
        ++m_positioned;
    }
    m_path += '.';
    m_pathSlot = slot;
  } else {
    m_pathSlot = nullptr;
  }
  const CPropertyNameCache::Slot* const slot = m_pathSlot;
  const size_t prefix = m_path.size();
  for (XmlNode* attribute = element->firstAttribute; attribute; attribute = attribute->next) {
    if (!attribute->HasName()) continue;
    m_path += attribute->name;
    const CPropertyDef* definition = m_names.Find(collection, slot, attribute->name, m_path.c_str())->definition;
    const bool given = attribute->value && *attribute->value;
    // An attribute the schema does not know keeps its value in a custom tag,
    // as an element would.
    if (!definition && given && CheckTagName(attribute->name) == 0) {
      m_current = element;
      Log(kLogWarning | kLogWithLine, "logImportCreatedTag1", m_path, collection.GetSingularElement());
      definition = collection.AddCustomTag(m_path.c_str());
    }
    if (definition && !definition->IsGroup() && definition->GetId() >= 3 && given)
      SetFromText(collection, container, object, definition->GetId(), attribute->value);
    m_path.resize(prefix);
  }
  bool read = true;
  std::vector<std::pair<std::string_view, int32_t>> repeated;  // GEDCOM line names met here, with their counts
  for (XmlNode* child = element->firstChild; child && read; child = child->next) {
    if (child->IsComment() || !child->HasName()) continue;
    // A GEDCOM cross-reference belongs to the reference above it.
    if (GetFormat() == kImportGedcom && EqualNoCaseA(child->name, "_XREF")) continue;
    if (GetFormat() == kImportGedcom) NumberRepeatedLine(collection, slot, *child, repeated);
    read = ReadProperties(collection, child, container, object, depth + 1);
    m_pathSlot = slot;
  }
  m_path.resize(pathLength);
  m_pathSlot = outerSlot;
  return read;
}

void CDocumentImporter::ReadDeadFlagLast(CCollection& collection, XmlNode* element, IObjectContainer& container,
                                         IRuntimeObject& person) {
  const char* given = nullptr;
  for (XmlNode* attribute = element->firstAttribute; attribute; attribute = attribute->next)
    if (attribute->HasName() && EqualNoCaseA(attribute->name, "IsDead")) given = attribute->value;
  for (XmlNode* child = element->firstChild; child; child = child->next)
    if (!child->IsComment() && child->HasName() && EqualNoCaseA(child->name, "IsDead") && !child->firstChild)
      given = child->value;
  if (!given || !*given) return;
  m_current = element;
  SetFromText(collection, container, person, Props::Individual::kIsDead, given);
}

void CDocumentImporter::NumberRepeatedLine(CCollection& collection, const CPropertyNameCache::Slot* slot,
                                           XmlNode& line, std::vector<std::pair<std::string_view, int32_t>>& met) {
  const std::string_view name = line.name;
  // Citations have a reader of their own.
  if (EqualNoCaseA(line.name, "Source")) return;
  auto found = std::find_if(met.begin(), met.end(), [&](const auto& entry) { return EqualNoCaseA(entry.first, name); });
  if (found == met.end()) {
    met.emplace_back(name, 1);
    return;
  }
  const int32_t occurrence = ++found->second;
  const std::string path = m_path + line.name;
  const CPropertyDef* definition = m_names.Find(collection, slot, name, path.c_str())->definition;
  if (definition && !definition->IsCustom()) return;
  // A property of the program's own under its extension tag ("_POSITION").
  if (m_ownGedcom && name.size() > 1 && name[0] == '_') {
    const CPropertyDef* own = collection.FindDefinitionByName((m_path + (line.name + 1)).c_str());
    if (own && !own->IsCustom()) return;
  }
  m_plainNames.push_back(std::string(name) + kRepeatedLineMark + std::to_string(occurrence));
  line.name = m_plainNames.back().c_str();
}

bool CDocumentImporter::AppendCitation(const CPropertyDef& definition, IRuntimeObject& object, const char* value) {
  PropertyValue held;
  object.GetProperty(definition.GetId(), held, 0);
  PtrArray list;
  // Only a property that answers with a list keeps several.
  if (held.IsEmpty() || held.ToList(list, kTypeSourceCitation) != kPropOk || list.IsEmpty()) return false;
  IRuntimeObject* cited = ResolveObjectRef(KeyOf(PackedOfUtf8(value).c_str()), kTypeSourceCitation);
  if (!cited) return true;  // logged by the resolver
  list.AddUnique(cited);
  PropertyValue both;
  both.SetList(&list);
  return object.SetProperty(definition.GetId(), both, kPropFlagFromFile) == kPropOk;
}

void CDocumentImporter::SetPlace(CCollection& collection, IRuntimeObject& object, int32_t propertyId,
                                 const char* value) {
  // The place as the file wrote it, one place whatever its commas and
  // blanks: "Rockingham County, NH, USA" is not four places.
  IRuntimeObject* place = ResolveObjectRef(KeyOf(PackedOfUtf8(value).c_str()), kTypePlace);
  if (!place) {
    // Logged by the resolver; the value is kept as a GEDCOM import keeps
    // what an object refuses.
    KeepGedcomError(collection, object, m_path, value);
    return;
  }
  // Resolved once: a place cited with details is a record made for this
  // line, which a second resolution would make again. A property that
  // keeps a list of places takes it as a list of one.
  PtrArray one;
  one.Add(place);
  PropertyValue list;
  list.SetList(&one);
  if (object.SetProperty(propertyId, list, kPropFlagFromFile) == kPropOk) return;
  PropertyValue single;
  single.SetObject(place);
  if (object.SetProperty(propertyId, single, kPropFlagFromFile) == kPropOk) return;
  Log(kLogError | kLogWithLine, "logImportInvalidData1", value,
      std::string(collection.GetSingularElement()) + '.' + m_path);
}

bool CDocumentImporter::IsFurtherCitation(const CPropertyDef& definition, IRuntimeObject& object) {
  if (GetFormat() != kImportGedcom || !definition.IsReference() || definition.IsList() ||
      definition.GetValueType() != static_cast<uint32_t>(kTypeSourceCitation))
    return false;
  PropertyValue held;
  object.GetProperty(definition.GetId(), held, 0);
  return !held.IsEmpty();
}

bool CDocumentImporter::ReadCitationDetails(XmlNode* element, IObjectContainer& container, IRuntimeObject& citation,
                                            int32_t depth) {
  CCollection* collection = m_global->Collections().GetCollection(citation.GetTypeCode());
  if (!collection) return true;
  // Read as the citation's own properties: a path of their own.
  std::string outerPath;
  outerPath.swap(m_path);
  const CPropertyNameCache::Slot* const outerSlot = m_pathSlot;
  m_pathSlot = nullptr;
  bool read = true;
  for (XmlNode* child = element->firstChild; child && read; child = child->next) {
    if (child->IsComment() || !child->HasName() || EqualNoCaseA(child->name, "_XREF")) continue;
    if (citation.GetTypeCode() == kTypeSourceCitation && EqualNoCaseA(child->name, "DATA") &&
        !(child->value && *child->value)) {
      // GEDCOM gives a citation's text inside its DATA: "2 DATA" "3 TEXT".
      // Other details of the data (its date) keep their place under it.
      bool other = false;
      for (XmlNode* data = child->firstChild; data && read; data = data->next) {
        if (data->IsComment() || !data->HasName()) continue;
        if (!EqualNoCaseA(data->name, "TEXT")) {
          other = true;
          continue;
        }
        read = ReadProperties(*collection, data, container, citation, depth + 1);
        m_pathSlot = nullptr;
        data->name = "";  // read
      }
      if (!other) continue;
    }
    read = ReadProperties(*collection, child, container, citation, depth + 1);
    m_pathSlot = nullptr;
  }
  m_path.swap(outerPath);
  m_pathSlot = outerSlot;
  return read;
}

bool CDocumentImporter::ReadChildLinkDetails() {
  if (m_childLinkDetails.empty()) return true;
  CCollectionSet& set = m_global->Collections();
  CCollection* links = set.GetCollection(kTypePedigreeLink);
  CCollection* families = set.GetCollection(kTypeFamily);
  if (!families) return true;
  // Each child's link to each family, made from the references or read
  // from the program's own link records.
  CPointerPairTable<CPedigreeLink*> linkOf;
  for (void* item : m_created)
    if (auto* link = dynamic_cast<CPedigreeLink*>(static_cast<IRuntimeObject*>(item)); link && !link->IsParentLink())
      linkOf.Insert(link->GetIndividual(), link->GetFamily(), link);
  IObjectContainer& container = *m_global;
  bool read = true;
  for (const auto& [element, family] : m_childLinkDetails) {
    m_current = element;
    IRuntimeObject* child = FindObjectById(element->value, kTypeIndividual);
    if (child) child = &MemberNamingFamily(*child, *family);
    CPedigreeLink** link = child && links ? linkOf.Find(child, family) : nullptr;
    std::string outerPath;
    outerPath.swap(m_path);
    const bool onLink = link && *link;
    m_path = onLink ? "" : "CHIL.";
    const CPropertyNameCache::Slot* const slot = onLink ? nullptr : m_names.Find(*families, nullptr, "CHIL", "CHIL");
    for (XmlNode* detail = element->firstChild; detail && read; detail = detail->next) {
      if (detail->IsComment() || !detail->HasName() || EqualNoCaseA(detail->name, "_XREF")) continue;
      m_pathSlot = slot;
      read = onLink ? ReadProperties(*links, detail, container, **link, 1)
                    : ReadProperties(*families, detail, container, *family, 2);
    }
    m_pathSlot = nullptr;
    m_path.swap(outerPath);
    if (!read) return false;
  }
  m_childLinkDetails.clear();
  return true;
}

bool CDocumentImporter::ReadOccupation(XmlNode* element, IObjectContainer& container, IRuntimeObject& person,
                                       int32_t depth) {
  const char* title = element->value ? element->value : "";
  if (!*title && !element->firstChild) return true;
  IRuntimeObject* record = m_global->CreateObject(kTypeOccupation, "Occupation");
  if (!record) return true;
  if (auto* doc = dynamic_cast<CDocObject*>(record)) doc->GetOrCreateUniqueId();
  m_created.Add(record);
  PtrArray occupations;
  PropertyValue held;
  person.GetProperty(Props::Individual::kOccupations, held, 0);
  if (!held.IsEmpty()) held.ToList(occupations, kTypeOccupation);
  occupations.Add(record);
  PropertyValue list;
  list.SetList(&occupations);
  person.SetProperty(Props::Individual::kOccupations, list, 0);
  CCollection* collection = m_global->Collections().GetCollection(kTypeOccupation);
  if (*title && collection) SetFromText(*collection, container, *record, Props::Occupation::kTitle, title);
  // GEDCOM dates an occupation by one DATE: when it began.
  for (XmlNode* child = element->firstChild; child; child = child->next)
    if (child->HasName() && EqualNoCaseA(child->name, "DATE")) child->name = "DateStart";
  return ReadCitationDetails(element, container, *record, depth);
}

bool CDocumentImporter::ReadUnion(XmlNode* element, IObjectContainer& container, IRuntimeObject& family,
                                   int32_t depth) {
  IRuntimeObject* record = m_global->CreateObject(kTypeUnion, "Marriage");
  if (!record) return true;
  if (auto* doc = dynamic_cast<CDocObject*>(record)) doc->GetOrCreateUniqueId();
  m_created.Add(record);
  PtrArray unions;
  PropertyValue held;
  family.GetProperty(Props::Family::kUnions, held, 0);
  if (!held.IsEmpty()) held.ToList(unions, kTypeUnion);
  unions.Add(record);
  PropertyValue list;
  list.SetList(&unions);
  family.SetProperty(Props::Family::kUnions, list, 0);
  // A couple that married is a married couple, unless the file said more.
  TextBuffer relation;
  container.GetPropertyText(family, Props::Family::kRelation, 0, relation);
  if (IsPackedTextEmpty(GetPacked(relation)) || std::strcmp(GetPacked(relation), "0") == 0)
    container.SetPropertyFromText(family, Props::Family::kRelation, "1");
  // The kind in words ("Civil", "CommitmentCeremony", "Civil Marriage"); a
  // kind the program has no name for is "Other", its word kept beside it.
  CCollection* marriages = m_global->Collections().GetCollection(kTypeUnion);
  for (XmlNode* child = element->firstChild; child && marriages; child = child->next) {
    if (!child->HasName() || !EqualNoCaseA(child->name, "TYPE") || !child->value || !*child->value) continue;
    const int32_t kind = EnumIdFromKeyOrText(child->value, Enums::MarriageType);
    if (kind > 0) {
      m_plainNames.push_back(std::to_string(kind));
      child->value = m_plainNames.back().c_str();
      continue;
    }
    const CPropertyDef* word = marriages->FindDefinitionByName("Type.Text");
    if (!word) word = marriages->AddCustomTag("Type.Text");
    if (word) SetFromText(*marriages, container, *record, word->GetId(), child->value);
    child->value = "5";
  }
  return ReadCitationDetails(element, container, *record, depth);
}

void CDocumentImporter::ReadTagDefinitions(CCollection& owner, XmlNode* element) {
  for (XmlNode* child = element->firstChild; child; child = child->next) {
    if (child->IsComment() || !child->HasName()) continue;
    m_current = child;
    const char* name = child->GetAttribute("Name");
    if (!name || !*name) continue;
    if (child->NameIs("TagData")) {
      const CPropertyDef* existing = owner.FindDefinitionByName(name);
      if (existing && !existing->IsCustom()) {
        Log(kLogError | kLogWithLine, "logImportReservedTag0", name);
        continue;
      }
      CPropertyDef* tag = existing ? owner.GetCustomTag(existing->GetId()) : owner.AddCustomTag(name);
      if (!tag) continue;
      if (const char* display = child->GetChildValue("DisplayName"); display && *display)
        owner.SetCustomTagDisplayName(tag->GetId(), display);
      if (const char* description = child->GetChildValue("Description"); description && *description)
        owner.SetCustomTagDescription(*tag, description);
    } else if (child->NameIs("DialogLayout")) {
      ReadTagLayout(owner, child, name);
    }
  }
}

void CDocumentImporter::ReadTagLayout(CCollection& owner, XmlNode* element, const char* name) {
  // Layouts of one name are one layout: the first takes the later ones' tags.
  const std::string packedName = PackedOfUtf8(name);
  TagGroup* group = nullptr;
  for (int32_t i = 0; i < owner.GetTagGroupCount() && !group; ++i) {
    TagGroup* other = owner.GetTagGroup(i);
    if (other && std::strcmp(other->name.CStr(), packedName.c_str()) == 0) group = other;
  }
  if (!group) {
    group = &owner.AddTagGroup();
    SetPacked(group->name, packedName.c_str());
    if (const char* description = element->GetChildValue("Description"); description && *description)
      SetPacked(group->description, PackedOfUtf8(description).c_str());
  }
  // Names separated by commas; a note in parentheses is no name.
  std::string list;
  int32_t parentheses = 0;
  for (const char* p = element->GetChildValue("Tags") ? element->GetChildValue("Tags") : ""; *p; ++p) {
    if (*p == '(') ++parentheses;
    else if (*p == ')' && parentheses > 0) --parentheses;
    else if (parentheses == 0) list += *p;
  }
  std::string_view tags = list;
  while (!tags.empty()) {
    const size_t comma = tags.find(',');
    std::string_view item = tags.substr(0, comma);
    tags = comma == std::string_view::npos ? std::string_view() : tags.substr(comma + 1);
    while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
    while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
    if (item.empty()) continue;
    const std::string tagName(item);
    const CPropertyDef* tag = owner.FindDefinitionByName(tagName.c_str());
    if (!tag || !tag->IsCustom()) {
      Log(kLogError | kLogWithLine, "logImportLayoutUnknownTag1", tagName, name);
      continue;
    }
    if (std::find(group->ids.begin(), group->ids.end(), tag->GetId()) == group->ids.end())
      group->ids.push_back(tag->GetId());
  }
  if (group->ids.empty()) Log(kLogWarning | kLogWithLine, "logImportLayoutNoTags1", name, owner.GetSingularElement());
}

namespace {

bool MayStartTag(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool MayFollowTag(char c) { return MayStartTag(c) || (c >= '0' && c <= '9') || c == '.'; }

// The writer nests a tag's value one element per part between points, so
// beyond the rules of every tag name each part must be a name of its own:
// not empty, beginning with a letter or '_'.
uint32_t CheckCustomTagName(const std::string& name) {
  if (const uint32_t rule = CheckTagName(name.c_str())) return rule;
  for (size_t i = 0; i < name.size(); ++i)
    if (name[i] == '.' && (i + 1 == name.size() || !MayStartTag(name[i + 1]))) return kTagNameAlphaStart;
  return 0;
}

// The name without the characters a tag name may not hold where they stand.
std::string WithoutInvalidCharacters(std::string_view name) {
  std::string out;
  for (const char c : name)
    if (out.empty() || out.back() == '.' ? MayStartTag(c) : MayFollowTag(c)) out += c;
  while (!out.empty() && out.back() == '.') out.pop_back();
  return out;
}

// The name with each invalid character replaced, and '_' opening every part
// that does not begin as a name.
std::string WithInvalidCharactersReplaced(const std::string& name) {
  std::string replaced = name;
  MakeTagName(replaced);
  std::string out;
  for (size_t i = 0; i < replaced.size(); ++i) {
    out += replaced[i];
    if (replaced[i] == '.' && (i + 1 == replaced.size() || !MayStartTag(replaced[i + 1]))) out += '_';
  }
  return out;
}

const char* TagNameRuleKey(uint32_t rule) {
  switch (rule) {
    case kTagNameEmpty: return "msgTagNameEmpty";
    case kTagNameAlphaStart: return "msgTagNameAlphaStart";
    default: return "msgTagNameAlphaNumeric";
  }
}

// Whether the writer's nesting of the name would be read back as the ID or a
// sub-object, whose elements are not read as properties: the value would be
// lost at the next load.
bool HiddenUnderProperty(const CCollection& collection, const std::string& name) {
  for (size_t dot = name.find('.'); dot != std::string::npos; dot = name.find('.', dot + 1)) {
    const CPropertyDef* definition = collection.FindDefinitionByName(name.substr(0, dot).c_str());
    if (definition && (definition->GetId() == kPropId || (definition->GetTypeWord() & kTypeSubObject))) return true;
  }
  return false;
}

}  // namespace

void CDocumentImporter::ValidateCustomTags() {
  for (CCollection& collection : m_global->Collections()) {
    PtrArray tags;
    collection.ListCustomTags(tags);
    for (void* item : tags) {
      auto* tag = static_cast<CPropertyDef*>(item);
      const std::string old = tag->GetName() ? tag->GetName() : "";
      const uint32_t rule = CheckCustomTagName(old);
      if (rule == 0 && !HiddenUnderProperty(collection, old)) continue;
      Log(kLogWarning, "logImportTagInvalid1", old, collection.GetSingularElement());
      if (rule) Log(kLogWarning, TagNameRuleKey(rule));
      // Removing what is invalid, else replacing it, else numbering; a name
      // under the ID or a sub-object moves out from under it.
      const auto free = [&collection](const std::string& name) {
        return CheckCustomTagName(name) == 0 && !HiddenUnderProperty(collection, name) &&
               !collection.FindDefinitionByName(name.c_str());
      };
      const auto outside = [&collection](std::string name) {
        if (!HiddenUnderProperty(collection, name)) return name;
        std::string moved(1, '_');
        moved += name;
        return moved;
      };
      std::string name = outside(WithoutInvalidCharacters(old));
      if (!free(name)) {
        std::string replaced = outside(WithInvalidCharactersReplaced(old));
        if (free(replaced) || CheckCustomTagName(name) != 0) name = std::move(replaced);
        const std::string stem = name;
        for (int32_t n = 2; !free(name); ++n) name = stem + "_" + std::to_string(n);
      }
      if (!collection.RenameCustomTag(tag->GetId(), name.c_str())) continue;
      Log(kLogInformation, "logImportTagRenamed1", old, name);
    }
  }
}

IRuntimeObject* CDocumentImporter::FindByKey(std::string_view key, int32_t typeCode) {
  // Keys are added with their object's kind: most lookups ask for that kind
  // and are answered without reaching the object.
  const auto accept = [typeCode](IRuntimeObject* object) { return Answers(*object, typeCode); };
  if (NeedsReplacement(key)) return m_ids.Find(KeyAsWritten(key), typeCode, accept);
  return m_ids.Find(key, typeCode, accept);
}

void CDocumentImporter::RebuildTableFromIds() {
  m_tableRebuilt = true;
  for (void* item : m_pendingObjects) {
    auto* doc = dynamic_cast<CDocObject*>(static_cast<IRuntimeObject*>(item));
    if (!doc) continue;
    const std::string id = KeyOf(doc->GetId());
    if (!id.empty() && !FindByKey(id, doc->GetTypeCode())) m_ids.Add(KeyAsWritten(id), doc, doc->GetTypeCode());
  }
}

bool CDocumentImporter::IsClassPrefix(std::string_view name) {
  if (!m_global || name.empty() || name.size() >= kMaxClassName) return false;
  const std::string className(name);
  return m_global->Collections().FindCollectionByName(className.c_str()) != nullptr;
}

IRuntimeObject* CDocumentImporter::ResolveObjectRef(std::string_view text, int32_t typeCode) {
  const bool record = typeCode == kTypePlace || typeCode == kTypeSourceCitation;
  if (GetFormat() == kImportGedcom) {
    // A place or source cited with details names its record in "_XREF".
    XmlNode* first = m_current ? m_current->firstChild : nullptr;
    while (first && !first->HasName()) first = first->next;
    const bool xref = first && EqualNoCaseA(first->name, "_XREF") && first->value;
    if (xref) text = XrefOfItem(first->value, m_current->value, text);
    if (text.size() > 2 && text.size() < 100 && text.front() == '@') text = text.substr(1, text.size() - 2);
    // Details under the citation (a page, a date) belong to the citation,
    // not to the cited record: the citation is a record of its own.
    XmlNode* details = xref ? first->next : first;
    // A place's map position ("3 MAP") describes the place, not a citation
    // of it: it stays with the line it stands under.
    while (details && (!details->HasName() || (typeCode == kTypePlace && EqualNoCaseA(details->name, "MAP"))))
      details = details->next;
    if (record && details) {
      if (IRuntimeObject* cited = FindByKey(text, typeCode)) return MakeCitationOf(*cited);
    }
  }
  int32_t searchType = typeCode;
  std::string_view key = text;
  // "Class:ID": a class name has no blank, an ID may have some (the writer
  // names an object so when another kind shares its key, whatever the key).
  const size_t stop = text.find_first_of(" :");
  if (stop != std::string_view::npos && text[stop] == ':' &&
      (text.find(' ', stop) == std::string_view::npos || IsClassPrefix(text.substr(0, stop)))) {
    const std::string className(text.substr(0, std::min(stop, kMaxClassName)));
    const std::string id(text.substr(stop + 1));
    CCollection* collection = m_global ? m_global->Collections().FindCollectionByName(className.c_str()) : nullptr;
    if (!collection) {
      // An ID may hold a colon ("F1:" of a GEDCOM file): the whole text is
      // tried as a key before the class is called unknown.
      if (IRuntimeObject* whole = FindByKey(text, typeCode)) return whole;
      // "Paris: Ile-de-France" names a place, not a class.
      if (record) return MakeRecordOnDemand(text, typeCode);
      Log(kLogError | kLogWithLine, "logImportUnknownClass1", className, id);
      return nullptr;
    }
    // A reference to an abstract kind (a node of a relationship) takes any
    // class whose objects answer it.
    if (typeCode != kKindAnyDrawObject && typeCode != 0 && collection->GetTypeId() != typeCode &&
        !collection->IsKindOf(typeCode)) {
      const char* wanted = CCollectionSet::ElementNameOfType(typeCode);
      Log(kLogError | kLogWithLine, "logImportClassNotAllowed1",
          className, wanted ? wanted : "");
      return nullptr;
    }
    searchType = collection->GetTypeId();
    if (m_flags & kImportHadIds) key = text.substr(stop + 1);
  }
  IRuntimeObject* found = FindByKey(key, searchType);
  if (!found && record) return MakeRecordOnDemand(key, typeCode);
  if (!found && (m_flags & kImportHadZqIds) && !m_tableRebuilt) {
    RebuildTableFromIds();
    found = FindByKey(key, searchType);
  }
  if (!found) {
    const char* element = CCollectionSet::ElementNameOfType(typeCode);
    const std::string_view className =
        typeCode == kKindAnyDrawObject ? MessageText("logImportDrawingObject") : std::string_view(element ? element : "");
    Log(kLogError | kLogWithLine, "logImportObjectNotFound1", className,
        key);
  }
  return found;
}

std::string_view CDocumentImporter::XrefOfItem(std::string_view xrefs, const char* value, std::string_view item) {
  if (xrefs.find(',') == std::string_view::npos) return xrefs;
  // A value of several places names them in "_XREF @A@,@B@" in the order
  // of its comma-separated names: the item's place is the one at its place.
  const auto trim = [](std::string_view t) {
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
    return t;
  };
  std::string_view names(value ? value : "");
  item = trim(item);
  for (size_t index = 0;; ++index) {
    const size_t comma = names.find(',');
    const std::string_view name = trim(names.substr(0, comma));
    const size_t xrefComma = xrefs.find(',');
    if (name == item) return trim(xrefs.substr(0, xrefComma));
    if (comma == std::string_view::npos || xrefComma == std::string_view::npos) break;
    names.remove_prefix(comma + 1);
    xrefs.remove_prefix(xrefComma + 1);
  }
  return item;
}

bool CDocumentImporter::CiteSource(IRuntimeObject& object, const char* value) {
  auto* citing = dynamic_cast<CZarqObject*>(object.QueryKind(kKindZarqObject));
  if (!citing) return false;
  IRuntimeObject* source = ResolveObjectRef(value, kTypeSourceCitation);
  if (!source) return false;
  citing->GetOrCreateReferenceList(kRefSlotSources).AddUnique(source);
  return true;
}

IRuntimeObject* CDocumentImporter::MakeRecordOnDemand(std::string_view text, int32_t typeCode) {
  if (!m_global || text.empty()) return nullptr;
  const char* element = CCollectionSet::ElementNameOfType(typeCode);
  IRuntimeObject* made = m_global->CreateObject(typeCode, element ? element : "");
  if (!made) {
    Log(kLogError | kLogWithLine, "logImportCannotCreate0", element ? element : "");
    return nullptr;
  }
  // A record the file only names has neither ID nor zqID; the objects that
  // refer to it are written with its key, so it gets a zqID at once.
  if (auto* record = dynamic_cast<CZarqObject*>(made->QueryKind(kKindZarqObject))) record->GetOrCreateUniqueId();
  const std::string name(text);
  IObjectContainer& container = *m_global;
  container.SetPropertyFromText(*made, kPropName, PackedOfUtf8(name.c_str()).c_str(), m_valueFlags);
  m_ids.Add(KeyAsWritten(name), made, made->GetTypeCode());
  m_created.Add(made);
  return made;
}

IRuntimeObject* CDocumentImporter::MakeCitationOf(IRuntimeObject& cited) {
  auto* parent = dynamic_cast<CHierarchicalRecord*>(&cited);
  if (!m_global || !parent) return &cited;
  const int32_t type = cited.GetTypeCode();
  const char* element = CCollectionSet::ElementNameOfType(type);
  auto* made = dynamic_cast<CHierarchicalRecord*>(m_global->CreateObject(type, element ? element : ""));
  if (!made) return &cited;
  made->SetParentRecord(parent);
  made->GetOrCreateUniqueId();
  m_created.Add(made);
  m_madeCitation = made;
  return made;
}

IRuntimeObject& CDocumentImporter::MemberNamingFamily(IRuntimeObject& individual, IRuntimeObject& family) {
  const auto shared = m_sharedIds.find(&individual);
  if (shared == m_sharedIds.end()) return individual;
  IRuntimeObject* naming = nullptr;
  for (const auto& [record, element] : shared->second) {
    bool names = false;
    for (XmlNode* line = element->firstChild; line && !names; line = line->next) {
      if (!line->HasName() || (!EqualNoCaseA(line->name, "FAMS") && !EqualNoCaseA(line->name, "FAMC"))) continue;
      const std::string key = TrimmedKey(line->value);
      const std::string_view id = key.size() > 2 && key.front() == '@' && key.back() == '@'
                                      ? std::string_view(key).substr(1, key.size() - 2)
                                      : std::string_view(key);
      names = FindByKey(id, kTypeFamily) == &family;
    }
    if (!names) continue;
    // The first's own line decides; of the others, only one that alone
    // names the family.
    if (record == &individual) return individual;
    if (naming) return individual;
    naming = record;
  }
  return naming ? *naming : individual;
}

bool CDocumentImporter::LinkToFamily(IRuntimeObject& member, IRuntimeObject& family, int32_t linkType) {
  if (GetFormat() != kImportGedcom || !m_global) return false;
  // A file that gives its links needs none made from the references.
  if (m_flags & kImportHadPedigreeLinks) return true;
  IRuntimeObject& individual = MemberNamingFamily(member, family);
  auto* person = dynamic_cast<CNodeObject*>(&individual);
  auto* group = dynamic_cast<CFamily*>(&family);
  if (!person || !group) return false;
  // The family names its members and each member its families: one link.
  if (!m_familyLinks.Insert(&individual, &family).second) return true;
  auto* link = dynamic_cast<CPedigreeLink*>(m_global->CreateObject(kTypePedigreeLink, "PedigreeLink"));
  if (!link) return false;
  // A record without an ID ("0 INDI") is written with the link only under a
  // key of its own.
  for (IRuntimeObject* end : {&individual, &family}) {
    auto* record = dynamic_cast<CZarqObject*>(end->QueryKind(kKindZarqObject));
    if (record && !*record->GetKeyText()) record->GetOrCreateUniqueId();
  }
  link->SetEnds(person, group, linkType);
  m_created.Add(link);
  return true;
}

IRuntimeObject* CDocumentImporter::FindObjectById(const char* id, int32_t typeCode) {
  if (!id) return nullptr;
  // Every reference of a file comes here: an ASCII key is its own narrow
  // form, looked up where it stands.
  const char* end = id;
  while (*end && static_cast<uint8_t>(*end) < 0x80) ++end;
  if (!*end) return ResolveObjectRef(std::string_view(id, static_cast<size_t>(end - id)), typeCode);
  const std::string text = PackedTextToNarrow(id);
  return ResolveObjectRef(text, typeCode);
}

std::unique_ptr<CGlobal> CDocumentImporter::HandOver() { return std::move(m_global); }

void CDocumentImporter::WriteSummary() {
  if (m_log) m_log->AppendText(0, Utf8ToU16(std::string(MessageText("logImportSummary")) + "\n"));
  if (m_global && m_log) {
    // Each kind the tree holds, counted in one walk: the other collections
    // have nothing to count.
    std::vector<std::pair<int32_t, int32_t>> counts;  // kind, objects
    for (const PtrArray* list : {&m_global->DrawnObjects(), &m_global->OtherObjects()}) {
      for (void* item : *list) {
        const int32_t type = static_cast<IRuntimeObject*>(item)->GetTypeCode();
        auto found = std::find_if(counts.begin(), counts.end(), [type](const auto& c) { return c.first == type; });
        if (found == counts.end()) counts.emplace_back(type, 1);
        else ++found->second;
      }
    }
    for (CCollection& collection : m_global->Collections()) {
      const int32_t type = collection.GetTypeId();
      if (type == kTypeGlobal || type == kTypeZarqMap) continue;
      auto found = std::find_if(counts.begin(), counts.end(), [type](const auto& c) { return c.first == type; });
      if (found == counts.end()) continue;
      // Links the file did not give were made from the family references.
      if (type == kTypePedigreeLink && !(m_flags & kImportHadPedigreeLinks)) continue;
      const char* name = collection.GetPluralDisplayName();
      std::string line = "   " + std::to_string(found->second) + " " + (name ? name : collection.GetPluralElement());
      if (type == kTypeFamily && !(m_flags & kImportHadFamilies)) line += MessageText("logImportByDeduction");
      line += "\n";
      m_log->AppendText(0, Utf8ToU16(line));
    }
  }
  m_lastMessage.clear();
  const int32_t errors = m_errors;
  Log(kLogProgress, "logImportComplete0", std::to_string(errors));
  m_errors = errors;
}

std::unique_ptr<CGlobal> LoadDocumentText(const void* bytes, size_t length, LogControl* log, uint32_t flags) {
  if (!bytes || length < 2) return nullptr;
  CDocumentImporter importer(log, flags);
  if (!importer.LoadText(bytes, length)) return nullptr;
  importer.WriteSummary();
  return importer.HandOver();
}

std::unique_ptr<CGlobal> LoadDocumentFile(const char* nativePath, LogControl* log, uint32_t flags) {
  CDocumentImporter importer(log, flags);
  if (!importer.LoadFile(nativePath)) return nullptr;
  importer.WriteSummary();
  return importer.HandOver();
}
