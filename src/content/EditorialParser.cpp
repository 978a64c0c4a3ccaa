/*
 * Turns editorials XML into Editorial objects through a streaming reader. The start-element
 * handler builds an article from <editorial> attributes and appends body objects to it, and the
 * end-element handler files the finished article. parseFile checks existence, size and readability
 * before parseText. The two entry points pick the shipped or the saved file.
 */
#include "content/EditorialParser.h"

#include <cctype>
#include <climits>
#include <filesystem>

#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/XmlReader.h"

namespace halvane {

bool EditorialParser::convertNSStringToBool(const std::optional<std::string>& text) {
    // "YES", "1" and even "false" read as true; only a missing value, "", "no" and "NO" read as
    // false.
    return text && !text->empty() && *text != "no" && *text != "NO";
}

// "  -12px" gives -12, "abc" gives 0, and "99999999999" gives INT_MAX.
int EditorialParser::intValue(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + (text[i] - '0');
        // Capped at INT_MAX + 1 so the running value cannot overflow and "-2147483648" still
        // yields INT_MIN after negation.
        if (value > (long long)INT_MAX + 1) value = (long long)INT_MAX + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return int(value);
}

EditorialParser EditorialParser::parseText(std::string_view text, const std::string& failureMessage) {
    EditorialParser parser;
    XmlHandlers handlers;
    handlers.startElement = [&parser](const std::string& name, const XmlAttributes& attributes) {
        if (name == "editorial") {
            auto e = std::make_shared<Editorial>();
            auto value = [&attributes](const char* key) -> std::optional<std::string> {
                auto it = attributes.find(key);
                if (it == attributes.end()) return std::nullopt;
                return it->second;
            };
            // A missing attribute leaves the Editorial default, e.g. title colour "#ffffff".
            if (auto v = value("editorialid")) e->setEditorialId(intValue(*v));
            if (auto v = value("category")) e->setEditorialCategory(intValue(*v));
            if (auto v = value("favorized")) e->setFavorized(convertNSStringToBool(v));
            if (auto v = value("maineditorialimagepath")) e->setMainEditorialImagePath(*v);
            if (auto v = value("title")) e->setTitle(*v);
            if (auto v = value("titlecolor")) e->setTitleColor(*v);
            // A nested <editorial> replaces the open one, which is then never filed.
            parser.currentEditorial_ = e;
        } else if (name == "editorialobjects" && parser.currentEditorial_) {
            parser.currentEditorial_->getEditorialObjects().push_back(EditorialObject(attributes.begin(), attributes.end()));
        }
    };
    handlers.endElement = [&parser](const std::string& name) {
        if (name == "editorial" && parser.currentEditorial_) {
            parser.allEditorials_.push_back(parser.currentEditorial_);
            parser.currentEditorial_.reset();
        }
    };
    std::string error;
    if (!parseXml(text, handlers, &error)) Log::message(failureMessage + error);
    // Drops an article left open by a malformed file, so it is never returned.
    parser.currentEditorial_.reset();
    return parser;
}

EditorialParser EditorialParser::parseFile(const std::string& path, const std::string& failureMessage) {
    std::error_code ec;
    // A missing file yields an empty result without logging.
    if (!std::filesystem::is_regular_file(path, ec)) return {};
    const auto size = std::filesystem::file_size(path, ec);
    // The size is checked before reading; a size that cannot be read counts as too large.
    if (ec || size > kMaxFileBytes) {
        Log::message(failureMessage + "the file is too large to read");
        return {};
    }
    std::optional<std::string> text = readWholeFile(path);
    if (!text) {
        Log::message(failureMessage + "the file cannot be read");
        return {};
    }
    return parseText(*text, failureMessage);
}

EditorialParser EditorialParser::parseInitialAppEditorials() {
    const std::string path = Paths::resourcePath("editorials.xml");
    // An empty resource path yields no articles.
    if (path.empty()) return {};
    return parseFile(path, "Error parsing document EDITORIALPARSER 1, ERROR=");
}

EditorialParser EditorialParser::parseSavedEditorialsFromDisk() {
    return parseFile(Paths::documentsFolder() + "/editorials.xml", "Error parsing document EDITORIALPARSER 2, ERROR=");
}

} // namespace halvane
