#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace halvane {

// Temporary files of our own that a killed process left behind: the
// "<name>.tmp-XXXXXX" of atomic writes, and staged pictures. A writer holds
// an exclusive lock on its temporary while it lives; a file is taken away only
// when it is a regular file of this user, older than the given age, and no
// one holds its lock.

// True for `base` followed by ".tmp-" and six characters as mkstemp makes them.
bool isTemporaryNameFor(std::string_view name, std::string_view base);
// True for any name ending in ".tmp-" and six such characters.
bool isTemporaryName(std::string_view name);

// Takes the lock that marks a temporary as in use (on a new file it never waits).
void markTemporaryInUse(int fd);

// Removes the stale temporaries in `folder` whose names `ours` accepts;
// returns how many went.
int removeStaleTemporaries(const std::string& folder, const std::function<bool(std::string_view name)>& ours,
                           int64_t minAgeSeconds);

// Young enough to be another process's write still in flight, between its
// last write and its rename.
constexpr int64_t kStaleTemporarySeconds = 60;

} // namespace halvane
