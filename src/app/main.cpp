// The desktop program's entry point. Until the screens exist it starts the
// headless core and reports where it keeps its files.
#include <cstdio>

#include "platform/Paths.h"

int main() {
    using namespace halvane;
    std::printf("Halvane %s\n", Paths::version().c_str());
    std::printf("Documents folder: %s\n", Paths::documentsFolder().c_str());
    std::printf("Resources: %s\n", Paths::resourceFolder().c_str());
    return 0;
}
