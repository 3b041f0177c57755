#pragma once
// One editor per user and display. The first editor listens on a socket in
// $XDG_RUNTIME_DIR (the user's own folder); a second start hands the paths
// of its command line over that socket and ends, and the first opens them.
// Each side speaks only to a peer of the same user.
// A socket left behind by an editor that crashed is replaced.

#include <memory>
#include <string>
#include <vector>

// The socket of this user and display; empty when no folder is safe for it.
std::string InstanceSocketPath();
// The socket's folder: `runtime` ($XDG_RUNTIME_DIR) when it is a folder of
// this user's that nobody else may enter, else "<base>/zarquel-<uid>",
// made with mode 0700 and used only when it is a real folder (not a link)
// of this user's with no rights for anyone else; empty otherwise.
std::string InstanceSocketFolder(const char* runtime, const std::string& base);

// Sends the paths (made absolute) to a running editor; false when none
// listens.
bool HandOverToRunningEditor(const std::string& socketPath, const std::vector<std::string>& paths);

class InstanceListener {
 public:
  // Listens on the path; Listening() is false when another editor already
  // listens there or the socket could not be made.
  explicit InstanceListener(std::string socketPath);
  ~InstanceListener();
  InstanceListener(const InstanceListener&) = delete;
  InstanceListener& operator=(const InstanceListener&) = delete;

  bool Listening() const { return m_fd >= 0; }
  // The paths handed over since the last call (never blocks); `handOvers`
  // counts the editors that called, even those that named no path.
  std::vector<std::string> TakeHandedOverPaths(int* handOvers = nullptr);

 private:
  std::string m_path;
  int m_fd = -1;
};
