#include "print/EditFile.h"

#include <cctype>
#include <filesystem>

#include "platform/AdjustmentSidecar.h"
#include "platform/AtomicFile.h"
#include "print/PrintParser.h"

namespace halvane {

namespace {

// The name of the first element, past the declaration, comments, processing
// instructions and a byte-order mark.
std::string_view rootName(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    size_t at = 0;
    while ((at = text.find('<', at)) != std::string_view::npos) {
        if (at + 1 >= text.size()) return {};
        const char next = text[at + 1];
        if (next == '?' || next == '!') {
            const size_t end = text.find('>', at);
            if (end == std::string_view::npos) return {};
            at = end + 1;
            continue;
        }
        size_t end = at + 1;
        while (end < text.size() && text[end] != '>' && text[end] != '/' && !std::isspace((unsigned char)text[end]))
            ++end;
        return text.substr(at + 1, end - at - 1);
    }
    return {};
}

EditFile failure(EditFile::Problem problem, std::string error) {
    EditFile file;
    file.problem = problem;
    file.error = std::move(error);
    return file;
}

} // namespace

bool EditFile::isSidecar(std::string_view text) { return rootName(text) == "adjustmentdata"; }

EditFile EditFile::fromText(std::string_view text, const std::string& name) {
    std::string printText;
    std::string_view xml = text;
    if (isSidecar(text)) {
        // The library never writes a document type; entities from one are
        // refused as in the print itself.
        if (text.find("<!DOCTYPE") != std::string_view::npos)
            return failure(Problem::Damaged, name + ": the library's edit file is damaged (it declares a document type)");
        std::string reason;
        auto data = AdjustmentSidecar::parse(text, &reason);
        if (!data) return failure(Problem::Damaged, name + ": the library's edit file is damaged (" + reason + ")");
        if (!canHandleAdjustmentData(data->formatIdentifier, data->formatVersion))
            return failure(Problem::NotOurs, name + ": holds an edit of another program or version (" +
                                                 data->formatIdentifier + " " + data->formatVersion + ")");
        printText = std::move(data->data);
        xml = printText;
    }
    auto parser = PrintParser::parseXMLFromData(xml);
    if (parser && !parser->getError().empty())
        // Developing with part of an edit would pass for the edit.
        return failure(Problem::Damaged, name + ": " + parser->getError());
    PrintRef print = parser ? parser->getPrint() : nullptr;
    if (!print) return failure(Problem::NoEdit, name + " holds no edit");
    EditFile file;
    file.print = std::move(print);
    return file;
}

EditFile EditFile::read(const std::string& path) {
    std::string error;
    auto text = readRegularFile(path, kMaxBytes, &error);
    if (!text) return failure(Problem::Unreadable, error.empty() ? path + ": cannot be read" : error);
    return fromText(*text, path);
}

LibraryEditFiles LibraryEditFiles::forPhoto(const std::string& photoPath) {
    namespace fs = std::filesystem;
    const fs::path photo(photoPath);
    const fs::path hidden = photo.parent_path() / ".halvane-originals";
    LibraryEditFiles files;
    files.original = (hidden / photo.filename()).string();
    files.sidecar = files.original + AdjustmentSidecar::kSuffix;
    files.journal = files.original + ".journal";
    return files;
}

} // namespace halvane
