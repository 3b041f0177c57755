/*
 * Holds the behaviour of picture records: how a stored path becomes a full one, how facts of the
 * file are shown and kept, and how pictures are saved and named for a package. The path leads
 * through the document host to a shared record in the document's picture cache, and that pointer
 * is held until the path changes. What the cache learns reaches the document's own text only
 * through RefreshFileInfo, which compares the record's change count with the stamp kept in the
 * picture. Property access and serialization work on the same text items, so a picture still shows
 * its stored facts when no cache record exists. AssignPackageNames and SerializePictureList handle
 * whole lists of pictures.
 */
#include "objects/pictures/PictureRecord.h"

#include <atomic>
#include <cstdio>
#include <unordered_set>

#include "foundation/services/MD5.h"
#include "foundation/services/OnlineServices.h"
#include "foundation/storage/FileUtils.h"
#include "foundation/storage/ObjectStream.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"
#include "objects/records/RecordFields.h"

namespace {

// May be null: the document folder is then empty and no picture gets a cache record. Users load it
// once into a local and test that, so a swap in between cannot turn a tested pointer into null.
// The pointer does not keep the host alive.
std::atomic<IPictureDocumentHost*> g_host{nullptr};

std::u16string ItemWide(const TextBuffer& list, int32_t n) {
  std::u16string out;
  AppendPackedToWide(out, GetItem(list, n));
  return out;
}

void SetHeldWide(PropertyValue& value, const std::u16string& text) {
  TextBuffer packed;
  SetPackedFromWide(packed, text.c_str());
  value.SetPooledText(GetPacked(packed));
}

void SetHeldAscii(PropertyValue& value, const std::string& text) { value.SetPooledText(std::string_view(text)); }

}  // namespace

// Returns the host that was installed before, so a caller can put it back.
IPictureDocumentHost* SetPictureDocumentHost(IPictureDocumentHost* host) { return g_host.exchange(host); }

// ---------------------------------------------------------------------------

IRuntimeObject* CPictureBase::QueryKind(int32_t kind) {
  // AssignPackageNames casts this answer down to CPictureBase, so only classes derived from it may
  // answer to this kind.
  if (kind == kKindPictureRecord) return this;
  return CDataRecord::QueryKind(kind);
}

std::u16string CPictureBase::GetDocumentFolder() const {
  IPictureDocumentHost* host = g_host.load();
  return host ? host->GetDocumentFolder(GetOwnerDocument()) : std::u16string();
}

// Also true when no host is installed, since the folder is then empty as well.
bool CPictureBase::HasNoDocumentFolder() const { return GetDocumentFolder().empty(); }

std::u16string CPictureBase::GetStoredPath() const { return ItemWide(m_paths, kPathStored); }
std::u16string CPictureBase::GetName() const { return ItemWide(m_paths, kPathName); }

namespace {

// "C:\..." or "\\server\...": a path written on another system.
bool IsForeignAbsolutePath(const std::u16string& path) {
  // A separator must follow the colon: "C:\a.jpg" and "C:/a.jpg" count, "C:a.jpg" does not.
  const bool drive = path.size() >= 3 && ((path[0] >= u'A' && path[0] <= u'Z') || (path[0] >= u'a' && path[0] <= u'z')) &&
                     path[1] == u':' && (path[2] == u'\\' || path[2] == u'/');
  const bool unc = path.size() >= 2 && path[0] == u'\\' && path[1] == u'\\';
  return drive || unc;
}

}  // namespace

// Works the path out anew at each call and falls back to the stored text whenever it cannot be
// resolved, so the result is empty only for a picture without a path. A caller must not take a
// non-empty result as proof that the file exists.
std::u16string CPictureBase::GetFullPath() const {
  const std::u16string stored = GetStoredPath();
  if (stored.empty() || IsUrlW(stored.c_str())) return stored;
  const std::u16string folder = GetDocumentFolder();
  // Tested before the relative case, so a drive or server path is never joined to the document
  // folder.
  if (IsForeignAbsolutePath(stored)) {
    // A document from another system: the file is looked for by the tail of
    // its path beside the document; the stored path stays as it was.
    std::string native;
    if (!folder.empty() && LocateStoredPath(stored.c_str(), folder.c_str(), native)) return Utf8ToU16(native);
    return stored;
  }
  if (!IsRelativePathW(stored.c_str())) return stored;
  if (folder.empty()) return stored;
  TextBuffer out;
  if (ResolveRelativePath(folder.c_str(), stored.c_str(), out) == 1 && !out.IsEmpty()) return out.GetWideChars();
  return stored;
}

bool CPictureBase::IsBlank() const { return IsItemEmpty(m_paths, kPathStored) && IsItemEmpty(m_paths, kPathName); }

// Null clears the path. The held cache record belongs to the old path, so it is dropped after the
// change; GetCacheRecord would otherwise go on returning it.
void CPictureBase::SetPath(const char16_t* path) {
  SetItemWide(m_paths, kPathStored, path ? path : u"");
  DropCacheRecord();
}

// Rewrites the stored path between its full and its relative form. Without a path or a document
// folder there is nothing to convert, and the flag stays as it was too.
void CPictureBase::SetPreserveFullPath(bool preserve) {
  const std::u16string folder = GetDocumentFolder();
  if (IsItemEmpty(m_paths, kPathStored) || folder.empty()) return;
  // Taken before the stored item is overwritten, because GetFullPath starts from that item.
  const std::u16string full = GetFullPath();
  if (preserve) {
    m_flags |= kPreserveFullPath;
    SetItemWide(m_paths, kPathStored, full.c_str());
  } else {
    m_flags &= ~kPreserveFullPath;
    TextBuffer relative;
    // For a URL, or when no relative path can be made, the stored path is left as it is although
    // the flag is already cleared.
    if (!IsUrlW(full.c_str()) && MakeRelativePath(folder.c_str(), full.c_str(), relative) == 1) {
      SetItemWide(m_paths, kPathStored, relative.GetWideChars());
    }
  }
  DropCacheRecord();
}

// The path is stored first because SetPreserveFullPath converts whatever is stored at that moment.
// The name is filled from the file title only when it is empty, so a name already given survives a
// change of file.
void CPictureBase::SetFile(const char16_t* path, bool preserve) {
  SetPath(path);
  SetPreserveFullPath(preserve);
  if (IsItemEmpty(m_paths, kPathName) && path && *path) {
    TextBuffer title;
    SetItemWide(m_paths, kPathName, GetFileTitleFromPath(path, title));
  }
}

void CPictureBase::TakeChosenFile(const char16_t* path) {
  if (!path || !*path) return;
  // The timestamp describes the old file, so it goes when another one is chosen; choosing the same
  // file again keeps it. The comparison has to come before SetFile, which replaces the path it
  // looks at.
  if (GetFullPath() != path) ClearItem(m_fileInfo, kInfoTimestamp);
  SetFile(path, (m_flags & kPreserveFullPath) != 0);
}

// Finds the shared record on first use and then returns the held pointer without looking at the
// path again, which is why each change of the stored path here is followed by DropCacheRecord. The
// record is owned by the cache and freed with it. Null means no host, no cache or no path.
CPictureFileInfo* CPictureBase::GetCacheRecord() {
  if (m_cacheRecord) return m_cacheRecord;
  IPictureDocumentHost* host = g_host.load();
  CPictureCache* cache = host ? host->GetPictureCache(GetOwnerDocument()) : nullptr;
  if (!cache) return nullptr;
  const std::u16string full = GetFullPath();
  if (full.empty()) return nullptr;
  m_cacheRecord = cache->GetInfo(full.c_str());
  // A new record's change count starts at 0, so a stamp of 0 reports nothing new until the count
  // has moved.
  m_cacheStamp = 0;
  return m_cacheRecord;
}

// Gives only a thumbnail that is already there; it starts no read, so null can simply mean not
// loaded yet.
SharedImage CPictureBase::GetImage() {
  CPictureFileInfo* record = GetCacheRecord();
  CImageCacheEntry* thumbnail = record ? record->GetThumbnail() : nullptr;
  return thumbnail ? thumbnail->GetBitmap() : nullptr;
}

// A trial run of RefreshFileInfo: the stored facts and the stamp are put back afterwards.
// Restoring the stamp matters, as a later RefreshFileInfo would otherwise take the change for one
// already handled and skip it.
bool CPictureBase::HasNewFileInfo() {
  TextBuffer kept;
  kept.CopyFrom(m_fileInfo);
  const uint32_t stamp = m_cacheStamp;
  const bool changed = RefreshFileInfo();
  m_fileInfo.CopyFrom(kept);
  m_cacheStamp = stamp;
  return changed;
}

// Stops at the first picture with news and leaves the stored facts of the pictures as they were;
// CommitPictureFacts is the call that keeps the new ones. Null items and objects of other kinds
// are passed over.
bool HasUpdatedPictureFacts(const PtrArray& pictures) {
  for (void* item : pictures) {
    auto* picture = dynamic_cast<CPictureBase*>(static_cast<IRuntimeObject*>(item));
    if (picture && picture->HasNewFileInfo()) return true;
  }
  return false;
}

// Goes through the whole list without stopping early, since each refresh is what writes the facts
// into its picture. The result counts pictures whose text really changed.
size_t CommitPictureFacts(const PtrArray& pictures) {
  size_t changed = 0;
  for (void* item : pictures) {
    auto* picture = dynamic_cast<CPictureBase*>(static_cast<IRuntimeObject*>(item));
    if (picture && picture->RefreshFileInfo()) ++changed;
  }
  return changed;
}

// Copies the record's facts into the document's text items, at most once per change count. True
// means that the text differs from before, so a new read that finds the same facts gives false
// although the stamp moves on.
bool CPictureBase::RefreshFileInfo() {
  CPictureFileInfo* record = GetCacheRecord();
  if (!record || record->GetChangeCount() == m_cacheStamp) return false;
  m_cacheStamp = record->GetChangeCount();
  TextBuffer before;
  before.CopyFrom(m_fileInfo);
  const PictureFileFacts& facts = record->GetFacts();
  if (!record->IsReadOk()) {
    // After a failed read only a known size is taken over; the dimensions, depth and digest stored
    // earlier stay, so a file that is missing for now does not wipe them.
    if (facts.fileSize != 0) SetItemUtf8(m_fileInfo, kInfoSize, std::to_string(facts.fileSize).c_str());
  } else {
    std::string text;
    record->GetDimensionsText(text, 0x100000);
    SetItemUtf8(m_fileInfo, kInfoDimension, text.c_str());
    SetItemUtf8(m_fileInfo, kInfoSize, std::to_string(facts.fileSize).c_str());
    record->GetMegapixelsText(text);
    SetItemUtf8(m_fileInfo, kInfoMegapixels, text.c_str());
    SetItemUtf8(m_fileInfo, kInfoBitsPerPixel, std::to_string(facts.bitsPerPixel).c_str());
    SetItemUtf8(m_fileInfo, kInfoDpi, std::to_string(facts.resolution & kResolutionValueMask).c_str());
    // Without a digest in the record the stored MD5 stays. The buffer holds 32 hex digits and the
    // closing null.
    if (const uint8_t* md5 = record->GetMd5()) {
      char hex[33];
      Md5ToHexLower(hex, md5);
      SetItemUtf8(m_fileInfo, kInfoMd5, hex);
    }
  }
  return !before.Equals(m_fileInfo);
}

// Tries the cheapest source first: the dimensions the record knows, then the stored text, and only
// then a read of the file. False leaves out untouched.
bool CPictureBase::GetFittedSize(SIZE& out, int32_t maxWidth, int32_t maxHeight) {
  int32_t w = 0, h = 0;
  CPictureFileInfo* record = GetCacheRecord();
  if (!(record && record->GetDimensions(w, h))) {
    // The stored dimension comes from the document: only a sane one counts.
    const std::string text = PackedTextToNarrow(GetItem(m_fileInfo, kInfoDimension));
    if (std::sscanf(text.c_str(), "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0) {
      // A failed scan can leave half a result: "640x" sets w to 640 and h stays 0. Both are
      // cleared before the file is asked.
      w = h = 0;
      if (!(record && record->GetDimensionsReading(w, h))) return false;
    }
  }
  if (w <= 0 || h <= 0) return false;
  out = SIZE{w, h};
  // Only shrinks: a 300 x 200 picture in a limit of 400 x 400 keeps its size. A limit of zero or
  // less in either direction means no limit at all.
  if (maxWidth > 0 && maxHeight > 0 && (w > maxWidth || h > maxHeight)) {
    out = FitSizeKeepAspect(maxWidth, maxHeight, w, h);
  }
  return true;
}

// A size of 0 in the record stands for not known and falls back to the stored text; when that is
// empty too, the result is 0.
uint64_t CPictureBase::GetFileSize() {
  CPictureFileInfo* record = GetCacheRecord();
  if (record && record->GetFacts().fileSize != 0) return record->GetFacts().fileSize;
  const std::string text = PackedTextToNarrow(GetItem(m_fileInfo, kInfoSize));
  return std::strtoull(text.c_str(), nullptr, 10);
}

// Puts a space before the digest and appends nothing, not even the space, when neither the record
// nor the document has one.
void CPictureBase::AppendMd5(std::string& out) {
  CPictureFileInfo* record = GetCacheRecord();
  std::string hex;
  if (record && record->GetMd5()) {
    char text[33];
    Md5ToHexLower(text, record->GetMd5());
    hex = text;
  } else {
    hex = PackedTextToNarrow(GetItem(m_fileInfo, kInfoMd5));
  }
  if (hex.empty()) return;
  out += ' ';
  out += hex;
}

int32_t CPictureBase::CountDataLevel() const { return CountNonEmptyItems(m_paths); }

// The facts of the file: the stored text, or, when it is empty and the
// storage form is not asked for, the cache record's.
uint32_t CPictureBase::GetCacheFact(int32_t id, PropertyValue& value, uint32_t flags) {
  int32_t item = -1;
  switch (id) {
    case kPicturePropDimension: item = kInfoDimension; break;
    case kPicturePropFileSize:
    case kPicturePropFileSizeAlias: item = kInfoSize; break;
    case kPicturePropMegapixels: item = kInfoMegapixels; break;
    case kPicturePropBitsPerPixel: item = kInfoBitsPerPixel; break;
    case kPicturePropDpi: item = kInfoDpi; break;
    case kPicturePropFileMd5: item = kInfoMd5; break;
    default: return kPropNotHandled;
  }
  const bool storage = (flags & 0x180000) != 0;
  CPictureFileInfo* record = storage ? nullptr : GetCacheRecord();
  // Stored text wins over the cache. The storage form does not even look for a record, so what is
  // saved does not depend on reads. A record whose read failed can still supply a size, but no
  // other fact.
  if (storage || !IsItemEmpty(m_fileInfo, item) || !record ||
      (!record->IsReadOk() && !(item == kInfoSize && record->GetFacts().fileSize != 0))) {
    if (item == kInfoSize) {
      value.SetIntegerFromItem(m_fileInfo, item);
      return kPropOk;
    }
    value.SetTextItem(m_fileInfo, item);
    return kPropOk;
  }
  std::string text;
  switch (item) {
    case kInfoDimension: record->GetDimensionsText(text, 0x100000); break;
    case kInfoSize: {
      const uint64_t size = record->GetFacts().fileSize;
      // A size that fits goes out as an integer, a larger one as its digits: 3000000000 is above
      // INT32_MAX (2147483647) and becomes text.
      if (size <= INT32_MAX) {
        value.SetInteger(static_cast<int32_t>(size));
        return kPropOk;
      }
      text = std::to_string(size);
      break;
    }
    case kInfoMegapixels: record->GetMegapixelsText(text); break;
    case kInfoBitsPerPixel: value.SetInteger(record->GetFacts().bitsPerPixel); return kPropOk;
    case kInfoDpi: value.SetInteger(record->GetFacts().resolution & kResolutionValueMask); return kPropOk;
    case kInfoMd5:
      // The record can be read successfully and still have no digest; the answer is then the
      // stored item, which is empty at this point.
      if (const uint8_t* md5 = record->GetMd5()) {
        value.SetGuid(md5);
        return kPropOk;
      }
      value.SetTextItem(m_fileInfo, item);
      return kPropOk;
  }
  SetHeldAscii(value, text);
  return kPropOk;
}

uint32_t CPictureBase::GetProperty(int32_t id, PropertyValue& value, uint32_t flags) {
  switch (id) {
    case kPropName:
    case kPicturePropName: return GetItemProperty(m_paths, kPathName, value);
    case kPropRecordText:
    case kPicturePropPath: SetHeldWide(value, GetFullPath()); return kPropOk;
    case kPicturePropRelative: return GetItemProperty(m_paths, kPathStored, value);
    case kPicturePropPreserve: SetHeldAscii(value, (m_flags & kPreserveFullPath) ? "Y" : "N"); return kPropOk;
    case kPicturePropFileUnique:
    case kPicturePropReport: {
      CPictureFileInfo* record = GetCacheRecord();
      // Without a cache record the value is left as the caller passed it, and the property still
      // counts as handled.
      if (!record) return kPropOk;
      std::u16string name = record->GetPackageName();
      if ((flags & 0x180000) && !name.empty()) name.erase(0, 1);
      if (id == kPicturePropFileUnique) name = GetFileNameFromPath(name.c_str());
      SetHeldWide(value, name);
      return kPropOk;
    }
    case kPicturePropComment:
    case kPicturePropDescription: return GetItemProperty(m_paths, kPathDescription, value);
    case kPicturePropFileSizeKB: {
      // Rounds up, so 1 byte and 1024 bytes both give 1 and 1025 bytes give 2. The cast is guarded
      // by a cap at INT32_MAX.
      const uint64_t kb = (GetFileSize() + 1023) / 1024;
      value.SetInteger(kb > INT32_MAX ? INT32_MAX : static_cast<int32_t>(kb));
      return kPropOk;
    }
    case kPicturePropTimestamp: return GetItemProperty(m_fileInfo, kInfoTimestamp, value);
    case kPicturePropCachePath:
    case kPicturePropCachePathDownloaded:
    case kPicturePropFileUniqueAlias:
    case kPicturePropFileUniqueAlias2:
    case kPicturePropLocation:
    case kPicturePropPreserveAlias:
    case kPicturePropLastAccess: return kPropOk;
    case kPropRecordDataLevel: value.SetIntegerOrEmpty(CountDataLevel()); return kPropOk;
    case kPropIsEmptyRecord: value.SetBool(IsBlank()); return kPropOk;
    default: {
      const uint32_t r = GetCacheFact(id, value, flags);
      if (r != kPropNotHandled) return r;
      return CDataRecord::GetProperty(id, value, flags);
    }
  }
}

uint32_t CPictureBase::SetProperty(int32_t id, const PropertyValue& value, uint32_t flags) {
  switch (id) {
    case kPropName:
    case kPicturePropName: return SetItemProperty(m_paths, kPathName, value);
    // The properties from here to the size in KB are computed or unsupported for writing: a value
    // is accepted and dropped, so a caller that sets a whole row of properties meets no error.
    case kPropRecordText:
    case kPicturePropPath:
    case kPicturePropFileUnique:
    case kPicturePropReport:
    case kPicturePropCachePath:
    case kPicturePropCachePathDownloaded:
    case kPicturePropFileUniqueAlias:
    case kPicturePropFileUniqueAlias2:
    case kPicturePropLocation:
    case kPicturePropPreserveAlias:
    case kPicturePropLastAccess:
    case kPicturePropFileSizeKB: return kPropOk;
    case kPicturePropRelative: {
      // Sets the stored text exactly as given, with no conversion to full or relative form, and
      // then drops the record of the former path.
      const uint32_t r = SetItemProperty(m_paths, kPathStored, value);
      DropCacheRecord();
      return r;
    }
    case kPicturePropPreserve: {
      const bool truth = value.IsTrue();
      // An untyped value changes the flag alone and leaves the stored path untouched. Only a typed
      // one converts the path, and without a document folder it changes nothing, not even the
      // flag.
      if (!(flags & kPropFlagTyped)) {
        if (truth) m_flags |= kPreserveFullPath;
        else m_flags &= ~kPreserveFullPath;
      } else if (!HasNoDocumentFolder()) {
        SetPreserveFullPath(truth);
      }
      return kPropOk;
    }
    case kPicturePropComment:
    case kPicturePropDescription: return SetItemProperty(m_paths, kPathDescription, value);
    case kPicturePropFileSize:
    case kPicturePropFileSizeAlias: {
      if (value.IsEmpty()) {
        ClearItem(m_fileInfo, kInfoSize);
        return kPropOk;
      }
      // Sizes beyond 2 GB are kept as their digits.
      const PropertyText text = value.ToText();
      const std::string digits = PackedTextToNarrow(text.GetOrEmpty());
      char* end = nullptr;
      const unsigned long long n = std::strtoull(digits.c_str(), &end, 10);
      // A leading minus is refused because strtoull would accept it and wrap around. Trailing
      // characters are refused as well: "12 KB" stops at the space and gives kPropWrongType, with
      // the old size kept.
      if (digits.empty() || digits[0] == '-' || (end && *end)) return kPropWrongType;
      // Written back from the number, so "007" is stored as "7".
      SetItemUtf8(m_fileInfo, kInfoSize, std::to_string(n).c_str());
      return kPropOk;
    }
    case kPicturePropTimestamp: return SetItemProperty(m_fileInfo, kInfoTimestamp, value);
    case kPicturePropDimension: return SetItemProperty(m_fileInfo, kInfoDimension, value);
    case kPicturePropMegapixels: return SetItemProperty(m_fileInfo, kInfoMegapixels, value);
    case kPicturePropBitsPerPixel: return SetItemProperty(m_fileInfo, kInfoBitsPerPixel, value);
    case kPicturePropDpi: return SetItemProperty(m_fileInfo, kInfoDpi, value);
    case kPicturePropFileMd5:
      // Binary digests are turned into lower-case hex, the same form that RefreshFileInfo stores,
      // so equal digests compare equal as text.
      if (const uint8_t* guid = value.GetGuidBytes()) {
        char hex[33];
        Md5ToHexLower(hex, guid);
        SetItemUtf8(m_fileInfo, kInfoMd5, hex);
        return kPropOk;
      }
      return SetItemProperty(m_fileInfo, kInfoMd5, value);
    default: return CDataRecord::SetProperty(id, value, flags);
  }
}

void CPictureBase::Serialize(CObjectArchive& archive) {
  CDataRecord::Serialize(archive);
  // Reading and writing run through the same calls, so their order is the format. The flags move
  // in the data pass only, while the items are handed to the archive in each pass.
  if (!archive.IsOldFormat()) {
    if (archive.IsDataPass()) archive.TransferUInt32(m_flags);
    ArchiveTransferItems(archive, m_paths);
    // The facts of the file are a cache: written with the document, never
    // part of a snapshot.
    if (archive.IsFileForm()) ArchiveTransferItems(archive, m_fileInfo);
  }
  // Reading from memory can bring back a different path, and the held record may then belong to
  // another file.
  if (archive.GetMode() == kArchiveModeReadMemory) DropCacheRecord();
}

// ---------------------------------------------------------------------------

uint32_t CPicture::GetProperty(int32_t id, PropertyValue& value, uint32_t flags) {
  switch (id) {
    case kPropPrimaryPicture: value.SetObject(this); return kPropOk;
    case kPicturePropDate: GetDateItemProperty(m_dates, 0, value, false); return kPropOk;
    case kPicturePropPlace: GetRefSlotProperty(m_refs, kRefPlaces, this, id, value); return kPropOk;
    case kPicturePropSource: GetRefSlotProperty(m_refs, kRefSources, this, id, value); return kPropOk;
    case kPropRecordDataLevel: {
      // Counts the filled path items plus one each for a date and a place: a picture with a path,
      // a name and a date but no place gives 3. Sources do not count.
      const int32_t level = CountDataLevel() + (IsItemEmpty(m_dates, 0) ? 0 : 1) + (HasRefs(m_refs, kRefPlaces) ? 1 : 0);
      value.SetIntegerOrEmpty(level);
      return kPropOk;
    }
    default: return CPictureBase::GetProperty(id, value, flags);
  }
}

uint32_t CPicture::SetProperty(int32_t id, const PropertyValue& value, uint32_t flags) {
  switch (id) {
    case kPicturePropDate: return SetDateItemProperty(m_dates, 0, value, false);
    case kPicturePropPlace: return SetRefSlotProperty(m_refs, kRefPlaces, value, kTypePlace);
    case kPicturePropSource: return SetRefSlotProperty(m_refs, kRefSources, value, kTypeSourceCitation);
    default: return CPictureBase::SetProperty(id, value, flags);
  }
}

void CPicture::Serialize(CObjectArchive& archive) {
  if (archive.IsDataPass()) {
    // One word carries the document index in its low 16 bits and two flags. This works only while
    // both flag bits lie above those 16, as reading takes the whole low half as the index.
    uint32_t word = 0;
    if (archive.IsWriting()) {
      // An index that does not fit is written as 0 rather than cut off: 70000 would otherwise come
      // back as 4464, the index of something else.
      if (m_documentIndex >= 0 && m_documentIndex < 0x10000) word = static_cast<uint32_t>(m_documentIndex);
      word |= m_pictureFlags & (kPictureKeptFlag | kPicturePrimaryMark);
    }
    archive.TransferUInt32(word);
    if (archive.IsReading()) {
      m_documentIndex = static_cast<int32_t>(word & 0xFFFF);
      // Only the two stored flags are replaced; the other bits of the picture keep their present
      // values.
      m_pictureFlags = (m_pictureFlags & ~(kPictureKeptFlag | kPicturePrimaryMark)) |
                       (word & (kPictureKeptFlag | kPicturePrimaryMark));
    }
  }
  ArchiveTransferItems(archive, m_dates);
  CPictureBase::Serialize(archive);
  ArchiveTransferReferenceLists(archive, m_refs);
  // The further list is carried as it is.
  ArchiveTransferRefArray(archive, m_further);
}

// ---------------------------------------------------------------------------

namespace {

// A file name that any system and any ZIP reader takes: no separators, no
// characters Windows refuses, no control characters, no leading dots.
std::u16string ValidFileName(std::u16string_view name) {
  // Example: "..a:b?.jpg. " loses its two leading dots, gets underscores for the colon and the
  // question mark, and is trimmed at the end to "a_b_.jpg". A name with nothing left, such as
  // "...", becomes "picture".
  size_t start = 0;
  while (start < name.size() && name[start] == u'.') ++start;
  std::u16string out;
  for (size_t i = start; i < name.size(); ++i) {
    const char16_t c = name[i];
    const bool bad = c < 0x20 || c == 0x7F || c == u'/' || c == u'\\' || c == u':' || c == u'*' || c == u'?' ||
                     c == u'"' || c == u'<' || c == u'>' || c == u'|';
    out += bad ? u'_' : c;
  }
  while (!out.empty() && (out.back() == u' ' || out.back() == u'.')) out.pop_back();
  if (out.empty()) out = u"picture";
  return out;
}

// Cuts at either kind of separator, so a path from another system works too. A path that ends in a
// separator gives an empty name, which ValidFileName then fills.
std::u16string FileNamePart(const std::u16string& path) {
  const size_t cut = path.find_last_of(u"/\\");
  return cut == std::u16string::npos ? path : path.substr(cut + 1);
}

// Only the text is folded, and only A to Z, so the prefix must be passed in lower case.
bool StartsWithNoCase(const std::u16string& text, std::u16string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char16_t c = text[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

// Works in two passes because pictures can share a record: the first clears the named mark on each
// record, the second names a record at the first picture that reaches it and skips it afterwards.
// Names are unique within one call only, so pictures that go into the same package belong in the
// same list.
void AssignPackageNames(const PtrArray& pictures, uint32_t flags, const char16_t* folder) {
  char16_t prefix = u'*';
  std::u16string folderText = folder ? folder : u"pictures/";
  // A given folder that is absolute or "." marks the files as kept outside the package, with "@"
  // in place of "*".
  if (folder && (folderText == u"." || folderText[0] == u'/' || folderText[0] == u'\\' ||
                 !IsRelativePathW(folder))) {
    prefix = u'@';
  }
  std::vector<CPictureBase*> list;
  for (void* item : pictures) {
    auto* object = static_cast<IRuntimeObject*>(item);
    auto* picture = object ? static_cast<CPictureBase*>(object->QueryKind(kKindPictureRecord)) : nullptr;
    if (!picture) continue;
    list.push_back(picture);
    if (CPictureFileInfo* record = picture->GetCacheRecord()) record->ClearStateBits(kPictureNamed);
  }
  std::unordered_set<std::u16string> used;
  for (CPictureBase* picture : list) {
    CPictureFileInfo* record = picture->GetCacheRecord();
    if (!record || (record->GetState() & kPictureNamed)) continue;
    record->SetStateBits(kPictureNamed);
    record->SetPackageName(std::u16string());
    std::u16string path = picture->GetFullPath();
    const std::u16string stored = picture->GetStoredPath();
    if (StartsWithNoCase(path, u"file:")) {
      path.erase(0, 5);
      size_t slashes = 0;
      while (slashes < path.size() && (path[slashes] == u'/' || path[slashes] == u'\\')) ++slashes;
      // A native absolute path keeps one leading slash.
      path.erase(0, slashes > 0 ? slashes - 1 : 0);
    } else if (IsUrlW(path.c_str())) {
      record->SetPackageName(path);
      continue;
    }
    // Judged by the stored path, because the full one has already been resolved and no longer
    // shows that it was relative.
    const bool relative = IsRelativePathW(stored.c_str()) && !StartsWithNoCase(stored, u"file:");
    // Such files are only referred to. A relative path needs kPackageCopyRelative and is not
    // checked for existence; an absolute one is taken in when the file exists, or when
    // kPackageCopyMissingAbsolute is set.
    if ((relative && !(flags & kPackageCopyRelative)) ||
        (!relative && !IsExistingFile(path.c_str()) && !(flags & kPackageCopyMissingAbsolute))) {
      record->SetPackageName(u"@file://" + path);
      continue;
    }
    const std::u16string file = ValidFileName(FileNamePart(path));
    std::u16string candidate = file;
    if (used.count(candidate)) {
      const std::string id = PackedTextToNarrow(picture->GetId());
      // On a clash the picture's id and a counter go in front, which keeps the extension: for id
      // "I5" a second "a.jpg" becomes "I5.0.a.jpg", then "I5.1.a.jpg". The set is finite, so the
      // search ends.
      for (uint32_t counter = 0;; ++counter) {
        candidate = Utf8ToU16(id + "." + std::to_string(counter) + ".") + file;
        if (!used.count(candidate)) break;
      }
    }
    used.insert(candidate);
    // Folder and name are joined with nothing in between, so the folder text brings its own
    // separator: "media/" and "a.jpg" give "*media/a.jpg".
    record->SetPackageName(std::u16string(1, prefix) + folderText + candidate);
  }
}

// Reading in the data pass creates the pictures; each other case walks the list the owner already
// has. Which picture is the primary one travels as a flag inside that picture's own word, not as a
// separate entry.
void SerializePictureList(CObjectArchive& archive, CZarqObject& owner, PtrArray* loaded) {
  if (archive.IsDataPass() && archive.IsReading()) {
    int32_t count = 0;
    archive.TransferInt(count);
    // Each picture takes at least a few bytes: a count beyond what is left
    // is damage, not a reason to allocate.
    if (count < 0 || count > archive.GetSize() - archive.GetPosition()) throw CStorageException(5);
    PtrArray& list = owner.GetOrCreateReferenceList(kRefSlotPictures);
    for (int32_t i = 0; i < count; ++i) {
      auto* picture = new CPicture();
      // Set before Serialize, so the picture already knows its document while it reads.
      picture->SetOwnerDocument(owner.GetOwnerDocument());
      try {
        picture->Serialize(archive);
      } catch (...) {
        // The picture is not in the owner's list yet, so nobody else would free it. Pictures read
        // before it stay with the owner.
        delete picture;
        throw;
      }
      list.Add(picture);
      if (loaded) loaded->Add(picture);
      // The mark exists only for the trip through the archive: it is taken off again and turned
      // into an entry in the owner's primary slot.
      if (picture->GetPictureFlags() & CPicture::kPicturePrimaryMark) {
        picture->SetPictureFlags(picture->GetPictureFlags() & ~CPicture::kPicturePrimaryMark);
        owner.AddPrimaryPicture(picture);
      }
    }
    return;
  }
  const PtrArray* list = owner.GetReferenceList(kRefSlotPictures);
  std::vector<CPicture*> pictures;
  if (list) {
    for (void* item : *list) {
      auto* object = static_cast<IRuntimeObject*>(item);
      // Objects of other types are left out before the count is taken, so the count written
      // matches the pictures that follow it.
      if (object && object->GetTypeCode() == kTypePicture) pictures.push_back(static_cast<CPicture*>(object));
    }
  }
  if (archive.IsDataPass()) {
    int32_t count = static_cast<int32_t>(pictures.size());
    archive.TransferInt(count);
  }
  const PtrArray& slot = owner.GetPrimarySlot();
  IRuntimeObject* primary = slot.IsEmpty() ? nullptr : static_cast<IRuntimeObject*>(slot.GetFirst());
  for (CPicture* picture : pictures) {
    const uint32_t before = picture->GetPictureFlags();
    // The mark is set just for the write and the former flags are restored after it, so saving
    // leaves the picture unchanged. A primary picture that is not in this list leaves no mark.
    if (picture == primary && archive.IsWriting()) picture->SetPictureFlags(before | CPicture::kPicturePrimaryMark);
    picture->Serialize(archive);
    picture->SetPictureFlags(before);
  }
}
