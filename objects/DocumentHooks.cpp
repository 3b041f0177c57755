#include "objects/DocumentHooks.h"

#include "document/Global.h"
#include "foundation/storage/FileUtils.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/text/Unicode.h"
#include "objects/Family.h"
#include "objects/Individual.h"
#include "objects/PersonFamilies.h"
#include "objects/Union.h"

namespace {

// The record joins the document's lists, which own it from now on; the
// family only refers to it.
bool TakeUnionRecord(CGlobal* owner, CUnion* record) {
  if (!owner || !record) return false;
  owner->AddToLists(record);
  return true;
}

}  // namespace

std::string ResolveAgainstDocumentFolder(CGlobal* owner, const std::string& target) {
  if (!owner || owner->GetBaseFolder().empty() || target.empty() || !IsRelativePath(target.c_str())) return target;
  TextBuffer out;
  const std::u16string base = Utf8ToU16(owner->GetBaseFolder());
  const std::u16string path = Utf8ToU16(target);
  if (ResolveRelativePath(base.c_str(), path.c_str(), out) != 1) return target;
  return U16ToUtf8(GetWide(out));
}

void InstallKindDocumentHooks() {
  IndividualDocumentHooks hooks = SetIndividualDocumentHooks({});
  hooks.resolvePath = &ResolveAgainstDocumentFolder;
  SetIndividualDocumentHooks(hooks);
  SetUnionRecordSink(&TakeUnionRecord);
  InstallFamilyTreeSeams();
}
