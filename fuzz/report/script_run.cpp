// Runs arbitrary text as a report script over a small generated document,
// through the host and the object model as a report page would. Any text
// must end in a result or a reported error (never a crash, a sanitizer
// report or a hang: a watchdog aborts a script after a quarter of a
// second), and a finished page must hold no program object any more.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "document/Global.h"
#include "foundation/text/Unicode.h"
#include "objects/DocumentHooks.h"
#include "report/AutomationObjects.h"
#include "report/ScriptHost.h"
#include "tests/support/GeneratedDocuments.h"

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libglib-2.0.so\nleak:libgobject-2.0.so\n";
}

namespace {

class Host final : public CScriptHost {
 protected:
  void ReportScriptError(const ScriptError& error) override {
    // Every report names what went wrong.
    if (error.description.empty()) std::abort();
  }
};

struct World {
  std::unique_ptr<CGlobal> document;
  std::unique_ptr<ScriptObjectModel> model;
  std::unique_ptr<Host> host;

  World() {
    InstallDocumentModel();
    document = testsupport::MakeGeneratedDocument(12);
    model = std::make_unique<ScriptObjectModel>(*document);
    host = std::make_unique<Host>();
    host->SetHeapLimit(32u << 20);
    std::string language = "JScript";
    HRESULT hr = 0;
    if (host->StartScriptEngine(language, hr) != kScriptStartOk) std::abort();
    host->AddNamedObject("Individuals", model->NewCollectionOfKind(200));
    host->AddNamedObject("Families", model->NewCollectionOfKind(201));
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World* world = new World;  // lives for the whole run
  const std::u16string script = Utf8ToU16(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!world->host->ParseScript(script)) return 0;
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  std::thread watchdog([&] {
    std::unique_lock lock(mutex);
    if (!finished.wait_for(lock, std::chrono::milliseconds(250), [&] { return done; })) world->host->Abort();
  });
  world->host->RunScript();
  {
    std::lock_guard lock(mutex);
    done = true;
  }
  finished.notify_one();
  watchdog.join();
  if (world->model->ReferencesHeld() != 0 || LiveScriptBindings() != 0) {
    std::fprintf(stderr, "a finished page still holds program objects\n");
    std::abort();
  }
  return 0;
}
