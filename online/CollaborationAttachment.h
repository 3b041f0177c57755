#pragma once
// The picture files of a collaboration document that this machine lacks,
// fetched from the service: the file's name holds the attachment's
// identifier in braces ("photo{<32 hex digits>}.jpg") and the folder it
// lies in is named by the project's number ("<document folder>/12/...").

#include <cstdint>
#include <string>

// The attachment identifier and the project number of a local path; false
// when the name holds no "{" + 32 hexadecimal digits + "}" or the folder in
// front of it is not a number.
bool ParseAttachmentPath(const std::string& localPath, std::string& fileId, int32_t& projectId);

// The file time of an "X-TimestampWin32" header: exactly 16 hexadecimal
// digits (the 64-bit count of 100 ns since 1601, most significant first),
// else none.
bool ParseTimestampWin32(const std::string& text, uint64_t& time);

// Downloads the attachment (GET "Attachment.ashx" with the account's "L"
// and "P" and the headers "fID" and "pID") into the local path, dated by
// the answer's time stamp when it has a valid one. The path must lie inside
// the document's folder (no ".." step leaves it). 1 when the file was
// written, 0 when no download was tried or it failed (why in `why`).
int DownloadMissingAttachment(const std::string& localPath, const std::string& documentFolder, std::string* why);
