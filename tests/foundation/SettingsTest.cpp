// The settings store: defaults, derived accessors, value encoding, the file
// format, faulty files, failed writes, crashes and threads.
#include <atomic>
#include <climits>
#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/Settings.h"
#include "foundation/SettingsParser.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"

using namespace halvane;
using namespace halvane::test;

namespace {

const std::string kHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings>";

std::string settingsFile(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string text = kHeader;
    for (const auto& [key, value] : entries) text += "\n\t<setting key=\"" + key + "\" value=\"" + value + "\" />";
    return text + "\n</settings>";
}

// Parses the file as the next start would, failing the test when it is not
// well-formed.
Settings::Dictionary readBack(const std::string& path) {
    auto parser = SettingsParser::parseSavedSettingsFromFile(path);
    EXPECT_TRUE(parser.has_value()) << path;
    if (!parser) return {};
    EXPECT_TRUE(parser->parsedWithoutError()) << parser->errorDescription();
    return parser->getAllKeyValues();
}

class SettingsTest : public IsolatedHomeTest {
protected:
    std::string path() { return documents() + "/settings.xml"; }
};

} // namespace

TEST_F(SettingsTest, FreshInstallationYieldsDefaults) {
    Settings settings(documents());
    EXPECT_DOUBLE_EQ(settings.getJpegCompressionWhenSavingImages(), 1.0);
    EXPECT_DOUBLE_EQ(settings.getInsetHeight(), 37.5);
    EXPECT_EQ(settings.getHowManyTimesAppHasBeenStarted(), 0);
    EXPECT_EQ(settings.getHowManyViewsUserHasSeenTheDarkroom(), 0);
    EXPECT_EQ(settings.getHighestSeenEditorialId(), 0);
    EXPECT_DOUBLE_EQ(settings.getDateWhenAppWasStartedForTheFirstTime(), 0.0);
    EXPECT_FALSE(settings.hasSetInitialValuesTheFirstTimeTheProgramIsRun());
    for (bool value : {settings.getUserWantsToSaveImagesWithJpeg(), settings.getStartCameraDirectlyAtStart(),
                       settings.getSaveCameraImageDirectly(), settings.getShowYearFirst(),
                       settings.willHideEditorialAtStart(), settings.hasSeenPixabayView(),
                       settings.getIfDontSendAnalyticsCall(), settings.getIfFixedWrongInFilmerXmlFileNumberOne()})
        EXPECT_FALSE(value);
    EXPECT_FALSE(settings.getStringValueForKey("ANYTHING").has_value());
    EXPECT_FALSE(settings.doesValueExistForKey("JPEG_COMPRESSION_WHEN_SAVING_IMAGES"));
    // Reading never writes.
    EXPECT_FALSE(fileExists(path()));
    EXPECT_EQ(settings.getStartImage(), 1);
    EXPECT_EQ(readBack(path()).at("START_IMAGE_VALUE"), "1");
}

TEST_F(SettingsTest, StartImageCyclesThroughNineAndSurvivesARestart) {
    {
        Settings settings(documents());
        for (int expected = 1; expected <= 9; ++expected) EXPECT_EQ(settings.getStartImage(), expected);
        EXPECT_EQ(settings.getStartImage(), 1);
    }
    Settings restarted(documents());
    EXPECT_EQ(restarted.getStartImage(), 2);
}

TEST_F(SettingsTest, StartImageOutOfRangeStartsAgainAtOne) {
    for (const char* stored : {"9", "42", "-5"}) {
        writeFile(path(), settingsFile({{"START_IMAGE_VALUE", stored}}));
        Settings settings(documents());
        EXPECT_EQ(settings.getStartImage(), 1) << stored;
    }
}

TEST_F(SettingsTest, HighestSeenEditorialIdNeverDecreases) {
    Settings settings(documents());
    settings.setEditorialIdHasBeenRead(7);
    settings.setEditorialIdHasBeenRead(3);
    EXPECT_EQ(settings.getHighestSeenEditorialId(), 7);
    settings.setEditorialIdHasBeenRead(12);
    EXPECT_EQ(settings.getHighestSeenEditorialId(), 12);
    EXPECT_EQ(readBack(path()).at("HIGHEST_SEEN_EDITORIAL_ID"), "12");
}

TEST_F(SettingsTest, OnlyTheSingleDigitOneIsTrue) {
    Settings settings(documents());
    const std::pair<const char*, bool> cases[] = {{"1", true},   {"2", false},  {"true", false}, {"0", false},
                                                  {"01", false}, {" 1", false}, {"1 ", false},   {"", false}};
    for (const auto& [text, expected] : cases) {
        settings.putStringValue(text, "FLAG");
        EXPECT_EQ(settings.getBoolValueForKey("FLAG"), expected) << '"' << text << '"';
    }
}

TEST_F(SettingsTest, NumbersAreReadLeniently) {
    Settings settings(documents());
    const std::pair<const char*, int> ints[] = {{"17", 17},          {"-3", -3},          {"  +8", 8},
                                                {"12abc", 12},       {"3.9", 3},          {"abc", 0},
                                                {"", 0},             {"-", 0},            {"99999999999", INT_MAX},
                                                {"-99999999999", INT_MIN}};
    for (const auto& [text, expected] : ints) {
        settings.putStringValue(text, "N");
        EXPECT_EQ(settings.getIntValueForKey("N"), expected) << '"' << text << '"';
    }
    const std::pair<const char*, double> doubles[] = {{"1.000000", 1.0}, {"-2.5", -2.5}, {".5", 0.5},
                                                      {"2.5e1x", 25.0},  {"7e", 7.0},    {"abc", 0.0},
                                                      {"", 0.0},         {"1,5", 1.0},   {"nan", 0.0}};
    for (const auto& [text, expected] : doubles) {
        settings.putStringValue(text, "D");
        EXPECT_DOUBLE_EQ(settings.getDoubleValueForKey("D"), expected) << '"' << text << '"';
    }
}

TEST_F(SettingsTest, ValuesAreStoredAsDecimalText) {
    Settings settings(documents());
    settings.putIntValue(-3, "INT");
    settings.putDoubleValue(1.0, "DOUBLE");
    settings.putDoubleValue(0.123456789, "ROUNDED");
    settings.setShowYearFirst(true);
    settings.setHideEditorialAtStart(false);
    settings.setHasSeenPixabayView();
    auto stored = readBack(path());
    EXPECT_EQ(stored.at("INT"), "-3");
    EXPECT_EQ(stored.at("DOUBLE"), "1.000000");
    EXPECT_EQ(stored.at("ROUNDED"), "0.123457");
    EXPECT_EQ(stored.at("SHOW_YEAR_FIRST"), "1");
    EXPECT_EQ(stored.at("HIDE_EDITORIAL_AT_START"), "0");
    EXPECT_EQ(stored.at("HAS_SEEN_PIXABAY_VIEW"), "1");
    EXPECT_TRUE(settings.getShowYearFirst());
    EXPECT_TRUE(settings.hasSeenPixabayView());
}

TEST_F(SettingsTest, NamedAccessorsRoundTripThroughTheFile) {
    {
        Settings settings(documents());
        settings.setJpegCompressionWhenSavingImages(0.8);
        settings.setUserWantsToSaveImagesWithJpeg(true);
        settings.startCameraDirectlyAtStart(true);
        settings.saveCameraImageDirectly(true);
        settings.setThatDontSendAnalyticsCall(true);
        settings.setIfFixedWrongInFilmerXmlFileNumberOne();
        settings.increaseHowManyTimesAppHasBeenStarted();
        settings.increaseHowManyTimesAppHasBeenStarted();
        settings.increaseHowManyViewsUserHasSeenTheDarkroom();
        settings.setInsetHeight(34.0);
    }
    Settings settings(documents());
    EXPECT_DOUBLE_EQ(settings.getJpegCompressionWhenSavingImages(), 0.8);
    EXPECT_TRUE(settings.getUserWantsToSaveImagesWithJpeg());
    EXPECT_TRUE(settings.getStartCameraDirectlyAtStart());
    EXPECT_TRUE(settings.getSaveCameraImageDirectly());
    EXPECT_TRUE(settings.getIfDontSendAnalyticsCall());
    EXPECT_TRUE(settings.getIfFixedWrongInFilmerXmlFileNumberOne());
    EXPECT_EQ(settings.getHowManyTimesAppHasBeenStarted(), 2);
    EXPECT_EQ(settings.getHowManyViewsUserHasSeenTheDarkroom(), 1);
    EXPECT_DOUBLE_EQ(settings.getInsetHeight(), 34.0);
    auto stored = settings.getAllKeyValues();
    EXPECT_EQ(stored.at("INSET_HEIGHT"), "34.000000");
    EXPECT_EQ(stored.at("HAVE_WE_SETINSET_HEIGHT_ANYTIME"), "1");
}

TEST_F(SettingsTest, InsetHeightNeedsItsFlag) {
    // A stored height without the flag is not trusted; a zero inset once
    // measured is.
    writeFile(path(), settingsFile({{"INSET_HEIGHT", "20.000000"}}));
    EXPECT_DOUBLE_EQ(Settings(documents()).getInsetHeight(), 37.5);
    Settings settings(documents());
    settings.setInsetHeight(0.0);
    EXPECT_DOUBLE_EQ(settings.getInsetHeight(), 0.0);
}

TEST_F(SettingsTest, FirstRunValues) {
    Settings settings(documents());
    double before = double(std::time(nullptr));
    settings.setInitialValuesTheFirstTimeTheProgramIsRun();
    EXPECT_TRUE(settings.hasSetInitialValuesTheFirstTimeTheProgramIsRun());
    auto stored = readBack(path());
    EXPECT_EQ(stored.at("JPEG_COMPRESSION_WHEN_SAVING_IMAGES"), "1.000000");
    EXPECT_EQ(stored.at("INITIAL_VALUES_THE_FIRST_TIME_THE_PROGRAM_IS_RUN"), "1");
    double date = settings.getDateWhenAppWasStartedForTheFirstTime();
    EXPECT_GE(date, before - 1);
    EXPECT_LE(date, double(std::time(nullptr)) + 1);
}

TEST_F(SettingsTest, CountersStopAtTheTopOfTheRange) {
    writeFile(path(), settingsFile({{"HOW_MANY_TIMES_APP_HAS_BEEN_STARTED", "2147483647"}}));
    Settings settings(documents());
    settings.increaseHowManyTimesAppHasBeenStarted();
    EXPECT_EQ(settings.getHowManyTimesAppHasBeenStarted(), INT_MAX);
}

TEST_F(SettingsTest, FileFormatIsExact) {
    Settings settings(documents());
    settings.putStringValue("2.1", "VERSION");
    EXPECT_EQ(readFile(path()),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings>\n\t<setting key=\"VERSION\" value=\"2.1\" />\n"
              "</settings>");
    EXPECT_EQ(Settings::fileTextForDictionary({}), kHeader + "\n</settings>");
}

TEST_F(SettingsTest, MarkupCharactersRoundTrip) {
    const std::string key = "K<&>\"";
    const std::string value = "a \"quoted\" <b> & c\tline\nnext\r";
    {
        Settings settings(documents());
        settings.putStringValue(value, key);
    }
    std::string text = readFile(path());
    EXPECT_NE(text.find("key=\"K&lt;&amp;&gt;&quot;\""), std::string::npos) << text;
    EXPECT_EQ(Settings(documents()).getStringValueForKey(key), value);
}

TEST_F(SettingsTest, TextAFileCannotHoldIsRefused) {
    Settings settings(documents());
    settings.putStringValue("kept", "GOOD");
    LogCapture log;
    settings.putStringValue(std::string("bell\x07"), "BAD");
    settings.putStringValue(std::string("\xff\xfe"), "BAD");
    settings.putStringValue("x", std::string("key\x01"));
    EXPECT_EQ(log.lines().size(), 3u);
    EXPECT_TRUE(log.contains("Setting not stored"));
    EXPECT_FALSE(settings.doesValueExistForKey("BAD"));
    EXPECT_EQ(readBack(path()), (Settings::Dictionary{{"GOOD", "kept"}}));
}

TEST_F(SettingsTest, ParserActsOnSettingElementsOnly) {
    const std::string text = kHeader +
                             "<other key=\"IGNORED\" value=\"1\"/>"
                             "<setting value=\"no key\"/>"
                             "<setting key=\"A\" value=\"first\"/>"
                             "<setting key=\"B\" value=\"b\"/>"
                             "<setting key=\"A\" value=\"second\"/>"
                             "<setting key=\"B\"/>"
                             "<setting key=\"EMPTY\" value=\"\"/>"
                             "</settings>";
    SettingsParser parser = SettingsParser::parseBytes(text);
    EXPECT_TRUE(parser.parsedWithoutError());
    // A later entry replaces an earlier one; an entry without a value leaves its key absent.
    EXPECT_EQ(parser.getAllKeyValues(), (Settings::Dictionary{{"A", "second"}, {"EMPTY", ""}}));
}

TEST_F(SettingsTest, MissingFileMeansNoParser) {
    EXPECT_FALSE(SettingsParser::parseSavedSettingsFromDisk().has_value());
    writeFile(path(), settingsFile({{"A", "1"}}));
    auto parser = SettingsParser::parseSavedSettingsFromDisk();
    ASSERT_TRUE(parser.has_value());
    EXPECT_EQ(parser->getAllKeyValues().at("A"), "1");
}

// Faulty files keep what was read before the fault; the next put writes a
// well-formed file from what was kept.
TEST_F(SettingsTest, FaultyFilesKeepWhatCameBeforeTheFault) {
    const std::string full = settingsFile({{"A", "1"}, {"B", "2"}, {"C", "3"}});
    const size_t cut = full.find("<setting key=\"C\"") + 20;
    struct Case {
        const char* name;
        std::optional<std::string> file;
        Settings::Dictionary kept;
    };
    const Case cases[] = {
        {"missing", std::nullopt, {}},
        {"empty", "", {}},
        {"not XML", "this is not xml", {}},
        {"truncated in an entry", full.substr(0, cut), {{"A", "1"}, {"B", "2"}}},
        {"truncated before the end tag", full.substr(0, full.size() - 5), {{"A", "1"}, {"B", "2"}, {"C", "3"}}},
        {"broken in the middle", kHeader + "<setting key=\"A\" value=\"1\"/><setting key=\"B\" value=<\"2\"/>",
         {{"A", "1"}}},
        {"two roots", settingsFile({{"A", "1"}}) + "<settings/>", {{"A", "1"}}},
        {"not UTF-8", kHeader + "<setting key=\"A\" value=\"1\"/><setting key=\"B\" value=\"\xff\"/>", {{"A", "1"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(path());
        if (c.file) writeFile(path(), *c.file);
        LogCapture log;
        Settings settings(documents());
        EXPECT_EQ(settings.getAllKeyValues(), c.kept);
        // Every faulty file is reported (and where it was kept); a missing one
        // is simply a fresh start.
        EXPECT_EQ(!log.lines().empty(), c.file.has_value());
        settings.putIntValue(9, "NEW");
        Settings::Dictionary expected = c.kept;
        expected["NEW"] = "9";
        EXPECT_EQ(readBack(path()), expected);
    }
}

TEST_F(SettingsTest, FailedWriteIsLoggedAndKeepsFileAndValue) {
    Settings settings(documents());
    settings.putIntValue(1, "KEPT");
    const std::string before = readFile(path());

    // Root ignores permissions, but not a file-size limit: the write of the
    // temporary file fails part way.
    struct sigaction ignore {}, previousAction {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &previousAction);
    struct rlimit previousLimit {};
    getrlimit(RLIMIT_FSIZE, &previousLimit);
    struct rlimit small = previousLimit;
    small.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    LogCapture log;
    settings.putIntValue(2, "NEW");
    setrlimit(RLIMIT_FSIZE, &previousLimit);
    sigaction(SIGXFSZ, &previousAction, nullptr);

    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].rfind("Whoops, couldn't save: ", 0), 0u) << log.lines()[0];
    EXPECT_GT(log.lines()[0].size(), std::string("Whoops, couldn't save: ").size());
    EXPECT_EQ(readFile(path()), before);
    EXPECT_EQ(settings.getIntValueForKey("NEW"), 2);
    // No temporary file is left behind.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(documents())) (void)entry, ++files;
    EXPECT_EQ(files, 1);
}

TEST_F(SettingsTest, DocumentsPathThatIsAFileIsLogged) {
    const std::string notAFolder = home_.file("plain-file");
    writeFile(notAFolder, "x");
    Settings settings(notAFolder);
    LogCapture log;
    settings.setShowYearFirst(true);
    EXPECT_TRUE(log.contains("Whoops, couldn't save: "));
    EXPECT_TRUE(settings.getShowYearFirst());
    EXPECT_EQ(readFile(notAFolder), "x");
}

TEST_F(SettingsTest, PutSurvivesAKillRightAfterIt) {
    writeFile(path(), settingsFile({{"VALUE", "1"}, {"OTHER", "kept"}}));
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        Settings settings(documents());
        settings.putIntValue(2, "VALUE");
        char done = 'x';
        if (write(ready[1], &done, 1) != 1) _exit(1);
        for (;;) pause();
    }
    close(ready[1]);
    char done = 0;
    ASSERT_EQ(read(ready[0], &done, 1), 1);
    close(ready[0]);
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    EXPECT_EQ(readBack(path()), (Settings::Dictionary{{"OTHER", "kept"}, {"VALUE", "2"}}));
}

TEST_F(SettingsTest, ConcurrentPutsAndReadsLeaveAWellFormedFile) {
    Settings settings(documents());
    constexpr int kRounds = 40;
    std::atomic<bool> sawBadValue{false};
    auto writer = [&](const std::string& key) {
        for (int i = 1; i <= kRounds; ++i) {
            settings.putIntValue(i, key);
            int a = settings.getIntValueForKey("FIRST");
            int b = settings.getIntValueForKey("SECOND");
            if (a < 0 || a > kRounds || b < 0 || b > kRounds) sawBadValue = true;
            settings.increaseHowManyViewsUserHasSeenTheDarkroom();
        }
    };
    std::thread first(writer, "FIRST");
    std::thread second(writer, "SECOND");
    first.join();
    second.join();
    EXPECT_FALSE(sawBadValue);
    auto stored = readBack(path());
    EXPECT_EQ(stored.at("FIRST"), std::to_string(kRounds));
    EXPECT_EQ(stored.at("SECOND"), std::to_string(kRounds));
    // The counter's read and write are one step: no increase is lost.
    EXPECT_EQ(stored.at("HOW_MANY_VIEWS_USER_HAS_SEEN_THE_DARKROOM"), std::to_string(2 * kRounds));
}

// The store must be made exactly once even when its first callers race.
// Earlier tests in this program have made it already, so the race runs in a
// fresh copy of the program, where the threads are released together onto a
// store that does not exist yet.
TEST(SettingsInstance, FirstCallsRacingFromManyThreadsMakeOneStore) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempDir home;
    EXPECT_EXIT(
        {
            ::setenv("HOME", home.path().c_str(), 1);
            ::setenv("XDG_DATA_HOME", home.file("data").c_str(), 1);
            Paths::setDocumentsFolder("");
            std::filesystem::create_directories(Paths::documentsFolder());
            writeFile(Paths::documentsFolder() + "/settings.xml",
                      settingsFile({{"HOW_MANY_TIMES_APP_HAS_BEEN_STARTED", "4"}}));
            constexpr int kThreads = 8;
            std::atomic<int> ready{0};
            std::atomic<bool> go{false};
            Settings* seen[kThreads] = {};
            std::vector<std::thread> threads;
            for (int i = 0; i < kThreads; ++i)
                threads.emplace_back([&, i] {
                    ++ready;
                    while (!go) std::this_thread::yield();
                    seen[i] = &Settings::getInstance();
                });
            while (ready < kThreads) std::this_thread::yield();
            go = true;
            for (auto& t : threads) t.join();
            for (Settings* s : seen)
                if (s != seen[0]) ::_exit(1);
            if (seen[0] != &Settings::getInstance()) ::_exit(2);
            if (Settings::getInstance().getHowManyTimesAppHasBeenStarted() != 4) ::_exit(3);
            if (Settings::getInstance().settingsFilePath() != Paths::documentsFolder() + "/settings.xml") ::_exit(4);
            ::_exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
