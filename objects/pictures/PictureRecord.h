#pragma once
// The picture records of a document. CPictureBase holds where the picture
// file is (a path kept relative to the document folder unless "Preserve" asks
// for the full path), the picture's name and description, and the facts of
// the file (dimension, size, MD5, depth, resolution) copied from the
// document's picture cache, so that they are written with the document and
// known before the file is read again. CPicture adds a date, places,
// sources and its place in the document's picture list.
//
// A picture reaches its document's picture cache and folder through the
// installed IPictureDocumentHost (the data object installs itself; tests
// install a fake).

#include <cstdint>
#include <string>

#include "document/base/RuntimeObject.h"
#include "document/catalogue/PropertyIds.h"
#include "objects/pictures/ImageCache.h"
#include "objects/pictures/PictureCache.h"

class IPictureDocumentHost {
 public:
  virtual ~IPictureDocumentHost() = default;
  virtual CPictureCache* GetPictureCache(CGlobal* document) = 0;
  // The folder of the document's file, empty while it has none.
  virtual std::u16string GetDocumentFolder(CGlobal* document) = 0;
};
IPictureDocumentHost* SetPictureDocumentHost(IPictureDocumentHost* host);

// Property ids of pictures (the catalogue's, document/PropertyIds.h).
enum : int32_t {
  kPicturePropRelative = Props::Picture::kPathRelative,
  kPicturePropPreserve = Props::Picture::kPathPreserve,
  kPicturePropPath = Props::Picture::kPath,
  kPicturePropFileUnique = Props::Picture::kPathFileUnique,
  kPicturePropReport = Props::Picture::kPathReport,
  kPicturePropCachePath = Props::Picture::kCachePath,
  kPicturePropCachePathDownloaded = Props::Picture::kCachePathDownloaded,
  kPicturePropFileMd5 = Props::Picture::kCacheFileMd5,
  kPicturePropFileUniqueAlias = Props::Picture::kFile_unique,
  kPicturePropFileUniqueAlias2 = Props::Picture::kPathFile_unique,
  kPicturePropLocation = Props::Picture::kLocation,
  kPicturePropPreserveAlias = Props::Picture::kPathRelativePreserve_full_path,
  kPicturePropLastAccess = Props::Picture::kPathLast_successful_access,
  kPicturePropName = Props::Picture::kName,
  kPicturePropComment = Props::Picture::kComment,
  kPicturePropDescription = Props::Picture::kDescription,
  kPicturePropFileSize = Props::Picture::kCacheFileSize,
  kPicturePropFileSizeKB = Props::Picture::kCacheFileSizeKB,
  kPicturePropTimestamp = Props::Picture::kCacheTimestampCollaboration,
  kPicturePropDimension = Props::Picture::kCacheDimension,
  kPicturePropMegapixels = Props::Picture::kCacheMegapixels,
  kPicturePropBitsPerPixel = Props::Picture::kCacheBPP,
  kPicturePropDpi = Props::Picture::kCacheDPI,
  kPicturePropFileSizeAlias = Props::Picture::kCacheFile_size,
  kPicturePropDate = Props::Picture::kDate,
  kPicturePropPlace = Props::Picture::kPlace,
  kPicturePropSource = Props::Picture::kSource,
};

// Common computed properties of records (the text of 5 and the count of 7;
// drawn objects use these numbers for other things).
enum : int32_t {
  kPropRecordText = 5,
  kPropRecordDataLevel = 7,
};

class CPictureBase : public CDataRecord {
 public:
  enum : uint32_t { kPreserveFullPath = 0x20000000 };
  enum : int32_t { kPathStored = 0, kPathName = 1, kPathDescription = 2 };
  enum : int32_t {
    kInfoDimension = 0,
    kInfoSize = 1,
    kInfoTimestamp = 2,
    kInfoMegapixels = 3,
    kInfoBitsPerPixel = 4,
    kInfoDpi = 5,
    kInfoMd5 = 6,
  };

  IRuntimeObject* QueryKind(int32_t kind) override;
  uint32_t GetProperty(int32_t id, PropertyValue& value, uint32_t flags) override;
  uint32_t SetProperty(int32_t id, const PropertyValue& value, uint32_t flags) override;
  void Serialize(CObjectArchive& archive) override;

  // The stored path; the cache record is dropped.
  void SetPath(const char16_t* path);
  // SetPath, SetPreserveFullPath and, for a picture without a name, the
  // file's title as its name.
  void SetFile(const char16_t* path, bool preserve);
  void SetPreserveFullPath(bool preserve);
  // The file the user chose for the picture (the model's half of Change
  // File): the cache record is dropped, a new path clears the collaboration
  // time stamp, the path is stored as the Preserve bit asks, and a picture
  // without a name takes the file's title.
  void TakeChosenFile(const char16_t* path);
  std::u16string GetStoredPath() const;
  std::u16string GetFullPath() const;
  std::u16string GetName() const;
  bool IsBlank() const;
  bool HasNoDocumentFolder() const;
  std::u16string GetDocumentFolder() const;

  // The cache's record of the file, attached on first use (null without a
  // file or a cache).
  CPictureFileInfo* GetCacheRecord();
  void DropCacheRecord() {
    m_cacheRecord = nullptr;
    m_cacheStamp = 0;
  }
  // The thumbnail image, or null.
  SharedImage GetImage();
  // Copies the cache record's facts into the file-information list when the
  // record changed since the last copy; true when the list changed.
  bool RefreshFileInfo();
  // Whether RefreshFileInfo would change the list (nothing is copied).
  bool HasNewFileInfo();
  // The picture's pixel size (from the cache record, else the stored
  // dimension, else read), shrunk into the maxima when both are positive;
  // false when the size is unknown.
  bool GetFittedSize(SIZE& out, int32_t maxWidth, int32_t maxHeight);
  uint64_t GetFileSize();
  // A blank and the MD5 as 32 hexadecimal digits, when there is one.
  void AppendMd5(std::string& out);

  uint32_t GetFlags() const { return m_flags; }
  TextBuffer& GetPathList() { return m_paths; }
  TextBuffer& GetFileInfoList() { return m_fileInfo; }

 protected:
  uint32_t GetCacheFact(int32_t id, PropertyValue& value, uint32_t flags);
  int32_t CountDataLevel() const;

  uint32_t m_flags = 0;
  TextBuffer m_paths;
  TextBuffer m_fileInfo;
  CPictureFileInfo* m_cacheRecord = nullptr;
  uint32_t m_cacheStamp = 0;
};

class CPicture : public CPictureBase {
 public:
  bool IsValid() override { return IsReferredByStayingObject(*this); }
  enum : uint32_t {
    kPictureKeptFlag = 0x200000,
    kPicturePrimaryMark = 0x100000,
  };
  enum : int32_t { kRefPlaces = 0, kRefSources = 1 };

  int32_t GetTypeCode() const override { return kTypePicture; }
  const char* GetIdPrefix() const override { return "pic"; }
  uint32_t GetProperty(int32_t id, PropertyValue& value, uint32_t flags) override;
  uint32_t SetProperty(int32_t id, const PropertyValue& value, uint32_t flags) override;
  void Serialize(CObjectArchive& archive) override;

  // The picture's place in the document's picture list (set by the
  // document; written to the archive when below 0x10000).
  int32_t GetDocumentIndex() const { return m_documentIndex; }
  void SetDocumentIndex(int32_t index) { m_documentIndex = index; }
  uint32_t GetPictureFlags() const { return m_pictureFlags; }
  void SetPictureFlags(uint32_t flags) { m_pictureFlags = flags; }
  TextBuffer& GetDates() { return m_dates; }
  PtrArrayOfArrays& GetRefs() { return m_refs; }

 private:
  uint32_t m_pictureFlags = 0;
  int32_t m_documentIndex = -1;
  TextBuffer m_dates;
  PtrArrayOfArrays m_refs;
  PtrArray m_further;
};

// Whether any of the pictures knows facts of its file that it has not
// stored yet (the updated picture properties a save would keep), and the
// copying of those facts into the pictures (the number that changed).
bool HasUpdatedPictureFacts(const PtrArray& pictures);
size_t CommitPictureFacts(const PtrArray& pictures);

// Flags of AssignPackageNames.
enum : uint32_t {
  kPackageCopyMissingAbsolute = 0x10000,  // bit 16
  kPackageCopyRelative = 0x20000,         // bit 17
  kPackageKeepSpecialPaths = 0x40000,
  kPackageRawFileNames = 0x100000,
};

// Names the files of the pictures inside a document package: "*" (or "@"
// when the folder is "." or absolute), the folder ("pictures/" for null)
// and the file name, made unique with the picture's ID and a counter; files
// kept outside the package are named "@file://" and their path. The names
// go to the pictures' cache records (GetPackageName).
void AssignPackageNames(const PtrArray& pictures, uint32_t flags, const char16_t* folder);

// The pictures of an owner in an archive: the count, then each picture.
// Loading makes the pictures (each goes into `loaded` for the document to
// own and into the owner's picture list); the one marked primary becomes
// the owner's primary picture.
void SerializePictureList(CObjectArchive& archive, CZarqObject& owner, PtrArray* loaded);
