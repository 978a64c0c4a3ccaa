/*
 * Holds one process-wide copy of the support address, store address and statistics host, read
 * lazily on first use and guarded by a mutex. Each value comes from an environment variable when
 * that is set and non-empty, otherwise from the INI file, and is trimmed either way. reload reads
 * afresh and replaces the stored copy.
 */
#include "shell/AppConfiguration.h"

#include <QDir>
#include <QSettings>

#include <mutex>

namespace halvane {

namespace {

std::mutex& configMutex() {
    static std::mutex m;
    return m;
}

AppConfiguration& stored() {
    static AppConfiguration c = AppConfiguration::load();
    return c;
}

QString valueOf(const QSettings& file, const char* key, const char* environment) {
    const QByteArray env = qgetenv(environment);
    // A variable holding only spaces is still non-empty, so it wins over the file and trims to an
    // empty value.
    if (!env.isEmpty()) return QString::fromUtf8(env).trimmed();
    return file.value(QStringLiteral("halvane/") + QLatin1String(key)).toString().trimmed();
}

} // namespace

QString AppConfiguration::configFilePath() {
    QString base = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
    // A relative XDG_CONFIG_HOME is ignored: with it set to "conf" the path becomes
    // ~/.config/halvane/halvane.conf.
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/halvane/halvane.conf");
}

AppConfiguration AppConfiguration::load() {
    QSettings file(configFilePath(), QSettings::IniFormat);
    AppConfiguration c;
    c.supportEmail = valueOf(file, "support_email", "HALVANE_SUPPORT_EMAIL");
    c.storeUrl = valueOf(file, "store_url", "HALVANE_STORE_URL");
    c.statisticsHost = valueOf(file, "statistics_host", "HALVANE_STATISTICS_HOST");
    return c;
}

const AppConfiguration& AppConfiguration::current() {
    std::lock_guard<std::mutex> lock(configMutex());
    return stored();
}

void AppConfiguration::reload() {
    // The file is read before taking the lock, so the mutex is held only for the copy.
    AppConfiguration fresh = load();
    std::lock_guard<std::mutex> lock(configMutex());
    stored() = fresh;
}

} // namespace halvane
