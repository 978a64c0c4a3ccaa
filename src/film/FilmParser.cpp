#include "film/FilmParser.h"

#include <optional>

#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "platform/NumberText.h"
#include "platform/Paths.h"
#include "platform/XmlReader.h"

namespace halvane {

bool FilmParser::convertNSStringToBool(const std::string* text) {
    return !(text == nullptr || text->empty() || *text == "no" || *text == "NO");
}

bool FilmParser::parse(std::string_view text) {
    XmlHandlers handlers;
    handlers.startElement = [this](const std::string& name, const XmlAttributes& a) {
        if (name != "film") return;
        currentObject_ = std::make_shared<Film>();
        auto text = [&](const char* key) -> const std::string* {
            auto it = a.find(key);
            return it == a.end() ? nullptr : &it->second;
        };
        if (auto v = text("package")) currentObject_->setPackage(*v);
        if (auto v = text("manufacturer")) currentObject_->setManufacturer(*v);
        if (auto v = text("filmid")) currentObject_->setFilmId(leadingInt(*v));
        if (auto v = text("filmname")) currentObject_->setFilmName(*v);
        if (auto v = text("iso")) currentObject_->setIso(leadingInt(*v));
        if (auto v = text("changediso")) currentObject_->setChangedIso(leadingInt(*v));
        currentObject_->setFavorite(convertNSStringToBool(text("favorite")));
    };
    handlers.endElement = [this](const std::string& name) {
        if (name == "film" && currentObject_) {
            films_.push_back(currentObject_);
            currentObject_.reset();
        }
    };
    std::string error;
    if (!parseXml(text, handlers, &error)) {
        Log::format("Error parsing document, ERROR=%s", error.c_str());
        return false;
    }
    return true;
}

std::unique_ptr<FilmParser> FilmParser::parseFilms() {
    // The user's copy first; one that reads as no films at all (emptied or
    // broken) is no catalogue, so the shipped copy stands in for it.
    auto parser = std::make_unique<FilmParser>();
    if (auto text = readWholeFile(Paths::documentsFolder() + "/filmer.xml")) {
        parser->parse(*text);
        if (!parser->getFilms().empty()) return parser;
        parser = std::make_unique<FilmParser>();
    }
    const std::string bundled = Paths::resourcePath("filmer.xml");
    if (auto text = bundled.empty() ? std::nullopt : readWholeFile(bundled)) parser->parse(*text);
    return parser;
}

} // namespace halvane
