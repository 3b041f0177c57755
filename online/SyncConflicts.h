#pragma once
// Values that two users changed apart since their last common data: found
// from the two deltas, settled by one rule, the server's value wins (it was
// there first: another user synchronised it before this one), and each is
// listed so the user can redo the change that lost.

#include <cstdint>
#include <string>
#include <vector>

class ErrorInfo;
class XmlDocument;
struct XmlNode;

struct SyncConflict {
  std::string object;  // the object, e.g. "Individual I3"
  std::string field;   // the value within it, e.g. "Name/First" or "Sex@Value"
  std::string mine;    // this user's value ("(removed)" for a removal)
  std::string theirs;  // the server's value, which was kept
};

// base, server and current: the three trees without view-only elements;
// localDelta = base to current, serverDelta = base to server. Every value
// that both deltas touch and that ends different on all three trees is a
// conflict: `settle` (the user's full data, of which current is the
// stripped copy) takes the server's value there, whole elements included (an
// element the server removed goes, one the user removed and the server
// changed comes back). The conflicts found, in the order found.
std::vector<SyncConflict> SettleConflicts(const XmlNode* base, const XmlNode* server, const XmlNode* current,
                                          const XmlNode* localDelta, const XmlNode* serverDelta, XmlNode* settle);

// The merge of a synchronisation. base: the data as last synchronised;
// server: the server's data now; current: the user's full data (view-only
// elements included), which takes the server's values where they conflict.
// result: the server's data with the user's other changes, without
// view-only elements; currentData: current without them. 0 or the code.
// Elements without identity that both added at one place (a second
// comment of one person) are both kept, the server's first.
uint32_t MergeForSync(const XmlNode* base, const XmlNode* server, XmlDocument& current, XmlDocument& currentData,
                      XmlDocument& result, std::vector<SyncConflict>& conflicts, ErrorInfo& errors);

// "Both you and another user changed ..." for one conflict.
std::string DescribeConflict(const SyncConflict& conflict);
