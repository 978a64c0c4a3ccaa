#include "platform/image/JpegDcDecoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <thread>
#include <vector>

namespace halvane {

namespace {

constexpr int kFastBits = 11;
// Zero bytes after the data, so reads never check bounds: more than one
// block can read (64 codes of up to 31 bits) past the end before the check.
constexpr size_t kPadding = 512;
// Below this much entropy-coded data one thread is as quick.
constexpr size_t kParallelBytes = 256 * 1024;
// Working buffers are kept per thread up to this size and let go beyond it.
constexpr size_t kKeptBytes = size_t(32) << 20;

template <typename Vector>
void letGoIfLarge(Vector& v) {
    if (v.capacity() * sizeof(typename Vector::value_type) > kKeptBytes) Vector().swap(v);
}

// A Huffman table as lookups: codes up to kFastBits long in one step, longer
// ones by the canonical code ranges.
struct HuffmanTable {
    std::array<uint16_t, 1 << kFastBits> fast{}; // (length << 8) | symbol; 0 = longer code
    // For AC use: (code length + value bits) << 8 | symbol, as the values
    // themselves are skipped; 0 = longer code.
    std::array<uint16_t, 1 << kFastBits> skipFast{};
    std::array<int32_t, 18> maxCode{};           // largest code of each length, -1 when none
    std::array<int32_t, 17> valueOffset{};
    std::array<uint8_t, 256> values{};
};

bool buildTable(const JHUFF_TBL* source, HuffmanTable& table) {
    if (!source) return false;
    int count = 0;
    for (int length = 1; length <= 16; ++length) count += source->bits[length];
    if (count <= 0 || count > 256) return false;
    std::copy(source->huffval, source->huffval + 256, table.values.begin());
    int code = 0;
    int index = 0;
    for (int length = 1; length <= 16; ++length) {
        const int n = source->bits[length];
        table.valueOffset[length] = index - code;
        for (int i = 0; i < n; ++i, ++index, ++code) {
            if (code >= (1 << length)) return false; // more codes than the length allows
            if (length <= kFastBits) {
                const int shift = kFastBits - length;
                const uint8_t symbol = table.values[index];
                const uint16_t entry = uint16_t((length << 8) | symbol);
                const uint16_t skip = uint16_t(((length + (symbol & 15)) << 8) | symbol);
                for (int fill = 0; fill < (1 << shift); ++fill) {
                    table.fast[(code << shift) | fill] = entry;
                    table.skipFast[(code << shift) | fill] = skip;
                }
            }
        }
        table.maxCode[length] = n ? code - 1 : -1;
        code <<= 1;
    }
    table.maxCode[17] = 0x7FFFFFFF;
    return true;
}

// Bits of the entropy-coded data with the stuffed zero bytes taken out, read
// through a 64-bit buffer that is topped up without branching before each
// code (then at least 56 bits are there: a code and its value need 31).
class BitReader {
public:
    BitReader(const uint8_t* data, uint64_t endBit) : data_(data), next_(data), endBit_(endBit) {}

    uint32_t take(int n) { // n = 1..16, after refill()
        const uint32_t v = uint32_t(buffer_ >> (64 - n));
        consume(n);
        return v;
    }
    bool overrun() const { return position() > endBit_; }
    uint64_t position() const { return uint64_t(next_ - data_) * 8 - uint64_t(count_); }
    void seekBit(uint64_t bit) {
        next_ = data_ + bit / 8;
        buffer_ = 0;
        count_ = 0;
        refill();
        consume(int(bit & 7));
    }
    void seekByte(uint64_t byte) { seekBit(byte * 8); }

    // The next symbol, or -1 for a code the table does not have.
    int decode(const HuffmanTable& table) {
        refill();
        const uint16_t entry = table.fast[buffer_ >> (64 - kFastBits)];
        if (entry) {
            consume(entry >> 8);
            return entry & 0xFF;
        }
        return decodeLong(table);
    }

    // The next AC symbol with its value bits already skipped; -1 for a code
    // the table does not have.
    int skipSymbol(const HuffmanTable& table) {
        refill();
        const uint16_t entry = table.skipFast[buffer_ >> (64 - kFastBits)];
        if (entry) {
            consume(entry >> 8);
            return entry & 0xFF;
        }
        const int symbol = decodeLong(table);
        if (symbol >= 0) consume(symbol & 15);
        return symbol;
    }

private:
    void refill() {
        uint64_t word;
        std::memcpy(&word, next_, 8);
        buffer_ |= __builtin_bswap64(word) >> count_;
        next_ += (63 - count_) >> 3;
        count_ |= 56;
    }
    void consume(int n) {
        buffer_ <<= n;
        count_ -= n;
    }
    int decodeLong(const HuffmanTable& table) {
        const uint32_t bits = uint32_t(buffer_ >> 48);
        for (int length = kFastBits + 1; length <= 16; ++length) {
            const int32_t code = int32_t(bits >> (16 - length));
            if (code <= table.maxCode[length]) {
                consume(length);
                const int index = code + table.valueOffset[length];
                return index >= 0 && index < 256 ? table.values[index] : -1;
            }
        }
        return -1;
    }

    const uint8_t* data_;
    const uint8_t* next_;
    uint64_t endBit_;
    uint64_t buffer_ = 0;
    int count_ = 0;
};

struct ScanComponent {
    int h = 1, v = 1;            // sampling factors
    int dcTable = 0, acTable = 0; // indexes into the tables below
    int quant = 1;               // DC quantisation step
    int blocksWide = 0, blocksHigh = 0;
    std::vector<uint8_t> plane; // one sample a block
};

struct Scan {
    std::vector<ScanComponent> components;
    std::vector<HuffmanTable> tables;
    int mcusWide = 0, mcusHigh = 0;
    bool interleaved = false;
};

inline int extend(uint32_t value, int size) {
    return value < (1u << (size - 1)) ? int(value) - (1 << size) + 1 : int(value);
}

// Predictions add up differences; on damaged data, or while the second thread
// is still out of step, they may run off, so they wrap instead of overflowing.
// Real values are small, and sums taken this way come out right.
inline int wrappingAdd(int a, int b) { return int(uint32_t(a) + uint32_t(b)); }
inline int wrappingSub(int a, int b) { return int(uint32_t(a) - uint32_t(b)); }

// The blocks of one MCU in coding order.
struct McuLayout {
    struct Block {
        int component = 0;
        const HuffmanTable* dc = nullptr;
        const HuffmanTable* ac = nullptr;
        int dx = 0, dy = 0; // block position inside the MCU
    };
    std::vector<Block> blocks;
    // A progressive file's first scan: DC codes only, each value shifted
    // right by `pointTransform` bits that a later scan would add.
    bool dcScan = false;
    int pointTransform = 0;
};

McuLayout layoutOf(const Scan& scan) {
    McuLayout layout;
    for (size_t c = 0; c < scan.components.size(); ++c) {
        const ScanComponent& comp = scan.components[c];
        const int rows = scan.interleaved ? comp.v : 1;
        const int cols = scan.interleaved ? comp.h : 1;
        for (int by = 0; by < rows; ++by)
            for (int bx = 0; bx < cols; ++bx)
                layout.blocks.push_back({int(c), &scan.tables[size_t(comp.dcTable)],
                                         &scan.tables[size_t(comp.acTable)], bx, by});
    }
    return layout;
}

// Reads one MCU, leaving each block's DC value (in quantised units) in `dc`
// and the running predictions in `prediction`; false when the data is not
// what the tables say.
inline bool decodeMcu(const McuLayout& layout, BitReader& bits, int* prediction, int* dc) {
    for (size_t b = 0; b < layout.blocks.size(); ++b) {
        const McuLayout::Block& block = layout.blocks[b];
        if (bits.overrun()) return false;
        const int size = bits.decode(*block.dc);
        if (size < 0 || size > 11) return false;
        if (size) prediction[block.component] = wrappingAdd(prediction[block.component], extend(bits.take(size), size));
        dc[b] = prediction[block.component];
        if (layout.dcScan) continue;
        for (int k = 1; k < 64;) {
            const int symbol = bits.skipSymbol(*block.ac);
            if (symbol < 0) return false;
            const int run = symbol >> 4;
            if (symbol & 15)
                k += run + 1;
            else if (run == 15)
                k += 16;
            else
                break; // end of block
        }
    }
    return true;
}

// Writes one MCU's DC values into the component planes.
void storeMcu(Scan& scan, const McuLayout& layout, int64_t mcu, const int* dc, const int* delta) {
    const int64_t mcuY = mcu / scan.mcusWide;
    const int64_t mcuX = mcu % scan.mcusWide;
    for (size_t b = 0; b < layout.blocks.size(); ++b) {
        const McuLayout::Block& block = layout.blocks[b];
        ScanComponent& comp = scan.components[size_t(block.component)];
        const int cols = scan.interleaved ? comp.h : 1;
        const int rows = scan.interleaved ? comp.v : 1;
        const int64_t x = mcuX * cols + block.dx;
        const int64_t y = mcuY * rows + block.dy;
        if (x >= comp.blocksWide || y >= comp.blocksHigh) continue; // padding blocks
        // The bits a progressive file refines later are taken as halfway.
        const int64_t coefficient =
            int64_t(wrappingAdd(dc[b], delta ? delta[block.component] : 0)) * (int64_t(1) << layout.pointTransform) +
            ((int64_t(1) << layout.pointTransform) >> 1);
        // libjpeg's 1x1 inverse DCT: (DC * q + 4) >> 3, centred on 128.
        const int64_t value = ((coefficient * comp.quant + 4) >> 3) + 128;
        comp.plane[size_t(y) * size_t(comp.blocksWide) + size_t(x)] = uint8_t(std::clamp<int64_t>(value, 0, 255));
    }
}

// Decodes MCUs [first, last) starting with zero predictions.
bool decodeMcus(Scan& scan, const McuLayout& layout, BitReader& bits, int64_t first, int64_t last) {
    std::array<int, 4> prediction{};
    std::array<int, 10> dc{};
    for (int64_t mcu = first; mcu < last; ++mcu) {
        if (!decodeMcu(layout, bits, prediction.data(), dc.data())) return false;
        storeMcu(scan, layout, mcu, dc.data(), nullptr);
        if (bits.overrun()) return false;
    }
    return true;
}

// What the second thread of an unbroken scan finds from the middle on: it
// starts at an arbitrary bit, and Huffman codes fall into step again within
// a few blocks. Every MCU it reads is kept with where it began, so the first
// thread, reading on from the start, can tell where both agree.
struct Tail {
    std::vector<uint64_t> starts;   // bit position of each MCU read
    std::vector<int> predictions;   // predictions at each MCU's start, 4 a MCU
    std::vector<int> dcs;           // the MCU's DC values, blocks a MCU
    bool reachedEnd = false;

    void clear() {
        starts.clear();
        predictions.clear();
        dcs.clear();
        reachedEnd = false;
    }
};

constexpr int kMaxTailRestarts = 4096;

void readTail(const McuLayout& layout, BitReader bits, uint64_t endBit, Tail& tail) {
    const size_t blocks = layout.blocks.size();
    std::array<int, 4> prediction{};
    std::array<int, 10> dc{};
    for (int restarts = 0; restarts < kMaxTailRestarts;) {
        const uint64_t start = bits.position();
        if (start >= endBit) {
            tail.reachedEnd = start <= endBit + 7; // only the last byte's fill bits left
            return;
        }
        const std::array<int, 4> before = prediction;
        if (!decodeMcu(layout, bits, prediction.data(), dc.data()) || bits.overrun()) {
            if (!tail.starts.empty() && start + 8 > endBit) {
                tail.reachedEnd = true; // only the last byte's fill bits were left
                return;
            }
            // Not in step yet: begin again one bit further on.
            tail.clear();
            prediction = {};
            bits.seekBit(start + 1);
            ++restarts;
            continue;
        }
        tail.starts.push_back(start);
        tail.predictions.insert(tail.predictions.end(), before.begin(), before.end());
        tail.dcs.insert(tail.dcs.end(), dc.begin(), dc.begin() + ptrdiff_t(blocks));
    }
}

// An unbroken scan read by two threads: the first from the start, the second
// from the middle; where they agree the second's MCUs are taken over, their
// DC values corrected by the predictions the first had there.
bool decodeUnbroken(Scan& scan, const McuLayout& layout, const uint8_t* data, uint64_t endBit, int64_t mcuCount) {
    const uint64_t middle = endBit / 2;
    // Kept per calling thread, so a grid of thumbnails does not map and
    // fault in fresh memory for every picture.
    static thread_local Tail kept;
    Tail& tail = kept; // the second thread must fill this thread's copy
    tail.clear();
    struct Trim {
        Tail& t;
        ~Trim() {
            letGoIfLarge(t.starts);
            letGoIfLarge(t.predictions);
            letGoIfLarge(t.dcs);
        }
    } trim{tail};
    const size_t expected = size_t(mcuCount / 2 + mcuCount / 8 + 16);
    tail.starts.reserve(expected);
    tail.predictions.reserve(expected * 4);
    tail.dcs.reserve(expected * layout.blocks.size());
    std::thread second([&] {
        BitReader bits(data, endBit);
        bits.seekBit(middle);
        readTail(layout, bits, endBit, tail);
    });
    BitReader bits(data, endBit);
    std::array<int, 4> prediction{};
    std::array<int, 10> dc{};
    int64_t mcu = 0;
    bool ok = true;
    for (; mcu < mcuCount && bits.position() < middle; ++mcu) {
        if (!decodeMcu(layout, bits, prediction.data(), dc.data()) || bits.overrun()) {
            ok = false;
            break;
        }
        storeMcu(scan, layout, mcu, dc.data(), nullptr);
    }
    second.join();
    if (!ok) return false;
    const size_t blocks = layout.blocks.size();
    for (; mcu < mcuCount; ++mcu) {
        if (tail.reachedEnd) {
            const auto found = std::lower_bound(tail.starts.begin(), tail.starts.end(), bits.position());
            if (found != tail.starts.end() && *found == bits.position()) {
                const size_t j = size_t(found - tail.starts.begin());
                if (int64_t(tail.starts.size() - j) != mcuCount - mcu) return false; // MCU count disagrees
                std::array<int, 4> delta{};
                for (size_t c = 0; c < 4; ++c)
                    delta[c] = wrappingSub(prediction[c], tail.predictions[j * 4 + c]);
                for (size_t t = j; t < tail.starts.size(); ++t, ++mcu)
                    storeMcu(scan, layout, mcu, tail.dcs.data() + t * blocks, delta.data());
                return true;
            }
        }
        if (!decodeMcu(layout, bits, prediction.data(), dc.data()) || bits.overrun()) return false;
        storeMcu(scan, layout, mcu, dc.data(), nullptr);
    }
    return bits.position() <= endBit;
}

inline uint8_t clampByte(int v) { return uint8_t(std::clamp(v, 0, 255)); }

} // namespace

BitmapRef decodeJpegDcOnly(const jpeg_decompress_struct& cinfo, const uint8_t* entropy, size_t size) {
    if (cinfo.arith_code || cinfo.data_precision != 8 || cinfo.comps_in_scan != cinfo.num_components) return nullptr;
    // A baseline scan of everything, or a progressive file's first DC scan.
    const bool dcScan = cinfo.progressive_mode;
    if (dcScan ? (cinfo.Ss != 0 || cinfo.Se != 0 || cinfo.Ah != 0 || cinfo.Al > 10)
               : (cinfo.Ss != 0 || cinfo.Se != 63 || cinfo.Ah != 0 || cinfo.Al != 0))
        return nullptr;
    const bool grey = cinfo.num_components == 1 && cinfo.jpeg_color_space == JCS_GRAYSCALE;
    const bool ycc = cinfo.num_components == 3 && cinfo.jpeg_color_space == JCS_YCbCr;
    const bool rgb = cinfo.num_components == 3 && cinfo.jpeg_color_space == JCS_RGB;
    if (!grey && !ycc && !rgb) return nullptr;
    const int width = int(cinfo.image_width);
    const int height = int(cinfo.image_height);
    if (width <= 0 || height <= 0) return nullptr;

    Scan scan;
    scan.interleaved = cinfo.comps_in_scan > 1;
    int maxH = 1, maxV = 1, blocksInMcu = 0;
    for (int i = 0; i < cinfo.comps_in_scan; ++i) {
        const jpeg_component_info* info = cinfo.cur_comp_info[i];
        if (!info || info->component_index != i) return nullptr; // scan order differs from frame order
        maxH = std::max(maxH, info->h_samp_factor);
        maxV = std::max(maxV, info->v_samp_factor);
        blocksInMcu += info->h_samp_factor * info->v_samp_factor;
    }
    if (blocksInMcu > 10) return nullptr;
    auto tableIndex = [&](const JHUFF_TBL* source) -> int {
        HuffmanTable table;
        if (!buildTable(source, table)) return -1;
        scan.tables.push_back(table);
        return int(scan.tables.size()) - 1;
    };
    for (int i = 0; i < cinfo.comps_in_scan; ++i) {
        const jpeg_component_info* info = cinfo.cur_comp_info[i];
        ScanComponent comp;
        comp.h = info->h_samp_factor;
        comp.v = info->v_samp_factor;
        if (comp.h < 1 || comp.h > 4 || comp.v < 1 || comp.v > 4) return nullptr;
        if (info->dc_tbl_no < 0 || info->dc_tbl_no >= NUM_HUFF_TBLS || info->ac_tbl_no < 0 ||
            info->ac_tbl_no >= NUM_HUFF_TBLS || info->quant_tbl_no < 0 || info->quant_tbl_no >= NUM_QUANT_TBLS)
            return nullptr;
        const JQUANT_TBL* quant = cinfo.quant_tbl_ptrs[info->quant_tbl_no];
        if (!quant) return nullptr;
        comp.quant = quant->quantval[0];
        comp.dcTable = tableIndex(cinfo.dc_huff_tbl_ptrs[info->dc_tbl_no]);
        comp.acTable = dcScan ? comp.dcTable : tableIndex(cinfo.ac_huff_tbl_ptrs[info->ac_tbl_no]);
        if (comp.dcTable < 0 || comp.acTable < 0) return nullptr;
        // The component's own size in blocks, as libjpeg counts them.
        const int64_t compWidth = (int64_t(width) * comp.h + maxH - 1) / maxH;
        const int64_t compHeight = (int64_t(height) * comp.v + maxV - 1) / maxV;
        comp.blocksWide = int((compWidth + 7) / 8);
        comp.blocksHigh = int((compHeight + 7) / 8);
        scan.components.push_back(std::move(comp));
    }
    if (scan.interleaved) {
        scan.mcusWide = (width + 8 * maxH - 1) / (8 * maxH);
        scan.mcusHigh = (height + 8 * maxV - 1) / (8 * maxV);
    } else {
        scan.mcusWide = scan.components[0].blocksWide;
        scan.mcusHigh = scan.components[0].blocksHigh;
    }
    for (auto& comp : scan.components) comp.plane.assign(size_t(comp.blocksWide) * size_t(comp.blocksHigh), 0);

    // Take out stuffed zeros and find the restart markers and the scan's end.
    static thread_local std::vector<uint8_t> cleanBuffer;
    struct Trim {
        ~Trim() { letGoIfLarge(cleanBuffer); }
    } trim;
    cleanBuffer.resize(size + kPadding);
    uint8_t* clean = cleanBuffer.data();
    std::vector<uint64_t> restarts; // byte offsets in `clean` where intervals begin
    size_t out = 0;
    bool ended = false;
    for (size_t i = 0; i < size;) {
        const void* mark = std::memchr(entropy + i, 0xFF, size - i);
        const size_t run = mark ? size_t(static_cast<const uint8_t*>(mark) - (entropy + i)) : size - i;
        std::memcpy(clean + out, entropy + i, run);
        out += run;
        i += run;
        if (i >= size || i + 1 >= size) break;
        const uint8_t next = entropy[i + 1];
        if (next == 0x00) {
            clean[out++] = 0xFF;
            i += 2;
        } else if (next == 0xFF) {
            ++i; // fill byte
        } else if (next >= 0xD0 && next <= 0xD7) {
            if (int(restarts.size() % 8) != next - 0xD0) return nullptr; // out of sequence
            restarts.push_back(out);
            i += 2;
        } else {
            ended = true; // EOI, or a marker we leave to libjpeg
            break;
        }
    }
    std::memset(clean + out, 0, kPadding);
    if (!ended) return nullptr; // truncated: libjpeg decides what that means

    const int64_t mcuCount = int64_t(scan.mcusWide) * scan.mcusHigh;
    const int64_t interval = cinfo.restart_interval;
    const int64_t intervals = interval > 0 ? (mcuCount + interval - 1) / interval : 1;
    if (int64_t(restarts.size()) != intervals - 1) return nullptr;
    const uint64_t endBit = uint64_t(out) * 8;

    McuLayout layout = layoutOf(scan);
    layout.dcScan = dcScan;
    layout.pointTransform = dcScan ? cinfo.Al : 0;
    bool ok = true;
    if (interval == 0 && out >= kParallelBytes) {
        ok = decodeUnbroken(scan, layout, clean, endBit, mcuCount);
    } else {
#pragma omp parallel for schedule(dynamic, 4) if (intervals > 8) reduction(&& : ok)
        for (int64_t n = 0; n < intervals; ++n) {
            BitReader bits(clean, endBit);
            if (n > 0) bits.seekByte(restarts[size_t(n - 1)]);
            const int64_t first = interval > 0 ? n * interval : 0;
            const int64_t last = interval > 0 ? std::min(mcuCount, first + interval) : mcuCount;
            // An interval that reads into the next one is damaged.
            const uint64_t limit = n + 1 < intervals ? restarts[size_t(n)] * 8 : endBit;
            ok = ok && decodeMcus(scan, layout, bits, first, last) && bits.position() <= limit;
        }
    }
    if (!ok) return nullptr;

    const int outW = (width + 7) / 8;
    const int outH = (height + 7) / 8;
    auto bitmap = Bitmap::createUninitialized(outW, outH);
    if (!bitmap) return nullptr;
    // Each component at the output's size; subsampled ones interpolated
    // between block centres, as libjpeg's fancy upsampling does.
    std::vector<std::vector<uint8_t>> full(scan.components.size());
    for (size_t i = 0; i < scan.components.size(); ++i) {
        const ScanComponent& c = scan.components[i];
        std::vector<uint8_t>& out = full[i];
        out.resize(size_t(outW) * size_t(outH));
        if (c.h == maxH && c.v == maxV) {
            for (int y = 0; y < outH; ++y)
                std::memcpy(out.data() + size_t(y) * outW, c.plane.data() + size_t(y) * size_t(c.blocksWide), size_t(outW));
            continue;
        }
        const auto axis = [](int n, int factor, int maxFactor, int limit, std::vector<int>& lo, std::vector<int>& w) {
            lo.resize(size_t(n));
            w.resize(size_t(n));
            for (int i = 0; i < n; ++i) {
                // Position in 1/256 of a source sample, centre on centre.
                const int pos = ((2 * i + 1) * factor * 256 / maxFactor - 256) / 2;
                const int clamped = std::clamp(pos, 0, (limit - 1) * 256);
                lo[size_t(i)] = std::min(clamped >> 8, limit - 1);
                w[size_t(i)] = lo[size_t(i)] + 1 < limit ? (clamped & 255) : 0;
            }
        };
        std::vector<int> x0, wx, y0, wy;
        axis(outW, c.h, maxH, c.blocksWide, x0, wx);
        axis(outH, c.v, maxV, c.blocksHigh, y0, wy);
        for (int y = 0; y < outH; ++y) {
            const uint8_t* r0 = c.plane.data() + size_t(y0[size_t(y)]) * size_t(c.blocksWide);
            const uint8_t* r1 = wy[size_t(y)] ? r0 + c.blocksWide : r0;
            const int fy = wy[size_t(y)];
            uint8_t* o = out.data() + size_t(y) * outW;
            for (int x = 0; x < outW; ++x) {
                const int xa = x0[size_t(x)], xb = wx[size_t(x)] ? xa + 1 : xa, fx = wx[size_t(x)];
                const int top = r0[xa] * (256 - fx) + r0[xb] * fx;
                const int bottom = r1[xa] * (256 - fx) + r1[xb] * fx;
                o[x] = uint8_t((top * (256 - fy) + bottom * fy + (1 << 15)) >> 16);
            }
        }
    }
    for (int y = 0; y < outH; ++y) {
        uint8_t* p = bitmap->row(y);
        const size_t at = size_t(y) * size_t(outW);
        if (grey) {
            for (int x = 0; x < outW; ++x, p += 4) {
                p[0] = p[1] = p[2] = full[0][at + size_t(x)];
                p[3] = 255;
            }
            continue;
        }
        const uint8_t* r0 = full[0].data() + at;
        const uint8_t* r1 = full[1].data() + at;
        const uint8_t* r2 = full[2].data() + at;
        for (int x = 0; x < outW; ++x, p += 4) {
            const int a = r0[x], b = r1[x], c = r2[x];
            if (rgb) {
                p[0] = uint8_t(a), p[1] = uint8_t(b), p[2] = uint8_t(c);
            } else {
                // JFIF YCbCr to RGB in 16-bit fixed point, as libjpeg rounds it.
                const int cb = b - 128, cr = c - 128;
                p[0] = clampByte(a + ((91881 * cr + 32768) >> 16));
                p[1] = clampByte(a + ((-22554 * cb - 46802 * cr + 32768) >> 16));
                p[2] = clampByte(a + ((116130 * cb + 32768) >> 16));
            }
            p[3] = 255;
        }
    }
    return bitmap;
}

} // namespace halvane
