#include "camera/VirtualCamera.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QRadialGradient>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace halvane {

namespace {

constexpr double kNominalIso = 400.0;
constexpr double kNominalDuration = 1.0 / 30.0;
constexpr double kLongestDuration = 1.0 / 30.0;  // keeps the preview at its frame rate
constexpr double kShortestDuration = 1.0 / 8000.0;
constexpr double kMinIso = 25.0;
constexpr double kMaxIso = 3200.0;
constexpr double kExposureSettle = 0.25;  // seconds, time constant of the automatic exposure
constexpr double kFocusTime = 0.45;       // seconds for one focus pass
constexpr double kStillDelay = 0.12;      // from the request to the picture

const char* const kBackgrounds = "/usr/share/backgrounds/mate";

QImage drawnScene() {
    // Sky, hills and a few bright shapes: enough detail to see focus, grain and colour.
    QImage image(1600, 1200, QImage::Format_ARGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 1200);
    sky.setColorAt(0.0, QColor(70, 120, 190));
    sky.setColorAt(0.55, QColor(230, 200, 160));
    sky.setColorAt(1.0, QColor(60, 90, 40));
    p.fillRect(image.rect(), sky);
    QRadialGradient sun(1150, 330, 160);
    sun.setColorAt(0, QColor(255, 250, 220));
    sun.setColorAt(1, QColor(255, 210, 120, 0));
    p.setBrush(sun);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(1150, 330), 160, 160);
    p.setBrush(QColor(50, 80, 45));
    QPolygonF hills;
    hills << QPointF(0, 1200) << QPointF(0, 760);
    for (int x = 0; x <= 1600; x += 40) hills << QPointF(x, 760 - 90 * std::sin(x / 260.0) - 40 * std::sin(x / 70.0));
    hills << QPointF(1600, 1200);
    p.drawPolygon(hills);
    for (int i = 0; i < 12; ++i) {
        p.setBrush(QColor::fromHsv((i * 47) % 360, 160, 230));
        p.drawEllipse(QPointF(120 + i * 120, 980 + 60 * std::sin(i)), 34, 34);
    }
    return image;
}

QImage loadPhoto(const QString& path) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // About 1600 pixels across is plenty for a 720-pixel preview with zoom.
    if (size.isValid() && size.width() > 1600)
        reader.setScaledSize(size.scaled(1600, 1600 * size.height() / size.width(), Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull()) return {};
    return image.convertToFormat(QImage::Format_ARGB32);
}

QStringList backgroundPhotos() {
    QStringList found;
    for (const char* sub : {"nature", "abstract", "desktop"}) {
        QDir dir(QString(kBackgrounds) + "/" + sub);
        for (const QString& name : dir.entryList({"*.jpg", "*.jpeg", "*.png"}, QDir::Files, QDir::Name))
            found << dir.filePath(name);
    }
    return found;
}

inline uint32_t hash32(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

} // namespace

struct VirtualCamera::Scene {
    QImage image;  // ARGB32: B, G, R, A in memory
    bool mirrored = false;
    double phase = 0.0;
};

VirtualCamera::VirtualCamera() : VirtualCamera(Options{}) {}

VirtualCamera::VirtualCamera(const Options& options) : options_(options) {
    QImage photo, second;
    if (!options_.scenePath.empty()) {
        photo = loadPhoto(QString::fromStdString(options_.scenePath));
        if (!photo.isNull()) sceneSource_ = options_.scenePath;
    }
    if (photo.isNull()) {
        const QStringList photos = backgroundPhotos();
        // A lively picture first when the machine has it (the last prepended leads).
        QStringList order = photos;
        for (const char* preferred : {"GreenMeadow.jpg", "Garden.jpg", "YellowFlower.jpg"}) {
            for (const QString& p : photos)
                if (p.endsWith(QString("/") + preferred)) order.prepend(p);
        }
        for (const QString& path : order) {
            photo = loadPhoto(path);
            if (!photo.isNull()) {
                sceneSource_ = path.toStdString();
                break;
            }
        }
        for (const QString& path : order)
            if (path.toStdString() != sceneSource_ && !(second = loadPhoto(path)).isNull()) break;
    }
    if (photo.isNull()) {
        photo = drawnScene();
        sceneSource_ = "generated";
    }
    back_ = std::make_unique<Scene>();
    back_->image = photo;
    front_ = std::make_unique<Scene>();
    front_->image = second.isNull() ? photo : second;
    front_->mirrored = true;  // a selfie camera shows the world mirrored
    front_->phase = 2.1;
}

VirtualCamera::~VirtualCamera() {
    *alive_ = false;
    stopTicking();
}

std::string VirtualCamera::name() const { return "Virtual camera"; }

std::vector<CameraPosition> VirtualCamera::availablePositions() const {
    return {CameraPosition::Back, CameraPosition::Front};
}

double VirtualCamera::maxVideoZoomFactor() const { return position() == CameraPosition::Front ? 1.0 : 6.0; }

bool VirtualCamera::hasFlash() const { return position() == CameraPosition::Back; }

bool VirtualCamera::refusesLock(std::string* error) const {
    if (refusesLock_ && error) *error = "The virtual camera is busy";
    return refusesLock_;
}

bool VirtualCamera::openInput(CameraPosition position) {
    // A newly opened camera starts unfocused at the centre, at zoom 1.
    defocus_ = 1.0;
    focusStarted_ = -1.0;
    updateVideoZoomFactor(1.0);
    updateFocusPointOfInterest(DevicePoint{});
    updateExposurePointOfInterest(DevicePoint{});
    meteringWeight_ = 1.0;
    if (position == CameraPosition::Front) updateFlashMode(FlashMode::Off);
    return true;
}

void VirtualCamera::closeInput() {}

void VirtualCamera::startDevice() {
    const double now = AnimationClock::current().now();
    start_ = now;
    last_ = now;
    nextFrame_ = now + 1.0 / options_.framesPerSecond;  // the first frame after one frame time
    if (focusStarted_ < 0) focusStarted_ = now;  // the first focus pass at the centre
    updateAdjustingFocus(true);
    updateExposureReadings();
    if (options_.driveByClock) startTicking();
}

void VirtualCamera::stopDevice() { stopTicking(); }

void VirtualCamera::applyFocusPoint(DevicePoint) {
    focusStarted_ = last_ >= 0 ? last_ : AnimationClock::current().now();
    defocus_ = std::max(defocus_, 0.8);  // the lens hunts before it settles
    updateAdjustingFocus(true);
}

void VirtualCamera::applyExposurePoint(DevicePoint point) {
    // Spot metering: a bright spot lowers the exposure, a dark one raises it.
    const Scene& scene = position() == CameraPosition::Front ? *front_ : *back_;
    const int w = scene.image.width(), h = scene.image.height();
    const double fx = (1.0 - point.y), fy = point.x;  // in the portrait frame, 0..1
    const int cx = std::clamp(int(w * (0.2 + 0.6 * fx)), 0, w - 1);
    const int cy = std::clamp(int(h * (0.2 + 0.6 * fy)), 0, h - 1);
    double sum = 0, whole = 0;
    int n = 0, m = 0;
    for (int y = std::max(0, cy - 40); y < std::min(h, cy + 40); y += 4)
        for (int x = std::max(0, cx - 40); x < std::min(w, cx + 40); x += 4, ++n) sum += qGray(scene.image.pixel(x, y));
    for (int y = 0; y < h; y += h / 32 + 1)
        for (int x = 0; x < w; x += w / 32 + 1, ++m) whole += qGray(scene.image.pixel(x, y));
    if (n > 0 && m > 0 && sum > 0) meteringWeight_ = std::clamp((sum / n) / (whole / m), 0.5, 2.0);
}

double VirtualCamera::sceneLight(double t) const {
    // Clouds passing: about half a stop either way over several seconds.
    return std::exp2(0.45 * std::sin(2 * std::numbers::pi * t / 9.0) + 0.2 * std::sin(2 * std::numbers::pi * t / 3.7));
}

void VirtualCamera::updateExposureReadings() {
    const double t = last_ - start_;
    const double targetEV = exposureTargetBias() - std::log2(sceneLight(t) * meteringWeight_);
    // Offsets to a hundredth of a stop, as the device reports them.
    updateExposureTargetOffset(float(std::round((appliedEV_ - targetEV) * 100.0) / 100.0));
    // Exposure time first, up to the frame time, then the ISO.
    const double product = kNominalIso * kNominalDuration * std::exp2(appliedEV_);
    double duration = std::clamp(product / 100.0, kShortestDuration, kLongestDuration);
    double iso = product / duration;
    if (iso < kMinIso) {
        iso = kMinIso;
        duration = std::clamp(product / iso, kShortestDuration, kLongestDuration);
    }
    iso = std::clamp(std::round(iso), kMinIso, kMaxIso);
    updateIso(float(iso));
    updateExposureDuration(std::round(duration * 1e6) / 1e6);
}

void VirtualCamera::advanceState(double now) {
    const double dt = std::max(0.0, now - last_);
    last_ = now;
    const double t = now - start_;
    const double targetEV = exposureTargetBias() - std::log2(sceneLight(t) * meteringWeight_);
    appliedEV_ = targetEV + (appliedEV_ - targetEV) * std::exp(-dt / kExposureSettle);
    if (std::abs(appliedEV_ - targetEV) < 0.004) appliedEV_ = targetEV;
    updateExposureReadings();

    if (focusStarted_ >= 0) {
        const double since = now - focusStarted_;
        if (since >= kFocusTime) {
            defocus_ = 0.0;
            focusStarted_ = -1.0;
            updateAdjustingFocus(false);
        } else {
            // Hunts past sharp once, then settles.
            const double s = since / kFocusTime;
            defocus_ = std::abs(std::cos(s * std::numbers::pi * 0.75)) * (1.0 - s);
        }
    }
}

void VirtualCamera::tick(double now) {
    if (!isRunning() || inputCount() == 0) return;
    advanceState(now);
    if (now + 1e-9 < nextFrame_) return;
    const double period = 1.0 / options_.framesPerSecond;
    // One frame however late the tick: a camera drops what it could not send.
    nextFrame_ = start_ + (std::floor((now - start_) / period + 1e-6) + 1.0) * period;
    auto buffer = pool_.acquire(options_.frameWidth, options_.frameHeight);
    if (!buffer) {
        ++framesDropped_;
        return;
    }
    renderInto(buffer->pixels.data(), buffer->width, buffer->height, buffer->bytesPerRow(), false,
               uint32_t(framesDelivered_ + 1));
    CameraFrame frame;
    frame.data = buffer->pixels.data();
    frame.width = buffer->width;
    frame.height = buffer->height;
    frame.bytesPerRow = buffer->bytesPerRow();
    frame.index = ++framesDelivered_;
    frame.owner = std::move(buffer);
    deliverFrame(frame);
}

void VirtualCamera::setFrameSize(int width, int height) {
    if (width < 16 || height < 16 || width > 4096 || height > 4096) return;
    options_.frameWidth = width;
    options_.frameHeight = height;
}

void VirtualCamera::renderInto(uint8_t* dst, int width, int height, size_t bytesPerRow, bool flash,
                               uint32_t noiseSeed) const {
    const Scene& scene = position() == CameraPosition::Front ? *front_ : *back_;
    const QImage& src = scene.image;
    const int sw = src.width(), sh = src.height();
    const double t = last_ - start_ + scene.phase;

    // The framing: a slow pan and breathing zoom, narrowed by the zoom factor.
    const double aspect = double(width) / height;
    double cropH = sh * (0.78 + 0.07 * std::sin(2 * std::numbers::pi * t / 13.0)) / videoZoomFactor();
    double cropW = cropH * aspect;
    if (cropW > sw) {
        cropW = sw;
        cropH = cropW / aspect;
    }
    const double cx = std::clamp(sw * (0.5 + 0.16 * std::sin(2 * std::numbers::pi * t / 17.0)), cropW / 2, sw - cropW / 2);
    const double cy = std::clamp(sh * (0.5 + 0.12 * std::sin(2 * std::numbers::pi * t / 23.0)), cropH / 2, sh - cropH / 2);
    const double left = cx - cropW / 2, top = cy - cropH / 2;

    // Brightness: the light times the exposure (the bias once settled), warmer and cooler as it changes.
    const double gain = sceneLight(last_ - start_) * std::exp2(appliedEV_);
    const double warmth = 0.04 * std::sin(2 * std::numbers::pi * t / 9.0);
    const double mul[3] = {gain * (1.0 - warmth), gain, gain * (1.0 + warmth)};  // B, G, R
    std::array<std::array<uint8_t, 256>, 3> curve;
    for (int c = 0; c < 3; ++c)
        for (int v = 0; v < 256; ++v) {
            // A soft shoulder instead of a hard clip, as a sensor's tone curve.
            const double x = v / 255.0 * mul[c];
            const double y = x < 0.8 ? x : 0.8 + 0.2 * (1.0 - std::exp(-(x - 0.8) / 0.2));
            curve[c][v] = uint8_t(std::clamp(std::lround(y * 255.0), 0L, 255L));
        }

    // Sensor noise grows with the ISO.
    const int noise = int(std::lround(std::clamp(iso() / kMaxIso, 0.0, 1.0) * 28.0 + 2.0));
    const int noiseSpan = 2 * noise + 1;
    if (noiseTable_.empty()) {
        noiseTable_.resize(kNoiseTableSize);
        for (size_t i = 0; i < noiseTable_.size(); ++i) noiseTable_[i] = uint16_t(hash32(uint32_t(i) * 2654435761U) & 0xffff);
    }

    // The framing, drawn with Qt's smooth scaling straight into the frame's buffer.
    {
        QImage target(dst, width, height, qsizetype(bytesPerRow), QImage::Format_ARGB32);
        QPainter painter(&target);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        if (scene.mirrored) painter.setTransform(QTransform(-1, 0, 0, 1, width, 0));
        painter.drawImage(QRectF(0, 0, width, height), src, QRectF(left, top, cropW, cropH));
    }
    // The noise as shifts of this ISO, remade only when the ISO moves it.
    if (shiftsNoise_ != noise) {
        shifts_.resize(kNoiseTableSize);
        for (size_t i = 0; i < shifts_.size(); ++i)
            shifts_[i] = int8_t(int((uint32_t(noiseTable_[i]) * uint32_t(noiseSpan)) >> 16) - noise);
        shiftsNoise_ = noise;
    }
    // A toned value plus its shift, limited to a byte, by one lookup.
    constexpr int kShiftRoom = 32;
    std::array<uint8_t, 256 + 2 * kShiftRoom> limited;
    for (int i = 0; i < int(limited.size()); ++i) limited[size_t(i)] = uint8_t(std::clamp(i - kShiftRoom, 0, 255));
    const uint8_t* limit = limited.data() + kShiftRoom;

    // Tone, light and sensor noise in one pass.
    const int8_t* shifts = shifts_.data();
    for (int y = 0; y < height; ++y) {
        uint8_t* out = dst + bytesPerRow * size_t(y);
        uint32_t at = (uint32_t(y) * 7919U + noiseSeed * 104729U) % kNoiseTableSize;
        for (int x = 0; x < width; ++x, out += 4) {
            const int shift = shifts[at];
            if (++at == kNoiseTableSize) at = 0;
            out[0] = limit[curve[0][out[0]] + shift];
            out[1] = limit[curve[1][out[1]] + shift];
            out[2] = limit[curve[2][out[2]] + shift];
            out[3] = 255;
        }
    }

    if (flash) {
        // The flash lights what is near the middle most.
        for (int y = 0; y < height; ++y) {
            uint8_t* out = dst + bytesPerRow * size_t(y);
            const double dy = (y - height / 2.0) / (height / 2.0);
            for (int x = 0; x < width; ++x) {
                const double dx = (x - width / 2.0) / (width / 2.0);
                const double boost = 1.0 + 1.2 * std::max(0.0, 1.0 - 0.6 * (dx * dx + dy * dy));
                for (int c = 0; c < 3; ++c) out[x * 4 + c] = uint8_t(std::min(255.0, out[x * 4 + c] * boost + 6.0));
            }
        }
    }

    // Focus: blur grows with the distance from the focus point, all of the
    // frame while the lens hunts. Blurred at a quarter size, blended back.
    const DevicePoint fp = focusPointOfInterest();
    const float focusX = float((1.0 - fp.y) * width), focusY = float(fp.x * height);
    const float invDiagonal = float(1.0 / std::hypot(double(width), double(height)));
    const int qw = (width + 3) / 4, qh = (height + 3) / 4;
    small_.assign(size_t(qw) * qh * 3, 0);
    smallBlur_.assign(small_.size(), 0);
    for (int y = 0; y < qh; ++y)
        for (int x = 0; x < qw; ++x) {
            int sum[3] = {0, 0, 0}, n = 0;
            for (int j = y * 4; j < std::min(height, y * 4 + 4); ++j)
                for (int i = x * 4; i < std::min(width, x * 4 + 4); ++i, ++n)
                    for (int c = 0; c < 3; ++c) sum[c] += dst[bytesPerRow * j + i * 4 + c];
            for (int c = 0; c < 3; ++c) small_[(size_t(y) * qw + x) * 3 + c] = uint8_t(sum[c] / std::max(1, n));
        }
    // Two passes of a 5 x 5 box, each a row and a column sweep: about a
    // 10-pixel-wide blur at the quarter size.
    for (int pass = 0; pass < 2; ++pass) {
        for (int y = 0; y < qh; ++y) {
            const uint8_t* in = small_.data() + size_t(y) * qw * 3;
            uint8_t* out = smallBlur_.data() + size_t(y) * qw * 3;
            for (int x = 0; x < qw; ++x) {
                const int from = std::max(0, x - 2), to = std::min(qw - 1, x + 2);
                for (int c = 0; c < 3; ++c) {
                    int sum = 0;
                    for (int i = from; i <= to; ++i) sum += in[i * 3 + c];
                    out[x * 3 + c] = uint8_t(sum / (to - from + 1));
                }
            }
        }
        for (int y = 0; y < qh; ++y) {
            const int from = std::max(0, y - 2), to = std::min(qh - 1, y + 2);
            const int n = to - from + 1;
            uint8_t* out = small_.data() + size_t(y) * qw * 3;
            for (int x = 0; x < qw * 3; ++x) {
                int sum = 0;
                for (int j = from; j <= to; ++j) sum += smallBlur_[size_t(j) * qw * 3 + x];
                out[x] = uint8_t(sum / n);
            }
        }
    }
    // The quarter-size picture sampled back at full size, in 1/256 steps.
    columns_.resize(size_t(width));
    for (int x = 0; x < width; ++x) {
        const double sxq = std::clamp((x + 0.5) / 4.0 - 0.5, 0.0, qw - 1.001);
        columns_[size_t(x)] = int(sxq * 256.0);
    }
    // The blur's weight, 0..256, once per 4 x 4 cell: it changes slowly across the frame.
    const float hunting = float(defocus_);
    weights_.resize(size_t(qw) * qh);
    for (int j = 0; j < qh; ++j)
        for (int i = 0; i < qw; ++i) {
            const float dx = (float(i * 4 + 2) - focusX) * invDiagonal, dy = (float(j * 4 + 2) - focusY) * invDiagonal;
            const float w = std::min(1.0f, std::max(hunting, (std::sqrt(dx * dx + dy * dy) - 0.12f) * 2.2f));
            weights_[size_t(j) * qw + i] = int16_t(std::max(0.0f, w) * 256.0f);
        }
    for (int y = 0; y < height; ++y) {
        uint8_t* out = dst + bytesPerRow * size_t(y);
        const double syq = std::clamp((y + 0.5) / 4.0 - 0.5, 0.0, qh - 1.001);
        const int qy = int(syq);
        const int fyq = int((syq - qy) * 256);
        const uint8_t* q0 = small_.data() + size_t(qy) * qw * 3;
        const uint8_t* q1 = small_.data() + size_t(std::min(qy + 1, qh - 1)) * qw * 3;
        // The two quarter rows blended once per row, then only across.
        blurRow_.resize(size_t(qw) * 3);
        for (int i = 0; i < qw * 3; ++i) blurRow_[size_t(i)] = q0[i] * (256 - fyq) + q1[i] * fyq;
        const int* blurRow = blurRow_.data();
        const int16_t* rowWeights = weights_.data() + size_t(y / 4) * qw;
        for (int x = 0; x < width; ++x) {
            const int wi = rowWeights[x >> 2];
            if (wi <= 0) continue;
            const int qx = columns_[size_t(x)] >> 8, fxq = columns_[size_t(x)] & 255;
            const int qx1 = std::min(qx + 1, qw - 1);
            for (int c = 0; c < 3; ++c) {
                const int blurred = (blurRow[qx * 3 + c] * (256 - fxq) + blurRow[qx1 * 3 + c] * fxq) >> 16;
                out[x * 4 + c] = uint8_t((out[x * 4 + c] * (256 - wi) + blurred * wi) >> 8);
            }
        }
    }
}

QImage VirtualCamera::renderScene(int width, int height, bool flash) const {
    QImage image(width, height, QImage::Format_ARGB32);
    if (image.isNull()) return image;
    renderInto(image.bits(), width, height, size_t(image.bytesPerLine()), flash, 0x5eed);
    return image;
}

void VirtualCamera::takeStill(std::function<void(std::vector<uint8_t>)> completion) {
    // The scene now, upright (landscape when the phone is held sideways),
    // then turned as the sensor lies in the phone held that way: the turn
    // that makes a still upright, backwards. The picture arrives a moment later.
    const bool flash = flashMode() == FlashMode::On && hasFlash();
    const bool sideways = pose_ == DeviceOrientationCode::LandscapeLeft || pose_ == DeviceOrientationCode::LandscapeRight;
    const QImage upright = sideways ? renderScene(options_.stillWidth, options_.stillHeight, flash)
                                    : renderScene(options_.stillHeight, options_.stillWidth, flash);
    const int turn = stillRotationDegrees(pose_ == DeviceOrientationCode::Unknown ? DeviceOrientationCode::Portrait : pose_);
    const QImage sensor = turn == 0 ? upright : upright.transformed(QTransform().rotate(-turn));
    auto bytes = std::make_shared<std::vector<uint8_t>>();
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (sensor.convertToFormat(QImage::Format_RGB888).save(&buffer, "JPEG", 92))
        bytes->assign(jpeg.begin(), jpeg.end());
    std::weak_ptr<bool> alive = alive_;
    AnimationClock::current().after(kStillDelay, [alive, bytes, completion = std::move(completion)] {
        // A camera closed in the meantime delivers nothing.
        completion(alive.lock() ? std::move(*bytes) : std::vector<uint8_t>{});
    });
}

} // namespace halvane

namespace halvane {

namespace {

// Reports a virtual camera's pose a few times a second while both live.
class PoseAccelerometer : public AccelerometerSource {
public:
    PoseAccelerometer(const VirtualCamera* camera, std::weak_ptr<bool> alive) : camera_(camera), alive_(std::move(alive)) {}
    ~PoseAccelerometer() override { stop(); }

    void start(SampleHandler sample, ErrorHandler) override {
        stop();
        sample_ = std::move(sample);
        report();
    }
    void stop() override {
        if (timer_) AnimationClock::current().cancel(timer_);
        timer_ = 0;
        sample_ = nullptr;
    }

private:
    void report() {
        timer_ = 0;
        if (!sample_ || !alive_.lock()) return;
        double x, y, z;
        VirtualCamera::gravityFor(camera_->deviceOrientation(), x, y, z);
        sample_(x, y, z);
        timer_ = AnimationClock::current().after(0.2, [this] { report(); });
    }

    const VirtualCamera* camera_;
    std::weak_ptr<bool> alive_;
    SampleHandler sample_;
    int timer_ = 0;
};

} // namespace

std::unique_ptr<AccelerometerSource> VirtualCamera::makeAccelerometer() {
    return std::make_unique<PoseAccelerometer>(this, alive_);
}

void VirtualCamera::gravityFor(DeviceOrientationCode orientation, double& x, double& y, double& z) {
    x = y = z = 0;
    switch (orientation) {
    case DeviceOrientationCode::PortraitUpsideDown: y = 1; break;
    case DeviceOrientationCode::LandscapeLeft: x = -1; break;
    case DeviceOrientationCode::LandscapeRight: x = 1; break;
    case DeviceOrientationCode::FaceUp: z = -1; break;
    case DeviceOrientationCode::FaceDown: z = 1; break;
    default: y = -1; break;
    }
}

} // namespace halvane
