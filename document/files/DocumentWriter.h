#pragma once
// The document writer: a whole family-tree data object as the document XML
// ("Data.xml" of the package, the text scripts take, the XML export). Every
// element name comes from the catalogue: a collection's element name for an
// object, the parts of a dotted property name for the nested elements, the
// attribute bit of a definition for the properties written as attributes.
// The loader reads back everything written here.
//
// Only one writer runs on a thread at a time; while it runs, references
// written by property getters take the writer's form (IReferenceTextWriter).

#include <cstddef>
#include <cstdint>

#include "foundation/text/TextBuffer.h"

class BlockDeflateStream;
class CGlobal;
class XmlSink;

// The mode word of a write: the low 16 bits the output code page (0 UTF-8).
inline constexpr uint32_t kWriteCodePageMask = 0xFFFF;
inline constexpr uint32_t kWriteByteOrderMark = 0x10000;
inline constexpr uint32_t kWriteGedcom = 0x40000;
// A GEDCOM export for other programs: without the program's own data (the
// diagram, the document's settings, the annex that carries them back).
inline constexpr uint32_t kWriteGedcomForOtherPrograms = 0x80000;
inline constexpr uint32_t kWriteNoHeader = 0x400000;
// Every persistent property of every object is asked, also those the
// object marks as empty (MarkUnstoredProperties): the same text, slower;
// what the quick way is checked against.
inline constexpr uint32_t kWriteAskEveryProperty = 0x1000000;

// The control characters the document text cannot hold (all below 32 but
// tab, line feed and carriage return): the writer writes U+FFFD for them,
// and the loader takes keys as the writer will write them.
constexpr bool IsControlWrittenAsReplacement(uint32_t c) noexcept {
  return c < 0x20 && c != '\t' && c != '\n' && c != '\r';
}

// Results of a write.
inline constexpr uint32_t kWriteOk = 0;
inline constexpr uint32_t kWriteAlphabetMissing = 10001;
inline constexpr uint32_t kWriteCharactersLost = 10002;

// The version text the Software block carries; the loader compares the
// major and minor numbers of what it reads with it.
inline constexpr char kDocumentVersionText[] = "3.0.0.7";

// The text replaces `out`'s content (UTF-8 for code page 0 or 65001, not
// counting a terminator). The writer fails only by the exceptions below. A stream given is
// offered the UTF-8 text after each object, so that a save deflates it
// while it is written (the package is then finished from it).
uint32_t WriteDocument(CGlobal& global, TextBuffer& out, uint32_t mode, BlockDeflateStream* stream = nullptr);

// The UTF-8 text of code page 0 (the mode's code page and byte-order mark
// are ignored) passed on to `sink` in pieces of about a megabyte while it
// is written, then the sink's finish: the bytes WriteDocument gives, never
// held whole. A sink's error stops the writing: 223 (FileTooLarge) is
// thrown as std::length_error, any other as std::bad_alloc, beside the
// writer's own exceptions.
uint32_t WriteDocumentTo(CGlobal& global, XmlSink& sink, uint32_t mode);

// Installs the writer behind CGlobal::WriteXml.
void InstallDocumentWriter();

// For tests: the most bytes a document text may take, counted over all the
// pieces of a text passed on (0: only the text buffer's own limit). A write that needs more throws std::bad_alloc, as one
// that outgrows memory does; one that outgrows the text buffer (2 GiB)
// throws std::length_error.
void SetDocumentTextLimitForTests(size_t bytes);
