// Every picture name the screens' code asks for is one the build renders.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// The repository root lies two levels above the test data folder; names.txt and the screen sources
// are both found from it.
const fs::path kRoot = fs::path(HALVANE_TEST_DATA_DIR) / ".." / "..";

// Returns the file's bytes; a file that cannot be opened reads as empty.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Each line of names.txt is one picture name; empty lines and lines starting with '#' are skipped.
std::set<std::string> listedNames() {
    std::set<std::string> names;
    std::istringstream lines(readFile(kRoot / "resources" / "icons" / "names.txt"));
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] != '#') names.insert(line);
    return names;
}

// Literals of these families are picture names (all lower case, '_' separated).
bool looksLikePictureName(const std::string& s) {
    // A name is a family word, optionally followed by '_' or '-' and more name characters. So
    // "film" and "film_12" qualify but "filmstrip" does not, and '%' and '@' are allowed for
    // format tokens.
    static const std::regex family(
        "^(toolbar|select|camera|crop|film|favorite|light_leak|dust|bokeh|start|exposure_sun|iso_mask|takebutton|"
        "rotate_camera|back_from_camera|tinydelete|allow_camera|pixabaylogo|Launch_ikon|Icon-App)([_\\-][A-Za-z0-9_%@.\\-]*)?$");
    return std::regex_match(s, family);
}

} // namespace

TEST(CodeImageNames, EveryPictureTheScreensAskForIsListedAndRendered) {
    const std::set<std::string> listed = listedNames();
    ASSERT_GT(listed.size(), 200u);
    // Matches a double-quoted literal with no quote, backslash or line break inside, capturing its
    // contents.
    const std::regex literal("\"([^\"\\\\\\n]*)\"");
    int checked = 0;
    // Only the screens' source folders are scanned, and a folder that does not exist is skipped.
    for (const char* folder : {"widgets", "darkroom", "shell", "content", "camera"}) {
        const fs::path dir = kRoot / "src" / folder;
        if (!fs::exists(dir)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            const std::string ext = entry.path().extension().string();
            if (ext != ".cpp" && ext != ".h") continue;
            const std::string text = readFile(entry.path());
            for (auto it = std::sregex_iterator(text.begin(), text.end(), literal); it != std::sregex_iterator(); ++it) {
                const std::string name = (*it)[1];
                // Prefixes completed at run time ("film_" + id) are checked by their families.
                if (!looksLikePictureName(name) || name.back() == '_') continue;
                ++checked;
                if (name.find('%') != std::string::npos) {
                    // A printf family: at least one listed name must fit it.
                    const std::regex fits(std::regex_replace(name, std::regex("%[0-9]*[d@]"), "[A-Za-z0-9]+"));
                    bool any = false;
                    for (const std::string& l : listed) any = any || std::regex_match(l, fits);
                    EXPECT_TRUE(any) << entry.path().filename() << " asks for the family " << name;
                } else {
                    // A plain name must be listed exactly.
                    EXPECT_TRUE(listed.count(name)) << entry.path().filename() << " asks for " << name;
                }
            }
        }
    }
    EXPECT_GT(checked, 20) << "the scan found too few picture names to be trusted";
}
