#include "layers/LayerInformation.h"

#include <cmath>
#include <climits>

#include "foundation/UtilText.h"
#include "platform/NumberText.h"

namespace halvane {

std::optional<double> LayerInformation::getNumber(const std::string& key) const {
    auto it = keyvalues_.find(key);
    if (it == keyvalues_.end()) return std::nullopt;
    if (const double* d = std::get_if<double>(&it->second)) return *d;
    if (const std::string* s = std::get_if<std::string>(&it->second)) return leadingDouble(*s);
    return std::nullopt;
}

int LayerInformation::getInt(const std::string& key, int fallback) const {
    auto it = keyvalues_.find(key);
    if (it == keyvalues_.end()) return fallback;
    if (const std::string* s = std::get_if<std::string>(&it->second)) return leadingInt(*s);
    if (const double* d = std::get_if<double>(&it->second)) {
        if (!std::isfinite(*d)) return fallback;
        double t = std::trunc(*d);
        if (t >= double(INT_MAX)) return INT_MAX;
        if (t <= double(INT_MIN)) return INT_MIN;
        return int(t);
    }
    return fallback;
}

double LayerInformation::getDouble(const std::string& key, double fallback) const {
    return getNumber(key).value_or(fallback);
}

bool LayerInformation::getBool(const std::string& key, bool fallback) const {
    auto it = keyvalues_.find(key);
    if (it == keyvalues_.end()) return fallback;
    if (const std::string* s = std::get_if<std::string>(&it->second)) return leadingBool(*s);
    if (const double* d = std::get_if<double>(&it->second)) return *d != 0.0;
    return fallback;
}

std::optional<std::string> LayerInformation::getString(const std::string& key) const {
    auto it = keyvalues_.find(key);
    if (it == keyvalues_.end()) return std::nullopt;
    if (const std::string* s = std::get_if<std::string>(&it->second)) return *s;
    if (const double* d = std::get_if<double>(&it->second)) return formatDouble6(*d);
    return std::nullopt;
}

BitmapRef LayerInformation::getImage(const std::string& key) const {
    auto it = keyvalues_.find(key);
    if (it == keyvalues_.end()) return nullptr;
    if (const BitmapRef* b = std::get_if<BitmapRef>(&it->second)) return *b;
    return nullptr;
}

std::string LayerInformation::getXML() const {
    std::string xml = "\n<layerinformation>";
    for (const auto& [key, value] : keyvalues_) {
        if (const std::string* s = std::get_if<std::string>(&value)) {
            xml += "\n\t<" + key + " value=\"" + escapeXmlAttribute(*s) + "\" />";
        } else if (const double* d = std::get_if<double>(&value)) {
            xml += "\n\t<" + key + " value=\"" + formatDouble6(*d) + "\" />";
        }
    }
    xml += "\n</layerinformation>";
    return xml;
}

} // namespace halvane
