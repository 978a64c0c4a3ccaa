#include "film/Film.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "foundation/Util.h"
#include "foundation/UtilText.h"
#include "platform/Localization.h"

namespace halvane {

bool Film::isIsoStep(int iso) { return std::find(kIsoSteps.begin(), kIsoSteps.end(), iso) != kIsoSteps.end(); }

std::string Film::getLUTImageName() const { return "lut_" + std::to_string(filmId_); }

std::string Film::getLocalizedReadablePackageName() const {
    if (package_ == "Slide") return localized("Slide");
    if (package_ == "Color") return localized("Color");
    if (package_ == "Instant") return localized("Instant");
    if (package_ == "Bw") return localized("Black & White");
    if (package_ == "Infrared") return localized("Infrared");
    return "";
}

Color Film::getTextColor() const {
    // Boxes of these makers are dark in the given mode, so their names print light.
    static const std::array<const char*, 7> lightInDark = {"kodak", "kentmere", "ilford", "kodalith",
                                                           "rollei", "maco", "original"};
    static const std::array<const char*, 9> lightInLight = {"fuji", "agfa", "jessops", "konica", "efiniti",
                                                            "fomapan", "polaroid", "gaf", "original"};
    std::string maker = manufacturer_;
    std::transform(maker.begin(), maker.end(), maker.begin(), [](unsigned char c) { return std::tolower(c); });
    auto listed = [&](const auto& names) {
        return std::any_of(names.begin(), names.end(), [&](const char* n) { return maker == n; });
    };
    bool light = Util::useDarkMode() ? listed(lightInDark) : listed(lightInLight);
    return light ? Util::getAlmostWhite() : Util::getAlmostBlack();
}

std::string Film::getXML() const {
    return "\n\t\t<film package=\"" + escapeXmlAttribute(package_) + "\" manufacturer=\"" +
           escapeXmlAttribute(manufacturer_) + "\" filmid=\"" + std::to_string(filmId_) + "\" filmname=\"" +
           escapeXmlAttribute(filmName_) + "\" iso=\"" + std::to_string(iso_) + "\" changediso=\"" +
           std::to_string(changedIso_) + "\" favorite=\"" + (favorite_ ? "YES" : "NO") + "\" />";
}

} // namespace halvane
