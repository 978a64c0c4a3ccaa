#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/CancelToken.h"
#include "platform/image/Bitmap.h"
#include "print/BandChain.h"
#include "print/DateStamp.h"
#include "print/Print.h"

namespace halvane {

// A print developed at the photograph's full resolution a band of rows at a
// time, on request: what the darkroom shows above its fitted size. Bands are
// exactly the rows of the saved picture (the band chain, the date stamped at
// its export size). A print the bands cannot take is developed whole once,
// on the first request, and handed out a band at a time.
//
// Made and used on a worker; bands may be asked for from several threads.
class RegionDevelopment {
public:
    struct Source {
        PrintRef print;      // the records are copied
        BitmapRef negative;  // the upright photograph at full resolution
        std::optional<std::string> dateText;
        std::optional<DarkroomViewGeometry> dateView;
        // About this many rows to a band (rounded up to the renderer's tiles).
        int bandRows = 128;
    };

    // Nothing, with why, when there is no photograph or the whole picture
    // cannot be developed (or the making was cancelled, without a why).
    static std::shared_ptr<RegionDevelopment> make(const Source& source, std::string* why,
                                                   const CancelToken& cancel = {});

    // The developed picture's size.
    int width() const { return width_; }
    int height() const { return height_; }
    // Rows of each band but the last.
    int bandRows() const { return bandRows_; }
    int bandCount() const { return (height_ + bandRows_ - 1) / bandRows_; }
    bool byBands() const { return bool(chain_); }
    // The part of the photograph the picture comes from (top-left origin), for
    // showing the photograph itself in its place.
    const BandChain::Area& source() const { return area_; }
    const BitmapRef& negative() const { return negative_; }

    // Band `index` (rows index * bandRows() on) developed; nothing when it is
    // out of range, cancelled or failed.
    BitmapRef developBand(int index, const CancelToken& cancel = {}) const;

private:
    RegionDevelopment() = default;

    BitmapRef negative_;
    std::shared_ptr<const BandChain> chain_;
    std::optional<BandDateStamp> stamp_;
    BitmapRef whole_; // without a chain: the picture developed whole
    BandChain::Area area_;
    int width_ = 0, height_ = 0, bandRows_ = 1;
};

} // namespace halvane
