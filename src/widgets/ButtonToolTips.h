#pragma once

#include <QString>

#include <string>

namespace halvane {

// What an icon button does, in words, for the pointer's tooltip: looked up
// by the button's picture (its dark-mode variant counts as the same), in the
// language of the texts. Empty for pictures that say it themselves.
class ButtonToolTips {
public:
    static QString forImage(const std::string& imageName);
};

} // namespace halvane
