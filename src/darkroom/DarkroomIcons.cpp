/*
 * Loads every picture the darkroom's bars need, each by name through WidgetImages::imageNamed. The
 * loading runs on the library work queue at prefetch priority, and the returned images are
 * discarded. Only the decoding is wanted, ahead of the first darkroom. The callback is optional,
 * and it runs on the worker after the last name.
 */
#include "darkroom/DarkroomIcons.h"

#include <string>
#include <vector>

#include "platform/Dispatch.h"
#include "widgets/WidgetImages.h"

namespace halvane {

namespace {

// What the darkroom's bars show as soon as it opens; the strips' thumbnails
// are read later on their own.
std::vector<std::string> barPictureNames() {
    std::vector<std::string> names = {
        "toolbar_main_film", "toolbar_main_tools", "toolbar_main_light_leak", "toolbar_main_dust",
        "toolbar_main_bokeh", "toolbar_main_date", "toolbar_main_export", "toolbar_back",
        "toolbar_cancel", "toolbar_ok", "toolbar_crop", "toolbar_exposure",
        "toolbar_contrast", "toolbar_saturation", "toolbar_sharpen", "toolbar_vignette",
        "toolbar_shaddow", "toolbar_highlight", "toolbar_delete_icon", "select_color",
        "select_favorite", "select_slide", "select_bw", "select_instant",
        "select_infrared", "light_leak_bg", "dust_bg", "bokeh_bg",
        "iso_mask", "favorite_tiny", "favorite_tiny_not_selected", "film_0",
        "saved", "light_leak_thumbnail_1", "dust_thumbnail_1", "bokeh_thumbnail_1",
    };
    // Adds crop_icon_1 through crop_icon_14, one per crop type except 0 ("Original"), which has no
    // picture.
    for (int i = 1; i <= 14; ++i) names.push_back("crop_icon_" + std::to_string(i));
    return names;
}

} // namespace

void warmDarkroomIcons(std::function<void()> done) {
    // done is moved into the task. When present, it runs on the worker thread, not the window's.
    Dispatch::async(WorkQueue::Library, [done = std::move(done)] {
        for (const std::string& name : barPictureNames()) WidgetImages::imageNamed(name);
        if (done) done();
    }, WorkPriority::Prefetch);
}

} // namespace halvane
