/*
 * Finds resource pictures by name, decodes them and keeps them in a process-wide, mutex-guarded
 * cache, and converts between the core's bitmaps and QImage. imageNamed tries each device-variant
 * file name in order, caches the first that decodes, and otherwise falls back to uncached
 * documents-folder pictures. toQImage wraps a bitmap's pixels without copying, while toBitmap
 * copies an image's rows out.
 */
#include "widgets/WidgetImages.h"

#include "foundation/Util.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/image/ImageCodec.h"

#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <tuple>

namespace halvane {

namespace {

struct CacheKey {
    std::string name;
    ScreenModel screen;
    std::string folder;
    bool operator<(const CacheKey& o) const
    {
        // The screen's size and scale and the resource folder are part of the key, so a picture
        // read for another screen model or folder is never returned.
        return std::tie(name, screen.width, screen.height, screen.scale, folder)
            < std::tie(o.name, o.screen.width, o.screen.height, o.screen.scale, o.folder);
    }
};

std::mutex cacheMutex;
std::map<CacheKey, QImage>& cache()
{
    // Never destroyed: the library queue may still be filling it while the
    // program exits.
    static auto* pictures = new std::map<CacheKey, QImage>();
    return *pictures;
}

// Qt calls this once the image's pixel data is no longer used; deleting the heap BitmapRef lets
// the bitmap go.
void releaseBitmap(void* info)
{
    delete static_cast<BitmapRef*>(info);
}

} // namespace

double WidgetImages::scaleOfVariant(const std::string& variantName)
{
    // The last '@' counts: "x-812h@2x" reads 2 from "2x", while "x@10x" gives 1 because 10 is
    // above 8, and "x@x" or "x@3" give 1 too.
    const size_t at = variantName.rfind('@');
    if (at == std::string::npos)
        return 1.0;
    int scale = 0;
    size_t i = at + 1;
    while (i < variantName.size() && variantName[i] >= '0' && variantName[i] <= '9')
        scale = scale * 10 + (variantName[i++] - '0');
    if (i >= variantName.size() || variantName[i] != 'x' || scale <= 0 || scale > 8)
        return 1.0;
    return scale;
}

QImage WidgetImages::imageNamed(const std::string& name)
{
    if (name.empty())
        return {};
    const Util::ImageCandidates c = Util::imageCandidatesForDeviceWithName(name);
    const CacheKey key {name, Util::getScreenModel(), Paths::resourceFolder()};
    {
        // The lock covers only the lookup, so two callers missing at once may both decode the
        // picture; the later store replaces the earlier.
        std::lock_guard lock(cacheMutex);
        auto it = cache().find(key);
        if (it != cache().end())
            return it->second;
    }
    for (const std::string& candidate : c.names) {
        const std::string path = key.folder + "/" + candidate + "." + c.type;
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec))
            continue;
        std::string reason;
        BitmapRef bitmap = decodeImageFile(path, &reason);
        if (!bitmap) {
            Log::message("Cannot read the picture " + path + ": " + reason);
            continue;
        }
        // The variant's stated scale becomes the device pixel ratio, so a "@2x" picture 100 pixels
        // wide is 50 points wide.
        QImage image = toQImage(bitmap, scaleOfVariant(candidate));
        std::lock_guard lock(cacheMutex);
        cache()[key] = image;
        return image;
    }
    // Downloaded article pictures live in the documents folder and may
    // change, so they are not kept.
    if (BitmapRef bitmap = Util::getImageFromDocumentsWithFileName(c.baseName))
        return toQImage(bitmap);
    Log::message("\n\nERROR!!!!!! KAN INTE HITTA BILDEN " + c.baseName + " ÖVERHUVUDTAGET!!!!!\n\n");
    return {};
}

void WidgetImages::clearCache()
{
    std::lock_guard lock(cacheMutex);
    cache().clear();
}

QImage WidgetImages::toQImage(const BitmapRef& bitmap, double devicePixelRatio)
{
    if (!bitmap || bitmap->width() <= 0 || bitmap->height() <= 0)
        return {};
    // Bitmap rows are premultiplied R, G, B, A bytes: Qt's RGBA8888 layout.
    const Bitmap& b = *bitmap;
    QImage image(b.data(), b.width(), b.height(), qsizetype(b.rowBytes()), QImage::Format_RGBA8888_Premultiplied,
        releaseBitmap, new BitmapRef(bitmap));
    // A ratio of zero or below falls back to 1.
    image.setDevicePixelRatio(devicePixelRatio > 0.0 ? devicePixelRatio : 1.0);
    return image;
}

BitmapRef WidgetImages::toBitmap(const QImage& image)
{
    if (image.isNull())
        return nullptr;
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    BitmapRef bitmap = Bitmap::createUninitialized(rgba.width(), rgba.height());
    if (!bitmap)
        return nullptr;
    for (int y = 0; y < rgba.height(); ++y)
        std::memcpy(bitmap->row(y), rgba.constScanLine(y), bitmap->rowBytes());
    return bitmap;
}

} // namespace halvane
