/*
 * Keeps the recent-photo list and the window's size, position and maximised flag in an INI file
 * beside the program's configuration file, opening a fresh QSettings for each read or write.
 * Recent paths are filtered on every read: only absolute ones, no duplicates, at most
 * maxRecentPhotos; recentPhotos also drops files that no longer exist without rewriting the stored
 * list. Window values are stored as text ("WxH", "x,y", "true"/"false") and parsed back leniently,
 * so a damaged entry reads as nothing.
 */
#include "shell/DesktopState.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

#include "platform/views/Window.h"
#include "shell/AppConfiguration.h"

namespace halvane {

namespace {

const QString kRecent = QStringLiteral("recent/photos");
const QString kSize = QStringLiteral("window/size");
const QString kPosition = QStringLiteral("window/position");
const QString kMaximized = QStringLiteral("window/maximized");

// QSettings writes through a temporary file and a rename, so a crash never
// leaves half a file.
QSettings openFile() { return QSettings(DesktopState::filePath(), QSettings::IniFormat); }

// Keeps the first occurrence of each path, so the stored newest-first order survives; relative
// entries are skipped and do not count towards the limit.
QStringList storedRecent(const QSettings& file) {
    QStringList kept;
    for (const QString& path : file.value(kRecent).toStringList()) {
        if (kept.size() >= DesktopState::maxRecentPhotos) break;
        if (QDir::isAbsolutePath(path) && !kept.contains(path)) kept.push_back(path);
    }
    return kept;
}

// "x,y" as stored; anything else reads as nothing.
std::optional<QPoint> parsePoint(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 2) return std::nullopt;
    bool okX = false, okY = false;
    const int x = parts[0].trimmed().toInt(&okX);
    const int y = parts[1].trimmed().toInt(&okY);
    // Both halves are trimmed, so "120, -40" reads as (120, -40); "1,2,3", a non-number or a
    // coordinate beyond 100000 in size gives nothing.
    if (!okX || !okY || std::abs(x) > 100000 || std::abs(y) > 100000) return std::nullopt;
    return QPoint(x, y);
}

} // namespace

QString DesktopState::filePath() {
    return QFileInfo(AppConfiguration::configFilePath()).absolutePath() + QStringLiteral("/desktop.conf");
}

QStringList DesktopState::recentPhotos() {
    QStringList existing;
    for (const QString& path : storedRecent(openFile()))
        if (QFileInfo(path).isFile()) existing.push_back(path);
    return existing;
}

void DesktopState::addRecentPhoto(const QString& path) {
    if (!QDir::isAbsolutePath(path)) return;
    // Cleaned before matching, so "/p/../a.jpg" and "/a.jpg" are one entry; removing then
    // prepending moves a reopened photograph to the front.
    const QString clean = QDir::cleanPath(path);
    QSettings file = openFile();
    QStringList recent = storedRecent(file);
    recent.removeAll(clean);
    recent.prepend(clean);
    while (recent.size() > maxRecentPhotos) recent.removeLast();
    file.setValue(kRecent, recent);
}

void DesktopState::clearRecentPhotos() {
    QSettings file = openFile();
    file.remove(kRecent);
}

std::optional<QSize> DesktopState::windowSize() {
    const std::optional<QSize> size = Window::parseSize(openFile().value(kSize).toString());
    if (!size) return std::nullopt;
    return size->expandedTo(Window::minimumPointSize);
}

// Any value but the exact text "true" reads as not maximised.
bool DesktopState::windowMaximized() { return openFile().value(kMaximized).toString() == QStringLiteral("true"); }

std::optional<QPoint> DesktopState::windowPosition() { return parsePoint(openFile().value(kPosition).toString()); }

void DesktopState::saveWindow(const QWidget& window, QSize points) {
    QSettings file = openFile();
    const bool maximized = window.isMaximized() || window.isFullScreen();
    // Maximised, the window comes back maximised and un-maximises to where it was.
    const QRect normal = window.normalGeometry();
    if (maximized && normal.isValid()) points = normal.size();
    file.setValue(kSize, QStringLiteral("%1x%2").arg(points.width()).arg(points.height()));
    file.setValue(kMaximized, maximized ? QStringLiteral("true") : QStringLiteral("false"));
    const QPoint at = maximized && normal.isValid() ? normal.topLeft() : window.pos();
    file.setValue(kPosition, QStringLiteral("%1,%2").arg(at.x()).arg(at.y()));
}

bool DesktopState::restoreWindowPosition(QWidget& window) {
    const std::optional<QPoint> at = windowPosition();
    if (!at) return false;
    // Enough of the window's top edge to grab it must lie on a screen, or a
    // monitor taken away since would hide the window.
    const QRect top(*at, QSize(window.width(), 40));
    // Example: an 800-wide window stored at (1900, 10) on a single 1920-wide screen overlaps it by
    // only 20 points, under the 100 needed, so it is not moved.
    const int needed = std::min(100, window.width());
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect onScreen = top.intersected(screen->availableGeometry());
        if (onScreen.width() >= needed && onScreen.height() >= 20) {
            window.move(*at);
            return true;
        }
    }
    return false;
}

} // namespace halvane
