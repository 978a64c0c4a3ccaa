#include "platform/TextRenderer.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "platform/Log.h"

namespace halvane {

namespace {

// UTF-8 to code points; malformed bytes become U+FFFD.
std::vector<char32_t> decodeUtf8(const std::string& s) {
    std::vector<char32_t> out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        char32_t cp = n == 1 ? c : c & (0x7F >> n);
        for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(cp);
        i += n;
    }
    return out;
}

std::mutex& fontMutex() {
    static std::mutex m;
    return m;
}

} // namespace

std::string findFontFile(const std::string& family, int weight) {
    std::lock_guard<std::mutex> lock(fontMutex());
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return "";
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    std::string file;
    if (match) {
        FcChar8* path = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
            file = reinterpret_cast<const char*>(path);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    return file;
}

BitmapRef renderTextLabel(const TextLabel& label) {
    BitmapRef canvas = Bitmap::create(label.width, label.height);
    if (!canvas) return nullptr;
    std::string file = findFontFile(label.fontFamily, label.fontWeight);
    if (file.empty()) {
        Log::format("No font found for %s", label.fontFamily.c_str());
        return nullptr;
    }
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(library, file.c_str(), 0, &face) != 0) {
        Log::format("Cannot open font %s", file.c_str());
        FT_Done_FreeType(library);
        return nullptr;
    }
    // Characters the face lacks (a seven-segment face has no apostrophe) come
    // from the system's sans face, as a text system would substitute them, and
    // Chinese characters from the simplified Chinese face (opened when needed).
    const FT_F26Dot6 size = FT_F26Dot6(std::lround(std::max(1.0, label.fontSize) * 64.0));
    FT_Set_Char_Size(face, 0, size, 72, 72);
    struct Fallback {
        const char* family;
        bool tried = false;
        FT_Face face = nullptr;
    };
    Fallback fallbacks[] = {{"sans-serif"}, {"Noto Sans CJK SC"}};
    auto fallbackFace = [&](Fallback& f) {
        if (!f.tried) {
            f.tried = true;
            const std::string path = findFontFile(f.family, label.fontWeight);
            if (!path.empty() && path != file && FT_New_Face(library, path.c_str(), 0, &f.face) == 0)
                FT_Set_Char_Size(f.face, 0, size, 72, 72);
            else
                f.face = nullptr;
        }
        return f.face;
    };

    // Lay the line out in 26.6 fixed point, then place it.
    struct Glyph {
        FT_Face face;
        FT_UInt index;
        long x;
    };
    std::vector<Glyph> glyphs;
    long penX = 0;
    FT_UInt previous = 0;
    FT_Face previousFace = nullptr;
    for (char32_t cp : decodeUtf8(label.text)) {
        FT_Face use = face;
        FT_UInt index = FT_Get_Char_Index(face, cp);
        for (Fallback& f : fallbacks) {
            if (index != 0) break;
            if (FT_Face alternative = fallbackFace(f))
                if (FT_UInt alt = FT_Get_Char_Index(alternative, cp)) {
                    use = alternative;
                    index = alt;
                }
        }
        if (FT_HAS_KERNING(use) && previous && index && previousFace == use) {
            FT_Vector delta;
            FT_Get_Kerning(use, previous, index, FT_KERNING_DEFAULT, &delta);
            penX += delta.x;
        }
        if (FT_Load_Glyph(use, index, FT_LOAD_DEFAULT) != 0) continue;
        glyphs.push_back({use, index, penX});
        penX += use->glyph->advance.x;
        previous = index;
        previousFace = use;
    }
    const double lineWidth = penX / 64.0;
    const double ascender = face->size->metrics.ascender / 64.0;
    const double descender = face->size->metrics.descender / 64.0;  // negative
    double originX = 0.0;
    if (label.alignment == TextAlignment::Right) originX = label.width - lineWidth;
    if (label.alignment == TextAlignment::Center) originX = (label.width - lineWidth) / 2.0;
    const double baseline = (label.height - (ascender - descender)) / 2.0 + ascender;

    const float cr = float(std::clamp(label.color.red, 0.0, 1.0));
    const float cg = float(std::clamp(label.color.green, 0.0, 1.0));
    const float cb = float(std::clamp(label.color.blue, 0.0, 1.0));
    const float ca = float(std::clamp(label.color.alpha, 0.0, 1.0));
    for (const Glyph& g : glyphs) {
        const double x = originX + g.x / 64.0;
        FT_Vector offset{FT_Pos(std::lround((x - std::floor(x)) * 64.0)), 0};
        if (FT_Load_Glyph(g.face, g.index, FT_LOAD_DEFAULT) != 0) continue;
        FT_GlyphSlot slot = g.face->glyph;
        FT_Outline_Translate(&slot->outline, offset.x, offset.y);
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) continue;
        const FT_Bitmap& bm = slot->bitmap;
        const int left = int(std::floor(x)) + slot->bitmap_left;
        const int top = int(std::lround(baseline)) - slot->bitmap_top;
        for (unsigned row = 0; row < bm.rows; ++row) {
            int y = top + int(row);
            if (y < 0 || y >= label.height) continue;
            const unsigned char* src = bm.buffer + ptrdiff_t(row) * bm.pitch;
            for (unsigned col = 0; col < bm.width; ++col) {
                int px = left + int(col);
                if (px < 0 || px >= label.width || src[col] == 0) continue;
                float a = src[col] / 255.0f * ca;
                uint8_t* p = canvas->pixel(px, y);
                // Source-over in premultiplied space.
                float keep = 1.0f - a;
                p[0] = uint8_t(std::lround(cr * a * 255.0f + p[0] * keep));
                p[1] = uint8_t(std::lround(cg * a * 255.0f + p[1] * keep));
                p[2] = uint8_t(std::lround(cb * a * 255.0f + p[2] * keep));
                p[3] = uint8_t(std::lround(a * 255.0f + p[3] * keep));
            }
        }
    }
    for (Fallback& f : fallbacks)
        if (f.face) FT_Done_Face(f.face);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return canvas;
}

} // namespace halvane
