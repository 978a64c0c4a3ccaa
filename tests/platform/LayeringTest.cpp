// Subsystems depend downwards only: a lower one never includes a higher one.
// The whole source tree is scanned, so a new file or folder is covered at once.
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// The level of each top folder under src/, lowest first. The photo library,
// the codecs, the filters, the Qt binding and the view layer are platform
// stand-ins; the four screens form one level.
std::optional<int> levelOf(const std::string& folder) {
    static const std::vector<std::pair<std::string, int>> levels = {
        {"platform", 0}, {"foundation", 1}, {"film", 2},    {"layers", 3},  {"print", 4}, {"widgets", 5},
        {"darkroom", 6}, {"camera", 6},     {"content", 6}, {"shell", 6},   {"app", 7}};
    for (const auto& [name, level] : levels)
        if (name == folder) return level;
    return std::nullopt;
}

bool isScreen(const std::string& folder) {
    return folder == "darkroom" || folder == "camera" || folder == "content" || folder == "shell";
}

std::string topFolder(const fs::path& relative) { return relative.begin()->string(); }

struct Finding {
    std::string file;     // relative to src/
    int line = 0;
    std::string include;  // as written
    std::string why;
};

std::string describe(const std::vector<Finding>& findings) {
    std::ostringstream out;
    for (const Finding& f : findings)
        out << "\n  src/" << f.file << ":" << f.line << ": #include \"" << f.include << "\" (" << f.why << ")";
    return out.str();
}

struct Scan {
    std::vector<Finding> violations;    // a lower subsystem reaches up
    std::vector<Finding> screenCrossing; // one screen folder includes another
};

// Every quoted include of every source under `src`, judged by the top folders
// of the including file and of the included path (resolved beside the file
// first, as the compiler does, then from src/).
Scan scanSources(const fs::path& src) {
    static const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
    Scan scan;
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        if (!entry.is_regular_file()) continue;
        const std::string ext = entry.path().extension().string();
        if (ext != ".h" && ext != ".hpp" && ext != ".cpp" && ext != ".cc" && ext != ".inl") continue;
        const fs::path relative = fs::relative(entry.path(), src);
        const std::string from = topFolder(relative);
        const std::optional<int> fromLevel = levelOf(from);
        if (!fromLevel) {
            scan.violations.push_back({relative.string(), 0, "", "the folder " + from + " has no level"});
            continue;
        }
        std::ifstream in(entry.path());
        std::string text;
        int lineNumber = 0;
        std::smatch m;
        while (std::getline(in, text)) {
            ++lineNumber;
            if (!std::regex_search(text, m, include)) continue;
            const std::string written = m[1];
            fs::path target = entry.path().parent_path() / written;
            if (!fs::exists(target)) target = src / written;
            if (!fs::exists(target)) continue;  // a library header, not ours
            const fs::path targetRelative = fs::relative(fs::weakly_canonical(target), fs::weakly_canonical(src));
            if (targetRelative.empty() || topFolder(targetRelative) == "..") continue;
            const std::string to = topFolder(targetRelative);
            const std::optional<int> toLevel = levelOf(to);
            Finding finding{relative.string(), lineNumber, written, from + " includes " + to};
            if (!toLevel) {
                finding.why = "the folder " + to + " has no level";
                scan.violations.push_back(finding);
            } else if (*toLevel > *fromLevel) {
                scan.violations.push_back(finding);
            } else if (isScreen(from) && isScreen(to) && from != to) {
                scan.screenCrossing.push_back(finding);
            }
        }
    }
    return scan;
}

fs::path sourceRoot() { return fs::weakly_canonical(fs::path(HALVANE_TEST_DATA_DIR) / ".." / ".." / "src"); }

} // namespace

TEST(Layering, SubsystemsDependDownwardsOnly) {
    const fs::path src = sourceRoot();
    ASSERT_TRUE(fs::is_directory(src / "platform")) << src;
    const Scan scan = scanSources(src);
    EXPECT_TRUE(scan.violations.empty()) << "includes against the layering:" << describe(scan.violations);
    // The screens share one level; what they take from each other should go
    // through the calls and notifications the design names, so list it.
    if (!scan.screenCrossing.empty())
        std::cout << "screen folders that include each other:" << describe(scan.screenCrossing) << "\n";
}

TEST(Layering, CheckerFindsEveryUpwardIncludeAndNothingElse) {
    halvane::test::TempDir root;
    const fs::path src = fs::path(root.path()) / "src";
    struct Case {
        const char* file;
        const char* text;
        const char* expected;  // the finding's reason, or empty when allowed
    } cases[] = {
        {"platform/photos/Store.h", "#include \"print/Print.h\"\n", "platform includes print"},
        {"platform/image/Codec.cpp", "#include <vector>\n#include \"platform/Log.h\"\n", ""},
        {"platform/Log.h", "", ""},
        {"foundation/Util.cpp", "  #  include \"film/Film.h\"  // no\n", "foundation includes film"},
        {"film/Film.h", "#include \"foundation/Util.h\"\n#include <string>\n", ""},
        {"layers/Engine.cpp", "#include \"Engine.h\"\n#include \"print/Print.h\"\n", "layers includes print"},
        {"layers/Engine.h", "#include \"film/Film.h\"\n", ""},
        {"print/Print.h", "#include \"layers/Engine.h\"\n#include \"platform/photos/Store.h\"\n", ""},
        {"widgets/Button.h", "#include \"darkroom/View.h\"\n", "widgets includes darkroom"},
        {"darkroom/View.h", "#include \"widgets/Button.h\"\n#include \"camera/Cam.h\"\n", ""},
        {"camera/Cam.h", "#include \"app/Main.h\"\n", "camera includes app"},
        {"app/Main.h", "#include \"shell/Root.h\"\n", ""},
        {"shell/Root.h", "", ""},
        {"mystery/Thing.h", "", "the folder mystery has no level"},
        {"foundation/Util.h", "#include \"nowhere/Missing.h\"\n", ""},
    };
    for (const auto& c : cases) {
        fs::create_directories((src / c.file).parent_path());
        halvane::test::writeFile((src / c.file).string(), c.text);
    }
    const Scan scan = scanSources(src);
    for (const auto& c : cases) {
        std::string found;
        for (const Finding& f : scan.violations)
            if (f.file == c.file) found = f.why;
        EXPECT_EQ(found, c.expected) << c.file;
    }
    ASSERT_EQ(scan.screenCrossing.size(), 1u);
    EXPECT_EQ(scan.screenCrossing[0].file, "darkroom/View.h");
    EXPECT_EQ(scan.screenCrossing[0].line, 2);
    EXPECT_EQ(scan.screenCrossing[0].include, "camera/Cam.h");
    // The report names the file, its line and the include.
    EXPECT_NE(describe(scan.violations).find("src/foundation/Util.cpp:1: #include \"film/Film.h\""), std::string::npos)
        << describe(scan.violations);
}
