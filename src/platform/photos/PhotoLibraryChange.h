#pragma once

#include <string>
#include <vector>

namespace halvane {

// What changed in the library since the last notice, by local identifier.
struct PhotoLibraryChange {
    std::vector<std::string> inserted;
    std::vector<std::string> removed;
    std::vector<std::string> changed;

    bool empty() const { return inserted.empty() && removed.empty() && changed.empty(); }
};

// Registered with PhotoLibrary::registerChangeObserver; called on the main
// queue.
class PhotoLibraryChangeObserver {
public:
    virtual ~PhotoLibraryChangeObserver() = default;
    virtual void photoLibraryDidChange(const PhotoLibraryChange& change) = 0;
};

} // namespace halvane
