/*
 * Keeps a document's display settings in a fixed byte block with texts, a shared font record and
 * two password hashes, and moves them through an archive. Three process-wide hooks (font cache,
 * default font name, password prompt) are plain function pointers that other code installs; each
 * setter returns the previous one so a caller can put it back. The constructor already asks for
 * the default font, so hooks installed later do not affect settings that exist by then. Serialize
 * carries the state in a fixed order, in which the flags inside the block decide whether hashes
 * follow.
 */
#include "document/pages/DisplaySettings.h"

#include <cstring>

#include "document/values/DateArchive.h"
#include "foundation/storage/ObjectStream.h"
#include "foundation/text/PackedText.h"

namespace {

DisplayFontCache g_fontCache = nullptr;
DefaultFontNameFunc g_defaultFontName = nullptr;
PasswordPrompt g_passwordPrompt = nullptr;

constexpr int kFlagsOffset = 4;

// The list owns its items, which must all be IArchiveObject, since the cast is unchecked. Emptying
// the list afterwards leaves no pointer to a deleted object behind.
void DeleteAll(PtrArray& list) {
  for (void* item : list) delete static_cast<IArchiveObject*>(item);
  list.RemoveAll();
}

}  // namespace

DisplayFontCache SetDisplayFontCache(DisplayFontCache cache) {
  DisplayFontCache previous = g_fontCache;
  g_fontCache = cache;
  return previous;
}

DisplayFontRef AcquireDisplayFont(const char* utf8Name) {
  const char* name = utf8Name ? utf8Name : "";
  if (g_fontCache) {
    if (DisplayFontRef font = g_fontCache(name)) return font;
  }
  // Reached without a cache, or when the cache has no record for the name. The caller therefore
  // gets a non-null record in either case, with a null handle.
  auto font = std::make_shared<DisplayFont>();
  font->name = name;
  return font;
}

DefaultFontNameFunc SetDefaultFontNameFunc(DefaultFontNameFunc func) {
  DefaultFontNameFunc previous = g_defaultFontName;
  g_defaultFontName = func;
  return previous;
}

const char* GetDefaultFontName() {
  const char* name = g_defaultFontName ? g_defaultFontName() : nullptr;
  // "Sans" is the generic family every Linux font configuration resolves.
  return name && *name ? name : "Sans";
}

PasswordPrompt SetPasswordPrompt(PasswordPrompt prompt) {
  PasswordPrompt previous = g_passwordPrompt;
  g_passwordPrompt = prompt;
  return previous;
}

// ---------------------------------------------------------------------------

DisplaySettings::DisplaySettings() {
  m_block[0] = 16;
  m_block[1] = 37;
  m_block[2] = 3;
  const char* fontName = GetDefaultFontName();
  SetPackedFromUtf8(m_fontName, fontName);
  // Set directly rather than through SetFont, so fresh settings do not report a font change.
  m_font = AcquireDisplayFont(fontName);
}

DisplaySettings::~DisplaySettings() {
  DeleteAll(m_objects);
  DeleteAll(m_second);
  DeleteAll(m_extraList);
}

uint32_t DisplaySettings::GetFlags() const noexcept {
  uint32_t flags = 0;
  // Goes from the highest byte down, so the result does not depend on the machine's byte order:
  // bytes 00 00 10 00 at offsets 4 to 7 give 0x100000.
  for (int i = 3; i >= 0; --i) flags = (flags << 8) | m_block[static_cast<size_t>(kFlagsOffset + i)];
  return flags;
}

void DisplaySettings::SetFlags(uint32_t flags) noexcept {
  for (int i = 0; i < 4; ++i) m_block[static_cast<size_t>(kFlagsOffset + i)] = static_cast<uint8_t>(flags >> (8 * i));
}

const char* DisplaySettings::GetText(int32_t item) const { return GetItem(m_texts, item); }
void DisplaySettings::SetText(int32_t item, const char* packed) { SetItem(m_texts, item, packed ? packed : ""); }
const char* DisplaySettings::GetFontName() const { return GetPacked(m_fontName); }

void DisplaySettings::SetFont(const char* utf8Name) {
  // The new record is taken before the old one is let go, so setting the
  // same name never drops the cache's last reference in between.
  DisplayFontRef font = AcquireDisplayFont(utf8Name);
  m_font = std::move(font);
  SetPackedFromUtf8(m_fontName, utf8Name ? utf8Name : "");
  m_fontChanged = true;
}

void DisplaySettings::SetPasswordHash(int slot, const uint8_t* sixteenBytes) {
  if (slot != 0 && slot != 1) return;
  // Hash and flag change together, because Serialize and CheckPassword look at the flag and not at
  // the hash bytes.
  const uint32_t bit = slot == 0 ? kHasPasswordHash : kHasSecondPasswordHash;
  uint8_t* target = m_hashes + 16 * slot;
  if (sixteenBytes) {
    std::memcpy(target, sixteenBytes, 16);
    SetFlags(GetFlags() | bit);
  } else {
    std::memset(target, 0, 16);
    SetFlags(GetFlags() & ~bit);
  }
}

bool DisplaySettings::CheckPassword(const char* documentName) const {
  const uint32_t flags = GetFlags();
  // Turns the two flag bits into the prompt's numbering: with only 0x200000 set, `which` is 2.
  const uint32_t which = ((flags & kHasPasswordHash) ? 1u : 0u) | ((flags & kHasSecondPasswordHash) ? 2u : 0u);
  if (which == 0) return true;
  if (!g_passwordPrompt) return false;
  const char* hint = GetItem(m_texts, kItemPasswordHint);
  return g_passwordPrompt(documentName ? documentName : "", m_hashes, which, hint ? hint : "");
}

void DisplaySettings::DetachLists(ListPair& out) {
  out.first.TakeOver(m_objects);
  out.second.TakeOver(m_second);
}

void DisplaySettings::AttachLists(ListPair& in) {
  // Whatever the settings hold at this point is deleted before the incoming lists move in, so
  // objects still needed must be detached first.
  DeleteAll(m_objects);
  DeleteAll(m_second);
  m_objects.TakeOver(in.first);
  m_second.TakeOver(in.second);
}

// The order of the transfers is the stored format, and reading and writing share it; m_second goes
// before m_objects.
void DisplaySettings::Serialize(CObjectArchive& archive) {
  IRuntimeObject::Serialize(archive);
  if (archive.IsDataPass()) archive.Transfer(m_block.data(), kSettingsBlockSize);
  archive.TransferObjectArray(m_second);
  archive.TransferObjectArray(m_objects);
  const std::string fontBefore = PropertyText::FromBuffer(m_fontName).ToUtf8();
  ArchiveTransferTextInDataPass(archive, m_fontName);
  ArchiveTransferItems(archive, m_texts);
  ArchiveTransferTextInDataPass(archive, m_extraText);
  archive.TransferObjectArray(m_extraList);
  if (archive.IsDataPass()) {
    // The block was transferred above, so on reading these are already the file's flags and tell
    // how many hashes to expect.
    const uint32_t flags = GetFlags();
    if (flags & kHasPasswordHash) archive.Transfer(m_hashes, 16);
    if (flags & kHasSecondPasswordHash) archive.Transfer(m_hashes + 16, 16);
  }
  ArchiveTransferDateValue(archive, m_referenceDate);
  if (archive.IsReading()) {
    const std::string fontAfter = PropertyText::FromBuffer(m_fontName).ToUtf8();
    // SetFont runs only for a name that really changed, so reading the same name again keeps the
    // font record and does not set the changed flag.
    if (fontAfter != fontBefore) SetFont(fontAfter.c_str());
  }
}
