#pragma once

#include <QString>

namespace halvane {

// Addresses the program is given rather than built with: the support e-mail
// address, the store page of the program and the statistics host. Read from
// $XDG_CONFIG_HOME/halvane/halvane.conf (an INI file, ~/.config when unset),
// section [halvane]; an environment variable wins over the file. An empty
// value means the feature that needs it is off.
//
//   [halvane]
//   support_email=support@example.org     # HALVANE_SUPPORT_EMAIL
//   store_url=https://example.org/halvane # HALVANE_STORE_URL
//   statistics_host=https://stats.example.org  # HALVANE_STATISTICS_HOST
class AppConfiguration {
public:
    QString supportEmail;
    QString storeUrl;
    QString statisticsHost;

    // Read now from the file and the environment.
    static AppConfiguration load();
    static QString configFilePath();

    // The process-wide configuration, read on first use.
    static const AppConfiguration& current();
    // Tests and start-up: read again.
    static void reload();
};

} // namespace halvane
