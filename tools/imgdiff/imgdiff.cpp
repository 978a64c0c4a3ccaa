// halvane-imgdiff A B: how far two pictures of the same size differ, per
// colour channel in levels of 255 (largest, mean, 99th percentile).
#include <cstdio>
#include <cstdlib>

#include "platform/image/ImageCodec.h"

using namespace halvane;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: halvane-imgdiff A B\n");
        return 2;
    }
    std::string reason;
    BitmapRef a = decodeImageFile(argv[1], &reason);
    if (!a) {
        std::fprintf(stderr, "%s: %s\n", argv[1], reason.c_str());
        return 2;
    }
    BitmapRef b = decodeImageFile(argv[2], &reason);
    if (!b) {
        std::fprintf(stderr, "%s: %s\n", argv[2], reason.c_str());
        return 2;
    }
    if (a->width() != b->width() || a->height() != b->height()) {
        std::fprintf(stderr, "sizes differ: %dx%d and %dx%d\n", a->width(), a->height(), b->width(), b->height());
        return 1;
    }
    long long histogram[256] = {};
    long long sum = 0, count = 0;
    for (size_t i = 0; i < a->byteCount(); i += 4)
        for (int c = 0; c < 3; ++c) {
            int d = std::abs(int(a->data()[i + c]) - int(b->data()[i + c]));
            ++histogram[d];
            sum += d;
            ++count;
        }
    int largest = 0, p99 = 0;
    long long seen = 0;
    for (int d = 0; d < 256; ++d) {
        if (histogram[d]) largest = d;
        seen += histogram[d];
        if (seen * 100 < count * 99) p99 = d + 1;
    }
    std::printf("largest %d  mean %.3f  p99 %d  (levels of 255)\n", largest, double(sum) / double(count), p99);
    return 0;
}
