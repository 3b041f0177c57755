#pragma once
// The editor's command line. Only the first argument can be a switch, in
// the Windows form ("/install") or the Unix form ("--install"), case-blind:
//   /install, /uninstall     register or remove the document type for the
//                            user, then end
//   /server=<address>        the web service's address for this run
//   /open=<name>             open a document of the server storage
// A lone "--" ends the switches. Every other argument names a document to
// open; a path that merely begins with "/" is a path, not a switch.

#include <string>
#include <vector>

struct CommandLine {
  enum class Action { kStart, kInstall, kUninstall };
  Action action = Action::kStart;
  std::string server;           // after "/server="
  std::string openFromStorage;  // after "/open="
  std::vector<std::string> files;
};

CommandLine ParseCommandLine(const std::vector<std::string>& arguments);
