// Parses any bytes as the document's own text; whatever parses is written,
// and the written text must parse again and, once written a second time,
// come out the same (a text of the writer is a fixed point of parse and
// write). The queries, copies and walks run over every tree on the way.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/services/ErrorInfo.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/xml/XmlDocument.h"
#include "foundation/xml/XmlWriter.h"

namespace {

void Written(const XmlDocument& doc, TextBuffer& out) {
  out.Clear();
  doc.WriteTo(out, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (size_t{1} << 20)) return 0;
  const uint32_t flags = size ? ((data[0] & 1) ? kXmlKeepComments : 0) | ((data[0] & 2) ? kXmlKeepWhiteSpace : 0) : 0;
  XmlDocument doc;
  doc.SetFlags(flags);
  doc.SetTextCopy(data, static_cast<int32_t>(size));
  ErrorInfo errors;
  const uint32_t result = doc.Parse(errors);
  errors.GetMessage();
  if (result != 0 && result != kXmlWarnTruncated) return 0;

  TextBuffer first;
  Written(doc, first);
  XmlDocument again;
  again.SetFlags(flags);
  again.SetTextCopy(first);
  ErrorInfo againErrors;
  if (again.Parse(againErrors) != 0) abort();
  if (!(flags & kXmlKeepWhiteSpace)) {
    // The writer's line breaks and tabs are white space the parser drops
    // unless asked to keep it.
    TextBuffer second;
    Written(again, second);
    TextBuffer third;
    XmlDocument once_more;
    once_more.SetFlags(flags);
    once_more.SetTextCopy(second);
    ErrorInfo moreErrors;
    if (once_more.Parse(moreErrors) != 0) abort();
    Written(once_more, third);
    if (!second.Equals(third)) abort();
  }

  XmlDocument copy;
  copy.CopyFrom(doc);
  if (copy.Root()->CountChanges(doc.Root(), "ID") < 0) abort();
  copy.Root()->FindPath("a.b.c");
  copy.Root()->GetPathInteger("Version");
  copy.Root()->Sort();
  copy.Root()->MoveIdAttributesFirst();
  XmlDocument marks;
  marks.MakeDeletionMark(marks.Root(), copy.Root());
  TextBuffer modified;
  XmlWriter::WriteNode(copy.Root(), modified, kXmlWriteModifiedOnly | kXmlWriteFormatted);
  if (XmlNode* child = copy.Root()->firstChild) {
    copy.AppendCopy(copy.Root(), child);
    child->ReplaceWithCopy(copy.Root());
    child->Remove();
  }
  copy.Root()->ClearModified();
  copy.FreeSubtree(copy.Root());
  if (!copy.Pool().CheckConsistency()) abort();
  return 0;
}
