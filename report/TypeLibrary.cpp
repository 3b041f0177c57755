/*
 * Describes every script-visible interface as constant tables and searches them by enum, GUID,
 * name or dispatch id. Each ScriptMember table is tied to a name, GUID and help text by its row in
 * kInterfaces, and those rows stand in ScriptInterfaceId order because GetInterfaceTypeInfo
 * indexes with the enum value. A caller first gets a ScriptInterface and then asks FindMemberById
 * or FindMemberByName for the row that gives the id, the call kinds and the argument counts. The
 * pointers handed out lead into static data, so they stay valid for the whole run and nobody frees
 * them.
 */
#include "report/TypeLibrary.h"

#include <algorithm>
#include <array>

#include "report/ScriptValue.h"

namespace {

// Short aliases keep a table row on one line. ValueObject::Invoke tests only the put bit of a row;
// a get and a method call pass through it alike.
constexpr uint16_t G = kInvokeGet;
constexpr uint16_t P = kInvokePut;
constexpr uint16_t GP = kInvokeGet | kInvokePut;
constexpr uint16_t M = kInvokeMethod;

// Identifiers: the library's tail, the interface's number in the first group.
constexpr GUID Iid(uint32_t n) {
  // Adding n to the first group gives each interface its own GUID: Iid(10) begins with 0x5A51B00A
  // and keeps the library's tail. The numbers must stay distinct and clear of 0xFF, which
  // kDocumentClassId uses. Data4 is spelled out byte by byte because an array member cannot be
  // initialised from another array.
  return {0x5A51B000u + n, kTypeLibraryId.Data2, kTypeLibraryId.Data3,
          {kTypeLibraryId.Data4[0], kTypeLibraryId.Data4[1], kTypeLibraryId.Data4[2], kTypeLibraryId.Data4[3],
           kTypeLibraryId.Data4[4], kTypeLibraryId.Data4[5], kTypeLibraryId.Data4[6], kTypeLibraryId.Data4[7]}};
}

// The columns are name, dispatch id, call kinds, required count, optional count and parameter
// names. The two counts and the parameter text are written separately, so a changed parameter has
// to be changed in both places.
constexpr ScriptMember kObject[] = {
    {"_Value", 0, G, 0, 0, ""},
    {"_PGetRootObject", 1, M, 0, 0, ""},
    {"Document", 2, G, 0, 0, ""},
    {"Session", 3, G, 0, 0, ""},
    {"Class", 4, G, 0, 0, ""},
    {"TagValue", 5, GP, 1, 0, "strTagName"},
    {"ToHtmlHyperlink", 6, M, 0, 3, "[strTagName],[strAttributesHtml],[strHyperlink]"},
    {"ToHtmlHyperlinkNN", 7, M, 0, 3, "[strTagName],[strAttributesHtml],[strHyperlink]"},
    {"ToHtmlHyperlinkPicture", 8, M, 0, 4, "[strDimensionMax],[strDescription],[strAttributesHtml],[strHyperlink]"},
    {"PictureDimension", 9, M, 1, 0, "strTemplateFormat"},
    {"FindMate", 10, M, 1, 0, "oFamily"},
    {"FindFamilies", 11, M, 0, 0, ""},
};

// Id 0 is the default member in COM automation and -4 the standard id of the enumerator behind For
// Each. Rows are found by comparing ids, not by position, so the jump from 11 to 56 does no harm.
constexpr ScriptMember kObjects[] = {
    {"Item", 0, G, 1, 0, "index"},
    {"_NewEnum", -4, G, 0, 0, ""},
    {"Add", 1, M, 1, 0, "oObject"},
    {"AddUnique", 2, M, 1, 0, "oObject"},
    {"Remove", 3, M, 1, 0, "oObject"},
    {"RemoveDuplicates", 4, M, 0, 0, ""},
    {"Clear", 5, M, 0, 0, ""},
    {"Count", 6, G, 0, 0, ""},
    {"ToArray", 7, M, 0, 0, ""},
    {"ToString", 8, M, 0, 3, "[strTagName],[strEmptyValue],[strSeparator]"},
    {"ToHtmlHyperlinks", 9, M, 0, 3, "[strTagName],[strAttributesHtml],[strSeparator]"},
    {"ToHtmlHyperlinksNN", 10, M, 0, 3, "[strTagName],[strAttributesHtml],[strSeparator]"},
    {"Clone", 11, M, 0, 0, ""},
    {"SortBy", 56, G, 1, 0, "strSortKey"},
    {"SortByGender", 57, G, 0, 0, ""},
    {"Reverse", 58, G, 0, 0, ""},
};

// The counts 2, 1 of FileWrite stand for two or three arguments. No row here has id 0, so a search
// for the default member finds nothing.
constexpr ScriptMember kReportGenerator[] = {
    {"Document", 1, G, 0, 0, ""},
    {"NegateAxisY", 2, GP, 0, 0, ""},
    {"ExtraFiles", 3, G, 1, 0, "strFile"},
    {"PathSkin", 4, G, 0, 0, ""},
    {"PathOutput", 5, G, 0, 0, ""},
    {"PathOutputHttp", 6, G, 0, 0, ""},
    {"SoftwareVersion", 7, G, 0, 0, ""},
    {"SkinVersion", 8, G, 0, 0, ""},
    {"SkinName", 9, G, 0, 0, ""},
    {"SkinLanguage", 10, G, 0, 0, ""},
    {"FileWrite", 11, M, 2, 1, "strFileNameOutput,data,[encoding]"},
    {"FileCopy", 12, M, 1, 1, "strFileNameFromSkin,[strFileNameDestination]"},
    {"FolderCopy", 13, M, 1, 1, "strFolderNameFromSkin,[strFolderNameDestination]"},
    {"FileUploadedGetTimestamp", 14, M, 1, 0, "strFileName"},
    {"FileUpload", 15, M, 2, 1, "strFileNameLocalDisk,strFileNameDestination,[timestamp]"},
    {"FileGetText", 16, M, 1, 0, "strFileName"},
    {"Sleep", 17, M, 1, 0, "cMilliseconds"},
    {"PagesGenerated", 18, GP, 0, 0, ""},
};

// WritePicture, with 1 required and 4 optional parameters, takes one to five arguments. Buffer
// shows that a property may take parameters too.
constexpr ScriptMember kReportBuffer[] = {
    {"Write", 1, M, 1, 0, "str"},
    {"WriteBr", 2, M, 0, 1, "[str]"},
    {"WriteLn", 3, M, 0, 1, "[str]"},
    {"Write3", 4, M, 3, 0, "strPrefix,str,strPostfix"},
    {"Write3Br", 5, M, 3, 0, "strPrefix,str,strPostfix"},
    {"Write3Ln", 6, M, 3, 0, "strPrefix,str,strPostfix"},
    {"WriteText", 7, M, 1, 0, "str"},
    {"WriteTextBr", 8, M, 0, 1, "[str]"},
    {"WriteText3", 9, M, 3, 0, "strTextPrefix,str,strTextPostfix"},
    {"WriteText3Br", 10, M, 3, 0, "strTextPrefix,str,strTextPostfix"},
    {"WriteT3", 11, M, 3, 0, "strPrefix,str,strPostfix"},
    {"WriteT3Br", 12, M, 3, 0, "strPrefix,str,strPostfix"},
    {"WriteFormatted", 13, M, 1, 1, "strTemplateFormat,[arguments]"},
    {"WriteFormattedBr", 14, M, 1, 1, "strTemplateFormat,[arguments]"},
    {"WriteFormattedLn", 15, M, 1, 1, "strTemplateFormat,[arguments]"},
    {"WritePhrase", 16, M, 1, 1, "strTemplatePhrase,[arguments]"},
    {"WritePhraseDic", 17, M, 1, 1, "strKeyDictionaryTemplatePhrase,[arguments]"},
    {"WriteTextDic", 18, M, 1, 1, "strKeyDictionaryTemplateFormat,[arguments]"},
    {"WritePicture", 19, M, 1, 4, "oPicture,[strDimensionMax],[strAttributes],[strDescription],[strHyperlink]"},
    {"WriteTemplate", 20, M, 2, 0, "ibTemplateStart,cbTemplateData"},
    {"BufferSafeEncoding", 21, GP, 0, 0, ""},
    {"BufferLength", 22, GP, 0, 0, ""},
    {"Buffer", 23, G, 1, 1, "ichStart,[ichEnd]"},
    {"BufferInsertAt", 24, M, 2, 0, "ich,str"},
    {"BufferRemoveAt", 25, M, 2, 0, "ichStart,ichEnd"},
    {"BufferWriteToFile", 26, M, 1, 1, "strFileName,[codePage]"},
    {"TagBr", 27, GP, 0, 0, ""},
    {"TagHyperlink", 28, GP, 0, 0, ""},
    {"Parameters", 29, G, 1, 0, "strParameterName"},
    {"ParametersShowDlg", 30, GP, 0, 0, ""},
    {"FileTemplate", 31, G, 0, 0, ""},
    {"FileOutput", 32, G, 0, 0, ""},
    {"LoopCollectionName", 33, G, 0, 0, ""},
    {"LoopItemName", 34, G, 0, 0, ""},
    {"LoopItemCount", 35, G, 0, 0, ""},
    {"LoopItem", 36, G, 0, 0, ""},
    {"LoopIndex", 37, G, 0, 0, ""},
    {"AbortPage", 38, M, 0, 0, ""},
    {"AbortTemplate", 39, M, 0, 0, ""},
    {"AbortReport", 40, M, 0, 0, ""},
    {"DebugBreak", 41, M, 0, 0, ""},
    {"LogError", 42, M, 1, 0, "strError"},
    {"LogWarning", 43, M, 1, 0, "strWarning"},
    {"LogComment", 44, M, 1, 1, "strComment,[color]"},
    {"LogTickCountDelta", 45, M, 0, 1, "[str]"},
};

// The counts have no marker for an open-ended list, so FirstNonEmpty states a ceiling instead:
// none required, sixteen optional.
constexpr ScriptMember kReportUtil[] = {
    {"IsNothing", 1, M, 1, 0, "o"},
    {"IsCollection", 2, M, 1, 0, "o"},
    {"FirstNonEmpty", 3, M, 0, 16, "[values...]"},
    {"IfElse", 4, M, 3, 0, "fCondition,oIf,oElse"},
    {"AreObjectsEqual", 5, M, 2, 0, "oObject1,oObject2"},
    {"GetStatisticsForIndividuals", 6, M, 1, 0, "saIndividuals"},
    {"HtmlEncode", 7, M, 1, 0, "str"},
    {"HtmlDecode", 8, M, 1, 0, "str"},
    {"HrefEncode", 9, M, 1, 0, "str"},
    {"UrlEncode", 10, M, 1, 0, "str"},
    {"UrlDecode", 11, M, 1, 0, "str"},
    {"XmlEncode", 12, M, 1, 0, "str"},
    {"JavaScriptEncode", 13, M, 1, 0, "str"},
    {"StrStripPunctuation", 14, M, 1, 0, "str"},
    {"StrStripAccents", 15, M, 1, 0, "str"},
    {"StrStripAccentsLCase", 16, M, 1, 0, "str"},
    {"StrStripAccentsUCase", 17, M, 1, 0, "str"},
    {"StrGetFirstChar", 18, M, 1, 0, "str"},
    {"StrFirstCharUCase", 19, M, 1, 0, "str"},
    {"GetWidth", 20, M, 1, 0, "str"},
    {"GetHeight", 21, M, 1, 0, "str"},
    {"FormatString", 22, M, 1, 1, "strTemplateFormat,[arguments]"},
    {"FormatPhrase", 23, M, 1, 1, "strTemplatePhrase,[arguments]"},
    {"FormatHtmlHyperlink", 24, M, 2, 1, "strHref,str,[strAttributes]"},
    {"NewZarqCollection", 25, M, 0, 0, ""},
    {"NewNameDictionary", 26, M, 0, 0, ""},
    {"NewStringDictionary", 27, M, 0, 0, ""},
    {"NewObjectRepertory", 28, M, 0, 0, ""},
    {"NewDataSorter", 29, M, 0, 0, ""},
};

// FormatString has id 11 here and 22 in kReportUtil. An id means something only together with its
// interface, so it must not be carried from one table to another.
constexpr ScriptMember kLanguageDictionary[] = {
    {"Lookup", 0, G, 1, 0, "strKey"},
    {"Lookup2", 1, M, 2, 0, "strKey,strKeyFallback"},
    {"LookupEx", 2, M, 2, 0, "strKey,strExtra"},
    {"Peek", 3, M, 1, 0, "strKey"},
    {"Peek2", 4, M, 2, 0, "strKey,strKeyFallback"},
    {"Cardinal", 5, M, 1, 0, "nValue"},
    {"Ordinal", 6, M, 1, 0, "nValue"},
    {"OrdinalFormatted", 7, M, 1, 0, "nValue"},
    {"Plurial", 8, M, 2, 0, "strKey,cInstances"},
    {"PlurialCount", 9, M, 2, 0, "strKey,cInstances"},
    {"PlurialCardinal", 10, M, 2, 0, "strKey,cInstances"},
    {"FormatString", 11, M, 1, 1, "strKeyTemplateFormat,[saArguments]"},
    {"FormatPhrase", 12, M, 1, 1, "strKeyTemplatePhrase,[arguments]"},
    {"SearchKeywordHyperlink", 13, M, 1, 0, "keyword"},
};

// The ids must agree with the switch in DataSorter::Call; a row without a case there ends in
// DISP_E_MEMBERNOTFOUND. The required count also protects that code: ObjectSortKey demands two
// arguments, and its case reads args[0] and args[1] without testing the size.
constexpr ScriptMember kDataSorter[] = {
    {"Object", 0, G, 1, 0, "index"},
    {"_NewEnum", -4, G, 0, 0, ""},
    {"Add", 1, M, 1, 1, "oObject,[saSortKeys]"},
    {"AddObject", 2, M, 1, 0, "oObject"},
    {"AddSortKeys", 3, M, 2, 0, "index,saSortKeys"},
    {"SortByKey", 4, M, 0, 0, ""},
    {"Reverse", 5, M, 0, 0, ""},
    {"Count", 6, G, 0, 0, ""},
    {"ObjectKeyCounter", 7, G, 1, 0, "index"},
    {"ObjectSortKey", 8, G, 2, 0, "index,indexKey"},
    {"ToZarqCollection", 9, M, 0, 0, ""},
};

// Object can be read and written with one index. The new value of a put is not counted in the row:
// a put arrives with two arguments, and ValueObject::Invoke takes off the last one before it
// checks the count.
constexpr ScriptMember kObjectRepertory[] = {
    {"Object", 0, GP, 1, 0, "index"},
    {"_NewEnum", -4, G, 0, 0, ""},
    {"Add", 1, M, 2, 0, "strKey,oObject"},
    {"Added", 2, M, 2, 0, "strKey,oObject"},
    {"AddObjectRepertory", 3, M, 1, 0, "strKey"},
    {"SortByKey", 4, M, 0, 0, ""},
    {"SortByCounter", 5, M, 0, 0, ""},
    {"SortByComment", 6, M, 0, 0, ""},
    {"Reverse", 7, M, 0, 0, ""},
    {"Count", 8, G, 0, 0, ""},
    {"Entry", 9, G, 1, 0, "index"},
    {"Key", 10, G, 1, 0, "index"},
    {"KeyCounter", 11, G, 1, 0, "index"},
    {"Clear", 12, M, 0, 0, ""},
};

// Object needs no argument, so the default member of an entry can be read with an empty argument
// list. In kDataSorter and kObjectRepertory the member with id 0 needs an index, and such a read
// is refused.
constexpr ScriptMember kObjectRepertoryEntry[] = {
    {"Object", 0, G, 0, 1, "[index]"},
    {"_NewEnum", -4, G, 0, 0, ""},
    {"Key", 1, G, 0, 0, ""},
    {"Count", 2, G, 0, 0, ""},
    {"Add", 3, M, 1, 0, "value"},
    {"AddObjects", 4, M, 1, 0, "oCollection"},
    {"ToZarqCollection", 5, M, 0, 0, ""},
    {"Clear", 6, M, 0, 0, ""},
};

// KeyValue and KeyCounter are the two rows a script may assign to; a put on another row is refused
// before StringDictionary::Call runs. There is no row for -4, so this interface offers no
// enumerator.
constexpr ScriptMember kStringDictionary[] = {
    {"KeyValue", 0, GP, 1, 0, "index"},
    {"Add", 1, M, 2, 0, "strKey,strValue"},
    {"Added", 2, M, 2, 0, "strKey,strValue"},
    {"SortByKey", 3, M, 0, 0, ""},
    {"SortByValue", 4, M, 0, 0, ""},
    {"SortByCounter", 5, M, 0, 0, ""},
    {"Reverse", 6, M, 0, 0, ""},
    {"Count", 7, G, 0, 0, ""},
    {"Key", 8, G, 1, 0, "index"},
    {"KeyCounter", 9, GP, 1, 0, "index"},
    {"Clear", 10, M, 0, 0, ""},
};

// All three parameters of BuildLookupTable are required, which lets NameDictionary::Call read
// args[1] and args[2] directly.
constexpr ScriptMember kNameDictionary[] = {
    {"Lookup", 0, G, 1, 0, "strNameFrom"},
    {"BuildLookupTable", 1, M, 3, 0, "strFileNameDictionary,strLanguageFrom,strLanguageTo"},
    {"Peek", 2, M, 1, 0, "strNameFrom"},
};

// Month and NMonth give the same part in two forms: the first as text in the digits of the date
// settings, empty when the date lacks it, the second as an integer, 0 when the date lacks it. Year
// and Day pair with NYear and NDay in the same way.
constexpr ScriptMember kDate[] = {
    {"ToString", 0, M, 0, 1, "[strFormat]"},
    {"ToStringNarrative", 1, M, 0, 0, ""},
    {"FormatDateSpan", 2, M, 1, 0, "dateUntil"},
    {"Year", 3, G, 0, 0, ""},
    {"Decade", 4, G, 0, 0, ""},
    {"Century", 5, G, 0, 0, ""},
    {"Month", 6, G, 0, 0, ""},
    {"Day", 7, G, 0, 0, ""},
    {"Anniversary", 8, G, 0, 0, ""},
    {"SystemDate", 9, G, 0, 0, ""},
    {"NYear", 10, G, 0, 0, ""},
    {"NMonth", 11, G, 0, 0, ""},
    {"NDay", 12, G, 0, 0, ""},
    {"NDayOfWeek", 13, G, 0, 0, ""},
    {"Approximation", 14, G, 0, 0, ""},
};

// As with dates, the plain names give text and the N names integers. Weeks are derived from the
// days of the span and not stored.
constexpr ScriptMember kTimeSpan[] = {
    {"ToString", 0, M, 0, 0, ""},
    {"Years", 1, G, 0, 0, ""},
    {"Months", 2, G, 0, 0, ""},
    {"Days", 3, G, 0, 0, ""},
    {"Weeks", 4, G, 0, 0, ""},
    {"NYears", 5, G, 0, 0, ""},
    {"NMonths", 6, G, 0, 0, ""},
    {"NDays", 7, G, 0, 0, ""},
    {"NWeeks", 8, G, 0, 0, ""},
};

// RectObject picks the edge to write by these ids, 1 to 4 for left, top, right and bottom, so
// renumbering them means changing its put branch as well.
constexpr ScriptMember kRect[] = {
    {"ToString", 0, M, 0, 0, ""},
    {"Left", 1, GP, 0, 0, ""},
    {"Top", 2, GP, 0, 0, ""},
    {"Right", 3, GP, 0, 0, ""},
    {"Bottom", 4, GP, 0, 0, ""},
    {"FormatXY1XY2", 5, M, 0, 1, "[cxyInflateBy]"},
    {"FormatXYWH", 6, M, 0, 1, "[cxyInflateBy]"},
};

// The document a report runs on (its copy). The ids keep the places the
// document's members have always had; what only makes sense for an open
// window (showing it, its XML, its pictures) is not offered to scripts.
constexpr ScriptMember kDocument[] = {
    {"IsTextDirectionRTL", 6, G, 0, 0, ""},
    {"Title", 8, G, 0, 0, ""},
    {"Description", 9, G, 0, 0, ""},
};

// Row order is a contract with ScriptInterfaceId: Rect has the value 13, so it must be row 13
// counted from 0, although its GUID number is 14. A surplus row does not compile, but a forgotten
// one does: the last row would then be zero-filled with a null name, which the search by name
// would read.
constexpr std::array<ScriptInterface, kScriptInterfaceCount> kInterfaces = {{
    {"IZarqObject", Iid(1), "Generic Zarquel object such as an individual, family, pedigree link, picture", kObject},
    {"IZarqObjects", Iid(2), "Collection of Zarquel objects", kObjects},
    {"IZarqReportGenerator", Iid(3), "Core object for generating reports", kReportGenerator},
    {"IZarqReportBuffer", Iid(4), "Output buffer or file of the report generator", kReportBuffer},
    {"IZarqReportUtil", Iid(5), "Utility functions for the report generator", kReportUtil},
    {"IZarqLanguageDictionary", Iid(6), "Interface to access translated text from file Dictionary.xml",
     kLanguageDictionary},
    {"IZarqDataSorter", Iid(7), "Sorts objects by keys", kDataSorter},
    {"IZarqObjectRepertory", Iid(8), "Objects stored by key", kObjectRepertory},
    {"IZarqObjectRepertoryEntry", Iid(9), "The values stored under one key", kObjectRepertoryEntry},
    {"IZarqStringDictionary", Iid(10), "Texts stored by key with a counter", kStringDictionary},
    {"IZarqNameDictionary", Iid(11), "Translation table of names", kNameDictionary},
    {"IZarqDate", Iid(12), "A date of the document", kDate},
    {"IZarqTimeSpan", Iid(13), "A span of years, months and days", kTimeSpan},
    {"IZarqRect", Iid(14), "A rectangle in document units", kRect},
    {"IZarqDocument", Iid(15), "The document a report is generated from", kDocument},
}};

// Only A to Z are folded, by plain arithmetic and without a locale, so the result is the same on
// every system: Q (81) becomes q (113), while an accented capital stays as it is.
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

}  // namespace

// The lengths can be compared first because one narrow character stands for exactly one UTF-16
// unit. The step through unsigned char keeps a byte above 0x7F in the range 0x80 to 0xFF instead
// of extending its sign.
bool EqualsAsciiCaseBlind(std::u16string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(static_cast<char16_t>(static_cast<unsigned char>(b[i])))) return false;
  return true;
}

bool EqualsAsciiCaseBlind(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// Each char is converted directly, so the argument has to be ASCII; UTF-8 text needs a real
// decoder.
std::u16string WidenAscii(std::string_view text) { return std::u16string(text.begin(), text.end()); }

bool LoadTypeLibrary() { return true; }

bool RegisterTypeLibrary() { return true; }

// The id is used as an index without a range check, so it has to be one of the enumerators and not
// a number cast from elsewhere.
const ScriptInterface* GetInterfaceTypeInfo(ScriptInterfaceId id) {
  return &kInterfaces[static_cast<size_t>(id)];
}

std::span<const ScriptInterface> AllScriptInterfaces() { return kInterfaces; }

const ScriptInterface* FindScriptInterface(const GUID& iid) {
  for (const ScriptInterface& iface : kInterfaces)
    if (iface.iid == iid) return &iface;
  return nullptr;
}

// The name is widened so that the same comparison serves both kinds of text. An empty name matches
// no row, because every interface has a name.
const ScriptInterface* FindScriptInterface(std::string_view name) {
  const std::u16string wide(name.begin(), name.end());
  for (const ScriptInterface& iface : kInterfaces)
    if (EqualsAsciiCaseBlind(wide, std::string_view(iface.name))) return &iface;
  return nullptr;
}

// A null interface is accepted so that the result of FindScriptInterface can be passed on
// untested. Ids are unique within each table, so the first match is the only one.
const ScriptMember* FindMemberById(const ScriptInterface* iface, int32_t dispId) {
  if (!iface) return nullptr;
  for (const ScriptMember& member : iface->members)
    if (member.dispId == dispId) return &member;
  return nullptr;
}

// The caller's spelling is only compared; the row returned carries the spelling of the table.
const ScriptMember* FindMemberByName(const ScriptInterface* iface, std::u16string_view name) {
  if (!iface) return nullptr;
  for (const ScriptMember& member : iface->members)
    if (EqualsAsciiCaseBlind(name, std::string_view(member.name))) return &member;
  return nullptr;
}

// The widened copy lives until the call returns. The result points into the tables and not into
// that copy, so it stays valid.
const ScriptMember* FindMemberByName(const ScriptInterface* iface, std::string_view name) {
  return FindMemberByName(iface, std::u16string(name.begin(), name.end()));
}
