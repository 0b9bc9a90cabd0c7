// SPDX-License-Identifier: GPL-3.0-or-later
#include "configfile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamReader>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace {

ConfigReadResult unreadable(const QString &detail)
{
    ConfigReadResult result;
    result.status = ConfigReadResult::Unreadable;
    result.message = QCoreApplication::translate("ConfigFile", "Error reading config file");
    result.detail = detail;
    return result;
}

// "true" and "false" in any mix of ASCII case; anything else, also a Unicode case variant, is the default.
bool readValue(const QXmlStreamAttributes &attributes, const char *name, bool fallback)
{
    const QByteArray text = attributes.value(QLatin1String(name)).toUtf8();
    if (text.compare("true", Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare("false", Qt::CaseInsensitive) == 0)
        return false;
    return fallback;
}

// A decimal integer (optional "-", digits only) that fits 32 bits; anything else is the default.
int32_t readValue(const QXmlStreamAttributes &attributes, const char *name, int32_t fallback)
{
    const QByteArray text = attributes.value(QLatin1String(name)).toUtf8();
    const char *end = text.constData() + text.size();
    int32_t value = 0;
    const auto [stop, error] = std::from_chars(text.constData(), end, value, 10);
    return error == std::errc() && stop == end ? value : fallback;
}

// The attribute's text as UTF-8; the default when the attribute is missing.
QByteArray readValue(const QXmlStreamAttributes &attributes, const char *name, const QByteArray &fallback)
{
    if (!attributes.hasAttribute(QLatin1String(name)))
        return fallback;
    return attributes.value(QLatin1String(name)).toUtf8();
}

// A value as the file writes it.
QByteArray valueText(bool value)
{
    return value ? "True" : "False";
}

QByteArray valueText(int32_t value)
{
    return QByteArray::number(value);
}

QByteArray valueText(const QByteArray &value)
{
    return value;
}

// The element names of kConfigKeys, each once, in the order of their first row.
std::vector<const char *> configElements()
{
    std::vector<const char *> elements;
    for (const ConfigKey &key : kConfigKeys) {
        if (std::none_of(elements.begin(), elements.end(),
                         [&](const char *element) { return std::strcmp(element, key.element) == 0; }))
            elements.push_back(key.element);
    }
    return elements;
}

// No two rows fill the same field or name the same attribute of one element.
constexpr bool configKeysAreDistinct()
{
    for (std::size_t a = 0; a < kConfigKeys.size(); ++a) {
        for (std::size_t b = a + 1; b < kConfigKeys.size(); ++b) {
            if (kConfigKeys[a].field == kConfigKeys[b].field)
                return false;
            if (std::string_view(kConfigKeys[a].element) == kConfigKeys[b].element &&
                std::string_view(kConfigKeys[a].attribute) == kConfigKeys[b].attribute)
                return false;
        }
    }
    return true;
}
static_assert(configKeysAreDistinct(), "each stored key has one row of its own");

enum class FileBytesStatus { Ok, Missing, Failed, TooLarge };
struct FileBytes {
    FileBytesStatus status;
    QByteArray bytes;
    QString error;
};

// The whole file, refusing directories, devices and anything too large to be a configuration.
FileBytes readFileBytes(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {FileBytesStatus::Missing, {}, {}};
    if (!info.isFile())
        return {FileBytesStatus::Failed, {}, QCoreApplication::translate("ConfigFile", "not a regular file")};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {FileBytesStatus::Failed, {}, file.errorString()};
    QByteArray bytes = file.read(kMaxConfigFileSize + 1);
    if (file.error() != QFileDevice::NoError)
        return {FileBytesStatus::Failed, {}, file.errorString()};
    if (bytes.size() > kMaxConfigFileSize)
        return {FileBytesStatus::TooLarge,
                {},
                QCoreApplication::translate("ConfigFile", "larger than %1 bytes").arg(kMaxConfigFileSize)};
    return {FileBytesStatus::Ok, bytes, {}};
}

// An attribute value as XML carries it. Only tab, line feed and carriage return survive as character
// references; other control characters and U+FFFE/U+FFFF cannot be in an XML file at all, and bytes that
// are not UTF-8 would make the file unreadable. False for a text that cannot be written.
bool appendAttributeValue(QByteArray &out, const QByteArray &text)
{
    if (!QByteArrayView(text).isValidUtf8() || text.contains("\xEF\xBF\xBE") || text.contains("\xEF\xBF\xBF"))
        return false;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\t':
            out += "&#x9;";
            break;
        case '\n':
            out += "&#xA;";
            break;
        case '\r':
            out += "&#xD;";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20)
                return false;
            out += c;
        }
    }
    return true;
}

struct Attribute {
    QByteArray name;
    QByteArray value;
};

// Attributes go out shortest name first, names of equal length by character code. False when a value cannot
// be written.
bool appendAttributes(QByteArray &out, std::vector<Attribute> attributes)
{
    std::sort(attributes.begin(), attributes.end(), [](const Attribute &a, const Attribute &b) {
        return a.name.size() != b.name.size() ? a.name.size() < b.name.size() : a.name < b.name;
    });
    for (const Attribute &attribute : attributes) {
        out += ' ' + attribute.name + "=\"";
        if (!appendAttributeValue(out, attribute.value))
            return false;
        out += '"';
    }
    return true;
}

// POSIX rename, which replaces an existing target in one step; the error text when it fails.
QString renameFile(const QString &from, const QString &to)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return {};
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The file a save replaces: a symbolic link stays in place, the file it points to is the one replaced or set
// aside.
QString saveTarget(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() ? info.canonicalFilePath() : path;
}

// Where a configuration of another version is kept: the version becomes part of the name, with only the
// characters that cannot lead anywhere else ("../x" becomes "..x").
QString otherVersionPath(const QString &target, const QString &version)
{
    QString suffix;
    for (QChar c : version.left(kMaxVersionSuffixLength)) {
        if (c.isLetterOrNumber() && c.unicode() < 0x80)
            suffix += c;
        else if (c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('_'))
            suffix += c;
    }
    return target + QLatin1String(".v") + (suffix.isEmpty() ? QStringLiteral("unknown") : suffix);
}

// Writes the content over the file itself, for a folder that does not let a new file be made beside it.
// Not atomic: the file is rewritten from its start and then cut to the content's length.
bool writeInPlace(const QString &target, const QByteArray &content, QString *error)
{
    QFile file(target);
    const bool written = file.open(QIODevice::ReadWrite) && file.write(content) == content.size() && file.flush() &&
                         file.resize(content.size());
    if (!written)
        *error = file.errorString();
    return written;
}

} // namespace

QString configHomeFrom(const QByteArray &home, const QByteArray &temp, const QByteArray &tmp, const QByteArray &tmpdir)
{
    QByteArray dir = home;
    for (const QByteArray &candidate : {temp, tmp, tmpdir}) {
        if (dir.isEmpty())
            dir = candidate;
    }
    if (dir.isEmpty())
        dir = "/tmp/";
    if (!dir.endsWith('/') && !dir.endsWith('\\'))
        dir += '/';
    return QFile::decodeName(dir);
}

QString configFilePath()
{
    static const QString path =
        configHomeFrom(qgetenv("HOME"), qgetenv("TEMP"), qgetenv("TMP"), qgetenv("TMPDIR")) + kConfigFileName;
    return path;
}

ConfigReadResult parseConfig(const QByteArray &bytes)
{
    QXmlStreamReader xml(bytes);
    QString version;
    // The attributes of the first child of the root of each element name the keys use.
    const std::vector<const char *> elements = configElements();
    std::vector<std::optional<QXmlStreamAttributes>> found(elements.size());
    int depth = 0;
    // The whole document is read, so that a file damaged after its useful part is still refused.
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            --depth;
        } else if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (depth == 1) {
                version = xml.attributes().value(QLatin1String("ConfigVersion")).toString();
            } else if (depth == 2) {
                for (std::size_t i = 0; i < elements.size(); ++i) {
                    if (xml.name() == QLatin1String(elements[i]) && !found[i])
                        found[i] = xml.attributes();
                }
            }
        }
    }
    if (xml.hasError())
        return unreadable(
            QCoreApplication::translate("ConfigFile", "%1 (line %2, column %3)")
                .arg(xml.errorString(), QString::number(xml.lineNumber()), QString::number(xml.columnNumber())));

    ConfigReadResult result;
    result.version = version;
    if (version != QLatin1String("1")) {
        result.status = ConfigReadResult::BadVersion;
        result.message = QCoreApplication::translate("ConfigFile", "Unknown configuration version %1").arg(version);
        return result;
    }
    // Each field starts at its default, which is also what a missing or unreadable attribute leaves.
    ConfigValues &values = result.values;
    const QXmlStreamAttributes none;
    for (const ConfigKey &key : kConfigKeys) {
        const auto element = std::find_if(elements.begin(), elements.end(),
                                          [&](const char *name) { return std::strcmp(name, key.element) == 0; });
        const std::optional<QXmlStreamAttributes> &attributes = found[std::size_t(element - elements.begin())];
        std::visit(
            [&](auto member) {
                values.*member = readValue(attributes ? *attributes : none, key.attribute, values.*member);
            },
            key.field);
    }
    result.status = ConfigReadResult::Ok;
    return result;
}

ConfigReadResult readConfigFile(const QString &path)
{
    const FileBytes file = readFileBytes(path);
    switch (file.status) {
    case FileBytesStatus::Ok: {
        ConfigReadResult result = parseConfig(file.bytes);
        // The next save replaces the file; it is kept beside it first, and the operator learns where.
        if (result.status == ConfigReadResult::BadVersion)
            result.message +=
                QLatin1Char('\n') + QCoreApplication::translate(
                                        "ConfigFile", "The file will be kept as %1 when the options are next saved.")
                                        .arg(otherVersionPath(saveTarget(path), result.version));
        return result;
    }
    case FileBytesStatus::Missing: {
        ConfigReadResult result;
        result.status = ConfigReadResult::Missing;
        result.message = QCoreApplication::translate("ConfigFile", "No configuration file found.\n"
                                                                   "Plese select the encoder serial port\n\n"
                                                                   "Serial port configuration dialog will be "
                                                                   "automatically invoked.");
        return result;
    }
    case FileBytesStatus::Failed:
    case FileBytesStatus::TooLarge:
        break;
    }
    return unreadable(file.error);
}

ConfigBytes serializeConfig(const ConfigValues &values)
{
    const QString illegal = QCoreApplication::translate("ConfigFile", "Illegal character");
    QByteArray out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<KV284ControlConfig";
    appendAttributes(out, {{"ConfigVersion", "1"}});
    out += ">\n";
    for (const char *element : configElements()) {
        std::vector<Attribute> attributes;
        for (const ConfigKey &key : kConfigKeys) {
            if (std::strcmp(key.element, element) == 0)
                attributes.push_back(
                    {key.attribute, std::visit([&](auto member) { return valueText(values.*member); }, key.field)});
        }
        out += QByteArray("  <") + element;
        if (!appendAttributes(out, std::move(attributes)))
            return {{}, illegal};
        out += "/>\n";
    }
    out += "</KV284ControlConfig>\n";
    return {out, {}};
}

ConfigSaveResult saveConfigFile(const QString &path, const ConfigValues &values)
{
    const auto failed = [](const QString &error) { return ConfigSaveResult{error, {}}; };
    // Everything that can be refused is refused before anything on disk changes.
    const ConfigBytes serialized = serializeConfig(values);
    if (!serialized.ok())
        return failed(serialized.error);
    const QByteArray &content = serialized.bytes;

    const QString target = saveTarget(path);
    const FileBytes old = readFileBytes(target);
    if (old.status == FileBytesStatus::Failed)
        return failed(QCoreApplication::translate("ConfigFile", "Cannot read the configuration file %1: %2")
                          .arg(path, old.error));
    // A file that is not a configuration, or one of another version, is kept beside the new one.
    QString asidePath;
    QString asideNote;
    const char *moveError =
        QT_TRANSLATE_NOOP("ConfigFile", "Cannot move the unreadable configuration file %1 to %2: %3");
    const ConfigReadResult stored = old.status == FileBytesStatus::Ok ? parseConfig(old.bytes) : ConfigReadResult{};
    if (old.status == FileBytesStatus::TooLarge ||
        (old.status == FileBytesStatus::Ok && stored.status == ConfigReadResult::Unreadable)) {
        asidePath = target + QLatin1String(".bad");
        asideNote =
            QCoreApplication::translate("ConfigFile", "Unreadable configuration file kept as %1").arg(asidePath);
    } else if (old.status == FileBytesStatus::Ok && stored.status == ConfigReadResult::BadVersion) {
        asidePath = otherVersionPath(target, stored.version);
        asideNote = QCoreApplication::translate("ConfigFile", "Configuration file of version %1 kept as %2")
                        .arg(stored.version, asidePath);
        moveError =
            QT_TRANSLATE_NOOP("ConfigFile", "Cannot move the configuration file %1 of another version to %2: %3");
    }

    QSaveFile file(target);
    // flush() before commit(): commit() in Qt 6.4 does not notice a buffered write that fails (QTBUG-75077)
    // and would put a truncated file in place.
    const bool opened = file.open(QIODevice::WriteOnly);
    // A folder that lets no new file be made beside a writable one (a read-only home): the file is written
    // where it is, as long as nothing has to be kept aside. QSaveFile's own fallback takes only EACCES, not
    // the EPERM of an immutable folder.
    if (!opened && asidePath.isEmpty() && old.status == FileBytesStatus::Ok) {
        QString error;
        if (!writeInPlace(target, content, &error))
            return failed(QCoreApplication::translate("ConfigFile", "Cannot write the configuration file %1: %2")
                              .arg(path, error));
        return {};
    }
    if (!opened || file.write(content) != content.size() || !file.flush())
        return failed(QCoreApplication::translate("ConfigFile", "Cannot write the configuration file %1: %2")
                          .arg(path, file.errorString()));
    if (!asidePath.isEmpty()) {
        const QString error = renameFile(target, asidePath);
        if (!error.isEmpty())
            return failed(QCoreApplication::translate("ConfigFile", moveError).arg(path, asidePath, error));
    }
    if (!file.commit()) {
        const QString error = file.errorString();
        // The old file goes back to its place: a failed save changes nothing.
        if (!asidePath.isEmpty())
            renameFile(asidePath, target);
        return failed(
            QCoreApplication::translate("ConfigFile", "Cannot write the configuration file %1: %2").arg(path, error));
    }
    return {{}, asideNote};
}

void ConfigKeys::insert(const ConfigField &field)
{
    const std::optional<std::size_t> row = configKeyRow(field);
    Q_ASSERT_X(row, "ConfigKeys::insert", "a field that the file does not keep");
    if (row)
        m_rows.set(*row);
}

bool ConfigKeys::contains(const ConfigField &field) const
{
    const std::optional<std::size_t> row = configKeyRow(field);
    return row && m_rows.test(*row);
}

ConfigValues mergeForSave(const ConfigValues &stored, const ConfigValues &current, ConfigKeys setInThisRun)
{
    ConfigValues merged = stored;
    for (const ConfigKey &key : kConfigKeys) {
        if (setInThisRun.contains(key.field))
            std::visit([&](auto member) { merged.*member = current.*member; }, key.field);
    }
    return merged;
}

ConfigValues mergeWithStoredConfig(const QString &path, const ConfigValues &current, ConfigKeys setInThisRun)
{
    const ConfigReadResult stored = readConfigFile(path);
    return stored.status == ConfigReadResult::Ok ? mergeForSave(stored.values, current, setInThisRun) : current;
}
