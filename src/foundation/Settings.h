#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace halvane {

// What must survive a restart: a string-to-string dictionary mirrored in full
// to settings.xml in the documents folder. The file is read once, when the
// store is made, and rewritten atomically after every put. Numbers are kept as
// text ("%d", "%f"); booleans as the integers 1 and 0.
//
// One lock guards every access, so puts and reads from any thread are safe and
// the read-modify-write accessors (counters, the start image) are atomic.
class Settings {
public:
    using Dictionary = std::map<std::string, std::string>;

    // The process-wide store, made on the first call from settings.xml in
    // Paths::documentsFolder().
    static Settings& getInstance();

    // A store of its own over settings.xml in the given folder (tests, tools).
    explicit Settings(std::string documentsFolder);
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    // Tests: points the process-wide store at the documents folder as it is now
    // and reads its file again. References to the store stay valid.
    static void reloadInstanceForTesting();

    // Typed primitives. Every put saves the file.
    void putIntValue(int value, const std::string& key);
    void putDoubleValue(double value, const std::string& key);
    void putStringValue(const std::string& value, const std::string& key);
    bool getBoolValueForKey(const std::string& key) const;
    int getIntValueForKey(const std::string& key) const;
    double getDoubleValueForKey(const std::string& key) const;
    std::optional<std::string> getStringValueForKey(const std::string& key) const;
    bool doesValueExistForKey(const std::string& key) const;
    void saveSettingsToDisk();

    // First start.
    void setInitialValuesTheFirstTimeTheProgramIsRun();
    bool hasSetInitialValuesTheFirstTimeTheProgramIsRun() const;
    void setDateWhenAppWasStartedForTheFirstTime();
    // Seconds since 1970-01-01 00:00 UTC; 0 when never stored.
    double getDateWhenAppWasStartedForTheFirstTime() const;

    // Saving pictures.
    void setJpegCompressionWhenSavingImages(double quality);
    double getJpegCompressionWhenSavingImages() const;
    void setUserWantsToSaveImagesWithJpeg(bool value);
    bool getUserWantsToSaveImagesWithJpeg() const;

    // The user's choices on the settings screen.
    void startCameraDirectlyAtStart(bool value);
    bool getStartCameraDirectlyAtStart() const;
    void saveCameraImageDirectly(bool value);
    bool getSaveCameraImageDirectly() const;
    void setShowYearFirst(bool value);
    bool getShowYearFirst() const;
    void setHideEditorialAtStart(bool value);
    bool willHideEditorialAtStart() const;
    void setThatDontSendAnalyticsCall(bool value);
    bool getIfDontSendAnalyticsCall() const;

    // The film last chosen in the camera, for its next visit; nothing when
    // the camera shows the picture without a film.
    void setCameraFilmId(std::optional<int> filmId);
    std::optional<int> getCameraFilmId() const;

    // What the user has already seen.
    void setEditorialIdHasBeenRead(int editorialId);
    int getHighestSeenEditorialId() const;
    void setHasSeenPixabayView();
    bool hasSeenPixabayView() const;
    void setIfFixedWrongInFilmerXmlFileNumberOne();
    bool getIfFixedWrongInFilmerXmlFileNumberOne() const;

    // Layout: the safe inset, 37.5 until measured.
    void setInsetHeight(double height);
    double getInsetHeight() const;

    // Counters.
    void increaseHowManyTimesAppHasBeenStarted();
    int getHowManyTimesAppHasBeenStarted() const;
    void increaseHowManyViewsUserHasSeenTheDarkroom();
    int getHowManyViewsUserHasSeenTheDarkroom() const;

    // Which of the nine main-screen pictures to show next: 1, 2, ..., 9, 1, ...
    int getStartImage();

    // True once after the file was found damaged or unreadable and what it
    // held was (in part) reset, so that the user is told once.
    bool takeResetNotice();

    // The file this store writes.
    std::string settingsFilePath() const;
    // A copy of everything stored.
    Dictionary getAllKeyValues() const;

    // The file's text for a dictionary.
    static std::string fileTextForDictionary(const Dictionary& dictionary);

private:
    void load();
    void put(const std::string& key, std::string value);
    // The stored text when it is there and non-empty.
    const std::string* nonEmptyValue(const std::string& key) const;

    mutable std::recursive_mutex theLock;
    Dictionary dictionary;
    std::string documentsFolder_;
    bool settingsWereReset_ = false;
};

} // namespace halvane
