#include "platform/photos/StateFile.h"

#include <mutex>

#include <unistd.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "platform/Paths.h"

namespace halvane {

namespace {

std::mutex& stateMutex() {
    static std::mutex m;
    return m;
}

QJsonObject load() {
    // A few answers and a folder: nothing near this size.
    constexpr size_t kMaxStateBytes = size_t(1) << 20;
    std::string reason;
    auto text = readRegularFile(StateFile::path(), kMaxStateBytes, &reason);
    if (!text && ::access(StateFile::path().c_str(), F_OK) == 0)
        Log::format("Ignoring the state file: %s", reason.c_str());
    if (!text || text->empty()) return {};
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(*text), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        Log::format("Ignoring a damaged state file %s: %s", StateFile::path().c_str(),
                    error.error != QJsonParseError::NoError ? error.errorString().toStdString().c_str()
                                                            : "not an object");
        return {};
    }
    return doc.object();
}

bool save(const QJsonObject& object) {
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Indented);
    std::string error;
    if (!writeFileAtomically(StateFile::path(), std::string_view(bytes.constData(), size_t(bytes.size())), &error)) {
        Log::format("Could not save the state file: %s", error.c_str());
        return false;
    }
    return true;
}

} // namespace

std::string StateFile::path() { return Paths::documentsFolder() + "/state.json"; }

std::optional<std::string> StateFile::value(const std::string& key) {
    std::lock_guard<std::mutex> lock(stateMutex());
    const QJsonValue v = load().value(QString::fromStdString(key));
    if (!v.isString()) return std::nullopt;
    return v.toString().toStdString();
}

bool StateFile::setValue(const std::string& key, const std::string& value) {
    std::lock_guard<std::mutex> lock(stateMutex());
    QJsonObject object = load();
    object.insert(QString::fromStdString(key), QString::fromStdString(value));
    return save(object);
}

bool StateFile::removeValue(const std::string& key) {
    std::lock_guard<std::mutex> lock(stateMutex());
    QJsonObject object = load();
    if (!object.contains(QString::fromStdString(key))) return true;
    object.remove(QString::fromStdString(key));
    return save(object);
}

} // namespace halvane
