#pragma once
// The GEDCOM 5.5.1 export (lineage-linked form): the document writer's walk
// over the catalogue, with the records and their lines renamed to GEDCOM
// tags through the same pair tables the GEDCOM reader uses the other way.
//
// What GEDCOM defines is written in its standard form: people and families
// with their events (one line per event, its details below it; baptism,
// burial and cremation as events of their own; a death without details as
// "DEAT Y"), names with their parts and further names, places by their
// names, citations as "SOUR @S1@" lines with their page, text and quality,
// notes. Everything else is the program's own and is written under
// extension tags ("_POSITION") in one annex record at the end ("0 _ZARQUEL":
// "1 _OF @I1@" holds the record I1's own lines, and the program's own
// records stand one a line, "1 _PEDIGREELINK @X1@"), so that other programs
// meet it once; the importer puts it back in place and reads every value
// back. Custom tags of the document (most often lines of the file it was
// imported from) stay in their records under their own names.
//
// What the output promises, whatever the document holds:
// - every line ends with CR LF and stands one level below the line it
//   continues (a level never grows by more than one);
// - a value never carries more than kGedcomValueLimit characters on one
//   line: longer pieces go on "CONC" lines, line breaks (CR, LF, CR LF,
//   LF CR) on "CONT" lines, and a surrogate pair or a doubled "@" is never
//   cut;
// - "@" inside a value is doubled, so no value reads as a cross-reference;
// - every record of a kind with IDs carries one, unique in the file (ASCII
//   letters compared case-blind), and every link line names one: an object
//   without an ID, or whose ID an earlier record has, gets an export-only ID
//   for this file (the document is not changed);
// - the text ends with "0 TRLR".
// The program's own records (the document settings, pages, custom tags...)
// are written too, in the annex, so that the program's own importer gets
// them back; files of the earlier form (plain tags, citations as lists,
// records of their own at level 0) still load.
//
// With kWriteGedcomForOtherPrograms in the mode the annex is left out, and
// with it every line that names a record of it (a place's "_XREF"): the
// file is GEDCOM and the custom lines of the file the tree came from, which
// other programs read quickly and whole. A person drawn several times is
// one record, with the family links of all the drawings. Read back by the
// program, it gives the people, families, events, places, sources and
// notes, but not the diagram.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/containers/PtrArray.h"
#include "foundation/text/TextBuffer.h"

class CGlobal;
class XmlSink;

// The code page that selects ANSEL: the text is built for Windows-1252 and
// converted at the end.
inline constexpr uint32_t kCodePageAnsel = 1;
// The most characters of a value on one line.
inline constexpr int32_t kGedcomValueLimit = 70;

// Between a GEDCOM tag and the count of its line when the tag stands several
// times under one line ("EVEN__2", a person's second EVEN): the custom tag
// the importer keeps each further line in. The export writes the tag before
// the mark.
inline constexpr char kRepeatedLineMark[] = "__";

// The custom tag of the document that keeps the place form of an imported
// file's header ("1 PLAC" "2 FORM City, County, State, Country"): the export
// writes it back in its own header.
inline constexpr char kGedcomPlaceFormTag[] = "GedcomHeader.PlaceForm";

// The custom tag of the document that keeps the records of an imported file
// of kinds the tree has no objects of ("0 @R1@ TITL" with its lines, "0
// SUBN"), as the file wrote them, one line after the other: the export
// writes them back as records, and values that point at them ("1 TITL
// @R1@") as cross-references.
inline constexpr char kGedcomRecordsTag[] = "GedcomRecords";

// The number of records a document keeps by kGedcomRecordsTag, and their
// kinds as the file named them, each once, in the order met ("SUBM, NOTE").
int32_t CountKeptGedcomRecords(CGlobal& global, std::string* kinds = nullptr);

// A kept record's cross-reference that a merge gave a new name ("@N1@" to
// "@N3@"), each as the records write it.
struct KeptRecordRename {
  std::string from, to;
};

// Takes the records `source` keeps by kGedcomRecordsTag over into
// `target`'s, after target's own, as the import of a file into an open
// document does right after the merge of its objects (`incoming`, listed
// before the merge; those the target does not hold now are left alone),
// inside the same undo transaction. A cross-reference of
// source's that target already answers to (one of its kept records or an
// object's ID, compared as readers compare them: ASCII letters case-blind)
// gets a new name no record holds, and every value that names it (in
// source's kept records and in the incoming objects) names the new one, so
// that no pointer finds the other document's record. The target's data
// object (whose image holds its tag definitions) is imaged afresh and told
// to its history before it changes, so that an undo of the step takes the
// records (and the tag that keeps them) away again. Source's records are gone from it afterwards.
// Returns the renames, in the order of source's records.
std::vector<KeptRecordRename> MergeKeptGedcomRecords(CGlobal& target, CGlobal& source, const PtrArray& incoming);

// The mode word is that of WriteDocument (low 16 bits the code page, 0 UTF-8;
// kWriteByteOrderMark; kWriteGedcomForOtherPrograms); `ansel` asks for ANSEL whatever the code page says.
// Returns kWriteOk, kWriteAlphabetMissing (the ANSI code page was used) or
// kWriteCharactersLost (characters became "?"); the text is in `out` in every
// case.
uint32_t WriteGedcom(CGlobal& global, TextBuffer& out, uint32_t mode, bool ansel = false);
// The same bytes passed on to `sink` in pieces (about a megabyte each, whole
// lines) while they are written, so that the whole text is never held; then
// the sink's finish. A sink's error stops the writing and is returned.
uint32_t WriteGedcomTo(CGlobal& global, XmlSink& sink, uint32_t mode, bool ansel = false);

// The charset name of the "1 CHAR" line: "ANSEL" for code page 1, "ANSI" for
// 1252, else the code page's name ("UTF-8").
std::string GedcomCharsetName(uint32_t codePage);
