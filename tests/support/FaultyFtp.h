#pragma once
// An FTP server (tests/support/mock_ftp_server.py) that records every
// command it receives, for tests of what a client sends and of the server's
// faults (a stall, a dropped connection): each fault adds a line of its own
// when it strikes ("STALL name", "DROP name"), which a test can wait for.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/MockServer.h"

namespace testsupport {

struct FaultyFtp {
  MockServer server;
  std::string root;    // what the server serves
  std::string record;  // the commands received, one a line ("PASS *" for a password)

  // Starts the server for the user on a new temporary root, with the
  // fault options given (`--stall-stor NAME`...); false with server.Error().
  bool Start(const std::string& user, const std::string& password, const std::vector<std::string>& faults) {
    const std::string folder = MakeTempFolder("ftp-faults");
    root = folder + "/root";
    record = folder + "/commands.txt";
    std::filesystem::create_directories(root);
    std::vector<std::string> args = {"--root", root, "--user", user, "--password", password, "--record", record};
    args.insert(args.end(), faults.begin(), faults.end());
    return server.Start("mock_ftp_server.py", args);
  }
  // The lines of the record that begin with `prefix`.
  size_t Count(const std::string& prefix) const {
    std::ifstream in(record);
    size_t count = 0;
    for (std::string line; std::getline(in, line);) count += line.rfind(prefix, 0) == 0;
    return count;
  }
  // Waits (up to a minute) until the record has more such lines than `before`.
  bool WaitFor(const std::string& prefix, size_t before) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Count(prefix) <= before) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
};

}  // namespace testsupport
