#pragma once

#include <string>

#include "platform/image/Bitmap.h"

#include <gtest/gtest.h>

namespace halvane::test {

// A fresh temporary folder, removed again at the end of the test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Points HOME, XDG_DATA_HOME and the documents folder at a temporary folder for
// the test, so nothing touches the user's own files.
class IsolatedHomeTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::string documents() const;
    TempDir home_;
};

void writeFile(const std::string& path, const std::string& bytes);

// The identity lookup picture: a grid of columns x rows tiles of n x n, tile t
// holding blue level t, red and green rising along x and y within a tile
// (levels scaled to 0..255). The film look leaves every colour as it is.
BitmapRef identityLutImage(int n = 64, int columns = 8, int rows = 8);
std::string readFile(const std::string& path);

} // namespace halvane::test
