#pragma once

#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/Color.h"
#include "platform/filters/CIImage.h"
#include "platform/filters/CIVector.h"

namespace halvane {

// A colour value of a filter: components 0..1, not premultiplied.
using CIColor = Color;

// Raw float data (the colour cube), shared rather than copied.
using CIFloatData = std::shared_ptr<const std::vector<float>>;

class CIFilter;
using CIFilterRef = std::shared_ptr<CIFilter>;

// A named image filter with keyed parameters. Unset keys take the filter's
// defaults; outputImage() builds the result lazily (nothing when a required
// input is missing or the parameters cannot make an image). Problems are
// logged, never thrown.
class CIFilter {
public:
    using Value = std::variant<std::monostate, CIImageRef, float, CIVector, CIColor, CIFloatData>;

    // Nothing (and a log line) for a name this platform does not know.
    static CIFilterRef filterWithName(const std::string& name);

    const std::string& name() const { return name_; }

    void setValue(const CIImageRef& image, const std::string& key);
    // Numbers are kept as 32-bit floats; not-a-number and infinities are refused.
    template <class T>
        requires std::is_arithmetic_v<T>
    void setValue(T number, const std::string& key) {
        setNumber(double(number), key);
    }
    void setValue(const CIVector& vector, const std::string& key);
    void setValue(const CIColor& color, const std::string& key);
    void setValue(CIFloatData data, const std::string& key);

    // The value set for the key, else the filter's default (monostate when
    // neither exists).
    Value valueForKey(const std::string& key) const;
    // Forgets every value set.
    void setDefaults() { values_.clear(); }

    CIImageRef outputImage() const;
    // A filter of the same kind with the same values, to be set further on
    // another thread.
    CIFilterRef copy() const { return CIFilterRef(new CIFilter(*this)); }

    struct Definition;

private:
    explicit CIFilter(const Definition& definition);
    void setNumber(double number, const std::string& key);
    void store(const std::string& key, Value value);

    const Definition* definition_;
    std::string name_;
    std::map<std::string, Value> values_;
};

} // namespace halvane
