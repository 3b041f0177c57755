// A report run on a worker thread: the main thread keeps the program's
// texts while the worker writes in the skin's, and a cancel from the main
// thread ends a sleeping script at once.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "foundation/dates/DatePhrases.h"
#include "foundation/services/EnumTables.h"
#include "report/SkinTexts.h"
#include "tests/report/ReportRunFixture.h"

using namespace reporttest;

namespace {

constexpr char kSkinTexts[] =
    "<Dictionary><Enumerations><Gender><M T=\"Man\"/><F T=\"Woman\"/></Gender></Enumerations>"
    "<ReportGenerator><_NoName T=\"(nobody)\"/></ReportGenerator>"
    "<DateFormatting><FmtDateNarrative><FmtYMD T=\" upon MMMM D, yyyy\"/><FmtY T=\" about yyyy\"/></FmtDateNarrative>"
    "<FmtDateRange><FmtSince T=\" ever since {}\"/></FmtDateRange></DateFormatting></Dictionary>";

}  // namespace

TEST(ReportRunThreads, MainThreadKeepsItsTextsWhileAWorkerRuns) {
  const std::string male = EnumTextFromId(1, Enums::Gender);
  const DatePhrases builtIn = GetDatePhrases();
  testsupport::TempDir dir;
  // Each page reads the skin's texts; the worker sleeps between pages so
  // that the main thread's reads overlap the run.
  WriteSkin(dir / "skin",
            {{"Config.xml", Config("<Report Template=\"p.htm\" For=\"Individuals\" OutputFile=\"p{ID}.htm\" />")},
             {"Dictionary.xml", kSkinTexts},
             {"p.htm", "<%[Report.WriteText('|' + i.Birth.Date.ToStringNarrative()); ReportGenerator.Sleep(2);]%>"}});
  auto document = GeneratedDocument(30);
  std::atomic<bool> done{false};
  RunResult run;
  std::thread worker([&] {
    run = RunSkin(*document, dir / "skin", dir / "out");
    done = true;
  });
  int reads = 0;
  bool same = true;
  while (!done.load()) {
    same = same && EnumTextFromId(1, Enums::Gender) == male && GetDatePhrases().since == builtIn.since &&
           GetDatePhrases().narrative.ymd == builtIn.narrative.ymd && GetReportTexts().noName == "<NoName>";
    ++reads;
  }
  worker.join();
  EXPECT_TRUE(same);
  EXPECT_GT(reads, 0);
  ASSERT_EQ(run.result, 1) << run.Log();
  // The worker wrote in the skin's words.
  const std::string first = testsupport::ReadFile(dir / "out/pI1.htm");
  EXPECT_NE(first.find("| upon March 1, 1700"), std::string::npos) << first;
  // And the program has its own texts again.
  EXPECT_EQ(EnumTextFromId(1, Enums::Gender), male);
  EXPECT_EQ(GetDatePhrases().narrative.ymd, builtIn.narrative.ymd);
}

// The enumeration texts of a skin on a worker, while the main thread reads
// the program's.
TEST(ReportRunThreads, EnumerationTextsArePerThread) {
  const std::string male = EnumTextFromId(1, Enums::Gender);
  SkinDictionary dictionary;
  ASSERT_TRUE(dictionary.Load(kSkinTexts));
  std::atomic<bool> done{false};
  std::string seen;
  std::thread worker([&] {
    SkinTextContext context;
    context.ApplySkinTexts(&dictionary);
    for (int k = 0; k < 2000; ++k) seen = EnumTextFromId(1, Enums::Gender);
    done = true;
  });
  bool same = true;
  while (!done.load()) same = same && EnumTextFromId(1, Enums::Gender) == male;
  worker.join();
  EXPECT_TRUE(same);
  EXPECT_EQ(seen, "Man");
  EXPECT_EQ(EnumTextFromId(1, Enums::Gender), male);
}

// Two runs of different skins one after the other on a worker: each shows
// its own texts, and the program shows its own afterwards.
TEST(ReportRunThreads, SuccessiveSkinsEachShowTheirOwnTexts) {
  const struct {
    const char* dictionary;
    const char* expected;
  } skins[] = {
      {"<Dictionary><DateFormatting><FmtDateNarrative><FmtYMD T=\" upon MMMM D, yyyy\"/></FmtDateNarrative>"
       "</DateFormatting></Dictionary>", " upon March 1, 1700"},
      {"<Dictionary><DateFormatting><FmtDateNarrative><FmtYMD T=\" le D MMMM yyyy\"/></FmtDateNarrative>"
       "</DateFormatting></Dictionary>", " le 1 March 1700"},
      {"<Dictionary/>", " on March 1, 1700"},
  };
  auto document = GeneratedDocument(2);
  for (const auto& skin : skins) {
    testsupport::TempDir dir;
    WriteSkin(dir / "skin", {{"Config.xml", Config("<Report Template=\"p.htm\" For=\"Individuals\" OutputFile=\"p{ID}.htm\" />")},
                             {"Dictionary.xml", skin.dictionary},
                             {"p.htm", "<%[Report.Write(i.Birth.Date.ToStringNarrative());]%>"}});
    RunResult run;
    std::thread worker([&] { run = RunSkin(*document, dir / "skin", dir / "out"); });
    worker.join();
    ASSERT_EQ(run.result, 1) << run.Log();
    EXPECT_EQ(testsupport::ReadFile(dir / "out/pI1.htm"), skin.expected);
    EXPECT_EQ(GetDatePhrases().narrative.ymd, u" on MMMM D, yyyy");
  }
}

// Sleep waits in slices that end when the run is cancelled.
TEST(ReportRunThreads, CancelEndsASleepingScript) {
  testsupport::TempDir dir;
  WriteSkin(dir / "skin", {{"Config.xml", Config("<Report Template=\"t.htm\" OutputFile=\"p.htm\" />")},
                           {"t.htm", "<%[Report.Write('slept'); Report.LogWarning('sleeping'); "
                                     "ReportGenerator.Sleep(600000); Report.Write('woke');]%>"}});
  auto document = GeneratedDocument(1);
  fs::create_directories(dir / "out");
  CFileStorage target;
  target.SetFolder(Utf8ToU16(dir / "out").c_str());
  ReportGenerator generator(*document, Utf8ToU16(dir / "skin"));
  std::atomic<bool> sleeping{false};
  generator.SetLogSink([&](const ReportLogLine& line) {
    if (line.text == u"sleeping") sleeping = true;
  });
  int result = -1;
  const auto start = std::chrono::steady_clock::now();
  std::thread worker([&] { result = generator.RunReport(target); });
  while (!sleeping.load()) std::this_thread::yield();
  generator.Cancel();
  worker.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(fs::exists(dir / "out/p.htm"));
}
