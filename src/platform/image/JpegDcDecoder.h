#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>

#include "platform/image/Bitmap.h"

namespace halvane {

// A 1/8-size picture made from each block's DC coefficient alone, as libjpeg's
// 1/8 decode makes it, for thumbnails. libjpeg reads every Huffman code on a
// single core and stores each block's coefficients on the way; this skips the
// AC values without storing them and reads on two cores: restart intervals
// side by side where the file has them, otherwise the second half of the scan
// from an arbitrary bit (Huffman codes fall into step again within a few
// blocks; the point where both readers agree is found by bit position).
// Subsampled chroma is interpolated between block centres, where libjpeg
// scales it with a 2 x 2 inverse DCT: within a level or two on photographs.
//
// Handles the common files only: 8-bit Huffman coding, grey, YCbCr or RGB,
// and either a baseline scan that holds every component or a progressive
// file whose first scan holds every component's DC values (their last
// refinement bits, read by a later scan, are taken as halfway: at most a
// level off). The rest of a progressive file is not read at all, so a file
// cut short after its first scan still gets a thumbnail. `cinfo` has just read the header
// (jpeg_read_header); `entropy` is the rest of the file from the first byte
// after the SOS header. Nothing when the file is of another kind or when its
// data breaks the code tables or the restart sequence: the caller then decodes
// with libjpeg, which also judges truncated files. Damage that still decodes
// (flipped bits inside the codes) gives a damaged thumbnail, as it does in
// most decoders.
BitmapRef decodeJpegDcOnly(const jpeg_decompress_struct& cinfo, const uint8_t* entropy, size_t size);

} // namespace halvane
