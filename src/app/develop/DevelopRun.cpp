/*
 * Runs the command-line develop. Help, the film list and the LUT export, import and removal modes
 * return early. Otherwise it resolves the film, reads the film's lookup, its grain and the
 * textures on side threads, and loads a stored edit from a print file or a library photo's
 * sidecar. It then plans the layer records once and streams every input through
 * StreamingDevelopment to an output file or folder. A ProgressBar is fed from a layer-engine
 * notification and from the streaming callbacks, so its drawing is guarded by a mutex. Exit code 2
 * marks a bad request (unknown film, no edit, wrong LUT extension) and 1 marks a failure.
 */
#include "app/develop/DevelopRun.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <new>
#include <sys/stat.h>

#include "app/develop/DevelopLooks.h"
#include "film/FilmEngine.h"
#include "film/FilmLook.h"
#include "film/LutExport.h"
#include "foundation/DarkroomGeometry.h"
#include "foundation/Settings.h"
#include "foundation/Util.h"
#include "layers/DarkroomBokehLayer.h"
#include "layers/DarkroomCropLayer.h"
#include "layers/DarkroomDustLayer.h"
#include "layers/DarkroomFilmLayer.h"
#include "layers/DarkroomLightLeakLayer.h"
#include "layers/LayerEngine.h"
#include "layers/LayerKinds.h"
#include "platform/AtomicFile.h"
#include "foundation/NotificationNames.h"
#include "platform/NotificationCenter.h"
#include "platform/image/ImageCodec.h"
#include "platform/NumberText.h"
#include "platform/TemporaryFiles.h"
#include "platform/image/ImageMetadata.h"
#include "platform/image/JpegCodec.h"
#include "platform/image/PngCodec.h"
#include "print/DateStamp.h"
#include "print/Development.h"
#include "print/DevelopmentBudget.h"
#include "print/EditFile.h"
#include "print/StreamingDevelopment.h"

namespace halvane {

namespace fs = std::filesystem;

namespace {

// Each char is cast to unsigned char before std::tolower, because passing a negative char value is
// undefined; the string is taken by value so the caller's copy stays as it was.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// A film by id, by name, or by manufacturer and name; nothing when unknown or
// when the name fits several films.
FilmRef resolveFilm(const std::string& wanted, std::string* error) {
    const auto& films = FilmEngine::getInstance().getAllFilms();
    // An empty string is not numeric, so it goes on to name matching; "400" is looked up as id
    // 400, never as a name.
    bool numeric = !wanted.empty() && std::all_of(wanted.begin(), wanted.end(), ::isdigit);
    if (numeric) {
        if (FilmRef film = FilmEngine::getInstance().getFilmWithId(std::stoi(wanted))) return film;
        *error = "no film with id " + wanted + " (see --list-films)";
        return nullptr;
    }
    // Exact names first; else a unique film whose name starts with the words
    // given ("Tri-X" for "Tri-X 400").
    const std::string w = lower(wanted);
    // found collects case-insensitive exact matches; byPrefix collects films whose name begins
    // with the words given and then a space.
    std::vector<FilmRef> found, byPrefix;
    for (const auto& film : films) {
        // Films with id 0 are never matched by name.
        if (film->getFilmId() == 0) continue;
        std::string name = lower(film->getFilmName());
        std::string full = lower(film->getManufacturer() + " " + film->getFilmName());
        // A match is tested against the bare name and against "manufacturer name". The trailing
        // space in the prefix test means "tri" does not match "Tri-X 400", but "tri-x" does.
        if (w == name || w == full) found.push_back(film);
        else if (name.rfind(w + " ", 0) == 0 || full.rfind(w + " ", 0) == 0) byPrefix.push_back(film);
    }
    // Prefixes count only when nothing matched exactly. If films "Tri-X" and "Tri-X 400" both
    // exist, "Tri-X" resolves to the first rather than being ambiguous.
    if (found.empty()) found = byPrefix;
    // Exactly one candidate is required; none or several fill error and return null.
    if (found.size() == 1) return found[0];
    *error = found.empty() ? "no film named \"" + wanted + "\" (see --list-films)"
                           : "\"" + wanted + "\" names several films; use the id (see --list-films)";
    return nullptr;
}

// Compares device and inode, so two spellings of one file (relative and absolute paths, hard
// links) count as the same. The result is false when either path cannot be stat'ed, for example an
// output that does not exist yet.
bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// Precedence: an explicit --jpeg or --png flag, then the output file's extension, then the user's
// saved preference.
ImageFormat formatFor(const DevelopOptions& o, const std::string& outputPath) {
    if (o.format == OutputFormat::Jpeg) return ImageFormat::Jpeg;
    if (o.format == OutputFormat::Png) return ImageFormat::Png;
    // .heic and .webp work too; their quality is the JPEG one.
    if (const ImageFormat named = imageFormatForName(fs::path(outputPath).filename().string());
        named != ImageFormat::Unknown)
        return named;
    return Settings::getInstance().getUserWantsToSaveImagesWithJpeg() ? ImageFormat::Jpeg : ImageFormat::Png;
}

// The date the darkroom would stamp: the photo's creation date as the photo
// library gives it (when it was taken, else the file's time), under the
// darkroom's rule for missing and zeroed dates.
std::chrono::system_clock::time_point photoDate(const ImageMetadata* metadata, const std::string& path) {
    // Falls back to the file's modification time only when the metadata gives no date and stat
    // succeeds; DateStamp::dateToShow then applies its own rule against the current time.
    std::optional<std::chrono::system_clock::time_point> created = dateTaken(metadata);
    struct stat st {};
    if (!created && ::stat(path.c_str(), &st) == 0) created = std::chrono::system_clock::from_time_t(st.st_mtime);
    return DateStamp::dateToShow(created, std::chrono::system_clock::now());
}

// Drawn from the developing thread and the encoding thread alike.
class ProgressBar {
public:
    // When disabled, no observer is added and draw does nothing, but message still writes its line
    // to err.
    ProgressBar(bool enabled, size_t photos, std::ostream& err) : enabled_(enabled), photos_(photos), err_(err) {
        if (!enabled_) return;
        // A photograph developed whole tells of each layer.
        NotificationCenter::defaultCenter().addObserver(this, notification::LayerEngineIsProcessingLayer,
                                                        [this](const Notification& n) {
                                                            // The notification carries a "done_total" string
                                                            // such as "3_8", which gives 0.375. Any other
                                                            // payload type is ignored. If parsing fails, total
                                                            // stays 0 and the fraction becomes 1.0.
                                                            const auto* text = std::any_cast<std::string>(&n.object);
                                                            if (!text) return;
                                                            int done = 0, total = 0;
                                                            std::sscanf(text->c_str(), "%d_%d", &done, &total);
                                                            // The notification can arrive on the engine's thread
                                                            // while the streaming callbacks draw from another,
                                                            // so every change goes through mutex_.
                                                            std::lock_guard<std::mutex> lock(mutex_);
                                                            layerFraction_ = total > 0 ? double(done) / total : 1.0;
                                                            draw();
                                                        });
    }
    ~ProgressBar() {
        // Always unregisters, since the center would otherwise keep calling into a destroyed
        // object; the escape clears the bar so later output starts on a clean line.
        NotificationCenter::defaultCenter().removeObserver(this);
        if (enabled_) std::fprintf(stderr, "\r\033[K");
    }
    void startPhoto(size_t index, const std::string& name) {
        std::lock_guard<std::mutex> lock(mutex_);
        index_ = index;
        name_ = name;
        // A new photo restarts its own share of the bar from zero.
        layerFraction_ = 0.0;
        draw();
    }
    // How much of the photograph is written.
    void photoProgress(size_t index, double fraction) {
        std::lock_guard<std::mutex> lock(mutex_);
        // A report for a photo other than the current one is dropped, so a late report cannot move
        // the bar onto the wrong photo.
        if (index != index_) return;
        layerFraction_ = fraction;
        draw();
    }
    // A line of its own that the bar does not overwrite.
    void message(const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex_);
        // The bar line is erased first, the message gets its own line, and the bar is redrawn
        // below it.
        if (enabled_) std::fprintf(stderr, "\r\033[K");
        err_ << "halvane-develop: " << line << std::endl;
        draw();
    }

private:
    void draw() {
        if (!enabled_) return;
        const int width = 30;
        // The overall fraction is (index + layer fraction) / photos, with a floor of 1 against
        // zero photos. For 4 photos, index 1 and half a photo done: 1.5/4 = 0.375, and filled =
        // int(11.25 + 0.5) = 11 of 30.
        double fraction = (double(index_) + layerFraction_) / double(std::max<size_t>(1, photos_));
        int filled = int(fraction * width + 0.5);
        // "\r\033[K" returns to the start of the line and clears it. The counter shows index+1
        // capped at photos, so it never reads 5/4.
        std::fprintf(stderr, "\r\033[K[%s%s] %zu/%zu %s", std::string(filled, '#').c_str(),
                     std::string(width - filled, '.').c_str(), std::min(index_ + 1, photos_), photos_,
                     name_.c_str());
        std::fflush(stderr);
    }
    bool enabled_;
    size_t photos_;
    size_t index_ = 0;
    double layerFraction_ = 0.0;
    std::string name_;
    std::ostream& err_;
    // Guards index_, name_ and layerFraction_ and keeps bar and message writes from interleaving.
    std::mutex mutex_;
};

// Returns 2 for an unknown film or an unsupported extension, and 1 when the lookup cannot be read,
// encoded or written.
int exportLut(const DevelopOptions& o, std::ostream& err) {
    std::string error;
    FilmRef film = resolveFilm(o.exportLutFilm, &error);
    if (!film) {
        err << "halvane-develop: " << error << "\n";
        return 2;
    }
    // The lookup is built at size 64, and the same size is passed to both writers below so the
    // cube's dimensions agree.
    CIFilterRef filter = FilmLook::filterWithLUT(film->getLUTImageName(), 64);
    CIFilter::Value value = filter ? filter->valueForKey("inputCubeData") : CIFilter::Value{};
    const auto* cube = std::get_if<CIFloatData>(&value);
    // Fails when the filter is missing, the value is not float data, or the data is empty.
    if (!cube || !*cube) {
        err << "halvane-develop: the lookup of film " << film->getFilmId() << " cannot be read\n";
        return 1;
    }
    std::string ext = lower(fs::path(o.exportLutFile).extension().string());
    std::string bytes;
    if (ext == ".cube") {
        // The cube's title is "manufacturer name".
        bytes = cubeFileText(**cube, 64, film->getManufacturer() + " " + film->getFilmName());
    } else if (ext == ".png") {
        BitmapRef hald = haldClutImage(**cube, 64);
        auto png = hald ? encodePng(*hald) : std::nullopt;
        if (!png) {
            err << "halvane-develop: cannot make the Hald CLUT\n";
            return 1;
        }
        bytes = std::move(*png);
    } else {
        err << "halvane-develop: --export-lut writes .cube or .png (Hald CLUT) files\n";
        return 2;
    }
    // The file is replaced whole or left untouched, so a failed export never leaves a truncated
    // LUT.
    if (!writeFileAtomically(o.exportLutFile, bytes, &error)) {
        err << "halvane-develop: " << error << "\n";
        return 1;
    }
    return 0;
}

} // namespace

// Builds the edit from the stored print's complete records (incomplete ones are dropped), then
// appends each request in command-line order.
PrintRef planEdit(const std::vector<LayerRequest>& layers, const Print* stored, std::optional<int> filmIso) {
    PrintRef print = std::make_shared<Print>();
    std::vector<LayerInformationRef>& records = print->getLayerInformationArray();
    if (stored)
        for (const LayerInformationRef& record : stored->getLayerInformationArray())
            if (record && LayerKinds::completeRecord(*record)) records.push_back(record);
    for (const auto& request : layers) {
        LayerInformationRef record = LayerKinds::addToRecords(records, request.layerType, request.filterData);
        // A request that LayerKinds::addToRecords does not turn into a record is skipped without
        // an error.
        if (!record) continue;
        if (request.layerType == kLayerCrop) {
            // The crop rectangle is stored as fractions of the picture with a top-left origin; the
            // default 0,0,1,1 covers the whole picture.
            record->setNumber("cropProcRect.origin.x", request.cropX);
            record->setNumber("cropProcRect.origin.y", request.cropY);
            record->setNumber("cropProcRect.size.width", request.cropWidth);
            record->setNumber("cropProcRect.size.height", request.cropHeight);
            record->setNumber("angle", request.cropAngle);
        }
        // The ISO override applies only to film layers, and a negative value is clamped to 0.
        if (request.layerType == kLayerFilm && filmIso) record->setNumber("filmiso", std::max(0, *filmIso));
        // filtervalue is set for any layer kind that was given a value.
        if (request.value) record->setNumber("filtervalue", *request.value);
    }
    return print;
}

int runDevelop(const DevelopOptions& o, std::ostream& out, std::ostream& err) {
    if (o.help) {
        out << developUsage();
        return 0;
    }
    // Only a notice is printed; developing continues with whatever settings were kept.
    if (Settings::getInstance().takeResetNotice())
        err << "halvane-develop: the settings file was damaged; the settings that could not be read were reset, "
               "and the damaged file was kept beside it\n";
    // Films must be loaded before listing or resolving them.
    FilmEngine::getInstance().loadAndInitAllFilms();
    if (o.listFilms) {
        for (const auto& f : FilmEngine::getInstance().getAllFilms())
            out << f->getFilmId() << '\t' << f->getPackage() << '\t' << f->getManufacturer() << '\t'
                << f->getFilmName() << '\t' << f->getIso() << '\n';
        return 0;
    }
    // These modes exclude each other, and the first one set wins in this order.
    if (!o.exportLutFilm.empty()) return exportLut(o, err);
    if (!o.importLutFile.empty()) return importLook(o, out, err);
    if (!o.removeFilm.empty()) return removeLook(o, out, err);

    // What to do to every photograph.
    std::vector<LayerRequest> layers = o.layers;
    FilmRef chosenFilm;
    // Every film layer is given the single --film choice, with filterData rewritten to its numeric
    // id. With no film layer, --film is never resolved.
    for (auto& layer : layers) {
        if (layer.layerType != kLayerFilm) continue;
        std::string error;
        FilmRef film = resolveFilm(o.film, &error);
        if (!film) {
            err << "halvane-develop: " << error << "\n";
            return 2;
        }
        layer.filterData = std::to_string(film->getFilmId());
        chosenFilm = film;
    }
    {
        // Planning the edit and developing read the film's lookup and grain
        // and the textures' files; each takes a while and is kept once read,
        // so they are read side by side first.
        std::vector<std::thread> readers;
        // These threads only warm caches; each result is discarded. The grain is asked for at 1x1
        // with the ISO that developing will use.
        if (chosenFilm) {
            const int iso = o.filmIso.value_or(chosenFilm->getEffectiveIso());
            readers.emplace_back([iso] { Util::createGrainImageWithSize(1, 1, iso, 1.0); });
            readers.emplace_back([name = chosenFilm->getLUTImageName()] { FilmLook::filterWithLUT(name, 64); });
        }
        // Textures as the first photograph will want them: known from its
        // header when nothing crops it.
        const bool crops = !o.printFile.empty() || !o.editOf.empty() || std::any_of(layers.begin(), layers.end(), [](const auto& r) {
                               return r.layerType == kLayerCrop;
                           });
        JpegRowReader first;
        std::string ignored;
        // A file that cannot be opened only skips this preparation; the error text is ignored.
        if (!crops && !o.inputs.empty() && first.openFile(o.inputs.front(), 0, &ignored)) {
            // EXIF orientations 5 to 8 rotate by 90 degrees, so width and height swap.
            const bool turned = first.metadata() && first.metadata()->orientation >= 5;
            const int width = turned ? first.height() : first.width();
            const int height = turned ? first.width() : first.height();
            for (const auto& request : layers) {
                const LayerKind* kind = LayerKinds::find(request.layerType);
                if (!kind || !kind->resource) continue;
                const int number = leadingInt(request.filterData);
                // Texture number 0 means none is chosen here, so nothing is prepared for it.
                if (number == 0) continue;
                readers.emplace_back([name = DarkroomTextureLayer::resourceName(*kind, number), width, height] {
                    DarkroomTextureLayer::textureSourceForPicture(name, width, height);
                });
            }
        }
        // All readers are joined before the edit is planned, so developing never races the
        // warm-up.
        for (std::thread& reader : readers) reader.join();
    }
    PrintRef stored;
    std::string editFile = o.printFile;
    std::vector<std::string> inputs = o.inputs;
    // The photo whose date the stamp shows, when it is not the input itself.
    std::string datedPhoto;
    if (!o.editOf.empty()) {
        // A library photo's own edit, developed again from the original the
        // library kept; nothing of the library is changed.
        const LibraryEditFiles files = LibraryEditFiles::forPhoto(o.editOf);
        std::error_code exists;
        // Checks run in order: the photo exists and is a file, no change is pending (journal), its
        // sidecar and kept original exist, and the output is not that original.
        if (!fs::exists(o.editOf, exists)) {
            err << "halvane-develop: " << o.editOf << ": no such photo\n";
            return 1;
        }
        if (!fs::is_regular_file(o.editOf, exists)) {
            err << "halvane-develop: " << o.editOf << " is not a photo file\n";
            return 1;
        }
        if (fs::exists(files.journal, exists)) {
            err << "halvane-develop: " << o.editOf
                << " is in the middle of a change; open its album in Halvane to finish it first\n";
            return 1;
        }
        if (!fs::is_regular_file(files.sidecar, exists)) {
            err << "halvane-develop: " << o.editOf << " holds no edit of Halvane (no " << files.sidecar << ")\n";
            return 1;
        }
        if (!fs::is_regular_file(files.original, exists)) {
            err << "halvane-develop: the original of " << o.editOf << " is missing (" << files.original << ")\n";
            return 1;
        }
        // sameFile is false while the output does not exist yet, so only an existing file that is
        // the original is refused.
        if (sameFile(o.output, files.original)) {
            err << "halvane-develop: the output would overwrite the kept original " << files.original << "\n";
            return 1;
        }
        editFile = files.sidecar;
        // The input becomes the kept original, while datedPhoto keeps the library photo so the
        // stamp shows its date, not the original's.
        inputs = {files.original};
        datedPhoto = o.editOf;
    }
    if (!editFile.empty()) {
        EditFile read = EditFile::read(editFile);
        if (!read.print) {
            err << "halvane-develop: " << read.error << "\n";
            // "No edit in the file" is a request mistake (2); other read problems are failures
            // (1).
            return read.problem == EditFile::Problem::NoEdit ? 2 : 1;
        }
        stored = read.print;
    }
    // A process-wide switch, set before any photograph is developed.
    FilmLook::setGrainEnabled(!o.noGrain);

    // One input writes to the named file; several go into the named folder.
    std::error_code ec;
    // Folder mode means several inputs, or an output that is already a folder. A single input with
    // a new path writes that file.
    const bool toFolder = inputs.size() > 1 || fs::is_directory(o.output, ec);
    // A missing folder is created with its parents; a failure stops before any photo is touched.
    if (toFolder && !fs::is_directory(o.output, ec) && !fs::create_directories(o.output, ec)) {
        err << "halvane-develop: cannot make the folder " << o.output << ": " << ec.message() << "\n";
        return 1;
    }
    const bool showYearFirst = o.yearFirst || Settings::getInstance().getShowYearFirst();
    const double quality =
        o.jpegQuality.value_or(Settings::getInstance().getJpegCompressionWhenSavingImages());

    // The edit is the same for every photograph: plan its records once.
    PrintRef print = planEdit(layers, stored.get(), o.filmIso);
    // The saved edit is written before developing, so it exists even if every photo later fails.
    if (!o.savePrint.empty()) {
        std::string error;
        if (!writeFileAtomically(o.savePrint, print->getXML(), &error)) {
            err << "halvane-develop: cannot save the edit: " << error << "\n";
            return 1;
        }
    }

    // The bar is drawn only when stderr is a terminal and --quiet is absent.
    ProgressBar bar(!o.quiet && ::isatty(2), inputs.size(), err);
    int failures = 0;
    // Every refusal or failure is counted; any one makes the exit code 1 while the other photos
    // continue.
    auto fail = [&](const std::string& input, const std::string& why) {
        bar.message(input + ": " + why);
        ++failures;
    };

    // Where each photograph goes; one that would replace its input is refused now.
    std::vector<StreamingDevelopment::Photo> photos;
    for (const std::string& input : inputs) {
        // A FIFO or device would block or never end: only files are read.
        if (struct stat st {}; ::stat(input.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            fail(input, "not a regular file");
            continue;
        }
        std::string outputPath = o.output;
        if (toFolder) {
            // In folder mode the name carries no extension yet, so the suffix follows only the
            // flag or the setting: .jpg for JPEG, otherwise .png.
            std::string ext = formatFor(o, "") == ImageFormat::Jpeg ? ".jpg" : ".png";
            outputPath = (fs::path(o.output) / fs::path(input).stem()).string() + ext;
            // The check also covers the library photo given by --edit-of, whose file a folder
            // output could otherwise replace.
            if (sameFile(outputPath, input) || (!datedPhoto.empty() && sameFile(outputPath, datedPhoto))) {
                fail(input, "the output " + outputPath + " would overwrite the input; choose another folder");
                continue;
            }
        }
        // The real path is passed here, so a single output's extension (.heic, .webp) can pick its
        // format.
        photos.push_back({input, outputPath, formatFor(o, outputPath), quality});
    }

    // Half-written outputs of an earlier, killed run (never another's: a live
    // writer holds its temporary's lock).
    for (const auto& photo : photos) {
        const fs::path output(photo.output);
        // A bare file name has no parent, so its temporaries are looked for in the current folder.
        const std::string folder = output.has_parent_path() ? output.parent_path().string() : std::string(".");
        const std::string base = output.filename().string();
        removeStaleTemporaries(
            folder, [&base](std::string_view name) { return isTemporaryNameFor(name, base); }, kStaleTemporarySeconds);
    }

    StreamingDevelopment::Options streaming;
    // The command line has no window: the darkroom's default one stands in
    // for it, never the safe inset stored by the desktop program.
    streaming.window = DarkroomGeometry::defaultWindow();
    // Captured by value, so the callback does not depend on this frame's variables.
    streaming.dateText = [showYearFirst, datedPhoto](const ImageMetadata* metadata, const std::string& input) {
        return DateStamp::textForDate(photoDate(metadata, datedPhoto.empty() ? input : datedPhoto), showYearFirst);
    };
    // Each photo gets a fresh LayerEngine, so nothing carries over from one photograph to the
    // next; restoreEngine is false because the engine is thrown away afterwards.
    auto developOne = [&](const BitmapRef& photo, const std::string& input, std::string* error) -> BitmapRef {
        LayerEngine engine;
        engine.setDisplayFitBox(DarkroomGeometry::defaultWindow().displayFitBox());
        engine.addNegativeWithoutFitting(photo);
        Development::Options options;
        options.metadata = photo->metadata();
        options.restoreEngine = false;
        Development development(engine, print, options);
        BitmapRef developed = development.developNow();
        if (!developed) {
            *error = "the development made no picture";
            return nullptr;
        }
        // Stamped here rather than in the development, whose default is the
        // desktop window: the picture's size is known only now.
        if (Development::printHasDateLayer(*print)) {
            const std::string dateText =
                DateStamp::textForDate(photoDate(photo->metadata().get(), datedPhoto.empty() ? input : datedPhoto),
                                       showYearFirst);
            const DarkroomViewGeometry view = DarkroomViewGeometry::forPicture(
                developed->width(), developed->height(), DarkroomGeometry::defaultWindow());
            // If stamping yields nothing, the unstamped picture is returned; a stamped one gets
            // the original metadata back.
            if (BitmapRef stamped = DateStamp::stampDate(developed, dateText, view)) {
                stamped->setMetadata(options.metadata);
                developed = stamped;
            }
        }
        return developed;
    };
    streaming.developWhole = [&](const BitmapRef& photo, const std::string& input, std::string* error) -> BitmapRef {
        // The size budget is checked before any work, so an oversized photo fails with its reason
        // and costs no memory.
        if (std::string why = DevelopmentBudget::refusal(photo->width(), photo->height()); !why.empty()) {
            *error = why;
            return nullptr;
        }
        // Only bad_alloc is caught, turning it into this photo's failure; other exceptions
        // propagate.
        try {
            return developOne(photo, input, error);
        } catch (const std::bad_alloc&) {
            // One photograph too large for the memory left fails alone.
            *error = "not enough memory to develop this photograph";
            return nullptr;
        }
    };
    streaming.progress = [&bar](size_t index, double fraction) { bar.photoProgress(index, fraction); };

    // One photograph encodes while the next one decodes; each is reported as
    // it is written, in order.
    StreamingDevelopment development(print, streaming);
    // The first photo's bar starts before run; each later one starts from the outcome callback as
    // its predecessor is reported.
    if (!photos.empty()) bar.startPhoto(0, fs::path(photos[0].input).filename().string());
    // Output paths are listed when there are several inputs or stdout is piped, so scripts can
    // read them.
    const bool listOutputs = inputs.size() > 1 || !::isatty(1);
    // Serializes writes to out made from the outcome callback.
    std::mutex outMutex;
    development.run(photos, [&](size_t index, const StreamingDevelopment::Outcome& outcome) {
        const StreamingDevelopment::Photo& photo = photos[index];
        if (!outcome.ok) {
            fail(photo.input, outcome.error);
        } else if (listOutputs) {
            std::lock_guard<std::mutex> lock(outMutex);
            out << photo.output << "\n";
        }
        if (index + 1 < photos.size()) bar.startPhoto(index + 1, fs::path(photos[index + 1].input).filename().string());
    });
    // Refused inputs and failed developments both count, so any one of them gives exit code 1.
    return failures == 0 ? 0 : 1;
}

} // namespace halvane
