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
    // While the texts are Chinese, characters the face lacks come from the
    // simplified Chinese face rather than whatever the system would pick.
    static QFont font(const FontDescription& description);
    static constexpr const char* chineseFamily = "Noto Sans CJK SC";
    // Gives the application's default font (message boxes, dialogs, labels
    // without a font of their own) the simplified Chinese face as fallback
    // when the texts are Chinese. Call once the language is chosen.
    static void installLanguageFonts();
    static QFont fontWithName(const std::string& name, double pointSize)
    {
        return font(Util::fontWithName(name, pointSize));
    }
};

} // namespace halvane
