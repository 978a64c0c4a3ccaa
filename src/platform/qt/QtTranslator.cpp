#include "platform/qt/QtTranslator.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstring>
#include <memory>

#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/Paths.h"

namespace halvane {

namespace {
constexpr const char* kContext = "Halvane";

// A compiled table is whole when, after its magic number, it is a run of
// complete blocks (tag, big-endian length, data) that holds the hash block and
// the message block, and every hash points inside the messages. A file cut at
// a block's end would otherwise load as a table that knows no text.
bool isWholeTable(const QByteArray& data) {
    static const unsigned char magic[16] = {0x3c, 0xb8, 0x64, 0x18, 0xca, 0xef, 0x9c, 0x95,
                                            0xcd, 0x21, 0x1c, 0xbf, 0x60, 0xa1, 0xbd, 0xdd};
    if (data.size() < 16 || std::memcmp(data.constData(), magic, 16) != 0) return false;
    constexpr unsigned char kHashes = 0x42, kMessages = 0x69;
    auto u32 = [&](qsizetype at) {
        const auto* p = reinterpret_cast<const unsigned char*>(data.constData()) + at;
        return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
    };
    qsizetype hashes = -1, hashesLength = 0, messagesLength = -1;
    for (qsizetype at = 16; at < data.size();) {
        if (data.size() - at < 5) return false;
        const unsigned char tag = static_cast<unsigned char>(data[at]);
        const qsizetype length = u32(at + 1);
        at += 5;
        if (length > data.size() - at) return false;
        if (tag == kHashes) {
            hashes = at;
            hashesLength = length;
        }
        if (tag == kMessages) messagesLength = length;
        at += length;
    }
    if (hashes < 0 || messagesLength <= 0 || hashesLength == 0 || hashesLength % 8 != 0) return false;
    for (qsizetype at = hashes; at < hashes + hashesLength; at += 8)
        if (u32(at + 4) >= quint32(messagesLength)) return false;
    return true;
}

// The table and the bytes it reads from, which must live as long as it.
struct LoadedTable {
    QByteArray bytes;
    QTranslator translator;
};
} // namespace

std::string QtTranslator::languageFor(const QStringList& uiLanguages) {
    for (const QString& entry : uiLanguages) {
        const QString name = entry.toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
        if (name == QLatin1String("sv") || name.startsWith(QLatin1String("sv-"))) return "sv";
        if (name == QLatin1String("zh") || name.startsWith(QLatin1String("zh-"))) return "zh_CN";
        if (name == QLatin1String("en") || name.startsWith(QLatin1String("en-")) || name == QLatin1String("c") ||
            name == QLatin1String("posix"))
            return "en";
    }
    return "en";
}

std::string QtTranslator::translationFile(const std::string& folder, const std::string& language) {
    return folder + "/halvane_" + language + ".qm";
}

std::string QtTranslator::install(const std::string& language, const std::string& folder) {
    auto english = [] {
        setTranslator({});
        setChosenLanguage("en");
        return std::string("en");
    };
    if (language.empty() || language == "en") return english();

    const std::string path = translationFile(folder, language);
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        Log::format("No translation for %s, the texts stay English", language.c_str());
        return english();
    }
    auto table = std::make_shared<LoadedTable>();
    table->bytes = file.readAll();
    // A damaged table is not used at all, nor one of another language.
    if (!isWholeTable(table->bytes) ||
        !table->translator.load(reinterpret_cast<const uchar*>(table->bytes.constData()), int(table->bytes.size())) ||
        table->translator.isEmpty() ||
        !table->translator.language().startsWith(QString::fromStdString(language.substr(0, 2)))) {
        Log::format("The translation %s cannot be read, the texts stay English", path.c_str());
        return english();
    }
    setTranslator([table](const std::string& key) {
        const QString text = table->translator.translate(kContext, key.c_str());
        return text.isEmpty() ? key : text.toStdString();
    });
    setChosenLanguage(language);
    return language;
}

std::string QtTranslator::installForDesktop() {
    const std::string language = languageFor(QLocale::system().uiLanguages());
    const std::string chosen = install(language, Paths::resourceFolder() + "/translations");
    if (chosen != "en" && QCoreApplication::instance()) {
        // Qt's own file dialogs and buttons, where the system ships their translation.
        auto* qtBase = new QTranslator(QCoreApplication::instance());
        if (qtBase->load(QStringLiteral("qtbase_") + QString::fromStdString(chosen),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(qtBase);
        else
            delete qtBase;
    }
    return chosen;
}

} // namespace halvane
