/*
 * Records a save event, then one event for each visible layer of the engine, in the order the
 * engine gives them.
 */
#include "print/SaveAnalytics.h"

#include "foundation/MyAnalytics.h"
#include "layers/LayerEngine.h"

namespace halvane {

void logAllLayersForAnalytics(const LayerEngine& engine) {
    MyAnalytics::logEvent("SAVE_IMAGE");
    for (const DarkroomLayerRef& layer : engine.getAllVisibleLayers())
        MyAnalytics::logEvent(layer->getAnalyticsNameForLayer());
}

} // namespace halvane
