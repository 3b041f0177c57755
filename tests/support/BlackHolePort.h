#pragma once
// A port on 127.0.0.1 whose connects never complete, as on a network that
// drops packets: it listens with a queue of length 0 that one connection
// nobody accepts keeps full, so the kernel drops every further SYN and the
// client's connect waits (retrying) until it gives up or is taken away.
// Nothing here depends on timing once Ready(): the queue stays full for the
// object's life.

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class BlackHolePort {
 public:
  BlackHolePort() {
    m_listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    if (m_listener < 0 || bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(m_listener, 0) != 0 || getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      return;
    m_port = ntohs(address.sin_port);
    // Connections until one hangs: the queue is then full. A connect on
    // loopback completes at once or not at all, so a short wait tells.
    for (int i = 0; i < 8 && !m_ready; ++i) {
      const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      if (fd < 0) return;
      m_fillers.push_back(fd);
      sockaddr_in target = Loopback(m_port);
      if (connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof target) == 0) continue;
      pollfd wait{fd, POLLOUT, 0};
      m_ready = poll(&wait, 1, 300) == 0;
    }
    m_baseline = ConnectsWaiting();
  }
  ~BlackHolePort() {
    for (int fd : m_fillers) close(fd);
    if (m_listener >= 0) close(m_listener);
  }
  BlackHolePort(const BlackHolePort&) = delete;
  BlackHolePort& operator=(const BlackHolePort&) = delete;

  bool Ready() const { return m_ready; }
  int Port() const { return m_port; }
  std::string Url(const std::string& path = "/") const {
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
  }

  // Sockets of the machine still trying to connect to the port (SYN_SENT),
  // besides the one that filled the queue.
  int ConnectsWaiting() const {
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);  // the heading
    int count = 0;
    while (std::getline(table, line)) {
      unsigned remotePort = 0, state = 0;
      char local[64], remote[64];
      if (std::sscanf(line.c_str(), "%*d: %63s %63s %x", local, remote, &state) != 3) continue;
      const std::string text(remote);
      const size_t colon = text.find(':');
      if (colon == std::string::npos) continue;
      remotePort = static_cast<unsigned>(std::stoul(text.substr(colon + 1), nullptr, 16));
      count += remotePort == static_cast<unsigned>(m_port) && state == 2;
    }
    return count - m_baseline;
  }
  // Waits until a new connect to the port hangs; false after `seconds`.
  bool WaitForConnect(int seconds) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (ConnectsWaiting() <= 0) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

 private:
  static sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    return address;
  }

  int m_listener = -1;
  int m_port = 0;
  bool m_ready = false;
  int m_baseline = 0;
  std::vector<int> m_fillers;
};

}  // namespace testsupport
