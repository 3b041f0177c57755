#pragma once
// The check of a document password against the digests a protected document
// stores. The digest is the plain MD5 of the password's bytes; documents were
// written by programs that took those bytes in Windows-1252, in UTF-8 or in
// UTF-16LE, so the typed text is tried in each form.

#include <cstdint>
#include <string>
#include <string_view>

// Longer passwords are cut here, as the password field cuts them.
inline constexpr size_t kMaxDocumentPasswordLength = 99;

enum class PasswordBytes { kWindows1252, kUtf8, kUtf16Le };

// The digest of the text in that form; false (the digest zeroed) when the
// text has a character the form cannot hold.
bool DigestDocumentPassword(std::u16string_view text, PasswordBytes form, uint8_t out[16]);

// True when the text (cut to kMaxDocumentPasswordLength) in one of the forms
// gives one of the stored digests that `which` names (bit 1 the first, bit 2
// the second). Every form is compared with every digest named, whatever
// matches first, so the time taken tells nothing of which part matched. The
// text, and every copy of it made here, is wiped before returning.
bool MatchDocumentPassword(std::u16string& typed, const uint8_t (&digests)[32], uint32_t which);

// Overwrites the text's characters with zeros (not left for the optimiser to
// drop) and empties it.
void WipeText(std::u16string& text);
void WipeBytes(void* bytes, size_t length);
