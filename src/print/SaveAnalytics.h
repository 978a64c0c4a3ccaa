#pragma once

namespace halvane {

class LayerEngine;

// "SAVE_IMAGE", then each visible layer's own event name, in stack order.
void logAllLayersForAnalytics(const LayerEngine& engine);

} // namespace halvane
