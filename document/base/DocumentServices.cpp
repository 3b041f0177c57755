/*
 * Keeps the slots through which lower layers reach services installed by others, along with the
 * built-in colour text used when no hook is set. Slots tied to a running load or write are per
 * thread and are set by scope objects, while the rest are process-wide atomics. Each process-wide
 * setter swaps in the new value and returns the old one, so a caller can put it back later.
 * Readers of an empty slot get null, or a call that does nothing.
 */
#include "document/base/DocumentServices.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "document/base/RuntimeObject.h"
#include "foundation/text/Numbers.h"
#include "foundation/text/PackedText.h"

namespace {

// One copy per thread, so these need no locking, and a scope opened on one thread is not seen by
// another.
thread_local IObjectLookup* t_loaderLookup = nullptr;
thread_local ICrossReferenceWriter* t_crossReferences = nullptr;
thread_local IReferenceTextWriter* t_referenceTexts = nullptr;
// Atomic access protects the pointer alone; whoever installs an object must keep it alive for as
// long as others may use it.
std::atomic<IObjectLookup*> g_activeDocument{nullptr};
std::atomic<IPropertyCatalogue*> g_catalogue{nullptr};
std::atomic<IPropertySheetHost*> g_sheetHost{nullptr};
std::atomic<ReportLinkFunc> g_reportLink{nullptr};
std::atomic<ObsoleteTagFunc> g_obsoleteTag{nullptr};
std::atomic<void (*)(TextBuffer&, uint32_t)> g_colorAppend{nullptr};
std::atomic<uint32_t (*)(const char*, uint32_t&)> g_colorParse{nullptr};

}  // namespace

IObjectLookup* GetLoaderLookup() { return t_loaderLookup; }

// Scopes nest: the inner one hides the outer lookup and its destructor brings it back. Passing
// null hides the outer lookup for the duration.
ScopedLoaderLookup::ScopedLoaderLookup(IObjectLookup* lookup) : m_previous(t_loaderLookup) {
  t_loaderLookup = lookup;
}
// Restoring the saved value is right only if scopes end in reverse order of their creation, which
// local variables guarantee.
ScopedLoaderLookup::~ScopedLoaderLookup() { t_loaderLookup = m_previous; }

ICrossReferenceWriter* GetCrossReferenceWriter() { return t_crossReferences; }
ScopedCrossReferenceWriter::ScopedCrossReferenceWriter(ICrossReferenceWriter* writer)
    : m_previous(t_crossReferences) {
  t_crossReferences = writer;
}
ScopedCrossReferenceWriter::~ScopedCrossReferenceWriter() { t_crossReferences = m_previous; }

IReferenceTextWriter* GetReferenceTextWriter() { return t_referenceTexts; }
ScopedReferenceTextWriter::ScopedReferenceTextWriter(IReferenceTextWriter* writer) : m_previous(t_referenceTexts) {
  t_referenceTexts = writer;
}
ScopedReferenceTextWriter::~ScopedReferenceTextWriter() { t_referenceTexts = m_previous; }

IObjectLookup* GetActiveDocumentLookup() { return g_activeDocument.load(); }
IObjectLookup* SetActiveDocumentLookup(IObjectLookup* lookup) { return g_activeDocument.exchange(lookup); }

IPropertyCatalogue* GetPropertyCatalogue() { return g_catalogue.load(); }
IPropertyCatalogue* SetPropertyCatalogue(IPropertyCatalogue* catalogue) { return g_catalogue.exchange(catalogue); }

// The default looks at the owner's type code alone; a catalogue that knows definitions of a single
// document has to override this.
const IPropertyDefinition* IPropertyCatalogue::FindDefinitionFor(IRuntimeObject& owner, int32_t propertyId) {
  return FindDefinition(owner.GetTypeCode(), propertyId);
}

const char* IPropertyCatalogue::GetDisplayNameFor(IRuntimeObject& owner, int32_t propertyId) {
  return GetDisplayName(owner.GetTypeCode(), propertyId);
}

const IPropertyDefinition* FindPropertyDefinition(IRuntimeObject* owner, int32_t propertyId) {
  IPropertyCatalogue* catalogue = GetPropertyCatalogue();
  if (!owner || !catalogue) return nullptr;
  return catalogue->FindDefinitionFor(*owner, propertyId);
}

// The two hooks are exchanged one after the other, so a thread running at the same moment can see
// the new writer with the old parser.
ColorTextHooks SetColorTextHooks(ColorTextHooks hooks) {
  ColorTextHooks previous;
  previous.appendText = g_colorAppend.exchange(hooks.appendText);
  previous.parseText = g_colorParse.exchange(hooks.parseText);
  return previous;
}

void AppendColorText(TextBuffer& packedBuffer, uint32_t colour) {
  // The slot is read once into a local, so a swap between the test and the call cannot turn it
  // into null.
  if (auto append = g_colorAppend.load()) {
    append(packedBuffer, colour);
    return;
  }
  // COLORREF is 0x00BBGGRR; the text reads red first. Special values above
  // 24 bits have no RGB form and go out as numbers.
  char text[16];
  // For example, 0xFF8000 has red 0x00, green 0x80 and blue 0xFF and is written as "#0080FF",
  // while 0x1000000 is written as "16777216".
  if (colour <= 0xFFFFFF)
    std::snprintf(text, sizeof text, "#%02X%02X%02X", colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
  else
    std::snprintf(text, sizeof text, "%u", colour);
  AppendPacked8Bit(packedBuffer, text);
}

uint32_t ParseColorText(const char* packed, uint32_t& colour) {
  if (auto parse = g_colorParse.load()) return parse(packed, colour);
  // On this and the other failing returns of the built-in parser, colour keeps the value the
  // caller gave it.
  if (IsPackedTextNullOrEmpty(packed)) return kPropNoValue;
  const std::string narrow = PackedTextToNarrow(packed);
  const char* text = narrow.c_str();
  while (*text == ' ' || *text == '\t') ++text;
  if (*text == '#') {
    uint8_t rgb[3];
    // Exactly six digits must follow the sign, so a short form like "#08F" or a trailing blank is
    // rejected.
    if (std::strlen(text + 1) != 6 || !ParseHexBytes(text + 1, rgb, 3)) return kPropWrongType;
    // The reverse of the writer: "#0080FF" gives 0xFF8000.
    colour = rgb[0] | (rgb[1] << 8) | (static_cast<uint32_t>(rgb[2]) << 16);
    return kPropOk;
  }
  NumberParse record;
  // A number is taken as the stored value itself, with no reordering of red and blue.
  if (!ParseNumber(record, text, kParseEmptyIsError | kParseAllowHexPrefix | kParseNoMinus)) return kPropWrongType;
  colour = record.unsignedValue();
  return kPropOk;
}

ReportLinkFunc SetReportLinkFunc(ReportLinkFunc func) { return g_reportLink.exchange(func); }
void GetReportLinkText(IRuntimeObject* object, TextBuffer& packedOut) {
  // Cleared first, so that old content does not pass for a link when no function is installed.
  packedOut.Clear();
  if (auto func = g_reportLink.load()) func(object, packedOut);
}

ObsoleteTagFunc SetObsoleteTagFunc(ObsoleteTagFunc func) { return g_obsoleteTag.exchange(func); }
void ReportObsoleteTag(const char* collectionName, const char* propertyName) {
  if (auto func = g_obsoleteTag.load()) func(collectionName, propertyName);
}

IPropertySheetHost* GetPropertySheetHost() { return g_sheetHost.load(); }
IPropertySheetHost* SetPropertySheetHost(IPropertySheetHost* host) { return g_sheetHost.exchange(host); }

namespace {
std::atomic<PropertyPageFactory> g_pageFactory{nullptr};
}  // namespace
PropertyPageFactory GetPropertyPageFactory() { return g_pageFactory.load(); }
// As with the other setters, null uninstalls the factory.
PropertyPageFactory SetPropertyPageFactory(PropertyPageFactory factory) { return g_pageFactory.exchange(factory); }
