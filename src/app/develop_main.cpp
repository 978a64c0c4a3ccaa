// halvane-develop: the command-line darkroom.
#include <iostream>

#include "app/develop/DevelopOptions.h"
#include "app/develop/DevelopRun.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto options = halvane::parseDevelopOptions(args, &error);
    if (!options) {
        std::cerr << "halvane-develop: " << error << "\nTry 'halvane-develop --help'.\n";
        return 2;
    }
    return halvane::runDevelop(*options, std::cout, std::cerr);
}
