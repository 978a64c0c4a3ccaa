#include "layers/DarkroomFilmLayer.h"

#include <algorithm>

#include "film/FilmEngine.h"
#include "film/FilmLook.h"
#include "foundation/Util.h"
#include "layers/LayerEngine.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/NumberText.h"

namespace halvane {

namespace {

FilmRef filmWithId(int filmId) {
    FilmRef film = FilmEngine::getInstance().getFilmWithId(filmId);
    if (!film) Log::format("No film with id %d in the catalogue", filmId);
    return film;
}

int effectiveIso(const FilmRef& film) { return film ? film->getEffectiveIso() : 0; }

constexpr const char* kIsoKey = "filmiso";

} // namespace

DarkroomFilmLayer::DarkroomFilmLayer(LayerEngine* engine) : DarkroomLayer(kLayerFilm, engine) {}

std::shared_ptr<DarkroomFilmLayer> DarkroomFilmLayer::initWithFilm(int filmId, LayerEngine* engine) {
    auto layer = std::make_shared<DarkroomFilmLayer>(engine);
    layer->recreateFilterData(std::to_string(filmId));
    return layer;
}

void DarkroomFilmLayer::makeLut() { lutImage_ = FilmLook::filterWithLUT("lut_" + std::to_string(filmId_), 64); }

void DarkroomFilmLayer::makeGrain(int width, int height) {
    grainBitmap_.reset();
    grainImage_.reset();
    grainIso_ = iso_;
    if (width <= 0 || height <= 0) return;
    grainBitmap_ = Util::createGrainImageWithSize(width, height, grainIso_, 1.0);
    grainImage_ = CIImage::imageWithCGImage(grainBitmap_);
}

void DarkroomFilmLayer::recreateFilterData(const std::string& data) {
    invalidateFromHere();
    const int filmId = leadingInt(data);
    FilmRef film = filmWithId(filmId);
    filmId_ = filmId;
    makeLut();
    // Grain depends only on the ISO and the size: a film of the same ISO
    // keeps the grain made so far.
    iso_ = effectiveIso(film);
    const bool keepGrain = grainBitmap_ && grainIso_ == iso_;
    currentFilm_ = film;
    if (keepGrain) return;
    const CIRect extent = getEngine().getStartExtent();
    makeGrain(int(extent.width), int(extent.height));
}

void DarkroomFilmLayer::setIso(int iso) {
    iso = std::max(0, iso);
    if (iso == iso_ && grainIso_ == iso_) return;
    iso_ = iso;
    forceRecreateGrainImage();
}

int DarkroomFilmLayer::isoForRecord(const LayerInformation& information) {
    if (information.has(kIsoKey)) return std::max(0, information.getInt(kIsoKey, 0));
    FilmRef film = FilmEngine::getInstance().getFilmWithId(information.getInt("filmid", 0));
    return effectiveIso(film);
}

void DarkroomFilmLayer::forceRecreateGrainImage() {
    invalidateFromHere();
    const CIRect extent = getEngine().getStartExtent();
    makeGrain(int(extent.width), int(extent.height));
}

void DarkroomFilmLayer::prepareForInput(const CIRect& extent) {
    // Grain of another size would change the picture's size in the overlay.
    if (!grainBitmap_ || grainBitmap_->width() != int(extent.width) || grainBitmap_->height() != int(extent.height))
        makeGrain(int(extent.width), int(extent.height));
}

LayerRecipe DarkroomFilmLayer::makeRecipe() const {
    CIFilterRef lut = lutImage_ ? lutImage_->copy() : nullptr;
    return [lut, grain = grainImage_, iso = grainIso_](const CIImageRef& picture) -> CIImageRef {
        if (!picture || !lut) return nullptr;
        const CIRect extent = picture->extent();
        CIImageRef sized = grain;
        if (!sized || sized->extent().width != extent.width || sized->extent().height != extent.height)
            sized = CIImage::imageWithCGImage(
                Util::createGrainImageWithSize(int(extent.width), int(extent.height), iso, 1.0));
        return FilmLook::applyFilmLook(lut->copy(), picture, sized);
    };
}

std::string DarkroomFilmLayer::getLayerName() const {
    if (!currentFilm_) return layerName_;
    if (currentFilm_->getManufacturer() == "Fuji") return currentFilm_->getFilmName();
    return currentFilm_->getManufacturer() + " " + currentFilm_->getFilmName();
}

LayerInformationRef DarkroomFilmLayer::getLayerInformation() {
    LayerInformationRef info = DarkroomLayer::getLayerInformation();
    info->setNumber("filmid", currentFilm_ ? currentFilm_->getFilmId() : filmId_);
    info->setNumber(kIsoKey, iso_);
    return info;
}

void DarkroomFilmLayer::setLayerInformation(const LayerInformationRef& information) {
    DarkroomLayer::setLayerInformation(information);
    if (!information) return;
    filmId_ = information->getInt("filmid", filmId_);
    currentFilm_ = filmWithId(filmId_);
    iso_ = information->has(kIsoKey) ? isoForRecord(*information) : effectiveIso(currentFilm_);
    // The export hands the already cropped picture along as the size reference.
    int width = 0, height = 0;
    if (BitmapRef cropped = information->getImage("croppedimage")) {
        width = cropped->width();
        height = cropped->height();
    } else {
        const CIRect extent = getEngine().getStartExtent();
        width = int(extent.width);
        height = int(extent.height);
    }
    invalidateFromHere();
    makeLut();
    makeGrain(width, height);
}

void DarkroomFilmLayer::saveAllVariablesToTemp() {
    DarkroomLayer::saveAllVariablesToTemp();
    // A cancelled film choice must bring back the film that matches the restored cache.
    temp_ = State{currentFilm_, filmId_, lutImage_, grainBitmap_, grainImage_, grainIso_, iso_};
}

void DarkroomFilmLayer::restoreAllVariablesFromTemp() {
    DarkroomLayer::restoreAllVariablesFromTemp();
    currentFilm_ = temp_.film;
    filmId_ = temp_.filmId;
    lutImage_ = temp_.lut;
    grainBitmap_ = temp_.grainBitmap;
    grainImage_ = temp_.grain;
    grainIso_ = temp_.grainIso;
    iso_ = temp_.iso;
}

std::string DarkroomFilmLayer::getAnalyticsNameForLayer() const {
    return "LAYER_FILM_" + (currentFilm_ ? currentFilm_->getPackage() : std::string());
}

} // namespace halvane
