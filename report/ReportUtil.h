#pragma once
// Util: the utility object of report scripts (IZarqReportUtil): tests on
// values, the text encoders, phrase and string formatting, and the factories
// of new collections and value objects.

#include "report/ScriptValue.h"

class ScriptObjectModel;
class ReportValueFactory;

// A new Util object for a run over the model. `values` makes the New*
// objects (null: the model's value factory when it is a ReportValueFactory,
// else one of the Util's own). The model and factory must outlive it.
ScriptRef MakeReportUtil(ScriptObjectModel& model, ReportValueFactory* values = nullptr);
