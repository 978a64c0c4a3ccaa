/*
 * Sets up the development of a print at the photograph's full size, band by band. make copies the
 * print's records and tries to build a band chain for the photograph's size. When a chain is made
 * and any date label fits, developBand develops each requested band from the negative through that
 * chain. Otherwise make develops the whole picture at once on its own LayerEngine, and developBand
 * copies bands of rows out of it. On a made region, exactly one of chain_ and whole_ is set.
 */
#include "print/RegionDevelopment.h"

#include <algorithm>
#include <cstring>

#include "layers/LayerEngine.h"
#include "platform/filters/CIContext.h"
#include "print/Development.h"

namespace halvane {

namespace {

// The records are the development's own: the darkroom goes on editing.
PrintRef copyOf(const Print& print) {
    auto copy = std::make_shared<Print>();
    copy->setWidth(print.getWidth());
    copy->setHeight(print.getHeight());
    // A null record becomes an empty one, so the copy keeps the count and order of the stack.
    for (const LayerInformationRef& record : print.getLayerInformationArray())
        copy->getLayerInformationArray().push_back(record ? record->copy() : std::make_shared<LayerInformation>());
    return copy;
}

} // namespace

std::shared_ptr<RegionDevelopment> RegionDevelopment::make(const Source& source, std::string* why,
                                                           const CancelToken& cancel) {
    // Cleared first, so a made region or a cancelled making leaves it empty.
    why->clear();
    if (!source.negative || !source.print) {
        *why = "There is no photograph to develop";
        return nullptr;
    }
    std::shared_ptr<RegionDevelopment> region(new RegionDevelopment());
    region->negative_ = source.negative;
    const PrintRef print = copyOf(*source.print);
    const int photoWidth = source.negative->width(), photoHeight = source.negative->height();

    std::string notByBands;
    std::unique_ptr<BandChain> chain =
        BandChain::make(*print, photoWidth, photoHeight, std::max(1, source.bandRows), &notByBands, false);
    // A stamp is made only when the print has a date layer and date text is given; without a view,
    // one fitted to the chain's picture size is used.
    if (chain && Development::printHasDateLayer(*print) && source.dateText) {
        const int w = chain->width(), h = chain->height();
        const DarkroomViewGeometry view = source.dateView ? *source.dateView : DarkroomViewGeometry::forPicture(w, h);
        bool fits = true;
        region->stamp_ = BandDateStamp::make(w, h, *source.dateText, view, &fits);
        // A label larger than the picture grows the canvas: only the whole can.
        if (!fits) chain.reset();
    }
    if (chain) {
        region->area_ = chain->source();
        region->width_ = chain->width();
        region->height_ = chain->height();
        region->bandRows_ = chain->bandRows();
        region->chain_ = std::move(chain);
        return region;
    }

    // Developed whole, as the saved picture is, on an engine of this thread's own.
    Development::Options options;
    options.metadata = source.negative->metadata();
    options.dateText = source.dateText;
    options.dateView = source.dateView;
    options.postProgress = false;
    options.restoreEngine = false;
    options.cancel = cancel;
    LayerEngine engine;
    engine.addNegativeWithoutFitting(source.negative);
    Development development(engine, print, std::move(options));
    BitmapRef whole = development.developNow();
    // A cancelled development gives nothing and leaves why empty; any other failure gives the
    // development's own reason or a general one.
    if (!whole) {
        if (!development.cancelled())
            *why = development.error().empty() ? std::string("The print could not be developed") : development.error();
        return nullptr;
    }
    region->whole_ = whole;
    region->area_ = {0, 0, photoWidth, photoHeight};
    region->width_ = whole->width();
    region->height_ = whole->height();
    region->bandRows_ = std::max(1, source.bandRows);
    return region;
}

BitmapRef RegionDevelopment::developBand(int index, const CancelToken& cancel) const {
    if (index < 0 || index >= bandCount() || cancel.isCancelled()) return nullptr;
    const int top = index * bandRows_;
    // The last band takes the remaining rows: a height of 300 with 128 rows a band gives 3 bands,
    // the last starting at row 256 with 44 rows.
    const int count = std::min(bandRows_, height_ - top);
    BitmapRef band = Bitmap::createUninitialized(width_, count);
    if (!band) return nullptr;
    if (whole_) {
        for (int j = 0; j < count; ++j) std::memcpy(band->row(j), whole_->row(top + j), size_t(width_) * 4);
        return band;
    }
    BitmapRef a = Bitmap::createUninitialized(width_, count), b = Bitmap::createUninitialized(width_, count);
    if (!a || !b) return nullptr;
    // The whole photograph is at hand: layers that read around a pixel take
    // the rows they need beyond the band.
    const uint8_t* in = negative_->row(area_.y) + size_t(area_.x) * 4;
    RenderControl control;
    control.cancel = cancel;
    auto context = CIContext::context();
    const auto rows =
        chain_->develop(in, negative_->rowBytes(), 0, area_.height, top, count, *a, *b, *context, &control);
    if (!rows || cancel.isCancelled()) return nullptr;
    // Copied row by row because the returned rows have their own stride.
    for (int j = 0; j < count; ++j) std::memcpy(band->row(j), rows->data + size_t(j) * rows->rowBytes, size_t(width_) * 4);
    // Only the chain path stamps here; the whole development was handed the date text in its
    // options.
    if (stamp_) stamp_->stamp(band->data(), band->rowBytes(), top, count, width_);
    return band;
}

} // namespace halvane
