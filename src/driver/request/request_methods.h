// The published methods through which an application asks for images, waits for them and gives them
// back. They run on the application's threads, any number at a time, and return a negative code on
// failure.
#pragma once

#include <mutex>
#include <shared_mutex>

#include "driver/request/worker.h"

namespace qx {

class RequestMethods {
 public:
  RequestMethods(const DriverLists& lists, ProcessingChain& chain, RequestPool& requests,
                 Worker& worker, const LogMsgWriter& log);
  // Sees out every call that waits. Before, the close has ended the waits for results, and stopped
  // the worker, which ends those of resets.
  ~RequestMethods();

  // Ends every wait for a result, now and later, as abandoned: once the close has begun, no result
  // comes any more. Any thread may call.
  void EndWaits();

  const LogMsgWriter& Log() const { return log_; }

 private:
  // These two return a request's number.
  int ImageRequestSingle(int controlNumber);
  int ImageRequestWaitFor(int timeout_ms, int queueNumber);
  int ImageRequestUnlock(int number);
  int ImageRequestConfigure(int number);
  int ImageRequestResultQueueElementCount(int queueNumber);
  // The arguments are the device object's.
  int ImageRequestReset(int first, int second);

  int QueueCapture(CComponentRef control);
  int UpdateBufferLayout(CComponentRef control);
  // Null, and reported in the name of `function`, when there is no such queue.
  Worker::ResultQueue* FindResultQueue(int number, const char* function) const;

  const DriverLists& lists_;
  ProcessingChain& chain_;
  RequestPool& requests_;
  Worker& worker_;
  const LogMsgWriter& log_;
  std::mutex layoutRequestMutex_;  // taken before any lock that preparing a request needs
  std::shared_mutex waiting_;      // held shared by the calls that wait, for the destructor
};

}  // namespace qx
