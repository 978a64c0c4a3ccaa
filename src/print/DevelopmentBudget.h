#pragma once

#include <cstdint>
#include <string>

namespace halvane {

// How much memory developing a whole picture may take. A picture up to the
// decoders' pixel limit through a stack of layers can ask for more than a
// small machine has; the development is refused with a reason up front
// instead of failing half-way or waking the out-of-memory killer.
namespace DevelopmentBudget {

// What developing a width x height picture whole takes at most: its
// buffers in and out, a texture and grain made at its size, and the
// bounded texture caches.
int64_t estimateWholeBytes(int64_t width, int64_t height);

// Half the machine's memory, unless set.
int64_t budgetBytes();
// 0 goes back to the machine's half.
void setBudgetBytes(int64_t bytes);

// Empty when a whole development of this size fits the budget; else why not.
std::string refusal(int64_t width, int64_t height);

} // namespace DevelopmentBudget

} // namespace halvane
