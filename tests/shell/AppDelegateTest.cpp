// Start-up: the order of its steps, first start against later starts, and
// the one statistics request of a new installation.
#include <QDir>
#include <QFile>
#include <QNetworkDiskCache>
#include <QUrl>
#include <QUrlQuery>
#include <QtTest>

#include <mutex>

#include "ShellTestSupport.h"
#include "film/FilmEngine.h"
#include "foundation/MyAnalytics.h"
#include "foundation/Settings.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "shell/AppConfiguration.h"
#include "shell/AppDelegate.h"
#include "shell/ServerLog.h"
#include "shell/UrlCache.h"

using namespace halvane;

namespace {

struct Start {
    std::vector<std::string> steps;
    std::vector<std::string> events;
    std::vector<std::string> requests;
    std::vector<std::string> log;
};

// One start of the program, as main() runs it, with the network replaced.
Start startOnce() {
    Start start;
    auto requests = std::make_shared<std::vector<std::string>>();
    auto mutex = std::make_shared<std::mutex>();
    ServerLog::setFetcherForTesting([requests, mutex](const std::string& address) {
        std::lock_guard<std::mutex> lock(*mutex);
        requests->push_back(address);
    });
    MyAnalytics::setListenerForTesting([&start](const std::string& event) { start.events.push_back(event); });
    LogCapture log;
    AppDelegate delegate;
    delegate.setStepObserverForTesting([&start](const std::string& step) { start.steps.push_back(step); });
    const bool result = delegate.didFinishLaunchingWithOptions();
    MyAnalytics::setListenerForTesting({});
    ServerLog::setFetcherForTesting({});
    start.requests = *requests;
    start.log = log.lines();
    if (!result) start.steps.push_back("returned false");
    return start;
}

QStringList keysOf(const QUrlQuery& query) {
    QStringList keys;
    for (const auto& item : query.queryItems()) keys << item.first;
    return keys;
}

} // namespace

class AppDelegateTest : public QObject {
    Q_OBJECT
private slots:
    void init() { Dispatch::setBackend(std::make_shared<test::InlineDispatch>()); }
    void cleanup() { Dispatch::setBackend(nullptr); }

    void firstStartRunsEveryStepInOrderAndSendsOneRequest()
    {
        test::IsolatedHome home;
        qputenv("HALVANE_STATISTICS_HOST", "stats.example.org");
        AppConfiguration::reload();

        const Start first = startOnce();
        const std::vector<std::string> order {"urlCache", "analytics", "settings", "firstRun", "folders", "articles",
                                              "films", "launchCounter"};
        QCOMPARE(first.steps, order);
        QCOMPARE(first.events, (std::vector<std::string> {"STARTED_FIRST_TIME", "STARTED"}));

        // The request is made before the first-run values and the launch
        // counter are stored.
        QCOMPARE(first.requests.size(), size_t(1));
        const QUrl url(QString::fromStdString(first.requests[0]));
        QCOMPARE(url.scheme(), QStringLiteral("https"));
        QCOMPARE(url.host(), QStringLiteral("stats.example.org"));
        QCOMPARE(url.path(), QStringLiteral("/halvane/serverlog/index.php"));
        QVERIFY(url.query().startsWith(QStringLiteral("value=1&")));
        const QUrlQuery query(url);
        QCOMPARE(keysOf(query), (QStringList {"value", "version", "numberofstarts", "antaldagarsenstart",
                                              "antaldevelopedimage"}));
        QCOMPARE(query.queryItemValue("version"), QString::fromStdString(Paths::version()));
        QCOMPARE(query.queryItemValue("numberofstarts"), QStringLiteral("0"));
        QCOMPARE(query.queryItemValue("antaldagarsenstart"), QStringLiteral("0"));
        QCOMPARE(query.queryItemValue("antaldevelopedimage"), QStringLiteral("0"));

        Settings& settings = Settings::getInstance();
        QVERIFY(settings.hasSetInitialValuesTheFirstTimeTheProgramIsRun());
        QCOMPARE(settings.getHowManyTimesAppHasBeenStarted(), 1);
        QVERIFY(QFileInfo(home.documents() + "/editorial").isDir());
        QVERIFY(!FilmEngine::getInstance().getAllFilms().empty());
        QVERIFY(UrlCache::isInstalled());
        QCOMPARE(UrlCache::cache()->maximumCacheSize(), qint64(20971520));
        QCOMPARE(QDir(UrlCache::cache()->cacheDirectory()).dirName(), QStringLiteral("urlcache.db"));
        QVERIFY(UrlCache::cache()->cacheDirectory().startsWith(home.path() + "/.cache/Halvane/"));
        // Written to the settings file, so a later start reads them.
        const QString file = QString::fromStdString(settings.settingsFilePath());
        test::IsolatedHome::reload();
        QVERIFY(QFile::exists(file));
        QCOMPARE(Settings::getInstance().getHowManyTimesAppHasBeenStarted(), 1);
        qunsetenv("HALVANE_STATISTICS_HOST");
    }

    void laterStartsSendNothingAndCountOn()
    {
        test::IsolatedHome home;
        qputenv("HALVANE_STATISTICS_HOST", "stats.example.org");
        AppConfiguration::reload();
        QCOMPARE(startOnce().requests.size(), size_t(1));

        for (int n = 2; n <= 3; ++n) {
            test::IsolatedHome::reload();
            const Start later = startOnce();
            QCOMPARE(later.steps, (std::vector<std::string> {"urlCache", "analytics", "settings", "folders",
                                                             "articles", "films", "launchCounter"}));
            QCOMPARE(later.events, std::vector<std::string> {"STARTED"});
            QVERIFY(later.requests.empty());
            QCOMPARE(Settings::getInstance().getHowManyTimesAppHasBeenStarted(), n);
        }
        qunsetenv("HALVANE_STATISTICS_HOST");
    }

    void withoutAHostNothingIsSentAndTheLogSaysWhy()
    {
        test::IsolatedHome home;
        const Start first = startOnce();
        QVERIFY(first.requests.empty());
        QCOMPARE(first.events, (std::vector<std::string> {"STARTED_FIRST_TIME", "STARTED"}));
        bool said = false;
        for (const auto& line : first.log)
            said = said || line.find("no statistics host is configured") != std::string::npos;
        QVERIFY(said);
        // The first-run values are kept whatever became of the request.
        QVERIFY(Settings::getInstance().hasSetInitialValuesTheFirstTimeTheProgramIsRun());
        test::IsolatedHome::reload();
        QVERIFY(startOnce().requests.empty());
    }

    void theHostComesFromTheConfigurationFileAndIsNeverLoggedWhole()
    {
        test::IsolatedHome home;
        QDir().mkpath(QFileInfo(home.configFile()).path());
        QFile conf(home.configFile());
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write("[halvane]\nstatistics_host=https://user:s3cret@stats.example.org/base/\n"
                   "support_email=help@example.org\n");
        conf.close();
        AppConfiguration::reload();
        QCOMPARE(AppConfiguration::current().supportEmail, QStringLiteral("help@example.org"));

        const Start first = startOnce();
        QCOMPARE(first.requests.size(), size_t(1));
        const QUrl url(QString::fromStdString(first.requests[0]));
        QCOMPARE(url.path(), QStringLiteral("/base/halvane/serverlog/index.php"));
        QCOMPARE(url.password(), QStringLiteral("s3cret"));
        QVERIFY(!first.log.empty());
        for (const auto& line : first.log) QVERIFY2(line.find("s3cret") == std::string::npos, line.c_str());

        // The environment wins over the file.
        qputenv("HALVANE_SUPPORT_EMAIL", "other@example.org");
        AppConfiguration::reload();
        QCOMPARE(AppConfiguration::current().supportEmail, QStringLiteral("other@example.org"));
        qunsetenv("HALVANE_SUPPORT_EMAIL");
        AppConfiguration::reload();
    }

    void addressesForHosts_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("expected");
        const QString query = "/halvane/serverlog/index.php?value=1&version=1.2.3&numberofstarts=12"
                              "&antaldagarsenstart=40&antaldevelopedimage=7";
        QTest::newRow("bare host") << "stats.example.org" << "https://stats.example.org" + query;
        QTest::newRow("http with port") << "http://stats.example.org:8080/" << "http://stats.example.org:8080" + query;
        QTest::newRow("empty") << "" << "";
        QTest::newRow("other scheme") << "ftp://stats.example.org" << "";
        QTest::newRow("no host") << "https://" << "";
    }
    void addressesForHosts()
    {
        QFETCH(QString, host);
        QFETCH(QString, expected);
        ServerLog::Values values {1, "1.2.3", 12, 40, 7};
        QCOMPARE(QString::fromStdString(ServerLog::addressFor(host.toStdString(), values)), expected);
    }
};

QTEST_MAIN(AppDelegateTest)
#include "AppDelegateTest.moc"
