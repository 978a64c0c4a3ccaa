#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "layers/LayerInformation.h"
#include "platform/image/Bitmap.h"
#include "platform/photos/PhotoAsset.h"

namespace halvane {

class PhotoLibrary;

// The "modify" destination: the developed picture replaces the photo in the
// library as JPEG at quality 1.0, and the stack's records travel with it as a
// print, so the edit can be reopened. The library keeps the first original.
class AssetModifier {
public:
    // `done` runs once on the main queue: true when the library took the
    // change, else false with the library's reason (logged as "Error: %@").
    static void modifyAsset(std::shared_ptr<PhotoLibrary> library, const PhotoAsset& asset, const BitmapRef& picture,
                            const std::vector<LayerInformationRef>& records,
                            std::function<void(bool saved, const std::string& error)> done);
};

} // namespace halvane
