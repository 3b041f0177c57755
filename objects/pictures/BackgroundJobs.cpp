/*
 * Runs posted jobs on a limited set of worker threads and hands each result to its client. A post
 * either merges into an equal job or joins the pending list and may start a worker; workers move
 * jobs to the running list, run them without a lock, and deliver under lock B. Cancelling takes
 * the same lock, so it cannot overlap a delivery. The main-thread client only stores finished jobs
 * in the worker's call and applies them later, when DeliverResults is called.
 */
#include "objects/pictures/BackgroundJobs.h"

#include <chrono>
#include <system_error>

#include "platform/ThreadPriority.h"

CBackgroundJobQueue::~CBackgroundJobQueue() {
  WaitIdle();
  std::lock_guard lock(m_threadsLock);
  // WaitIdle returns once no worker is counted, but a thread may still be on its last statements
  // and use its Worker entry, so all are joined here.
  ReapWorkers(true);
}

uint32_t CBackgroundJobQueue::Post(std::unique_ptr<IBackgroundJob> job, IJobClient* client, JobEqualFunc equal,
                                   int mode) {
  if (!job) return 0;
  if (equal) {
    bool found = false;
    bool refused = false;
    {
      std::lock_guard lockA(m_lockA);
      // Running jobs are searched first; a match there ends the search and the pending list is
      // left alone.
      for (Node& node : m_running) {
        if (node.job->GetJobType() == job->GetJobType() && equal(*node.job, *job)) {
          found = true;
          if (node.job->Merge(*job)) node.client = client;
          else refused = true;
          break;
        }
      }
      if (!found) {
        for (auto it = m_pending.begin(); it != m_pending.end();) {
          // Taken before the splice below, which moves the node to the front; advancing from it
          // afterwards would walk the list again.
          auto next = std::next(it);
          if (it->job->GetJobType() == job->GetJobType() && equal(*it->job, *job)) {
            found = true;
            if (!it->job->Merge(*job)) {
              refused = true;
              break;
            }
            it->client = client;
            if (mode != kJobAppend) m_pending.splice(m_pending.begin(), m_pending, it);
          }
          it = next;
        }
      }
    }
    // Lock A has been released by now, as taking lock B while holding it would break the B before
    // A order.
    if (found) {
      // The duplicate is detached under lock B, so that it never fills
      // anything, and deleted outside the locks.
      ++m_busy;
      {
        std::lock_guard lockB(m_lockB);
        job->Detach();
      }
      --m_busy;
      job.reset();
      return refused ? kJobRefusedDuplicate : 0;
    }
  }

  bool due = false;
  {
    std::lock_guard lockA(m_lockA);
    Node node{std::move(job), client};
    if (mode != kJobAppend) m_pending.push_front(std::move(node));
    else m_pending.push_back(std::move(node));
    // The worker is counted under the same lock as the push, before its thread exists, so
    // simultaneous posts cannot exceed the limit. With ten workers a kJobFront post waits for one
    // of them, while kJobFrontUrgent starts an eleventh.
    if (m_workers < kMaxJobWorkers || (mode == kJobFrontUrgent && m_workers < kMaxJobWorkersUrgent)) {
      ++m_workers;
      due = true;
    }
  }
  if (due && !StartWorker()) {
    {
      std::lock_guard lockA(m_lockA);
      --m_workers;
    }
    // No thread to be had: the poster does the work itself.
    RunPending();
  }
  return 0;
}

void CBackgroundJobQueue::RunPending() {
  for (;;) {
    std::list<Node>::iterator it;
    IJobClient* client;
    {
      std::lock_guard lockA(m_lockA);
      if (m_pending.empty()) return;
      // Splicing moves the node without copying it, so the iterator stays valid until the job is
      // finished.
      m_running.splice(m_running.end(), m_pending, m_pending.begin());
      it = std::prev(m_running.end());
      // A job posted with a null client is not run at all.
      client = it->client;
    }
    // The node stays in the running list (where nobody but a merge, under
    // lock A, and a cancel, under both locks, touches it) while its job
    // runs outside every lock.
    const uint32_t result = client ? it->job->Run() : kJobCancelled;

    std::list<Node> finished;
    ++m_busy;
    {
      std::lock_guard lockB(m_lockB);
      {
        std::lock_guard lockA(m_lockA);
        finished.splice(finished.begin(), m_running, it);
        // Read again, because during the run a merge may have named another client or a cancel may
        // have set it to null.
        client = it->client;
      }
      if (client) client->OnJobDone(result, it->job);
    }
    --m_busy;
    finished.clear();  // the job goes after lock B was left
  }
}

void CBackgroundJobQueue::WorkerBody(Worker* self) {
  LowerCurrentThreadPriority();
  for (;;) {
    RunPending();
    std::lock_guard lockA(m_lockA);
    // The check and the decrement share one hold of lock A. A post therefore either comes first
    // and its job is seen here, or finds this worker no longer counted and can start another.
    if (m_pending.empty()) {
      --m_workers;
      break;
    }
  }
  // Comes last, since ReapWorkers may then join this thread and erase its Worker.
  self->done = true;
}

bool CBackgroundJobQueue::StartWorker() {
  if (m_refuseStart) return false;
  std::lock_guard lock(m_threadsLock);
  ReapWorkers(false);
  // List elements keep their address, so the thread can hold a pointer to its Worker while others
  // are added or erased.
  Worker& worker = m_threads.emplace_back();
  try {
    worker.thread = std::thread(&CBackgroundJobQueue::WorkerBody, this, &worker);
  } catch (const std::system_error&) {
    m_threads.pop_back();
    return false;
  }
  return true;
}

void CBackgroundJobQueue::ReapWorkers(bool all) {
  for (auto it = m_threads.begin(); it != m_threads.end();) {
    if (all || it->done) {
      if (it->thread.joinable()) it->thread.join();
      it = m_threads.erase(it);
    } else {
      ++it;
    }
  }
}

// Pending jobs are removed, running ones go on to their end but deliver to nobody. Holding lock B
// means a delivery already under way finishes before this returns.
void CBackgroundJobQueue::CancelJobsOf(IJobClient* client) {
  if (!client) return;
  std::list<Node> dropped;
  ++m_busy;
  {
    std::lock_guard lockB(m_lockB);
    std::lock_guard lockA(m_lockA);
    for (auto it = m_pending.begin(); it != m_pending.end();) {
      auto next = std::next(it);
      if (it->client == client) {
        it->client = nullptr;
        it->job->Detach();
        dropped.splice(dropped.end(), m_pending, it);
      }
      it = next;
    }
    for (Node& node : m_running) {
      if (node.client == client) {
        node.client = nullptr;
        node.job->Detach();
      }
    }
  }
  --m_busy;
  // The dropped jobs are deleted here, outside both locks.
  dropped.clear();
}

// The counter is raised only if it was 0; whoever loses the race takes its increment back. After
// true the caller owes a LeaveJobLock on the same thread, and a nested call returns false.
bool CBackgroundJobQueue::TryEnterJobLock() {
  if (m_busy.load() != 0) return false;
  if (m_busy.fetch_add(1) != 0) {
    --m_busy;
    return false;
  }
  m_lockB.lock();
  return true;
}

void CBackgroundJobQueue::LeaveJobLock() {
  // Unlocked before the counter drops, so that the counter does not read 0 while this thread still
  // holds lock B.
  m_lockB.unlock();
  --m_busy;
}

int CBackgroundJobQueue::GetWorkerCount() {
  std::lock_guard lockA(m_lockA);
  return m_workers;
}

size_t CBackgroundJobQueue::GetPendingCount() {
  std::lock_guard lockA(m_lockA);
  return m_pending.size();
}

// The pointers own nothing: once lock A is released, a worker or a cancel may delete the jobs.
std::vector<const IBackgroundJob*> CBackgroundJobQueue::GetPendingJobs() {
  std::lock_guard lockA(m_lockA);
  std::vector<const IBackgroundJob*> jobs;
  for (const Node& node : m_pending) jobs.push_back(node.job.get());
  return jobs;
}

void CBackgroundJobQueue::WaitIdle() {
  for (;;) {
    {
      std::lock_guard lockA(m_lockA);
      if (m_pending.empty() && m_running.empty() && m_workers == 0) return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

CBackgroundJobQueue& GetBackgroundJobQueue() {
  // Destroyed at program exit, where the destructor waits for the remaining jobs.
  static CBackgroundJobQueue queue;
  return queue;
}

uint32_t PostBackgroundJob(std::unique_ptr<IBackgroundJob> job, IJobClient* client, JobEqualFunc equal, int mode) {
  return GetBackgroundJobQueue().Post(std::move(job), client, equal, mode);
}
void CancelJobsOf(IJobClient* client) { GetBackgroundJobQueue().CancelJobsOf(client); }
bool TryEnterJobLock() { return GetBackgroundJobQueue().TryEnterJobLock(); }
void LeaveJobLock() { GetBackgroundJobQueue().LeaveJobLock(); }

// ---------------------------------------------------------------------------

CMainThreadJobClient::~CMainThreadJobClient() { Cancel(); }

// The wake function is copied under the lock but called after it is released, so it may call this
// client's own methods, which take the same non-recursive mutex.
void CMainThreadJobClient::OnJobDone(uint32_t result, std::unique_ptr<IBackgroundJob>& job) {
  WakeFunc wake;
  void* context;
  {
    std::lock_guard lock(m_lock);
    m_done.emplace_back(result, std::move(job));
    wake = m_wake;
    context = m_wakeContext;
  }
  if (wake) wake(this, context);
}

size_t CMainThreadJobClient::DeliverResults() {
  std::list<std::pair<uint32_t, std::unique_ptr<IBackgroundJob>>> done;
  {
    std::lock_guard lock(m_lock);
    // Swapping the list out lets Apply run without the lock; jobs that finish meanwhile wait for
    // the next call.
    done.swap(m_done);
  }
  for (auto& [result, job] : done) Apply(result, *job);
  return done.size();
}

void CMainThreadJobClient::Cancel() {
  // The queue goes first: once it returns, no further result can arrive, so the swap below catches
  // everything left.
  m_queue.CancelJobsOf(this);
  std::list<std::pair<uint32_t, std::unique_ptr<IBackgroundJob>>> done;
  {
    std::lock_guard lock(m_lock);
    done.swap(m_done);
  }
}

size_t CMainThreadJobClient::GetWaitingCount() {
  std::lock_guard lock(m_lock);
  return m_done.size();
}

bool CMainThreadJobClient::IsWaiting(bool (*accept)(const IBackgroundJob& job, const void* context),
                                     const void* context) {
  std::lock_guard lock(m_lock);
  for (const auto& entry : m_done) {
    // The predicate runs under the lock, so it must not call back into this client's locking
    // methods.
    if (accept(*entry.second, context)) return true;
  }
  return false;
}
