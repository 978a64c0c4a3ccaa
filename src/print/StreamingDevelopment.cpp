#include "print/StreamingDevelopment.h"

#include <fcntl.h>
#include <omp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/AtomicFile.h"
#include "platform/TemporaryFiles.h"
#include "platform/image/JpegCodec.h"
#include "print/BandChain.h"
#include "print/Development.h"

namespace halvane {

namespace {

// One band on its way from the decoder to the encoder, with the scratch
// pictures it is developed in.
struct Slot {
    BitmapRef a, b;
    int top = 0, count = 0;
    const uint8_t* in = nullptr;
    size_t inRowBytes = 0;
    // The source rows `in` holds: the band's, or more around it.
    int inTop = 0, inCount = 0;
    BandChain::Rows rows;
    bool developed = false;
    bool failed = false;

    void fit(int width, int rows) {
        if (a && a->width() == width && a->height() == rows) return;
        a = Bitmap::createReusable(width, rows);
        b = Bitmap::createReusable(width, rows);
    }
};

// Whether the file starts as a JPEG does.
bool isJpegFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    unsigned char head[3] = {0, 0, 0};
    const ssize_t n = ::read(fd, head, sizeof head);
    ::close(fd);
    return n == 3 && sniffImageFormat(std::string_view(reinterpret_cast<const char*>(head), 3)) == ImageFormat::Jpeg;
}

// A file written as it is encoded and put in place atomically at the end,
// as writeFileAtomically does: a temporary file beside it, fsync, rename,
// fsync of the folder; a failed or abandoned one leaves nothing behind. The
// disk is asked to start writing each part as it comes, so the last flush
// has little left to wait for.
class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile() { abandon(); }

    bool open(const std::string& path, std::string* error) {
        path_ = path;
        temporary_ = path + ".tmp-XXXXXX";
        fd_ = ::mkstemp(temporary_.data());
        if (fd_ < 0) return fail("cannot create a temporary file for", error);
        markTemporaryInUse(fd_);
        // Keep the permissions of the file being replaced; new files get 0644 less umask.
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0) {
            ::fchmod(fd_, st.st_mode & 07777);
        } else {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            ::fchmod(fd_, 0666 & ~mask);
        }
        return true;
    }
    bool write(std::string_view bytes, std::string* error) {
        while (!bytes.empty()) {
            const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return fail("cannot write", error);
            bytes.remove_prefix(size_t(n));
            written_ += size_t(n);
        }
        if (written_ - started_ >= (size_t(1) << 20)) {
            ::sync_file_range(fd_, off_t(started_), off_t(written_ - started_), SYNC_FILE_RANGE_WRITE);
            started_ = written_;
        }
        return true;
    }
    bool commit(std::string* error) {
        if (::fsync(fd_) != 0) return fail("cannot flush", error);
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) return fail("cannot close", error);
        if (::rename(temporary_.c_str(), path_.c_str()) != 0) return fail("cannot replace", error);
        temporary_.clear();
        // The rename itself must reach the disk too.
        const auto slash = path_.rfind('/');
        const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path_.substr(0, slash);
        const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd >= 0) {
            ::fsync(dfd);
            ::close(dfd);
        }
        return true;
    }
    void abandon() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        if (!temporary_.empty()) ::unlink(temporary_.c_str());
        temporary_.clear();
    }

private:
    bool fail(const char* what, std::string* error) {
        if (error) *error = std::string(what) + " " + path_ + ": " + std::strerror(errno);
        abandon();
        return false;
    }
    std::string path_, temporary_;
    int fd_ = -1;
    size_t written_ = 0, started_ = 0;
};

ImageMetadataRef usefulMetadata(const ImageMetadataRef& metadata) {
    return metadata && !metadata->empty() ? metadata : nullptr;
}

} // namespace

struct StreamingDevelopment::Work {
    size_t index = 0;
    Photo photo;
    std::unique_ptr<JpegRowReader> reader;
    // The photograph decoded whole, or developed whole when chain is null.
    BitmapRef picture;
    std::shared_ptr<const BandChain> chain;
    BandChain::Area area;
    int width = 0, height = 0;
    std::optional<BandDateStamp> stamp;
    ImageMetadataRef metadata;

    // The encoding side.
    std::unique_ptr<JpegRowWriter> writer;
    OutputFile file;
    BitmapRef collected;
    std::string error;
};

// The chain of the last photograph's size: a batch is mostly of one size, and
// a chain holds its textures (pictures of the developed size).
struct StreamingDevelopment::ChainMemo {
    int width = 0, height = 0;
    std::shared_ptr<const BandChain> chain;
};

namespace {

bool developSlot(const StreamingDevelopment::Work& work, Slot& slot, CIContext& context) {
    if (work.chain) {
        auto rows = work.chain->develop(slot.in, slot.inRowBytes, slot.inTop, slot.inCount, slot.top, slot.count,
                                        *slot.a, *slot.b, context);
        if (!rows) return false;
        slot.rows = *rows;
    } else {
        slot.rows = {slot.in, slot.inRowBytes};
    }
    // The rows are this band's own: the scratch pictures or the photograph
    // decoded for this development alone.
    if (work.stamp)
        work.stamp->stamp(const_cast<uint8_t*>(slot.rows.data), slot.rows.rowBytes, slot.top, slot.count,
                          work.width);
    slot.developed = true;
    return true;
}

} // namespace

// What is on its way from the decoder to the encoder, in order: for each
// photograph a start, its bands and an end (or an abort), or a failure.
struct StreamingDevelopment::Run {
    struct Item {
        enum Kind { Begin, Band, End, Abort, Failed } kind = Failed;
        enum State { Decoding, Decoded, Developing, Ready } state = Ready;
        std::shared_ptr<Work> work;
        Slot* slot = nullptr;
        size_t index = 0;
        std::string error;
    };

    Run(const std::vector<Photo>& photos, const std::function<void(size_t index, const Outcome&)>& finished)
        : photos(photos), finished(finished) {}

    const std::vector<Photo>& photos;
    const std::function<void(size_t index, const Outcome&)>& finished;
    int threads = 1; // for preparing

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Item> items; // items.front() is the next to encode
    std::vector<std::unique_ptr<Slot>> slots;
    std::vector<Slot*> free;
    bool decoding = false, encoding = false;
    // The decoder's place: the next photograph, the one being read and its next row.
    size_t nextPhoto = 0;
    std::shared_ptr<Work> reading;
    int nextTop = 0;

    // Nothing more to decode: every photograph started (none still being
    // prepared) and read to its end.
    bool decoderDone() const { return nextPhoto >= photos.size() && !reading && !decoding; }
};

namespace {

void decode(StreamingDevelopment::Work& work, Slot& slot, std::string* error) {
    slot.fit(work.width, slot.count);
    if (!slot.a || !slot.b) {
        *error = "out of memory for the picture";
        return;
    }
    slot.inTop = slot.top;
    slot.inCount = slot.count;
    if (work.reader) {
        slot.in = slot.a->data();
        slot.inRowBytes = slot.a->rowBytes();
        if (!work.reader->read(slot.a->data(), slot.a->rowBytes(), slot.count, error) && error->empty())
            *error = "cannot read the picture";
    } else {
        // A layer reading around the band gets the rows around it too.
        const int margin = work.chain ? work.chain->margin() : 0;
        slot.inTop = std::max(0, slot.top - margin);
        slot.inCount = std::min(work.height, slot.top + slot.count + margin) - slot.inTop;
        slot.in = work.picture->pixel(work.area.x, work.area.y + slot.inTop);
        slot.inRowBytes = work.picture->rowBytes();
    }
}

void encode(StreamingDevelopment::Run::Item& item, CIContext& context,
            const std::function<void(size_t photo, double fraction)>& progress,
            const std::function<void(size_t, const StreamingDevelopment::Outcome&)>& report) {
    using Item = StreamingDevelopment::Run::Item;
    using Outcome = StreamingDevelopment::Outcome;
    using Photo = StreamingDevelopment::Photo;
    StreamingDevelopment::Work* work = item.work.get();
    switch (item.kind) {
    case Item::Failed:
    case Item::Abort: report(item.index, Outcome{false, item.error, nullptr, false}); return;
    case Item::Begin: {
        const Photo& photo = work->photo;
        if (photo.format == ImageFormat::Jpeg && !photo.output.empty()) {
            work->writer = std::make_unique<JpegRowWriter>();
            std::string reason;
            if (!work->file.open(photo.output, &work->error)) return;
            if (!work->writer->start(work->width, work->height, photo.quality, work->metadata.get(), &reason, true))
                work->error = "cannot write " + photo.output + ": " + reason;
        } else {
            work->collected = Bitmap::createUninitialized(work->width, work->height);
            if (!work->collected) work->error = "out of memory for the picture";
            else work->collected->setMetadata(work->metadata);
        }
        return;
    }
    case Item::Band: {
        Slot& slot = *item.slot;
        if (!work->error.empty()) return;
        if (!slot.developed && !slot.failed && !developSlot(*work, slot, context)) slot.failed = true;
        if (slot.failed) {
            work->error = "the development made no picture";
            return;
        }
        std::string reason;
        if (work->writer) {
            if (!work->writer->write(slot.rows.data, slot.rows.rowBytes, slot.count, &reason))
                work->error = "cannot write " + work->photo.output + ": " + reason;
            else if (!work->file.write(work->writer->drain(), &reason))
                work->error = reason;
        } else {
            for (int j = 0; j < slot.count; ++j)
                std::memcpy(work->collected->row(slot.top + j), slot.rows.data + j * slot.rows.rowBytes,
                            work->collected->rowBytes());
        }
        if (progress)
            progress(work->index, double(slot.top + slot.count) / double(std::max(1, work->height)));
        return;
    }
    case Item::End: {
        Outcome outcome;
        outcome.byBands = bool(work->chain);
        const Photo& photo = work->photo;
        std::string error = work->error, reason;
        if (error.empty() && work->writer) {
            std::optional<std::string_view> bytes = work->writer->finish(&reason);
            if (!bytes) error = "cannot write " + photo.output + ": " + reason;
            else if (!work->file.write(*bytes, &error) || !work->file.commit(&error)) {
            }
        } else if (error.empty() && photo.output.empty()) {
            outcome.picture = work->collected;
        } else if (error.empty() &&
                   !writeImageFile(*work->collected, photo.output, photo.format, photo.quality, &reason)) {
            error = "cannot write " + photo.output + ": " + reason;
        }
        work->writer.reset();
        work->file.abandon();
        work->collected.reset();
        outcome.ok = error.empty();
        outcome.error = error;
        report(item.index, outcome);
        return;
    }
    }
}

} // namespace

StreamingDevelopment::StreamingDevelopment(PrintRef print, Options options)
    : print_(std::move(print)), options_(std::move(options)), chains_(std::make_unique<ChainMemo>()) {
    if (!print_) print_ = std::make_shared<Print>();
    byBands_ = whyNotByBands(*print_).empty();
    stamps_ = Development::printHasDateLayer(*print_) && bool(options_.dateText);
    options_.bandRows = std::max(1, options_.bandRows);
    options_.bandsInFlight = std::max(2, options_.bandsInFlight);
}

StreamingDevelopment::~StreamingDevelopment() = default;

std::string StreamingDevelopment::whyNotByBands(const Print& print) { return BandChain::whyNotByBands(print); }

std::shared_ptr<StreamingDevelopment::Work> StreamingDevelopment::prepare(size_t index, const Photo& photo,
                                                                          std::string* error) {
    auto work = std::make_shared<Work>();
    work->index = index;
    work->photo = photo;
    int photoWidth = 0, photoHeight = 0;
    // A JPEG is read band by band from its file; anything else is decoded whole.
    if (byBands_ && isJpegFile(photo.input)) {
        work->reader = std::make_unique<JpegRowReader>();
        if (!work->reader->openFile(photo.input, 0, error)) return nullptr;
        // A turned photograph is turned upright whole.
        if (work->reader->metadata() && work->reader->metadata()->orientation != 1) {
            work->reader.reset();
        } else {
            photoWidth = work->reader->width();
            photoHeight = work->reader->height();
            work->metadata = usefulMetadata(work->reader->metadata());
        }
    }
    if (!work->reader) {
        work->picture = decodeImageFile(photo.input, error);
        if (!work->picture) {
            if (error->empty()) *error = "cannot read the picture";
            return nullptr;
        }
        photoWidth = work->picture->width();
        photoHeight = work->picture->height();
        work->metadata = usefulMetadata(work->picture->metadata());
    }

    bool whole = !byBands_;
    if (!whole) {
        ChainMemo& memo = *chains_;
        if (!memo.chain || memo.width != photoWidth || memo.height != photoHeight) {
            memo.chain.reset();
            std::string why;
            // A batch shares whole textures; one photograph sizes them band by band.
            memo.chain = BandChain::make(*print_, photoWidth, photoHeight, options_.bandRows, &why, batch_);
            memo.width = photoWidth;
            memo.height = photoHeight;
        }
        work->chain = memo.chain;
        whole = !work->chain;
        // Rows read around each band come from the photograph decoded whole
        // (still far less than developing it whole, layer by layer).
        if (work->chain && work->chain->margin() > 0 && work->reader) {
            work->reader.reset();
            work->picture = decodeImageFile(photo.input, error);
            if (!work->picture) {
                if (error->empty()) *error = "cannot read the picture";
                return nullptr;
            }
        }
    }
    if (!whole && stamps_) {
        const std::string text = options_.dateText(work->metadata.get(), photo.input);
        const int w = work->chain->width(), h = work->chain->height();
        bool fits = true;
        work->stamp =
            BandDateStamp::make(w, h, text, DarkroomViewGeometry::forPicture(w, h, options_.window), &fits);
        if (!fits) {
            work->stamp.reset();
            whole = true;
        }
    }
    if (whole) {
        work->chain.reset();
        if (!work->picture) {
            work->reader.reset();
            work->picture = decodeImageFile(photo.input, error);
            if (!work->picture) {
                if (error->empty()) *error = "cannot read the picture";
                return nullptr;
            }
        }
        if (!options_.developWhole) {
            *error = "the development made no picture";
            return nullptr;
        }
        BitmapRef photograph = std::move(work->picture);
        work->picture = options_.developWhole(photograph, photo.input, error);
        if (!work->picture) {
            if (error->empty()) *error = "the development made no picture";
            return nullptr;
        }
        work->metadata = work->picture->metadata();
        work->area = {0, 0, work->picture->width(), work->picture->height()};
    } else {
        work->area = work->chain->source();
        if (work->reader &&
            !work->reader->start(work->area.x, work->area.y, work->area.width, work->area.height, error))
            return nullptr;
    }
    work->width = work->area.width;
    work->height = work->area.height;
    return work;
}

void StreamingDevelopment::work(Run& run) {
    using Item = Run::Item;
    auto context = CIContext::context();
    auto report = [&](size_t index, const Outcome& outcome) {
        try {
            if (run.finished) run.finished(index, outcome);
        } catch (...) {
        }
    };
    std::unique_lock<std::mutex> lock(run.mutex);
    for (;;) {
        // 1. Encode the next item once it is ready: the file is what the user waits for.
        if (!run.encoding && !run.items.empty() && run.items.front().state == Item::Ready) {
            run.encoding = true;
            Item& item = run.items.front();
            item.state = Item::Developing;
            lock.unlock();
            try {
                encode(item, *context, options_.progress, report);
            } catch (const std::exception& e) {
                if (item.work) item.work->error = std::string("out of memory: ") + e.what();
            }
            lock.lock();
            if (run.items.front().slot) run.free.push_back(run.items.front().slot);
            run.items.pop_front();
            run.encoding = false;
            run.changed.notify_all();
            continue;
        }
        // 2. Decode: the next photograph's start, or the next band when a slot is free.
        if (!run.decoding && !run.decoderDone() && (!run.reading || run.nextTop >= run.reading->height || !run.free.empty())) {
            run.decoding = true;
            if (!run.reading) {
                const size_t index = run.nextPhoto++;
                lock.unlock();
                // Preparing (textures, a whole development) may use every core.
                omp_set_num_threads(run.threads);
                std::string error;
                std::shared_ptr<Work> work;
                try {
                    work = prepare(index, run.photos[index], &error);
                } catch (const std::exception& e) {
                    error = std::string("out of memory: ") + e.what();
                }
                omp_set_num_threads(1);
                lock.lock();
                if (work) {
                    run.items.push_back(Item{Item::Begin, Item::Ready, work, nullptr, index, {}});
                    run.reading = work;
                    run.nextTop = 0;
                } else {
                    run.items.push_back(Item{Item::Failed, Item::Ready, nullptr, nullptr, index, error});
                }
            } else if (run.nextTop >= run.reading->height) {
                run.items.push_back(Item{Item::End, Item::Ready, run.reading, nullptr, run.reading->index, {}});
                run.reading.reset();
            } else {
                std::shared_ptr<Work> work = run.reading;
                Slot* slot = run.free.back();
                run.free.pop_back();
                const int bandRows = work->chain ? work->chain->bandRows() : options_.bandRows;
                slot->top = run.nextTop;
                slot->count = std::min(bandRows, work->height - run.nextTop);
                slot->developed = false;
                slot->failed = false;
                run.nextTop += slot->count;
                run.items.push_back(Item{Item::Band, Item::Decoding, work, slot, work->index, {}});
                Item* item = &run.items.back();
                lock.unlock();
                std::string error;
                try {
                    decode(*work, *slot, &error);
                    if (error.empty() && options_.split == Split::WithDecode && !developSlot(*work, *slot, *context))
                        slot->failed = true;
                } catch (const std::exception& e) {
                    error = std::string("out of memory: ") + e.what();
                }
                lock.lock();
                // The deque only grows at the back while the decoder is busy,
                // and the encoder cannot reach an item still decoding: the
                // reference holds.
                if (!error.empty()) {
                    // The rest of this photograph is not read.
                    run.free.push_back(slot);
                    item->slot = nullptr;
                    item->kind = Item::Abort;
                    item->error = error;
                    item->state = Item::Ready;
                    run.reading.reset();
                } else {
                    // Left for whichever thread is free, or for the encoder.
                    const bool waits = options_.split == Split::Shared && work->chain && !slot->developed && !slot->failed;
                    item->state = waits ? Item::Decoded : Item::Ready;
                }
            }
            run.decoding = false;
            run.changed.notify_all();
            continue;
        }
        // 3. Develop the oldest band waiting for it.
        if (options_.split == Split::Shared) {
            Item* waiting = nullptr;
            for (Item& item : run.items)
                if (item.state == Item::Decoded) {
                    waiting = &item;
                    break;
                }
            if (waiting) {
                waiting->state = Item::Developing;
                Slot* slot = waiting->slot;
                std::shared_ptr<Work> work = waiting->work;
                lock.unlock();
                try {
                    if (!developSlot(*work, *slot, *context)) slot->failed = true;
                } catch (const std::exception&) {
                    slot->failed = true;
                }
                lock.lock();
                // Items before this one may have gone, never this one: it was not ready.
                waiting->state = Item::Ready;
                run.changed.notify_all();
                continue;
            }
        }
        if (run.decoderDone() && run.items.empty() && !run.encoding) {
            run.changed.notify_all();
            return;
        }
        run.changed.wait(lock);
    }
}

void StreamingDevelopment::run(const std::vector<Photo>& photos,
                               const std::function<void(size_t index, const Outcome&)>& finished) {
    Run run(photos, finished);
    run.threads = omp_get_max_threads();
    batch_ = photos.size() > 1;
    for (int i = 0; i < options_.bandsInFlight; ++i) {
        run.slots.push_back(std::make_unique<Slot>());
        run.free.push_back(run.slots.back().get());
    }
    struct RestoreThreads {
        int threads;
        ~RestoreThreads() { omp_set_num_threads(threads); }
    } restore{run.threads};
    // Each thread keeps to one core: the other one is busy too.
    std::thread helper([this, &run] {
        omp_set_num_threads(1);
        work(run);
    });
    omp_set_num_threads(1);
    work(run);
    helper.join();
}

} // namespace halvane
