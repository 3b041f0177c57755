/*
 * Hands out the program's fonts. Each face name has one reference-counted CFaceFonts in a cache,
 * which makes its wxFonts on first use from a ladder of pixel heights and the screen's resolution.
 * The global face, the active document's face and the display records used for drawing each hold a
 * reference to such an object. InitFonts sets the resolution and the global face, and may run
 * again to change them; InstallFonts gives the drawing code its three callbacks. g_cacheLock
 * guards the face cache and g_displayLock the display records; where both are needed,
 * g_displayLock is taken first.
 */
#include "controls/Fonts.h"

#include <wx/settings.h>
#include <wx/window.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "controls/EditW.h"
#include "document/drawn/DrawObject.h"
#include "document/pages/DisplaySettings.h"
#include "foundation/settings/Settings.h"
#include "foundation/text/Unicode.h"

namespace {

constexpr int32_t kLadder[kFaceLadderSizes] = {-6, -8, -11, -16, -22, -32, -48, -96};
// Maps the size indexes to ladder steps, several to a step: indexes 6, 7 and 8 all give step 2,
// the height -11.
constexpr int kSteps[kFaceSizeIndexes] = {0, 0, 0, 0, 1, 1, 2, 2, 2, 3, 3, 4, 5, 6, 7, 7};
constexpr int kTextStep = 2;  // the -11 font, the text font of a 96-dpi screen

// The resolution in dots per inch, negated. Atomic because it is read without the cache's lock.
std::atomic<int32_t> g_heightUnit{-96};
std::mutex g_cacheLock;
// The map is allocated once and never deleted, so a face released during program exit still finds
// it.
std::map<std::string, CFaceFonts*>& Cache() {
  static auto* cache = new std::map<std::string, CFaceFonts*>;
  return *cache;
}
CFaceFonts* g_globalFace = nullptr;
std::string* g_defaultName = nullptr;
wxFont* g_dialogFont = nullptr;
wxFont* g_dialogItalic = nullptr;
CFaceFonts* g_documentFaces = nullptr;
uint32_t g_documentBits = 0;

// The pointer is good only until InitFonts next assigns the name; copy the text to keep it.
const char* DefaultFontName() { return g_defaultName ? g_defaultName->c_str() : "Arial"; }

}  // namespace

int32_t CFaceFonts::LadderHeight(int step) { return kLadder[std::clamp(step, 0, kFaceLadderSizes - 1)]; }
int CFaceFonts::SizeIndexToStep(int sizeIndex) { return kSteps[std::clamp(sizeIndex, 0, kFaceSizeIndexes - 1)]; }

int32_t TextFontHeightFor(int32_t heightUnit) {
  if (heightUnit == -96) return kLadder[kTextStep];
  // At 120 dpi: -60 - 960 = -1020, divided by 72 gives -14. At 96 dpi the formula would give -11
  // too, the same as the ladder's text step.
  return (heightUnit / 2 + 8 * heightUnit) / 72;  // 8.5 points, truncated toward zero
}

CFaceFonts::CFaceFonts(std::string face, int32_t textHeight) : m_face(std::move(face)), m_textHeight(textHeight) {
  for (int i = 0; i < kFaceLadderSizes; ++i) {
    // The draw fonts are plain records of face and positive pixel height, independent of the
    // resolution. They are filled once here, so InitFonts need not touch them and pointers to them
    // hold as long as this object lives.
    m_drawLadder[static_cast<size_t>(i)].face = m_face;
    m_drawLadder[static_cast<size_t>(i)].height = -kLadder[i];
  }
}

CFaceFonts::~CFaceFonts() = default;

wxFont CFaceFonts::Make(int32_t height, bool italic, bool underlined) const {
  // Pango sizes fonts in points at the screen's resolution: the pixel
  // height (the em, as the settings count it) in points at that resolution.
  const double points = std::abs(height) * 72.0 / -GetScreenHeightUnit();
  return wxFont(wxFontInfo(points).FaceName(wxString::FromUTF8(m_face)).Italic(italic).Underlined(underlined));
}

const wxFont& CFaceFonts::GetFontBySize(int sizeIndex) {
  const int step = SizeIndexToStep(sizeIndex);
  wxFont& font = m_ladder[static_cast<size_t>(step)];
  // An invalid font means "not made yet"; InitFonts puts the entries back to that state to have
  // them made at the new resolution.
  if (!font.IsOk()) font = Make(kLadder[step], false, false);
  return font;
}

const wxFont& CFaceFonts::GetUnderlinedFontBySize(int sizeIndex) {
  const int step = SizeIndexToStep(sizeIndex);
  wxFont& font = m_underlinedLadder[static_cast<size_t>(step)];
  if (!font.IsOk()) font = Make(kLadder[step], false, true);
  return font;
}

HFONT CFaceFonts::GetDrawFontBySize(int sizeIndex) const {
  return &m_drawLadder[static_cast<size_t>(SizeIndexToStep(sizeIndex))];
}

const wxFont& CFaceFonts::GetTextFont() {
  // Size index 6 is the ladder's text step, so at the usual height the text font shares the
  // ladder's font instead of making a second one.
  if (!m_text.IsOk()) m_text = m_textHeight == kLadder[kTextStep] ? GetFontBySize(6) : Make(m_textHeight, false, false);
  return m_text;
}

const wxFont& CFaceFonts::GetTextFontItalic() {
  if (!m_textItalic.IsOk()) m_textItalic = MakeItalicFont(GetTextFont());
  return m_textItalic;
}

const wxFont& CFaceFonts::GetTextFontUnderlinedItalic() {
  if (!m_textUnderlinedItalic.IsOk()) m_textUnderlinedItalic = MakeUnderlinedItalicFont(GetTextFont());
  return m_textUnderlinedItalic;
}

const wxFont& CFaceFonts::GetTextFontUnderlined() {
  if (!m_textUnderlined.IsOk()) m_textUnderlined = MakeUnderlinedFont(GetTextFont());
  return m_textUnderlined;
}

// Takes no lock, so the caller must already hold a reference or, as GetFaceFonts does, the cache's
// lock. Otherwise the last Release could delete the face meanwhile.
void CFaceFonts::Retain() { ++m_refs; }

void CFaceFonts::Release() {
  // Under the cache's lock, so that nobody finds the face while it goes.
  std::lock_guard<std::mutex> hold(g_cacheLock);
  // The lock is not recursive, so Release must not be called with it held. It is a global, so
  // unlocking it after "delete this" touches no member.
  if (--m_refs > 0) return;
  Cache().erase(m_face);
  delete this;
}

// The caller gets a reference of its own and has to give it back with Release. Lookup, creation
// and Retain happen under one lock, so two threads asking for a new name share one object.
CFaceFonts* GetFaceFonts(const std::string& utf8Face) {
  std::lock_guard<std::mutex> hold(g_cacheLock);
  CFaceFonts*& slot = Cache()[utf8Face];
  if (!slot) slot = new CFaceFonts(utf8Face, TextFontHeightFor(g_heightUnit.load()));
  slot->Retain();
  return slot;
}

// ---------------------------------------------------------------------------

void InitFonts(int dpi) {
  if (dpi <= 0) dpi = wxGetDisplayPPI().y;
  if (dpi <= 0) dpi = 96;
  // Set before GetFaceFonts below, because a new face takes its text height from it.
  g_heightUnit = -dpi;
  {
    // Faces made at another resolution remake their fonts.
    std::lock_guard<std::mutex> hold(g_cacheLock);
    // The objects stay and only their fonts are emptied. A font reference obtained earlier now
    // refers to an invalid font until the matching getter is called again.
    for (auto& [name, faces] : Cache()) {
      faces->m_textHeight = TextFontHeightFor(-dpi);
      faces->m_ladder.fill(wxFont());
      faces->m_underlinedLadder.fill(wxFont());
      faces->m_text = faces->m_textItalic = faces->m_textUnderlinedItalic = faces->m_textUnderlined = wxFont();
    }
  }
  char16_t name[201] = {};
  bool read = false;
  if (HKEY key = GetSettingsKey(false)) {
    read = RegReadTextW(key, "FontName", name, 201);
    RegCloseKey(key);
  }
  const std::string face = read && name[0] ? U16ToUtf8(name) : std::string("Arial");
  // The new face is taken before the old one is released, so when the name has not changed the
  // count never reaches zero and the object survives.
  CFaceFonts* old = g_globalFace;
  g_globalFace = GetFaceFonts(face);
  if (old) old->Release();
  if (!g_defaultName) g_defaultName = new std::string;
  *g_defaultName = face;
  if (!g_dialogFont) g_dialogFont = new wxFont;
  *g_dialogFont = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  // Only emptied; GetDialogFontItalic derives it again from the new dialog font.
  if (g_dialogItalic) *g_dialogItalic = wxFont();
}

int32_t GetScreenHeightUnit() { return g_heightUnit.load(); }
CFaceFonts* GetGlobalFaceFonts() { return g_globalFace; }

const wxFont& GetDialogFont() {
  if (!g_dialogFont) g_dialogFont = new wxFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
  return *g_dialogFont;
}

const wxFont& GetDialogFontItalic() {
  if (!g_dialogItalic) g_dialogItalic = new wxFont;
  if (!g_dialogItalic->IsOk()) *g_dialogItalic = MakeItalicFont(GetDialogFont());
  return *g_dialogItalic;
}

wxFont MakeUnderlinedFont(const wxFont& font) { return font.Underlined(); }
wxFont MakeUnderlinedItalicFont(const wxFont& font) { return font.Underlined().Italic(); }
wxFont MakeBoldFont(const wxFont& font) { return font.Bold(); }
wxFont MakeBoldItalicFont(const wxFont& font) { return font.Bold().Italic(); }
wxFont MakeItalicFont(const wxFont& font) { return font.Italic(); }
wxFont MakeStrikeOutFont(const wxFont& font) { return font.Strikethrough(); }

// ---------------------------------------------------------------------------

void SetActiveDocumentFonts(CFaceFonts* faces, uint32_t optionBits) {
  // Retained before the old faces are released, so setting the same faces again cannot delete
  // them. Null clears the document's faces.
  if (faces) faces->Retain();
  if (g_documentFaces) g_documentFaces->Release();
  g_documentFaces = faces;
  g_documentBits = optionBits;
}

// Null when no document faces are set or the option bit chooses the system font; the caller then
// picks its own, as SetEditFont does with the dialog font.
const wxFont* GetDocumentFont1() {
  return g_documentFaces && !(g_documentBits & kDocumentFont1System) ? &g_documentFaces->GetTextFont() : nullptr;
}
const wxFont* GetDocumentFont2() {
  return g_documentFaces && !(g_documentBits & kDocumentFont2System) ? &g_documentFaces->GetTextFont() : nullptr;
}
const wxFont* GetDocumentEditFont() {
  return g_documentFaces && !(g_documentBits & kDocumentEditFontSystem) ? &g_documentFaces->GetTextFont() : nullptr;
}
// Unlike the upright getters it never returns null: the fallback is the dialog font in italics.
const wxFont* GetDocumentEditFontItalic() {
  if (g_documentFaces && !(g_documentBits & kDocumentEditFontSystem)) return &g_documentFaces->GetTextFontItalic();
  return &GetDialogFontItalic();
}

void SetEditFont(wxWindow& window, bool italic) {
  const wxFont* font = italic ? GetDocumentEditFontItalic() : GetDocumentEditFont();
  const wxFont& chosen = font ? *font : GetDialogFont();
  if (auto* edit = dynamic_cast<CEditW*>(&window)) edit->SetFontW(chosen);
  else window.SetFont(chosen);
}

wxFont GetWindowFont(const wxWindow& window) { return window.GetFont(); }
// SetOwnFont keeps the font to this window; child windows do not inherit it.
void SetWindowFont(wxWindow& window, const wxFont& font) { window.SetOwnFont(font); }

// ---------------------------------------------------------------------------

namespace {

std::mutex g_displayLock;
// Weak references, so the cache alone keeps no record or face alive. An expired entry stays in the
// map and is filled again on the next request for its name.
std::map<std::string, std::weak_ptr<const DisplayFont>>& DisplayFonts() {
  static auto* fonts = new std::map<std::string, std::weak_ptr<const DisplayFont>>;
  return *fonts;
}

// One shared record per face name, holding the face while any record lives.
DisplayFontRef CacheDisplayFont(const char* utf8Name) {
  // The record keeps the name as the document gave it; an empty one draws
  // in the default face.
  const std::string name = utf8Name ? utf8Name : "";
  std::lock_guard<std::mutex> hold(g_displayLock);
  std::weak_ptr<const DisplayFont>& slot = DisplayFonts()[name];
  if (DisplayFontRef alive = slot.lock()) return alive;
  // GetFaceFonts' reference passes to the record, and the deleter below returns it. A living
  // record for the empty name keeps the default face it was made with, even if InitFonts changes
  // the default.
  auto* record = new DisplayFont{name, GetFaceFonts(name.empty() ? std::string(DefaultFontName()) : name)};
  DisplayFontRef font(record, [](const DisplayFont* f) {
    static_cast<CFaceFonts*>(f->handle)->Release();
    delete f;
  });
  slot = font;
  return font;
}

HFONT ObjectFont(CDrawContext*, int32_t sizeCode) {
  CFaceFonts* faces = g_globalFace;
  // Only the low four bits choose the size: 0x1A gives index 10, step 3, 16 pixels. Before
  // InitFonts there is no global face and the answer is null.
  return faces ? faces->GetDrawFontBySize(sizeCode & 0xF) : nullptr;
}

}  // namespace

// Only registers the functions. They read the globals when called, so a later InitFonts takes
// effect without installing them again.
void InstallFonts() {
  SetDisplayFontCache(&CacheDisplayFont);
  SetDefaultFontNameFunc(&DefaultFontName);
  SetObjectFontFunc(&ObjectFont);
}
