#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "foundation/ScreenModel.h"
#include "platform/Color.h"
#include "platform/filters/CIContext.h"
#include "platform/SavedPhotosAlbum.h"
#include "platform/image/Bitmap.h"

namespace halvane {

// A font as the screens ask for it: a family installed on the system, a
// weight on the 100..900 scale (400 regular, 700 bold) and a size in points.
struct FontDescription {
    std::string family;
    int weight = 400;
    double pointSize = 0.0;

    bool operator==(const FontDescription&) const = default;
};

// Utility operations every part of the program uses. This half needs no
// screen: device classes and metrics from the screen model, size fitting,
// colours, fonts, dates, identifiers, base64, files in the documents folder,
// the camera's clean values and device-variant resource pictures.
class Util {
public:
    struct Size {
        double width = 0.0;
        double height = 0.0;
        bool operator==(const Size&) const = default;
    };
    struct IsoAndShutter {
        double iso = 0.0;
        double shutter = 0.0; // seconds
    };
    // Where a device-variant picture is looked for: base names in order and
    // the file type they share.
    struct ImageCandidates {
        std::string baseName;
        std::string type;
        std::vector<std::string> names;
    };

    // ---- screen ----
    static void setScreenModel(const ScreenModel& model);
    static ScreenModel getScreenModel();
    static double getScreenScale();
    static double getNativeScreenScale();
    static double getScreenWidth();
    static double getScreenHeight();
    // The safe inset kept in the settings (37.5 until measured).
    static double adjustForiPhoneX();
    // The largest size with the size's aspect ratio inside the box, truncated
    // to whole points; nothing (0 x 0) for an empty or non-finite size or box.
    static Size getSizeThatFitsInCGSize(Size size, Size box);

    // ---- device classes, on the larger screen side in points and the scale ----
    static bool isIPhone_4();
    static bool isIPhone_5();
    static bool isIPhone_6();
    static bool isIPhone_6_Plus_ZoomedView();
    static bool isIPhone_6_Plus();
    static bool isIPhone_X();
    static bool isIPhone_X_Max();
    static bool isIPad();
    static bool isIPadRetina();
    static bool isIPadPro();

    // ---- colours ----
    // The interface follows the dark appearance when the desktop program says so.
    static void setDarkMode(bool dark);
    static bool useDarkMode();
    static Color getAlmostBlack();
    static Color getAlmostWhite();
    // "#ffa200" -> an opaque colour; the first character is skipped.
    static Color colorFromHexString(const std::string& text);

    // ---- fonts ----
    // A font named as the screens name it, mapped to an installed family.
    static FontDescription fontWithName(const std::string& name, double pointSize);
    static FontDescription getAppFontForSize(double pointSize);
    static FontDescription getBoldAppFontForSize(double pointSize);
    static FontDescription getEditorialTitleFontForSize(double pointSize);
    static bool isPhoneUsingChinese();

    // ---- dates, in the local time zone ----
    // "'yy MM dd" with the year first, else "dd MM 'yy".
    static std::string convertDateToString(std::chrono::system_clock::time_point date, bool showYearFirst);
    // "yyyy-MM-dd".
    static std::string convertDateToSaveString(std::chrono::system_clock::time_point date);

    // ---- identity and text ----
    // A new random UUID, 36 upper-case characters with hyphens.
    static std::string createUUID();
    static std::string base64Encode(const std::string& text);
    // Nothing when the input is not valid base64 or the bytes are not UTF-8.
    static std::optional<std::string> base64Decode(const std::string& text);

    // ---- files in the documents folder ----
    static std::string createDocumentFileNameForFile(const std::string& name);
    static BitmapRef getImageFromDocumentsWithFileName(const std::string& name);
    // Writes the picture as PNG, atomically; nothing for no picture.
    static void saveImage(const BitmapRef& image, const std::string& fileName);

    // ---- saving finished pictures ----
    // The picture encoded as the settings ask for saved pictures: JPEG at the
    // chosen quality, or PNG. Nothing, with the reason, when it cannot be.
    static std::optional<std::string> encodeForSaving(const Bitmap& picture, std::string* error = nullptr);
    // Encodes the picture as above and adds it to the saved-photos album as a
    // new photograph; the completion, if any, hears how it went on the main queue.
    static void saveInPhotoAlbum(const BitmapRef& picture, SavedPhotosAlbum::Completion completion = {});
    static void createDirectory(const std::string& name);

    // ---- camera values ----
    // ISO and shutter time (seconds) snapped to the nearest standard step.
    static IsoAndShutter getCleanIsoAndShutterTimesWithISO(double iso, double shutter);

    // ---- device-variant resource pictures ----
    static ImageCandidates imageCandidatesForDeviceWithName(const std::string& name);
    // The best resource picture for this screen, else the documents file of
    // that name, else nothing.
    static BitmapRef imageForDeviceWithName(const std::string& name);

    // ---- film grain ----
    // A picture of exactly width x height pixels tiled from the top-left with
    // the grain texture "grain_<iso><suffix>" at its own size (never scaled);
    // the suffix picks the texture made for the scale (_75, _50, _25).
    // Transparent when the texture is missing; that is logged, except for ISO
    // 0, the grainless "Original" look, which has no texture by design.
    static BitmapRef createGrainImageWithSize(int width, int height, int grain, double scale);
    static std::string grainSuffixForScale(double scale);
    // The plain named resource picture (no device variants), decoded once and kept.
    static BitmapRef imageNamed(const std::string& fileName);

    // ---- the shared image-filter context ----
    // Every render of the darkroom and the export goes through it; it is
    // released after each render to keep memory low between renders.
    static CIContextRef getContext();
    static void resetCIContext();
};

} // namespace halvane
