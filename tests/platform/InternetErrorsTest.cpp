#include "platform/InternetErrors.h"

#include <gtest/gtest.h>

#include "platform/Errors.h"

TEST(InternetErrors, TransportCodesMapOntoTheInternetNumbers) {
  struct Case {
    int curl;
    long verify;
    uint32_t code;
  } cases[] = {
      {0, 0, 0},
      {6, 0, 12007},    // host not resolved
      {7, 0, 12029},    // cannot connect
      {28, 0, 12002},   // timed out
      {67, 0, 12014},   // login denied
      {3, 0, 12005},    // malformed URL
      {42, 0, 12017},   // cancelled
      {18, 0, 12030},   // cut short
      {52, 0, 12152},   // nothing came back
      {60, 18, 12169},  // self-signed
      {60, 20, 12169},  // unknown issuer
      {60, 10, 12037},  // expired
      {60, 9, 12037},   // not yet valid
      {60, 62, 12038},  // name mismatch reported by the TLS library
      {60, 0, 12038},   // name mismatch found after a passed chain check
      {35, 0, 12157},   // handshake failed
      {77, 0, 12045},   // trusted certificates unreadable
      {9999, 0, 12004}, // unknown: never success
      {-1, 0, 12004},
  };
  for (const Case& c : cases) EXPECT_EQ(err::ErrorFromCurlCode(c.curl, c.verify), c.code) << c.curl << "/" << c.verify;
  for (int code = 1; code < 200; ++code) EXPECT_NE(err::ErrorFromCurlCode(code), 0u) << code;
}

TEST(InternetErrors, OnlyRefusedCertificatesCountAsCertificateErrors) {
  for (uint32_t code = 12000; code <= 12200; ++code)
    EXPECT_EQ(err::IsCertificateError(code), code == 12037 || code == 12038 || code == 12169) << code;
}
