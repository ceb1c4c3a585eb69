// Owns a device's requests, and knows which of them are free. Any thread may call it.
//
// Its lock is taken before a request's own, and the tree lock is never taken under it.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "driver/chain/processing_chain.h"
#include "driver/driver_lists.h"

namespace qx {

class RequestPool {
 public:
  using Factory = std::function<std::unique_ptr<CProcHead>(CComponentRef list, int number)>;

  RequestPool(const DriverLists& lists, ProcessingChain& chain, const LogMsgWriter& log,
              Factory createProcHead);

  // Makes as many requests as "RequestCount" says, and writes back how many there are if it cannot:
  // none is deleted while any is in use.
  void UpdateRequestArray();

  // Takes the request with that number, or with a negative one that which has been free the
  // longest, and puts it into `state`. Null, with the last error set, when none at all is free.
  // Raises ERequest when that one is not.
  CProcHead* GetFreeRequest(int number, TRequestState state);

  // Frees a request that is ready or being configured. Returns 0 or an error code.
  int Unlock(int number);
  // Frees a request that was taken but will never reach the application.
  void TakeBack(CProcHead& request);

  // The request that only works out layouts; it exists from the first UpdateRequestArray on.
  CProcHead& LayoutRequest() const { return *layoutRequest_; }

 private:
  void Resize(std::size_t count);
  void CreateLayoutRequest();
  void AppendRequest();
  void DeleteLastRequest();
  int ProcHeadUnlock(CProcHead& request);

  const DriverLists& lists_;
  ProcessingChain& chain_;
  const LogMsgWriter& log_;
  const Factory createProcHead_;
  std::unique_ptr<CProcHead> layoutRequest_;

  std::mutex mutex_;                                  // guards the two below
  std::vector<std::unique_ptr<CProcHead>> requests_;  // by number
  std::deque<CProcHead*> free_;                       // in the order in which they became so
};

// What the host is told when an exception ends an operation on that request.
std::string RequestFailureText(int number, const Eqx& error);

}  // namespace qx
