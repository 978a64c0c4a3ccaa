#pragma once

#include <QColor>
#include <QPointF>
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "ShellTestSupport.h"
#include "platform/photos/ImageManager.h"
#include "platform/photos/PhotoLibrary.h"

namespace halvane {
class Window;
}

namespace halvane::test {

// Runs the Qt event loop until the condition holds or the deadline passes
// (a safety net for background decoding, not a timing).
bool waitUntil(const std::function<bool()>& done, double deadlineSeconds = 10.0);

// Synthetic input on a real window.
void tapAt(Window& window, QPointF at);
void wheelAt(Window& window, QPointF at, int angleDeltaY);
void pressKey(Window& window, int key);

// The colour a generated photograph of number `n` is painted in, so a
// thumbnail shows which photograph it is.
QColor colourOfPhoto(int n);
bool sameColour(const QColor& a, const QColor& b, int tolerance = 12);

// A home of its own with a Pictures folder whose access is granted, a
// library on it and an image manager with its own thumbnail folder.
class TemporaryLibrary {
public:
    TemporaryLibrary();
    ~TemporaryLibrary();
    std::string root() const { return m_root; }
    std::string at(const std::string& relative) const { return m_root + "/" + relative; }
    PhotoLibrary& library() { return *m_library; }
    const std::shared_ptr<PhotoLibrary>& sharedLibrary() { return m_library; }
    ImageManager& images() { return *m_images; }
    IsolatedHome& home() { return m_home; }

    // A one-colour JPEG (an absolute path is taken as it is) (colourOfPhoto(n)) of the size, its file time
    // `seconds` after 2020-01-01 so that later numbers are newer.
    void addPhoto(const std::string& relative, int n, int width, int height, long seconds);
    void addBytes(const std::string& relative, const std::string& bytes, long seconds);
    // Access questions answered this way from now on.
    static void answerLibrary(int choice, const std::string& folder = {});
    static void grantLibrary(const std::string& folder);

private:
    IsolatedHome m_home;
    std::string m_root;
    std::shared_ptr<PhotoLibrary> m_library;
    std::unique_ptr<ImageManager> m_images;
};

} // namespace halvane::test
