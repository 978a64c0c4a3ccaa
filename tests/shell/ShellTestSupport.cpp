/*
 * Gives each shell test a home of its own. The constructor points HOME and the XDG data, config
 * and cache folders into a QTemporaryDir, removes three of the program's variables from the
 * environment, and then calls reload. reload resets the documents folder and reads the Settings
 * and AppConfiguration singletons again, so a test can call it a second time to act as a later
 * start. The destructor resets the documents folder.
 */
#include "ShellTestSupport.h"

#include <cstdlib>

#include "foundation/Settings.h"
#include "platform/Paths.h"
#include "shell/AppConfiguration.h"

namespace halvane::test {

IsolatedHome::IsolatedHome() {
    // The local 8-bit bytes are kept in home so the setenv calls below can take pointers into them
    // and append the XDG subfolders.
    const QByteArray home = m_dir.path().toLocal8Bit();
    ::setenv("HOME", home.constData(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/.local/share").constData(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/.config").constData(), 1);
    ::setenv("XDG_CACHE_HOME", (home + "/.cache").constData(), 1);
    // Unset so that values in the developer's own environment cannot change what the tests see.
    // For example, the rate test relies on there being no store URL at first.
    for (const char* name : {"HALVANE_SUPPORT_EMAIL", "HALVANE_STORE_URL", "HALVANE_STATISTICS_HOST"})
        ::unsetenv(name);
    // The singletons are read only after the environment points into the temporary folder.
    reload();
}

IsolatedHome::~IsolatedHome() { Paths::setDocumentsFolder(""); }

void IsolatedHome::reload() {
    Paths::setDocumentsFolder("");
    Settings::reloadInstanceForTesting();
    AppConfiguration::reload();
}

QString IsolatedHome::documents() const { return QString::fromStdString(Paths::documentsFolder()); }

QString IsolatedHome::configFile() const { return AppConfiguration::configFilePath(); }

} // namespace halvane::test
