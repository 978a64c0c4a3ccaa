#pragma once

#include "filmgen/FilmData.h"
#include "platform/image/Bitmap.h"

namespace halvane::filmgen {

// The lookup picture's grid: 64 levels per channel, 8 x 8 tiles of 64 x 64,
// tile t = row * 8 + column holds blue level t, pixel column x in a tile is
// red level x and pixel row y is green level y.
constexpr int kLutLevels = 64;
constexpr int kLutColumns = 8;
constexpr int kLutSize = kLutLevels * kLutColumns; // 512

double srgbToLinear(double v);
double linearToSrgb(double v);
double luma709(const Triple& c);

// A characteristic curve in log exposure. Exposure x (linear, 0..1) is put on
// a log axis with a flare term, L = log(1 + x/f) / log(1 + 1/f), where
// f = 0.18 * 2^-toe: above f the axis is logarithmic, below it linear, which
// is how a film's toe comes about. On that axis the curve passes through
// (0, 0), mid-grey and (1, 1) with the given slope at mid-grey; towards black
// and white it rolls off (contrast above 1) or steepens (below 1), the
// roll-off sharpness given by `shoulder` and `toeShape`. Smooth and rising
// everywhere; contrast 1 is the identity.
class ToneCurve {
public:
    ToneCurve() = default;
    ToneCurve(double contrast, double toeStops, double shoulder, double toeShape, double exposureStops);
    // Output for linear exposure x (clamped to 0..1), linear 0..1.
    double apply(double x) const;

private:
    double toAxis(double x) const;
    double fromAxis(double l) const;
    static double bend(double s, double slope, double sharpness);

    double flare_ = 0.0028, range_ = 1.0;
    double pivotIn_ = 0.5, pivotOut_ = 0.5;
    double slopeLow_ = 1.0, slopeHigh_ = 1.0, shoulder_ = 1.5, toeShape_ = 1.5;
};

// The infrared record estimated from a colour picture: the spectral mix,
// lifted where the picture is greener than its red and blue (chlorophyll
// reflects strongly in the near infrared). Greys give their own value back.
double infraredExposure(const Triple& linear, const Triple& mix, double foliage);

// A film's look as a function from an sRGB-encoded colour to an sRGB-encoded
// colour: linearise, expose (crosstalk, cast, saturation), develop through the
// per-layer characteristic curves, print onto the stock's black and white,
// re-encode, split-tone.
class FilmModel {
public:
    explicit FilmModel(const FilmLook& look);
    const FilmLook& look() const { return look_; }

    Triple apply(const Triple& encoded) const;
    Triple applyLinear(const Triple& linear) const;

private:
    // One dye layer from exposure to encoded output (curve, printing onto the
    // stock's black and white, toning), tabulated over log exposure: the
    // lookup needs it 786,432 times per film.
    class DevelopedChannel {
    public:
        static constexpr int kSteps = 4096;
        static constexpr double kLowStops = -20.0, kHighStops = 6.0;
        void build(const ToneCurve& curve, double blackLinear, double whiteLinear, double tone);
        double operator()(double exposure) const;

    private:
        float table_[kSteps];
        double atZero_ = 0.0;
    };

    Triple develop(const Triple& exposure) const;
    Triple finish(Triple encoded) const;

    FilmLook look_;
    DevelopedChannel channels_[3];
    Triple cast_{1.0, 1.0, 1.0};
};

// The lookup picture of a model (512 x 512, opaque). Film kind identity
// gives the exact lattice.
BitmapRef makeLut(const FilmModel& model);

// Trilinear lookup through a lookup picture, as the colour cube filter does:
// encoded colour in, encoded colour out.
Triple lookupLut(const Bitmap& lut, const Triple& encoded);

} // namespace halvane::filmgen
