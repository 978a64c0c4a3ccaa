/*
 * Turns accelerometer samples into a device orientation and keeps the latest one recognised. A Qt
 * accelerometer is wrapped as an AccelerometerSource whose samples are sign-flipped to point along
 * gravity. system() builds that source only for a backend whose identifier does not start with
 * "dummy." and that connects. DeviceOrientationMonitor owns one source at a time and classifies
 * each sample with orientationFromAcceleration. It stores only recognised codes in an atomic, so
 * orientation() can be read while samples arrive.
 */
#include "camera/DeviceOrientation.h"

#include <QAccelerometer>
#include <QAccelerometerReading>
#include <QObject>
#include <QSensor>

#include <cmath>

#include "platform/Log.h"

namespace halvane {

namespace {

// Degrees either side of each target angle; the targets are 90 apart, so one angle falls in at
// most one window.
constexpr float kTolerance = 40.0f;

bool near(float value, float target) { return std::fabs(value - target) < kTolerance; }
// Compares magnitudes: |v| near |c|.
bool nearAbs(float value, float target) { return std::fabs(std::fabs(value) - std::fabs(target)) < kTolerance; }

class QtAccelerometerSource : public AccelerometerSource {
public:
    explicit QtAccelerometerSource(const QByteArray& identifier) {
        m_sensor.setIdentifier(identifier);
        m_sensor.setSkipDuplicates(true);
    }

    bool connectToBackend() { return m_sensor.connectToBackend(); }

    void start(SampleHandler sample, ErrorHandler error) override {
        QObject::connect(&m_sensor, &QSensor::readingChanged, &m_sensor, [this, sample] {
            // Qt reports the push against gravity (face up reads +z); the
            // orientation tests want gravity itself, so the signs turn.
            if (const QAccelerometerReading* r = m_sensor.reading()) sample(-r->x(), -r->y(), -r->z());
        });
        QObject::connect(&m_sensor, &QSensor::sensorError, &m_sensor,
                         [error](int code) { error("sensor error " + std::to_string(code)); });
        if (!m_sensor.start()) error("the accelerometer did not start");
    }
    void stop() override {
        m_sensor.stop();
        // Drops every connection on the sensor, so a later start() does not attach its handlers a
        // second time.
        QObject::disconnect(&m_sensor, nullptr, nullptr, nullptr);
    }

private:
    QAccelerometer m_sensor;
};

} // namespace

DeviceOrientationCode orientationFromAcceleration(double x, double y, double z) {
    constexpr double toDegrees = 180.0 / M_PI;
    // These are three angles of the gravity vector: a in the x-y plane, b in the y-z plane, d in
    // the x-z plane. Portrait gravity (0, -1, 0) gives a = -90 and b = 180, and face up (0, 0, -1)
    // gives b = d = -90. The checks run in order and the first match wins. A 45-degree tilt such
    // as (0, -1, -1) gives b = -135, outside every window, so the result is Unknown.
    const float a = float(std::atan2(y, x) * toDegrees);
    const float b = float(std::atan2(z, y) * toDegrees);
    const float d = float(std::atan2(z, x) * toDegrees);
    // nearAbs accepts both 180 and -180, since atan2 returns either for a zero first argument
    // depending on its sign.
    if (near(a, -90) && nearAbs(b, 180)) return DeviceOrientationCode::Portrait;
    if (nearAbs(a, 180) && nearAbs(d, 180)) return DeviceOrientationCode::LandscapeLeft;
    if (nearAbs(a, 0) && nearAbs(d, 0)) return DeviceOrientationCode::LandscapeRight;
    if (near(a, 90) && nearAbs(b, 0)) return DeviceOrientationCode::PortraitUpsideDown;
    if (near(b, -90) && near(d, -90)) return DeviceOrientationCode::FaceUp;
    if (near(b, 90) && near(d, 90)) return DeviceOrientationCode::FaceDown;
    return DeviceOrientationCode::Unknown;
}

int stillRotationDegrees(DeviceOrientationCode orientation) {
    switch (orientation) {
    case DeviceOrientationCode::Portrait: return 90;
    case DeviceOrientationCode::PortraitUpsideDown: return 270;
    case DeviceOrientationCode::LandscapeLeft: return 0;
    case DeviceOrientationCode::LandscapeRight: return 180;
    // Lying flat on either side, a still is turned as in portrait.
    case DeviceOrientationCode::FaceUp: return 90;
    case DeviceOrientationCode::FaceDown: return 90;
    default: return 0;
    }
}

std::optional<QByteArray> realAccelerometer(const QList<QByteArray>& identifiers) {
    // Qt's dummy backend reports a phone held upright on every machine,
    // which would turn a webcam's stills on their side.
    for (const QByteArray& identifier : identifiers)
        if (!identifier.startsWith("dummy.")) return identifier;
    return std::nullopt;
}

std::unique_ptr<AccelerometerSource> AccelerometerSource::system() {
    const std::optional<QByteArray> identifier = realAccelerometer(QSensor::sensorsForType(QAccelerometer::sensorType));
    if (!identifier) return nullptr;
    auto source = std::make_unique<QtAccelerometerSource>(*identifier);
    if (!source->connectToBackend()) return nullptr;
    return source;
}

// Stopping here keeps the source from calling handleSample on a destroyed monitor.
DeviceOrientationMonitor::~DeviceOrientationMonitor() { stop(); }

void DeviceOrientationMonitor::startMonitoringDeviceRotation(std::unique_ptr<AccelerometerSource> source) {
    // Stops and releases any previous source first, so two sources never feed the same monitor.
    stop();
    m_source = source ? std::move(source) : AccelerometerSource::system();
    // Without a source the stored orientation is left as it was.
    if (!m_source) return;
    m_source->start([this](double x, double y, double z) { handleSample(x, y, z); },
                    [](const std::string& error) { Log::message("Accelerometer error: " + error); });
}

void DeviceOrientationMonitor::stop() {
    if (m_source) m_source->stop();
    m_source.reset();
}

void DeviceOrientationMonitor::handleSample(double x, double y, double z) {
    const DeviceOrientationCode code = orientationFromAcceleration(x, y, z);
    // No recognisable orientation keeps the last one.
    if (code != DeviceOrientationCode::Unknown) m_orientation.store(int(code));
}

} // namespace halvane
