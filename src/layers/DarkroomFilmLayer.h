#pragma once

#include <memory>
#include <string>

#include "film/Film.h"
#include "layers/DarkroomLayer.h"
#include "platform/image/Bitmap.h"

namespace halvane {

// A film stock applied to the picture: its colour cube, then its grain
// overlaid at the size of the picture the layer works on.
class DarkroomFilmLayer : public DarkroomLayer {
public:
    explicit DarkroomFilmLayer(LayerEngine* engine = nullptr);
    // A layer with the catalogue's film of that id, its grain sized to the
    // engine's starting picture.
    static std::shared_ptr<DarkroomFilmLayer> initWithFilm(int filmId, LayerEngine* engine = nullptr);

    void prepareForInput(const CIRect& extent) override;
    LayerRecipe makeRecipe() const override;
    // The film id as text: a new cube, and new grain unless the grain made so
    // far already has the new film's ISO.
    void recreateFilterData(const std::string& data) override;
    // The grain remade at the size of the engine's starting picture.
    void forceRecreateGrainImage();
    FilmRef getFilm() const { return currentFilm_; }
    // The ISO the layer develops with. Choosing a film takes the catalogue's
    // ISO for it; a stored edit brings its own, so it develops with the grain
    // it was made with whatever the catalogue says later.
    int getIso() const { return iso_; }
    void setIso(int iso);
    // The ISO a film record develops with: its own when it has one, else the
    // catalogue's for its film (edits stored before records carried it).
    static int isoForRecord(const LayerInformation& information);
    // The film's name alone for Fuji films, else "manufacturer name".
    std::string getLayerName() const override;
    LayerInformationRef getLayerInformation() override;
    void setLayerInformation(const LayerInformationRef& information) override;
    void saveAllVariablesToTemp() override;
    void restoreAllVariablesFromTemp() override;
    std::string getAnalyticsNameForLayer() const override;

    BitmapRef getGrainImage() const { return grainBitmap_; }
    CIFilterRef getLutImage() const { return lutImage_; }

private:
    struct State {
        FilmRef film;
        int filmId = 0;
        CIFilterRef lut;
        BitmapRef grainBitmap;
        CIImageRef grain;
        int grainIso = 0;
        int iso = 0;
    };
    void makeGrain(int width, int height);
    void makeLut();

    FilmRef currentFilm_;
    int filmId_ = 0;
    int iso_ = 0;
    BitmapRef grainBitmap_;
    CIImageRef grainImage_;
    // The ISO the grain was made for.
    int grainIso_ = 0;
    CIFilterRef lutImage_;
    State temp_;
};

} // namespace halvane
