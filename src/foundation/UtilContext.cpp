#include "foundation/Util.h"

namespace halvane {

CIContextRef Util::getContext() { return CIContext::sharedContext(); }

void Util::resetCIContext() { CIContext::resetSharedContext(); }

} // namespace halvane
