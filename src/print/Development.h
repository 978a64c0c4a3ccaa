#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "layers/DarkroomLayer.h"
#include "print/DateStamp.h"
#include "print/Print.h"
#include "platform/filters/CIContext.h"
#include "platform/filters/CIImage.h"
#include "platform/image/ImageMetadata.h"

namespace halvane {

class LayerEngine;

// Develops a print at the photograph's full resolution, one layer per step on
// the engine, then puts the engine back to the stack it had. Only one layer is
// held at full resolution at a time, so memory stays near two full pictures.
// Hidden layers are not developed: the picture is what the screen showed.
// The darkroom, the camera and the command line all develop through this
// (the desktop program on a worker's own engine, see DevelopmentJob).
class Development {
public:
    struct Options {
        // Pause between steps so a progress display can draw (the desktop
        // program waits 0.5 s; the command line does not wait).
        double stepDelaySeconds = 0.0;
        // Metadata of the source photograph, carried into the developed picture.
        std::shared_ptr<const ImageMetadata> metadata;
        // The date imprint, drawn when the stack holds a date layer.
        std::optional<std::string> dateText;
        std::optional<DarkroomViewGeometry> dateView;
        // Post "LayerEngineIsProcessingLayer" with "done_total" after each layer.
        bool postProgress = true;
        // Empty the stack before the first step (the camera's twin does not).
        bool resetBeforeFirstStep = true;
        // Put the stack back on the display negative afterwards (the command
        // line, which shows nothing, skips it).
        bool restoreEngine = true;
        // Layers developed so far and layers to develop, after each layer.
        std::function<void(int done, int total)> progress;
        // Once cancelled the development stops between tiles and gives nothing.
        CancelToken cancel;
        // Sees each step's layer as made from its record, before it renders.
        std::function<void(const DarkroomLayerRef&)> stepLayerMade;
    };
    using Finished = std::function<void(BitmapRef developed)>;

    // A print of the engine's stack: every record, the full negative, its size
    // and the picture now shown.
    static PrintRef updateCurrentPrintWithDataFromLayerEngine(LayerEngine& engine);
    // True when the print asks for a date imprint.
    static bool printHasDateLayer(const Print& print);

    Development(LayerEngine& engine, Options options);
    // Develops the given print instead of the engine's stack (the engine's
    // negative is the photograph; its stack is not read).
    Development(LayerEngine& engine, PrintRef print, Options options);

    ~Development();
    Development(const Development&) = delete;
    Development& operator=(const Development&) = delete;

    // Starts on the main queue and calls `finished` there when done. The
    // engine must not be used meanwhile; a development destroyed before the
    // end stops and never calls `finished`.
    void start(Finished finished);
    // Runs every step at once, without pauses, and returns the developed
    // picture; nothing when cancelled or when a layer made no picture (see error()).
    BitmapRef developNow();

    const PrintRef& print() const { return print_; }
    // Why the last development gave no picture; empty when it did or was cancelled.
    const std::string& error() const { return error_; }
    bool cancelled() const { return control_.cancelled(); }

private:
    void prepare();
    // One layer of the plan on `picture`; returns the picture it makes.
    BitmapRef step(const BitmapRef& picture, size_t index);
    BitmapRef renderWhole(const CIImageRef& image, bool cancellable = true) const;
    void noteMissingPicture(size_t index);
    // False, with the reason in error(), when the picture is too large to develop here.
    bool fitsMemoryBudget();
    BitmapRef finish(const BitmapRef& developed);
    void scheduleStep(BitmapRef picture, size_t index, Finished finished);

    LayerEngine& engine_;
    Options options_;
    PrintRef print_;
    // The visible records, in stack order: what is developed.
    std::vector<LayerInformationRef> plan_;
    CIImageRef fullNegative_;
    CIImageRef startPicture_;
    RenderControl control_;
    std::string error_;
    // Cancelled when this object goes: its queued steps then never run.
    CancelToken alive_;
};

} // namespace halvane
