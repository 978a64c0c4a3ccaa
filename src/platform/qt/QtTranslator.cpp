#include "platform/qt/QtTranslator.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/Paths.h"

namespace halvane {

namespace {
constexpr const char* kContext = "Halvane";
}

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
    auto translator = std::make_shared<QTranslator>();
    // A damaged file either fails to load or loads as an empty table; one
    // whose language is another than asked for is not this language's.
    if (!QFileInfo::exists(QString::fromStdString(path))) {
        Log::format("No translation for %s, the texts stay English", language.c_str());
        return english();
    }
    if (!translator->load(QString::fromStdString(path)) || translator->isEmpty() ||
        !translator->language().startsWith(QString::fromStdString(language.substr(0, 2)))) {
        Log::format("The translation %s cannot be read, the texts stay English", path.c_str());
        return english();
    }
    setTranslator([translator](const std::string& key) {
        const QString text = translator->translate(kContext, key.c_str());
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
