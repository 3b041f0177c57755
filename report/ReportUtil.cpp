#include "report/ReportUtil.h"

ScriptRef MakeReportUtil(ScriptObjectModel&, ReportValueFactory*) { return ScriptRef(); }
