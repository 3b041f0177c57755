#pragma once
// Firing of automation events to the scripts connected to an object (the
// document fires "saving" and "closing" this way). A connection point keeps
// the connected sinks; an event goes to every sink, from the last connected
// to the first, as a method call without a result. A sink that fails is
// skipped and the others still receive the event.
//
// Sinks may connect and disconnect while an event is being fired (a script
// that disconnects in its handler): a sink that disconnects is not called
// afterwards, one that connects receives only later events, and no sink is
// called twice for one event.

#include <cstdint>
#include <string>
#include <vector>

// One argument of an event, typed.
struct EventArgument {
  enum class Kind : uint8_t { Int32, Bool, Double, Text };

  EventArgument(int32_t v) : kind(Kind::Int32), i(v) {}
  EventArgument(bool v) : kind(Kind::Bool), b(v) {}
  EventArgument(double v) : kind(Kind::Double), d(v) {}
  EventArgument(const char16_t* v) : kind(Kind::Text), text(v) {}
  EventArgument(const std::u16string& v) : kind(Kind::Text), text(v.c_str()) {}

  Kind kind;
  int32_t i = 0;
  bool b = false;
  double d = 0;
  const char16_t* text = nullptr;  // null reads as empty
};

class IEventSink {
 public:
  virtual ~IEventSink() = default;
  // The event as a method call by dispatch identifier. A non-zero answer or
  // an exception means the sink failed; the event still goes on.
  virtual uint32_t InvokeEvent(int32_t dispid, const EventArgument* arguments, int32_t count) = 0;
};

class CConnectionPoint {
 public:
  CConnectionPoint() = default;
  CConnectionPoint(const CConnectionPoint&) = delete;
  CConnectionPoint& operator=(const CConnectionPoint&) = delete;

  // Connects a sink (not owned: it disconnects before it dies); returns the
  // connection's cookie, 0 for a null sink.
  uint32_t Advise(IEventSink* sink);
  // Disconnects by cookie; false when there is no such connection.
  bool Unadvise(uint32_t cookie);
  int32_t GetConnectionCount() const;

  // Calls every sink connected when the event starts, last to first, and
  // returns how many answered without failing.
  int32_t Fire(int32_t dispid, const EventArgument* arguments, int32_t count);

 private:
  struct Connection {
    IEventSink* sink;  // null once disconnected during an event
    uint32_t cookie;
  };
  void Compact();

  std::vector<Connection> m_connections;
  uint32_t m_nextCookie = 1;
  int32_t m_firingDepth = 0;
};

template <class... Args>
int32_t FireEvent(CConnectionPoint& point, int32_t dispid, const Args&... args) {
  if constexpr (sizeof...(Args) == 0) {
    return point.Fire(dispid, nullptr, 0);
  } else {
    const EventArgument arguments[] = {EventArgument(args)...};
    return point.Fire(dispid, arguments, static_cast<int32_t>(sizeof...(Args)));
  }
}

inline int32_t FireEventNoArgs(CConnectionPoint& point, int32_t dispid) { return point.Fire(dispid, nullptr, 0); }
