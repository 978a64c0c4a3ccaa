// The command line's inputs that are not files, left-overs of killed runs,
// and the permissions of what a save writes.
#include <filesystem>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/develop/DevelopOptions.h"
#include "content/PixabayParser.h"
#include "app/develop/DevelopRun.h"
#include "foundation/Settings.h"
#include "layers/LayerInformation.h"
#include "platform/Paths.h"
#include "platform/TemporaryFiles.h"
#include "platform/photos/ContentEditingOutput.h"
#include "platform/photos/LibraryFiles.h"
#include "platform/photos/PhotoLibrary.h"
#include "hostile/HostileSupport.h"
#include "photos/PhotoTestSupport.h"
#include "print/save/AssetModifier.h"

using namespace halvane;
using namespace halvane::test;
namespace fs = std::filesystem;

namespace {

// Uses lstat, so a link reports its own mode and not its target's. It keeps the setuid, setgid and
// sticky bits along with the permissions. A missing path gives 0.
mode_t modeOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}


// ---- inputs that are not files ---------------------------------------------------

enum class Input { Fifo, DeviceLink, Folder };

// Runs once per kind of non-file input, through the in-process command line of CommandLineTest.
class NotAFileInput : public CommandLineTest, public ::testing::WithParamInterface<Input> {};

} // namespace

// A FIFO without a writer would hang the batch; a device would never end.
TEST_P(NotAFileInput, GetsItsOneLineErrorAndTheRestAreDeveloped) {
    // The odd input gets a .png name, so its extension can't be why it is refused.
    const std::string odd = work_.file("odd.png");
    switch (GetParam()) {
    case Input::Fifo: ASSERT_EQ(::mkfifo(odd.c_str(), 0600), 0); break;
    case Input::DeviceLink: ASSERT_EQ(::symlink("/dev/zero", odd.c_str()), 0); break;
    case Input::Folder: ASSERT_EQ(::mkdir(odd.c_str(), 0700), 0); break;
    }
    const std::string a = makePng(24, 16, 10), b = makePng(24, 16, 200);
    putFile(work_.file("a.png"), a);
    putFile(work_.file("b.png"), b);
    // The odd one first: the first input is also looked at before developing.
    const int code = run({"-q", "--png", "-o", work_.file("out"), odd, work_.file("a.png"), work_.file("b.png")});
    // Exit code 1 means the batch went on but reported a failure. run() returns 2 only when the
    // options fail to parse.
    EXPECT_EQ(code, 1);
    EXPECT_NE(err_.str().find(odd + ": not a regular file"), std::string::npos) << err_.str();
    EXPECT_TRUE(fs::exists(work_.file("out/a.png")));
    EXPECT_TRUE(fs::exists(work_.file("out/b.png")));
    EXPECT_FALSE(fs::exists(work_.file("out/odd.png")));
    // The inputs must come out byte for byte as they went in.
    EXPECT_EQ(readFile(work_.file("a.png")), a);
    EXPECT_EQ(readFile(work_.file("b.png")), b);
}

INSTANTIATE_TEST_SUITE_P(Hostile, NotAFileInput, ::testing::Values(Input::Fifo, Input::DeviceLink, Input::Folder),
                         [](const auto& info) {
                             // Gives each instance a readable name in place of a bare index.
                             return std::string(info.param == Input::Fifo         ? "Fifo"
                                                : info.param == Input::DeviceLink ? "DeviceLink"
                                                                                  : "Folder");
                         });

// ---- left-overs of killed runs --------------------------------------------------------

namespace {

enum class Kind { File, LockedFile, Link, OtherUsersFile };

// One file put beside an output. old backdates its time by two hours, and removed is the test's
// expectation that it is gone after the run.
struct Leftover {
    const char* name;
    Kind kind;
    bool old;
    bool removed;
};

// Removal here needs every condition at once: the name is this run's output plus ".tmp-" and six
// characters, the file is old, and it is an unlocked regular file of the user's. Each other entry
// breaks one of these. For example, "Fr35h1" is well formed but young, while "toolong" and "Ab1"
// are old but have seven and three characters.
const std::vector<Leftover> kBesideTheOutput = {
    {"out.jpg.tmp-Ab12Cd", Kind::File, true, true},          // a killed run's
    {"out.jpg.tmp-Fr35h1", Kind::File, false, false},        // may be in flight
    {"out.jpg.tmp-Lock3d", Kind::LockedFile, true, false},   // a live writer holds it
    {"out.jpg.tmp-L1nked", Kind::Link, true, false},         // not a file of ours
    {"out.jpg.tmp-0therU", Kind::OtherUsersFile, true, false},
    {"notes.txt.tmp-Ab12Cd", Kind::File, true, false},       // not an output of this run
    {"out.jpg.tmp-toolong", Kind::File, true, false},        // not a temporary's name
    {"out.jpg.tmp-Ab1", Kind::File, true, false},
    {"out.jpg.old", Kind::File, true, false},
};

// Only root can make a file of another user: elsewhere that case is left out.
std::vector<Leftover> makeable(std::vector<Leftover> leftovers) {
    // chown to another uid fails for a normal user, so that case is dropped unless the effective
    // uid is 0.
    if (::geteuid() != 0)
        std::erase_if(leftovers, [](const Leftover& l) { return l.kind == Kind::OtherUsersFile; });
    return leftovers;
}

// Makes the left-overs in the folder; the locks stay held while the returned
// descriptors are open.
std::vector<int> makeLeftovers(const std::string& folder, const std::vector<Leftover>& leftovers,
                               const std::string& elsewhere) {
    // Only LockedFile entries add a descriptor here. Each one holds an exclusive flock until the
    // caller closes it.
    std::vector<int> held;
    // Two hours before now, which these tests treat as stale.
    const long longAgo = long(::time(nullptr)) - 2 * 3600;
    for (const Leftover& l : leftovers) {
        const std::string path = folder + "/" + l.name;
        if (l.kind == Kind::Link) {
            // The link points at a real file. The callers check that file afterwards to show the
            // link was not followed.
            EXPECT_EQ(::symlink(elsewhere.c_str(), path.c_str()), 0);
            continue;
        }
        putFile(path, "half a picture");
        if (l.kind == Kind::OtherUsersFile) {
            EXPECT_EQ(::chown(path.c_str(), 4242, 4242), 0);
        }
        if (l.kind == Kind::LockedFile) {
            const int fd = ::open(path.c_str(), O_RDONLY);
            EXPECT_EQ(::flock(fd, LOCK_EX), 0);
            held.push_back(fd);
        }
        // The time is set last, because writing and chown come before it and must not leave a
        // fresh time behind.
        if (l.old) setFileTime(path, longAgo);
    }
    return held;
}

void expectLeftovers(const std::string& folder, const std::vector<Leftover>& leftovers) {
    for (const Leftover& l : leftovers) {
        struct stat st {};
        // lstat fails only when the entry itself is gone. A link counts as present even if its
        // target is missing.
        EXPECT_EQ(::lstat((folder + "/" + l.name).c_str(), &st) != 0, l.removed) << l.name;
    }
}

} // namespace

TEST_F(CommandLineTest, TheCommandLineRemovesItsOwnStaleTemporariesBesideItsOutputsOnly) {
    putFile(work_.file("elsewhere"), "someone's file");
    putFile(work_.file("in.png"), makePng(24, 16, 90));
    const std::vector<Leftover> leftovers = makeable(kBesideTheOutput);
    std::vector<int> held = makeLeftovers(work_.path(), leftovers, work_.file("elsewhere"));
    ASSERT_EQ(run({"-q", "--jpeg", "0.9", "-o", work_.file("out.jpg"), work_.file("in.png")}), 0) << err_.str();
    // The locks are released only after the run, so the locked temporary is held for the whole
    // run.
    for (int fd : held) ::close(fd);
    EXPECT_TRUE(fs::exists(work_.file("out.jpg")));
    expectLeftovers(work_.path(), leftovers);
    // The link's target is unchanged, so the clean-up did not write through the link.
    EXPECT_EQ(readFile(work_.file("elsewhere")), "someone's file");
}

TEST_F(CommandLineTest, AnAtomicWriteHoldsItsTemporarysLockWhileItLives) {
    // Written by this process: a clean-up meanwhile passes it by.
    const std::string path = work_.file("settings.xml");
    const std::string temp = path + ".tmp-Wr1t3s";
    putFile(temp, "in flight");
    setFileTime(temp, long(::time(nullptr)) - 3600);
    const int fd = ::open(temp.c_str(), O_RDONLY);
    // The descriptor is marked in use while it is open. The clean-up passes the file by, even
    // though its one-hour age would make it stale.
    markTemporaryInUse(fd);
    EXPECT_EQ(removeStaleTemporaries(work_.path(), isTemporaryName, kStaleTemporarySeconds), 0);
    ::close(fd);
    // After close, the same hour-old file is stale and gets removed.
    EXPECT_EQ(removeStaleTemporaries(work_.path(), isTemporaryName, kStaleTemporarySeconds), 1);
    EXPECT_FALSE(fs::exists(temp));
}

namespace {
class ProgramStartTest : public PhotoLibraryTest {};
} // namespace

TEST_F(ProgramStartTest, StagedRendersOfAKilledSaveGoAndNothingElse) {
    const std::string folder = ContentEditingOutput::stagingFolder();
    fs::create_directories(folder);
    putFile(home_.file("elsewhere"), "someone's file");
    // Only the old "rendered-Ab12Cd.jpg" and its old ".tmp-" companion match, which gives the
    // expected count of 2. The young render, the link, the file of another user, a name not of the
    // form "rendered-…jpg" and the .png are all kept.
    const std::vector<Leftover> staged = makeable({
        {"rendered-Ab12Cd.jpg", Kind::File, true, true},
        {"rendered-Ab12Cd.jpg.tmp-Xy12Zz", Kind::File, true, true},
        {"rendered-Fr35h1.jpg", Kind::File, false, false},
        {"rendered-L1nked.jpg", Kind::Link, true, false},
        {"rendered-0therU.jpg", Kind::OtherUsersFile, true, false},
        {"holiday.jpg", Kind::File, true, false},
        {"rendered-Ab12Cd.png", Kind::File, true, false},
    });
    std::vector<int> held = makeLeftovers(folder, staged, home_.file("elsewhere"));
    EXPECT_EQ(ContentEditingOutput::removeLeftovers(), 2);
    expectLeftovers(folder, staged);
    EXPECT_EQ(readFile(home_.file("elsewhere")), "someone's file");
}

TEST_F(ProgramStartTest, StockAnswersOlderThanADayGoAndNothingElse) {
    const std::string folder = home_.file("answers");
    fs::create_directories(folder);
    const auto now = std::chrono::system_clock::now();
    // Names come from the query and the current time, as the program's own cache makes them.
    const std::string editorial = PixabayParser::cacheFileNameFor("editors_choice=true&page=1", now);
    const std::string search = PixabayParser::cacheFileNameFor("q=fox&page=2", now);
    const long twoDaysAgo = long(::time(nullptr)) - 2 * 24 * 3600;
    const long anHourAgo = long(::time(nullptr)) - 3600;
    struct Answer {
        std::string name;
        long time;
        bool removed;
    };
    const std::vector<Answer> answers = {
        {editorial, twoDaysAgo, true},
        {search, twoDaysAgo, true},
        {"2026-01-01" + search.substr(10), anHourAgo, false},   // young, whatever its name says
        {"2026-01-01bm90ZXM.txt", twoDaysAgo, false},           // "notes": not a query of ours
        {"holiday.txt", twoDaysAgo, false},
        {editorial + ".bak", twoDaysAgo, false},
    };
    for (const Answer& a : answers) {
        putFile(folder + "/" + a.name, "{\"hits\":[]}");
        setFileTime(folder + "/" + a.name, a.time);
    }
    // Only the two real answers that are two days old go. The other old files have names that
    // aren't queries of this cache.
    EXPECT_EQ(PixabayParser::removeOldAnswers(folder), 2);
    for (const Answer& a : answers) EXPECT_EQ(!fs::exists(folder + "/" + a.name), a.removed) << a.name;
}

// ---- permissions of what a save writes ---------------------------------------------------

namespace {

struct ModeCase {
    mode_t album;
    mode_t photo;
};
// Lets the test output print a case in octal, such as 750/640.
void PrintTo(const ModeCase& c, std::ostream* os) { *os << std::oct << c.album << "/" << c.photo; }

class SavedModes : public PhotoLibraryTest, public ::testing::WithParamInterface<ModeCase> {
protected:
    // umask is set to 022, so results do not depend on the umask of the shell that runs the tests.
    // The library is made after settings reload, so it reads them fresh.
    void SetUp() override {
        PhotoLibraryTest::SetUp();
        Settings::reloadInstanceForTesting();
        oldMask_ = ::umask(022);
        library_ = std::make_shared<PhotoLibrary>(root());
    }
    void TearDown() override {
        // The worker is waited on before the library is dropped, and umask is restored afterwards.
        library_->waitForWorker();
        library_.reset();
        ::umask(oldMask_);
        PhotoLibraryTest::TearDown();
    }
    std::shared_ptr<PhotoLibrary> library_;
    mode_t oldMask_ = 022;
};

} // namespace

// Cases 0750/0640 and 0777/0666 show that modes are copied and not derived from the umask. Under
// umask 022 a new folder would be 0755 and a new file 0644.
TEST_P(SavedModes, ModifyKeepsThePhotosModeAndTheFolderTakesItsParents) {
    const std::string original = makeJpeg(32, 24, 60);
    putFile(at("Private/IMG_3.jpg"), original);
    // The album mode is set after the photo is written, so a 0700 folder does not block the write.
    ASSERT_EQ(::chmod(at("Private").c_str(), GetParam().album), 0);
    ASSERT_EQ(::chmod(at("Private/IMG_3.jpg").c_str(), GetParam().photo), 0);
    auto asset = library_->fetchAsset("Private/IMG_3.jpg");
    ASSERT_TRUE(asset);
    auto record = std::make_shared<LayerInformation>();
    record->setNumber("layertype", 1);
    record->setNumber("filtervalue", 0.5);
    auto picture = Bitmap::create(32, 24);
    std::optional<bool> saved;
    std::string error;
    AssetModifier::modifyAsset(library_, *asset, picture, {record}, [&](bool ok, const std::string& e) {
        saved = ok;
        error = e;
    });
    // Pumps events until the save's callback has run. Both the result and any error come through
    // the callback.
    ASSERT_TRUE(runEventsUntil([&] { return saved.has_value(); }));
    ASSERT_TRUE(*saved) << error;
    EXPECT_EQ(modeOf(at("Private/IMG_3.jpg")), GetParam().photo);
    // The originals folder takes the album's mode, and the kept original and its .halvane.xml take
    // the photo's mode.
    EXPECT_EQ(modeOf(at("Private/.halvane-originals")), GetParam().album);
    EXPECT_EQ(modeOf(at("Private/.halvane-originals/IMG_3.jpg")), GetParam().photo);
    EXPECT_EQ(modeOf(at("Private/.halvane-originals/IMG_3.jpg.halvane.xml")), GetParam().photo);
    // Nothing lost: the original is kept as it was.
    EXPECT_EQ(readFile(at("Private/.halvane-originals/IMG_3.jpg")), original);
}

INSTANTIATE_TEST_SUITE_P(Hostile, SavedModes,
                         ::testing::Values(ModeCase{0700, 0600}, ModeCase{0750, 0640}, ModeCase{0755, 0644},
                                           ModeCase{0777, 0666}));

TEST(SavedFileModes, NewFilesTakeTheModeOfTheirModelAndCopiesOfTheirSource) {
    // Under umask 022, a file with no model comes out 0666 & ~022 = 0644. That differs from the
    // model's 0600, so each check shows which rule applied.
    const mode_t oldMask = ::umask(022);
    TempDir folder;
    putFile(folder.file("photo.jpg"), "photo");
    ASSERT_EQ(::chmod(folder.file("photo.jpg").c_str(), 0600), 0);
    std::string error;
    // photo.jpg is the model, so beside.xml copies its 0600.
    ASSERT_TRUE(LibraryFiles::writeNewFile(folder.file("beside.xml"), "x", &error, folder.file("photo.jpg"))) << error;
    EXPECT_EQ(modeOf(folder.file("beside.xml")), 0600u);
    ASSERT_TRUE(LibraryFiles::copyFileVerified(folder.file("photo.jpg"), folder.file("copy.jpg"), &error)) << error;
    EXPECT_EQ(modeOf(folder.file("copy.jpg")), 0600u);
    EXPECT_EQ(readFile(folder.file("copy.jpg")), "photo");
    // Without a model: as any new file.
    ASSERT_TRUE(LibraryFiles::writeNewFile(folder.file("plain"), "x", &error)) << error;
    EXPECT_EQ(modeOf(folder.file("plain")), 0644u);
    ::umask(oldMask);
}
