/*
 * Carries out the calls that report scripts make on four objects: the page buffer, the document,
 * the generator and the language dictionary. GetIdsOfNames turns a member name into a numeric id
 * through the object's interface table, and Invoke then switches on that id. The objects share one
 * run through m_run, which holds the text mode, the loop state, the abort level, the log and the
 * file operations. Page text collects in the buffer object, so ResetPage belongs before a page's
 * first write and WritePage after its last. The dictionary answers from maps and formats that Fill
 * builds, so Fill has to come before any lookup.
 */
#include "report/ReportObjects.h"

#include <algorithm>
#include <cstdio>

#include "document/Global.h"
#include "foundation/dates/DatePhrases.h"
#include "foundation/services/ReportSeam.h"
#include "foundation/storage/FileStorage.h"
#include "foundation/text/Encoders.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/text/Unicode.h"
#include "foundation/xml/XmlNode.h"
#include "report/AutomationObjects.h"
#include "report/ReportGenerator.h"
#include "report/SkinTexts.h"
#include "report/TypeLibrary.h"

namespace {

// A single bit used as an "at the end" marker in insert positions. A plain position of 0x40000000
// or more can have this bit set too and is then read as the end.
constexpr int32_t kPositionEnd = 0x40000000;

// Accepts from required up to required + optional arguments, so a member with 1 required and 2
// optional takes 1 to 3. An id that is not in the interface table also counts as bad, which means
// a get or call with an unknown id fails here and does not reach the default case of the switch.
bool BadArgCount(const ScriptInterface* iface, int32_t id, ScriptArgs args) {
  const ScriptMember* member = FindMemberById(iface, id);
  // The sum is made in size_t so that it cannot wrap in the narrower types of the table fields.
  return !member || args.size() < member->required || args.size() > size_t{member->required} + member->optional;
}

// An argument that is absent, empty or has no text form gives an empty string, so callers need no
// index checks of their own.
std::u16string Arg(ScriptArgs args, size_t index) {
  std::u16string text;
  if (index >= args.size() || args[index].IsEmpty() || !args[index].ToText(text)) return {};
  return text;
}

// The fallback covers an absent or empty argument and one without a text form. Text that is not a
// number does not use it: strtoll reads leading digits, so "12px" gives 12 and "abc" gives 0.
// Fractions are cut towards zero, and a Boolean true becomes -1, the usual value of true in
// Automation.
int64_t ArgInt(ScriptArgs args, size_t index, int64_t fallback = 0) {
  if (index >= args.size() || args[index].IsEmpty()) return fallback;
  if (args[index].IsNumber()) return static_cast<int64_t>(args[index].Number());
  if (args[index].GetKind() == ScriptValue::Kind::Boolean) return args[index].BooleanValue() ? -1 : 0;
  std::u16string text;
  if (!args[index].ToText(text)) return fallback;
  return std::strtoll(U16ToUtf8(text).c_str(), nullptr, 10);
}

// Only Booleans and numbers can be true here. Text is false whatever it says, even "1" or "true".
bool ArgTrue(ScriptArgs args, size_t index) {
  if (index >= args.size()) return false;
  if (args[index].GetKind() == ScriptValue::Kind::Boolean || args[index].IsNumber()) return args[index].Number() != 0;
  return false;
}

// Changes only the bytes A to Z, independent of locale, so multi-byte UTF-8 sequences pass through
// intact. Dictionary keys go through this both when stored and when looked up, and the two must
// stay the same.
std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

std::u16string Digits(int64_t value) { return Utf8ToU16(std::to_string(value)); }

// A template that cannot be filled gives empty text; anything already put in the output is
// dropped.
std::u16string FillTemplate(std::u16string_view templ, const std::vector<std::u16string>& args) {
  std::u16string out;
  if (!FillDateTemplate(templ, args.data(), static_cast<int32_t>(args.size()), out)) return {};
  return out;
}

}  // namespace

// Flattens the arguments from index from onwards into one list, opening arrays by one level. With
// from = 1, the arguments (template, Array("a", "b"), "c") give "a", "b", "c".
std::vector<std::u16string> ScriptArgumentTexts(ScriptArgs args, size_t from) {
  std::vector<std::u16string> out;
  for (size_t i = from; i < args.size(); ++i) {
    if (args[i].GetKind() == ScriptValue::Kind::Array) {
      for (const ScriptValue& item : args[i].ArrayValue()) {
        std::u16string text;
        // An object without a text form is asked for its default property. If that fails too, the
        // empty text is still added, because leaving it out would move the later values to the
        // wrong placeholders.
        if (!item.ToText(text) && item.IsObject() && item.ObjectValue()) {
          ScriptValue value;
          if (item.ObjectValue()->Invoke(kDispIdValue, kInvokeGet, {}, &value) >= 0) value.ToText(text);
        }
        out.push_back(std::move(text));
      }
    } else {
      std::u16string text;
      if (!args[i].ToText(text) && args[i].IsObject() && args[i].ObjectValue()) {
        ScriptValue value;
        if (args[i].ObjectValue()->Invoke(kDispIdValue, kInvokeGet, {}, &value) >= 0) value.ToText(text);
      }
      out.push_back(std::move(text));
    }
  }
  return out;
}

// An unknown name sets id to -1 besides returning the error, so the caller's variable never keeps
// an old id.
HRESULT RunOwnedScriptObject::GetIdsOfNames(std::u16string_view name, int32_t& id) {
  const ScriptMember* member = FindMemberByName(GetInterface(), name);
  id = member ? member->dispId : -1;
  return member ? S_OK : DISP_E_UNKNOWNNAME;
}

// ---------------------------------------------------------------------------
// Report

ReportBufferObject::ReportBufferObject(ReportGenerator& run)
    : m_run(run), m_created(std::chrono::steady_clock::now()), m_lastTick(m_created) {}

const ScriptInterface* ReportBufferObject::GetInterface() const noexcept {
  return GetInterfaceTypeInfo(ScriptInterfaceId::ReportBuffer);
}

// The line break is chosen from the text mode at this moment, so the mode must be set before the
// call. A script's own TagBr lasts only until the next reset.
void ReportBufferObject::ResetPage() {
  m_text.clear();
  m_tagBr = (m_run.m_textMode & kReportTextPlain) ? u"\r\n" : u"<br />";
}

// In plain text mode nothing is escaped. Otherwise only the two bits that concern encoding are
// passed on, so other mode flags do not reach the encoder.
void ReportBufferObject::AppendEncoded(std::u16string_view text) {
  if (m_run.m_textMode & kReportTextPlain) {
    m_text += text;
    return;
  }
  HtmlEncodeTo(m_text, text, m_run.m_textMode & (kReportTextHtml | kReportTextSafe));
}

// A property put must bring exactly one value, the new one; gets and calls are checked against the
// interface table. Many failures in the cases below are logged or passed over and still return
// S_OK, so the script carries on with the rest of the page.
HRESULT ReportBufferObject::Invoke(int32_t id, uint16_t kind, ScriptArgs args, ScriptValue* result) {
  // Checked before anything else, so a cancelled run stops a script at its next call on the
  // object.
  if (m_run.IsCancelled()) return E_ABORT;
  ScriptValue ignored;
  // The caller may pass no result. Pointing at a local value lets the cases write to *result
  // without testing it.
  if (!result) result = &ignored;
  const bool put = (kind & kInvokePut) != 0;
  if (!put && BadArgCount(GetInterface(), id, args)) return DISP_E_BADPARAMCOUNT;
  if (put && args.size() != 1) return DISP_E_BADPARAMCOUNT;
  // The length before this call changes anything; the position cases below clamp against it.
  const size_t length = m_text.size();
  switch (id) {
    case 1: case 2: case 3:  // Write, WriteBr, WriteLn
      m_text += Arg(args, 0);
      if (id == 2) m_text += m_tagBr;
      if (id == 3) m_text += u"\r\n";
      return S_OK;
    case 4: case 5: case 6:  // Write3...
      // The middle text decides: when it is empty, the prefix, the suffix and the line break are
      // all left out. Write3("<b>", "", "</b>") therefore leaves no empty tag pair behind.
      if (Arg(args, 1).empty()) return S_OK;
      m_text += Arg(args, 0) + Arg(args, 1) + Arg(args, 2);
      if (id == 5) m_text += m_tagBr;
      if (id == 6) m_text += u"\r\n";
      return S_OK;
    case 7: case 8:  // WriteText, WriteTextBr
      AppendEncoded(Arg(args, 0));
      if (id == 8) m_text += m_tagBr;
      return S_OK;
    case 9: case 10:  // WriteText3
      if (Arg(args, 1).empty()) return S_OK;
      // All three parts are encoded here, so markup in the prefix or suffix shows up as text.
      // WriteT3 below encodes only the middle part and lets the outer two carry tags.
      AppendEncoded(Arg(args, 0) + Arg(args, 1) + Arg(args, 2));
      if (id == 10) m_text += m_tagBr;
      return S_OK;
    case 11: case 12:  // WriteT3
      if (Arg(args, 1).empty()) return S_OK;
      m_text += Arg(args, 0);
      AppendEncoded(Arg(args, 1));
      m_text += Arg(args, 2);
      if (id == 12) m_text += m_tagBr;
      return S_OK;
    case 13: case 14: case 15:  // WriteFormatted
      // Argument 0 is the template, so the values start at index 1.
      m_text += FillTemplate(Arg(args, 0), ScriptArgumentTexts(args, 1));
      if (id == 14) m_text += m_tagBr;
      if (id == 15) m_text += u"\r\n";
      return S_OK;
    case 16: {  // WritePhrase
      std::u16string out;
      // When the phrase cannot be formatted nothing is written. An omitted second argument is
      // passed on as an empty value.
      if (m_run.FormatPhrase("WritePhrase", Arg(args, 0), args.size() > 1 ? args[1] : ScriptValue(), out))
        AppendEncoded(out);
      return S_OK;
    }
    case 17: case 18: {  // WritePhraseDic, WriteTextDic
      std::u16string templ;
      const std::string key = U16ToUtf8(Arg(args, 0));
      // The dictionary text is itself the template. A missing entry is logged and writes nothing,
      // but does not end the script.
      if (!m_run.SkinText(key, templ)) {
        m_run.AddError(u"The entry '" + Arg(args, 0) + u"' is missing from the skin's dictionary");
        return S_OK;
      }
      std::u16string out;
      if (id == 17) {
        if (m_run.FormatPhrase("WritePhraseDic", templ, args.size() > 1 ? args[1] : ScriptValue(), out))
          AppendEncoded(out);
      } else {
        AppendEncoded(FillTemplate(templ, ScriptArgumentTexts(args, 1)));
      }
      return S_OK;
    }
    case 19:  // WritePicture: pictures are written by their objects' own hyperlinks
      return S_OK;
    case 20: {  // WriteTemplate
      // Both numbers count bytes of the UTF-8 literal, not characters, and conversion to UTF-16
      // comes after the cut. An empty argument becomes -1 and is refused by the range test.
      const int64_t start = ArgInt(args, 0, -1), count = ArgInt(args, 1, -1);
      const std::string& literal = m_run.m_compiled.literal;
      // The count is compared with what remains after start, since start + count could overflow.
      // With a literal of 100 bytes, (90, 10) is written and (90, 11) writes nothing.
      if (start < 0 || count < 0 || static_cast<uint64_t>(start) > literal.size() ||
          static_cast<uint64_t>(count) > literal.size() - static_cast<uint64_t>(start))
        return S_OK;
      m_text += Utf8ToU16(std::string_view(literal).substr(static_cast<size_t>(start), static_cast<size_t>(count)));
      return S_OK;
    }
    case 21:  // BufferSafeEncoding
      if (put) {
        if (ArgTrue(args, 0)) m_run.m_textMode |= kReportTextSafe;
        else m_run.m_textMode &= ~kReportTextSafe;
      } else {
        *result = ScriptValue::Boolean((m_run.m_textMode & kReportTextSafe) != 0);
      }
      return S_OK;
    case 22:  // BufferLength
      if (put) {
        const int64_t n = ArgInt(args, 0, -1);
        if (n < 0) return E_INVALIDARG;
        // Setting the length can only shorten the buffer; a larger value is ignored, so no padding
        // characters are ever added.
        if (static_cast<uint64_t>(n) < length) m_text.resize(static_cast<size_t>(n));
      } else {
        *result = ScriptValue::Integer(static_cast<int32_t>(std::min<size_t>(length, INT32_MAX)));
      }
      return S_OK;
    case 23: {  // Buffer(start, end): both clamped, empty when start >= end
      const int64_t start = std::clamp<int64_t>(ArgInt(args, 0), 0, static_cast<int64_t>(length));
      // An omitted or empty end means the rest of the buffer. With 10 characters held, (4) gives
      // positions 4 to 9, (-5, 3) gives the first three and (8, 3) gives empty text.
      int64_t end = args.size() > 1 && !args[1].IsEmpty() ? ArgInt(args, 1) : static_cast<int64_t>(length);
      end = std::clamp<int64_t>(end, 0, static_cast<int64_t>(length));
      *result = ScriptValue::Text(start < end ? m_text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start))
                                              : std::u16string());
      return S_OK;
    }
    case 24: {  // BufferInsertAt
      int64_t at = ArgInt(args, 0);
      // The sign is tested first because negative numbers such as -1 have the marker bit set as
      // well. Without that test -1 would append; as it is, it is clamped to 0 and inserts at the
      // start.
      if (at >= 0 && (at & kPositionEnd)) at = static_cast<int64_t>(length);
      at = std::clamp<int64_t>(at, 0, static_cast<int64_t>(length));
      m_text.insert(static_cast<size_t>(at), Arg(args, 1));
      return S_OK;
    }
    case 25: {  // BufferRemoveAt: either order, clamped
      // The second argument is a position, not a count. Both (3, 7) and (7, 3) remove the four
      // characters 3 to 6.
      int64_t a = std::clamp<int64_t>(ArgInt(args, 0), 0, static_cast<int64_t>(length));
      int64_t b = std::clamp<int64_t>(ArgInt(args, 1), 0, static_cast<int64_t>(length));
      if (a > b) std::swap(a, b);
      m_text.erase(static_cast<size_t>(a), static_cast<size_t>(b - a));
      return S_OK;
    }
    case 26:  // BufferWriteToFile
      *result = ScriptValue::Boolean(m_run.WritePage(Arg(args, 0)));
      return S_OK;
    case 27:  // TagBr
      if (put) m_tagBr = Arg(args, 0);
      else *result = ScriptValue::Text(m_tagBr);
      return S_OK;
    case 28:  // TagHyperlink
      if (put) m_tagHyperlink = Arg(args, 0);
      else *result = ScriptValue::Text(m_tagHyperlink);
      return S_OK;
    case 29: {  // Parameters
      // An unset parameter gives an empty value, which a script can tell apart from a parameter
      // set to empty text.
      const char* value = m_run.GetParameter(U16ToUtf8(Arg(args, 0)));
      *result = value ? ScriptValue::Text(Utf8ToU16(value)) : ScriptValue();
      return S_OK;
    }
    case 30:  // ParametersShowDlg: no parameters dialog in a headless run
      if (!put) *result = ScriptValue::Boolean(false);
      return S_OK;
    case 31: *result = ScriptValue::Text(m_run.m_templateName); return S_OK;
    case 32: *result = ScriptValue::Text(m_run.m_outputName); return S_OK;
    case 33: *result = ScriptValue::Text(Utf8ToU16(m_run.m_loopCollection)); return S_OK;
    case 34: *result = ScriptValue::Text(Utf8ToU16(m_run.m_loopItemName)); return S_OK;
    // A negative index means no loop is running, and the count then reads as 0 whatever
    // m_loopCount still holds.
    case 35: *result = ScriptValue::Integer(m_run.m_loopIndex < 0 ? 0 : m_run.m_loopCount); return S_OK;
    // Without a current item the script gets the shared empty object, so it has an object to work
    // with in either case.
    case 36:
      *result = m_run.m_loopItem ? ScriptValue::Object(m_run.m_loopItem)
                                 : ScriptValue::Object(ScriptRef(EmptyScriptObject()));
      return S_OK;
    case 37: *result = ScriptValue::Integer(m_run.m_loopIndex); return S_OK;
    case 38: case 39: case 40: {  // AbortPage, AbortTemplate, AbortReport
      // The ids 38, 39 and 40 become levels 1, 2 and 3, from page to whole report.
      const int32_t level = id - 37;
      int32_t current = m_run.m_abortLevel.load();
      // Raises the level but never lowers it: AbortPage after AbortReport leaves 3 in place. A
      // failed exchange reloads current, so the loop also ends when another thread has stored an
      // equal or higher level.
      while (current < level && !m_run.m_abortLevel.compare_exchange_weak(current, level)) {}
      // The host is stopped after the level is stored, so the level is already there to read when
      // the script ends.
      if (m_run.m_host) m_run.m_host->Abort();
      return S_OK;
    }
    case 41:
      return S_OK;
    case 42:  // LogError
      m_run.AddError(Arg(args, 0));
      return S_OK;
    case 43:  // LogWarning
      m_run.WriteLog(ReportLogKind::Warning, Arg(args, 0));
      return S_OK;
    case 44: {  // LogComment
      uint32_t colour = kReportColourComment;
      // The default is set again on failure, so the log colour does not depend on what a failed
      // parse leaves in the variable.
      if (!ParseHtmlColour(Arg(args, 1), colour)) colour = kReportColourComment;
      m_run.WriteLog(ReportLogKind::Comment, Arg(args, 0), colour);
      return S_OK;
    }
    case 45: {  // LogTickCountDelta
      const auto now = std::chrono::steady_clock::now();
      // The first call measures from the creation of this object, later ones from the previous
      // call. Calls 40 ms and 100 ms after creation log 40ms and 60ms.
      const auto since = m_ticked ? m_lastTick : m_created;
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - since).count();
      m_ticked = true;
      m_lastTick = now;
      m_run.WriteLog(ReportLogKind::Comment, Arg(args, 0) + Digits(ms) + u"ms\n", kReportColourComment);
      return S_OK;
    }
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}

// ---------------------------------------------------------------------------
// Document

const ScriptInterface* ReportDocumentObject::GetInterface() const noexcept {
  return GetInterfaceTypeInfo(ScriptInterfaceId::Document);
}

// Ids of other members in the interface table pass the argument check and then end in the default
// case as not found.
HRESULT ReportDocumentObject::Invoke(int32_t id, uint16_t kind, ScriptArgs args, ScriptValue* result) {
  if (m_run.IsCancelled()) return E_ABORT;
  if (kind & kInvokePut) return DISP_E_MEMBERNOTFOUND;  // nothing of it is for a script to change
  ScriptValue ignored;
  if (!result) result = &ignored;
  if (BadArgCount(GetInterface(), id, args)) return DISP_E_BADPARAMCOUNT;
  CGlobal& document = m_run.m_document;
  switch (id) {
    case 6:  // IsTextDirectionRTL
      *result = ScriptValue::Boolean((document.GetGlobalFlags() & kGlobalRightToLeft) != 0);
      return S_OK;
    case 8:  // Title
    case 9: {  // Description
      TextBuffer text;
      document.GetPropertyText(document, id == 8 ? CGlobal::kPropTitle : CGlobal::kPropDescription, 0, text);
      *result = ScriptValue::Text(Utf8ToU16(text.CStr()));
      return S_OK;
    }
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}

// ---------------------------------------------------------------------------
// ReportGenerator

const ScriptInterface* ReportGeneratorObject::GetInterface() const noexcept {
  return GetInterfaceTypeInfo(ScriptInterfaceId::ReportGenerator);
}

// Follows the same opening steps as the page buffer: cancel test, stand-by result, then argument
// count. File work is handed to m_run, which also owns the names and folders reported here.
HRESULT ReportGeneratorObject::Invoke(int32_t id, uint16_t kind, ScriptArgs args, ScriptValue* result) {
  if (m_run.IsCancelled()) return E_ABORT;
  ScriptValue ignored;
  if (!result) result = &ignored;
  const bool put = (kind & kInvokePut) != 0;
  if (!put && BadArgCount(GetInterface(), id, args)) return DISP_E_BADPARAMCOUNT;
  if (put && args.size() != 1) return DISP_E_BADPARAMCOUNT;
  switch (id) {
    case 1:  // Document
      *result = ScriptValue::Object(ScriptRef(&m_document));
      return S_OK;
    case 2:  // NegateAxisY
      if (put) SetAxisYSign(ArgTrue(args, 0) ? 1 : -1);
      else *result = ScriptValue::Boolean(GetAxisYSign() >= 0);
      return S_OK;
    case 3: {  // ExtraFiles
      const std::u16string file = Arg(args, 0);
      // Stays null for any name but the three known ones, compared without regard to ASCII case,
      // and the script then gets empty text.
      const std::u16string* name = nullptr;
      if (EqualsAsciiCaseBlind(file, std::string_view("FamilyTree.xml"))) name = &m_run.m_extraXml;
      else if (EqualsAsciiCaseBlind(file, std::string_view("FamilyTree.ged"))) name = &m_run.m_extraGed;
      else if (EqualsAsciiCaseBlind(file, std::string_view("FamilyTree.zql"))) name = &m_run.m_extraZql;
      *result = ScriptValue::Text(name ? *name : std::u16string());
      return S_OK;
    }
    case 4: *result = ScriptValue::Text(m_run.m_skinFolder); return S_OK;
    case 5: *result = ScriptValue::Text(m_run.m_target ? m_run.m_target->GetRoot() : std::u16string()); return S_OK;
    case 6: *result = ScriptValue::Text(std::u16string()); return S_OK;
    case 7: *result = ScriptValue::Text(u"3.0.0.7"); return S_OK;
    case 8: *result = ScriptValue::Text(m_run.m_skinVersion); return S_OK;
    case 9: *result = ScriptValue::Text(m_run.m_skinName); return S_OK;
    case 10: *result = ScriptValue::Text(Utf8ToU16(m_run.m_skinLanguage)); return S_OK;
    case 11:  // FileWrite: the program's own picture objects, as PNG
      return m_run.WritePicture(Arg(args, 0), args[1]);
    case 12:  // FileCopy
      *result = ScriptValue::Boolean(m_run.CopySkinFile(Arg(args, 0), Arg(args, 1)));
      return S_OK;
    case 13:  // FolderCopy
      *result = ScriptValue::Boolean(m_run.CopySkinFolder(Arg(args, 0), Arg(args, 1)));
      return S_OK;
    case 14: {  // FileUploadedGetTimestamp
      std::u16string name;
      // CheckOutputName has to run first because it fills name, which the target lookup then uses.
      // A refused name, no target or no such entry all lead to an empty value.
      const FILETIME* time = m_run.CheckOutputName(Arg(args, 0), name) && m_run.m_target
                                 ? m_run.m_target->GetEntryTime(name.c_str()) : nullptr;
      // Joins the two 32-bit halves of the FILETIME: high 1 and low 5 give 4294967301. The number
      // goes out as decimal text, since present-day values exceed 2^53 and a double would round
      // them.
      const uint64_t value = time ? (uint64_t{time->dwHighDateTime} << 32 | time->dwLowDateTime) : 0;
      *result = value ? ScriptValue::Text(Digits(static_cast<int64_t>(value))) : ScriptValue();
      return S_OK;
    }
    case 15:  // FileUpload
      *result = ScriptValue::Real(static_cast<double>(m_run.UploadLocalFile(Arg(args, 0), Arg(args, 1))));
      return S_OK;
    case 16: {  // FileGetText
      std::string bytes;
      // When the file cannot be read, *result is left untouched and the call still succeeds.
      if (m_run.ReadSkinFile(Arg(args, 0), bytes)) *result = ScriptValue::Text(Utf8ToU16(bytes));
      return S_OK;
    }
    case 17:  // Sleep
      // Clamped before the cast, so a huge delay becomes INT32_MAX and does not wrap to a negative
      // one.
      m_run.Sleep(static_cast<int32_t>(std::clamp<int64_t>(ArgInt(args, 0), 0, INT32_MAX)));
      // The run may be cancelled during the wait, so the state is tested again before the script
      // goes on.
      return m_run.IsCancelled() ? E_ABORT : S_OK;
    case 18:  // PagesGenerated
      // A put overwrites the run's own statistic, so counting continues from the script's number.
      if (put) m_run.m_stats.generated.store(static_cast<int32_t>(ArgInt(args, 0)));
      else *result = ScriptValue::Integer(m_run.m_stats.generated.load());
      return S_OK;
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}

// ---------------------------------------------------------------------------
// LanguageDictionary

const ScriptInterface* LanguageDictionaryObject::GetInterface() const noexcept {
  return GetInterfaceTypeInfo(ScriptInterfaceId::LanguageDictionary);
}

// Rebuilds all entries, keywords and formats from the skin's XML. Entries keep pointers to their
// XML elements for later attribute lookups, so the dictionary passed in must outlive them or be
// replaced by another Fill. Pointers handed out by Find and FindEntry end with the next Fill.
void LanguageDictionaryObject::Fill(const SkinDictionary& dictionary) {
  m_entries.clear();
  m_keywords.clear();
  const XmlNode* root = dictionary.Root();
  // Without a root the loop does not run, and the built-in formats below still get set.
  for (const XmlNode* child = root ? root->firstChild : nullptr; child; child = child->next) {
    // The enumerations, generator and date sections are structure, not text entries, so they get
    // no key.
    if (child->IsComment() || !child->HasName() || child == dictionary.Enumerations() ||
        child == dictionary.ReportGenerator() || child == dictionary.DateFormatting())
      continue;
    if (XmlNamesEqual(child->name, "SearchKeywords")) {
      for (const XmlNode* k = child->firstChild; k; k = k->next)
        if (!k->IsComment() && k->HasName() && XmlNamesEqual(k->name, "SK"))
          m_keywords.push_back(Utf8ToU16(k->GetAttribute("T") ? k->GetAttribute("T") : (k->value ? k->value : "")));
      continue;
    }
    const char* text = child->GetAttribute("T");
    if (!text) text = child->value ? child->value : "";
    // try_emplace leaves an existing entry alone, so the first of two names wins. Names that
    // differ only in ASCII case count as the same.
    const auto [at, added] = m_entries.try_emplace(LowerAscii(child->name), Entry{text, child});
    if (!added)
      m_run.WriteLog(ReportLogKind::Warning, u"Line " + Digits(child->GetLine()) + u": The entry '" +
                                                 Utf8ToU16(child->name) +
                                                 u"' is already in the dictionary; the first one is kept.\n");
  }
  // The formats are read from m_entries, so this has to follow the loop. Digit 1 tries
  // _OrdinalFormat_1, then the general _OrdinalFormat_, then the English "{}st". An entry with
  // empty text counts as absent, and a general entry replaces the English endings for every digit
  // without its own.
  const Entry* general = FindEntry("_OrdinalFormat_");
  for (int digit = 0; digit < 10; ++digit) {
    const Entry* own = FindEntry("_OrdinalFormat_" + std::to_string(digit));
    if (own && !own->text.empty()) m_ordinal[digit] = Utf8ToU16(own->text);
    else if (general && !general->text.empty()) m_ordinal[digit] = Utf8ToU16(general->text);
    else m_ordinal[digit] = digit == 1 ? u"{}st" : digit == 2 ? u"{}nd" : digit == 3 ? u"{}rd" : u"{}th";
  }
  const Entry* plural = FindEntry("_FmtPlurial");
  m_plural = plural && !plural->text.empty() ? Utf8ToU16(plural->text) : u"{}s";
  const Entry* count = FindEntry("_FmtPlurialCount");
  // The counted and the cardinal form share one template; they differ only in whether digits or a
  // number word is put in.
  m_count = m_cardinal = count && !count->text.empty() ? Utf8ToU16(count->text) : u"{} {}";
}

// Returns null when there is no such key; the key's ASCII case does not matter.
const LanguageDictionaryObject::Entry* LanguageDictionaryObject::FindEntry(std::string_view key) const {
  const auto found = m_entries.find(LowerAscii(key));
  return found == m_entries.end() ? nullptr : &found->second;
}

const std::string* LanguageDictionaryObject::Find(std::string_view key) const {
  const Entry* entry = FindEntry(key);
  return entry ? &entry->text : nullptr;
}

// The key is placed between quotes. Callers with two keys pass them joined by a quote, comma and
// quote, so the message reads (\"a\", \"b\").
void LanguageDictionaryObject::LogFailed(const char* method, std::u16string_view key) const {
  m_run.AddError(u"LanguageDictionary." + Utf8ToU16(method) + u"(\"" + std::u16string(key) +
                 u"\"): the entry is missing from the skin's dictionary");
}

// The last digit picks the format, except that 11, 12 and 13 use the one for 0. With the built-in
// formats 22 gives 22nd, while 112 has the last two digits 12 and gives 112th. The sign is dropped
// only for the choice: -21 gives -21st.
std::u16string LanguageDictionaryObject::OrdinalFormatted(int32_t value) const {
  const int32_t last2 = (value < 0 ? -value : value) % 100;
  const int32_t digit = (last2 >= 11 && last2 <= 13) ? 0 : last2 % 10;
  return FillTemplate(m_ordinal[digit], {Digits(value)});
}

// Uses the skin's word, such as an entry _Cardinal_3 for 3, and plain digits where there is none.
// Zero and negative numbers give empty text.
std::u16string LanguageDictionaryObject::Cardinal(int32_t value) const {
  if (value < 1) return {};
  if (const Entry* entry = FindEntry("_Cardinal_" + std::to_string(value))) return Utf8ToU16(entry->text);
  return Digits(value);
}

HRESULT LanguageDictionaryObject::Invoke(int32_t id, uint16_t kind, ScriptArgs args, ScriptValue* result) {
  if (m_run.IsCancelled()) return E_ABORT;
  ScriptValue ignored;
  if (!result) result = &ignored;
  if (kind & kInvokePut) return DISP_E_MEMBERNOTFOUND;
  if (BadArgCount(GetInterface(), id, args)) return DISP_E_BADPARAMCOUNT;
  const std::u16string key = Arg(args, 0);
  const std::string key8 = U16ToUtf8(key);
  // Reads through the pointer without a test, so it may only be called with an entry that was
  // found.
  const auto text = [](const Entry* e) { return ScriptValue::Text(Utf8ToU16(e->text)); };
  switch (id) {
    // The two differ only on a miss: Lookup logs an error and leaves *result as it was, while Peek
    // quietly returns empty text.
    case 0: case 3: {  // Lookup, Peek
      if (const Entry* e = FindEntry(key8)) *result = text(e);
      else if (id == 0) LogFailed("Lookup", key);
      else *result = ScriptValue::Text({});
      return S_OK;
    }
    case 1: case 4: {  // Lookup2, Peek2
      const Entry* e = FindEntry(key8);
      // The second key is a fallback, tried only when the first has no entry.
      if (!e) e = FindEntry(U16ToUtf8(Arg(args, 1)));
      if (e) *result = text(e);
      else if (id == 1) LogFailed("Lookup2", key + u"\", \"" + Arg(args, 1));
      else *result = ScriptValue::Text({});
      return S_OK;
    }
    case 2: {  // LookupEx
      const std::string extra = U16ToUtf8(Arg(args, 1));
      // The extra text is a suffix for a more specific key: "Child" with "_M" tries Child_M and
      // then Child. An empty suffix goes straight to the plain key.
      const Entry* e = extra.empty() ? nullptr : FindEntry(key8 + extra);
      if (!e) e = FindEntry(key8);
      if (e) *result = text(e);
      else LogFailed("LookupEx", key + u"\", \"" + Arg(args, 1));
      return S_OK;
    }
    case 5:  // Cardinal
      *result = ScriptValue::Text(Cardinal(static_cast<int32_t>(ArgInt(args, 0))));
      return S_OK;
    case 6: case 7: {  // Ordinal, OrdinalFormatted
      const int32_t n = static_cast<int32_t>(ArgInt(args, 0));
      // Ordinal prefers a whole word from the skin, such as _Ordinal_2, and falls back to the
      // number with its ending. OrdinalFormatted skips the word.
      const Entry* e = id == 6 ? FindEntry("_Ordinal_" + std::to_string(n)) : nullptr;
      *result = ScriptValue::Text(e ? Utf8ToU16(e->text) : OrdinalFormatted(n));
      return S_OK;
    }
    case 8: case 9: case 10: {  // Plurial, PlurialCount, PlurialCardinal
      const int64_t count = ArgInt(args, 1);
      // A count below 1 gives empty text before the key is looked up, so a missing entry is not
      // reported in that case.
      if (count < 1) {
        *result = ScriptValue::Text({});
        return S_OK;
      }
      const Entry* e = FindEntry(key8);
      if (!e) {
        m_run.AddError(u"The entry '" + key + u"' is missing from the skin's dictionary");
        return S_OK;
      }
      std::u16string word = Utf8ToU16(e->text);
      if (count >= 2) {
        const char* plural = e->element ? e->element->GetAttribute("P") : nullptr;
        // An irregular plural comes from the entry's P attribute. Without one the general format
        // applies, so "son" becomes "sons" with the built-in "{}s".
        word = plural && *plural ? Utf8ToU16(plural) : FillTemplate(m_plural, {word});
      }
      if (id == 8) {
        *result = ScriptValue::Text(word);
      } else if (id == 9) {
        *result = ScriptValue::Text(FillTemplate(m_count, {Digits(count), word}));
      } else {
        // Builds an attribute name from the count, such as C2 for 2, with which an entry can give
        // the complete phrase for that number. Otherwise the number word and the noun are put into
        // the cardinal template.
        std::string attribute = std::to_string(count);
        attribute.insert(attribute.begin(), 'C');
        const char* own = e->element ? e->element->GetAttribute(attribute.c_str()) : nullptr;
        *result = ScriptValue::Text(own && *own ? Utf8ToU16(own)
                                               : FillTemplate(m_cardinal, {Cardinal(static_cast<int32_t>(count)), word}));
      }
      return S_OK;
    }
    case 11: case 12: {  // FormatString, FormatPhrase
      const Entry* e = FindEntry(key8);
      if (!e) {
        m_run.AddError(u"The entry '" + key + u"' is missing from the skin's dictionary");
        return S_OK;
      }
      std::u16string out;
      // FormatString fills the entry with all further arguments, arrays flattened. FormatPhrase
      // passes on just one value, and if it fails *result stays as it was.
      if (id == 11) out = FillTemplate(Utf8ToU16(e->text), ScriptArgumentTexts(args, 1));
      else if (!m_run.FormatPhrase("FormatPhrase", Utf8ToU16(e->text), args.size() > 1 ? args[1] : ScriptValue(), out))
        return S_OK;
      *result = ScriptValue::Text(out);
      return S_OK;
    }
    case 13: {  // SearchKeywordHyperlink
      std::u16string link = u"<a href=\"#";
      std::u16string encoded;
      // URL encoding comes first and HTML encoding second, because a browser undoes them in the
      // reverse order when it reads the href. The visible text is the key itself, encoded for HTML
      // only.
      UrlEncodeTo(encoded, key);
      HtmlEncodeTo(link, encoded, 0);
      link += u"\">";
      HtmlEncodeTo(link, key, kHtmlEncodeBody);
      link += u"</a>";
      *result = ScriptValue::Text(link);
      return S_OK;
    }
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}
