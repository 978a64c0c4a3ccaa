#pragma once

// The XML escapers and the UTF-8 checks live beside the XML reader in the
// platform layer, where the photo library shares them.
#include "platform/XmlText.h"
