#include "app/SingleInstance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

// The handed-over text: paths separated by newlines, at most this long.
constexpr size_t kMaxHandOver = 64 * 1024;

bool MakeAddress(const std::string& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  // An empty path would name a socket of the abstract space, which every
  // user shares.
  if (path.empty() || path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

int ConnectTo(const std::string& path) {
  sockaddr_un address{};
  if (!MakeAddress(path, address)) return -1;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  // Only an editor of this user is spoken to: paths are not handed to a
  // listener someone else put there.
  ucred peer{};
  socklen_t size = sizeof peer;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != getuid()) {
    close(fd);
    return -1;
  }
  return fd;
}

std::string DisplayName() {
  const char* display = std::getenv("WAYLAND_DISPLAY");
  if (!display || !*display) display = std::getenv("DISPLAY");
  std::string name = display && *display ? display : "none";
  for (char& c : name)
    if (!isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.') c = '_';
  return name;
}

}  // namespace

bool IsPrivateFolder(const std::string& folder) {
  struct stat info {};
  // lstat: a link to a folder is not the folder that was checked.
  return lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid() &&
         (info.st_mode & 077) == 0;
}

std::string InstanceSocketFolder(const char* runtime, const std::string& base) {
  if (runtime && runtime[0] == '/' && IsPrivateFolder(runtime)) return runtime;
  // No runtime folder of this user's: a folder of this user's own under the
  // base, used only when it is that (another user may have made it first).
  const std::string folder = base + "/zarquel-" + std::to_string(getuid());
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
  return IsPrivateFolder(folder) ? folder : std::string();
}

std::string InstanceSocketPath() {
  const std::string folder = InstanceSocketFolder(std::getenv("XDG_RUNTIME_DIR"), "/tmp");
  // No safe folder: no socket, and every start is an editor of its own.
  if (folder.empty()) return {};
  return folder + "/zarquel-" + DisplayName() + ".socket";
}

bool HandOverToRunningEditor(const std::string& socketPath, const std::vector<std::string>& paths) {
  const int fd = ConnectTo(socketPath);
  if (fd < 0) return false;
  std::string text;
  for (const std::string& path : paths) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    text += ec ? path : absolute.string();
    text += '\n';
  }
  // An empty hand-over still tells the editor to come to the front.
  text += '\n';
  size_t sent = 0;
  while (sent < text.size()) {
    const ssize_t n = send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  close(fd);
  return sent == text.size();
}

InstanceListener::InstanceListener(std::string socketPath) : m_path(std::move(socketPath)) {
  sockaddr_un address{};
  if (!MakeAddress(m_path, address)) return;
  // Another editor answers there: it is the one.
  if (const int other = ConnectTo(m_path); other >= 0) {
    close(other);
    return;
  }
  // Nobody answers: whatever is there was left by an editor that ended.
  struct stat info {};
  if (lstat(m_path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) unlink(m_path.c_str());
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return;
  const mode_t old = umask(0077);
  const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  umask(old);
  if (!bound || listen(fd, 8) != 0) {
    close(fd);
    return;
  }
  m_fd = fd;
}

InstanceListener::~InstanceListener() {
  if (m_fd < 0) return;
  close(m_fd);
  unlink(m_path.c_str());
}

std::vector<std::string> InstanceListener::TakeHandedOverPaths(int* handOvers) {
  std::vector<std::string> paths;
  if (handOvers) *handOvers = 0;
  if (m_fd < 0) return paths;
  for (;;) {
    const int client = accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) break;
    // Only this user may hand paths over.
    ucred peer{};
    socklen_t size = sizeof peer;
    if (getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != getuid()) {
      close(client);
      continue;
    }
    std::string text;
    char buffer[4096];
    // The sender writes everything and closes; a sender that stalls is
    // given up after a second.
    for (;;) {
      pollfd wait{client, POLLIN, 0};
      if (poll(&wait, 1, 1000) <= 0) break;
      const ssize_t n = recv(client, buffer, sizeof buffer, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      text.append(buffer, static_cast<size_t>(n));
      if (text.size() > kMaxHandOver) break;
    }
    close(client);
    // A caller that only looked whether an editor listens sent nothing; a
    // hand-over ends with an empty line.
    if (text.empty() || text.back() != '\n') continue;
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) break;  // a cut last line is dropped
      if (end > start) paths.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    if (handOvers) ++*handOvers;
  }
  return paths;
}
