#pragma once
// The privacy filter: what is removed from the clone of a document before a
// report is generated from it, by the bits of the "Privacy" word of the
// report settings. It works on the clone only; the document itself is never
// touched.

#include <cstdint>
#include <string>

class CGlobal;
class LogControl;

// The bits of the "Privacy" word (the check boxes of the Privacy page).
enum : uint32_t {
  kPrivacyNoDocumentCopy = 0x10000,           // "chkNoFileZql": no document copy in the report
  kPrivacyNoXmlCopy = 0x20000,                // "chkNoFileXml": no XML copy
  kPrivacyNoGedcomCopy = 0x40000,             // "chkNoFileGed": no GEDCOM copy
  kPrivacyKeepStrayObjects = 0x100000,        // "chkRemoveStrayObjects", cleared when ticked
  kPrivacyForced = 0x800000,                  // set with kPrivacyRemoveLiving when a web destination forced the filter on
  kPrivacyRemoveEmotional = 0x1000000,        // "chkRemoveAllEmotionalRelationships"
  kPrivacyRemoveContacts = 0x2000000,         // "chkRemoveAllContacts"
  kPrivacyRemoveLiving = 0x10000000,          // "chkRemoveAllLivingIndividuals": strip living individuals
  kPrivacyRemoveNames = 0x20000000,           // "chkKeepNames", cleared when ticked: also clear their names
  kPrivacyKeepYearAndMonth = 0x40000000,      // "chkKeepYearAndMonth": keep the year and month of birth
  kPrivacyKeepFullBirthDate = 0x80000000,     // "chkKeepFullDate": keep the full date of birth
  // Neither birth bit: "chkRemoveAllDateOfBirths", the date of birth goes.
  kPrivacyBirthDateMask = kPrivacyKeepYearAndMonth | kPrivacyKeepFullBirthDate,
  // What a web destination forces on (when the word lacks any of it).
  kPrivacyForcedBits = kPrivacyForced | kPrivacyRemoveLiving,
};

struct PrivacyFilterResult {
  int32_t individuals = 0;       // individuals counted (only with kPrivacyRemoveLiving)
  int32_t stripped = 0;          // living individuals stripped
  int32_t familiesStripped = 0;  // families of a living partner stripped of their events
  int32_t percentage = 0;        // stripped * 100 / individuals, rounded down
  int32_t emotionalRemoved = 0;  // emotional relationships removed
  int32_t contactsRemoved = 0;   // contacts removed
  // The warning written to the log (empty when nobody was stripped).
  std::u16string warning;
};

// The warning for `stripped` living individuals out of `individuals`.
std::u16string PrivacyWarningText(int32_t stripped, int32_t percentage);

// Applies the filter to the clone: living individuals (those not recorded as
// deceased) are stripped with kPrivacyRemoveLiving: their names cleared with
// kPrivacyRemoveNames, their date of birth kept whole, cut to year and month,
// or removed by the birth bits, and every other text, list, record and
// picture of theirs cleared, and the families where one of them is a
// partner lose their events (marriage, divorce, the file's own family
// events, with dates and places) and notes; emotional relationships and contacts are
// removed with their bits. When anybody was stripped the warning goes to the
// log (kind 4). The extra-file and stray-object bits are the report run's
// and the sheet's; they change nothing here.
PrivacyFilterResult ApplyPrivacyFilter(CGlobal& clone, uint32_t privacy, LogControl* log);
