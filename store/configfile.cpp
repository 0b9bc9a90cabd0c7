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
bool readBool(const QXmlStreamAttributes &attributes, const char *name, bool fallback)
{
    const QByteArray text = attributes.value(QLatin1String(name)).toUtf8();
    if (text.compare("true", Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare("false", Qt::CaseInsensitive) == 0)
        return false;
    return fallback;
}

// A decimal integer (optional "-", digits only) that fits 32 bits; anything else is the default.
int32_t readInt(const QXmlStreamAttributes &attributes, const char *name, int32_t fallback)
{
    const QByteArray text = attributes.value(QLatin1String(name)).toUtf8();
    const char *end = text.constData() + text.size();
    int32_t value = 0;
    const auto [stop, error] = std::from_chars(text.constData(), end, value, 10);
    return error == std::errc() && stop == end ? value : fallback;
}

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
// are not UTF-8 would make the file unreadable.
void appendAttributeValue(QByteArray &out, const QByteArray &text)
{
    const QString illegal = QCoreApplication::translate("ConfigFile", "Illegal character");
    if (!QByteArrayView(text).isValidUtf8() || text.contains("\xEF\xBF\xBE") || text.contains("\xEF\xBF\xBF"))
        throw ConfigError(illegal);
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
                throw ConfigError(illegal);
            out += c;
        }
    }
}

struct Attribute {
    QByteArray name;
    QByteArray value;
};

// Attributes go out shortest name first, names of equal length by character code.
void appendAttributes(QByteArray &out, std::vector<Attribute> attributes)
{
    std::sort(attributes.begin(), attributes.end(), [](const Attribute &a, const Attribute &b) {
        return a.name.size() != b.name.size() ? a.name.size() < b.name.size() : a.name < b.name;
    });
    for (const Attribute &attribute : attributes) {
        out += ' ' + attribute.name + "=\"";
        appendAttributeValue(out, attribute.value);
        out += '"';
    }
}

QByteArray boolText(bool value)
{
    return value ? "True" : "False";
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
    QXmlStreamAttributes serialPort;
    QXmlStreamAttributes programConfig;
    bool serialPortSeen = false;
    bool programConfigSeen = false;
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
            } else if (depth == 2 && xml.name() == QLatin1String("SerialPort") && !serialPortSeen) {
                serialPort = xml.attributes();
                serialPortSeen = true;
            } else if (depth == 2 && xml.name() == QLatin1String("ProgramConfig") && !programConfigSeen) {
                programConfig = xml.attributes();
                programConfigSeen = true;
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
    const ConfigValues defaults;
    ConfigValues &values = result.values;
    values.serialPortName = serialPort.value(QLatin1String("SerialPortName")).toUtf8();
    values.programUsaFormat = readBool(programConfig, "USANumFormat", defaults.programUsaFormat);
    values.programZeroSuppression = readBool(programConfig, "ZeroSuppression", defaults.programZeroSuppression);
    values.blinkingCursor = readBool(programConfig, "BlinkingCursor", defaults.blinkingCursor);
    values.lcdBacklight = readBool(programConfig, "LCDBacklight", defaults.lcdBacklight);
    values.useEncoderConf = readBool(programConfig, "UseEncoderConf", defaults.useEncoderConf);
    values.pollEncoder = readBool(programConfig, "PollEncoder", defaults.pollEncoder);
    values.programStep = readInt(programConfig, "ProgStepValue", defaults.programStep);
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

QByteArray serializeConfig(const ConfigValues &values)
{
    QByteArray out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<KV284ControlConfig";
    appendAttributes(out, {{"ConfigVersion", "1"}});
    out += ">\n  <SerialPort";
    appendAttributes(out, {{"SerialPortName", values.serialPortName}});
    out += "/>\n  <ProgramConfig";
    appendAttributes(out, {
                              {"ZeroSuppression", boolText(values.programZeroSuppression)},
                              {"USANumFormat", boolText(values.programUsaFormat)},
                              {"BlinkingCursor", boolText(values.blinkingCursor)},
                              {"LCDBacklight", boolText(values.lcdBacklight)},
                              {"UseEncoderConf", boolText(values.useEncoderConf)},
                              {"PollEncoder", boolText(values.pollEncoder)},
                              {"ProgStepValue", QByteArray::number(values.programStep)},
                          });
    out += "/>\n</KV284ControlConfig>\n";
    return out;
}

void saveConfigFile(const QString &path, const ConfigValues &values, QString *note)
{
    // Everything that can be refused is refused before anything on disk changes.
    const QByteArray content = serializeConfig(values);

    const QString target = saveTarget(path);
    const FileBytes old = readFileBytes(target);
    if (old.status == FileBytesStatus::Failed)
        throw ConfigError(QCoreApplication::translate("ConfigFile", "Cannot read the configuration file %1: %2")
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
            throw ConfigError(QCoreApplication::translate("ConfigFile", "Cannot write the configuration file %1: %2")
                                  .arg(path, error));
        if (note)
            note->clear();
        return;
    }
    if (!opened || file.write(content) != content.size() || !file.flush())
        throw ConfigError(QCoreApplication::translate("ConfigFile", "Cannot write the configuration file %1: %2")
                              .arg(path, file.errorString()));
    if (!asidePath.isEmpty()) {
        const QString error = renameFile(target, asidePath);
        if (!error.isEmpty())
            throw ConfigError(QCoreApplication::translate("ConfigFile", moveError).arg(path, asidePath, error));
    }
    if (!file.commit()) {
        const QString error = file.errorString();
        // The old file goes back to its place: a failed save changes nothing.
        if (!asidePath.isEmpty())
            renameFile(asidePath, target);
        throw ConfigError(
            QCoreApplication::translate("ConfigFile", "Cannot write the configuration file %1: %2").arg(path, error));
    }
    if (note)
        *note = asideNote;
}

ConfigValues mergeForSave(const ConfigValues &stored, const ConfigValues &current, ConfigKeys setInThisRun)
{
    ConfigValues merged = stored;
    if (setInThisRun.testFlag(ConfigKey::SerialPortName))
        merged.serialPortName = current.serialPortName;
    if (setInThisRun.testFlag(ConfigKey::ProgramZeroSuppression))
        merged.programZeroSuppression = current.programZeroSuppression;
    if (setInThisRun.testFlag(ConfigKey::ProgramUsaFormat))
        merged.programUsaFormat = current.programUsaFormat;
    if (setInThisRun.testFlag(ConfigKey::BlinkingCursor))
        merged.blinkingCursor = current.blinkingCursor;
    if (setInThisRun.testFlag(ConfigKey::LcdBacklight))
        merged.lcdBacklight = current.lcdBacklight;
    if (setInThisRun.testFlag(ConfigKey::UseEncoderConf))
        merged.useEncoderConf = current.useEncoderConf;
    if (setInThisRun.testFlag(ConfigKey::PollEncoder))
        merged.pollEncoder = current.pollEncoder;
    if (setInThisRun.testFlag(ConfigKey::ProgramStep))
        merged.programStep = current.programStep;
    return merged;
}

ConfigValues mergeWithStoredConfig(const QString &path, const ConfigValues &current, ConfigKeys setInThisRun)
{
    const ConfigReadResult stored = readConfigFile(path);
    return stored.status == ConfigReadResult::Ok ? mergeForSave(stored.values, current, setInThisRun) : current;
}
