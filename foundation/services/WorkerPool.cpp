#include "foundation/services/WorkerPool.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>

#include "platform/ThreadPriority.h"

// One call of RunEach. It lives on the caller's stack: the caller leaves
// only when no worker holds it any more (visitors 0), so nothing refers to
// it after the call.
struct WorkerPool::Job {
  Job(const std::function<void(size_t)>& t, size_t n) : task(t), count(n) {}
  const std::function<void(size_t)>& task;
  const size_t count;
  std::atomic<size_t> next{0};  // the next index to take
  // Under the pool's mutex:
  size_t finished = 0;       // indices that have run
  unsigned visitors = 0;     // workers taking indices of this job
  std::exception_ptr error;  // the first a task threw
};

WorkerPool::WorkerPool(unsigned workers) {
  m_threads.reserve(workers);
  for (unsigned i = 0; i < workers; ++i) {
    try {
      m_threads.emplace_back([this] { WorkerLoop(); });
    } catch (const std::system_error&) {
      break;  // the callers do the share of the threads that did not start
    }
  }
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
  }
  m_wake.notify_all();
  for (std::thread& thread : m_threads) thread.join();
}

void WorkerPool::RunIndices(Job& job, size_t& ran, std::exception_ptr& error) {
  for (;;) {
    const size_t i = job.next.fetch_add(1, std::memory_order_relaxed);
    if (i >= job.count) return;
    try {
      job.task(i);
    } catch (...) {
      if (!error) error = std::current_exception();
    }
    ++ran;
  }
}

// Called with the mutex held by a thread that has stopped taking indices of
// the job (so every index is taken): the job leaves the queue and counts
// what that thread ran.
void WorkerPool::Settle(Job& job, size_t ran, std::exception_ptr& error) {
  auto queued = std::find(m_queue.begin(), m_queue.end(), &job);
  if (queued != m_queue.end()) m_queue.erase(queued);
  job.finished += ran;
  if (error && !job.error) job.error = error;
}

void WorkerPool::WorkerLoop() {
  std::unique_lock lock(m_mutex);
  for (;;) {
    m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
    if (m_queue.empty()) return;  // stopping, and nothing left to help with
    Job& job = *m_queue.front();
    ++job.visitors;
    lock.unlock();
    size_t ran = 0;
    std::exception_ptr error;
    RunIndices(job, ran, error);
    lock.lock();
    Settle(job, ran, error);
    --job.visitors;
    if (job.visitors == 0 && job.finished == job.count) m_done.notify_all();
  }
}

void WorkerPool::RunEach(size_t count, const std::function<void(size_t)>& task) {
  if (count == 0) return;
  Job job(task, count);
  const bool shared = count > 1 && !m_threads.empty();
  if (shared) {
    {
      std::lock_guard lock(m_mutex);
      m_queue.push_back(&job);
    }
    // The caller takes indices too: wake no more workers than there are
    // indices left for them.
    if (count - 1 >= m_threads.size()) {
      m_wake.notify_all();
    } else {
      for (size_t i = 1; i < count; ++i) m_wake.notify_one();
    }
  }
  size_t ran = 0;
  std::exception_ptr error;
  RunIndices(job, ran, error);
  if (shared) {
    std::unique_lock lock(m_mutex);
    Settle(job, ran, error);
    m_done.wait(lock, [&job] { return job.visitors == 0 && job.finished == job.count; });
    error = job.error;
  }
  if (error) std::rethrow_exception(error);
}

WorkerPool* WorkerPool::Shared() {
  static WorkerPool* const shared = []() -> WorkerPool* {
    // The processors the process may use, not those the machine has: a
    // container allowed two of eight would otherwise run seven workers on two.
    const unsigned cores = UsableProcessorCount();
    if (cores <= 1) return nullptr;
    // Never destroyed: its idle workers end with the process. Ending them
    // from a static destructor could race with another static's last save,
    // and would hang in a forked child, where those threads do not exist.
    return new WorkerPool(std::min(cores - 1, kMaxSharedWorkers));
  }();
  return shared;
}
