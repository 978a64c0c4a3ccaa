#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/DarkroomGeometry.h"
#include "platform/image/ImageCodec.h"
#include "print/Print.h"

namespace halvane {

// Develops photographs from their files into files a band of rows at a time:
// two threads share the work, one decoding a band while the other develops or
// encodes the ones before, and a batch runs on without a pause, the next
// photograph decoding while the last one is still encoding. Only a few bands
// are in memory at once. A JPEG
// photograph stored upright is read band by band (a crop reads only the rows
// and columns it keeps); any other is decoded whole first. Prints that cannot
// go band by band (see BandChain) and odd photographs are developed whole by
// the caller's function and then encoded band by band. The pictures are
// exactly those of the whole development.
class StreamingDevelopment {
public:
    // Where the bands are developed. Decoding and encoding each go in order
    // on one thread at a time; developing may go on beside them.
    enum class Split {
        Shared,     // by whichever thread is free: both cores stay busy
        WithDecode, // by the thread that decoded the band, right after
        WithEncode, // by the thread that encodes the band, right before
    };
    struct Photo {
        std::string input;
        // The file to write; empty keeps the picture in the outcome instead.
        std::string output;
        ImageFormat format = ImageFormat::Jpeg;
        double quality = 0.92;
    };
    struct Outcome {
        bool ok = false;
        std::string error;   // why it failed
        BitmapRef picture;   // for a photo without an output file
        bool byBands = false; // developed band by band (else whole)
    };
    struct Options {
        // The date to stamp on a photograph when the print has a date layer,
        // from its metadata (null when it has none) or its file.
        std::function<std::string(const ImageMetadata* metadata, const std::string& input)> dateText;
        // The window whose darkroom sizes and places the date.
        DarkroomGeometry window = DarkroomGeometry::defaultWindow();
        // The picture of a photograph developed whole (date stamped): for
        // prints and photographs the bands cannot take. Runs on the calling
        // thread; nothing, with an error, on failure.
        std::function<BitmapRef(const BitmapRef& photo, const std::string& input, std::string* error)> developWhole;
        // Rows of the developed picture written so far, as a fraction; called
        // on whichever thread encodes, one call at a time.
        std::function<void(size_t photo, double fraction)> progress;
        int bandRows = 32;
        int bandsInFlight = 4;
        Split split = Split::Shared;
    };

    StreamingDevelopment(PrintRef print, Options options);
    ~StreamingDevelopment();

    // Develops the photographs in order; `finished` hears of each one in
    // order, on whichever thread encoded it, one call at a time. Returns
    // when all are done.
    void run(const std::vector<Photo>& photos, const std::function<void(size_t index, const Outcome&)>& finished);

    // Why the print's layers cannot go band by band; empty when they can.
    static std::string whyNotByBands(const Print& print);

    // The inner workings (StreamingDevelopment.cpp).
    struct Work;
    struct Run;

private:
    std::shared_ptr<Work> prepare(size_t index, const Photo& photo, std::string* error);
    void work(Run& run);

    PrintRef print_;
    Options options_;
    bool byBands_ = false;
    bool stamps_ = false;
    bool batch_ = false;
    struct ChainMemo;
    std::unique_ptr<ChainMemo> chains_;
};

} // namespace halvane
