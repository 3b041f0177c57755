// The text buffer shared between threads. Kept apart from the buffer's other
// tests so that the ThreadSanitizer run (which runs the programs of files that
// start threads) does not also grow gibibyte buffers under its instrumentation.
#include "foundation/text/TextBuffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

namespace {

TEST(TextBufferAccess, TwoThreadsReadOneBufferWithoutWriting) {
  // A buffer shared read-only between threads (a text handed to a worker):
  // CStr must not write, or the readers race. The thread sanitizer build
  // reports such a race; here the bytes are also checked to stay as they are.
  TextBuffer shared;
  shared.Append("shared text and more", 20);
  shared.Truncate(11);  // old bytes follow the counted ones
  const TextBuffer& view = shared;
  const std::string before(view.GetChars(), 21);
  std::atomic<int> wrong{0};
  auto reader = [&] {
    for (int i = 0; i < 20000; ++i)
      if (std::strcmp(view.CStr(), "shared text") != 0) ++wrong;
  };
  std::thread a(reader);
  std::thread b(reader);
  a.join();
  b.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(std::string(view.GetChars(), 21), before) << "nothing was written";
}

}  // namespace
