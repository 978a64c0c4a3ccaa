// The desktop program's entry point. Until the screens exist it starts the
// headless core as start-up does and reports where it keeps its files.
#include <cstdio>

#include "foundation/Settings.h"
#include "platform/Paths.h"

int main() {
    using namespace halvane;
    Settings& settings = Settings::getInstance();
    if (!settings.hasSetInitialValuesTheFirstTimeTheProgramIsRun()) settings.setInitialValuesTheFirstTimeTheProgramIsRun();
    settings.increaseHowManyTimesAppHasBeenStarted();

    std::printf("Halvane %s\n", Paths::version().c_str());
    std::printf("Documents folder: %s\n", Paths::documentsFolder().c_str());
    std::printf("Resources: %s\n", Paths::resourceFolder().c_str());
    std::printf("Launches: %d\n", settings.getHowManyTimesAppHasBeenStarted());
    return 0;
}
