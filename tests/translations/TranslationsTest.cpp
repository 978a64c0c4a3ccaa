// The display texts of the program, their Swedish and Chinese translations,
// and how the desktop program picks and loads them.
#include <QByteArray>
#include <QLocale>
#include <QProcess>
#include <QProcessEnvironment>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "TextScanner.h"
#include "TsFile.h"
#include "foundation/Util.h"
#include "platform/Localization.h"
#include "platform/Paths.h"
#include "platform/TextRenderer.h"
#include "platform/qt/QtTranslator.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::texts;

namespace {

// Paths are baked in at build time: kSourceDir holds src and the .ts sources, and kCompiled is the
// translations folder of the build's resources, where the tables that QtTranslator::install loads
// live.
const std::string kSourceDir = HALVANE_SOURCE_DIR;
const std::string kCompiled = std::string(HALVANE_RESOURCE_DIR) + "/translations";
// The languages that have a table; English is not listed because the English keys answer
// themselves.
const char* const kLanguages[] = {"sv", "zh_CN"};

// Run as a child with this variable set, the test program only reports the
// desktop's choice: the language, then the translation of "Settings".
const bool kDesktopProbe = [] {
    // In a normal run the variable is absent and the tests go ahead.
    if (!std::getenv("HALVANE_TRANSLATION_PROBE")) return false;
    // The resource folder must be set before installForDesktop so that it can find the compiled
    // tables.
    Paths::setResourceFolder(HALVANE_RESOURCE_DIR);
    const std::string language = QtTranslator::installForDesktop();
    std::printf("%s|%s|%d\n", language.c_str(), localized("Settings").c_str(), int(Util::isPhoneUsingChinese()));
    // std::_Exit does not flush stdio buffers, so without this flush the parent would read an
    // empty line.
    std::fflush(stdout);
    std::_Exit(0);
}();

// Keeps the order of the scan, one entry per distinct text, so the result can go straight into a
// std::set or into joined.
std::vector<std::string> textsOf(const std::vector<DisplayText>& found) {
    std::vector<std::string> texts;
    for (const DisplayText& d : found) texts.push_back(d.text);
    return texts;
}

// Puts each text on its own indented line inside quotes for failure messages, e.g. {"a","b"} gives
// "\n  \"a\"\n  \"b\"".
std::string joined(const std::vector<std::string>& texts) {
    std::string out;
    for (const std::string& t : texts) out += "\n  \"" + t + "\"";
    return out;
}

// A file that fails to read is reported with its error as a test failure, but an empty TsFile is
// still returned so the calling test keeps going.
TsFile tsFile(const std::string& language) {
    TsFile ts;
    std::string error;
    EXPECT_TRUE(readTsFile(kSourceDir + "/translations/halvane_" + language + ".ts", ts, &error)) << error;
    return ts;
}

// Scans the whole src tree only once per process, through the function-local static, because
// several tests share the result; locations are relative to kSourceDir.
const std::vector<DisplayText>& programTexts() {
    static const std::vector<DisplayText> texts = scanSources(readSourceTree(kSourceDir + "/src", kSourceDir));
    return texts;
}

// install changes the global translator and chosen language; TearDown clears both so that later
// tests start in English.
class TranslatorTest : public ::testing::Test {
protected:
    void TearDown() override {
        setTranslator({});
        setChosenLanguage("");
    }
};

} // namespace

// Each fake source holds one form the scanner must accept, next to near-misses it must ignore:
// unmarked fields, a Kind of another class, plain calls to non-localizing functions, comments, and
// a wrapper used outside the file that defines it.
TEST(TextScanner, FindsTheTextsOfEveryForm) {
    const std::vector<SourceFile> files = {
        {"src/a/Kinds.h", R"(
class Outer {
public:
    struct Kind {
        int code;
        const char* name;   // localisable
        const char* icon;
        void (Outer::*pick)();
        std::string describe() const { return name; }
    };
    struct Plain {
        int code;
        const char* name;
    };
};
class Other {
    struct Kind {
        int code;
        const char* name;
    };
};
)"},
        {"src/a/Screen.cpp", R"(#include "a/Kinds.h"
namespace {
QString tr1(const char* english) { return QString::fromStdString(localized(english)); }
std::string fill(const char* english, const std::string& value) { return replace(localized(english), value); }
struct Row {
    const char* label; // localisable
    double ratio;
};
constexpr std::array<Row, 3> rows {{
    {"First row", 1.0},
    {"1:1", 1.0},
    {.label = "Designated row", .ratio = 2.0},
}};
}
const Outer::Kind Thing::kKind = {1, "Table name", "icon_name", &Outer::run};
const Outer::Plain kPlain = {1, "Plain table"};
const Other::Kind kOther = {2, "Other kind"};
void Screen::build() {
    label->setText(QString::fromStdString(localized("Plain call")));
    show(localized("Two " "parts\n" "joined \"quoted\""));
    show(localized(flag ? "Either" : "Or") + "\n\n" + detail);
    show(tr1("Wrapped"));
    show(fill("Filled %1", "not a text"));
    return {"Yes", "No"}; // localisable
    return {"Unmarked"};
    // localized("Commented out")
    /* localized("Block comment") */
    Log::message("Logged");
    show(localized(u8"Prefixed ✓"));
    show(localized("# %d"));
    show(localized("Twice"));
    show(localized("Twice"));
}
)"},
        {"src/b/Elsewhere.cpp", R"(
void f() { show(tr1("Not a wrapper here")); show(localized(R"x(Raw "text")x")); }
)"},
    };
    const std::vector<DisplayText> found = scanSources(files);
    const std::vector<std::string> list = textsOf(found);
    const std::set<std::string> texts(list.begin(), list.end());
    // Texts absent here, such as "1:1", "# %d", "icon_name" and "Not a wrapper here", must not be
    // reported.
    const std::set<std::string> expected = {
        "Table name", "First row", "Designated row", "Plain call", "Two parts\njoined \"quoted\"",
        "Either", "Or", "Wrapped", "Filled %1", "Yes", "No", "Prefixed ✓", "Twice", "Raw \"text\""};
    EXPECT_EQ(texts, expected) << joined(textsOf(found));

    // A repeated text is one entry with one location per use, not two entries.
    for (const DisplayText& d : found) {
        if (d.text == "Twice") {
            ASSERT_EQ(d.locations.size(), 2u);
            EXPECT_EQ(d.locations[0].file, "src/a/Screen.cpp");
            EXPECT_EQ(d.locations[0].line, 31);
            EXPECT_EQ(d.locations[1].line, 32);
        }
        if (d.text == "Table name") {
            ASSERT_EQ(d.locations.size(), 1u);
            EXPECT_EQ(d.locations[0].line, 15);
        }
    }
    // In the order they are written: by file, then line.
    EXPECT_EQ(found.front().text, "First row");
    EXPECT_EQ(found.back().text, "Raw \"text\"");
}

// A lone percent followed by a space is no marker. The results come back sorted, not in the order
// they appear: "%2 of %1" gives {"%1", "%2"}.
TEST(TextScanner, FormatMarkersAreFound) {
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"No markers, 100 %", {}},
        {"%d photos", {"%d"}},
        {"%2 of %1", {"%1", "%2"}},
        {"JPEG %.0f%%", {"%%", "%.0f"}},
        {"Saved %@ as %s", {"%@", "%s"}},
        {"%L1 pictures", {"%L1"}},
        {"Width %-5ld", {"%-5ld"}},
    };
    for (const auto& [text, markers] : cases) EXPECT_EQ(formatMarkers(text), markers) << text;
}

// merge puts the program's texts first, in program order, and appends texts the program no longer
// has as "vanished". A kept text keeps its translation but takes the new locations.
TEST(TsFiles, MergeKeepsTranslationsAndMarksWhatChanged) {
    TsFile old;
    old.language = "sv_SE";
    old.messages = {{"Kept", "Behållen", "", {}}, {"Gone", "Borta", "", {}}, {"Half", "", "unfinished", {}}};
    const std::vector<DisplayText> texts = {{"New", {{"src/x.cpp", 3}}}, {"Kept", {{"src/x.cpp", 9}}},
                                            {"Half", {{"src/y.cpp", 1}}}};
    const TsFile merged = merge(old, texts);
    ASSERT_EQ(merged.messages.size(), 4u);
    EXPECT_EQ(merged.messages[0].source, "New");
    EXPECT_EQ(merged.messages[0].type, "unfinished");
    EXPECT_EQ(merged.messages[1].translation, "Behållen");
    EXPECT_TRUE(merged.messages[1].finished());
    EXPECT_EQ(merged.messages[1].locations[0].line, 9);
    EXPECT_FALSE(merged.messages[2].finished());
    EXPECT_EQ(merged.messages[3].source, "Gone");
    EXPECT_EQ(merged.messages[3].type, "vanished");
    // "New" has no translation yet and "Half" is still unfinished, so both are missing; "Gone" is
    // not counted because the program lacks it.
    EXPECT_EQ(missingTranslations(merged, texts), (std::vector<std::string>{"New", "Half"}));

    // Written and read back unchanged, newlines and quotes included.
    test::TempDir dir;
    // The source is changed to hold every character XML must escape (newline, quotes, ampersand,
    // angle brackets), so the round trip checks the escaping both ways.
    TsFile written = merged;
    written.messages[1].source = "Line one\nline \"two\" & <three>";
    std::string error;
    ASSERT_TRUE(writeTsFile(dir.file("t.ts"), written, dir.path(), &error)) << error;
    TsFile read;
    ASSERT_TRUE(readTsFile(dir.file("t.ts"), read, &error)) << error;
    EXPECT_EQ(read.language, "sv_SE");
    ASSERT_EQ(read.messages.size(), 4u);
    EXPECT_EQ(read.messages[1].source, written.messages[1].source);
    EXPECT_EQ(read.messages[1].translation, "Behållen");
    EXPECT_EQ(read.messages[3].type, "vanished");
}

// Runs the real scanner over the real sources; one text per form proves no form was lost.
TEST(Translations, TheProgramsTextsAreFound) {
    const std::vector<std::string> texts = textsOf(programTexts());
    const std::set<std::string> all(texts.begin(), texts.end());
    // One of each form: a call, a file's own wrapper, a marked line, the
    // adjustment table, the texture pickers' table and the crop choices.
    for (const char* text : {"Do you want to quit editing?", "My Photos", "Yes", "Exposure", "Dust & Scratch", "Freeform"})
        EXPECT_TRUE(all.count(text)) << text;
    // As in the fake sources, "1:1" must not be reported.
    EXPECT_FALSE(all.count("1:1"));
}

// The failure message names the command that refreshes the .ts files, so a new display text fails
// here until it is translated with the same %-markers.
TEST(Translations, EveryDisplayTextHasAFinishedTranslation) {
    for (const char* language : kLanguages) {
        const TsFile ts = tsFile(language);
        EXPECT_EQ(missingTranslations(ts, programTexts()), std::vector<std::string>{})
            << language << ": texts without a finished translation; run `build/halvane-texts update "
            << "translations/*.ts` and translate them";
        EXPECT_EQ(markerMismatches(ts, programTexts()), std::vector<std::string>{})
            << language << ": translations that lose or add a %-marker";
    }
}

// Compares the compiled tables against the .ts sources: every finished message must come back from
// localized exactly as written in the .ts file.
TEST_F(TranslatorTest, CompiledTablesAnswerEveryTextInTheirLanguage) {
    for (const char* language : kLanguages) {
        ASSERT_EQ(QtTranslator::install(language, kCompiled), language);
        EXPECT_EQ(chosenLanguage(), language);
        // The Chinese flag follows the installed language and is true only for zh_CN.
        EXPECT_EQ(Util::isPhoneUsingChinese(), std::string(language) == "zh_CN");
        const TsFile ts = tsFile(language);
        for (const DisplayText& text : programTexts()) {
            const TsMessage* message = ts.find(text.text);
            if (message && message->finished()) {
                EXPECT_EQ(localized(text.text), message->translation) << text.text;
            }
        }
        // A key the table lacks answers itself.
        EXPECT_EQ(localized("No such text in any table"), "No such text in any table");
    }
    // Switching straight from one table to another, and then to "en", must replace the earlier
    // table rather than leave its answers behind.
    ASSERT_EQ(QtTranslator::install("sv", kCompiled), "sv");
    EXPECT_EQ(localized("Settings"), "Inställningar");
    ASSERT_EQ(QtTranslator::install("zh_CN", kCompiled), "zh_CN");
    EXPECT_EQ(localized("Settings"), "设置");
    EXPECT_EQ(QtTranslator::install("en", kCompiled), "en");
    EXPECT_EQ(localized("Settings"), "Settings");
    EXPECT_FALSE(Util::isPhoneUsingChinese());
}

TEST_F(TranslatorTest, DamagedOrMissingTablesLeaveTheTextsEnglish) {
    // The real Swedish table supplies the raw material for the damaged cases; over 100 bytes
    // leaves room for the 16-byte header and several blocks.
    const std::string good = test::readFile(QtTranslator::translationFile(kCompiled, "sv"));
    ASSERT_GT(good.size(), 100u);
    // A sound table in the wrong language, stored under Swedish's file name, must be refused.
    const std::string chinese = test::readFile(QtTranslator::translationFile(kCompiled, "zh_CN"));
    struct Case {
        std::string what;
        std::string bytes;
    };
    std::vector<Case> cases = {
        {"empty", ""},
        {"garbage", std::string(4096, '\x5a')},
        {"text", "<TS><message><source>Settings</source></message></TS>"},
        {"another language's table", chinese},
        {"good header, garbage body", good.substr(0, 16) + std::string(good.size() - 16, '\xff')},
    };
    // The step grows with the cut (1, 2, 3, 5, 7, 10, 14, 19, 26, …), so prefixes of every size
    // are tried without one case per byte.
    for (size_t cut = 1; cut < good.size(); cut += 1 + cut / 3) cases.push_back({"cut at " + std::to_string(cut), good.substr(0, cut)});
    // Cut exactly where a block ends (after the 16-byte magic: tag, 32-bit
    // big-endian length, data), which Qt alone would load as a table.
    int blocks = 0;
    // Each block is one tag byte, four length bytes, then data. At 16 with length bytes 00 00 01
    // 00 the next block starts at 16 + 5 + 256 = 277. The condition keeps the tag and length
    // inside the file.
    for (size_t at = 16; at + 5 <= good.size(); ++blocks) {
        const auto* p = reinterpret_cast<const unsigned char*>(good.data()) + at + 1;
        at += 5 + (size_t(p[0]) << 24 | size_t(p[1]) << 16 | size_t(p[2]) << 8 | size_t(p[3]));
        // The last block ends at the file's size, so only cuts shorter than the whole file are
        // added.
        if (at < good.size()) cases.push_back({"cut after block " + std::to_string(blocks), good.substr(0, at)});
    }
    // At least three blocks shows the walk followed real structure instead of stepping off the end
    // at once.
    EXPECT_GE(blocks, 3);

    test::TempDir dir;
    for (const Case& c : cases) {
        test::writeFile(QtTranslator::translationFile(dir.path(), "sv"), c.bytes);
        // Clears the previous case's choice so that each install result comes only from this file.
        setChosenLanguage("");
        const std::string language = QtTranslator::install("sv", dir.path());
        // Either the whole table is there, or none of it.
        if (language == "sv") {
            EXPECT_EQ(localized("Settings"), "Inställningar") << c.what;
            EXPECT_EQ(localized("Exposure"), "Exponering") << c.what;
        } else {
            // On failure install falls back to "en" and records it as the chosen language.
            EXPECT_EQ(language, "en") << c.what;
            EXPECT_EQ(chosenLanguage(), "en") << c.what;
            EXPECT_EQ(localized("Settings"), "Settings") << c.what;
            EXPECT_EQ(localized("Exposure"), "Exposure") << c.what;
        }
        // These four must always be refused; the cut cases may either load fully or fall back.
        if (c.what == "empty" || c.what == "garbage" || c.what == "another language's table" || c.what == "text") {
            EXPECT_EQ(language, "en") << c.what;
        }
    }
    // A missing file falls back to English just like a damaged one.
    std::filesystem::remove(QtTranslator::translationFile(dir.path(), "sv"));
    EXPECT_EQ(QtTranslator::install("sv", dir.path()), "en");
    EXPECT_EQ(localized("Settings"), "Settings");
}

// languageFor takes the first entry the program has. Region and script are ignored, case does not
// matter, and any Chinese maps to zh_CN. An English entry counts as had, so "en-GB, sv" stops at
// English. Names that are not codes, and an empty list, give "en".
TEST(Translations, TheLanguageIsTheFirstOneTheProgramHas) {
    const std::pair<QStringList, std::string> cases[] = {
        {{"sv-SE", "sv-Latn-SE", "sv"}, "sv"},
        {{"SV_fi"}, "sv"},
        {{"zh-CN", "zh-Hans-CN", "zh"}, "zh_CN"},
        {{"zh-TW", "zh-Hant-TW"}, "zh_CN"},
        {{"zh"}, "zh_CN"},
        {{"de-DE", "fr", "sv"}, "sv"},
        {{"en-GB", "sv"}, "en"},
        {{"C"}, "en"},
        {{"fr-FR"}, "en"},
        {{"svenska", "se"}, "en"},
        {{}, "en"},
    };
    for (const auto& [languages, expected] : cases)
        EXPECT_EQ(QtTranslator::languageFor(languages), expected) << languages.join(QLatin1Char(',')).toStdString();
}

// Each case runs this test binary as a child so the desktop's choice comes from the child's
// environment. LC_ALL beats LANG, LC_MESSAGES beats LANG, and the LANGUAGE list is read in order:
// "de" is skipped and "zh_TW" gives zh_CN.
TEST(Translations, TheDesktopsLanguageVariablesDecide) {
    struct Case {
        std::vector<std::pair<const char*, const char*>> environment;
        const char* expected;
    };
    const Case cases[] = {
        {{{"LANG", "sv_SE.UTF-8"}}, "sv|Inställningar|0"},
        {{{"LANG", "C"}, {"LANGUAGE", "sv"}}, "sv|Inställningar|0"},
        {{{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "zh_CN.UTF-8"}}, "zh_CN|设置|1"},
        {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "de:zh_TW"}}, "zh_CN|设置|1"},
        {{{"LANG", "zh_CN.UTF-8"}, {"LANGUAGE", "en_GB:zh_CN"}}, "en|Settings|0"},
        {{{"LC_ALL", "fr_FR.UTF-8"}, {"LANG", "sv_SE.UTF-8"}}, "en|Settings|0"},
        {{{"LANG", "C"}}, "en|Settings|0"},
    };
    for (const Case& c : cases) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Removes the inherited locale variables so that the developer's own settings cannot
        // decide a case.
        for (const char* name : {"LANG", "LANGUAGE", "LC_ALL", "LC_MESSAGES"}) env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("HALVANE_TRANSLATION_PROBE"), QStringLiteral("1"));
        std::string what;
        for (const auto& [name, value] : c.environment) {
            env.insert(QString::fromLatin1(name), QString::fromLatin1(value));
            what += std::string(name) + "=" + value + " ";
        }
        QProcess child;
        child.setProcessEnvironment(env);
        // /proc/self/exe names the running test binary.
        child.start(QString::fromStdString(std::filesystem::read_symlink("/proc/self/exe").string()), {});
        ASSERT_TRUE(child.waitForFinished(60000)) << what;
        // trimmed drops the probe's trailing newline.
        EXPECT_EQ(QString::fromUtf8(child.readAllStandardOutput()).trimmed().toStdString(), c.expected) << what;
    }
}

// DSEG7 Classic has no Chinese glyphs. More than 40 solid pixels in an 80 × 30 label shows the
// renderer drew the characters with another face instead of leaving the label blank.
TEST(Translations, ChineseStampTextFallsBackToTheChineseFace) {
    TextLabel label;
    label.text = "设置";
    label.fontFamily = "DSEG7 Classic";
    label.fontSize = 20;
    label.color = Color{0, 0, 0, 1};
    label.width = 80;
    label.height = 30;
    const BitmapRef bitmap = renderTextLabel(label);
    ASSERT_TRUE(bitmap);
    int inked = 0;
    for (int y = 0; y < bitmap->height(); ++y)
        for (int x = 0; x < bitmap->width(); ++x) inked += bitmap->pixel(x, y)[3] > 128;
    EXPECT_GT(inked, 40);
}
