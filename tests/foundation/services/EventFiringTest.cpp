/*
 * Checks how events fired through a connection point reach the sinks advised on it: the order of
 * the calls, the count returned, and what happens when sinks fail or connections change meanwhile.
 * Each test owns one log, declared before its sinks because they keep a reference to it. A sink
 * turns its arguments into text, appends a Call to that log, and then may run a callback, throw or
 * return an error code. The tests read the log back, mostly through Order, which joins the
 * one-letter sink names into a string such as "cba".
 */
#include "foundation/services/EventFiring.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Call {
  std::string sink;
  int32_t dispid;
  std::string arguments;
};

// A sink that records its calls into a shared log and may do something
// while it is being called.
class RecordingSink : public IEventSink {
 public:
  RecordingSink(std::string name, std::vector<Call>& log) : m_name(std::move(name)), m_log(log) {}

  uint32_t InvokeEvent(int32_t dispid, const EventArgument* arguments, int32_t count) override {
    std::string text;
    for (int32_t i = 0; i < count; ++i) {
      const EventArgument& a = arguments[i];
      if (i) text += ",";
      switch (a.kind) {
        case EventArgument::Kind::Int32: text += std::to_string(a.i); break;
        case EventArgument::Kind::Bool: text += a.b ? "true" : "false"; break;
        case EventArgument::Kind::Double: text += std::to_string(a.d); break;
        case EventArgument::Kind::Text:
          // A null text adds nothing. Each UTF-16 unit is cut down to one char, so only ASCII text
          // comes through readable.
          for (const char16_t* p = a.text; p && *p; ++p) text += static_cast<char>(*p);
          break;
      }
    }
    // Logged before the callback and the throw: a failing sink still shows up in the log, and the
    // calls of a nested event follow the call that caused them.
    m_log.push_back(Call{m_name, dispid, text});
    if (onCall) onCall();
    if (throws) throw std::runtime_error("script error");
    return answer;
  }

  std::function<void()> onCall;
  bool throws = false;
  uint32_t answer = 0;

 private:
  std::string m_name;
  std::vector<Call>& m_log;
};

std::string Order(const std::vector<Call>& log) {
  std::string order;
  for (const Call& c : log) order += c.sink;
  return order;
}

TEST(EventFiringTest, LastToFirstWithTypedArguments) {
  std::vector<Call> log;
  RecordingSink a("a", log), b("b", log), c("c", log);
  CConnectionPoint point;
  point.Advise(&a);
  point.Advise(&b);
  point.Advise(&c);
  EXPECT_EQ(FireEvent(point, 7, int32_t{42}, true, std::u16string(u"Data.xml")), 3);
  EXPECT_EQ(Order(log), "cba");
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].dispid, 7);
  EXPECT_EQ(log[0].arguments, "42,true,Data.xml");

  log.clear();
  EXPECT_EQ(FireEventNoArgs(point, 2), 3);
  EXPECT_EQ(log[2].arguments, "");
}

TEST(EventFiringTest, FailingSinksAreSkipped) {
  std::vector<Call> log;
  RecordingSink a("a", log), b("b", log), c("c", log);
  b.throws = true;
  c.answer = 0x80020009;
  CConnectionPoint point;
  point.Advise(&a);
  point.Advise(&b);
  point.Advise(&c);
  // All three sinks are called, but b throws and c answers with an error code, so only a is
  // counted.
  EXPECT_EQ(FireEventNoArgs(point, 1), 1);
  EXPECT_EQ(Order(log), "cba");
}

TEST(EventFiringTest, AdviseAndUnadvise) {
  std::vector<Call> log;
  RecordingSink a("a", log), b("b", log);
  CConnectionPoint point;
  // A null sink gets 0 instead of a connection number, which is why Unadvise(0) below finds
  // nothing to remove.
  EXPECT_EQ(point.Advise(nullptr), 0u);
  const uint32_t ca = point.Advise(&a);
  const uint32_t cb = point.Advise(&b);
  EXPECT_NE(ca, cb);
  EXPECT_EQ(point.GetConnectionCount(), 2);
  EXPECT_TRUE(point.Unadvise(ca));
  EXPECT_FALSE(point.Unadvise(ca));
  EXPECT_FALSE(point.Unadvise(0));
  EXPECT_EQ(point.GetConnectionCount(), 1);
  FireEventNoArgs(point, 1);
  EXPECT_EQ(Order(log), "b");
  CConnectionPoint empty;
  EXPECT_EQ(FireEventNoArgs(empty, 1), 0);
}

// Connections that change while the event runs: a sink disconnecting itself
// or one not yet called, another connecting, an event fired from inside an
// event.
TEST(EventFiringTest, ConnectionsChangingDuringAnEvent) {
  std::vector<Call> log;
  RecordingSink a("a", log), b("b", log), c("c", log), d("d", log);
  CConnectionPoint point;
  const uint32_t ca = point.Advise(&a);
  point.Advise(&b);
  // Not const, since c is advised again further down and gets a new number.
  uint32_t cc = point.Advise(&c);
  c.onCall = [&] {
    point.Unadvise(cc);  // itself
    point.Unadvise(ca);  // one not yet called
    point.Advise(&d);    // too late for this event
  };
  // c counts although it disconnected itself, a is gone before its turn, and b still runs: 2. That
  // leaves b and d connected.
  EXPECT_EQ(FireEventNoArgs(point, 1), 2);
  EXPECT_EQ(Order(log), "cb");
  EXPECT_EQ(point.GetConnectionCount(), 2);

  log.clear();
  c.onCall = nullptr;
  b.onCall = [&] {
    b.onCall = nullptr;
    FireEventNoArgs(point, 2);  // nested
  };
  cc = point.Advise(&c);
  FireEventNoArgs(point, 1);
  // The connections now stand as b, d, c, so the outer event calls c, d, b. b is logged first and
  // then fires event 2, which runs through c, d, b again before the outer event ends.
  EXPECT_EQ(Order(log), "cdbcdb");
  EXPECT_EQ(log[2].dispid, 1);  // b, which then fires the nested event
  EXPECT_EQ(log[3].dispid, 2);
  EXPECT_EQ(log[5].dispid, 2);
  EXPECT_EQ(point.GetConnectionCount(), 3);
}

}  // namespace
