#pragma once
// The type library of the script objects: one table per interface (member
// name, dispatch id, how it is called, its parameters), compiled into the
// program as constant data, so there is nothing to load, register or fill
// lazily and any thread may read it at any time.
//
// Names are found ASCII case-blind, as the scripts of the reports have
// always written them in any case.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/WinTypes.h"

struct ScriptMember {
  const char* name;
  int32_t dispId;
  uint16_t invoke;       // kInvokeGet, kInvokePut, kInvokeMethod (ScriptValue.h), or'ed
  uint8_t required;      // parameters a call must give
  uint8_t optional;      // further parameters it may give
  const char* params;    // their names, comma-separated; optional ones in brackets
};

struct ScriptInterface {
  const char* name;
  GUID iid;
  const char* help;
  std::span<const ScriptMember> members;
};

enum class ScriptInterfaceId : uint8_t {
  Object,
  Objects,
  ReportGenerator,
  ReportBuffer,
  ReportUtil,
  LanguageDictionary,
  DataSorter,
  ObjectRepertory,
  ObjectRepertoryEntry,
  StringDictionary,
  NameDictionary,
  Date,
  TimeSpan,
  Rect,
  Document,
};
inline constexpr int kScriptInterfaceCount = 15;

inline constexpr char kTypeLibraryName[] = "Zarquel Type Library";
// The library's identifier; the document class's and the interfaces' share
// its tail and differ in the first group.
inline constexpr GUID kTypeLibraryId = {0x5A51B000, 0x7A51, 0x4C0D, {0x9E, 0x2B, 0x6F, 0x1D, 0x3A, 0x8C, 0x52, 0x17}};
inline constexpr GUID kDocumentClassId = {0x5A51B0FF, 0x7A51, 0x4C0D, {0x9E, 0x2B, 0x6F, 0x1D, 0x3A, 0x8C, 0x52, 0x17}};

// Always true: the tables are part of the program.
bool LoadTypeLibrary();
// Nothing to enter in a system list here: succeeds and does nothing.
bool RegisterTypeLibrary();
// The interface's table (never null).
const ScriptInterface* GetInterfaceTypeInfo(ScriptInterfaceId id);
// Every interface, in ScriptInterfaceId order.
std::span<const ScriptInterface> AllScriptInterfaces();
// The interface whose identifier or name (case-blind) this is, or null.
const ScriptInterface* FindScriptInterface(const GUID& iid);
const ScriptInterface* FindScriptInterface(std::string_view name);

// The member of an interface by dispatch id or by name (ASCII case-blind);
// null when there is none (or the interface is null).
const ScriptMember* FindMemberById(const ScriptInterface* iface, int32_t dispId);
const ScriptMember* FindMemberByName(const ScriptInterface* iface, std::u16string_view name);
const ScriptMember* FindMemberByName(const ScriptInterface* iface, std::string_view name);
// ASCII letters compared without case, every other unit exactly.
bool EqualsAsciiCaseBlind(std::u16string_view a, std::string_view b);
bool EqualsAsciiCaseBlind(std::u16string_view a, std::u16string_view b);
// 8-bit text widened unit by unit (the names of the tables are ASCII).
std::u16string WidenAscii(std::string_view text);
