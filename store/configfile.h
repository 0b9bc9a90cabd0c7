// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "configvalues.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>

// One stored key: the element (a child of the root) and the attribute that keep it in the file, and the field
// of ConfigValues it fills. How it is written and read follows the field's kind: a bool is "True" or "False"
// and reads "true" and "false" in any ASCII case; an int32_t is a decimal integer (optional "-", digits only,
// 32 bits); a QByteArray is the UTF-8 text of the attribute. A missing attribute, or one that does not read
// as its kind, leaves the field's default.
struct ConfigKey {
    const char *element;
    const char *attribute;
    ConfigField field;
};

// Every key the file keeps, one row each: reading, writing, the merge with the stored file and the keys set
// in this run all go by this table. The elements are written in the order of their first row; within an
// element the attributes are written shortest name first.
inline constexpr std::array kConfigKeys{
    ConfigKey{"SerialPort", "SerialPortName", &ConfigValues::serialPortName},
    ConfigKey{"ProgramConfig", "ZeroSuppression", &ConfigValues::programZeroSuppression},
    ConfigKey{"ProgramConfig", "USANumFormat", &ConfigValues::programUsaFormat},
    ConfigKey{"ProgramConfig", "BlinkingCursor", &ConfigValues::blinkingCursor},
    ConfigKey{"ProgramConfig", "LCDBacklight", &ConfigValues::lcdBacklight},
    ConfigKey{"ProgramConfig", "UseEncoderConf", &ConfigValues::useEncoderConf},
    ConfigKey{"ProgramConfig", "PollEncoder", &ConfigValues::pollEncoder},
    ConfigKey{"ProgramConfig", "ProgStepValue", &ConfigValues::programStep},
};

// The row of kConfigKeys that fills field; none for a field that the file does not keep.
constexpr std::optional<std::size_t> configKeyRow(const ConfigField &field)
{
    for (std::size_t row = 0; row < kConfigKeys.size(); ++row) {
        if (kConfigKeys[row].field == field)
            return row;
    }
    return std::nullopt;
}

// A set of stored keys, named by their fields: the values the program set itself in this run.
class ConfigKeys {
public:
    ConfigKeys() = default;
    ConfigKeys(std::initializer_list<ConfigField> fields)
    {
        for (const ConfigField &field : fields)
            insert(field);
    }
    void insert(const ConfigField &field);
    bool contains(const ConfigField &field) const;
    bool operator==(const ConfigKeys &) const = default;

private:
    std::bitset<kConfigKeys.size()> m_rows;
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
// the values from the first child of the root of each element name that kConfigKeys uses (SerialPort,
// ProgramConfig).
ConfigReadResult parseConfig(const QByteArray &bytes);
// The same from a file: Missing when nothing exists at the path; Unreadable for a directory or other
// non-regular file, a file that cannot be read or is larger than kMaxConfigFileSize.
ConfigReadResult readConfigFile(const QString &path);

// The file's bytes, or why the values cannot be written.
struct ConfigBytes {
    QByteArray bytes;
    // "Illegal character" when a text holds a character that XML cannot carry (a control character other than
    // tab, line feed and carriage return, U+FFFE, U+FFFF) or bytes that are not UTF-8; the bytes are empty
    // then. Empty otherwise.
    QString error;

    bool ok() const { return error.isEmpty(); }
};

// How a save ended.
struct ConfigSaveResult {
    // The text of the operator's error box when the save could not be done; empty when it was done.
    QString error;
    // A status-line text when a file that was not a usable configuration was kept aside; empty otherwise.
    QString note;

    bool ok() const { return error.isEmpty(); }
};

// The file's exact bytes.
[[nodiscard]] ConfigBytes serializeConfig(const ConfigValues &values);

// Replaces the file at path with the values, through a temporary file beside it, so that a failed save
// leaves the old file byte for byte; where the folder lets no file be made beside a writable configuration,
// the file is written in place. An existing file keeps its permissions, a new one gets 0666 less the umask.
// An existing file that is not a usable configuration (not well-formed, not UTF-8, too large) is kept as
// path + ".bad", one of another version as path + ".v" and its version (".v2"), replacing an older one, and
// the result's note says so. A save that cannot be done leaves the file as it was; its error names the path
// (but for an illegal character).
[[nodiscard]] ConfigSaveResult saveConfigFile(const QString &path, const ConfigValues &values);

// The values a save writes before the configuration has been read in this run: the current value of each
// key in setInThisRun, the stored value of every other key.
ConfigValues mergeForSave(const ConfigValues &stored, const ConfigValues &current, ConfigKeys setInThisRun);
// mergeForSave with the file at path read silently; the current values when it holds no usable
// configuration.
ConfigValues mergeWithStoredConfig(const QString &path, const ConfigValues &current, ConfigKeys setInThisRun);
