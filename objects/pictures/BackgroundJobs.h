#pragma once
// The background job queue: work that must not freeze the user interface
// (reading and downloading pictures) runs on up to ten worker threads, and
// each result is handed to the client that asked for it.
//
// Two locks: lock A (a plain mutex) guards the pending and running lists and
// the worker count, and is never held while a job runs or a client is
// called. Lock B (recursive: a client holding it through TryEnterJobLock may
// post, which takes it again for a duplicate) is held while a result is
// delivered, while jobs are cancelled and while a duplicate is dropped, so
// that these exclude each other. Order: B before A, always. A busy counter
// tells the user-interface thread that a delivery or a cancel is under way,
// so that TryEnterJobLock answers at once instead of blocking.
//
// Deliveries happen on the worker thread under lock B; a client must not
// wait for the user-interface thread there. Clients of the model hand the
// result on (CMainThreadJobClient keeps it for the user-interface thread to
// apply). After CancelJobsOf(client) returns, the client is never called
// again by this queue.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class IBackgroundJob {
 public:
  virtual ~IBackgroundJob() = default;
  virtual int32_t GetJobType() const = 0;
  // Forgets whatever the job was to fill (its owner is going away).
  virtual void Detach() = 0;
  // A duplicate of this job was posted: true when this job takes it over
  // (the duplicate is dropped), false when the post is refused.
  virtual bool Merge(IBackgroundJob& duplicate) = 0;
  // Does the work on a worker thread; the result is passed to the client.
  virtual uint32_t Run() = 0;
};

class IJobClient {
 public:
  // Called on the worker thread under lock B with the job's result (995 for
  // a job that was cancelled before it ran is never delivered). The client
  // may take the job (move it out); otherwise it is deleted afterwards.
  virtual void OnJobDone(uint32_t result, std::unique_ptr<IBackgroundJob>& job) = 0;

 protected:
  ~IJobClient() = default;
};

using JobEqualFunc = bool (*)(const IBackgroundJob& a, const IBackgroundJob& b);

enum : int {
  kJobAppend = 0,       // at the end of the pending list
  kJobFront = 1,        // at the front
  kJobFrontUrgent = 2,  // at the front, and a worker is started for it
};

inline constexpr uint32_t kJobRefusedDuplicate = 997;
inline constexpr uint32_t kJobCancelled = 995;
inline constexpr int kMaxJobWorkers = 10;
// Urgent posts may start workers beyond the ten, up to this many in all.
inline constexpr int kMaxJobWorkersUrgent = 16;

class CBackgroundJobQueue {
 public:
  CBackgroundJobQueue() = default;
  // Waits for the workers (their jobs run to the end).
  ~CBackgroundJobQueue();
  CBackgroundJobQueue(const CBackgroundJobQueue&) = delete;
  CBackgroundJobQueue& operator=(const CBackgroundJobQueue&) = delete;

  // 0, or kJobRefusedDuplicate when an equal job refused to merge (the new
  // job is deleted either way when it is a duplicate).
  uint32_t Post(std::unique_ptr<IBackgroundJob> job, IJobClient* client, JobEqualFunc equal, int mode);
  // Drops the client's pending jobs and detaches its running ones.
  void CancelJobsOf(IJobClient* client);
  bool TryEnterJobLock();
  void LeaveJobLock();

  int GetWorkerCount();
  size_t GetPendingCount();
  // The pending jobs in the order they will run (diagnostics and tests).
  std::vector<const IBackgroundJob*> GetPendingJobs();
  // Blocks until no job is pending or running and no worker is left (tests,
  // shutdown).
  void WaitIdle();

  // Makes starting a worker fail (tests of the fallback that runs the jobs
  // on the posting thread).
  void SetWorkerStartRefused(bool refused) { m_refuseStart = refused; }

 private:
  struct Node {
    std::unique_ptr<IBackgroundJob> job;
    IJobClient* client;
  };
  struct Worker {
    std::thread thread;
    std::atomic<bool> done{false};
  };

  void RunPending();
  void WorkerBody(Worker* self);
  bool StartWorker();
  void ReapWorkers(bool all);

  std::mutex m_lockA;
  std::recursive_mutex m_lockB;
  std::atomic<int> m_busy{0};
  std::list<Node> m_pending;
  std::list<Node> m_running;
  int m_workers = 0;
  std::condition_variable m_idle;

  std::mutex m_threadsLock;
  std::list<Worker> m_threads;
  std::atomic<bool> m_refuseStart{false};
};

// The program-wide queue and its operations.
CBackgroundJobQueue& GetBackgroundJobQueue();
uint32_t PostBackgroundJob(std::unique_ptr<IBackgroundJob> job, IJobClient* client, JobEqualFunc equal, int mode);
void CancelJobsOf(IJobClient* client);
bool TryEnterJobLock();
void LeaveJobLock();

// A client whose results are applied on the user-interface thread: the
// worker only keeps the finished job, and calls the wake function (which
// the application sets to schedule DeliverResults on its main loop).
// DeliverResults runs on the user-interface thread and calls Apply for
// each job in the order they finished. Cancel (and the destructor) drop the
// client's jobs in the queue and those kept for delivery.
class CMainThreadJobClient : public IJobClient {
 public:
  explicit CMainThreadJobClient(CBackgroundJobQueue& queue = GetBackgroundJobQueue()) : m_queue(queue) {}
  virtual ~CMainThreadJobClient();
  CMainThreadJobClient(const CMainThreadJobClient&) = delete;
  CMainThreadJobClient& operator=(const CMainThreadJobClient&) = delete;

  void OnJobDone(uint32_t result, std::unique_ptr<IBackgroundJob>& job) final;
  // The number of jobs applied.
  size_t DeliverResults();
  void Cancel();
  size_t GetWaitingCount();
  // Whether a finished job that the predicate accepts waits for delivery.
  bool IsWaiting(bool (*accept)(const IBackgroundJob& job, const void* context), const void* context);
  CBackgroundJobQueue& GetQueue() noexcept { return m_queue; }

  using WakeFunc = void (*)(CMainThreadJobClient* client, void* context);
  void SetWake(WakeFunc wake, void* context) {
    std::lock_guard lock(m_lock);
    m_wake = wake;
    m_wakeContext = context;
  }

 protected:
  // On the user-interface thread.
  virtual void Apply(uint32_t result, IBackgroundJob& job) = 0;

 private:
  CBackgroundJobQueue& m_queue;
  std::mutex m_lock;
  std::list<std::pair<uint32_t, std::unique_ptr<IBackgroundJob>>> m_done;
  WakeFunc m_wake = nullptr;
  void* m_wakeContext = nullptr;
};
