/*
 * Checks and repairs names against the same two character rules, so a name that MakeTagName has
 * changed passes CheckTagName. The rules take plain ASCII ranges, which makes the answer
 * independent of the locale.
 */
#include "document/catalogue/TagNames.h"

namespace {

bool IsAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool MayStart(unsigned char c) { return IsAsciiLetter(c) || c == '_'; }
bool MayFollow(unsigned char c) { return MayStart(c) || (c >= '0' && c <= '9') || c == '.'; }
// A UTF-8 continuation byte: part of the character before it.
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

uint32_t CheckTagName(const char* name) {
  if (!name || !*name) return kTagNameEmpty;
  const auto* p = reinterpret_cast<const unsigned char*>(name);
  if (!MayStart(*p)) return kTagNameAlphaStart;
  for (++p; *p; ++p)
    if (!MayFollow(*p)) return kTagNameAlphaNumeric;
  return 0;
}

void MakeTagName(std::string& name) {
  std::string out;
  out.reserve(name.size());
  for (size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    // Only the lead byte of a multi-byte character leaves an underscore. The bytes 61 C3 A9 62
    // become "a_b": C3 is replaced and A9 is skipped.
    if (c >= 0x80 && IsContinuation(c) && !out.empty() && out.back() == '_' && i > 0 &&
        static_cast<unsigned char>(name[i - 1]) >= 0x80)
      continue;  // the rest of a character already replaced
    const bool ok = out.empty() ? MayStart(c) : MayFollow(c);
    out.push_back(ok ? static_cast<char>(c) : '_');
  }
  if (out.empty()) out.push_back('_');
  name.swap(out);
}
