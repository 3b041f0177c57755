#pragma once
// One request to the web service: a SOAP 1.2 envelope built in a UTF-8 text
// buffer, parameter by parameter, in the order the service expects them.
//
// The envelope is written byte for byte as the service reads it: single
// quoted attributes, no line breaks, two blanks before "<soap12:Body>", four
// before the operation element and before its closing tag. Every value is
// XML-escaped ('<', '&', '>' and both quotes), so a value never changes the
// shape of the envelope; an empty value still writes its element.
//
// The account's block ("Usage") ends the operations that need the account:
// AddUsageAndEnd loads the stored account, asks for the password through the
// given prompt when none is known, and writes the email and password with the
// account's settings and the program's version.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "foundation/text/TextBuffer.h"
#include "platform/WindowHandle.h"

// The service's namespace, the same for every operation.
inline constexpr const char* kServiceNamespace = "http://services.zarquel.com/ws/";
// The endpoint of every SOAP operation.
inline constexpr const char* kServiceEndpoint = "ws.asmx";
// The longest text AddParamWindowText and AddParamSetting send.
inline constexpr int32_t kMaxParamTextUnits = 1000;

// Asks the user for the account's password (and email); true when the user
// confirmed, the account in memory then holds what was typed.
using PasswordCallback = std::function<bool()>;

class WebRequest {
 public:
  WebRequest() = default;
  WebRequest(const WebRequest&) = delete;
  WebRequest& operator=(const WebRequest&) = delete;

  // The endpoint path the request goes to ("ws.asmx" unless set otherwise
  // before Begin).
  void SetEndpoint(std::string path) { m_endpoint = std::move(path); }
  const std::string& Endpoint() const { return m_endpoint; }
  const std::string& Operation() const { return m_operation; }

  // Empties the text and writes the envelope's head for the operation.
  void Begin(const char* operation);
  // " <name>value</name>" with the value XML-escaped: UTF-8, UTF-16 and
  // packed texts, numbers in decimal, 16 bytes as 32 upper-case hexadecimal
  // digits (first byte first).
  void AddParam(const char* name, const char* utf8);
  void AddParamWide(const char* name, const char16_t* text);
  void AddParamMarked(const char* name, const char* packed);
  void AddParamInt(const char* name, int32_t value);
  void AddParamInt64(const char* name, int64_t value);
  void AddParamHex16(const char* name, const uint8_t (&bytes)[16]);
  // A control's text (at most 1000 characters); with storeSetting also kept
  // as the account setting of the same name.
  void AddParamWindowText(const char* name, HWND window, bool storeSetting = false);
  // The account setting of that name (at most 1000 characters).
  void AddParamSetting(const char* name);
  // "Sum" (the count of identified elements) and "Checksum" (their digest).
  void AddChecksum(int32_t count, const uint8_t (&digest)[16]);
  // " <name> " and " </name> ".
  void OpenElement(const char* name);
  void CloseElement(const char* name);
  // The closing tags of the operation and the envelope.
  void End();
  // The account's block and End. Loads the stored account when no password
  // is in memory, then runs the prompt when there is still none; false when
  // the prompt was refused (the request is still completed, with an empty
  // password).
  bool AddUsageAndEnd(const PasswordCallback& prompt);
  // Puts new texts into the "Email" and "Password" elements of the account
  // block already written; the rest of the request is left as it is. False
  // when the request has no account block.
  bool ReplaceAccountTexts(const char16_t* email, const char16_t* password);

  const TextBuffer& Text() const { return m_text; }
  std::string_view View() const {
    return std::string_view(m_text.CStr(), static_cast<size_t>(m_text.GetLength()));
  }

 private:
  void AppendRaw(std::string_view text);
  bool ReplaceElementText(const char* name, const char16_t* text);

  TextBuffer m_text;
  std::string m_endpoint = kServiceEndpoint;
  std::string m_operation;
};
