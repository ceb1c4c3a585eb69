// The last step of the chain. It brings the finished image to where the application reads it, and
// hands the request to the worker.
#pragma once

#include <cstdint>

#include "driver/chain/func_obj.h"

namespace qx {

class CBufferFunc final : public CFuncObj {
 public:
  explicit CBufferFunc(CDriver& owner) : CFuncObj(owner, "Buffer") {}

  int Execute(CProcHead& request) override;

  // How many requests it has handed over. Guarded by the chain lock.
  std::uint64_t CompletedCount() const { return completedCount_; }

 private:
  TRequestResult Deliver(CProcHead& request);
  void MoveImage(CProcHead& request, CImageLayout2D& destination);

  std::uint64_t completedCount_ = 0;
};

}  // namespace qx
