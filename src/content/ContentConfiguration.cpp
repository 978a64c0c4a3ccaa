/*
 * Reads the stock-image service's host and key from an INI file under the XDG config folder, or
 * from environment variables, and checks them before the search is switched on. load() fills both
 * strings through valueOf, where a non-empty environment variable wins over the file.
 * pixabayBaseAddress() reduces the host to a bare scheme, host and port, or refuses it, and
 * isPixabayEnabled() needs both that address and a usable key.
 */
#include "content/ContentConfiguration.h"

#include <QDir>
#include <QSettings>
#include <QUrl>

#include "platform/Localization.h"

namespace halvane {

namespace {

// A variable holding only spaces is still non-empty, so it wins and trims to an empty value. File
// keys are read under the "halvane/" group, which is the INI section [halvane].
std::string valueOf(const QSettings& file, const char* key, const char* environment) {
    const QByteArray env = qgetenv(environment);
    if (!env.isEmpty()) return QString::fromUtf8(env).trimmed().toStdString();
    return file.value(QStringLiteral("halvane/") + QLatin1String(key)).toString().trimmed().toStdString();
}

bool isLoopback(const QString& host) {
    return host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1") || host == QLatin1String("::1");
}

} // namespace

std::string ContentConfiguration::configFilePath() {
    QString base = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
    // A relative XDG_CONFIG_HOME is passed over just like an unset one, and ~/.config is used
    // instead.
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) base = QDir::homePath() + QStringLiteral("/.config");
    return (base + QStringLiteral("/halvane/halvane.conf")).toStdString();
}

ContentConfiguration ContentConfiguration::load() {
    QSettings file(QString::fromStdString(configFilePath()), QSettings::IniFormat);
    ContentConfiguration c;
    c.pixabayHost = valueOf(file, "pixabay_host", "HALVANE_PIXABAY_HOST");
    c.pixabayKey = valueOf(file, "pixabay_key", "HALVANE_PIXABAY_KEY");
    return c;
}

std::string ContentConfiguration::pixabayBaseAddress() const {
    if (pixabayHost.empty()) return {};
    QString text = QString::fromStdString(pixabayHost);
    if (!text.contains(QLatin1String("://"))) text.prepend(QLatin1String("https://"));
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        return {};
    const QString path = url.path();
    if (!path.isEmpty() && path != QLatin1String("/")) return {};
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("https") && !(scheme == QLatin1String("http") && isLoopback(url.host()))) return {};
    QString base = scheme + QLatin1String("://");
    // QUrl returns IPv6 hosts without brackets, so they are put back: host "::1" becomes "[::1]".
    base += url.host().contains(QLatin1Char(':')) ? QLatin1Char('[') + url.host() + QLatin1Char(']') : url.host();
    // port() is -1 when none was given, so nothing is appended then.
    if (url.port() > 0) base += QLatin1Char(':') + QString::number(url.port());
    return base.toStdString();
}

bool ContentConfiguration::isPixabayEnabled() const {
    if (pixabayKey.empty() || pixabayBaseAddress().empty()) return false;
    // A key containing a space or any control character is refused; bytes above 127 pass because
    // the comparison is unsigned.
    for (char c : pixabayKey)
        if (static_cast<unsigned char>(c) <= ' ') return false;
    return true;
}

std::string ContentConfiguration::pixabayDisabledMessage() {
    // The lines of the file are the same in every language.
    return localized("The free image search is switched off: it needs the address of the stock-image service and "
                     "your own API key from it.") +
           "\n\n" + localized("Add them to ~/.config/halvane/halvane.conf:") + "\n\n" +
           "[halvane]\npixabay_host=pixabay.com\npixabay_key=YOUR-API-KEY\n\n" +
           localized("or set HALVANE_PIXABAY_HOST and HALVANE_PIXABAY_KEY, then start Halvane again.");
}

} // namespace halvane
