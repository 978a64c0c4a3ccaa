#pragma once

#include <QByteArray>
#include <QList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace halvane {

// Device-orientation codes as the rest of the program stores them.
enum class DeviceOrientationCode : int {
    Unknown = 0,
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeLeft = 3,
    LandscapeRight = 4,
    FaceUp = 5,
    FaceDown = 6,
};

// The orientation gravity points to, from one accelerometer sample (in g or
// m/s², only directions count); Unknown when no orientation is near enough.
DeviceOrientationCode orientationFromAcceleration(double x, double y, double z);

// The turn, in degrees, that makes a still taken in that orientation upright.
int stillRotationDegrees(DeviceOrientationCode orientation);

// Where accelerometer samples come from: the machine's sensor, or a test's.
class AccelerometerSource {
public:
    using SampleHandler = std::function<void(double x, double y, double z)>;
    using ErrorHandler = std::function<void(const std::string& error)>;
    virtual ~AccelerometerSource() = default;
    virtual void start(SampleHandler sample, ErrorHandler error) = 0;
    virtual void stop() = 0;

    // The machine's accelerometer through Qt Sensors; null when there is none.
    static std::unique_ptr<AccelerometerSource> system();
};

// The first accelerometer backend that is a real sensor; none when the
// machine only has stand-ins. Without one a still keeps the frame's way up.
std::optional<QByteArray> realAccelerometer(const QList<QByteArray>& identifiers);

// Keeps the last orientation recognised from the samples; read when a
// picture is taken. Samples may come on any thread.
class DeviceOrientationMonitor {
public:
    DeviceOrientationMonitor() = default;
    ~DeviceOrientationMonitor();

    // Starts listening to `source`, or to the machine's accelerometer when
    // null; without one the orientation stays Unknown.
    void startMonitoringDeviceRotation(std::unique_ptr<AccelerometerSource> source = nullptr);
    void stop();

    void handleSample(double x, double y, double z);
    DeviceOrientationCode orientation() const { return DeviceOrientationCode(m_orientation.load()); }
    bool hasSource() const { return m_source != nullptr; }

private:
    std::unique_ptr<AccelerometerSource> m_source;
    std::atomic<int> m_orientation{0};
};

} // namespace halvane
