/*
 * Implements the catalogue of named filters: a static table pairs each filter name with its typed
 * keys, their defaults and a builder function. The setters check values for finiteness, then
 * store() compares the value's variant index with the key's declared kind and logs and drops
 * anything that does not match. valueForKey prefers a set value over the table default.
 * outputImage runs the definition's builder, which reads parameters through Params, returns the
 * input unchanged for identity settings or an empty extent, and otherwise wraps a new node made by
 * the Nodes.h factories. Values are read only when outputImage is called, so later setters affect
 * only later outputs.
 */
#include "platform/filters/CIFilter.h"

#include <cmath>
#include <limits>

#include "platform/Log.h"
#include "platform/filters/Nodes.h"
#include "platform/filters/WhitePoint.h"

namespace halvane {

using detail::IRect;
using detail::NodeRef;

namespace detail {
// Matches the alternatives of CIFilter::Value.
enum class KeyKind { Image = 1, Number = 2, Vector = 3, Color = 4, Data = 5 };
} // namespace detail

using Kind = detail::KeyKind;

namespace {

// The index is a Value variant index, so 1..5 line up with KeyKind. Index 0 (monostate) and
// anything else read as "nothing". Both the expected and the given kind go through here, giving
// for example "takes an image, not a number".
const char* kindName(size_t index) {
    switch (index) {
        case 1: return "an image";
        case 2: return "a number";
        case 3: return "a vector";
        case 4: return "a colour";
        case 5: return "cube data";
        default: return "nothing";
    }
}

} // namespace

// One entry of the static table. A key whose fallback is monostate has no default, so it stays
// monostate until it is set.
struct CIFilter::Definition {
    struct Key {
        const char* key;
        Kind kind;
        Value fallback;  // monostate: required, no default
    };
    const char* name;
    std::vector<Key> keys;
    CIImageRef (*build)(const CIFilter&);

    // A linear, exact and case-sensitive name compare, which is enough for the two to four keys
    // each filter has.
    const Key* find(const std::string& key) const {
        for (const Key& k : keys)
            if (key == k.key) return &k;
        return nullptr;
    }
};

namespace {

// Parameter access for the builders below.
struct Params {
    // Held by reference, so a Params lives only for the builder call that made it.
    const CIFilter& f;

    NodeRef image(const char* key) const {
        auto v = f.valueForKey(key);
        auto* img = std::get_if<CIImageRef>(&v);
        return (img && *img) ? (*img)->node() : nullptr;
    }
    float number(const char* key) const {
        auto v = f.valueForKey(key);
        auto* n = std::get_if<float>(&v);
        return n ? *n : 0.0f;
    }
    CIVector vector(const char* key) const {
        auto v = f.valueForKey(key);
        auto* p = std::get_if<CIVector>(&v);
        return p ? *p : CIVector();
    }
    CIColor color(const char* key) const {
        auto v = f.valueForKey(key);
        auto* p = std::get_if<CIColor>(&v);
        return p ? *p : CIColor();
    }
    CIFloatData data(const char* key) const {
        auto v = f.valueForKey(key);
        auto* p = std::get_if<CIFloatData>(&v);
        return p ? *p : nullptr;
    }
    // The input image unchanged (the filter's identity settings keep pixels exact).
    CIImageRef same(const char* key = "inputImage") const { return std::get<CIImageRef>(f.valueForKey(key)); }
};

// A null node stays null, so a factory that fails gives a missing output rather than an empty
// image.
CIImageRef wrap(NodeRef node) { return node ? std::make_shared<const CIImage>(std::move(node)) : nullptr; }

// Values in range pass without a log line. Others are clamped, and the log names the filter, key,
// value, range and result; for example inputEV 80 becomes 64.
float clampLogged(const CIFilter& f, const char* key, float v, float lo, float hi) {
    if (v >= lo && v <= hi) return v;
    float c = std::clamp(v, lo, hi);
    Log::format("%s: %s %g outside %g..%g, using %g", f.name().c_str(), key, double(v), double(lo), double(hi),
                double(c));
    return c;
}

// A filter needing a finite extent refuses generators.
bool finite(const CIFilter& f, const NodeRef& in) {
    // Only the infinite flag is tested. Callers return empty inputs unchanged before they get
    // here.
    if (!in->extent().infinite) return true;
    Log::format("%s: the input image has an infinite extent", f.name().c_str());
    return false;
}

// Both cube parameters are validated before the empty-extent shortcut, so a bad dimension or bad
// data is still reported for an empty picture.
CIImageRef buildColorCube(const CIFilter& f) {
    Params p{f};
    NodeRef in = p.image("inputImage");
    if (!in) return nullptr;
    const float dimension = p.number("inputCubeDimension");
    // The negated range test also rejects not-a-number. The floor comparison rejects fractions, so
    // 2.5 fails while 16.0 passes.
    if (!(dimension >= 2.0f && dimension <= 128.0f) || dimension != std::floor(dimension)) {
        Log::format("CIColorCube: cube dimension %g is not a whole number in 2..128", double(dimension));
        return nullptr;
    }
    const int n = int(dimension);
    CIFloatData data = p.data("inputCubeData");
    // One RGBA value per lattice point. For example, dimension 16 needs 16·16·16·4 = 16384 floats.
    // The largest, 128, needs 8388608, which fits easily in size_t.
    const size_t needed = size_t(n) * size_t(n) * size_t(n) * 4;
    if (!data || data->size() != needed) {
        Log::format("CIColorCube: cube data holds %zu floats, dimension %d needs %zu", data ? data->size() : size_t(0),
                    n, needed);
        return nullptr;
    }
    if (in->extent().empty()) return p.same();
    return wrap(std::make_shared<detail::CubeNode>(in, data, n));
}

// The template argument picks the blend, either overlay or screen. Both images are required, and
// no setting makes this an identity.
template <NodeRef (*Make)(NodeRef, NodeRef)>
CIImageRef buildBlend(const CIFilter& f) {
    Params p{f};
    NodeRef source = p.image("inputImage"), backdrop = p.image("inputBackgroundImage");
    if (!source || !backdrop) return nullptr;
    return wrap(Make(source, backdrop));
}

CIImageRef buildBlendWithMask(const CIFilter& f) {
    Params p{f};
    NodeRef image = p.image("inputImage"), background = p.image("inputBackgroundImage"),
            mask = p.image("inputMaskImage");
    if (!image || !background || !mask) return nullptr;
    return wrap(detail::makeBlendWithMask(image, background, mask));
}

// There is no input image. The stored colour is not premultiplied, so each channel is multiplied
// by alpha here: (1, 0.5, 0, 0.5) becomes (0.5, 0.25, 0, 0.5).
CIImageRef buildConstantColor(const CIFilter& f) {
    const CIColor c = Params{f}.color("inputColor");
    const float a = float(c.alpha);
    const float rgba[4] = {float(c.red) * a, float(c.green) * a, float(c.blue) * a, a};
    return wrap(detail::makeConstantColor(rgba));
}

CIImageRef buildExposure(const CIFilter& f) {
    Params p{f};
    NodeRef in = p.image("inputImage");
    if (!in) return nullptr;
    // The EV is clamped before the identity test, so only an exact 0 returns the input unchanged.
    const float ev = clampLogged(f, "inputEV", p.number("inputEV"), -64.0f, 64.0f);
    if (ev == 0.0f || in->extent().empty()) return p.same();
    return wrap(detail::makeExposure(in, ev));
}

CIImageRef buildColorControls(const CIFilter& f) {
    Params p{f};
    NodeRef in = p.image("inputImage");
    if (!in) return nullptr;
    const float saturation = p.number("inputSaturation"), brightness = p.number("inputBrightness"),
                contrast = p.number("inputContrast");
    // The identity test uses exact float compares. Saturation 1.0001 already builds a node.
    if ((saturation == 1.0f && brightness == 0.0f && contrast == 1.0f) || in->extent().empty()) return p.same();
    return wrap(detail::makeColorControls(in, saturation, brightness, contrast));
}

CIImageRef buildVibrance(const CIFilter& f) {
    Params p{f};
    NodeRef in = p.image("inputImage");
    if (!in) return nullptr;
    const float amount = p.number("inputAmount");
    if (amount == 0.0f || in->extent().empty()) return p.same();
    return wrap(detail::makeVibrance(in, amount));
}

CIImageRef buildSharpenLuminance(const CIFilter& f) {
    Params p{f};
    NodeRef in = p.image("inputImage");
    if (!in) return nullptr;
    const float sharpness = p.number("inputSharpness");
    // The radius is clamped first. A zero sharpness or a zero radius both leave the picture as it
    // is.
    const float radius = clampLogged(f, "inputRadius", p.number("inputRadius"), 0.0f, 64.0f);
    if (sharpness == 0.0f || radius == 0.0f || in->extent().empty()) return p.same();
    return wrap(detail::makeSharpenLuminance(in, sharpness, radius));
}

// A white point as xy; temperature and tint are held to a range the
// isotherm table can extrapolate to.
std::array<double, 2> whiteOf(const CIFilter& f, const char* key, const CIVector& v) {
    // If both components lie strictly inside 0..1, they are taken as an xy white point and passed
    // on unchanged. Anything else is read as temperature and tint and clamped first: (200000, 10)
    // becomes (100000, 10), and (6500, 0) passes through as it is.
    double first = v.X(), second = v.Y();
    if (!(first > 0.0 && first < 1.0 && second > 0.0 && second < 1.0)) {
        first = clampLogged(f, key, float(first), 1000.0f, 100000.0f);
        second = clampLogged(f, key, float(second), -500.0f, 500.0f);
    }
    return detail::neutralToXY(first, second);
}

CIImageRef buildTemperatureAndTint(const CIFilter& f) {
    Params p{f};
    NodeRef in = p.image("inputImage");
    if (!in) return nullptr;
    const CIVector neutral = p.vector("inputNeutral"), target = p.vector("inputTargetNeutral");
    // Both vectors must have at least two components before X and Y are used.
    if (neutral.count() < 2 || target.count() < 2) {
        Log::message("CITemperatureAndTint: white points need two components");
        return nullptr;
    }
    // The raw components are compared before any conversion. So (6500, 0) against (6500, 0) skips
    // the matrix, while the same white written as xy on one side and as temperature on the other
    // still builds one.
    if ((neutral.X() == target.X() && neutral.Y() == target.Y()) || in->extent().empty()) return p.same();
    // The 3×3 adaptation is computed in double and then narrowed to float for the colour matrix
    // node.
    std::array<double, 9> m{};
    if (!detail::whiteAdaptationMatrix(whiteOf(f, "inputNeutral", neutral), whiteOf(f, "inputTargetNeutral", target),
                                       m)) {
        Log::message("CITemperatureAndTint: these white points give no usable adaptation");
        return nullptr;
    }
    float mf[9];
    for (int k = 0; k < 9; ++k) mf[k] = float(m[size_t(k)]);
    return wrap(detail::makeColorMatrix(in, mf));
}

CIImageRef buildVignette(const CIFilter& f) {
    Params p{f};
    NodeRef in = p.image("inputImage");
    if (!in) return nullptr;
    const float intensity = p.number("inputIntensity"), radius = p.number("inputRadius");
    // The identity test comes before the finite check, so a zero intensity passes even a generator
    // through unchanged.
    if (intensity == 0.0f || in->extent().empty()) return p.same();
    if (!finite(f, in)) return nullptr;
    return wrap(detail::makeVignette(in, radius, intensity));
}

CIImageRef buildHighlightShadow(const CIFilter& f) {
    Params p{f};
    NodeRef in = p.image("inputImage");
    if (!in) return nullptr;
    // Amounts pass unchanged (not-a-number is refused when set). The curve's
    // exponent 1/(2 - highlight) breaks at 2; its limit is reached well before,
    // so larger amounts take a value just below. The shadow exponent only
    // applies to positive amounts.
    const float highlight = std::min(p.number("inputHighlightAmount"), 1.999f);
    const float shadow = p.number("inputShadowAmount");
    // Only the radius is clamped; the highlight amount is capped above.
    const float radius = clampLogged(f, "inputRadius", p.number("inputRadius"), 0.0f, 64.0f);
    // Full highlights and no added shadow light leave every pixel as it is.
    if ((highlight == 1.0f && shadow <= 0.0f) || in->extent().empty()) return p.same();
    return wrap(detail::makeHighlightShadow(in, highlight, shadow, radius));
}

CIImageRef buildStraighten(const CIFilter& f) {
    Params p{f};
    NodeRef in = p.image("inputImage");
    if (!in) return nullptr;
    const float angle = p.number("inputAngle");
    // Any non-zero angle needs a finite extent to rotate.
    if (angle == 0.0f || in->extent().empty()) return p.same();
    if (!finite(f, in)) return nullptr;
    return wrap(detail::makeStraighten(in, double(angle)));
}

CIImageRef buildCrop(const CIFilter& f) {
    Params p{f};
    NodeRef in = p.image("inputImage");
    if (!in) return nullptr;
    const CIVector v = p.vector("inputRectangle");
    const CIRect r = v.CGRectValue();
    // The check needs four components and a positive width and height. Not-a-number sizes fail the
    // positive test.
    if (v.count() != 4 || !(r.width > 0.0 && r.height > 0.0)) {
        Log::format("CICrop: rectangle %g,%g %gx%g has no area", r.x, r.y, r.width, r.height);
        return nullptr;
    }
    const IRect rect = IRect::integral(r);
    // A rectangle that covers the whole extent changes nothing, so the input is returned as it is.
    if (rect.contains(in->extent())) return p.same();
    return wrap(detail::makeCrop(in, rect));
}

using V = CIFilter::Value;

// A function-local static, built once on first use; C++ makes that initialisation thread-safe. Its
// entries live for the whole program, which lets CIFilter keep a plain pointer to its definition.
// Lookup by name takes the first match.
const std::vector<CIFilter::Definition>& definitions() {
    static const std::vector<CIFilter::Definition> all = {
        {"CIColorCube",
         {{"inputImage", Kind::Image, V{}},
          {"inputCubeDimension", Kind::Number, V{2.0f}},
          {"inputCubeData", Kind::Data, V{}}},
         buildColorCube},
        {"CIOverlayBlendMode",
         {{"inputImage", Kind::Image, V{}}, {"inputBackgroundImage", Kind::Image, V{}}},
         buildBlend<detail::makeOverlay>},
        {"CIScreenBlendMode",
         {{"inputImage", Kind::Image, V{}}, {"inputBackgroundImage", Kind::Image, V{}}},
         buildBlend<detail::makeScreen>},
        {"CIBlendWithMask",
         {{"inputImage", Kind::Image, V{}},
          {"inputBackgroundImage", Kind::Image, V{}},
          {"inputMaskImage", Kind::Image, V{}}},
         buildBlendWithMask},
        // Core Image's attribute default colour is opaque red.
        {"CIConstantColorGenerator", {{"inputColor", Kind::Color, V{CIColor{1.0, 0.0, 0.0, 1.0}}}}, buildConstantColor},
        // The published default is 0.5 EV; callers always pass their value.
        {"CIExposureAdjust", {{"inputImage", Kind::Image, V{}}, {"inputEV", Kind::Number, V{0.5f}}}, buildExposure},
        {"CIColorControls",
         {{"inputImage", Kind::Image, V{}},
          {"inputSaturation", Kind::Number, V{1.0f}},
          {"inputBrightness", Kind::Number, V{0.0f}},
          {"inputContrast", Kind::Number, V{1.0f}}},
         buildColorControls},
        {"CIVibrance", {{"inputImage", Kind::Image, V{}}, {"inputAmount", Kind::Number, V{0.0f}}}, buildVibrance},
        {"CISharpenLuminance",
         {{"inputImage", Kind::Image, V{}},
          {"inputSharpness", Kind::Number, V{0.4f}},
          {"inputRadius", Kind::Number, V{1.69f}}},
         buildSharpenLuminance},
        {"CITemperatureAndTint",
         {{"inputImage", Kind::Image, V{}},
          {"inputNeutral", Kind::Vector, V{CIVector::vectorWithX(6500, 0)}},
          {"inputTargetNeutral", Kind::Vector, V{CIVector::vectorWithX(6500, 0)}}},
         buildTemperatureAndTint},
        {"CIVignette",
         {{"inputImage", Kind::Image, V{}},
          {"inputRadius", Kind::Number, V{1.0f}},
          {"inputIntensity", Kind::Number, V{0.0f}}},
         buildVignette},
        {"CIHighlightShadowAdjust",
         {{"inputImage", Kind::Image, V{}},
          {"inputHighlightAmount", Kind::Number, V{1.0f}},
          {"inputShadowAmount", Kind::Number, V{0.0f}},
          {"inputRadius", Kind::Number, V{0.0f}}},
         buildHighlightShadow},
        {"CIStraightenFilter", {{"inputImage", Kind::Image, V{}}, {"inputAngle", Kind::Number, V{0.0f}}},
         buildStraighten},
        {"CICrop",
         {{"inputImage", Kind::Image, V{}},
          {"inputRectangle", Kind::Vector, V{CIVector::vectorWithCGRect(CIRect::make(0, 0, 300, 300))}}},
         buildCrop},
    };
    return all;
}

} // namespace

// Points into the static table and keeps its own copy of the name.
CIFilter::CIFilter(const Definition& definition) : definition_(&definition), name_(definition.name) {}

// The constructor is private, so the filter is made with new instead of make_shared.
CIFilterRef CIFilter::filterWithName(const std::string& name) {
    for (const Definition& s : definitions())
        if (name == s.name) return CIFilterRef(new CIFilter(s));
    Log::format("CIFilter: no filter named \"%s\"", name.c_str());
    return nullptr;
}

// An unknown key or a value of the wrong kind is logged and dropped, and the earlier value stays.
// Kinds are 1..5, so a monostate Value never matches.
void CIFilter::store(const std::string& key, Value value) {
    const Definition::Key* k = definition_->find(key);
    if (!k) {
        Log::format("%s: unknown key %s", name_.c_str(), key.c_str());
        return;
    }
    if (value.index() != size_t(k->kind)) {
        Log::format("%s: %s takes %s, not %s", name_.c_str(), key.c_str(), kindName(size_t(k->kind)),
                    kindName(value.index()));
        return;
    }
    values_[key] = std::move(value);
}

// A null image clears a set image, so the key goes back to its default. For an unknown key or a
// key of another kind it does nothing, without a log line.
void CIFilter::setValue(const CIImageRef& image, const std::string& key) {
    if (!image) {
        // Clearing an input.
        const Definition::Key* k = definition_->find(key);
        if (k && k->kind == Kind::Image) values_.erase(key);
        return;
    }
    store(key, Value{image});
}

void CIFilter::setNumber(double number, const std::string& key) {
    const float f = float(number);
    // Both forms are tested: 1e300 is finite as a double but becomes infinity as a float, so it is
    // refused.
    if (!std::isfinite(number) || !std::isfinite(f)) {
        Log::format("%s: refusing %g for %s", name_.c_str(), number, key.c_str());
        return;
    }
    store(key, Value{f});
}

void CIFilter::setValue(const CIVector& vector, const std::string& key) {
    // A single non-finite component refuses the whole vector, and the old value stays.
    for (int i = 0; i < vector.count(); ++i) {
        if (!std::isfinite(vector.valueAtIndex(i))) {
            Log::format("%s: refusing a vector with a non-finite component for %s", name_.c_str(), key.c_str());
            return;
        }
    }
    store(key, Value{vector});
}

void CIFilter::setValue(const CIColor& color, const std::string& key) {
    if (!std::isfinite(color.red) || !std::isfinite(color.green) || !std::isfinite(color.blue) ||
        !std::isfinite(color.alpha)) {
        Log::format("%s: refusing a colour with a non-finite component for %s", name_.c_str(), key.c_str());
        return;
    }
    store(key, Value{color});
}

void CIFilter::setValue(CIFloatData data, const std::string& key) {
    // As with images, a null pointer clears the key only when the key holds data.
    if (!data) {
        const Definition::Key* k = definition_->find(key);
        if (k && k->kind == Kind::Data) values_.erase(key);
        return;
    }
    store(key, Value{std::move(data)});
}

// A set value wins over the table default. Unknown keys, and required keys that are not set, give
// monostate.
CIFilter::Value CIFilter::valueForKey(const std::string& key) const {
    auto it = values_.find(key);
    if (it != values_.end()) return it->second;
    const Definition::Key* k = definition_->find(key);
    return k ? k->fallback : Value{};
}

// Each call builds a new image from the current values; nothing is cached between calls.
CIImageRef CIFilter::outputImage() const { return definition_->build(*this); }

} // namespace halvane
