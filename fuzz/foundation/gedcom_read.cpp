// Reads any bytes as GEDCOM lines; the tree must write as XML that parses
// again.

#include <cstdint>
#include <cstdlib>

#include "foundation/services/ErrorInfo.h"
#include "foundation/services/MessageLog.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/xml/XmlDocument.h"
#include "foundation/xml/XmlWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (size_t{1} << 20)) return 0;
  // The first byte picks the flags yet stays part of the text: '0' (0x30) sets neither, '1' (0x31)
  // the first, '3' (0x33) both.
  const uint32_t flags = size ? ((data[0] & 1) ? kGedcomStripTrailingWhiteSpace : 0) |
                                    ((data[0] & 2) ? kGedcomStripOneTrailingBlank : 0)
                              : 0;
  XmlDocument doc;
  LogControl log;
  doc.SetTextCopy(data, static_cast<int32_t>(size));
  if (doc.ReadGedcom(&log, flags) < 0) abort();

  TextBuffer out;
  doc.WriteTo(out, 0);
  XmlDocument again;
  again.TakeText(out);
  ErrorInfo errors;
  // Stricter than a plain error test: a warning such as kXmlWarnTruncated also aborts.
  if (again.Parse(errors) != 0) abort();

  XmlDocument copy;
  copy.CopyFrom(doc);
  copy.Root()->Sort();
  // Nothing is compared here; the copy's destructor then runs on a tree whose root was already
  // freed.
  copy.FreeSubtree(copy.Root());
  return 0;
}
