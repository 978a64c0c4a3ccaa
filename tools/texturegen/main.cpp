// Writes the texture resources (light leaks, dust and scratches, bokeh) and
// their picker thumbnails into a folder. Deterministic: the same bytes on
// every run and with any number of threads.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "TextureSet.h"
#include "platform/Log.h"

int main(int argc, char** argv) {
    using namespace halvane;
    texturegen::GenerateOptions options;
    std::string folder;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--threads" && i + 1 < argc) {
            options.threads = std::atoi(argv[++i]);
        } else if (arg == "--scale" && i + 1 < argc) {
            options.scale = std::atof(argv[++i]);
        } else if (arg == "--verbose" || arg == "-v") {
            options.verbose = true;
        } else if (!arg.empty() && arg[0] != '-' && folder.empty()) {
            folder = arg;
        } else {
            folder.clear();
            break;
        }
    }
    if (folder.empty() || options.scale <= 0.0 || options.threads < 0) {
        std::fprintf(stderr, "usage: %s [--threads N] [--scale S] [--verbose] OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    std::string error;
    if (!texturegen::generateTextures(folder, options, &error)) {
        Log::format("Could not write the textures: %s", error.c_str());
        return 1;
    }
    return 0;
}
