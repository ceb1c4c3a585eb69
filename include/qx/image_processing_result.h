// What a processing step did to a request's image: the values of its entry in the request's
// "Info/ImageProcessingResults", as the driver publishes them and a host reads them.
#pragma once

namespace qx {

enum class TImageProcessingResult { kNotActive, kApplied, kFailed, kSkipped, kNotApplicable };

}  // namespace qx
