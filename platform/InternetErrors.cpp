#include "platform/InternetErrors.h"

#include "platform/Errors.h"

namespace err {

namespace {

// X.509 verification results (the TLS library's numbering).
constexpr long kX509CertNotYetValid = 9;
constexpr long kX509CertHasExpired = 10;
constexpr long kX509HostnameMismatch = 62;

}  // namespace

uint32_t ErrorFromCurlCode(int curlCode, long verifyResult) {
  switch (curlCode) {
    case 0: return Success;
    case 1: return InternetUnrecognizedScheme;          // unsupported protocol
    case 2: return InternetInternalError;               // failed init
    case 3: return InternetInvalidUrl;                  // URL malformed
    case 4: return InternetProtocolNotFound;            // not built in
    case 5: return InternetProxyUnreachable;            // proxy not resolved
    case 6: return InternetNameNotResolved;             // host not resolved
    case 7: return InternetCannotConnect;               // could not connect
    case 8: return HttpInvalidServerResponse;           // weird server reply
    case 9: return InternetExtendedError;               // remote access denied (reply text)
    case 10: return InternetExtendedError;              // FTP accept failed
    case 11: return InternetLoginFailure;               // FTP weird PASS reply
    case 12: return InternetTimeout;                    // FTP accept timeout
    case 13:                                            // FTP weird PASV reply
    case 14:                                            // FTP weird 227 format
    case 15: return FtpNoPassiveMode;                   // FTP cannot get host
    case 16: return HttpInvalidServerResponse;          // HTTP/2 framing
    case 17: return InternetExtendedError;              // FTP could not set type
    case 18: return InternetConnectionAborted;          // partial file
    case 19: return InternetExtendedError;              // FTP could not retrieve
    case 21: return InternetExtendedError;              // quote command refused
    case 22: return HttpInvalidServerResponse;          // HTTP returned error
    case 23: return InternetInternalError;              // write callback refused
    case 25: return InternetExtendedError;              // upload refused
    case 26: return ReadFault;                          // read callback failed
    case 27: return OutOfMemory;                        // out of memory
    case 28: return InternetTimeout;                    // timed out
    case 30: return FtpNoPassiveMode;                   // FTP PORT failed
    case 31: return InternetExtendedError;              // FTP REST refused
    case 33: return HttpInvalidServerResponse;          // range error
    case 34: return InternetConnectionAborted;          // HTTP POST error
    case 35: return InternetSecurityChannelError;       // TLS handshake failed
    case 36: return HttpInvalidServerResponse;          // bad download resume
    case 37: return FileNotFound;                       // file could not be read
    case 41: return InternetInternalError;              // function not found
    case 42: return InternetOperationCancelled;         // aborted by callback
    case 43: return InvalidParameter;                   // bad function argument
    case 45: return InternetCannotConnect;              // interface failed
    case 47: return HttpRedirectFailed;                 // too many redirects
    case 48:                                            // unknown option
    case 49: return InternetInvalidOption;              // option syntax
    case 52: return HttpInvalidServerResponse;          // got nothing
    case 53:                                            // TLS engine not found
    case 54: return InternetSecurityChannelError;       // TLS engine set failed
    case 55:                                            // send error
    case 56: return InternetConnectionAborted;          // receive error
    case 58: return InternetClientCertNeeded;           // local certificate problem
    case 59: return InternetSecurityChannelError;       // cipher
    case 60:                                            // peer failed verification
      if (verifyResult == kX509CertNotYetValid || verifyResult == kX509CertHasExpired) return InternetCertDateInvalid;
      if (verifyResult == 0 || verifyResult == kX509HostnameMismatch) return InternetCertNameInvalid;
      return InternetInvalidCertificate;
    case 61: return InternetDecodingFailed;             // bad content encoding
    case 63: return NotEnoughMemory;                    // file size exceeded
    case 64: return InternetSecurityChannelError;       // TLS required, refused
    case 65: return InternetConnectionAborted;          // send rewind failed
    case 66: return InternetSecurityChannelError;       // TLS engine init
    case 67: return InternetIncorrectPassword;          // login denied
    case 77: return InternetInvalidCa;                  // trusted certificates unreadable
    case 78: return InternetExtendedError;              // remote file not found (reply text)
    case 80: return InternetSecurityChannelError;       // TLS shutdown
    case 81: return InternetConnectionAborted;          // again
    case 82: return InternetCertRevocationFailed;       // revocation list unreadable
    case 83: return InternetInvalidCertificate;         // issuer check
    case 87: return HttpInvalidServerResponse;          // FTP bad file list
    case 88: return InternetInternalError;              // chunk callback
    case 89: return InternetCannotConnect;              // no connection available
    case 90: return InternetInvalidCertificate;         // pinned key mismatch
    case 91: return InternetCertRevocationFailed;       // invalid certificate status
    case 92: return InternetConnectionAborted;          // HTTP/2 stream
    case 93: return InternetInternalError;              // recursive call
    case 94: return InternetLoginFailure;               // authentication
    case 95:                                            // HTTP/3
    case 96: return InternetCannotConnect;              // QUIC connect
    case 97: return InternetProxyUnreachable;           // proxy handshake
    case 98: return InternetClientCertNeeded;           // client certificate
    default: return InternetInternalError;
  }
}

}  // namespace err
