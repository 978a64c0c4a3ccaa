/*
 * Keeps every setting as text in a key-to-text dictionary and mirrors the whole dictionary to
 * settings.xml in one folder. The file is read once when a store is made, and each put rewrites
 * the whole file. One recursive lock guards the dictionary, the folder and the reset flag, so a
 * named accessor can hold it across a read and a following put. Typed getters turn the stored text
 * back into bool, int, double or optional text, treating a missing or empty value as the type's
 * default. A damaged file is moved aside, and what could still be read is written back at once.
 */
#include "foundation/Settings.h"

#include <stdexcept>
#include <string>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <sys/stat.h>
#include <utility>
#include <climits>
#include <exception>

#include "foundation/SettingsParser.h"
#include "foundation/UtilText.h"
#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "platform/NumberText.h"
#include "platform/Paths.h"

namespace halvane {

namespace {

// These texts are the key attributes written into settings.xml; renaming one leaves the value
// stored under the old name unread.
const char* const kInitialValues = "INITIAL_VALUES_THE_FIRST_TIME_THE_PROGRAM_IS_RUN";
const char* const kFirstStartDate = "DATE_WHEN_APP_WAS_STARTED_FOR_THE_FIRST_TIME";
const char* const kJpegCompression = "JPEG_COMPRESSION_WHEN_SAVING_IMAGES";
const char* const kSaveWithJpeg = "SAVE_IMAGES_WITH_JPEG";
const char* const kStartCamera = "START_CAMERA_DIRECTLY_AT_START";
const char* const kSaveCameraImage = "SAVE_CAMERA_IMAGE_DIRECTLY";
const char* const kShowYearFirst = "SHOW_YEAR_FIRST";
const char* const kHideEditorial = "HIDE_EDITORIAL_AT_START";
const char* const kHighestEditorial = "HIGHEST_SEEN_EDITORIAL_ID";
const char* const kSeenPixabay = "HAS_SEEN_PIXABAY_VIEW";
const char* const kInsetHeight = "INSET_HEIGHT";
const char* const kInsetHeightSet = "HAVE_WE_SETINSET_HEIGHT_ANYTIME";
const char* const kTimesStarted = "HOW_MANY_TIMES_APP_HAS_BEEN_STARTED";
const char* const kDarkroomViews = "HOW_MANY_VIEWS_USER_HAS_SEEN_THE_DARKROOM";
const char* const kDontSendAnalytics = "DONT_SEND_ANALYTICS_CALL";
const char* const kFixedFilmerXml = "FIXED_WRONG_IN_FILMER_XML_FILE_NUMBER_ONE";
const char* const kStartImage = "START_IMAGE_VALUE";
const char* const kCameraFilm = "CAMERA_FILM_ID";

// Returned by getInsetHeight until setInsetHeight has stored a height and its flag.
constexpr double kDefaultInsetHeight = 37.5;

// Counters stop at the top of the int range instead of wrapping.
int incremented(int value) { return value < INT_MAX ? value + 1 : value; }

double secondsSince1970() {
    using namespace std::chrono;
    // Wall-clock time as fractional seconds since the system clock's epoch; this is the value
    // stored as the first-start date.
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

} // namespace

Settings& Settings::getInstance() {
    // Made once, thread-safely, and kept for the whole process so that work
    // still running at exit never meets a destroyed store.
    static Settings* instance = new Settings(Paths::documentsFolder());
    return *instance;
}

// The dictionary is filled before the constructor returns, so any getter on a new store already
// sees the file's contents.
Settings::Settings(std::string documentsFolder) : documentsFolder_(std::move(documentsFolder)) { load(); }

void Settings::reloadInstanceForTesting() {
    Settings& settings = getInstance();
    std::lock_guard<std::recursive_mutex> lock(settings.theLock);
    settings.documentsFolder_ = Paths::documentsFolder();
    // Cleared first because load leaves the dictionary untouched when no file exists, so entries
    // from the earlier folder would otherwise survive.
    settings.dictionary.clear();
    settings.load();
}

void Settings::load() {
    const std::string path = settingsFilePath();
    struct stat st {};
    // No file, or one that cannot be examined: the dictionary keeps what it held, which is nothing
    // for a new store, and the reset flag stays clear.
    if (::stat(path.c_str(), &st) != 0) return; // a first start
    std::optional<SettingsParser> parser = SettingsParser::parseSavedSettingsFromFile(path);
    if (!parser) {
        // A FIFO, a device or an unreadable file: nothing is read from it.
        Log::message("The settings file " + path + " cannot be read; the settings start from their defaults");
        settingsWereReset_ = true;
        return;
    }
    // Taken even when parsing failed, so the entries read before the fault (and any whole ones the
    // parser recovered after it) are kept.
    dictionary = parser->takeAllKeyValues();
    if (parser->parsedWithoutError()) return;
    // Damaged: what could be read is kept, the damaged file is kept beside
    // it for the user, and a whole file is written at once.
    settingsWereReset_ = true;
    const std::time_t now = std::time(nullptr);
    char stamp[32] = "";
    std::tm local {};
    // If the local time cannot be had, the stamp stays empty and the copy's name ends in
    // ".damaged-".
    if (::localtime_r(&now, &local)) std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string copy = path + ".damaged-" + stamp;
    // When the rename fails nothing is saved, so the damaged file is not overwritten by the
    // partial dictionary.
    if (::rename(path.c_str(), copy.c_str()) != 0) {
        Log::message("The damaged settings file " + path + " could not be kept aside; it is left as it is");
        return;
    }
    Log::message("The settings file was damaged; it is kept as " + copy);
    // Writes only the recovered entries, giving the next start a well-formed file.
    saveSettingsToDisk();
}

bool Settings::takeResetNotice() {
    std::lock_guard<std::recursive_mutex> lock(theLock);
    // Reads and clears the flag in one step: the first call after a reset returns true, and every
    // later call returns false.
    return std::exchange(settingsWereReset_, false);
}

std::string Settings::settingsFilePath() const {
    std::lock_guard<std::recursive_mutex> lock(theLock);
    return documentsFolder_ + "/settings.xml";
}

Settings::Dictionary Settings::getAllKeyValues() const {
    std::lock_guard<std::recursive_mutex> lock(theLock);
    return dictionary;
}

// ---- primitives -----------------------------------------------------------

void Settings::put(const std::string& key, std::string value) {
    // The file must stay readable: text XML cannot carry would make the next
    // load stop there and lose every entry after it.
    if (!utf8::isXmlText(key) || !utf8::isXmlText(value)) {
        // Only a key that passed the check is put into the message, so the log line itself stays
        // valid text.
        Log::message("Setting not stored: the key or value for \"" + (utf8::isXmlText(key) ? key : std::string("?")) +
                     "\" is not valid UTF-8 text or holds control characters");
        return;
    }
    // Taken after the checks; the save below runs under the same lock, so the file written always
    // matches the dictionary as it is after this put.
    std::lock_guard<std::recursive_mutex> lock(theLock);
    dictionary[key] = std::move(value);
    saveSettingsToDisk();
}

void Settings::putIntValue(int value, const std::string& key) { put(key, std::to_string(value)); }
void Settings::putDoubleValue(double value, const std::string& key) { put(key, formatDouble6(value)); }
void Settings::putStringValue(const std::string& value, const std::string& key) { put(key, value); }

// The caller must already hold theLock. The pointer points into the map and stays valid only while
// that lock is held. An empty stored value counts as absent, which is how setCameraFilmId's empty
// text reads back as no film.
const std::string* Settings::nonEmptyValue(const std::string& key) const {
    auto it = dictionary.find(key);
    if (it == dictionary.end() || it->second.empty()) return nullptr;
    return &it->second;
}

// There is no older defaults store on this platform: a key the dictionary
// lacks has the type's default.
bool Settings::getBoolValueForKey(const std::string& key) const {
    std::lock_guard<std::recursive_mutex> lock(theLock);
    auto it = dictionary.find(key);
    // Only the exact text "1" is true; "0", "2", "true" or a missing key all give false.
    return it != dictionary.end() && it->second == "1";
}

int Settings::getIntValueForKey(const std::string& key) const {
    std::lock_guard<std::recursive_mutex> lock(theLock);
    const std::string* value = nonEmptyValue(key);
    return value ? leadingInt(*value) : 0;
}

double Settings::getDoubleValueForKey(const std::string& key) const {
    std::lock_guard<std::recursive_mutex> lock(theLock);
    const std::string* value = nonEmptyValue(key);
    return value ? leadingDouble(*value) : 0.0;
}

std::optional<std::string> Settings::getStringValueForKey(const std::string& key) const {
    std::lock_guard<std::recursive_mutex> lock(theLock);
    const std::string* value = nonEmptyValue(key);
    if (!value) return std::nullopt;
    return *value;
}

bool Settings::doesValueExistForKey(const std::string& key) const {
    std::lock_guard<std::recursive_mutex> lock(theLock);
    return nonEmptyValue(key) != nullptr;
}

// std::map iterates in key order, so the file lists keys sorted. Each entry is one self-closing
// element on its own line, which is the layout the parser's recovery of damaged files relies on.
std::string Settings::fileTextForDictionary(const Dictionary& dictionary) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings>";
    for (const auto& [key, value] : dictionary) {
        text += "\n\t<setting key=\"";
        text += escapeXmlAttribute(key);
        text += "\" value=\"";
        text += escapeXmlAttribute(value);
        text += "\" />";
    }
    text += "\n</settings>";
    return text;
}

// Called with the lock held, so no put can change the dictionary while its text is built and
// written.
void Settings::saveSettingsToDisk() {
    std::lock_guard<std::recursive_mutex> lock(theLock);
    try {
        std::string text = fileTextForDictionary(dictionary);
        // The folder may have been removed while the program ran.
        makeDirectories(documentsFolder_);
        std::string error;
        // writeFileAtomically fills the error text on failure; the failure is only logged and the
        // dictionary keeps the new value in memory.
        if (!writeFileAtomically(documentsFolder_ + "/settings.xml", text, &error))
            Log::message("Whoops, couldn't save: " + error);
    } catch (const std::exception&) {
        // Any std::exception thrown while building or writing the text is logged here instead of
        // leaving a put.
        Log::message("error");
    }
}

// ---- named accessors ------------------------------------------------------

void Settings::setInitialValuesTheFirstTimeTheProgramIsRun() {
    // Held across the three puts so no other thread sees the flag without the date and quality.
    // Each put still saves the file. The flag is written last, so if the program stops before it,
    // the first-start step runs again.
    std::lock_guard<std::recursive_mutex> lock(theLock);
    setDateWhenAppWasStartedForTheFirstTime();
    putDoubleValue(1.0, kJpegCompression);
    putIntValue(1, kInitialValues);
}

bool Settings::hasSetInitialValuesTheFirstTimeTheProgramIsRun() const { return getIntValueForKey(kInitialValues) != 0; }

void Settings::setDateWhenAppWasStartedForTheFirstTime() { putDoubleValue(secondsSince1970(), kFirstStartDate); }
double Settings::getDateWhenAppWasStartedForTheFirstTime() const { return getDoubleValueForKey(kFirstStartDate); }

void Settings::setJpegCompressionWhenSavingImages(double quality) { putDoubleValue(quality, kJpegCompression); }
double Settings::getJpegCompressionWhenSavingImages() const {
    std::lock_guard<std::recursive_mutex> lock(theLock);
    constexpr double kDefault = 1.0;
    // A missing or empty value gives the default 1.0.
    if (!doesValueExistForKey(kJpegCompression)) return kDefault;
    // The range the save toolbar's slider offers; anything else was not put
    // there by the program.
    const double quality = getDoubleValueForKey(kJpegCompression);
    // For example, a stored 0.05, 1.5 or NaN gives 1.0, while 0.8 is returned as stored.
    return std::isfinite(quality) && quality >= 0.1 && quality <= 1.0 ? quality : kDefault;
}

void Settings::setUserWantsToSaveImagesWithJpeg(bool value) { putIntValue(value ? 1 : 0, kSaveWithJpeg); }
bool Settings::getUserWantsToSaveImagesWithJpeg() const { return getBoolValueForKey(kSaveWithJpeg); }

void Settings::startCameraDirectlyAtStart(bool value) { putIntValue(value ? 1 : 0, kStartCamera); }
bool Settings::getStartCameraDirectlyAtStart() const { return getBoolValueForKey(kStartCamera); }

void Settings::saveCameraImageDirectly(bool value) { putIntValue(value ? 1 : 0, kSaveCameraImage); }
bool Settings::getSaveCameraImageDirectly() const { return getBoolValueForKey(kSaveCameraImage); }

void Settings::setShowYearFirst(bool value) { putIntValue(value ? 1 : 0, kShowYearFirst); }
bool Settings::getShowYearFirst() const { return getBoolValueForKey(kShowYearFirst); }

void Settings::setHideEditorialAtStart(bool value) { putIntValue(value ? 1 : 0, kHideEditorial); }
bool Settings::willHideEditorialAtStart() const { return getBoolValueForKey(kHideEditorial); }

void Settings::setThatDontSendAnalyticsCall(bool value) { putIntValue(value ? 1 : 0, kDontSendAnalytics); }
bool Settings::getIfDontSendAnalyticsCall() const { return getBoolValueForKey(kDontSendAnalytics); }

void Settings::setEditorialIdHasBeenRead(int editorialId) {
    std::lock_guard<std::recursive_mutex> lock(theLock);
    // The lock makes the comparison and the put one step. The stored id only rises: with 7 stored,
    // a call with 5 changes nothing.
    if (editorialId > getHighestSeenEditorialId()) putIntValue(editorialId, kHighestEditorial);
}
int Settings::getHighestSeenEditorialId() const { return getIntValueForKey(kHighestEditorial); }

void Settings::setCameraFilmId(std::optional<int> filmId) {
    // No film is stored as empty text, which the getters treat as absent.
    putStringValue(filmId ? std::to_string(*filmId) : std::string(), kCameraFilm);
}
std::optional<int> Settings::getCameraFilmId() const {
    const std::optional<std::string> text = getStringValueForKey(kCameraFilm);
    if (!text || text->empty()) return std::nullopt;
    try {
        std::size_t used = 0;
        const int id = std::stoi(*text, &used);
        // The whole text must be consumed: "12" gives 12, while "12abc" falls through to nullopt.
        // A value outside int makes stoi throw, which also gives nullopt.
        if (used == text->size()) return id;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

void Settings::setHasSeenPixabayView() { putIntValue(1, kSeenPixabay); }
bool Settings::hasSeenPixabayView() const { return getBoolValueForKey(kSeenPixabay); }

void Settings::setIfFixedWrongInFilmerXmlFileNumberOne() { putIntValue(1, kFixedFilmerXml); }
bool Settings::getIfFixedWrongInFilmerXmlFileNumberOne() const { return getBoolValueForKey(kFixedFilmerXml); }

void Settings::setInsetHeight(double height) {
    // Holding the lock keeps the height and its flag together for readers on other threads.
    std::lock_guard<std::recursive_mutex> lock(theLock);
    putDoubleValue(height, kInsetHeight);
    putIntValue(1, kInsetHeightSet);
}
double Settings::getInsetHeight() const {
    std::lock_guard<std::recursive_mutex> lock(theLock);
    // Any non-zero flag counts as measured, and the stored height is returned even if it is 0.
    if (getDoubleValueForKey(kInsetHeightSet) != 0.0) return getDoubleValueForKey(kInsetHeight);
    return kDefaultInsetHeight;
}

void Settings::increaseHowManyTimesAppHasBeenStarted() {
    std::lock_guard<std::recursive_mutex> lock(theLock);
    // The lock makes the read, the increment and the put atomic, so two threads starting together
    // cannot both write the same count.
    putIntValue(incremented(getHowManyTimesAppHasBeenStarted()), kTimesStarted);
}
int Settings::getHowManyTimesAppHasBeenStarted() const { return getIntValueForKey(kTimesStarted); }

void Settings::increaseHowManyViewsUserHasSeenTheDarkroom() {
    std::lock_guard<std::recursive_mutex> lock(theLock);
    putIntValue(incremented(getHowManyViewsUserHasSeenTheDarkroom()), kDarkroomViews);
}
int Settings::getHowManyViewsUserHasSeenTheDarkroom() const { return getIntValueForKey(kDarkroomViews); }

int Settings::getStartImage() {
    std::lock_guard<std::recursive_mutex> lock(theLock);
    // A missing key reads as 0, so the first call returns 1.
    int current = getIntValueForKey(kStartImage);
    // A value outside 0..8 (only a hand-edited file has one) starts the cycle again.
    int next = (current >= 0 && current <= 8) ? current + 1 : 1;
    putIntValue(next, kStartImage);
    return next;
}

} // namespace halvane
