// Loads any bytes as a language pack in front of the built-in English pack;
// a pack is either refused whole or answers every lookup with a text of its
// own or of English, never with a broken one.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/services/ErrorInfo.h"
#include "localisation/LanguageDictionary.h"
#include "localisation/LanguagePacks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (size_t{1} << 20)) return 0;
  CLanguageDictionary pack(&DefaultDictionary());
  ErrorInfo errors;
  if (!pack.Load(data, size, errors)) {
    if (!pack.IsEmpty() || errors.GetCode() == 0) abort();
    return 0;
  }
  const char* keys[] = {"btnOK", "btnCancel", "msgFileErrorWrite0", "txtShowAll", "FileNew", "M", "Name", "a", ""};
  for (const char* key : keys) {
    for (const char* text : {pack.LookupDialogText("Fallback", key), pack.LookupDialogText("Find", key),
                             pack.LookupCaption(key), pack.GetMenuItemAttr(key, "T"), pack.GetMessage(key),
                             pack.GetEnumerationAttr("Gender", key, "T"), pack.GetTagText("Individual", key, "N", true),
                             pack.GetTagAttr(key, "Plural")}) {
      if (text && (!*text || std::strlen(text) > size + 100000)) abort();
    }
  }
  // English still answers through the chain.
  if (!pack.GetMessage("msgFileErrorWrite0")) abort();
  return 0;
}
