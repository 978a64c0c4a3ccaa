/*
 * Turns an icon button's picture name into the localised tooltip text for that button. A trailing
 * "_dark" is dropped first, so both variants of a picture get the same text. The name is then
 * looked up in a fixed table and, failing that, among the tool icons of the layer kinds. A name
 * found in neither gives an empty string.
 */
#include "widgets/ButtonToolTips.h"

#include "layers/LayerKinds.h"
#include "platform/Localization.h"

#include <array>
#include <string_view>

namespace halvane {

namespace {

// One row of the table: a picture name and the English text that is handed to localized() when the
// tip is asked for.
struct Tip {
    const char* image;
    const char* text; // localisable
};

// Each picture name appears once, so the order of rows does not change any result. A tools-bar
// icon missing from the table falls through to the layer kinds.
constexpr std::array kTips {
    Tip {"toolbar_back", "Back"},
    Tip {"toolbar_main_export", "Save or share"},
    Tip {"toolbar_main_film", "Films"},
    Tip {"toolbar_main_tools", "Tools"},
    Tip {"toolbar_main_light_leak", "Light leaks"},
    Tip {"toolbar_main_dust", "Dust and scratches"},
    Tip {"toolbar_main_bokeh", "Bokeh"},
    Tip {"toolbar_main_date", "Date stamp"},
    Tip {"toolbar_main_folder", "Albums"},
    Tip {"toolbar_main_settings", "Settings"},
    Tip {"toolbar_main_camera", "Camera"},
    Tip {"show_editorial", "Articles"},
    Tip {"toolbar_cancel", "Cancel"},
    Tip {"toolbar_ok", "OK"},
    Tip {"toolbar_delete_icon", "Remove this edit"},
    Tip {"toolbar_crop", "Crop and straighten"},
    Tip {"toolbar_exposure", "Exposure"},
    Tip {"toolbar_contrast", "Contrast"},
    Tip {"toolbar_saturation", "Saturation"},
    Tip {"toolbar_sharpen", "Sharpen"},
    Tip {"toolbar_vignette", "Vignette"},
    Tip {"toolbar_shaddow", "Shadows"},
    Tip {"toolbar_highlight", "Highlights"},
    Tip {"camera_zoom_circle", "Zoom"},
    Tip {"camera_no_flash", "Flash"},
    Tip {"camera_no_grid", "Grid"},
    Tip {"rotate_camera", "Switch camera"},
    Tip {"takebutton", "Take a picture"},
    Tip {"back_from_camera", "Close the camera"},
    Tip {"pixabaylogo", "Free photos"},
    Tip {"tinydelete", "Clear the search"},
    Tip {"select_back", "Back to the film groups"},
    Tip {"select_favorite", "Favorites"},
    Tip {"select_color", "Color"},
    Tip {"select_slide", "Slide"},
    Tip {"select_bw", "B&W"},
    Tip {"select_instant", "Instant"},
    Tip {"select_infrared", "Infrared"},
    Tip {"favorite_tiny_not_selected", "Favorite"},
    Tip {"film_no_film", "No film"},
    Tip {"film_0", "No film"},
    Tip {"light_leak_controls", "Adjust"},
    Tip {"dust_controls", "Adjust"},
    Tip {"bokeh_controls", "Adjust"},
};

} // namespace

QString ButtonToolTips::forImage(const std::string& imageName) {
    std::string_view name(imageName);
    // Only a name strictly longer than the suffix is trimmed, so "_dark" on its own stays as it is
    // and matches nothing. For example, "toolbar_ok_dark" becomes "toolbar_ok" and gives "OK".
    constexpr std::string_view dark = "_dark";
    if (name.size() > dark.size() && name.substr(name.size() - dark.size()) == dark)
        name.remove_suffix(dark.size());
    // The table is searched first, so a row here overrides a layer kind's displayName for the same
    // icon.
    for (const Tip& tip : kTips)
        if (name == tip.image) return QString::fromStdString(localized(tip.text));
    // A tool of the tools bar without a tip of its own: its kind's name.
    for (const LayerKind* kind : LayerKinds::tools())
        if (name == kind->toolIcon) return QString::fromStdString(localized(kind->displayName));
    // Callers such as MyButton set this empty string as the tooltip as it is.
    return {};
}

} // namespace halvane
