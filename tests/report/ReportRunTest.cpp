// Report runs end to end: the program's narrative skin over a generated
// document, checked by tools nobody here wrote (xmllint, unzip, Gramps), and
// skins of a few lines that try to break the run: names that leave the
// output folder, bad configurations, aborts and a missing script engine.

#include <gtest/gtest.h>

#include <regex>

#include "document/files/DocumentImporter.h"
#include "foundation/containers/PtrArray.h"
#include "foundation/services/MessageLog.h"
#include "objects/pictures/PictureRecord.h"
#include "tests/report/ReportRunFixture.h"

using namespace reporttest;
using testsupport::RunCommand;
using testsupport::ShellQuote;

namespace {

// Holds markup, so a page that writes the name without encoding gains a script element. The site
// test also spells out the encoded form as a literal, so a change here must be made there too.
constexpr char kHostileFirst[] = "<script>alert(1)</script>";
// Holds both kinds of quote. Double quotes matter most because a raw one would end an HTML
// attribute value early.
constexpr char kHostileLast[] = "\"O'Brien\"";

// Index n is zero-based in the order GetObjectsOfType delivers, and 200 is the type number for
// individuals. The result is cast unchecked, so n must be below the number of individuals; the
// tests here ask for 3 of 40 and for 0 to 4 of 5.
IRuntimeObject* NthIndividual(CGlobal& document, int n) {
  PtrArray list;
  document.GetObjectsOfType(list, 200);
  return static_cast<IRuntimeObject*>(list.GetAt(n));
}

// Folds standard error into the returned text, because xmllint reports its findings there and is
// silent about a good file. An empty result therefore means no complaint, while a tool that is not
// installed leaves the shell's message and fails the comparison. The exit status is not passed on.
std::string Lint(const std::string& command) { return RunCommand(command + " 2>&1").output; }

// The local pages a page links to ("x.htm", "x.htm#y"), without anchors.
std::vector<std::string> PageLinks(const std::string& html) {
  std::vector<std::string> links;
  static const std::regex href("href=\"([^\"#:]+)(#[^\"]*)?\"");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), href); it != std::sregex_iterator(); ++it)
    links.push_back((*it)[1]);
  return links;
}

}  // namespace

// The checks go from the site's pages to the exported files, and the one needing Gramps comes
// last, so a machine without it still runs everything before the skip.
TEST(ReportRun, NarrativeSkinWritesAValidLinkedSiteAndExtraFiles) {
  auto document = GeneratedDocument(40);
  IRuntimeObject* hostile = NthIndividual(*document, 3);
  // The names must be in place before the run, since pages and exports are both made from the
  // document during RunSkin.
  testsupport::SetGeneratedText(*document, *hostile, Props::Individual::kNameFirst, kHostileFirst);
  testsupport::SetGeneratedText(*document, *hostile, Props::Individual::kNameLast, kHostileLast);
  testsupport::TempDir dir;
  const RunResult run = RunSkin(*document, NarrativeSkin(), dir / "site");
  // Result 1 is a completed run. The assertion stops the test here, as the later checks would all
  // fail for the same reason and bury the log.
  ASSERT_EQ(run.result, 1) << run.Log();
  EXPECT_TRUE(run.errors.empty()) << run.Log();

  std::vector<std::string> pages;
  // Picks the pages out from the style sheet and the FamilyTree files. The size test comes first
  // because size() - 4 would wrap around for a shorter name and substr would throw.
  for (const std::string& file : ListFiles(dir / "site"))
    if (file.size() > 4 && file.substr(file.size() - 4) == ".htm") pages.push_back(file);
  // The four indexes (surnames, names, places, sources), one page per
  // individual, per family, per place and per source.
  PtrArray places, sources;
  // Places and sources are counted in the document rather than written as numbers, so a change in
  // how many the generator makes does not break the sum. The fixed part is 4 + 40 + 14 = 58 pages,
  // where 14 is the number of families generated for 40 people.
  document->GetObjectsOfType(places, 217);
  document->GetObjectsOfType(sources, 219);
  EXPECT_EQ(pages.size(), 4u + 40u + 14u + static_cast<size_t>(places.GetCount() + sources.GetCount()));
  // The counter covers pages alone: the style sheet and the three FamilyTree files must not raise
  // it.
  EXPECT_EQ(run.generated, static_cast<int32_t>(pages.size()));
  // All pages go to xmllint in one command, which saves starting a process per page. Its messages
  // name the file, so a failure still shows which page is wrong.
  std::string all;
  for (const std::string& page : pages) all += " " + ShellQuote(dir / ("site/" + page));
  EXPECT_EQ(Lint("xmllint --html --noout" + all), "");
  int showingTheName = 0;
  for (const std::string& page : pages) {
    const std::string path = dir / ("site/" + page);
    const std::string html = testsupport::ReadFile(path);
    // Links are looked up from the site's root, whatever page they stand on, so this relies on
    // pages that link to each other by plain file name.
    for (const std::string& link : PageLinks(html))
      EXPECT_TRUE(fs::exists(dir / ("site/" + link))) << page << " links to " << link;
    // Never raw; encoded wherever the name shows.
    EXPECT_EQ(html.find("<script>"), std::string::npos) << page;
    EXPECT_EQ(html.find("\"O'Brien\""), std::string::npos) << page;
    if (html.find("&lt;script&gt;alert(1)&lt;/script&gt;") != std::string::npos) {
      ++showingTheName;
      // The search stops after the O because the apostrophe may be written raw or as an entity;
      // the double quote before it has to be encoded.
      EXPECT_NE(html.find("&quot;O"), std::string::npos) << page;
    }
  }
  // Their own page, the index, their family pages and their relatives' pages.
  EXPECT_GE(showingTheName, 4);
  // Setting ZQ_KEEP_SITE to a folder keeps a copy of the site to look at. Give a new or empty
  // folder: without an overwrite option, fs::copy throws on a file that already exists.
  if (getenv("ZQ_KEEP_SITE")) fs::copy(dir / "site", getenv("ZQ_KEEP_SITE"), fs::copy_options::recursive);
  const std::string index = testsupport::ReadFile(dir / "site/index.htm");
  // The skin counts people and families itself, so the sentence must agree with the 40 and 14 in
  // the page sum above.
  EXPECT_NE(index.find("This site tells the story of 40 people in 14 families."), std::string::npos) << index;
  EXPECT_TRUE(fs::exists(dir / "site/style.css"));

  // The extra files, read by other programs.
  EXPECT_EQ(Lint("xmllint --noout " + ShellQuote(dir / "site/FamilyTree.xml")), "");
  // The .zql file is a ZIP archive. unzip -t lists its entries even when all is well, so the test
  // looks for its closing verdict instead of empty output.
  const std::string unzip = Lint("unzip -t " + ShellQuote(dir / "site/FamilyTree.zql"));
  EXPECT_NE(unzip.find("No errors detected"), std::string::npos) << unzip;
  const std::string gedcom = testsupport::ReadFile(dir / "site/FamilyTree.ged");
  int people = 0;
  // Counts record headers such as "0 @I1@ INDI". A reference such as "1 CHIL @I1@" lacks the tag
  // after the second @ and is not counted.
  for (size_t at = gedcom.find("@ INDI"); at != std::string::npos; at = gedcom.find("@ INDI", at + 1)) ++people;
  EXPECT_EQ(people, 40);
  // The path that command -v prints is discarded, so "yes" appears exactly when gramps is found. A
  // skip does not hide failures recorded earlier in the test.
  if (RunCommand("command -v gramps >/dev/null 2>&1 && echo yes").output.find("yes") == std::string::npos)
    GTEST_SKIP() << "gramps is not installed (tools/install-deps.sh installs it for this test)";
  // Gramps imports the exported GEDCOM and writes it out again here. Its HOME lies in the
  // temporary folder, which keeps the import away from the user's own family trees.
  const std::string back = dir / "back.ged";
  // Away from the test's own display: a command-line import needs none, and
  // the toolkit it would start there hung it when the machine was busy.
  const std::string gramps = RunCommand("env -u DISPLAY HOME=" + ShellQuote(dir / "home") + " LANG=C.UTF-8 timeout 300 gramps -y -i " +
                                        ShellQuote(dir / "site/FamilyTree.ged") + " -e " + ShellQuote(back) +
                                        " 2>&1; echo \"exit=$?\"").output;
  // The command echoes its exit status into the output because the output is what the test reads.
  // A run stopped by timeout ends with 124, so it fails here and not later on a missing file.
  ASSERT_NE(gramps.find("exit=0"), std::string::npos) << gramps;
  const std::string read = testsupport::ReadFile(back);
  int theirs = 0;
  for (size_t at = read.find("@ INDI"); at != std::string::npos; at = read.find("@ INDI", at + 1)) ++theirs;
  // Counting in the file Gramps wrote shows that it understood every individual, where the count
  // in our own file shows only that we wrote them.
  EXPECT_EQ(theirs, 40) << gramps;
}

// A real tree file, read as the program reads it: valid pages whose links
// all resolve, one per individual.
TEST(ReportRun, NarrativeSkinOverATreeFile) {
  // The model must be installed before the file is loaded. Tests with generated documents get this
  // from GeneratedDocument.
  InstallDocumentModel();
  LogControl log;
  std::unique_ptr<CGlobal> document = LoadDocumentFile(testsupport::DataPath("document/tree200.ged").c_str(), &log);
  // A failed load gives a null pointer, which the next lines would dereference.
  ASSERT_TRUE(document);
  PtrArray people;
  document->GetObjectsOfType(people, 200);
  testsupport::TempDir dir;
  const RunResult run = RunSkin(*document, NarrativeSkin(), dir / "site");
  ASSERT_EQ(run.result, 1) << run.Log();
  EXPECT_TRUE(run.errors.empty()) << run.Log();
  std::string all;
  int individualPages = 0;
  for (const std::string& page : ListFiles(dir / "site")) {
    // A name under four characters is dropped before substr, whose start would otherwise wrap
    // around and throw.
    if (page.size() < 4 || page.substr(page.size() - 4) != ".htm") continue;
    // rfind with position 0 is a prefix test, and its true or false is added as 1 or 0.
    individualPages += page.rfind("person_", 0) == 0;
    all += " " + ShellQuote(dir / ("site/" + page));
    for (const std::string& link : PageLinks(testsupport::ReadFile(dir / ("site/" + page))))
      EXPECT_TRUE(fs::exists(dir / ("site/" + link))) << page << " links to " << link;
  }
  // The expected number comes from the loaded document, so the tree file can change without an
  // edit here.
  EXPECT_EQ(individualPages, people.GetCount());
  EXPECT_EQ(Lint("xmllint --html --noout" + all), "");
}

// A loop over a collection without objects writes no page and logs no error.
TEST(ReportRun, EmptyLoopWritesNothing) {
  testsupport::TempDir dir;
  // A generated document of two people holds no pictures, so the loop has nothing to visit and the
  // template's "x" must not reach the disk.
  WriteSkin(dir / "skin", {{"Config.xml", Config("<Report Template=\"t.htm\" For=\"Pictures\" />")}, {"t.htm", "x"}});
  auto document = GeneratedDocument(2);
  const RunResult run = RunSkin(*document, dir / "skin", dir / "out");
  EXPECT_EQ(run.result, 1) << run.Log();
  EXPECT_TRUE(run.errors.empty()) << run.Log();
  EXPECT_TRUE(ListFiles(dir / "out").empty());
}

// Each bit must remove its own export and leave the other two alone, which is why all three files
// are checked in every case, including no bits and all bits.
TEST(ReportRun, PrivacyBitsLeaveOutTheirExtraFiles) {
  auto document = GeneratedDocument(6);
  const struct {
    uint32_t privacy;
    bool xml, ged, zql;
  } cases[] = {
      {0, true, true, true},
      {kReportNoXmlCopy, false, true, true},
      {kReportNoGedcomCopy, true, false, true},
      {kReportNoDocumentCopy, true, true, false},
      {kReportNoXmlCopy | kReportNoGedcomCopy | kReportNoDocumentCopy, false, false, false},
  };
  for (const auto& c : cases) {
    // A fresh folder per case, so that a file exported by the case before cannot be taken for this
    // one's.
    testsupport::TempDir dir;
    ASSERT_EQ(RunSkin(*document, NarrativeSkin(), dir / "out", c.privacy).result, 1);
    EXPECT_EQ(fs::exists(dir / "out/FamilyTree.xml"), c.xml) << c.privacy;
    EXPECT_EQ(fs::exists(dir / "out/FamilyTree.ged"), c.ged) << c.privacy;
    EXPECT_EQ(fs::exists(dir / "out/FamilyTree.zql"), c.zql) << c.privacy;
  }
}

// Every way a name reaches the target, with ".." or an absolute name: the
// run logs an error and nothing appears outside the output folder.
TEST(ReportRun, NamesLeavingTheOutputFolderAreRefused) {
  // A case fills in either the Report element or the script; the empty one falls back to a
  // harmless default below. Backslashes and quotes are escaped for C++ first, so
  // "a\\..\\..\\x.htm" reaches the configuration with single backslashes.
  const struct {
    const char* what;
    std::string report;
    std::string script;
  } cases[] = {
      {"OutputFile ..", "<Report Template=\"t.htm\" OutputFile=\"../x.htm\" />", ""},
      {"OutputFile absolute", "<Report Template=\"t.htm\" OutputFile=\"/tmp/zq-escape-x.htm\" />", ""},
      {"OutputFile backslashes", "<Report Template=\"t.htm\" OutputFile=\"a\\..\\..\\x.htm\" />", ""},
      {"OutputFile drive", "<Report Template=\"t.htm\" OutputFile=\"C:\\x.htm\" />", ""},
      {"FileCopy ..", "", "ReportGenerator.FileCopy('s.css', '../x.css');"},
      {"FileCopy from outside the skin", "", "ReportGenerator.FileCopy('../Config.xml', 'c.xml');"},
      {"FileCopy absolute", "", "ReportGenerator.FileCopy('s.css', '/tmp/zq-escape-x.css');"},
      {"FolderCopy ..", "", "ReportGenerator.FolderCopy('img', 'a/../../img');"},
      {"FolderCopy absolute", "", "ReportGenerator.FolderCopy('img', '/tmp/zq-escape-img');"},
      {"FileUpload ..", "", "ReportGenerator.FileUpload(ReportGenerator.PathSkin + '/s.css', '../up.css');"},
      {"FileUpload absolute", "", "ReportGenerator.FileUpload(ReportGenerator.PathSkin + '/s.css', '/tmp/zq-escape-up');"},
      {"BufferWriteToFile ..", "", "Report.Write('x'); Report.BufferWriteToFile('../../w.htm');"},
      {"BufferWriteToFile absolute", "", "Report.Write('x'); Report.BufferWriteToFile('/tmp/zq-escape-w.htm');"},
      {"BufferWriteToFile NUL", "", "Report.Write('x'); Report.BufferWriteToFile('a\\u0000/../../w.htm');"},
      {"FileWrite ..", "", "try { ReportGenerator.FileWrite('../p.png', Report); } catch (e) {}"},
  };
  for (const auto& c : cases) {
    testsupport::TempDir dir;
    const std::string report = c.report.empty() ? "<Report Template=\"t.htm\" OutputFile=\"t.htm\" />" : c.report;
    WriteSkin(dir / "skin", {{"Config.xml", Config(report)},
                             {"t.htm", "<%[" + c.script + "]%>page"},
                             {"s.css", "body{}"},
                             {"img/a.png", "png"}});
    // The target sits two levels down so that escapes land where the listing can see them:
    // "../x.htm" would appear in out and "../../w.htm" in the temporary folder itself. It is
    // created before the first listing, as RunSkin would otherwise add it and spoil the
    // comparison.
    fs::create_directories(dir / "out/site");
    const std::set<std::string> before = ListFiles(dir.path());
    auto document = GeneratedDocument(3);
    const RunResult run = RunSkin(*document, dir / "skin", dir / "out/site");
    std::set<std::string> after = ListFiles(dir.path());
    // Whatever the run writes inside its target is allowed, so both listings drop that part, the
    // entry "out/site/" included, before they are compared.
    std::erase_if(after, [](const std::string& f) { return f.rfind("out/site/", 0) == 0; });
    std::set<std::string> expected = before;
    std::erase_if(expected, [](const std::string& f) { return f.rfind("out/site/", 0) == 0; });
    EXPECT_EQ(after, expected) << c.what;
    // This also holds for the FileWrite case, whose script catches the exception: the refusal must
    // be logged even if the script swallows it.
    EXPECT_FALSE(run.errors.empty()) << c.what << "\n" << run.Log();
    // Absolute names lie outside the temporary folder and escape the listing, so they are looked
    // up one by one. A file of such a name left in /tmp from elsewhere fails every case.
    for (const char* escaped : {"/tmp/zq-escape-x.htm", "/tmp/zq-escape-x.css", "/tmp/zq-escape-img",
                                "/tmp/zq-escape-up", "/tmp/zq-escape-w.htm"})
      EXPECT_FALSE(fs::exists(escaped)) << c.what;
  }
}

// What FileUpload may read: the skin's own files and the pictures the
// document refers to. Any other file (an absolute path, ".." out of the
// skin, a link in the skin leading out) is refused with an error naming it,
// and nothing of it is published.
TEST(ReportRun, FileUploadReadsOnlyTheSkinsFilesAndTheDocumentsPictures) {
  // One folder serves all cases, because their paths are built from it before the loop. The secret
  // and the photo lie beside the skin, not in it.
  testsupport::TempDir dir;
  testsupport::WriteFile(dir.path() + "/secret.txt", "private key");
  testsupport::WriteFile(dir.path() + "/photo.jpg", "jpeg bytes");
  const struct {
    const char* what;
    std::string path;  // a script expression
    bool published;
  } cases[] = {
      {"a skin file by name", "'s.css'", true},
      {"a skin file by its full path", "ReportGenerator.PathSkin + '/img/a.png'", true},
      {"a picture of the document", "'" + dir.path() + "/photo.jpg'", true},
      {"an absolute path elsewhere", "'" + dir.path() + "/secret.txt'", false},
      {"up out of the skin", "ReportGenerator.PathSkin + '/../secret.txt'", false},
      {"up out of the skin by name", "'img/../../secret.txt'", false},
      {"a link in the skin leading out", "'link.txt'", false},
      {"a system file", "'/etc/passwd'", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string skin = dir.path() + "/skin";
    // Clears the previous case's skin, since create_symlink throws if link.txt is still there.
    // remove_all deletes the link itself and leaves secret.txt in place.
    fs::remove_all(skin);
    WriteSkin(skin, {{"Config.xml", Config("<Report Template=\"t.htm\" OutputFile=\"t.htm\" />")},
                     {"t.htm", "<%[Report.Write('' + ReportGenerator.FileUpload(" + c.path + ", 'up.bin'));]%>"},
                     {"s.css", "body{}"},
                     {"img/a.png", "png"}});
    fs::create_symlink(dir.path() + "/secret.txt", skin + "/link.txt");
    auto document = GeneratedDocument(3);
    // This record is what makes photo.jpg readable: the photo lies next to secret.txt, and the
    // difference between them is that the document refers to one.
    auto* picture = new CPicture;
    picture->SetFile(Utf8ToU16(dir.path() + "/photo.jpg").c_str(), true);
    document->AddObjectUndoable(picture, nullptr);
    const std::string out = dir.path() + "/out";
    fs::remove_all(out);
    const RunResult run = RunSkin(*document, skin, out);
    // A refused upload is an error in the log but does not end the run, so the result is 1 in
    // every case.
    EXPECT_EQ(run.result, 1) << run.Log();
    EXPECT_EQ(fs::exists(out + "/up.bin"), c.published) << run.Log();
    // The page consists of what FileUpload returned: the number of bytes published, for example 6
    // for s.css with its text "body{}", or -1 on refusal.
    const std::string page = testsupport::ReadFile(out + "/t.htm");
    if (c.published) {
      EXPECT_TRUE(run.errors.empty()) << run.Log();
      EXPECT_EQ(page, std::to_string(fs::file_size(out + "/up.bin")));
    } else {
      EXPECT_EQ(page, "-1");
      ASSERT_EQ(run.errors.size(), 1u) << run.Log();
      EXPECT_NE(run.errors[0].find("was not published"), std::string::npos) << run.errors[0];
      EXPECT_EQ(testsupport::ReadFile(out + "/up.bin"), "");
    }
    // Searches the page as well as the upload, so the secret may not turn up under another name
    // either.
    for (const std::string& file : ListFiles(out))
      EXPECT_EQ(testsupport::ReadFile(out + "/" + file).find("private key"), std::string::npos) << file;
  }
}

// Document texts that become file names stay file names in the output
// folder: no folders made of their slashes, no "..", no overlong names, and
// equal names made distinct (the second logged with its new name).
TEST(ReportRun, LoopNamesFromDocumentTextsStayInsideAndDistinct) {
  auto document = GeneratedDocument(5);
  const std::string longName(300, 'x');
  // The last entry is overwritten after the loop. The texts are held as plain pointers, so
  // longName has to outlive the array.
  const char* lasts[] = {"a/b", "../..", "/etc/passwd", longName.c_str(), "Same"};
  for (int k = 0; k < 5; ++k) {
    testsupport::SetGeneratedText(*document, *NthIndividual(*document, k), Props::Individual::kNameLast, lasts[k]);
    testsupport::SetGeneratedText(*document, *NthIndividual(*document, k), Props::Individual::kNameFirst, "Same");
  }
  // Gives the fifth individual the same last name as the first. The file name is made from the
  // last name alone, so the two collide and one must be renamed.
  testsupport::SetGeneratedText(*document, *NthIndividual(*document, 4), Props::Individual::kNameLast, "a/b");
  testsupport::TempDir dir;
  WriteSkin(dir / "skin", {{"Config.xml", Config("<Report Template=\"p.htm\" For=\"Individuals\" "
                                                 "OutputFile=\"p_{Name.Last}.htm\" />")},
                           {"p.htm", "<%[Report.WriteText(i.Name.Last + '|' + Report.LoopIndex);]%>"}});
  fs::create_directories(dir / "out/site");
  const RunResult run = RunSkin(*document, dir / "skin", dir / "out/site");
  ASSERT_EQ(run.result, 1) << run.Log();
  const std::set<std::string> files = ListFiles(dir / "out/site");
  // Five individuals, five files: a collision that overwrote a page would leave four.
  EXPECT_EQ(files.size(), 5u);
  for (const std::string& f : files) {
    // ListFiles marks folders with a trailing slash, so this rules out empty subfolders as well as
    // files inside them.
    EXPECT_EQ(f.find('/'), std::string::npos) << f;
    EXPECT_EQ(f.find(".."), std::string::npos) << f;
    // Left uncut, the long name would give "p_", 300 letters and ".htm", 306 characters in all.
    EXPECT_LE(f.size(), 100u) << f;
  }
  // Nothing beside the folder either.
  std::set<std::string> all{"site/"};
  for (const std::string& f : files) all.insert("site/" + f);
  // An exact comparison one level up: a page that climbed out through "../.." would show as an
  // additional entry.
  EXPECT_EQ(ListFiles(dir / "out"), all);
  EXPECT_TRUE(run.Logged("is already assigned")) << run.Log();
}

// Configuration mistakes are logged with their line and the other
// templates still run.
TEST(ReportRun, ConfigurationMistakesAreLoggedAndTheRestRuns) {
  const struct {
    std::string report;
    const char* logged;
  } cases[] = {
      {"<Report OutputFile=\"x.htm\" />", "line 4: The attribute 'Template' is missing"},
      {"<Report Template=\"\" />", "line 4: The name of the template is empty"},
      {"<Report Template=\"t.htm\" For=\"NoSuchThings\" />", "The collection 'NoSuchThings' does not exist"},
      {"<Report Template=\"t.htm\" OutputFormat=\"Doc\" OutputFile=\"doc.htm\" />", "The output format 'Doc' is not valid"},
      {"<Report Template=\"t.htm\" OutputFile=\"ok.htm\" />", "already assigned; writing 'ok-2.htm'"},
  };
  for (const auto& c : cases) {
    testsupport::TempDir dir;
    // The good element follows the faulty one, so ok.htm appears only if the run went on after the
    // mistake.
    WriteSkin(dir / "skin", {{"Config.xml", Config(c.report + "\n<Report Template=\"t.htm\" OutputFile=\"ok.htm\" />")},
                             {"t.htm", "<%[Report.WriteText('<' + Report.FileOutput + '>');]%>"}});
    auto document = GeneratedDocument(2);
    const RunResult run = RunSkin(*document, dir / "skin", dir / "out");
    EXPECT_EQ(run.result, 1) << c.report << "\n" << run.Log();
    EXPECT_TRUE(run.Logged(c.logged)) << c.report << "\n" << run.Log();
    EXPECT_EQ(testsupport::ReadFile(dir / "out/ok.htm"), "&lt;ok.htm&gt;") << c.report;
  }
}

// One template is written in both formats, so any difference between the files comes from
// OutputFormat, given here in mixed case.
TEST(ReportRun, OutputFormatTextWritesWithoutEncodingInAnyCase) {
  testsupport::TempDir dir;
  WriteSkin(dir / "skin", {{"Config.xml", Config("<Report Template=\"t.htm\" OutputFile=\"a.txt\" OutputFormat=\"tExT\" />"
                                                 "<Report Template=\"t.htm\" OutputFile=\"b.htm\" />")},
                           {"t.htm", "<%[Report.WriteText('<b> & é'); Report.WriteTextBr(''); Report.Write(Report.TagBr.length);]%>"}});
  auto document = GeneratedDocument(1);
  ASSERT_EQ(RunSkin(*document, dir / "skin", dir / "out").result, 1);
  // Text output keeps the markup and the UTF-8 bytes of é. The break is a carriage return and line
  // feed, hence the length 2.
  EXPECT_EQ(testsupport::ReadFile(dir / "out/a.txt"), "<b> & \xC3\xA9\r\n2");
  // HTML output, the default, encodes the same text and turns é into a numeric reference. Its
  // break "<br />" has 6 characters.
  EXPECT_EQ(testsupport::ReadFile(dir / "out/b.htm"), "&lt;b&gt; &amp; &#233;<br />6");
}

// A skin asking for an engine this system has not: the run ends with an
// error naming the engine and writes nothing.
TEST(ReportRun, MissingScriptEngineEndsTheRunWithoutPages) {
  // An empty language counts as VBScript, so the error must name that; otherwise it must repeat
  // the spelling from the configuration, as "vbscript" shows.
  for (const char* language : {"VBScript", "", "vbscript", "PerlScript"}) {
    testsupport::TempDir dir;
    WriteSkin(dir / "skin", {{"Config.xml", Config("<Report Template=\"t.htm\" />", language)}, {"t.htm", "page"}});
    auto document = GeneratedDocument(2);
    const RunResult run = RunSkin(*document, dir / "skin", dir / "out");
    EXPECT_EQ(run.result, 0) << language;
    ASSERT_EQ(run.errors.size(), 1u) << language << run.Log();
    EXPECT_NE(run.errors[0].find(*language ? language : "VBScript"), std::string::npos) << run.errors[0];
    EXPECT_NE(run.errors[0].find("is not available"), std::string::npos) << run.errors[0];
    EXPECT_TRUE(ListFiles(dir / "out").empty()) << language;
    EXPECT_EQ(run.generated, 0);
  }
}

// Abort levels: a page abort skips one page, a template abort the rest of
// its template, a report abort everything after it.
TEST(ReportRun, AbortLevels) {
  // The loop index runs 0, 1, 2 and the call is made at 1, before that page is saved. So p0.htm
  // exists in every case, a page abort loses p1.htm, a template abort p2.htm too, and a report
  // abort also z.htm.
  const struct {
    const char* call;
    int result;
    std::set<std::string> files;
  } cases[] = {
      {"", 1, {"p0.htm", "p1.htm", "p2.htm", "z.htm"}},
      {"Report.AbortPage();", 1, {"p0.htm", "p2.htm", "z.htm"}},
      {"Report.AbortTemplate();", 1, {"p0.htm", "z.htm"}},
      {"Report.AbortReport();", 0, {"p0.htm"}},
  };
  for (const auto& c : cases) {
    testsupport::TempDir dir;
    // The template saves its page under its own name and then aborts it, which keeps the regular
    // p.htm from being written. The listing thus shows exactly which passes reached the save.
    WriteSkin(dir / "skin", {{"Config.xml", Config("<Report Template=\"p.htm\" For=\"Individuals\" OutputFile=\"p.htm\" />"
                                                   "<Report Template=\"z.htm\" OutputFile=\"z.htm\" />")},
                             {"p.htm", std::string("<%[if (Report.LoopIndex == 1) { ") + c.call + " }\n"
                                       "Report.BufferWriteToFile('p' + Report.LoopIndex + '.htm'); Report.AbortPage();]%>"},
                             {"z.htm", "z"}});
    auto document = GeneratedDocument(3);
    const RunResult run = RunSkin(*document, dir / "skin", dir / "out");
    EXPECT_EQ(run.result, c.result) << c.call << run.Log();
    EXPECT_EQ(ListFiles(dir / "out"), c.files) << c.call << run.Log();
    // An abort is the script's own wish and not an error, even where it makes the result 0.
    EXPECT_TRUE(run.errors.empty()) << c.call << run.Log();
  }
}

// A script error names the template line, and ends the run.
TEST(ReportRun, ScriptErrorNamesTheTemplateLineAndStops) {
  testsupport::TempDir dir;
  // The bad call is on the third line of the script block but the fifth of the template. The
  // message must count from the top of the template, which is where its author will look.
  WriteSkin(dir / "skin", {{"Config.xml", Config("<Report Template=\"t.htm\" OutputFile=\"a.htm\" />"
                                                 "<Report Template=\"u.htm\" OutputFile=\"b.htm\" />")},
                           {"t.htm", "line 1\nline 2\n<%[\nvar x = 1;\nnoSuchFunction();\n]%>"},
                           {"u.htm", "never"}});
  auto document = GeneratedDocument(1);
  const RunResult run = RunSkin(*document, dir / "skin", dir / "out");
  EXPECT_EQ(run.result, 0);
  ASSERT_EQ(run.errors.size(), 1u) << run.Log();
  EXPECT_NE(run.errors[0].find("line 5 of template 't.htm'"), std::string::npos) << run.errors[0];
  // The second Report element must not start after the error, unlike after a configuration
  // mistake.
  EXPECT_FALSE(fs::exists(dir / "out/b.htm"));
}
