// The URL control's targets through the link launcher (recorded: nothing
// starts): addresses, a bare mail address, files passed whole as one
// argument, relative paths beside the document then in the program's data,
// programs refused, other schemes asked about; and the control itself
// reaching the launcher through the start-up's opener.

#include "app/ControlLinks.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/frame.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/LinkLauncher.h"
#include "controls/UrlControl.h"
#include "foundation/services/Messages.h"
#include "foundation/text/Unicode.h"
#include "platform/WinTypes.h"
#include "support/TestSupport.h"
#include "support/WxTest.h"

namespace {

class ControlLinksLauncher final : public ILinkLauncher {
 public:
  ControlLinksLauncher() : m_previous(SetLinkLauncher(this)) {}
  ~ControlLinksLauncher() override { SetLinkLauncher(m_previous); }
  uint32_t Launch(LaunchKind kind, const std::string& target) override {
    static const char* const names[] = {"address", "file", "folder", "reveal"};
    calls.push_back(std::string(names[static_cast<int>(kind)]) + " " + target);
    return 0;
  }
  std::vector<std::string> calls;

 private:
  ILinkLauncher* m_previous;
};

}  // namespace

TEST(ControlLinks, TargetsReachTheLauncherAsOneArgument) {
  testsupport::TempDir dir;
  const std::string docs = dir.path() + "/family docs";
  const std::string data = dir.path() + "/data";
  mkdir(docs.c_str(), 0755);
  mkdir(data.c_str(), 0755);
  std::ofstream(docs + "/my notes.txt") << "notes";
  std::ofstream(data + "/help page.html") << "<p>help</p>";
  std::ofstream(data + "/my notes.txt") << "shadowed";
  const std::string program = docs + "/run.sh";
  std::ofstream(program) << "#!/bin/sh\n";
  chmod(program.c_str(), 0755);
  std::ofstream(docs + "/Entry.Desktop") << "[Desktop Entry]\n";

  ControlLinksLauncher launcher;
  MessageBoxRecorder boxes(IDNO);
  struct Case {
    std::u16string target;
    uint32_t result;
    std::string call;  // empty: nothing launched
  } cases[] = {
      {u"https://example.org/a?b=c d", 0, "address https://example.org/a?b=c d"},
      {u"  someone@example.org ", 0, "address mailto:someone@example.org"},
      {u"mailto:Anna <anna@example.org>", 0, "address mailto:Anna <anna@example.org>"},
      {Utf8ToU16(docs + "/my notes.txt"), 0, "file " + docs + "/my notes.txt"},
      {Utf8ToU16("file://" + dir.path() + "/family%20docs/my%20notes.txt"), 0, "file " + docs + "/my notes.txt"},
      // Relative: beside the document first, then the program's data.
      {u"my notes.txt", 0, "file " + docs + "/my notes.txt"},
      {u"help page.html", 0, "file " + data + "/help page.html"},
      {u"sub\\missing.txt", 2, ""},
      // A program never starts from a link, not even as a file URL.
      {Utf8ToU16(program), 5, ""},
      {Utf8ToU16("file://" + program), 5, ""},
      {Utf8ToU16("file:" + program), 5, ""},
      {Utf8ToU16("file://localhost" + program), 5, ""},
      {Utf8ToU16("FILE://LocalHost" + docs + "/run%2Esh#x"), 5, ""},
      {Utf8ToU16("file:" + docs + "/Entry.Desktop"), 5, ""},
      {Utf8ToU16("file://localhost" + docs + "/my%20notes.txt"), 0, "file " + docs + "/my notes.txt"},
      {u"run.sh", 5, ""},
      // Another scheme only when the user agrees (the answer here is No).
      {u"news:comp.lang", 1223, ""},
      {u"", 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U16ToUtf8(c.target));
    launcher.calls.clear();
    EXPECT_EQ(OpenLinkTarget(c.target, docs, data), c.result);
    if (c.call.empty()) {
      EXPECT_TRUE(launcher.calls.empty());
    } else {
      EXPECT_EQ(launcher.calls, std::vector<std::string>{c.call});
    }
  }
  launcher.calls.clear();
  boxes.QueueAnswer(IDYES);
  EXPECT_EQ(OpenLinkTarget(u"news:comp.lang", docs, data), 0u);
  EXPECT_EQ(launcher.calls, std::vector<std::string>{"address news:comp.lang"});
}

class ControlLinksWindow : public testsupport::WindowTest {};

TEST_F(ControlLinksWindow, TheUrlControlOpensThroughTheStartUpOpener) {
  ControlLinksLauncher launcher;
  InstallControlLinks();
  auto* frame = new wxFrame(nullptr, wxID_ANY, "URL", wxDefaultPosition, wxSize(300, 100));
  auto* url = new CUrlControl(frame, 100, u"www.example.org");
  frame->Show();
  testsupport::PumpEvents(30);
  url->Activate();  // an empty target opens the window's text
  UrlSetTarget(url, "mailto:someone@example.org", "Write to us");
  url->Activate();
  EXPECT_EQ(launcher.calls, (std::vector<std::string>{"address http://www.example.org", "address mailto:someone@example.org"}));
  frame->Destroy();
  testsupport::PumpEvents(10);
}
