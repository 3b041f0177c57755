/*
 * Checks how errno values, HTTP statuses and web service codes become the program's error numbers,
 * and which text describes a number.
 */
#include "platform/Errors.h"

#include <gtest/gtest.h>

#include <cerrno>

TEST(Errors, ErrnoMapsOntoTheProgramsNumbers) {
  const struct { int e; uint32_t code; } cases[] = {
      {0, 0}, {ENOENT, 2}, {ENOTDIR, 3}, {EACCES, 5}, {EPERM, 5}, {EBUSY, 32},
      {EEXIST, 183}, {EINVAL, 87}, {ENOSPC, 112}, {ENAMETOOLONG, 206}, {ENOMEM, 8},
  };
  for (const auto& c : cases) EXPECT_EQ(err::ErrorFromErrno(c.e), c.code) << c.e;
  // Anything unknown is still a failure.
  EXPECT_NE(err::ErrorFromErrno(9999), 0u);
}

TEST(Errors, FoldingAndDescriptions) {
  // 404 is 0x194, so the status can be read off the low digits.
  EXPECT_EQ(err::FromHttpStatus(404), 0x5000194u);
  EXPECT_EQ(err::FromWebServiceCode(1), 0x6003001u);
  EXPECT_EQ(err::DescribeError(2), "The system cannot find the file specified.");
  // The already-reported flag does not change the description.
  EXPECT_EQ(err::DescribeError(5 | err::AlreadyReported), "Access is denied.");
  // A number without a text of its own is shown in decimal and in hex.
  EXPECT_EQ(err::DescribeError(0x48000C9), "Error 75497673 (0x48000C9).");
}
