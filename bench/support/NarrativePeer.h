#pragma once
// What the report benchmarks share on both sides of their comparison: our
// narrative skin's folder and the pages a site holds, and Gramps' narrated
// web site made from a GEDCOM file, timed in a process of its own so that
// its peak memory is its own. Gramps' report needs a family tree of a name:
// the file is imported into one first, then the report is written from it;
// both are timed together, in a throw-away home with its log beside it.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace benchsupport {

// The project's narrative web site skin, from the source tree.
inline std::string NarrativeSkinFolder() {
  namespace fs = std::filesystem;
  if (fs::exists("skins/Narrative/Config.xml")) return fs::absolute("skins/Narrative").string();
  return (fs::path(__FILE__).parent_path() / "../../skins/Narrative").lexically_normal().string();
}

// The HTML pages below a folder.
inline int CountHtmlPages(const std::string& folder) {
  namespace fs = std::filesystem;
  int pages = 0;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const std::string ext = it->path().extension().string();
    pages += ext == ".htm" || ext == ".html";
  }
  return pages;
}

// One side's figures; seconds < 0 when it failed.
struct SideRun {
  double seconds = -1;
  long peakKb = -1;
  int pages = 0;
};

// Runs `body` in a child process: its wall time and peak resident memory.
template <class Body>
SideRun RunInChild(Body body) {
  SideRun side;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return side;
  side.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  side.peakKb = usage.ru_maxrss;
  return side;
}

// Ends the benchmark when Gramps is missing: there is nothing to compare with.
inline void RequireGramps(const char* bench) {
  if (std::system("command -v gramps >/dev/null 2>&1") != 0) {
    std::fprintf(stderr, "%s: FAILED: gramps is not installed (tools/install-deps.sh): there is no peer to compare with\n",
                 bench);
    std::exit(1);
  }
}

// Gramps' narrated web site of the GEDCOM file into `site`; `home` is made
// for it and its output goes to home + ".log".
inline SideRun RunGrampsNarratedWeb(const std::string& gedcom, const std::string& site, const std::string& home) {
  std::error_code ec;
  std::filesystem::create_directories(home, ec);
  const std::string env = "HOME='" + home + "' LANG=C.UTF-8 ";
  const std::string command = env + "gramps -y -C tree -i '" + gedcom + "' >'" + home + ".log' 2>&1 && " + env +
                              "gramps -y -O tree -a report -p 'name=navwebpage,target=" + site + "' >>'" + home +
                              ".log' 2>&1";
  SideRun side = RunInChild([&] {
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    return 127;
  });
  side.pages = CountHtmlPages(site);
  return side;
}

}  // namespace benchsupport
