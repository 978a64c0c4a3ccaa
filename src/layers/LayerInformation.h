#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "platform/image/Bitmap.h"

namespace halvane {

// One layer's persistent form: named values, each a text or a number. A
// picture may ride along in memory (the export hands the cropped picture to
// texture layers this way); it never reaches the XML.
class LayerInformation {
public:
    using Value = std::variant<std::string, double, BitmapRef>;
    using KeyValues = std::map<std::string, Value>;

    const KeyValues& getKeyvalues() const { return keyvalues_; }
    KeyValues& keyvalues() { return keyvalues_; }
    void setKeyvalues(KeyValues keyvalues) { keyvalues_ = std::move(keyvalues); }

    void setString(const std::string& key, const std::string& value) { keyvalues_[key] = value; }
    void setNumber(const std::string& key, double value) { keyvalues_[key] = value; }
    void setImage(const std::string& key, BitmapRef image) { keyvalues_[key] = std::move(image); }
    bool has(const std::string& key) const { return keyvalues_.count(key) != 0; }

    // A number as stored, or read from stored text by the lenient rules.
    std::optional<double> getNumber(const std::string& key) const;
    int getInt(const std::string& key, int fallback = 0) const;
    double getDouble(const std::string& key, double fallback = 0.0) const;
    bool getBool(const std::string& key, bool fallback = false) const;
    std::optional<std::string> getString(const std::string& key) const;
    BitmapRef getImage(const std::string& key) const;

    // "\n<layerinformation>", one "\n\t<key value=\"...\" />" per text or
    // number (numbers with six decimals), "\n</layerinformation>".
    std::string getXML() const;

    std::shared_ptr<LayerInformation> copy() const { return std::make_shared<LayerInformation>(*this); }

private:
    KeyValues keyvalues_;
};

using LayerInformationRef = std::shared_ptr<LayerInformation>;

} // namespace halvane
