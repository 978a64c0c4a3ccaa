#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <string>

#include "platform/Color.h"

namespace halvane {

// One entry of the film catalogue. Shared by reference: a change to the
// favourite or the chosen ISO is seen at once by every holder.
class Film {
public:
    // The ISOs the film controls offer to choose from.
    static constexpr std::array<int, 20> kIsoSteps{10,  25,  32,  40,  50,  64,  80,   100,  125,  160,
                                                   200, 320, 400, 500, 640, 800, 1000, 1250, 1600, 3200};
    static bool isIsoStep(int iso);

    int getFilmId() const { return filmId_; }
    void setFilmId(int filmId) { filmId_ = filmId; }
    const std::string& getPackage() const { return package_; }
    void setPackage(const std::string& package) { package_ = package; }
    const std::string& getManufacturer() const { return manufacturer_; }
    void setManufacturer(const std::string& manufacturer) { manufacturer_ = manufacturer; }
    const std::string& getFilmName() const { return filmName_; }
    void setFilmName(const std::string& filmName) { filmName_ = filmName; }
    int getIso() const { return iso_; }
    void setIso(int iso) { iso_ = iso; }
    int getChangedIso() const { return changedIso_; }
    void setChangedIso(int changedIso) { changedIso_ = changedIso; }
    bool getFavorite() const { return favorite_; }
    void setFavorite(bool favorite) { favorite_ = favorite; }

    // The ISO that selects the grain: the user's choice when made, else the nominal one.
    int getEffectiveIso() const {
        const int changed = changedIso_;
        return changed != 0 ? changed : iso_;
    }

    // "lut_<id>", the colour lookup picture's resource name.
    std::string getLUTImageName() const;
    // The group's display name, or empty text for an unknown group.
    std::string getLocalizedReadablePackageName() const;
    // The colour of the film's name printed on its box in the pickers.
    Color getTextColor() const;
    // The film's line in filmer.xml, with its leading line break and two tabs.
    std::string getXML() const;

private:
    int filmId_ = 0;
    std::string package_;
    std::string manufacturer_;
    std::string filmName_;
    int iso_ = 0;
    // The user changes these on the main thread while an export may read
    // them on its worker.
    std::atomic<int> changedIso_{0};
    std::atomic<bool> favorite_{false};
};

using FilmRef = std::shared_ptr<Film>;

} // namespace halvane
