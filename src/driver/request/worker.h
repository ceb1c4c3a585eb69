// The thread between the application and the device, with the queues around it. It hands captures
// to the device object, publishes the requests that come back, and carries out resets.
//
// Any thread may call the public operations, except that one and the same starts and stops it.
#pragma once

#include <array>
#include <atomic>
#include <deque>
#include <mutex>
#include <variant>
#include <vector>

#include "driver/request/queue.h"
#include "driver/request/request_pool.h"
#include "driver/statistics/statistics.h"
#include "qx/function_ref.h"
#include "runtime/thread/thread.h"

namespace qx {

class CMemMGR;

class Worker {
 public:
  using ResultQueue = CQueue<int>;  // of request numbers

  Worker(ProcessingChain& chain, RequestPool& requests, Statistics& statistics, CMemMGR& memory,
         const LogMsgWriter& log, int resultQueueCount);

  void Start();
  void Stop();
  bool IsRunning() const { return running_; }
  void SetPriority(ThreadPriority priority) { thread_.SetPriority(priority); }

  // These two hand the request over: the caller must not touch it afterwards.
  void PostCapture(CProcHead& request);
  void PostRequestDone(TRequestResult result, CProcHead& request);
  // `ended` is set once no request is under way any more. False when the worker has left.
  bool PostReset(std::array<int, 2> arguments, CEvent& ended);
  // A buffer has become free, so the device may accept a capture that it refused so far.
  void NoteFreedRequest();

  std::deque<ResultQueue>& ResultQueues() { return results_; }

 private:
  struct RequestDone {
    CProcHead* request = nullptr;
    TRequestResult result = TRequestResult::kOK;
  };
  struct Reset {
    std::array<int, 2> arguments;
    CEvent* ended;
  };
  using ControlMessage = std::variant<RequestDone, Reset>;

  struct Counters {
    std::int64_t requests = 0;  // taken from the queue, whether served or deleted
    std::int64_t requestsDeleted = 0;
    std::int64_t results = 0;
    std::int64_t resultsDeleted = 0;
    int inProgress = 0;

    std::int64_t Unfinished() const { return requests - requestsDeleted - results; }
  };

  void WorkerThread(std::stop_token stop);
  bool ServeNextMessage();
  void Capture(CProcHead& request);
  void Serve(const RequestDone& done);
  void Serve(const Reset& reset);
  void Publish(CProcHead& request, TRequestResult result);
  void ClearRequestQueue();
  void CheckEndOfClearQueue();
  void Leave();
  bool IsClearing() const { return !resetsWaiting_.empty(); }
  bool Guarded(FunctionRef<void()> work) const;

  ProcessingChain& chain_;
  RequestPool& requests_;
  Statistics& statistics_;
  CMemMGR& memory_;
  const LogMsgWriter& log_;

  Doorbell work_;
  CQueue<CProcHead*> captures_{&work_};
  CQueue<ControlMessage> control_{&work_};
  std::deque<ResultQueue> results_;

  std::mutex sequenceMutex_;  // keeps the captures in the order of their numbers
  std::uint32_t nextSequenceNumber_ = 0;

  // The thread's own.
  Counters counters_;
  std::vector<CEvent*> resetsWaiting_;

  std::atomic<bool> running_ = false;
  CThread thread_;
};

}  // namespace qx
