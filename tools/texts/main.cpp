// The program's display texts and their translation files.
//   halvane-texts list                 every text with where it is written
//   halvane-texts update FILE.ts...    bring translation files up to date
//   halvane-texts check FILE.ts...     exit 1 when a text lacks a finished translation
// --root DIR names the checkout (default: the one this was built from).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "TextScanner.h"
#include "TsFile.h"

#ifndef HALVANE_SOURCE_DIR
#define HALVANE_SOURCE_DIR "."
#endif

using namespace halvane::texts;

namespace {

int usage() {
    std::fprintf(stderr, "usage: halvane-texts [--root DIR] list | update FILE.ts... | check FILE.ts...\n");
    return 2;
}

std::string oneLine(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '\n' ? std::string("\\n") : std::string(1, c);
    return out;
}

} // namespace

int main(int argc, char** argv) {
    std::string root = HALVANE_SOURCE_DIR;
    int i = 1;
    if (i + 1 < argc && std::strcmp(argv[i], "--root") == 0) {
        root = argv[i + 1];
        i += 2;
    }
    if (i >= argc) return usage();
    const std::string command = argv[i++];
    const std::vector<std::string> files(argv + i, argv + argc);

    const std::vector<DisplayText> texts = scanSources(readSourceTree(root + "/src", root));
    if (command == "list") {
        for (const DisplayText& t : texts)
            std::printf("%s:%d\t%s\n", t.locations.front().file.c_str(), t.locations.front().line, oneLine(t.text).c_str());
        std::printf("%zu texts\n", texts.size());
        return 0;
    }
    if ((command != "update" && command != "check") || files.empty()) return usage();

    int status = 0;
    for (const std::string& path : files) {
        TsFile ts;
        std::string error;
        if (!readTsFile(path, ts, &error)) {
            std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
            status = 1;
            continue;
        }
        if (command == "update") {
            const TsFile merged = merge(ts, texts);
            if (!writeTsFile(path, merged, root, &error)) {
                std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
                status = 1;
                continue;
            }
            ts = merged;
        }
        const auto missing = missingTranslations(ts, texts);
        const auto markers = markerMismatches(ts, texts);
        for (const std::string& text : missing) std::printf("%s: untranslated: %s\n", path.c_str(), oneLine(text).c_str());
        for (const std::string& text : markers)
            std::printf("%s: format markers differ: %s\n", path.c_str(), oneLine(text).c_str());
        std::printf("%s: %zu texts, %zu untranslated\n", path.c_str(), texts.size(), missing.size());
        if (command == "check" && (!missing.empty() || !markers.empty())) status = 1;
    }
    return status;
}
