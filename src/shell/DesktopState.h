#pragma once

#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace halvane {

// What the desktop program remembers between starts: the photographs opened
// last and where its window stood. Kept in desktop.conf beside halvane.conf
// ($XDG_CONFIG_HOME/halvane), which stays the user's own to edit.
class DesktopState {
public:
    static constexpr int maxRecentPhotos = 10;

    static QString filePath();

    // Newest first, at most maxRecentPhotos; files gone since are left out.
    static QStringList recentPhotos();
    // Puts an opened photograph first (once); only absolute paths are kept.
    static void addRecentPhoto(const QString& path);
    static void clearRecentPhotos();

    // The window's size in points (never below the smallest the screens are
    // laid out for; nothing for an unreadable entry) and its position as
    // last saved; a maximised window keeps its size before maximising.
    static std::optional<QSize> windowSize();
    static bool windowMaximized();
    static std::optional<QPoint> windowPosition();
    // `points` is the size laid out for; a maximised window saves its normal size.
    static void saveWindow(const QWidget& window, QSize points);
    // Moves the window where it last stood when that place is still on one
    // of the screens; true when it moved.
    static bool restoreWindowPosition(QWidget& window);
};

} // namespace halvane
