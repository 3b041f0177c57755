// A setup program's file as the installer packs it, for the tests that
// download, check and start one.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>

namespace testsupport {

inline void PutLittleEndian(std::string& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += char((value >> (8 * i)) & 0xFF);
}

// A program, a payload of one plain file named "zarquel" holding `file`, an
// empty agreement and the trailer; with `damaged`, one byte of the
// payload's packed directory is wrong. `programPadding` bytes of comment
// make the program longer, so that a whole file can be given an exact size.
inline std::string SetupFile(bool damaged, const std::string& file = "the editor, version 2",
                             size_t programPadding = 0) {
  std::string program = "#!/bin/sh\nexit 0\n";
  if (programPadding > 0) program += "#" + std::string(programPadding - 1, 'x');
  std::string directory;
  PutLittleEndian(directory, file.size(), 4);
  PutLittleEndian(directory, file.size(), 4);
  PutLittleEndian(directory, 132593079671234567ull, 8);
  directory += std::string("zarquel") + '\0';
  directory.resize((directory.size() + 3) & ~size_t(3), '\0');
  PutLittleEndian(directory, 0, 4);
  uLongf room = compressBound(directory.size());
  std::string packed(room, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &room, reinterpret_cast<const Bytef*>(directory.data()),
            directory.size(), 6);
  packed.resize(room);
  std::string payload;
  PutLittleEndian(payload, packed.size(), 4);
  PutLittleEndian(payload, directory.size(), 4);
  payload += packed;
  payload.resize(8 + ((packed.size() + 3) & ~size_t(3)), '\0');
  payload += file;
  payload.resize((payload.size() + 3) & ~size_t(3), '\0');
  if (damaged) payload[8 + packed.size() / 2] ^= 0x55;
  std::string whole = program + payload;
  const size_t agreementAt = whole.size();
  PutLittleEndian(whole, 0, 4);
  whole += "ZQSETUP1";
  PutLittleEndian(whole, program.size(), 8);
  PutLittleEndian(whole, payload.size(), 8);
  PutLittleEndian(whole, agreementAt, 8);
  PutLittleEndian(whole, 4, 8);
  return whole;
}

// A sound setup file of exactly `size` bytes (at least a few hundred).
inline std::string SetupFileOfSize(size_t size) {
  const std::string file(size > 400 ? size - 400 : 1, 'z');
  const std::string unpadded = SetupFile(false, file);
  return SetupFile(false, file, size - unpadded.size());
}

}  // namespace testsupport
