/*
 * Decides from the file system's answer and a file's first bytes whether a path goes on to the
 * loaders or is refused with a message. CheckFileToOpen queries the path, reads its head and
 * passes that to CheckOpeningBytes, which tries known signatures in a fixed order and leaves kNone
 * where nothing speaks against the file. The order counts: document containers and marked UTF-16
 * text must return before the zero byte test, because they can hold zeros too. OpenFileProblemText
 * then turns the result into the user's text. No state is kept between calls.
 */
#include "app/OpenFileCheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "foundation/services/Messages.h"
#include "foundation/text/FormatArgs.h"
#include "foundation/text/Unicode.h"

namespace {

using namespace std::string_view_literals;

constexpr size_t kHeadBytes = 4096;

bool StartsWith(std::string_view head, std::string_view prefix) {
  return head.size() >= prefix.size() && head.compare(0, prefix.size(), prefix) == 0;
}

// UTF-16 text without a mark has its zero bytes on one side of each pair:
// such a file is text for the loaders to read.
bool LooksLikeUtf16(std::string_view head) {
  size_t even = 0, odd = 0;
  for (size_t i = 0; i < head.size(); ++i)
    if (head[i] == '\0') ++(i % 2 ? odd : even);
  // True when zeros sit on exactly one side. The bytes 41 00 42 00 count even 0 and odd 2, so they
  // pass; 00 00 00 00 counts 2 and 2 and fails, as does a head without zeros.
  return (even == 0) != (odd == 0);
}

std::u16string Format(const char* key, const char* fallback, std::initializer_list<std::string> args) {
  const char* text = GetDictionaryText("Messages", key);
  std::vector<FormatArg> list;
  // The pointers stay good through the call: the strings belong to the caller's initializer list,
  // which lives until Format returns.
  for (const std::string& arg : args) list.push_back(FormatArg::Utf8(arg.c_str()));
  std::u16string out;
  FormatTemplate(out, Utf8ToU16(text ? text : fallback), MSGF_KIND_UTF8 | static_cast<uint32_t>(list.size()),
                 FormatArgs(list.data(), static_cast<int>(list.size())));
  return out;
}

}  // namespace

OpenFileCheck CheckOpeningBytes(std::string_view head) {
  OpenFileCheck check;
  if (head.empty()) {
    check.problem = OpenFileProblem::kEmpty;
    return check;
  }
  struct Signature {
    // The TIFF marks contain a zero byte, so their literals need the sv suffix. Built from a plain
    // C string, "MM\0*" would shrink to "MM" and match ordinary text.
    std::string_view bytes;
    const char* kind;
  };
  static constexpr Signature kPictures[] = {
      {"\x89PNG\r\n\x1A\n", "PNG"}, {"\xFF\xD8\xFF", "JPEG"}, {"GIF87a", "GIF"},    {"GIF89a", "GIF"},
      {"II*\0"sv, "TIFF"},          {"MM\0*"sv, "TIFF"},         {"BM", "BMP"},
  };
  for (const Signature& signature : kPictures) {
    // "BM" alone could begin a text: a bitmap also holds zero bytes.
    if (StartsWith(head, signature.bytes) &&
        (signature.bytes != "BM" || head.find('\0') != std::string_view::npos)) {
      check.problem = OpenFileProblem::kPicture;
      check.kind = signature.kind;
      return check;
    }
  }
  // Bytes 4 to 7 of a RIFF file hold its size and are skipped. The length test comes first because
  // substr throws when it starts past the end.
  if (StartsWith(head, "RIFF") && head.size() >= 12 && head.substr(8, 4) == "WEBP") {
    check.problem = OpenFileProblem::kPicture;
    check.kind = "WebP";
    return check;
  }
  if (StartsWith(head, "%PDF-")) {
    check.problem = OpenFileProblem::kPdf;
    return check;
  }
  // Documents are ZIP packages or compound files (1.x), both binary; text
  // with a UTF-16 mark or in UTF-16 without one is the loaders' to read.
  if (StartsWith(head, "PK\x03\x04") || StartsWith(head, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") ||
      StartsWith(head, "\xFF\xFE") || StartsWith(head, "\xFE\xFF"))
    return check;
  if (head.find('\0') != std::string_view::npos && !LooksLikeUtf16(head)) check.problem = OpenFileProblem::kBinary;
  return check;
}

OpenFileCheck CheckFileToOpen(const std::string& path) {
  OpenFileCheck check;
  // A name of the online storage is no file of this disk.
  if (!path.empty() && path[0] == ':') return check;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    check.problem = OpenFileProblem::kUnreadable;
    check.error = errno;
    return check;
  }
  if (S_ISDIR(info.st_mode)) {
    check.problem = OpenFileProblem::kUnreadable;
    check.error = EISDIR;
    return check;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    check.problem = OpenFileProblem::kUnreadable;
    check.error = errno;
    return check;
  }
  std::string head(kHeadBytes, '\0');
  size_t got = 0;
  // One read may return fewer bytes than asked for, so the loop goes on until the buffer is full
  // or the file ends.
  while (got < head.size()) {
    const ssize_t n = ::read(fd, head.data() + got, head.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      check.problem = OpenFileProblem::kUnreadable;
      // The errno is saved before close, which could overwrite it.
      check.error = errno;
      ::close(fd);
      return check;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  // Cuts off the unread rest of the buffer. Left in, a 10-byte text would carry 4086 zeros and be
  // taken for binary data, and an empty file would not be seen as empty.
  head.resize(got);
  return CheckOpeningBytes(head);
}

std::u16string OpenFileProblemText(const OpenFileCheck& check, const std::string& path) {
  switch (check.problem) {
    case OpenFileProblem::kNone: return {};
    case OpenFileProblem::kUnreadable:
      return Format("msgOpenFileUnreadable1", "Unable to read file '{0}': {1}.",
                    {path, std::strerror(check.error ? check.error : EIO)});
    case OpenFileProblem::kEmpty:
      return Format("msgOpenFileEmpty0",
                    "The file '{0}' is empty: it holds neither a Zarquel document nor a GEDCOM family tree.", {path});
    case OpenFileProblem::kPicture:
      return Format("msgOpenFilePicture1",
                    "The file '{0}' is a {1} picture, not a Zarquel document or a GEDCOM family tree.",
                    {path, check.kind});
    case OpenFileProblem::kPdf:
      return Format("msgOpenFilePdf0", "The file '{0}' is a PDF document, not a Zarquel document or a GEDCOM family tree.",
                    {path});
    case OpenFileProblem::kBinary:
      return Format("msgOpenFileBinary0",
                    "The file '{0}' holds binary data: it is not a Zarquel document or a GEDCOM family tree.", {path});
  }
  return {};
}
