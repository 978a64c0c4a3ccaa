// Runs of the command line that change the user's catalogue at once: each
// takes its turn under the lock and starts from what the others wrote.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <set>

#include <gtest/gtest.h>

#include "foundation/NotificationNames.h"
#include "hostile/HostileSupport.h"
#include "film/CustomFilms.h"
#include "film/FilmEngine.h"
#include "foundation/Settings.h"
#include "film/FilmParser.h"
#include "platform/AtomicFile.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"

extern char** environ;

using namespace halvane;
using namespace halvane::test;

namespace {

// Spawns the program named by args[0] directly by path, with no PATH search, and sends its stdout
// and stderr to /dev/null. Returns the child's pid, or -1 when posix_spawn fails. argv only points
// into args, so args must outlive the call.
pid_t start(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Keeps only the films in one catalogue file that CustomFilms counts as custom. A missing or
// unreadable file gives an empty list, so the count checks below report it.
std::vector<FilmRef> customFilmsIn(const std::string& path) {
    std::vector<FilmRef> found;
    auto text = readWholeFile(path);
    if (!text) return found;
    FilmParser parser;
    parser.parse(*text);
    for (const FilmRef& film : parser.getFilms())
        if (CustomFilms::isCustom(film)) found.push_back(film);
    return found;
}

class ConcurrentImports : public HomeWithResources {};

} // namespace

TEST_F(ConcurrentImports, TenImportsAtOnceEachLandWithAnIdOfTheirOwn) {
    constexpr int kRuns = 10;
    TempDir work;
    const std::string cube = work.file("look.cube");
    writeFile(cube, "LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n");
    std::vector<pid_t> runs;
    // All ten are started before any is reaped, so they run together and contend for the
    // catalogue. Names run from 'A'+0 to 'A'+9, "Look A" to "Look J", so each import's name is
    // distinct.
    for (int i = 0; i < kRuns; ++i) {
        const pid_t pid =
            start({HALVANE_DEVELOP_PROGRAM, "--import-lut", cube, "--name", "Look " + std::string(1, char('A' + i))});
        ASSERT_GT(pid, 0);
        runs.push_back(pid);
    }
    // Each child must be reaped and must exit normally with status 0.
    for (pid_t pid : runs) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    const std::string documents = Paths::documentsFolder();
    // Both catalogue files must hold all ten. A run that started from a catalogue older than
    // another's write would drop that film or reuse its id. The sets drop duplicates, so a size of
    // 10 holds only when every id and name is distinct. Each id must also have its lookup picture
    // on disk.
    for (const std::string& file : {documents + "/filmer.xml", documents + "/customfilms.xml"}) {
        std::vector<FilmRef> films = customFilmsIn(file);
        std::set<int> ids;
        std::set<std::string> names;
        for (const FilmRef& film : films) {
            ids.insert(film->getFilmId());
            names.insert(film->getFilmName());
            EXPECT_TRUE(fileExists(CustomFilms::lookupPicturePath(film->getFilmId()))) << film->getFilmId();
        }
        EXPECT_EQ(films.size(), size_t(kRuns)) << file;
        EXPECT_EQ(ids.size(), size_t(kRuns)) << file << ": an id given twice";
        EXPECT_EQ(names.size(), size_t(kRuns)) << file;
    }
    // And the catalogue as the program loads it.
    FilmEngine::getInstance().loadAndInitAllFilms();
    const auto& all = FilmEngine::getInstance().getAllFilms();
    EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const FilmRef& f) { return CustomFilms::isCustom(f); }), kRuns);
}

TEST_F(ConcurrentImports, ARunningProgramSeesLooksAddedAndRemovedOnTheCommandLine) {
    // Loaded first, so the in-memory catalogue is older than what the command line writes next.
    FilmEngine::getInstance().loadAndInitAllFilms();
    TempDir work;
    const std::string cube = work.file("look.cube");
    writeFile(cube, "LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n");
    int told = 0;
    int observer = 0;
    // The address of a local int is the key for removing this observer at the end. The lambda
    // counts into told by reference.
    NotificationCenter::defaultCenter().addObserver(&observer, notification::filmCatalogueHasChanged,
                                                    [&](const Notification&) { ++told; });
    auto runToTheEnd = [](const std::vector<std::string>& args) {
        int status = -1;
        const pid_t pid = start(args);
        // True only when the spawn worked, the child was reaped, and it exited normally with
        // status 0.
        return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };
    ASSERT_TRUE(runToTheEnd({HALVANE_DEVELOP_PROGRAM, "--import-lut", cube, "--name", "Night Look"}));
    // The import is on disk but not yet in this process. Here the running catalogue changes only
    // through refreshFromDisk, which returns true on a change and posts one catalogue-changed
    // notification.
    EXPECT_FALSE(CustomFilms::findCustomFilm("Night Look", nullptr));
    EXPECT_TRUE(CustomFilms::refreshFromDisk());
    FilmRef added = CustomFilms::findCustomFilm("Night Look", nullptr);
    ASSERT_TRUE(added);
    EXPECT_EQ(told, 1);
    // Nothing new: nothing said.
    EXPECT_FALSE(CustomFilms::refreshFromDisk());
    EXPECT_EQ(told, 1);

    // A removal on the command line also shows only after a refresh, which posts the second
    // notification.
    ASSERT_TRUE(runToTheEnd({HALVANE_DEVELOP_PROGRAM, "--remove-film", "Night Look"}));
    EXPECT_TRUE(CustomFilms::refreshFromDisk());
    EXPECT_FALSE(CustomFilms::findCustomFilm("Night Look", nullptr));
    EXPECT_EQ(told, 2);
    NotificationCenter::defaultCenter().removeObserver(&observer);
}
