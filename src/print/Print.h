#pragma once

#include <string>
#include <vector>

#include "layers/LayerInformation.h"
#include "platform/photos/AdjustmentData.h"
#include "platform/image/Bitmap.h"

namespace halvane {

// One finished edit: the layer records, in stack order, that rebuild the stack.
// Only the records are stored; the pictures and sizes serve the export in memory.
class Print {
public:
    int getWidth() const { return width_; }
    void setWidth(int width) { width_ = width; }
    int getHeight() const { return height_; }
    void setHeight(int height) { height_ = height; }
    const BitmapRef& getFinalImage() const { return finalImage_; }
    void setFinalImage(BitmapRef image) { finalImage_ = std::move(image); }
    const BitmapRef& getNegative() const { return negative_; }
    void setNegative(BitmapRef image) { negative_ = std::move(image); }

    std::vector<LayerInformationRef>& getLayerInformationArray() { return layerInformationArray_; }
    const std::vector<LayerInformationRef>& getLayerInformationArray() const { return layerInformationArray_; }

    // "<print>", every record's XML, "\n</print>".
    std::string getXML() const;

private:
    int width_ = 0;
    int height_ = 0;
    BitmapRef finalImage_;
    BitmapRef negative_;
    std::vector<LayerInformationRef> layerInformationArray_;
};

using PrintRef = std::shared_ptr<Print>;

// This program's own adjustment data format.
extern const char* const kPrintFormatIdentifier;
extern const char* const kPrintFormatVersion;

// True exactly for this program's identifier and version "1.0".
bool canHandleAdjustmentData(const std::string& formatIdentifier, const std::string& formatVersion);
// The print as the photo library stores it with the edited photo.
AdjustmentData makeAdjustmentData(const Print& print);

} // namespace halvane
