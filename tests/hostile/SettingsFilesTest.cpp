// Damaged settings, and FIFOs or devices where a settings or state file
// should be: what can be read is kept, the damaged file is kept beside it,
// the user is told once, and nothing ever blocks.
#include <filesystem>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/develop/DevelopOptions.h"
#include "app/develop/DevelopRun.h"
#include "foundation/Settings.h"
#include "foundation/SettingsParser.h"
#include "platform/AtomicFile.h"
#include "platform/photos/StateFile.h"
#include "support/TestSupport.h"

using namespace halvane;
using namespace halvane::test;
namespace fs = std::filesystem;

namespace {

// The user's choices as a settings file holds them (in file order).
const Settings::Dictionary kChoices = {
    {"HOW_MANY_TIMES_APP_HAS_BEEN_STARTED", "41"},
    {"JPEG_COMPRESSION_WHEN_SAVING_IMAGES", "0.700000"},
    {"SAVE_IMAGES_WITH_JPEG", "1"},
    {"SHOW_YEAR_FIRST", "1"},
    {"START_CAMERA_DIRECTLY_AT_START", "1"},
};

// The whole file as Settings itself writes it, so every damaged case is cut from or built around
// real output rather than hand-written XML.
std::string goodFile() { return Settings::fileTextForDictionary(kChoices); }

// The file cut just before the entry for `key`: the entries before it are whole.
std::string cutBefore(const std::string& key, const std::string& tail) {
    // If the key's tag were not found, find would give npos and substr would keep the whole text,
    // so the tail would follow a whole file.
    std::string text = goodFile();
    // Cutting before SAVE_IMAGES_WITH_JPEG leaves the started-count and JPEG-compression entries
    // whole, which are exactly what TruncatedInAnEntry lists as kept. This relies on the file
    // holding its entries in kChoices order.
    return text.substr(0, text.find("<setting key=\"" + key)) + tail;
}

// One damaged file: name also becomes the test instance's name, bytes go to disk as they are, and
// kept names only keys that lie before the damage.
struct DamagedSettings {
    const char* name;
    std::string bytes;
    std::vector<std::string> kept; // keys whose values must survive
};
// Lets googletest print a failing case by its name instead of dumping its bytes.
void PrintTo(const DamagedSettings& c, std::ostream* os) { *os << c.name; }

std::vector<DamagedSettings> damagedSettings() {
    std::string binaryInside = goodFile();
    // The explicit length keeps the embedded NUL byte, which would otherwise end the literal. The
    // junk sits between whole entries, so every key must still be read.
    binaryInside.insert(binaryInside.find("<setting key=\"SAVE"), std::string("\0\xff\x01\x80garbage<<", 12));
    // Binary bytes come ahead of an otherwise whole file, so the reader must get past a damaged
    // head and still keep every entry.
    std::string binaryHead = std::string("\x89PNG\r\n\x1a\n\0\0", 10) + goodFile();
    std::vector<std::string> every;
    for (const auto& [key, value] : kChoices) every.push_back(key);
    // The text runs past the parser's byte cap with the entries all at its start. Every key must
    // still come back, and the file still counts as damaged.
    std::string tooLarge = goodFile() + std::string(SettingsParser::kMaxFileBytes + 10, ' ');
    // In the Empty case there is nothing to keep, yet the test below still expects a notice and
    // one copy set aside.
    return {
        {"TruncatedInAnEntry", cutBefore("SAVE_IMAGES_WITH_JPEG", "<setting key=\"SAVE_IMA"),
         {"HOW_MANY_TIMES_APP_HAS_BEEN_STARTED", "JPEG_COMPRESSION_WHEN_SAVING_IMAGES"}},
        {"TruncatedThenBinary", cutBefore("SHOW_YEAR_FIRST", std::string("\0\0\xde\xad\xbe\xef", 6)),
         {"HOW_MANY_TIMES_APP_HAS_BEEN_STARTED", "JPEG_COMPRESSION_WHEN_SAVING_IMAGES", "SAVE_IMAGES_WITH_JPEG"}},
        {"BinaryInside", binaryInside, every},
        {"BinaryHead", binaryHead, every},
        {"Empty", "", {}},
        {"LargerThanASettingsFile", tooLarge, every},
    };
}

// Each test gets its own folder, so settings.xml and its damaged copies are all the folder can
// hold.
class DamagedSettingsTest : public ::testing::TestWithParam<DamagedSettings> {
protected:
    TempDir folder_;
    std::string path() const { return folder_.file("settings.xml"); }
    // Copies are found by prefix: rfind starting at position 0 can only match at the start, so it
    // acts as a starts-with test.
    std::vector<std::string> damagedCopies() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder_.path()))
            if (entry.path().filename().string().rfind("settings.xml.damaged-", 0) == 0)
                found.push_back(entry.path().string());
        return found;
    }
};

} // namespace

TEST_P(DamagedSettingsTest, KeepsWhatCanBeReadAndTheDamagedFileAndSaysSoOnce) {
    const DamagedSettings& c = GetParam();
    // The damage must be on disk before Settings is built, since the notice is already there right
    // after construction.
    writeFile(path(), c.bytes);
    {
        Settings settings(folder_.path());
        // The notice is taken, not peeked: the first call reports the damage and clears it, so the
        // second call must be false.
        EXPECT_TRUE(settings.takeResetNotice());
        EXPECT_FALSE(settings.takeResetNotice()) << "the notice is given once";
        for (const std::string& key : c.kept) EXPECT_EQ(settings.getStringValueForKey(key), kChoices.at(key)) << key;
        // The damaged file itself is kept, byte for byte.
        auto copies = damagedCopies();
        // Exactly one copy means the damaged file is set aside once, not once per read or save.
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(readFile(copies[0]), c.bytes);
    }
    // What was kept is on disk in a whole file, and a later start has nothing to say.
    auto parser = SettingsParser::parseSavedSettingsFromFile(path());
    ASSERT_TRUE(parser);
    EXPECT_TRUE(parser->parsedWithoutError());
    // A second start finds the rewritten file whole, so it gives no notice and makes no second
    // copy, while the kept values remain.
    Settings again(folder_.path());
    EXPECT_FALSE(again.takeResetNotice());
    for (const std::string& key : c.kept) EXPECT_EQ(again.getStringValueForKey(key), kChoices.at(key)) << key;
    EXPECT_EQ(damagedCopies().size(), 1u);
}

// The name lambda turns each case's name into the instance's name, so a failure reads as, for
// example, Hostile/DamagedSettingsTest.KeepsWhatCanBeReadAndTheDamagedFileAndSaysSoOnce/Empty.
INSTANTIATE_TEST_SUITE_P(Hostile, DamagedSettingsTest, ::testing::ValuesIn(damagedSettings()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsFiles, AWholeFileGivesNoNoticeAndNoCopy) {
    TempDir folder;
    writeFile(folder.file("settings.xml"), goodFile());
    Settings settings(folder.path());
    EXPECT_FALSE(settings.takeResetNotice());
    EXPECT_EQ(settings.getAllKeyValues(), kChoices);
    // The folder holds one entry, settings.xml itself, so a whole file leaves no damaged copy or
    // other file beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

namespace {
// A stored JPEG quality text, and the number the getter must give for it.
struct StoredQuality {
    const char* text;
    double expected;
};
void PrintTo(const StoredQuality& c, std::ostream* os) { *os << c.text; }
class JpegQualityTest : public ::testing::TestWithParam<StoredQuality> {};
} // namespace

TEST_P(JpegQualityTest, AnythingButANumberFromATenthToOneIsTheDefault) {
    TempDir folder;
    // Only the JPEG key is written, so no other entry can affect the case.
    writeFile(folder.file("settings.xml"),
              Settings::fileTextForDictionary({{"JPEG_COMPRESSION_WHEN_SAVING_IMAGES", GetParam().text}}));
    Settings settings(folder.path());
    // The getter falls back to 1.0, but the next line shows the stored text is still returned
    // unchanged. The check happens when the number is asked for, not when the file is loaded.
    EXPECT_DOUBLE_EQ(settings.getJpegCompressionWhenSavingImages(), GetParam().expected);
    EXPECT_EQ(settings.getStringValueForKey("JPEG_COMPRESSION_WHEN_SAVING_IMAGES"), GetParam().text);
}

// The range is inclusive: 0.1 and 1.000000 are accepted. 0.05, 1.5, zero and -5 fall back, 1e999
// and -1e999 overflow to infinities, and nan and abc are not usable numbers.
INSTANTIATE_TEST_SUITE_P(Hostile, JpegQualityTest,
                         ::testing::Values(StoredQuality{"1e999", 1.0}, StoredQuality{"-1e999", 1.0},
                                           StoredQuality{"nan", 1.0}, StoredQuality{"abc", 1.0},
                                           StoredQuality{"-5", 1.0}, StoredQuality{"0", 1.0},
                                           StoredQuality{"0.05", 1.0}, StoredQuality{"1.5", 1.0},
                                           StoredQuality{"0.1", 0.1}, StoredQuality{"0.650000", 0.65},
                                           StoredQuality{"1.000000", 1.0}));

// ---- files that are not files ---------------------------------------------------------

namespace {

// Three things that are not regular files: a FIFO, a symbolic link to /dev/zero, and a directory.
enum class NotAFile { Fifo, DeviceLink, Folder };

// Creates the chosen kind at path, with the FIFO at mode 0600 and the folder at 0700.
void makeInPlace(NotAFile kind, const std::string& path) {
    switch (kind) {
    case NotAFile::Fifo: ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); break;
    case NotAFile::DeviceLink: ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0); break;
    case NotAFile::Folder: ASSERT_EQ(::mkdir(path.c_str(), 0700), 0); break;
    }
}

class NotAFileTest : public IsolatedHomeTest, public ::testing::WithParamInterface<NotAFile> {};

} // namespace

// Each would block (a FIFO without a writer) or never end (a device) if read.
TEST_P(NotAFileTest, SettingsStateAndReadersNeverReadIt) {
    TempDir folder;
    const std::string settingsPath = folder.file("settings.xml");
    makeInPlace(GetParam(), settingsPath);
    {
        Settings settings(folder.path());
        // With no readable file at the path, Settings gives the notice and the JPEG choice starts
        // out false.
        EXPECT_TRUE(settings.takeResetNotice());
        EXPECT_FALSE(settings.getUserWantsToSaveImagesWithJpeg());
        // Setting a choice has to reach disk, which the next block checks with a fresh Settings.
        settings.setUserWantsToSaveImagesWithJpeg(true);
    }
    // The folder case is not read back. For a FIFO or a link, the choice saved above must be found
    // by a new Settings.
    if (GetParam() != NotAFile::Folder) {
        // Replaced by a real file on the next save, which reads back.
        Settings again(folder.path());
        EXPECT_TRUE(again.getUserWantsToSaveImagesWithJpeg());
    }

    // The state file's folder must exist before a non-file can be made at the state path itself.
    fs::create_directories(fs::path(StateFile::path()).parent_path());
    makeInPlace(GetParam(), StateFile::path());
    // value gives nothing for a key when the state path holds no regular file.
    EXPECT_FALSE(StateFile::value("libraryFolder"));

    const std::string other = folder.file("other");
    makeInPlace(GetParam(), other);
    std::string error;
    // readRegularFile refuses all three kinds with an error naming the cause. For the link, the
    // refusal happens even though the link itself exists.
    EXPECT_FALSE(readRegularFile(other, 1024, &error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    // The whole-file reader refuses them as well.
    EXPECT_FALSE(readWholeFile(other));
}

INSTANTIATE_TEST_SUITE_P(Hostile, NotAFileTest,
                         ::testing::Values(NotAFile::Fifo, NotAFile::DeviceLink, NotAFile::Folder),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so each
                             // kind maps to a plain word.
                             return std::string(info.param == NotAFile::Fifo         ? "Fifo"
                                                : info.param == NotAFile::DeviceLink ? "DeviceLink"
                                                                                     : "Folder");
                         });

TEST(SettingsFiles, AFileOverTheCapIsRefusedOrCut) {
    TempDir folder;
    const std::string path = folder.file("big");
    // With 5000 bytes against a 4096 cap, the read without a tooLarge flag fails with an error
    // about size. With the flag, it returns the first 4096 bytes and sets it. A cap of 0 reads all
    // 5000.
    writeFile(path, std::string(5000, 'x'));
    std::string error;
    EXPECT_FALSE(readRegularFile(path, 4096, &error));
    EXPECT_NE(error.find("larger"), std::string::npos) << error;
    bool tooLarge = false;
    auto head = readRegularFile(path, 4096, &error, &tooLarge);
    ASSERT_TRUE(head);
    EXPECT_TRUE(tooLarge);
    EXPECT_EQ(head->size(), 4096u);
    EXPECT_EQ(readRegularFile(path, 0)->size(), 5000u);
}

namespace {
class DamagedSettingsOnTheCommandLine : public IsolatedHomeTest {};
} // namespace

// The command line has no screen: it says so on its error output, once.
TEST_F(DamagedSettingsOnTheCommandLine, SaysSoOnce) {
    fs::create_directories(documents());
    // The cut falls before SHOW_YEAR_FIRST, so the started count, JPEG compression and
    // SAVE_IMAGES_WITH_JPEG entries lie whole before it.
    writeFile(documents() + "/settings.xml", cutBefore("SHOW_YEAR_FIRST", "<setting key=\"SHO"));
    // Makes the process-wide instance read the cut file, so getInstance at the end sees what was
    // kept.
    Settings::reloadInstanceForTesting();
    // Both runs share one instance: the first takes the notice and prints it, and the second finds
    // it already taken and prints nothing.
    for (int run = 0; run < 2; ++run) {
        std::ostringstream out, err;
        std::string error;
        auto options = parseDevelopOptions({"--list-films"}, &error);
        ASSERT_TRUE(options) << error;
        EXPECT_EQ(runDevelop(*options, out, err), 0);
        EXPECT_EQ(err.str().find("settings file was damaged") != std::string::npos, run == 0) << err.str();
    }
    // SAVE_IMAGES_WITH_JPEG lay before the cut, so its stored 1 survives as true.
    EXPECT_TRUE(Settings::getInstance().getUserWantsToSaveImagesWithJpeg());
}
