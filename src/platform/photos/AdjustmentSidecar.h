#pragma once

// The sidecar format lives with the platform's files, where the command line
// reads it too.
#include "platform/AdjustmentSidecar.h"
