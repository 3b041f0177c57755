#pragma once
// What the property values and the object base classes need of the parts of
// the document model that are built over them: finding an object by its ID
// (the document loader's table while a load runs, else the active
// document), the property definitions of the catalogue (enumerations and
// key properties), the text forms of colours, the link of an object to a
// report page, the script host's note about obsolete tags, and the property
// sheet. Each is a small interface or slot here; the later parts install
// their implementations, tests install fakes. Nothing installed means the
// service is not there: lookups find nothing, no sheet is shown.
//
// The loader's table belongs to the thread that loads (a report worker that
// reads a document never sees the main thread's load); the active document
// and the installed services are process-wide and are installed at start-up
// before workers run.

#include <cstdint>

#include "foundation/text/TextBuffer.h"

class IRuntimeObject;
class CZarqObject;
struct EnumEntry;

// ---------------------------------------------------------------------------
// Objects by ID

class IObjectLookup {
 public:
  virtual ~IObjectLookup() = default;
  // The object of that type code whose ID is the text (a PackedText), or null.
  virtual IRuntimeObject* FindObjectById(const char* id, int32_t typeCode) = 0;
  // Every object of that type code, in the document's order (for the ID
  // checks); the default has none.
  virtual void CollectObjectsOfType(int32_t typeCode, class PtrArray& out) { (void)typeCode, (void)out; }
  // While a GEDCOM file is read, the records name the members of a family
  // by reference: the individual is linked to the family as a parent (link
  // type 1) or a child (2) unless a link between the two exists. False
  // when this lookup makes no links (any other time than a GEDCOM read).
  virtual bool LinkToFamily(IRuntimeObject& individual, IRuntimeObject& family, int32_t linkType) {
    (void)individual, (void)family, (void)linkType;
    return false;
  }
  // What the file being read needs of the property readers because a beta
  // build wrote it (the kLoadBeta... bits); 0 for any other file.
  virtual uint32_t GetCompatibilityFlags() const { return 0; }
};

// Files of the beta builds "2.b<N>".
// N = 7: colour numbers stand as they are, without the red-blue swap.
inline constexpr uint32_t kLoadBeta7 = 0x1;
// N below 10: a pedigree link's points run the other way.
inline constexpr uint32_t kLoadBeforeBeta10 = 0x2;
// N below 20: an education level is a key of the level enumeration; a
// baptism's godparents mark the individual.
inline constexpr uint32_t kLoadBeforeBeta20 = 0x4;
// N below 20, or exactly 20: the display flag letter 'b' also means 't'.
inline constexpr uint32_t kLoadUpToBeta20 = 0x8;

// The document loader's table on this thread while a load runs.
IObjectLookup* GetLoaderLookup();
class ScopedLoaderLookup {
 public:
  explicit ScopedLoaderLookup(IObjectLookup* lookup);
  ~ScopedLoaderLookup();
  ScopedLoaderLookup(const ScopedLoaderLookup&) = delete;
  ScopedLoaderLookup& operator=(const ScopedLoaderLookup&) = delete;

 private:
  IObjectLookup* m_previous;
};

// The active document's lookup (the document shown in the active view).
IObjectLookup* GetActiveDocumentLookup();
IObjectLookup* SetActiveDocumentLookup(IObjectLookup* lookup);

// ---------------------------------------------------------------------------
// Property definitions (the catalogue)

class IPropertyDefinition {
 public:
  virtual ~IPropertyDefinition() = default;
  // The definition's flags; bit 0x100: a reference is stored through the
  // referred object's key property.
  virtual uint32_t GetDefinitionFlags() const = 0;
  // The enumeration of an enumerated property, else null.
  virtual const EnumEntry* GetEnumTable() const = 0;
  // The key property id of the referred kind (bit 0x100), else 0.
  virtual int32_t GetKeyPropertyId() const { return 0; }
};
inline constexpr uint32_t kDefinitionStoredByKey = 0x100;

class IPropertyCatalogue {
 public:
  virtual ~IPropertyCatalogue() = default;
  // The definition of a property of the kind with that type code, or null.
  virtual const IPropertyDefinition* FindDefinition(int32_t typeCode, int32_t propertyId) = 0;
  // The same for one object: an object of a document finds the custom tags
  // its document defined as well.
  virtual const IPropertyDefinition* FindDefinitionFor(IRuntimeObject& owner, int32_t propertyId);
  // The display name (a PackedText) of one object's property, custom tags
  // of its document included; "" when none.
  virtual const char* GetDisplayNameFor(IRuntimeObject& owner, int32_t propertyId);
  // The collection name of a type code ("Individuals"), or "".
  virtual const char* GetCollectionName(int32_t typeCode) { (void)typeCode; return ""; }
  // What the user calls one object of a type code ("Individual"), in the
  // current language (UTF-8); "" when the kind has no collection.
  virtual const char* GetKindDisplayName(int32_t typeCode) { (void)typeCode; return ""; }
  // The element name of a property id of a type code ("Pictures.Primary"),
  // or "".
  virtual const char* GetPropertyName(int32_t typeCode, int32_t propertyId) {
    (void)typeCode, (void)propertyId;
    return "";
  }
  // The display name of a property (a PackedText), or "" (then the element
  // name stands for it).
  virtual const char* GetDisplayName(int32_t typeCode, int32_t propertyId) {
    (void)typeCode, (void)propertyId;
    return "";
  }
};
IPropertyCatalogue* GetPropertyCatalogue();
IPropertyCatalogue* SetPropertyCatalogue(IPropertyCatalogue* catalogue);
// The definition of the owner's property, or null.
const IPropertyDefinition* FindPropertyDefinition(IRuntimeObject* owner, int32_t propertyId);

// ---------------------------------------------------------------------------
// The GEDCOM writer's cross-references

// While the GEDCOM writer runs with cross-references on this thread, the
// storage form of an ID is its cross-reference ("@...@"; places take the
// writer's own form).
class ICrossReferenceWriter {
 public:
  virtual ~ICrossReferenceWriter() = default;
  virtual void AppendCrossReference(IRuntimeObject& object, const char* id, TextBuffer& packedOut) = 0;
};
ICrossReferenceWriter* GetCrossReferenceWriter();
class ScopedCrossReferenceWriter {
 public:
  explicit ScopedCrossReferenceWriter(ICrossReferenceWriter* writer);
  ~ScopedCrossReferenceWriter();
  ScopedCrossReferenceWriter(const ScopedCrossReferenceWriter&) = delete;
  ScopedCrossReferenceWriter& operator=(const ScopedCrossReferenceWriter&) = delete;

 private:
  ICrossReferenceWriter* m_previous;
};

// While the document writer runs on this thread, a reference to an object
// is written as the writer forms it: the object's key (zqID, else ID), with
// the referred collection's element name and a colon in front when another
// object the reference could name has the same key. `query` is the kind the
// referring property accepts (0 when unknown).
class IReferenceTextWriter {
 public:
  virtual ~IReferenceTextWriter() = default;
  virtual void AppendReference(IRuntimeObject& object, int32_t query, TextBuffer& packedOut) = 0;
  // What joins the references of a list: the document text writes a comma
  // and a blank (its readers take a comma alone too).
  virtual const char* ReferenceListSeparator() const { return ","; }
};
IReferenceTextWriter* GetReferenceTextWriter();
class ScopedReferenceTextWriter {
 public:
  explicit ScopedReferenceTextWriter(IReferenceTextWriter* writer);
  ~ScopedReferenceTextWriter();
  ScopedReferenceTextWriter(const ScopedReferenceTextWriter&) = delete;
  ScopedReferenceTextWriter& operator=(const ScopedReferenceTextWriter&) = delete;

 private:
  IReferenceTextWriter* m_previous;
};

// ---------------------------------------------------------------------------
// Colours

// The colour kinds fill these (text and parser of colour values); until
// then a colour reads and writes as "#RRGGBB" or a decimal number.
struct ColorTextHooks {
  void (*appendText)(TextBuffer& packedBuffer, uint32_t colour) = nullptr;
  // 0 done, 13 not a colour.
  uint32_t (*parseText)(const char* packed, uint32_t& colour) = nullptr;
};
ColorTextHooks SetColorTextHooks(ColorTextHooks hooks);
void AppendColorText(TextBuffer& packedBuffer, uint32_t colour);
uint32_t ParseColorText(const char* packed, uint32_t& colour);

// ---------------------------------------------------------------------------
// Report links and the script host

// The report link of an object as text (the report generator fills it); an
// empty buffer when none.
using ReportLinkFunc = void (*)(IRuntimeObject* object, TextBuffer& packedOut);
ReportLinkFunc SetReportLinkFunc(ReportLinkFunc func);
void GetReportLinkText(IRuntimeObject* object, TextBuffer& packedOut);

// Told about a property id a script asked that no class answers, with the
// collection and property names, while a report script runs.
using ObsoleteTagFunc = void (*)(const char* collectionName, const char* propertyName);
ObsoleteTagFunc SetObsoleteTagFunc(ObsoleteTagFunc func);
void ReportObsoleteTag(const char* collectionName, const char* propertyName);

// ---------------------------------------------------------------------------
// Property sheets

// The controls build and run the property sheet of an object: the pages
// the object adds (AddPropertyPages, the first-page flag when flags is 0),
// the page named by the low 16 bits first, modally under the parent window.
// With a parent window the host also opens and closes the undo record
// (a new one named after the sheet, or with flag 0x40000000 the record
// handed in through inOut). Returns 1 OK, 2 Cancel, 0 when the object added
// no pages.
class IPropertySheetHost {
 public:
  virtual ~IPropertySheetHost() = default;
  virtual int RunSheet(CZarqObject& object, uint32_t flags, void* parentWindow, void* inOut) = 0;
};
inline constexpr int kSheetOk = 1;
inline constexpr int kSheetCancel = 2;
IPropertySheetHost* GetPropertySheetHost();
IPropertySheetHost* SetPropertySheetHost(IPropertySheetHost* host);
// The result when no host is installed: no sheet is available.
inline constexpr int kNoPropertySheet = -1;

// The pages of each kind's sheet: the controls install the factory that
// answers, for a kind code, the function adding that kind's pages to a
// sheet (null: the kind has no pages). The function returns the number of
// pages it added.
using PropertyPagesFunc = int (*)(void* sheet, CZarqObject& object, bool firstPage);
using PropertyPageFactory = PropertyPagesFunc (*)(int32_t typeCode);
PropertyPageFactory GetPropertyPageFactory();
PropertyPageFactory SetPropertyPageFactory(PropertyPageFactory factory);
