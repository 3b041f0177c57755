#pragma once
// A small pool of worker threads for work that splits into independent
// pieces of plain bytes (deflating the blocks of a large buffer): the
// caller hands over a count and a task, the task runs once for every index
// below the count, on the workers and on the calling thread together, and
// the call returns when every index has run.
//
// Workers never touch a document or a window: a task works only on the
// bytes its caller handed to it and writes only to what belongs to its own
// index, so the caller reads the results once the call has returned
// without any further locking.
//
// The calling thread takes indices too, so a call always finishes, even
// when every worker is busy with another caller's task or the pool has no
// worker at all; calls from several threads at once, and from inside a
// task, are allowed. The pool of the process (Shared) starts on first use
// with one worker fewer than the process may use processors (at most
// kMaxSharedWorkers); with one processor there is none, and callers run
// their pieces themselves.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class WorkerPool {
 public:
  // The most workers the shared pool starts, beside the calling thread.
  static constexpr unsigned kMaxSharedWorkers = 7;

  // Starts `workers` threads; fewer when the system refuses more (none at
  // all is a pool whose callers do all the work).
  explicit WorkerPool(unsigned workers);
  // Waits for the workers to finish and ends them. No call may be running.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  unsigned WorkerCount() const noexcept { return static_cast<unsigned>(m_threads.size()); }

  // Runs task(i) for every i below count, each exactly once, in no given
  // order, and returns when all have run. When tasks throw, every index
  // still runs and the first exception caught is thrown again here.
  void RunEach(size_t count, const std::function<void(size_t)>& task);

  // The pool of the process, started on first use and kept until the
  // process ends; null on a machine with one core.
  static WorkerPool* Shared();

 private:
  struct Job;
  void WorkerLoop();
  static void RunIndices(Job& job, size_t& ran, std::exception_ptr& error);
  void Settle(Job& job, size_t ran, std::exception_ptr& error);

  std::mutex m_mutex;
  std::condition_variable m_wake;  // workers: a job is queued, or the pool ends
  std::condition_variable m_done;  // callers: a job may be complete
  std::deque<Job*> m_queue;        // jobs with indices not yet taken
  bool m_stopping = false;
  std::vector<std::thread> m_threads;
};
