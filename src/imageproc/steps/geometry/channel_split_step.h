// The step "ChannelSplit": re-arranges the channels of the image into an image of one channel.
#pragma once

#include "filters/channels/channel_split_filter.h"
#include "imageproc/steps/image_proc_func.h"

namespace qx {

class CImageProcFuncChannelSplit final : public FilterStep<CFltChannelSplit> {
 public:
  explicit CImageProcFuncChannelSplit(CDriver& owner);

  int Prepare(CProcHead& request) override;
  int QueryOutputFormatExecute(CProcHead& request) override;

 private:
  void PropertyChanged(CComponentRef changed);
};

}  // namespace qx
