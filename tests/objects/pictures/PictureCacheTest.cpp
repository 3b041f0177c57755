// The picture cache, its records and texts, and the background job queue
// that reads pictures on worker threads. The thread tests are also built
// with ThreadSanitizer (see the report of the change that added them).

#include "objects/pictures/PictureCache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/text/Unicode.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"

namespace {

using namespace std::chrono_literals;
using testsupport::TempDir;
using testsupport::Images;

// Drives the background queue with jobs whose progress the test controls, then the picture cache
// with image files from disk. Queue tests hold jobs at a shared gate, inspect the queue while
// nothing can move, then open the gate and compare what the clients recorded. In the picture tests
// a finished read waits in the client until the test thread calls DeliverResults, which is when
// the record changes. WaitIdle thus marks the end of the workers' part, not the moment at which a
// record holds its new facts.
std::u16string Wide(const std::string& s) { return Utf8ToU16(s); }

// ---------------------------------------------------------------------------
// The queue with jobs of its own.

// A job that can be held inside Run until released, and counts itself.
struct Gate {
  // Guards open and running, which the test thread and the workers both touch.
  std::mutex lock;
  std::condition_variable changed;
  bool open = false;
  int running = 0;
  // There is no way to close the gate again: jobs that start after this pass straight through, so
  // a test that needs a second hold makes a second Gate.
  void Open() {
    std::lock_guard l(lock);
    open = true;
    changed.notify_all();
  }
  // Counts the jobs that have entered Run since the gate was made; running never goes down. The
  // wait ends after 10 seconds without reporting it, so a job that never starts shows up in the
  // expectations that follow and not as a hang.
  void WaitRunning(int n) {
    std::unique_lock l(lock);
    changed.wait_for(l, 10s, [&] { return running >= n; });
  }
};

// The id serves as the key for Equal and as the result of Run, so a client's results tell which
// jobs ran. Without a gate the job finishes at once.
struct FakeJob final : IBackgroundJob {
  FakeJob(int id, Gate* gate = nullptr, bool merges = true, std::atomic<int>* deleted = nullptr)
      : id(id), gate(gate), merges(merges), deleted(deleted) {}
  // The counter lives outside the job, so a test can still read it once the queue has freed the
  // job.
  ~FakeJob() override {
    if (deleted) ++*deleted;
  }
  int32_t GetJobType() const override { return 1; }
  void Detach() override { detached = true; }
  // The incoming duplicate is ignored; the answer alone decides whether the queue treats the post
  // as merged or refuses it.
  bool Merge(IBackgroundJob&) override {
    ++merged;
    return merges;
  }
  uint32_t Run() override {
    if (gate) {
      // Waiting releases the lock, so further jobs can enter and be counted while this one is
      // held. The test thread and the held jobs wait on the same condition variable for different
      // things, hence notify_all: a single wake-up could go to a job that is still waiting for the
      // gate.
      std::unique_lock l(gate->lock);
      ++gate->running;
      gate->changed.notify_all();
      gate->changed.wait_for(l, 10s, [&] { return gate->open; });
    }
    return static_cast<uint32_t>(id);
  }
  // The casts are unchecked, so Equal may only be passed to a queue in which the jobs it meets are
  // FakeJobs.
  static bool Equal(const IBackgroundJob& a, const IBackgroundJob& b) {
    return static_cast<const FakeJob&>(a).id == static_cast<const FakeJob&>(b).id;
  }
  int id;
  Gate* gate;
  bool merges;
  std::atomic<int>* deleted;
  // Atomic because CancelJobsOf sets it from the test thread while a worker may be inside Run.
  std::atomic<bool> detached{false};
  std::atomic<int> merged{0};
};

// Takes the result but leaves the job in the pointer it was handed, so the queue still frees it.
// Deliveries can come from several workers at once, which is why Results returns a copy made under
// the lock.
struct RecordingClient final : IJobClient {
  void OnJobDone(uint32_t result, std::unique_ptr<IBackgroundJob>&) override {
    std::lock_guard l(lock);
    results.push_back(result);
  }
  std::vector<uint32_t> Results() {
    std::lock_guard l(lock);
    return results;
  }
  std::mutex lock;
  std::vector<uint32_t> results;
};

TEST(BackgroundJobQueue, PendingOrderByMode) {
  CBackgroundJobQueue queue;
  RecordingClient client;
  Gate gate;
  // Ten workers are held while the other jobs line up behind them.
  queue.Post(std::make_unique<FakeJob>(0, &gate), &client, nullptr, kJobAppend);
  gate.WaitRunning(1);
  // The ids 101 and up keep the jobs that hold the workers apart from the ids 1 to 3, whose order
  // is checked below.
  for (int i = 1; i < kMaxJobWorkers; ++i) queue.Post(std::make_unique<FakeJob>(100 + i, &gate), &client, nullptr, kJobAppend);
  gate.WaitRunning(kMaxJobWorkers);
  ASSERT_EQ(queue.GetWorkerCount(), kMaxJobWorkers);
  queue.Post(std::make_unique<FakeJob>(1), &client, nullptr, kJobAppend);
  queue.Post(std::make_unique<FakeJob>(2), &client, nullptr, kJobAppend);
  // The pending ids go from 1, 2 to 3, 1, 2 here; the merged post of 1 on the next line then moves
  // the waiting job forward, giving 1, 3, 2.
  queue.Post(std::make_unique<FakeJob>(3), &client, nullptr, kJobFront);
  queue.Post(std::make_unique<FakeJob>(1), &client, &FakeJob::Equal, kJobFront);  // merged, moves to the front
  std::vector<int> pendingOrder;
  // The list holds bare pointers to jobs the queue owns. It can be walked here because every
  // worker is held at the gate and none can take a job off it.
  for (const IBackgroundJob* job : queue.GetPendingJobs()) pendingOrder.push_back(static_cast<const FakeJob*>(job)->id);
  EXPECT_EQ(pendingOrder, (std::vector<int>{1, 3, 2}));
  EXPECT_EQ(queue.GetWorkerCount(), kMaxJobWorkers) << "a mode-0 or mode-1 post waits for the ten";
  gate.Open();
  // The gate and the client are declared after the queue and so are destroyed before it. The queue
  // has to be idle by then, or a worker would use them after their end.
  queue.WaitIdle();
  // The ten held jobs and the ids 1, 2 and 3 give 13 results; the merged post gives none of its
  // own.
  EXPECT_EQ(client.Results().size(), static_cast<size_t>(kMaxJobWorkers + 3));
}

TEST(BackgroundJobQueue, UrgentPostsStartAWorkerBeyondTheTenUpToTheCap) {
  CBackgroundJobQueue queue;
  RecordingClient client;
  Gate gate;
  for (int i = 0; i < kMaxJobWorkers; ++i) queue.Post(std::make_unique<FakeJob>(i, &gate), &client, nullptr, kJobAppend);
  gate.WaitRunning(kMaxJobWorkers);
  // With all ten workers held, this job can reach Run only if the post starts an eleventh worker,
  // which the wait on the next line proves.
  queue.Post(std::make_unique<FakeJob>(50, &gate), &client, nullptr, kJobFrontUrgent);
  gate.WaitRunning(kMaxJobWorkers + 1);
  EXPECT_EQ(queue.GetWorkerCount(), kMaxJobWorkers + 1);
  for (int i = 0; i < 20; ++i) queue.Post(std::make_unique<FakeJob>(60 + i, &gate), &client, nullptr, kJobFrontUrgent);
  // Read straight after the posts without waiting for a job to run, so the count has to include a
  // worker by the time the post that started it returns.
  EXPECT_EQ(queue.GetWorkerCount(), kMaxJobWorkersUrgent) << "a page of urgent pictures does not start a thread each";
  gate.Open();
  queue.WaitIdle();
  // Ten appended jobs, the first urgent one and the 20 after it make 31. The urgent jobs beyond
  // the cap were left pending and not dropped.
  EXPECT_EQ(client.Results().size(), static_cast<size_t>(kMaxJobWorkers + 21));
}

TEST(BackgroundJobQueue, DuplicatesMergeOrAreRefused) {
  CBackgroundJobQueue queue;
  RecordingClient first, second;
  Gate gate;
  std::atomic<int> deleted{0};
  queue.Post(std::make_unique<FakeJob>(7, &gate, true, &deleted), &first, &FakeJob::Equal, kJobAppend);
  gate.WaitRunning(1);
  // Running job 7 merges the duplicate, which is deleted at once; the result
  // goes to the new client.
  auto dup = std::make_unique<FakeJob>(7, nullptr, true, &deleted);
  // A return of 0 means the post was accepted, here by merging it into the job already running.
  EXPECT_EQ(queue.Post(std::move(dup), &second, &FakeJob::Equal, kJobAppend), 0u);
  EXPECT_EQ(deleted.load(), 1);
  gate.Open();
  queue.WaitIdle();
  EXPECT_TRUE(first.Results().empty());
  EXPECT_EQ(second.Results(), (std::vector<uint32_t>{7}));

  // The first gate is already open and would not hold job 8, so it needs one of its own.
  Gate hold;
  // Job 8 is given no counter, so its own deletion cannot disturb the count checked below.
  queue.Post(std::make_unique<FakeJob>(8, &hold, false), &first, &FakeJob::Equal, kJobAppend);
  hold.WaitRunning(1);
  EXPECT_EQ(queue.Post(std::make_unique<FakeJob>(8, nullptr, false, &deleted), &second, &FakeJob::Equal, kJobAppend),
            kJobRefusedDuplicate);
  EXPECT_EQ(deleted.load(), 3);  // job 7 after delivery, and the refused duplicate
  hold.Open();
  queue.WaitIdle();
}

TEST(BackgroundJobQueue, WithoutWorkersThePosterRunsTheJobs) {
  CBackgroundJobQueue queue;
  RecordingClient client;
  // With no worker to hand the job to, Post has to run and deliver it itself; that is why no
  // WaitIdle stands before the check.
  queue.SetWorkerStartRefused(true);
  queue.Post(std::make_unique<FakeJob>(4), &client, nullptr, kJobAppend);
  EXPECT_EQ(client.Results(), (std::vector<uint32_t>{4})) << "delivered before Post returned";
  EXPECT_EQ(queue.GetWorkerCount(), 0);
}

// The client is never called once CancelJobsOf has returned, even for a job
// that was running; the job is still freed.
TEST(BackgroundJobQueue, CancelDuringRun) {
  CBackgroundJobQueue queue;
  RecordingClient client;
  Gate gate;
  std::atomic<int> deleted{0};
  auto job = std::make_unique<FakeJob>(1, &gate, true, &deleted);
  // The queue owns the job from the post on. The bare pointer stays valid while the job is held at
  // its gate, and it must not be used after the gate opens.
  FakeJob* running = job.get();
  queue.Post(std::move(job), &client, nullptr, kJobAppend);
  gate.WaitRunning(1);
  // These jobs have no gate, so other workers may finish some of them before the cancel. How many
  // results arrive differs from run to run.
  for (int i = 0; i < 30; ++i) queue.Post(std::make_unique<FakeJob>(10 + i, nullptr, true, &deleted), &client, nullptr, kJobAppend);
  queue.CancelJobsOf(&client);
  EXPECT_TRUE(running->detached);
  // Read after the cancel and before the gate opens: results delivered earlier are allowed, and
  // the check below is that none is added.
  const size_t seen = client.Results().size();
  gate.Open();
  queue.WaitIdle();
  EXPECT_EQ(client.Results().size(), seen);
  // Job 1 and the 30 others: each job is freed once, whether it was delivered, dropped while
  // pending or cancelled while running.
  EXPECT_EQ(deleted.load(), 31);
}

// A client holding the job lock blocks deliveries, and a delivery under way
// makes TryEnterJobLock answer false at once.
struct BlockingClient final : IJobClient {
  // Stays inside the delivery until release is set, which keeps the queue's job lock taken. The
  // flag inside is raised before waiting so that the test knows when to try the lock.
  void OnJobDone(uint32_t, std::unique_ptr<IBackgroundJob>&) override {
    inside = true;
    std::unique_lock l(lock);
    changed.wait_for(l, 10s, [&] { return release; });
  }
  std::atomic<bool> inside{false};
  std::mutex lock;
  std::condition_variable changed;
  bool release = false;
};

TEST(BackgroundJobQueue, JobLockRefusedDuringDelivery) {
  CBackgroundJobQueue queue;
  BlockingClient client;
  queue.Post(std::make_unique<FakeJob>(1), &client, nullptr, kJobAppend);
  // Polls for at least 5 seconds in all, less than the 10 seconds after which the delivery would
  // let go by itself.
  for (int i = 0; i < 1000 && !client.inside; ++i) std::this_thread::sleep_for(5ms);
  ASSERT_TRUE(client.inside);
  EXPECT_FALSE(queue.TryEnterJobLock());
  {
    std::lock_guard l(client.lock);
    client.release = true;
  }
  client.changed.notify_all();
  queue.WaitIdle();
  ASSERT_TRUE(queue.TryEnterJobLock());
  // The holder may post (lock B is taken again for a duplicate).
  RecordingClient other;
  queue.Post(std::make_unique<FakeJob>(2), &other, &FakeJob::Equal, kJobAppend);
  // The lock has to be given back before WaitIdle: job 2 cannot be delivered while it is held, so
  // the queue would not become idle.
  queue.LeaveJobLock();
  queue.WaitIdle();
  EXPECT_EQ(other.Results(), (std::vector<uint32_t>{2}));
}

// ---------------------------------------------------------------------------
// The picture cache.

struct PictureClient final : CPictureJobClient {
  using CPictureJobClient::CPictureJobClient;
  // Called from DeliverResults on the thread that asks for it, so reads needs no lock, unlike the
  // results of RecordingClient.
  void OnPictureRead(CPictureFileInfo& record, uint32_t result) override { reads.push_back({&record, result}); }
  std::vector<std::pair<CPictureFileInfo*, uint32_t>> reads;

  // Delivers on this (the "user-interface") thread until n reads arrived.
  void DeliverUntil(size_t n) {
    // Sleeps only when a round delivered nothing and gives up after 2000 rounds without reporting
    // it; the caller's next expectation shows the missing read.
    for (int i = 0; i < 2000 && reads.size() < n; ++i) {
      if (DeliverResults() == 0) std::this_thread::sleep_for(5ms);
    }
  }
};

TEST(PictureCache, OneRecordPerFile) {
  CPictureCache cache;
  cache.SetBasePath(u"/home/user/family");
  CPictureFileInfo* a = cache.GetInfo(u"photos/a.jpg");
  // The relative, the absolute and the dotted path all reduce to the same full path, which is the
  // key of the record. The base path has to be set before the first lookup for that.
  CPictureFileInfo* b = cache.GetInfo(u"/home/user/family/photos/a.jpg");
  CPictureFileInfo* c = cache.GetInfo(u"./photos/../photos/a.jpg");
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, c);
  EXPECT_EQ(a->GetPath(), u"/home/user/family/photos/a.jpg");
  EXPECT_NE(cache.GetInfo(u"photos/A.jpg"), a) << "file names differ by case here";
  // The host and scheme of a web address are compared without regard to case, while the path after
  // them keeps its case.
  EXPECT_EQ(cache.GetInfo(u"HTTP://Example.COM/x.png"), cache.GetInfo(u"http://example.com/x.png"));
  EXPECT_NE(cache.GetInfo(u"http://example.com/X.png"), cache.GetInfo(u"http://example.com/x.png"));
  EXPECT_EQ(cache.GetInfo(u""), nullptr);
  // Nine calls were made by now, but the one with an empty path is not counted.
  EXPECT_EQ(cache.GetLookupCount(), 8u);
  // The four records are a.jpg, A.jpg and the web pictures x.png and X.png.
  EXPECT_EQ(cache.GetCount(), 4u);
  cache.SetComputeMd5(true);
  // The record existed before the setting was changed, so GetInfo has to pass the setting on to
  // records it finds as well as to new ones.
  EXPECT_TRUE(cache.GetInfo(u"photos/a.jpg")->GetState() & kPictureWantMd5);
}

TEST(PictureCache, StateOfEachReadResult) {
  struct Case {
    uint32_t result;
    int32_t kind;
    uint32_t state;
  } cases[] = {
      {0, kImageKindPngJpeg, kPictureReadPngJpeg}, {0, kImageKindBmp, kPictureReadBmp},
      {0, kImageKindNone, kPictureCorrupted},      {2, 0, kPictureNotFound},
      {14, 0, kPictureOutOfMemory},                {kImageDownloadFailed, 0, kPictureDownloadFailed},
      {kImageUnknownType, 0, kPictureUnknownType}, {13, 0, kPictureCorrupted},
      {87, 0, kPictureCorrupted},
  };
  // With result 0 the image kind picks the state, and a read that succeeds without a known kind
  // counts as corrupted. A code with no state of its own, such as 87, ends as corrupted too.
  for (const Case& c : cases) EXPECT_EQ(PictureStateOfResult(c.result, c.kind), c.state) << c.result;
}

TEST(PictureCache, SynchronousReadsAndTexts) {
  ASSERT_TRUE(Images().Ok()) << Images().Error();
  CPictureCache cache;
  cache.SetComputeMd5(true);
  CPictureFileInfo* png = cache.GetInfo(Wide(Images().Path("rgb-dpi.png")).c_str());
  // Bit 0x100 is set only to show that a read clears it, while the named bit has to stay.
  png->SetStateBits(kPictureNamed | kPictureReading | 0x100);
  int32_t w = 0, h = 0;
  // GetDimensions answers from facts already known and does not read the file;
  // GetDimensionsReading below does.
  EXPECT_FALSE(png->GetDimensions(w, h));
  std::string text;
  EXPECT_EQ(png->GetStateText(text), 1);
  EXPECT_EQ(text, "reading...");
  png->ClearStateBits(kPictureReading);
  ASSERT_TRUE(png->GetDimensionsReading(w, h));
  EXPECT_EQ(w, 13);
  EXPECT_EQ(h, 7);
  EXPECT_EQ(png->GetThumbnail(), nullptr) << "reading the dimensions makes no image";
  EXPECT_EQ(png->GetState(), kPictureNamed | kPictureWantMd5 | kPictureHasMd5 | kPictureReadPngJpeg)
      << "only bits 0x70 survive a read";
  ASSERT_NE(png->GetMd5(), nullptr);
  EXPECT_EQ(png->GetStateText(text), 0);
  png->GetDimensionsText(text, 0);
  EXPECT_EQ(text, "13 x 7");
  png->GetDimensionsText(text, 0x100000);
  // Flag 0x100000 leaves out the spaces around the x.
  EXPECT_EQ(text, "13x7");
  png->GetResolutionText(text);
  EXPECT_EQ(text, "<299") << "11811 per metre is 299.99 per inch, cut";
  png->GetDepthText(text);
  EXPECT_EQ(text, "24");
  png->GetSizeText(text, 0);
  // Kilobytes are rounded up by adding 1023 before dividing, so a file of 1 byte shows as 1 KB.
  EXPECT_EQ(text, std::to_string((png->GetFacts().fileSize + 1023) / 1024) + " KB");
  ASSERT_NE(png->GetThumbnailSync(), nullptr);
  png->GetSizeText(text, 0);
  // The last character follows the cached image: a star while the thumbnail's pixels are held, an
  // at sign once they have been flushed.
  EXPECT_EQ(text.back(), '*');
  FlushImageCache();
  png->GetSizeText(text, 0);
  EXPECT_EQ(text.back(), '@');

  CPictureFileInfo* jpeg = cache.GetInfo(Wide(Images().Path("baseline.jpg")).c_str());
  jpeg->ReadImage(false);
  jpeg->GetResolutionText(text);
  EXPECT_EQ(text, "*96");

  CPictureFileInfo* missing = cache.GetInfo(u"/no/such/file.png");
  missing->ReadImage(true);
  EXPECT_EQ(missing->GetStateText(text), 1);
  EXPECT_EQ(text, "file not found");
  missing->GetSizeText(text, 0);
  EXPECT_EQ(text, "file not found");
  EXPECT_EQ(missing->GetMd5(), nullptr);
  // Reset clears the whole state, including the want-MD5 bit that GetInfo had set.
  missing->Reset();
  EXPECT_EQ(missing->GetState(), 0u);
}

TEST(PictureCache, SizeAndMegapixelTexts) {
  CPictureCache cache;
  TempDir dir;
  testsupport::WriteFile(dir / "one.bin", std::string(1025, 'x'));
  CPictureFileInfo* record = cache.GetInfo(Wide(dir / "one.bin").c_str());
  record->ReadImage(false);  // unknown type: size known, state 3
  std::string text;
  record->GetSizeText(text, 0);
  EXPECT_EQ(text, "unknown image type");
  // The job is never posted or run. Its facts are filled in by hand and applied on this thread,
  // which allows sizes no test file could have.
  CPictureLoadJob job(*record, cache.GetLiveness(), false);
  job.GetFacts().state = kPictureReadPngJpeg;
  job.GetFacts().width = 65535;
  job.GetFacts().height = 65535;
  job.GetFacts().fileSize = 1025;
  record->ApplyJobResult(job);
  record->GetSizeText(text, 0);
  EXPECT_EQ(text, "2 KB");
  record->GetMegapixelsText(text);
  // The product is 4294836225, too large for a signed 32-bit number. The text is cut after two
  // decimals: rounding 4294.836 would give 4294.84.
  EXPECT_EQ(text, "4294.83") << "65535 x 65535 does not wrap";
  job.GetFacts().fileSize = 5000ull * 1024;
  record->ApplyJobResult(job);
  record->GetSizeText(text, 0x80000);
  // Flag 0x80000 groups the thousands and leaves out the unit.
  EXPECT_EQ(text, "5,000");
}

TEST(PictureCache, AsyncThumbnailsShareOneJobAndApplyOnThisThread) {
  ASSERT_TRUE(Images().Ok()) << Images().Error();
  CBackgroundJobQueue queue;
  CPictureCache cache;
  PictureClient client(queue);
  CPictureFileInfo* record = cache.GetInfo(Wide(Images().Path("baseline.jpg")).c_str());
  // Every worker the queue may start is held, so the picture job waits in
  // the pending list while it is asked for twice.
  RecordingClient other;
  Gate gate;
  for (int i = 0; i < kMaxJobWorkersUrgent; ++i) {
    // Posted as urgent because appended jobs would stop at the lower worker limit and leave room
    // for the picture job to start.
    queue.Post(std::make_unique<FakeJob>(i, &gate), &other, nullptr, kJobFrontUrgent);
  }
  gate.WaitRunning(kMaxJobWorkersUrgent);
  EXPECT_EQ(record->GetThumbnailAsync(client), nullptr);
  EXPECT_EQ(record->GetThumbnailAsync(client), nullptr);
  // The second ask joins the job already pending instead of adding another.
  EXPECT_EQ(queue.GetPendingCount(), 1u);
  gate.Open();
  queue.WaitIdle();
  EXPECT_EQ(record->GetThumbnail(), nullptr) << "nothing is applied until the interface thread delivers";
  EXPECT_EQ(client.DeliverResults(), 1u) << "two asks, one read";
  ASSERT_NE(record->GetThumbnail(), nullptr);
  // Once the thumbnail is there the same call returns it at once and queues nothing.
  EXPECT_EQ(record->GetThumbnailAsync(client), record->GetThumbnail());
  EXPECT_EQ(record->GetThumbnail()->GetWidth(), 37);
  EXPECT_TRUE(record->GetState() & kPictureReadPngJpeg);
  EXPECT_EQ(client.reads.size(), 1u);

  // A finished read waiting for delivery is not asked for again.
  CPictureFileInfo* second = cache.GetInfo(Wide(Images().Path("rgb.png")).c_str());
  second->GetThumbnailAsync(client);
  queue.WaitIdle();
  EXPECT_EQ(second->GetThumbnailAsync(client), nullptr);
  queue.WaitIdle();
  // The second ask came after the read had finished but before its delivery. Without a check for
  // waiting results the file would be read twice and two would wait here.
  EXPECT_EQ(client.GetWaitingCount(), 1u);
  EXPECT_EQ(client.DeliverResults(), 1u);
  EXPECT_NE(second->GetThumbnail(), nullptr);
  client.reads.clear();

  CPictureFileInfo* missing = cache.GetInfo(u"/no/such/picture.jpg");
  // This record already has its thumbnail, so the missing file is the one read to wait for.
  record->GetThumbnailAsync(client);
  missing->GetThumbnailAsync(client);
  client.DeliverUntil(1);
  EXPECT_EQ(missing->GetState() & kPictureReadMask, kPictureNotFound);
  EXPECT_EQ(missing->GetThumbnailAsync(client), nullptr);
  EXPECT_EQ(queue.GetPendingCount(), 0u) << "a failed file is not asked for again";
}

TEST(PictureCache, ResultsForADestroyedCacheAreDropped) {
  ASSERT_TRUE(Images().Ok()) << Images().Error();
  CBackgroundJobQueue queue;
  PictureClient client(queue);
  {
    CPictureCache cache;
    cache.GetInfo(Wide(Images().Path("rgb.png")).c_str())->QueueRead(client);
    // Waits inside the block, so the read is finished while the cache still exists and only its
    // delivery is left for later.
    queue.WaitIdle();
  }
  // The result is taken out of the waiting list and counted, but OnPictureRead is not called,
  // since the record it belongs to is gone with its cache.
  EXPECT_EQ(client.DeliverResults(), 1u);
  EXPECT_TRUE(client.reads.empty());
}

// 200 pictures read by ten workers; the records are written only here, on
// the thread that plays the user interface, while the workers run.
TEST(PictureCache, TwoHundredPicturesFromTenWorkers) {
  ASSERT_TRUE(Images().Ok()) << Images().Error();
  TempDir dir;
  const char* sources[] = {"rgb.png", "baseline.jpg", "progressive.jpg", "rgb24.bmp", "four.bmp", "grey.png", "cmyk.jpg"};
  const int kPictures = 200;
  for (int i = 0; i < kPictures; ++i) {
    // The number makes each path distinct, so seven source pictures give 200 files and 200
    // records.
    std::filesystem::copy_file(Images().Path(sources[i % 7]), dir / (testsupport::Numbered("p", i) + "." + sources[i % 7]));
  }
  CBackgroundJobQueue queue;
  CPictureCache cache;
  cache.SetBasePath(Wide(dir.path()).c_str());
  cache.SetComputeMd5(true);
  PictureClient client(queue);
  std::atomic<int> wakes{0};
  // A lambda without captures, so the counter has to travel through the context pointer.
  client.SetWake([](CMainThreadJobClient*, void* context) { ++*static_cast<std::atomic<int>*>(context); }, &wakes);
  std::vector<CPictureFileInfo*> records;
  for (int i = 0; i < kPictures; ++i) {
    records.push_back(cache.GetInfo(Wide(testsupport::Numbered("p", i) + "." + sources[i % 7]).c_str()));
  }
  // Memory pressure may flush the cached images from any thread at any time
  // (the allocation-failure handler does); drawing keeps what it holds.
  std::atomic<bool> done{false};
  std::thread flusher([&] {
    while (!done) {
      FlushImageCache();
      std::this_thread::sleep_for(200us);
    }
  });
  int maxWorkers = 0;
  size_t asked = 0;
  // Asks as a repaint would, delivering in between, until every thumbnail
  // is there.
  for (int round = 0; round < 4000; ++round) {
    bool all = true;
    for (CPictureFileInfo* r : records) {
      // The round goes on past a missing thumbnail, because the ask itself is what queues the
      // read.
      if (!r->GetThumbnailAsync(client)) all = false;
    }
    ++asked;
    maxWorkers = std::max(maxWorkers, queue.GetWorkerCount());
    client.DeliverResults();
    if (all) break;
    std::this_thread::sleep_for(1ms);
  }
  queue.WaitIdle();
  // Jobs that finished after the last round are still waiting in the client, so they are delivered
  // before the reads are counted.
  client.DeliverResults();
  done = true;
  // No assertion that can leave the test stands before the join: destroying a thread that is still
  // joinable would end the whole program.
  flusher.join();
  EXPECT_LE(maxWorkers, kMaxJobWorkersUrgent);
  EXPECT_EQ(client.reads.size(), static_cast<size_t>(kPictures)) << "each file read once, however often it was asked for";
  EXPECT_GE(wakes.load(), kPictures);
  for (int i = 0; i < kPictures; ++i) {
    CPictureFileInfo* r = records[i];
    ASSERT_NE(r->GetThumbnail(), nullptr) << i;
    const auto ref = Images().Reference(sources[i % 7]);
    // Flushed or not, drawing gets the picture back.
    SharedImage image = r->GetThumbnail()->GetBitmap();
    ASSERT_TRUE(image);
    ASSERT_EQ(image->Width(), ref.width);
    // The last pixel of the last row shows wrong row order or row length. The mask drops the alpha
    // byte, which the reference does not carry.
    EXPECT_EQ(image->Get(ref.width - 1, ref.height - 1) & 0xFFFFFF, ref.Rgb(ref.width - 1, ref.height - 1))
        << sources[i % 7];
    EXPECT_TRUE(r->IsReadOk());
    EXPECT_NE(r->GetMd5(), nullptr);
  }
}

}  // namespace
