/*
 * Keeps the process's list of ready articles. Loading merges the shipped and saved files by id,
 * records the stored picture names they use, counts every preparation as pending and starts one
 * per article. Each ready article goes through addEditorialWithAllData, which ignores a repeated
 * id, saves the list as XML and posts a notification. When the last preparation ends, stored body
 * pictures no article uses are deleted. listMutex_ guards the list, count and names; theLock
 * serialises saves.
 */
#include "content/EditorialManager.h"
#include "foundation/NotificationNames.h"

#include <algorithm>
#include <filesystem>
#include <regex>

#include "content/ContentNetwork.h"
#include "content/EditorialParser.h"
#include "foundation/Util.h"
#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/XmlText.h"

namespace halvane {

namespace {


// Keys written back must be names an XML reader accepts; they come from a
// reader, so anything else is dropped rather than written broken.
bool isXmlName(const std::string& key) {
    if (key.empty()) return false;
    for (size_t i = 0; i < key.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(key[i]);
        const bool start = std::isalpha(c) || c == '_' || c == ':' || c >= 0x80;
        // The first character must be a letter, '_', ':' or a byte of 0x80 or above; later ones
        // may also be digits, '-' or '.'. "data-x" passes, "1x" and "a b" do not.
        if (!(start || (i > 0 && (std::isdigit(c) || c == '-' || c == '.')))) return false;
    }
    return true;
}

} // namespace

EditorialManager::EditorialManager(Options options) : options_(std::move(options)) {}

EditorialManager::~EditorialManager() { preparations_.cancel(); }

EditorialManager& EditorialManager::getInstance() {
    static std::once_flag once;
    static std::shared_ptr<EditorialManager> instance;
    // Created once and owned by a shared_ptr, which weak_from_this during loading requires.
    std::call_once(once, [] { instance = std::make_shared<EditorialManager>(Options{}); });
    return *instance;
}

std::shared_ptr<EditorialManager> EditorialManager::create(Options options) {
    return std::make_shared<EditorialManager>(std::move(options));
}

void EditorialManager::loadIncludedEditorialFromApp() {
    Util::createDirectory("editorial");
    EditorialParser shipped = EditorialParser::parseInitialAppEditorials();
    EditorialParser saved = EditorialParser::parseSavedEditorialsFromDisk();

    // Shipped articles come first; a saved one joins only when no article already in the list has
    // its id.
    std::vector<EditorialRef> merged = shipped.getAllParsedEditorials();
    for (const EditorialRef& e : saved.getAllParsedEditorials()) {
        const bool known = std::any_of(merged.begin(), merged.end(),
                                       [&e](const EditorialRef& m) { return m->getEditorialId() == e->getEditorialId(); });
        if (!known) merged.push_back(e);
    }

    std::shared_ptr<UrlFetcher> fetcher = options_.fetcher ? options_.fetcher : ContentNetwork::fetcher();
    std::shared_ptr<UrlResponseCache> cache = options_.cache ? options_.cache : ContentNetwork::cache();
    std::weak_ptr<EditorialManager> weak = weak_from_this();
    {
        std::lock_guard<std::mutex> lock(listMutex_);
        // Counted before any preparation starts, so one ending early cannot bring the count to
        // zero while others are still unstarted.
        pending_ += int(merged.size());
        for (const EditorialRef& e : merged) {
            // Non-web names are remembered so that cleanup keeps their files even for articles
            // that never become ready.
            if (!Editorial::isWebPath(e->getMainEditorialImagePath())) namesInFiles_.insert(e->getMainEditorialImagePath());
            for (const EditorialObject& o : e->getEditorialObjects())
                if (auto url = o.find("url"); url != o.end() && !Editorial::isWebPath(url->second))
                    namesInFiles_.insert(url->second);
        }
    }
    for (const EditorialRef& e : merged) {
        e->downloadOrLoadAllImages(
            fetcher, cache,
            [weak](EditorialRef ready) {
                // Through the weak pointer, a preparation ending after the store is gone does
                // nothing.
                if (auto self = weak.lock()) {
                    self->addEditorialWithAllData(ready);
                    self->preparationEnded();
                }
            },
            [weak](EditorialRef) {
                if (auto self = weak.lock()) self->preparationEnded();
            },
            preparations_);
    }
}

void EditorialManager::addEditorialWithAllData(const EditorialRef& editorial) {
    if (!editorial) return;
    {
        std::lock_guard<std::mutex> lock(listMutex_);
        for (const EditorialRef& e : editorialsWithAllData_)
            if (e->getEditorialId() == editorial->getEditorialId()) return;
        editorialsWithAllData_.push_back(editorial);
    }
    saveEditorials();
    NotificationCenter& center = options_.notificationCenter ? *options_.notificationCenter : NotificationCenter::defaultCenter();
    center.post(notification::newEditorialHasFullData);
}

void EditorialManager::preparationEnded() {
    bool allDone;
    {
        std::lock_guard<std::mutex> lock(listMutex_);
        // Decremented under the lock; cleanup runs outside it, and only for the call that reaches
        // zero.
        allDone = --pending_ == 0;
    }
    if (allDone) removeUnusedStoredPictures();
}

int EditorialManager::pendingPreparations() const {
    std::lock_guard<std::mutex> lock(listMutex_);
    return pending_;
}

// A shipped article with web pictures is prepared again at every start and
// its body pictures stored under new names; once every article is settled,
// stored body pictures that no article points at any more are removed, so
// the folder does not grow with each start.
void EditorialManager::removeUnusedStoredPictures() {
    std::set<std::string> used;
    {
        std::lock_guard<std::mutex> lock(listMutex_);
        // Kept: every name read from the files plus every main and body path of the ready
        // articles, which includes the names stored in this run.
        used = namesInFiles_;
        for (const EditorialRef& e : editorialsWithAllData_) {
            used.insert(e->getMainEditorialImagePath());
            for (const EditorialObject& o : e->getEditorialObjects())
                if (auto url = o.find("url"); url != o.end()) used.insert(url->second);
        }
    }
    // Only names shaped as id, "_e_", identifier, ".png" are candidates; the fixed
    // "_e_mainimage.png" names never match, so main pictures are never deleted here.
    static const std::regex kBodyPicture("-?[0-9]+_e_[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.png");
    namespace fs = std::filesystem;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(Paths::documentsFolder() + "/editorial", ec)) {
        const std::string file = entry.path().filename().string();
        if (!entry.is_regular_file(ec) || !std::regex_match(file, kBodyPicture)) continue;
        // Errors go to ec, so an unreadable folder or a failed removal is passed over silently.
        if (!used.count("editorial/" + file)) fs::remove(entry.path(), ec);
    }
}

std::vector<EditorialRef> EditorialManager::sortedForDisplay(std::vector<EditorialRef> editorials) {
    // Ids of 18 and above come first, highest first, and the rest follow from the lowest up; 3,
    // 20, 5, 18 becomes 20, 18, 3, 5.
    std::stable_sort(editorials.begin(), editorials.end(), [](const EditorialRef& a, const EditorialRef& b) {
        const int x = a->getEditorialId(), y = b->getEditorialId();
        const bool newX = x >= 18, newY = y >= 18;
        if (newX != newY) return newX;
        return newX ? x > y : x < y;
    });
    return editorials;
}

std::vector<EditorialRef> EditorialManager::getAllEditorialsThatContainsAllData() const {
    std::lock_guard<std::mutex> lock(listMutex_);
    return sortedForDisplay(editorialsWithAllData_);
}

std::string EditorialManager::textForEditorials(const std::vector<EditorialRef>& editorials) {
    // Attribute values are escaped, and favorized is written as "YES" or "NO", which the parser
    // reads back; body keys come out in the map's sorted order.
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<editorials version=\"1.0\" >";
    for (const EditorialRef& e : editorials) {
        text += "\n\t<editorial editorialid=\"" + std::to_string(e->getEditorialId()) + "\" category=\"" +
                std::to_string(e->getEditorialCategory()) + "\" favorized=\"" + (e->getFavorized() ? "YES" : "NO") +
                "\" maineditorialimagepath=\"" + escapeXmlAttribute(e->getMainEditorialImagePath()) + "\" title=\"" +
                escapeXmlAttribute(e->getTitle()) + "\" titlecolor=\"" + escapeXmlAttribute(e->getTitleColor()) + "\" >";
        for (const EditorialObject& o : e->getEditorialObjects()) {
            text += "\n\t\t<editorialobjects ";
            for (const auto& [key, value] : o)
                if (isXmlName(key)) text += key + "=\"" + escapeXmlAttribute(value) + "\" ";
            text += "/>";
        }
        text += "\n\t</editorial>";
    }
    text += "\n</editorials>";
    return text;
}

void EditorialManager::saveEditorials() {
    // theLock keeps whole saves from interleaving; the list is copied under listMutex_ and written
    // outside it, and a failed write is only logged.
    std::lock_guard<std::mutex> saving(theLock);
    std::vector<EditorialRef> list;
    {
        std::lock_guard<std::mutex> lock(listMutex_);
        list = editorialsWithAllData_;
    }
    std::string error;
    if (!writeFileAtomically(Paths::documentsFolder() + "/editorials.xml", textForEditorials(list), &error))
        Log::message("Whoops, couldn't save: " + error);
}

} // namespace halvane
