#include "report/PrivacyFilter.h"

#include "document/Global.h"
#include "foundation/services/MessageLog.h"

std::u16string PrivacyWarningText(int32_t stripped, int32_t percentage) { return {}; }

PrivacyFilterResult ApplyPrivacyFilter(CGlobal& clone, uint32_t privacy, LogControl* log) { return {}; }
