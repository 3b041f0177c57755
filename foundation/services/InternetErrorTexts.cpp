// Short texts of the connection codes (the 12000-12200 numbers the program
// keeps for its HTTP and FTP failures). The system has no table of them, so
// these are the program's own words, written for the person at the screen;
// they are the English of the dictionary's "msgInternetError<code>" texts.

#include <cstdint>
#include <cstdio>

#include "foundation/services/ErrorInfo.h"

namespace {

// One row of the table below: a bare connection code and the English words that go with it.
struct InternetText {
  uint32_t code;
  // Points at a string literal, so it stays valid for the whole run and is not freed by anyone.
  const char* text;
};

// The rows are in rising order for the reader, but the lookup compares them one after another and
// would work in any order; of two rows with the same code only the first would be found. The codes
// have gaps, for example 12021 and 12022, and a code in a gap gets no text at all. 12042 and 12043
// share their words yet need a row each, because the dictionary key is built from the code.
const InternetText kInternetTexts[] = {
    {12001, "No more connections can be opened."},
    {12002, "The request has timed out."},
    {12003, "The server returned an error; see its answer for details."},
    {12004, "An internal error occurred in the connection."},
    {12005, "The address (URL) is not valid."},
    {12006, "The address (URL) names a protocol that is not supported."},
    {12007, "The server name cannot be resolved."},
    {12008, "The protocol of the address cannot be found."},
    {12009, "A connection option is not valid."},
    {12010, "A connection option has a wrong length."},
    {12011, "A connection option cannot be set."},
    {12012, "The connection support is shutting down."},
    {12013, "The user name was refused by the server."},
    {12014, "The password was refused by the server."},
    {12015, "The login to the server failed."},
    {12016, "The requested operation is not valid."},
    {12017, "The operation was cancelled."},
    {12018, "The connection handle is of the wrong kind for this operation."},
    {12019, "The connection is not in the state this operation needs."},
    {12020, "The request cannot go through a proxy."},
    {12023, "Direct network access cannot be used."},
    {12026, "The request is still pending."},
    {12027, "The format of the request is not valid."},
    {12028, "The requested item was not found on the server."},
    {12029, "The attempt to connect to the server failed."},
    {12030, "The connection to the server was ended."},
    {12032, "The request must be sent again."},
    {12033, "The request to the proxy is not valid."},
    {12036, "The request is already being handled."},
    {12039, "The request was redirected from plain HTTP to HTTPS."},
    {12040, "The request was redirected from HTTPS to plain HTTP; it was stopped."},
    {12041, "The page mixes secure and plain content."},
    {12042, "Data would be sent over a plain connection."},
    {12043, "Data would be sent over a plain connection."},
    {12044, "The server asks for a client certificate."},
    {12045, "The certificate was issued by an authority that is not trusted."},
    {12046, "Client authorisation is not set up on this computer."},
    {12047, "The connection could not start its worker."},
    {12048, "The request was redirected to another protocol; it was stopped."},
    {12052, "The form data would be sent to a plain address after a redirect."},
    {12055, "The server's certificate has errors."},
    {12056, "The revocation of the server's certificate cannot be checked."},
    {12057, "The revocation server of the certificate cannot be reached."},
    {12110, "An FTP transfer is already in progress."},
    {12111, "The FTP connection was dropped."},
    {12112, "The FTP server does not offer passive mode."},
    {12150, "The requested HTTP header was not found."},
    {12151, "The server does not support the requested HTTP version."},
    {12152, "The server returned an answer that is not valid."},
    {12153, "An HTTP header is not valid."},
    {12154, "The HTTP header request is not valid."},
    {12155, "The HTTP header is there already."},
    {12156, "The redirect of the request failed."},
    {12157, "The secure channel to the server failed."},
    {12158, "The file cannot be kept in the cache."},
    {12159, "The network support is not available."},
    {12160, "The request was not redirected."},
    {12161, "A cookie of the server needs confirmation."},
    {12162, "A cookie of the server was declined."},
    {12163, "The computer is not connected to the network."},
    {12164, "The server cannot be reached."},
    {12165, "The proxy server cannot be reached."},
    {12166, "The automatic proxy script has an error."},
    {12167, "The automatic proxy script cannot be downloaded."},
    {12168, "The redirect needs confirmation."},
    {12170, "The server's certificate has been revoked."},
    {12171, "The request was refused by a security check."},
    {12172, "The connection support was not started."},
    {12175, "The answer of the server could not be decoded."},
};

}  // namespace

// Finds the row of the code by a linear search and passes its words on as the fallback for the
// dictionary's text. A null result means that the table does not know the code, so a caller has to
// check for it before using the text.
const char* InternetErrorText(uint32_t code) {
  // The rows hold bare codes, so the flag has to be cleared first; a code still carrying it would
  // match no row. The key below is built from the cleared code too.
  code &= ~ErrorInfo::kReportedBit;
  for (const InternetText& row : kInternetTexts) {
    if (row.code != code) continue;
    // "msgInternetError12002": the dictionary's words, these as English.
    char key[32];
    // The prefix has 16 characters and a 32-bit number at most 10 digits, so with the terminator
    // 27 bytes are the most this can need; the codes of the table, with 5 digits, take 22.
    std::snprintf(key, sizeof key, "msgInternetError%u", static_cast<unsigned>(code));
    // The English words travel with the key, so a new row here works even before a dictionary has
    // an entry for it.
    return MessageTextOr(key, row.text);
  }
  // Reached for a code without a row, such as 12021 or 0.
  return nullptr;
}
