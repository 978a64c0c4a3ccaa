#pragma once

// Helpers shared by the benchmark files.

#include <QTemporaryDir>

#include <functional>
#include <optional>
#include <string>

#include "platform/image/Bitmap.h"
#include "print/Print.h"

namespace halvane::bench {

// A camera-like picture: gradients, broad shapes, fine texture and noise,
// so codecs and filters see real detail.
BitmapRef cameraLikePhoto(int width, int height);

// Runs the event loop until the condition holds or the time is up, sleeping
// while nothing happens (a spinning loop would take a core from the work
// being measured). The condition is asked at least every `tickSeconds`.
bool pumpEventsUntil(const std::function<bool()>& done, double seconds = 120.0, double tickSeconds = 0.02);

// A home of its own for one benchmark: settings, caches and documents in a
// temporary folder, the earlier environment back afterwards.
class TemporaryHome {
public:
    TemporaryHome();
    ~TemporaryHome();
    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;
    std::string path() const { return dir_.path().toStdString(); }

private:
    QTemporaryDir dir_;
    std::optional<std::string> saved_[4];
};

// Films and textures from the main build's generated set (build/resources),
// the catalogue loaded; false when they are not built yet.
bool useBuiltResources();

// The film alone, or six layers: film, light leak, dust, exposure, contrast,
// vignette.
PrintRef filmPrint(bool sixLayers);

// Grants the photo library access to this folder, as the user's choice would.
void grantLibraryAccess(const std::string& root);

} // namespace halvane::bench
