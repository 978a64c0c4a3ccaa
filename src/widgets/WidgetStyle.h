#pragma once

#include "foundation/Util.h"

namespace halvane { class View; }

#include <QColor>
#include <QFont>
#include <QString>

#include <string>

namespace halvane {

// The core's colours and fonts as Qt wants them, in one place.
class WidgetStyle {
public:
    // The light-mode look of the darkroom's panels: a white 1-point border,
    // corner radius 4 and a soft black shadow (opacity 0.1, radius 6).
    static void applyLightPanelLook(View& view);
    static QColor color(const Color& color);
    static QColor almostBlack() { return color(Util::getAlmostBlack()); }
    static QColor almostWhite() { return color(Util::getAlmostWhite()); }
    static QColor colorFromHexString(const std::string& text) { return color(Util::colorFromHexString(text)); }

    // Sized in points (pixel size = points; the window's scale does the rest).
    static QFont font(const FontDescription& description);
    static QFont fontWithName(const std::string& name, double pointSize)
    {
        return font(Util::fontWithName(name, pointSize));
    }
};

} // namespace halvane
