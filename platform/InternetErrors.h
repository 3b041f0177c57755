#pragma once
// The Internet numbers of the error model (12000-12200) and the one table
// that maps the transport library's result codes onto them. The table takes
// the library's codes as plain integers, so this layer does not depend on
// the library; the online layer checks at compile time that the numbers
// still agree with its headers.

#include <cstdint>

namespace err {

inline constexpr uint32_t InternetOutOfHandles = 12001;
inline constexpr uint32_t InternetTimeout = 12002;
inline constexpr uint32_t InternetExtendedError = 12003;
inline constexpr uint32_t InternetInternalError = 12004;
inline constexpr uint32_t InternetInvalidUrl = 12005;
inline constexpr uint32_t InternetUnrecognizedScheme = 12006;
inline constexpr uint32_t InternetNameNotResolved = 12007;
inline constexpr uint32_t InternetProtocolNotFound = 12008;
inline constexpr uint32_t InternetInvalidOption = 12009;
inline constexpr uint32_t InternetLoginFailure = 12015;
inline constexpr uint32_t InternetOperationCancelled = 12017;
inline constexpr uint32_t InternetConnectionAborted = 12030;
inline constexpr uint32_t InternetConnectionReset = 12031;
inline constexpr uint32_t InternetCertDateInvalid = 12037;
inline constexpr uint32_t InternetCertNameInvalid = 12038;
inline constexpr uint32_t InternetHttpsToHttpOnRedirect = 12040;
inline constexpr uint32_t InternetClientCertNeeded = 12044;
inline constexpr uint32_t InternetInvalidCa = 12045;
inline constexpr uint32_t InternetRedirectSchemeChange = 12048;
inline constexpr uint32_t InternetCertRevocationFailed = 12057;
inline constexpr uint32_t FtpNoPassiveMode = 12112;
inline constexpr uint32_t HttpInvalidServerResponse = 12152;
inline constexpr uint32_t HttpRedirectFailed = 12156;
inline constexpr uint32_t InternetSecurityChannelError = 12157;
inline constexpr uint32_t InternetNotAvailable = 12159;  // no session (TCP/IP not installed)
inline constexpr uint32_t InternetProxyUnreachable = 12165;
inline constexpr uint32_t InternetInvalidCertificate = 12169;
inline constexpr uint32_t InternetDecodingFailed = 12175;

// True for the numbers that say a server's certificate was refused.
constexpr bool IsCertificateError(uint32_t code) {
  return code == InternetCertDateInvalid || code == InternetCertNameInvalid || code == InternetInvalidCertificate;
}

// The Internet number of a transport result code (0 for 0). A refused peer
// certificate is told apart by the TLS library's verification result
// (`verifyResult`, X.509 numbering): an expired or not yet valid certificate
// gives 12037, a name that does not match (verification otherwise passed)
// 12038, anything else (self-signed, unknown issuer) 12169. Unknown codes
// give 12004, never success.
uint32_t ErrorFromCurlCode(int curlCode, long verifyResult = 0);

}  // namespace err
