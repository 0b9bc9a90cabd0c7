// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QFlags>
#include <QString>
#include <cstdint>
#include <stdexcept>

// The values the per-user configuration file keeps between runs. The defaults are the program's start-up
// values and the values taken for a key that is missing or not of its type.
struct ConfigValues {
    QByteArray serialPortName;
    bool programZeroSuppression = true;
    bool programUsaFormat = false;
    bool blinkingCursor = false;
    bool lcdBacklight = true;
    bool useEncoderConf = true;
    bool pollEncoder = true;
    int32_t programStep = 5000;

    bool operator==(const ConfigValues &) const = default;
};

// One flag per stored key, so that the window can note which values it has set itself in this run.
enum class ConfigKey : unsigned {
    SerialPortName = 0x01,
    ProgramZeroSuppression = 0x02,
    ProgramUsaFormat = 0x04,
    BlinkingCursor = 0x08,
    LcdBacklight = 0x10,
    UseEncoderConf = 0x20,
    PollEncoder = 0x40,
    ProgramStep = 0x80,
};
Q_DECLARE_FLAGS(ConfigKeys, ConfigKey)
Q_DECLARE_OPERATORS_FOR_FLAGS(ConfigKeys)

// A save that cannot be done; its text is meant for the operator.
class ConfigError : public std::runtime_error {
public:
    explicit ConfigError(const QString &text) : std::runtime_error(text.toStdString()) {}
};

inline constexpr char kConfigFileName[] = ".KV284ControlConfig.xml";
// How much of another version's name goes into the name of the file it is kept as.
inline constexpr qsizetype kMaxVersionSuffixLength = 16;
// A file written by the program is a few hundred bytes; anything beyond this is not a configuration.
inline constexpr qint64 kMaxConfigFileSize = 1024 * 1024;

// The directory that holds the file, always ending in "/" or "\": HOME, else the first non-empty of TEMP,
// TMP and TMPDIR, else "/tmp/".
QString configHomeFrom(const QByteArray &home, const QByteArray &temp, const QByteArray &tmp, const QByteArray &tmpdir);
// The file's full path, taken from the environment at the first call and kept for the rest of the process.
QString configFilePath();

struct ConfigReadResult {
    enum Status { Ok, Missing, BadVersion, Unreadable };
    Status status = Unreadable;
    // The values read when Ok; the defaults otherwise.
    ConfigValues values;
    // The text of the operator's message box; empty when Ok.
    QString message;
    // Why an Unreadable file could not be used (parser or file system), for error texts.
    QString detail;
    // The root's ConfigVersion as the file gives it, for a file that could be parsed.
    QString version;
};

// Reads a configuration from the file's bytes: well-formed XML, ConfigVersion "1" on the root element,
// the values from the first SerialPort and ProgramConfig children of the root.
ConfigReadResult parseConfig(const QByteArray &bytes);
// The same from a file: Missing when nothing exists at the path; Unreadable for a directory or other
// non-regular file, a file that cannot be read or is larger than MaxConfigFileSize.
ConfigReadResult readConfigFile(const QString &path);

// The file's exact bytes. Throws ConfigError("Illegal character") when the port name holds a character that
// XML cannot carry (a control character other than tab, line feed and carriage return, U+FFFE, U+FFFF) or
// bytes that are not UTF-8.
QByteArray serializeConfig(const ConfigValues &values);

// Replaces the file at path with the values, through a temporary file beside it, so that a failed save
// leaves the old file byte for byte; where the folder lets no file be made beside a writable configuration,
// the file is written in place. An existing file keeps its permissions, a new one gets 0666 less the umask.
// An existing file that is not a usable configuration (not well-formed, not UTF-8, too large) is kept as
// path + ".bad", one of another version as path + ".v" and its version (".v2"), replacing an older one, and
// *note gets a status-line text saying so; otherwise *note is cleared. Throws ConfigError naming the path
// when the save cannot be done.
void saveConfigFile(const QString &path, const ConfigValues &values, QString *note = nullptr);

// The values a save writes before the configuration has been read in this run: the current value of each
// key in setInThisRun, the stored value of every other key.
ConfigValues mergeForSave(const ConfigValues &stored, const ConfigValues &current, ConfigKeys setInThisRun);
// MergeForSave with the file at path read silently; the current values when it holds no usable
// configuration.
ConfigValues mergeWithStoredConfig(const QString &path, const ConfigValues &current, ConfigKeys setInThisRun);
