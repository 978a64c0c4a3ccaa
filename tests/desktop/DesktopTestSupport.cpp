/*
 * Supports the desktop tests with a throwaway home, a JPEG writer and a recorder of posted
 * questions. DesktopHome points HOME and the XDG folders into its temporary folder before
 * reloading Settings and AppConfiguration, so it must exist before anything under test reads them.
 * PostedQuestions listens for the popup notification from its construction until its destruction.
 */
#include "DesktopTestSupport.h"

#include <QDir>
#include <QFile>

#include <cstdlib>
#include <memory>

#include "foundation/Settings.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/image/ImageCodec.h"
#include "shell/AppConfiguration.h"
#include "foundation/NotificationNames.h"
#include "widgets/Popup.h"

namespace halvane::test {

// The variables are overwritten (the final 1) before the reloads at the end read from the new
// home.
DesktopHome::DesktopHome() {
    const QByteArray home = m_dir.path().toLocal8Bit();
    ::setenv("HOME", home.constData(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/.local/share").constData(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/.config").constData(), 1);
    ::setenv("XDG_CACHE_HOME", (home + "/.cache").constData(), 1);
    ::setenv("XDG_RUNTIME_DIR", (home + "/run").constData(), 1);
    QDir().mkpath(runtime());
    // Owner-only access, as the XDG base directory rules ask of the runtime folder.
    QFile::setPermissions(runtime(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Cleared before the reload so each test starts without them, whatever the environment running
    // the tests holds.
    for (const char* name : {"HALVANE_SUPPORT_EMAIL", "HALVANE_STORE_URL", "HALVANE_STATISTICS_HOST"})
        ::unsetenv(name);
    Paths::setDocumentsFolder("");
    Settings::reloadInstanceForTesting();
    AppConfiguration::reload();
}

DesktopHome::~DesktopHome() { Paths::setDocumentsFolder(""); }

std::string writeJpeg(const QString& folder, const char* name, int width, int height) {
    auto bitmap = Bitmap::createUninitialized(width, height);
    // Steps four bytes at a time over the whole buffer, writing the same opaque colour into each
    // pixel.
    for (size_t i = 0; i < bitmap->byteCount(); i += 4) {
        bitmap->data()[i] = 180, bitmap->data()[i + 1] = 120, bitmap->data()[i + 2] = 60, bitmap->data()[i + 3] = 255;
    }
    const std::string path = (folder + "/" + name).toStdString();
    writeImageFile(*bitmap, path, ImageFormat::Jpeg, 0.9);
    return path;
}

PostedQuestions::PostedQuestions() {
    NotificationCenter::defaultCenter().addObserver(this, notification::showPopupAndReturnAnswer,
                                                    [this](const Notification& n) {
                                                        // A pointer any_cast gives null for any other
                                                        // payload type, so only notifications carrying a
                                                        // shared_ptr<Popup> are recorded, by text.
                                                        if (auto* p = std::any_cast<std::shared_ptr<Popup>>(&n.object))
                                                            texts.push_back((*p)->text());
                                                    });
}

// Unregisters everything observed under this, so the lambda holding this is not called after
// destruction.
PostedQuestions::~PostedQuestions() { NotificationCenter::defaultCenter().removeObserver(this); }

} // namespace halvane::test
