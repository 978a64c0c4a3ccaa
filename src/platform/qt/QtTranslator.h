#pragma once

#include <QStringList>

#include <string>

namespace halvane {

// The desktop program's translator: the localisation table of the desktop's
// language, read from the compiled translation files in the resources
// (translations/halvane_<language>.qm), English keys as the fallback.
class QtTranslator {
public:
    // The language for the user's languages in order of preference (as
    // QLocale::uiLanguages names them): "sv" for Swedish, "zh_CN" for any
    // Chinese, "en" for English or when none of them is offered. The first
    // language the program has or English decides.
    static std::string languageFor(const QStringList& uiLanguages);

    // The compiled translation file of a language inside `folder`.
    static std::string translationFile(const std::string& folder, const std::string& language);

    // Makes `language` the language of localized(): its table from `folder`
    // when the file loads and is the right one, else English throughout.
    // Answers the language now in use; Util::isPhoneUsingChinese follows it.
    static std::string install(const std::string& language, const std::string& folder);

    // The desktop's language (QLocale::system(), which honours LANGUAGE, LC_ALL,
    // LC_MESSAGES and LANG) from the resources' translations folder. Also
    // gives Qt's own dialogs their translation where the system has one.
    static std::string installForDesktop();
};

} // namespace halvane
