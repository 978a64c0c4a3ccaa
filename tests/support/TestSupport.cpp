/*
 * Helpers for the gtest suites. TempDir makes a folder with mkdtemp and deletes it along with its
 * contents when destroyed. IsolatedHomeTest points HOME and XDG_DATA_HOME into its TempDir for
 * each test. writeFile and readFile move whole files as raw bytes, and identityLutImage draws the
 * identity lookup picture.
 */
#include "support/TestSupport.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/Paths.h"

namespace halvane::test {

TempDir::TempDir() {
    // mkdtemp replaces the six Xs in place, so the string is passed as writable and then kept as
    // the path.
    std::string tmpl = (std::filesystem::temp_directory_path() / "halvane-test-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of a destructor.
    std::filesystem::remove_all(path_, ec);
}

void IsolatedHomeTest::SetUp() {
    ::setenv("HOME", home_.path().c_str(), 1);
    std::string data = home_.file(".local/share");
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    // Reset after the environment changes, and again in TearDown.
    Paths::setDocumentsFolder("");
}

void IsolatedHomeTest::TearDown() { Paths::setDocumentsFolder(""); }

std::string IsolatedHomeTest::documents() const { return Paths::documentsFolder(); }

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

BitmapRef identityLutImage(int n, int columns, int rows) {
    BitmapRef lut = Bitmap::create(columns * n, rows * n);
    // Maps 0..n-1 onto 0..255. With n = 64, level 32 is round(32 x 255 / 63) = 130, and 63 gives
    // 255.
    auto level = [n](int v) { return uint8_t(std::lround(v * 255.0 / (n - 1))); };
    for (int py = 0; py < lut->height(); ++py)
        for (int px = 0; px < lut->width(); ++px) {
            uint8_t* p = lut->pixel(px, py);
            p[0] = level(px % n);
            p[1] = level(py % n);
            // Blue is the tile number in row-major order. With n = 64 and 8 columns, pixel (130,
            // 70) is in tile column 2 and row 1, which is tile 10. Its red is level(2) and its
            // green level(6).
            p[2] = level((py / n) * columns + px / n);
            p[3] = 255;
        }
    return lut;
}

} // namespace halvane::test
