#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/CancelToken.h"
#include "platform/image/Bitmap.h"
#include "platform/photos/PhotoAsset.h"
#include "print/Print.h"

namespace halvane {

class PhotoLibrary;

// What the darkroom reopens a library photo with.
struct ReopenedPhoto {
    // The picture the stack is built on: the unedited original when the photo
    // carries a print of ours, else the photo as it is.
    BitmapRef picture;
    // `picture` as the screen shows it, made on the worker by the caller's fit.
    BitmapRef fitted;
    // The stored print, or nothing when the photo has none we recognise.
    PrintRef print;
    std::string error;  // why there is no picture
    // Why the stored edit was refused (damaged, or asking too much); the
    // picture is then the unedited original.
    std::string printError;
};

// Reads a library photo for the darkroom on a worker: a print of this program
// is recognised, parsed and paired with the untouched original, so the stored
// edit is rebuilt live and never applied twice.
class PrintReopener {
public:
    using Fit = std::function<BitmapRef(const BitmapRef& picture)>;
    // `done` runs once on the main queue unless `cancel` is cancelled first.
    // `fit`, when given, makes ReopenedPhoto::fitted on the worker.
    static void reopen(std::shared_ptr<PhotoLibrary> library, const PhotoAsset& asset, CancelToken cancel,
                       std::function<void(ReopenedPhoto)> done, Fit fit = {});
};

} // namespace halvane
