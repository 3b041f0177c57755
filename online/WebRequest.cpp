/*
 * Builds the text of one SOAP request in m_text and can patch the account's texts in it
 * afterwards. Begin empties the buffer and opens the operation element, the AddParam methods
 * append escaped values, and End or AddUsageAndEnd closes the envelope, so parameters belong
 * between those two steps. AddUsageAndEnd also draws on the account in memory, which it may load
 * or have the prompt fill in. After a refused login ReplaceAccountTexts rewrites the email and
 * password inside the finished text, so the other parameters need not be built again.
 */
#include "online/WebRequest.h"

#include <cstring>
#include <string>

#include "foundation/text/Format.h"
#include "foundation/text/Unicode.h"
#include "foundation/xml/XmlWriter.h"
#include "localisation/LanguagePacks.h"
#include "online/Account.h"

namespace {

constexpr int32_t kReserve = 3000;

std::u16string CutUnits(std::u16string text, int32_t maxUnits) {
  if (text.size() > static_cast<size_t>(maxUnits)) text.resize(static_cast<size_t>(maxUnits));
  return text;
}

}  // namespace

void WebRequest::AppendRaw(std::string_view text) {
  m_text.Append(text.data(), static_cast<int32_t>(text.size()));
}

void WebRequest::Begin(const char* operation) {
  // Kept because End writes the name again in the closing tag; a null name counts as empty.
  m_operation = operation ? operation : "";
  m_text.Clear();
  m_text.EnsureRoom(kReserve);
  AppendRaw(
      "<?xml version='1.0' encoding='utf-8'?>"
      "<soap12:Envelope xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' "
      "xmlns:xsd='http://www.w3.org/2001/XMLSchema' xmlns:soap12='http://www.w3.org/2003/05/soap-envelope'>"
      "  <soap12:Body>    <");
  AppendRaw(m_operation);
  AppendRaw(" xmlns='");
  AppendRaw(kServiceNamespace);
  AppendRaw("'>");
}

// The name is passed twice, for the opening and the closing tag, with the value between them, so
// the arguments must keep the order of the format.
void WebRequest::AddParam(const char* name, const char* utf8) { AppendFormatUtf8(m_text, " <#A>$u</#A>", name, utf8, name); }

void WebRequest::AddParamWide(const char* name, const char16_t* text) {
  AppendFormatUtf8(m_text, " <#A>$w</#A>", name, text, name);
}

void WebRequest::AddParamMarked(const char* name, const char* packed) {
  AppendFormatUtf8(m_text, " <#A>$x</#A>", name, FormatArg::Packed(packed), name);
}

void WebRequest::AddParamInt(const char* name, int32_t value) { AddParam(name, std::to_string(value).c_str()); }

void WebRequest::AddParamInt64(const char* name, int64_t value) { AddParam(name, std::to_string(value).c_str()); }

void WebRequest::AddParamHex16(const char* name, const uint8_t (&bytes)[16]) {
  static const char kDigits[] = "0123456789ABCDEF";
  char hex[33];
  // The high half of a byte comes first: 0x3A gives '3', then 'A'. Byte i fills places 2i and 2i +
  // 1, which leaves place 32 for the ending zero.
  for (int i = 0; i < 16; ++i) {
    hex[2 * i] = kDigits[bytes[i] >> 4];
    hex[2 * i + 1] = kDigits[bytes[i] & 15];
  }
  hex[32] = 0;
  AddParam(name, hex);
}

void WebRequest::AddParamWindowText(const char* name, HWND window, bool storeSetting) {
  // Cut before it is stored, so that the setting and the parameter hold the same text.
  const std::u16string text = CutUnits(GetWholeWindowText(window), kMaxParamTextUnits);
  if (storeSetting) WriteAccountSetting(name, text.c_str());
  AddParamWide(name, text.c_str());
}

void WebRequest::AddParamSetting(const char* name) {
  AddParamWide(name, ReadAccountSetting(name, kMaxParamTextUnits).c_str());
}

void WebRequest::AddChecksum(int32_t count, const uint8_t (&digest)[16]) {
  AddParamInt("Sum", count);
  AddParamHex16("Checksum", digest);
}

void WebRequest::OpenElement(const char* name) { AppendFormatUtf8(m_text, " <#A> ", name); }

void WebRequest::CloseElement(const char* name) { AppendFormatUtf8(m_text, " </#A> ", name); }

void WebRequest::End() {
  AppendRaw("    </");
  AppendRaw(m_operation);
  AppendRaw(">  </soap12:Body></soap12:Envelope>");
}

bool WebRequest::AddUsageAndEnd(const PasswordCallback& prompt) {
  // Stays true when no prompt is given or none is needed; only a refused prompt makes it false.
  bool confirmed = true;
  if (GetAccountPassword().empty()) LoadAccount();
  if (GetAccountPassword().empty() && prompt) confirmed = prompt();
  OpenElement("Usage");
  AddParamWide("Email", GetAccountEmail().c_str());
  AddParamWide("Password", GetAccountPassword().c_str());
  AddParamSetting("Computer");
  AddParamSetting("FirstName");
  AddParamSetting("LastName");
  AddParamSetting("Organization");
  const char* language = GetTranslationCode();
  AddParam("Language", language && *language ? language : "EN");
  AppendRaw("<ProductVersion>3.0.0.7</ProductVersion> <Product>Zarquel 2016</Product> ");
  CloseElement("Usage");
  End();
  return confirmed;
}

bool WebRequest::ReplaceElementText(const char* name, const char16_t* text) {
  // The account block is the last "<Usage>" of the request; its elements are
  // found after it, so that a parameter of the same name earlier in the
  // request is never touched.
  const std::string_view all = View();
  // The blanks belong to the search, because OpenElement writes them. A value cannot imitate the
  // tag, since its '<' is escaped.
  const size_t usage = all.rfind(" <Usage> ");
  if (usage == std::string_view::npos) return false;
  const std::string open = std::string("<") + name + ">";
  const std::string close = std::string("</") + name + ">";
  const size_t start = all.find(open, usage);
  if (start == std::string_view::npos) return false;
  const size_t valueAt = start + open.size();
  const size_t end = all.find(close, valueAt);
  if (end == std::string_view::npos) return false;
  TextBuffer escaped;
  AppendXmlEscapedWide(escaped, text);
  // Put together in a string of its own first: `all` is a view into m_text, which Clear empties.
  const std::string rebuilt = std::string(all.substr(0, valueAt)) +
                              std::string(escaped.CStr(), static_cast<size_t>(escaped.GetLength())) +
                              std::string(all.substr(end));
  m_text.Clear();
  AppendRaw(rebuilt);
  return true;
}

bool WebRequest::ReplaceAccountTexts(const char16_t* email, const char16_t* password) {
  return ReplaceElementText("Email", email) && ReplaceElementText("Password", password);
}
