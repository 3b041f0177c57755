#include "foundation/services/EventFiring.h"

#include <algorithm>
#include <cstddef>

uint32_t CConnectionPoint::Advise(IEventSink* sink) {
  if (!sink) return 0;
  uint32_t cookie = m_nextCookie++;
  if (cookie == 0) cookie = m_nextCookie++;  // after wrapping around
  m_connections.push_back(Connection{sink, cookie});
  return cookie;
}

bool CConnectionPoint::Unadvise(uint32_t cookie) {
  if (cookie == 0) return false;
  for (size_t i = 0; i < m_connections.size(); ++i) {
    Connection& c = m_connections[i];
    if (c.cookie != cookie || !c.sink) continue;
    // While an event is running its loop holds indexes into the list:
    // leave a hole and close it when the outermost event ends.
    if (m_firingDepth > 0) c.sink = nullptr;
    else m_connections.erase(m_connections.begin() + static_cast<ptrdiff_t>(i));
    return true;
  }
  return false;
}

int32_t CConnectionPoint::GetConnectionCount() const {
  return static_cast<int32_t>(
      std::count_if(m_connections.begin(), m_connections.end(), [](const Connection& c) { return c.sink != nullptr; }));
}

void CConnectionPoint::Compact() {
  m_connections.erase(std::remove_if(m_connections.begin(), m_connections.end(),
                                     [](const Connection& c) { return c.sink == nullptr; }),
                      m_connections.end());
}

int32_t CConnectionPoint::Fire(int32_t dispid, const EventArgument* arguments, int32_t count) {
  if (!arguments) count = 0;
  int32_t answered = 0;
  ++m_firingDepth;
  // Sinks connected during the event are appended beyond `i` and so are not
  // reached; disconnected ones leave a null behind.
  for (size_t i = m_connections.size(); i-- > 0;) {
    IEventSink* sink = m_connections[i].sink;
    if (!sink) continue;
    try {
      if (sink->InvokeEvent(dispid, arguments, count) == 0) ++answered;
    } catch (...) {
      // A failing script must not keep the others from the event.
    }
  }
  if (--m_firingDepth == 0) Compact();
  return answered;
}
