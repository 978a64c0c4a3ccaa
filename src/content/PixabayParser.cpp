/*
 * Builds and runs stock-image service requests and turns their JSON answers into Pixabay hits.
 * parsePixabayQuery and parsePixabayEditorialWithPage build a query part and pass it to
 * parsePixabayURL. On the library queue, that method first tries the day's cache file in the
 * documents folder; otherwise it fetches through the environment's UrlFetcher, parses the body
 * with parseAnswer and writes it back atomically. The static loaders build a parser from the
 * process-wide default environment, which one mutex guards, and wrap the completion with toMain so
 * the outcome reaches the main queue. Every log line goes through log, which replaces the API key,
 * raw or encoded, with "***".
 */
#include "content/PixabayParser.h"

#include <nlohmann/json.hpp>

#include <climits>
#include <cmath>
#include <filesystem>
#include <mutex>

#include "content/ContentNetwork.h"
#include "foundation/Util.h"
#include "platform/AtomicFile.h"
#include "platform/Base64.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/TemporaryFiles.h"

namespace halvane {

namespace {

// Any body nested deeper than this is rejected by nestingWithinLimit before the JSON parser sees
// it.
constexpr int kMaxNesting = 64;

// Function-local statics are built on first use and shared by all threads; storedEnvironment is
// read or written only while this mutex is held.
std::mutex& environmentMutex() {
    static std::mutex m;
    return m;
}
std::optional<PixabayParser::Environment>& storedEnvironment() {
    static std::optional<PixabayParser::Environment> e;
    return e;
}

bool isUnreserved(unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Anything not already a clean query value is encoded; "%XX" stays as it is.
std::string safeQueryValue(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // A '%' followed by two hex digits is kept as an escape already made by encodeQueryTerm,
        // so "a%20b" stays as it is. A bare "&" becomes "%26" and "=" becomes "%3D", so neither
        // can start a key of its own.
        if (isUnreserved(c) || (c == '%' && i + 2 < text.size() && isHex(text[i + 1]) && isHex(text[i + 2]))) {
            out += char(c);
        } else {
            out += '%';
            // The high nibble comes first, then the low one: a space (0x20) becomes "%20".
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// Deeply nested input would cost memory out of all proportion to its size;
// the service's answers are three levels deep.
bool nestingWithinLimit(std::string_view body) {
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (inString) {
            // A backslash skips the next character, so an escaped quote does not end the string.
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            // Brackets inside strings are not counted as nesting.
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxNesting) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

std::string stringField(const nlohmann::json& hit, const char* key) {
    auto it = hit.find(key);
    // A missing key, or a value that is not a string, gives "" instead of throwing.
    return it != hit.end() && it->is_string() ? it->get<std::string>() : std::string();
}

int32_t sizeField(const nlohmann::json& hit, const char* key) {
    auto it = hit.find(key);
    if (it == hit.end() || !it->is_number()) return 0;
    // Integer sizes are pinned to 0..INT32_MAX: 5000000000 becomes INT32_MAX and -3 becomes 0.
    if (it->is_number_unsigned()) return int32_t(std::min<uint64_t>(it->get<uint64_t>(), INT32_MAX));
    if (it->is_number_integer()) return int32_t(std::clamp<int64_t>(it->get<int64_t>(), 0, INT32_MAX));
    // Floating sizes are truncated, so 640.7 reads as 640; NaN, infinity and values of zero or
    // less read as 0.
    const double d = it->get<double>();
    if (!std::isfinite(d) || d <= 0) return 0;
    return d >= double(INT32_MAX) ? INT32_MAX : int32_t(d);
}

std::string idField(const nlohmann::json& hit) {
    auto it = hit.find("id");
    if (it == hit.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    // A numeric id is kept in its JSON text form, so 12345 becomes "12345".
    if (it->is_number()) return it->dump();
    return {};
}

} // namespace

PixabayParser::PixabayParser() : PixabayParser(defaultEnvironment()) {}

PixabayParser::PixabayParser(Environment environment) : environment_(std::move(environment)) {
    // An empty fetcher or clock is filled in here, so every parser has both before any request.
    if (!environment_.fetcher) environment_.fetcher = ContentNetwork::fetcher();
    if (!environment_.clock) environment_.clock = [] { return std::chrono::system_clock::now(); };
}

PixabayParser::Environment PixabayParser::defaultEnvironment() {
    std::lock_guard<std::mutex> lock(environmentMutex());
    // The first call reads the configuration file and leaves fetcher and clock empty for the
    // constructor to fill in. Later calls return a copy of whatever is stored, including anything
    // set through setDefaultEnvironment.
    if (!storedEnvironment()) storedEnvironment() = Environment{ContentConfiguration::load(), nullptr, nullptr};
    return *storedEnvironment();
}

void PixabayParser::setDefaultEnvironment(Environment environment) {
    std::lock_guard<std::mutex> lock(environmentMutex());
    storedEnvironment() = std::move(environment);
}

void PixabayParser::reloadConfiguration() {
    // The file is read before the lock is taken, so other threads do not wait on disk. Only the
    // configuration is replaced; a fetcher and clock that were set stay.
    ContentConfiguration fresh = ContentConfiguration::load();
    std::lock_guard<std::mutex> lock(environmentMutex());
    if (!storedEnvironment()) storedEnvironment() = Environment{};
    storedEnvironment()->configuration = std::move(fresh);
}

std::string PixabayParser::encodeQueryTerm(const std::string& term) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Each byte is encoded on its own, so a two-byte UTF-8 letter such as "é" becomes "%C3%A9".
    for (unsigned char c : term) {
        if (isUnreserved(c)) {
            out += char(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string PixabayParser::cacheFileNameFor(const std::string& query, std::chrono::system_clock::time_point now) {
    std::string encoded = base64Encode(query);
    // The padding is dropped so that no "=" appears in the file name; isAnswerFileName adds it
    // back before decoding.
    encoded.erase(std::remove(encoded.begin(), encoded.end(), '='), encoded.end());
    return Util::convertDateToSaveString(now) + encoded + ".txt";
}

bool PixabayParser::isAnswerFileName(std::string_view name) {
    constexpr std::string_view kSuffix = ".txt";
    constexpr size_t kDateLength = 10; // yyyy-MM-dd
    // The name must be longer than date plus suffix, so a name with an empty encoded part is
    // rejected.
    if (name.size() <= kDateLength + kSuffix.size() || !name.ends_with(kSuffix)) return false;
    for (size_t i = 0; i < kDateLength; ++i) {
        const bool dash = i == 4 || i == 7;
        // Positions 4 and 7 must be dashes and all others digits, which matches the "yyyy-MM-dd"
        // prefix.
        if (dash ? name[i] != '-' : !std::isdigit(static_cast<unsigned char>(name[i]))) return false;
    }
    std::string encoded(name.substr(kDateLength, name.size() - kDateLength - kSuffix.size()));
    while (encoded.size() % 4 != 0) encoded += '=';
    const std::optional<std::string> query = base64Decode(encoded);
    // Only names whose decoded query starts like one of the two request shapes count, so
    // removeOldAnswers leaves any other .txt file in the folder alone.
    return query && (query->starts_with("editors_choice=true&page=") || query->starts_with("q="));
}

int PixabayParser::removeOldAnswers(const std::string& folder) {
    constexpr int64_t kOneDaySeconds = 24 * 3600;
    return removeStaleTemporaries(folder, isAnswerFileName, kOneDaySeconds);
}

std::string PixabayParser::requestAddressFor(const std::string& query) const {
    // The key is percent-encoded too, so its characters cannot break the address; the query part
    // is appended exactly as the callers built it.
    return environment_.configuration.pixabayBaseAddress() + "/api/?key=" +
           encodeQueryTerm(environment_.configuration.pixabayKey) +
           "&safesearch=true&image_type=photo&per_page=100&" + query;
}

std::string PixabayParser::loggedAddressFor(const std::string& query) const {
    return environment_.configuration.pixabayBaseAddress() + "/api/?key=***&safesearch=true&image_type=photo&per_page=100&" +
           query;
}

void PixabayParser::log(const std::string& text) const {
    // Whatever is logged here may echo an answer; the key is cut out of it.
    std::string line = text;
    // Both forms are cut out, because an echoed request address carries the encoded key and other
    // text may carry the raw one.
    for (const std::string& secret :
         {environment_.configuration.pixabayKey, encodeQueryTerm(environment_.configuration.pixabayKey)}) {
        if (secret.empty()) continue;
        // The search resumes just past the inserted "***", so a replacement is never matched
        // again.
        for (size_t at = line.find(secret); at != std::string::npos; at = line.find(secret, at + 3))
            line.replace(at, secret.size(), "***");
    }
    Log::message(line);
}

std::optional<std::vector<Pixabay>> PixabayParser::parseAnswer(std::string_view body, std::string* error) {
    if (!nestingWithinLimit(body)) {
        if (error) *error = "the answer is nested too deeply";
        return std::nullopt;
    }
    // At most a page's hits are kept while the answer is read: an answer of
    // millions of empty hits costs no more memory than a full page.
    using Event = nlohmann::json::parse_event_t;
    size_t kept = 0;
    bool inHits = false;
    // The parse callback sees each event with its depth, and returning false discards the element
    // just finished. Keys at depth 1 are members of the root; entries of the "hits" array finish
    // at depth 2. Once kMaxHitsPerPage entries are kept, later entries are still parsed but
    // discarded.
    auto keepPageOnly = [&](int depth, Event event, nlohmann::json& parsed) {
        // inHits is set again at every root key, so only the member named "hits" is limited.
        if (depth == 1 && event == Event::key) inHits = parsed == "hits";
        if (inHits && depth == 2 && (event == Event::object_end || event == Event::array_end || event == Event::value)) {
            if (kept >= kMaxHitsPerPage) return false;
            ++kept;
        }
        return true;
    };
    nlohmann::json root;
    try {
        root = nlohmann::json::parse(body, keepPageOnly);
    } catch (const nlohmann::json::exception& e) {
        if (error) *error = e.what();
        return std::nullopt;
    }
    std::vector<Pixabay> hits;
    // A valid JSON answer without a usable hits array gives an empty list, not a failure, so the
    // caller gets ok with no hits.
    if (!root.is_object()) return hits;
    auto found = root.find("hits");
    if (found == root.end() || !found->is_array()) return hits;
    for (const nlohmann::json& hit : *found) {
        // Entries that are not objects are skipped rather than turned into empty hits.
        if (!hit.is_object()) continue;
        Pixabay p;
        p.imageId = idField(hit);
        p.previewURL = stringField(hit, "previewURL");
        p.webformatURL = stringField(hit, "webformatURL");
        p.largeImageURL = stringField(hit, "largeImageURL");
        p.webformatWidth = sizeField(hit, "webformatWidth");
        p.webformatHeight = sizeField(hit, "webformatHeight");
        hits.push_back(std::move(p));
    }
    return hits;
}

void PixabayParser::parsePixabayEditorialWithPage(int page, CancelToken cancel, Completion done) const {
    // A page below 1 is requested as page 1.
    parsePixabayURL("editors_choice=true&page=" + std::to_string(std::max(page, 1)), std::move(cancel), std::move(done));
}

void PixabayParser::parsePixabayQuery(const std::string& term, int page, CancelToken cancel, Completion done) const {
    // safeQueryValue keeps the escapes that encodeQueryTerm already made and encodes anything else
    // that is unsafe.
    parsePixabayURL("q=" + safeQueryValue(term) + "&page=" + std::to_string(std::max(page, 1)), std::move(cancel),
                    std::move(done));
}

void PixabayParser::parsePixabayURL(const std::string& query, CancelToken cancel, Completion done) const {
    if (!isEnabled()) {
        log("The free image search is off: no stock-image host or API key is configured");
        // The completion still runs, asynchronously and at most once, so a caller hears back even
        // when nothing is requested.
        Dispatch::async(WorkQueue::Library, [cancel, done = std::move(done)] {
            if (!cancel.isCancelled()) done(false, {}, Failure::Disabled);
        });
        return;
    }
    // The path is fixed at call time from the injected clock, so reading and writing use the same
    // day's file even if the day changes before the answer comes.
    const std::string path = Paths::documentsFolder() + "/" + cacheFileNameFor(query, environment_.clock());
    // A copy: the answer may come after this parser is gone.
    const PixabayParser self = *this;
    Dispatch::async(WorkQueue::Library, [self, query, path, cancel, done = std::move(done)]() mutable {
        if (cancel.isCancelled()) return;
        std::string error;
        std::error_code ec;
        // The cache file is read only if it is a regular file no larger than kMaxAnswerBytes;
        // passing an error code means a missing file gives false instead of throwing.
        if (std::filesystem::is_regular_file(path, ec) &&
            std::filesystem::file_size(path, ec) <= size_t(kMaxAnswerBytes)) {
            if (std::optional<std::string> cached = readWholeFile(path)) {
                if (std::optional<std::vector<Pixabay>> hits = parseAnswer(*cached, &error)) {
                    // A cache hit completes without any network request.
                    done(true, std::move(*hits), Failure::None);
                    return;
                }
                // An unreadable cached file falls through to a fresh fetch, whose answer then
                // overwrites it.
                self.log("The day's cached answer is unreadable, asking again: " + error);
            }
        }
        // Only the masked address is logged; the fetcher gets the real one.
        self.log(self.loggedAddressFor(query));
        FetchRequest request;
        request.url = self.requestAddressFor(query);
        // This is the same limit that applies to the cached file.
        request.maxBytes = kMaxAnswerBytes;
        std::shared_ptr<UrlFetcher> fetcher = self.environment_.fetcher;
        fetcher->start(request, cancel, [self, path, cancel, done = std::move(done)](FetchResult result) {
            // On the fetcher's thread: parsing and the file go to the library queue.
            Dispatch::async(WorkQueue::Library, [self, path, cancel, done, result = std::move(result)] {
                // Checked again, because the cancel may have come while the fetch was running.
                if (cancel.isCancelled()) return;
                if (!result.ok) {
                    self.log("No answer from the stock-image service: " + result.error);
                    // No HTTP status at all: nothing answered.
                    done(false, {}, result.status == 0 ? Failure::Unreachable : Failure::BadAnswer);
                    return;
                }
                std::string error;
                std::optional<std::vector<Pixabay>> hits = parseAnswer(result.body, &error);
                if (!hits) {
                    self.log("The stock-image service's answer is not JSON: " + error);
                    done(false, {}, Failure::BadAnswer);
                    return;
                }
                std::string saveError;
                // A failed save is only logged and the hits are still delivered; the next request
                // simply fetches again.
                if (!writeFileAtomically(path, result.body, &saveError)) self.log("Whoops, couldn't save: " + saveError);
                done(true, std::move(*hits), Failure::None);
            });
        });
    });
}

namespace {

// Hands a request's outcome to the main queue unless it was cancelled.
PixabayParser::Completion toMain(CancelToken cancel, PixabayParser::Completion completion) {
    return [cancel, completion = std::move(completion)](bool ok, std::vector<Pixabay> hits,
                                                         PixabayParser::Failure failure) {
        // The hits are moved into the posted closure and moved once more into the completion, so
        // they are not copied on the way to the main queue.
        Dispatch::main(cancel, [completion, ok, failure, hits = std::move(hits)]() mutable {
            completion(ok, std::move(hits), failure);
        });
    };
}

} // namespace

void PixabayParser::loadEditorsChoiceInBackground(int page, Completion completion, CancelToken cancel) {
    // The temporary parser can be destroyed at once, because parsePixabayURL copies it into its
    // tasks.
    PixabayParser(defaultEnvironment()).parsePixabayEditorialWithPage(page, cancel, toMain(cancel, std::move(completion)));
}

void PixabayParser::loadQueryInBackground(const std::string& term, int page, Completion completion, CancelToken cancel) {
    PixabayParser parser(defaultEnvironment());
    Completion done = toMain(cancel, std::move(completion));
    // An empty term shows the editors' choice instead of searching for nothing.
    if (term.empty())
        parser.parsePixabayEditorialWithPage(page, cancel, std::move(done));
    else
        parser.parsePixabayQuery(encodeQueryTerm(term), page, cancel, std::move(done));
}

} // namespace halvane
