#include "TsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <map>
#include <set>

namespace halvane::texts {

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& q) { return q.toStdString(); }
} // namespace

const TsMessage* TsFile::find(const std::string& source) const {
    for (const TsMessage& m : messages)
        if (m.source == source) return &m;
    return nullptr;
}

bool readTsFile(const std::string& path, TsFile& out, std::string* error) {
    QFile file(q(path));
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) *error = s(file.errorString());
        return false;
    }
    out = {};
    QXmlStreamReader xml(&file);
    TsMessage message;
    bool inMessage = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto name = xml.name();
            if (name == u"TS") {
                out.language = s(xml.attributes().value(QLatin1String("language")).toString());
            } else if (name == u"message") {
                message = {};
                inMessage = true;
            } else if (inMessage && name == u"source") {
                message.source = s(xml.readElementText());
            } else if (inMessage && name == u"translation") {
                message.type = s(xml.attributes().value(QLatin1String("type")).toString());
                message.translation = s(xml.readElementText(QXmlStreamReader::IncludeChildElements));
            } else if (inMessage && name == u"location") {
                TextLocation location;
                location.file = s(xml.attributes().value(QLatin1String("filename")).toString());
                location.line = xml.attributes().value(QLatin1String("line")).toString().toInt();
                message.locations.push_back(location);
            }
        } else if (xml.isEndElement() && xml.name() == u"message") {
            out.messages.push_back(std::move(message));
            inMessage = false;
        }
    }
    if (xml.hasError()) {
        if (error) *error = s(xml.errorString()) + " at line " + std::to_string(xml.lineNumber());
        return false;
    }
    return true;
}

bool writeTsFile(const std::string& path, const TsFile& file, const std::string& sourceBase, std::string* error) {
    QSaveFile out(q(path));
    if (!out.open(QIODevice::WriteOnly)) {
        if (error) *error = s(out.errorString());
        return false;
    }
    const QDir tsFolder = QFileInfo(q(path)).absoluteDir();
    const QDir base(q(sourceBase));
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(4);
    xml.writeStartDocument();
    xml.writeDTD(QStringLiteral("<!DOCTYPE TS>"));
    xml.writeStartElement(QStringLiteral("TS"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("2.1"));
    xml.writeAttribute(QStringLiteral("language"), q(file.language));
    xml.writeAttribute(QStringLiteral("sourcelanguage"), QStringLiteral("en"));
    xml.writeStartElement(QStringLiteral("context"));
    xml.writeTextElement(QStringLiteral("name"), QString::fromLatin1(kContext));
    for (const TsMessage& m : file.messages) {
        xml.writeStartElement(QStringLiteral("message"));
        for (const TextLocation& l : m.locations) {
            xml.writeEmptyElement(QStringLiteral("location"));
            xml.writeAttribute(QStringLiteral("filename"), tsFolder.relativeFilePath(base.absoluteFilePath(q(l.file))));
            xml.writeAttribute(QStringLiteral("line"), QString::number(l.line));
        }
        xml.writeTextElement(QStringLiteral("source"), q(m.source));
        xml.writeStartElement(QStringLiteral("translation"));
        if (!m.type.empty()) xml.writeAttribute(QStringLiteral("type"), q(m.type));
        xml.writeCharacters(q(m.translation));
        xml.writeEndElement();
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    if (!out.commit()) {
        if (error) *error = s(out.errorString());
        return false;
    }
    return true;
}

TsFile merge(const TsFile& file, const std::vector<DisplayText>& texts) {
    TsFile merged;
    merged.language = file.language;
    std::set<std::string> present;
    for (const DisplayText& text : texts) {
        present.insert(text.text);
        TsMessage m;
        m.source = text.text;
        m.locations = text.locations;
        if (const TsMessage* old = file.find(text.text)) {
            m.translation = old->translation;
            // A text that comes back keeps its translation, still to be looked at.
            m.type = old->type == "vanished" || old->type == "obsolete" ? "unfinished" : old->type;
            if (m.translation.empty() && m.type.empty()) m.type = "unfinished";
        } else {
            m.type = "unfinished";
        }
        merged.messages.push_back(std::move(m));
    }
    for (const TsMessage& old : file.messages) {
        if (present.count(old.source) || old.translation.empty()) continue;
        TsMessage m = old;
        m.type = "vanished";
        m.locations.clear();
        merged.messages.push_back(std::move(m));
    }
    return merged;
}

std::vector<std::string> missingTranslations(const TsFile& file, const std::vector<DisplayText>& texts) {
    std::vector<std::string> missing;
    for (const DisplayText& text : texts) {
        const TsMessage* m = file.find(text.text);
        if (!m || !m->finished()) missing.push_back(text.text);
    }
    return missing;
}

std::vector<std::string> markerMismatches(const TsFile& file, const std::vector<DisplayText>& texts) {
    std::vector<std::string> wrong;
    for (const DisplayText& text : texts) {
        const TsMessage* m = file.find(text.text);
        if (m && m->finished() && formatMarkers(m->translation) != formatMarkers(text.text)) wrong.push_back(text.text);
    }
    return wrong;
}

} // namespace halvane::texts
