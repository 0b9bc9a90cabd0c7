// SPDX-License-Identifier: GPL-3.0-or-later
// The configuration file: its exact bytes, the reading rules, the path rule, and saves that fail without
// touching the old file.
#include "configfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <linux/fs.h>
#include <memory>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// Checks how the configuration is written, parsed, saved, located and merged by comparing the
// results with exact bytes, values and messages. Tests with a table come in pairs: the function
// ending in _data fills named rows, and Qt Test then runs its namesake once for each row, which
// fetches the columns by name. Tests that touch the disk work in a QTemporaryDir of their own, so
// none relies on files left by another. Some change state of the whole process, namely the umask,
// the file size limit, the SIGXFSZ handling or HOME, so such changes can reach beyond one test.
Q_DECLARE_METATYPE(ConfigValues)
Q_DECLARE_METATYPE(ConfigReadResult::Status)
Q_DECLARE_METATYPE(ConfigKeys)

char *toString(const ConfigValues &v)
{
    // Qt Test prints both sides of a failed QCOMPARE through this overload and frees the text with
    // delete[], hence the qstrdup copy of a temporary that is about to die. Percent encoding makes
    // otherwise invisible differences in the port name readable: a tab shows as %09 and a space as
    // %20. The booleans appear as 0 or 1.
    return qstrdup(
        QByteArray("{" + v.serialPortName.toPercentEncoding() + " zs=" + QByteArray::number(v.programZeroSuppression) +
                   " usa=" + QByteArray::number(v.programUsaFormat) + " blink=" + QByteArray::number(v.blinkingCursor) +
                   " light=" + QByteArray::number(v.lcdBacklight) + " useenc=" + QByteArray::number(v.useEncoderConf) +
                   " poll=" + QByteArray::number(v.pollEncoder) + " step=" + QByteArray::number(v.programStep) + "}")
            .constData());
}

namespace {

// The expected output for default options and the port /dev/ttyUSB0, byte for byte: attribute
// order, indentation and the final LF all count. It also serves as a known good file for the
// reading tests and, when cut short, as a damaged one.
const QByteArray DefaultsFile = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                "<KV284ControlConfig ConfigVersion=\"1\">\n"
                                "  <SerialPort SerialPortName=\"/dev/ttyUSB0\"/>\n"
                                "  <ProgramConfig PollEncoder=\"True\" LCDBacklight=\"True\" USANumFormat=\"False\" "
                                "ProgStepValue=\"5000\" BlinkingCursor=\"False\" UseEncoderConf=\"True\" "
                                "ZeroSuppression=\"True\"/>\n"
                                "</KV284ControlConfig>\n";

// A file of version 1 whose ProgramConfig carries the given attributes.
QByteArray withProgramConfig(const QByteArray &attributes)
{
    // The attributes are pasted in unescaped, so the caller must pass valid XML. The port is fixed
    // at /dev/ttyS1, which is why the expected values of these rows start from
    // withPort("/dev/ttyS1").
    return "<?xml version=\"1.0\"?>\n<KV284ControlConfig ConfigVersion=\"1\">\n"
           "  <SerialPort SerialPortName=\"/dev/ttyS1\"/>\n  <ProgramConfig " +
           attributes + "/>\n</KV284ControlConfig>\n";
}

// All fields except the port keep the defaults of ConfigValues.
ConfigValues withPort(const QByteArray &port)
{
    ConfigValues values;
    values.serialPortName = port;
    return values;
}

// Each field set here differs from its default, so a field lost while writing, reading or merging
// shows up as a mismatch. A field added to ConfigValues needs a line here too, or its loss would
// go unnoticed.
ConfigValues allChanged()
{
    ConfigValues values;
    values.serialPortName = "/dev/ttyACM3";
    values.programZeroSuppression = false;
    values.programUsaFormat = true;
    values.blinkingCursor = true;
    values.lcdBacklight = false;
    values.useEncoderConf = false;
    values.pollEncoder = false;
    values.programStep = 12500;
    return values;
}

// Replaces any old content, since WriteOnly truncates. A failed check marks the running test as
// failed but returns only from this helper, so the caller carries on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.errorString()));
    QCOMPARE(file.write(bytes), bytes.size());
}

// An unreadable file gives a marker text with its path instead of an error, so the caller's
// QCOMPARE fails and shows which file was meant.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<cannot read " + path.toUtf8() + ">";
    return file.readAll();
}

// Hidden is needed to see dot files such as .KV284ControlConfig.xml and temporary files named
// after it; System adds entries such as dangling links. Sorting by name lets callers compare the
// whole list exactly, which is how leftovers are found.
QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

mode_t currentUmask()
{
    // POSIX umask() can only be read by setting it, so the mask is 0 for a moment and is then put
    // back.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// A directory in which nothing can be created, renamed or removed: by its mode for an ordinary user, by the
// immutable flag for root, whom the mode does not stop.
class LockedDirectory {
public:
    // Takes away the write bits first and falls back on the immutable flag only if that did not
    // help. Neither step is certain to work, so callers must ask locked() before relying on the
    // directory.
    explicit LockedDirectory(const QString &path) : m_path(QFile::encodeName(path))
    {
        ::chmod(m_path.constData(), 0555);
        // If writing is now refused, the mode was enough. m_immutable stays false, so the
        // destructor only has to restore the mode.
        if (::access(m_path.constData(), W_OK) != 0) {
            m_locked = true;
            return;
        }
        const int fd = ::open(m_path.constData(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        // The present flags are read first so that only the immutable bit is added and the others
        // survive. On a file system without these flags, or without the privilege to set them,
        // m_locked stays false and the tests skip.
        if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            m_immutable = m_locked = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        if (fd >= 0)
            ::close(fd);
    }
    // The flag has to go before the mode, because an immutable directory refuses chmod as well.
    // This must also happen before the surrounding QTemporaryDir is destroyed, or its contents
    // could not be removed; declaring the lock after the temporary directory ensures that.
    ~LockedDirectory()
    {
        if (m_immutable) {
            const int fd = ::open(m_path.constData(), O_RDONLY | O_DIRECTORY);
            int flags = 0;
            if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
                flags &= ~FS_IMMUTABLE_FL;
                ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
            }
            ::close(fd);
        }
        ::chmod(m_path.constData(), 0755);
    }
    bool locked() const { return m_locked; }

private:
    QByteArray m_path;
    bool m_locked = false;
    // True only if this object set the flag, so the destructor does not touch the flags of a
    // directory that was locked by its mode alone.
    bool m_immutable = false;
};

// Runs a save while the process may write no file larger than limit bytes: a full disk, for root too.
void saveWithFileSizeLimit(rlim_t limit, const QString &path, const ConfigValues &values, QString *error)
{
    // The outcome is handed back through error and not checked here: a failing QCOMPARE would
    // return at once and leave the limit and the ignored signal in force for later tests.
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    // A write beyond the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write fails with EFBIG instead, and the save can report it like any other write
    // error.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered. Raising a lowered hard limit again takes privilege, so
    // changing it would leave an ordinary user unable to restore the old value.
    small.rlim_cur = limit;
    ::setrlimit(RLIMIT_FSIZE, &small);
    *error = saveConfigFile(path, values).error;
    ::setrlimit(RLIMIT_FSIZE, &old);
    // Comes after the limit is raised again, so no write can meet the small limit while the
    // default action is back.
    std::signal(SIGXFSZ, oldHandler);
}

} // namespace

// Qt Test runs the private slots in the order of their declaration and treats one ending in _data
// as the table for its namesake, not as a test. There are no init or cleanup slots, so each test
// prepares what it needs itself.
class TestConfig : public QObject {
    Q_OBJECT
private slots:
    void savedBytesWithDefaults();
    void serializedLines_data();
    void serializedLines();
    void roundTrip_data();
    void roundTrip();
    void illegalCharacter_data();
    void illegalCharacter();
    void readingRules_data();
    void readingRules();
    void refusedFiles_data();
    void refusedFiles();
    void readFileFailures_data();
    void readFileFailures();
    void pathRule_data();
    void pathRule();
    void filePathIsKeptForTheProcess();
    void newFileGetsPermissionsLessUmask();
    void existingFileKeepsPermissions();
    void saveThroughSymbolicLink();
    void failedSaveKeepsOldFile_data();
    void failedSaveKeepsOldFile();
    void damagedFileIsKeptAsBad_data();
    void damagedFileIsKeptAsBad();
    void otherVersionIsKeptAside_data();
    void otherVersionIsKeptAside();
    void savedInPlaceInLockedDirectory();
    void mergeForSave_data();
    void mergeForSave();
    void saveBeforeFirstReadKeepsStoredValues();
};

// Compares the serializer's output first and the saved file second. If only the second comparison
// fails, the fault lies in the saving and not in the format.
void TestConfig::savedBytesWithDefaults()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(kConfigFileName);
    QCOMPARE(serializeConfig(withPort("/dev/ttyUSB0")).bytes, DefaultsFile);
    QCOMPARE(saveConfigFile(path, withPort("/dev/ttyUSB0")).error, QString());
    QCOMPARE(readFile(path), DefaultsFile);
}

// The column line counts from 0 after splitting at LF: 0 is the XML declaration, 1 the root's
// start tag, 2 SerialPort, 3 ProgramConfig and 4 the closing tag.
void TestConfig::serializedLines_data()
{
    QTest::addColumn<ConfigValues>("values");
    QTest::addColumn<int>("line");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("empty port name") << ConfigValues() << 2 << QByteArray("  <SerialPort SerialPortName=\"\"/>");
    // Tab, LF and CR must become character references, because an XML parser turns raw ones in an
    // attribute value into spaces. The apostrophe may stay as it is, since the value stands in
    // double quotes.
    QTest::newRow("escapes") << withPort("a&b<c>d\"e\tf\ng\rh'i") << 2
                             << QByteArray(
                                    "  <SerialPort SerialPortName=\"a&amp;b&lt;c&gt;d&quot;e&#x9;f&#xA;g&#xD;h'i\"/>");
    QTest::newRow("non-ascii as utf-8") << withPort("/dev/tty\xC3\x84\xE2\x82\xAC") << 2
                                        << QByteArray(
                                               "  <SerialPort SerialPortName=\"/dev/tty\xC3\x84\xE2\x82\xAC\"/>");
    QTest::newRow("every option changed")
        << allChanged() << 3
        << QByteArray(
               "  <ProgramConfig PollEncoder=\"False\" LCDBacklight=\"False\" USANumFormat=\"True\" "
               "ProgStepValue=\"12500\" BlinkingCursor=\"True\" UseEncoderConf=\"False\" ZeroSuppression=\"False\"/>");
    ConfigValues negative;
    // Written as a subtraction because C++ has no negative literals: -2147483648 would be a minus
    // applied to 2147483648, which does not fit a 32-bit int.
    negative.programStep = -2147483647 - 1;
    QTest::newRow("lowest step")
        << negative << 3
        << QByteArray("  <ProgramConfig PollEncoder=\"True\" LCDBacklight=\"True\" USANumFormat=\"False\" "
                      "ProgStepValue=\"-2147483648\" BlinkingCursor=\"False\" UseEncoderConf=\"True\" "
                      "ZeroSuppression=\"True\"/>");
}

void TestConfig::serializedLines()
{
    QFETCH(ConfigValues, values);
    QFETCH(int, line);
    QFETCH(QByteArray, text);
    const QByteArray bytes = serializeConfig(values).bytes;
    QVERIFY(bytes.endsWith("</KV284ControlConfig>\n"));
    const QList<QByteArray> lines = bytes.split('\n');
    QCOMPARE(lines.size(), 6); // five lines, each ended by LF
    QCOMPARE(lines.at(line), text);
}

void TestConfig::roundTrip_data()
{
    QTest::addColumn<ConfigValues>("values");
    QTest::newRow("defaults") << ConfigValues();
    QTest::newRow("every option changed") << allChanged();
    // The last five characters are the literal text &amp; and have to come back unchanged. This
    // fails if the writer leaves the ampersand alone or the reader resolves references twice.
    QTest::newRow("every escape") << withPort("&<>\"\t\n\r&amp;");
    // The letters b and e are written as \x62 and \x65 because a hex escape takes in every hex
    // digit that follows; a plain "be" after \x9C would become part of that escape. The name ends
    // in a four-byte UTF-8 character, which QString stores as a surrogate pair.
    QTest::newRow("non-ascii port") << withPort(
        "/dev/serial/by-id/usb-\xC3\x9C\x62\x65rtr\xC3\xA4ger_\xF0\x9F\x93\xBB");
    QTest::newRow("cdata end and apostrophe") << withPort("]]>'");
    QTest::newRow("spaces kept") << withPort("  two  spaces  ");
    ConfigValues extremes = allChanged();
    extremes.programStep = 2147483647;
    QTest::newRow("highest step") << extremes;
    extremes.programStep = -2147483647 - 1;
    QTest::newRow("lowest step") << extremes;
    extremes.programStep = 0;
    QTest::newRow("zero step") << extremes;
}

// Goes through memory first and through a real file second, so a failure shows whether the format
// or the file handling lost something.
void TestConfig::roundTrip()
{
    QFETCH(ConfigValues, values);
    const ConfigReadResult parsed = parseConfig(serializeConfig(values).bytes);
    QCOMPARE(parsed.status, ConfigReadResult::Ok);
    QCOMPARE(parsed.values, values);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(kConfigFileName);
    QCOMPARE(saveConfigFile(path, values).error, QString());
    const ConfigReadResult read = readConfigFile(path);
    QCOMPARE(read.status, ConfigReadResult::Ok);
    QCOMPARE(read.values, values);
}

// Below U+0020, XML 1.0 allows only tab, LF and CR, and it excludes U+FFFE and U+FFFF. Character
// references cannot express the forbidden ones either, so escaping is no way out and the
// serializer has to refuse the value.
void TestConfig::illegalCharacter_data()
{
    QTest::addColumn<QByteArray>("port");
    QTest::newRow("SOH") << QByteArray("/dev/tty\x01");
    QTest::newRow("unit separator") << QByteArray("\x1F");
    // The length is given because a QByteArray built from a bare char pointer would end at the NUL
    // and hold just "a".
    QTest::newRow("NUL") << QByteArray("a\0b", 3);
    QTest::newRow("escape") << QByteArray("\x1B[0m");
    // In UTF-8 the byte E9 opens a three-byte sequence, and here nothing follows it.
    QTest::newRow("bytes that are not utf-8") << QByteArray("/dev/tty\xE9");
    QTest::newRow("U+FFFE") << QByteArray("\xEF\xBF\xBE");
    QTest::newRow("U+FFFF") << QByteArray("x\xEF\xBF\xBF");
}

void TestConfig::illegalCharacter()
{
    QFETCH(QByteArray, port);
    const ConfigBytes serialized = serializeConfig(withPort(port));
    QVERIFY2(!serialized.ok(), "the port name was written");
    QCOMPARE(serialized.error, QString("Illegal character"));
}

// An option with an unusable value falls back to its own default without spoiling the rest of the
// file: the status stays Ok and the message empty. The value port, with defaults everywhere but in
// the port name, is therefore what such rows expect.
void TestConfig::readingRules_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<ConfigValues>("expected");

    const ConfigValues port = withPort("/dev/ttyS1");
    ConfigValues usa = port;
    usa.programUsaFormat = true;
    QTest::newRow("usa TRUE") << withProgramConfig("USANumFormat=\"TRUE\"") << usa;
    QTest::newRow("usa true") << withProgramConfig("USANumFormat=\"true\"") << usa;
    QTest::newRow("usa tRuE") << withProgramConfig("USANumFormat=\"tRuE\"") << usa;
    QTest::newRow("usa yes is the default") << withProgramConfig("USANumFormat=\"yes\"") << port;
    QTest::newRow("usa 1 is the default") << withProgramConfig("USANumFormat=\"1\"") << port;
    QTest::newRow("usa with a space is the default") << withProgramConfig("USANumFormat=\" true\"") << port;

    ConfigValues noZeros = port;
    noZeros.programZeroSuppression = false;
    QTest::newRow("zero suppression FALSE") << withProgramConfig("ZeroSuppression=\"FALSE\"") << noZeros;
    // The default here is true, so this row tells falling back to the default apart from reading
    // unknown text as false. The USANumFormat rows cannot show that, as their default is false.
    QTest::newRow("zero suppression no is the default") << withProgramConfig("ZeroSuppression=\"no\"") << port;
    // C5 BF is U+017F, which Unicode case folding turns into s. A comparison that folds all of
    // Unicode would accept this word as "false"; only ASCII letters may match regardless of case.
    // The literal is split because the e would otherwise join the hex escape.
    QTest::newRow("long s is not an ascii s") << withProgramConfig("ZeroSuppression=\"fal\xC5\xBF"
                                                                   "e\"")
                                              << port;

    ConfigValues step50 = port;
    step50.programStep = 50;
    QTest::newRow("step 50 unchanged") << withProgramConfig("ProgStepValue=\"50\"") << step50;
    ConfigValues negative = port;
    negative.programStep = -100;
    QTest::newRow("negative step unchanged") << withProgramConfig("ProgStepValue=\"-100\"") << negative;
    QTest::newRow("step abc") << withProgramConfig("ProgStepValue=\"abc\"") << port;
    QTest::newRow("step empty") << withProgramConfig("ProgStepValue=\"\"") << port;
    QTest::newRow("step 12.5") << withProgramConfig("ProgStepValue=\"12.5\"") << port;
    QTest::newRow("step 50abc") << withProgramConfig("ProgStepValue=\"50abc\"") << port;
    QTest::newRow("step hexadecimal") << withProgramConfig("ProgStepValue=\"0x10\"") << port;
    // One more than the largest 32-bit value, 2147483647. The step becomes the default 5000; it is
    // neither clamped nor wrapped to a negative number.
    QTest::newRow("step beyond 32 bits") << withProgramConfig("ProgStepValue=\"2147483648\"") << port;

    ConfigValues all = allChanged();
    all.serialPortName = "/dev/ttyS1";
    QTest::newRow("attributes in another order")
        << withProgramConfig("ZeroSuppression=\"False\" ProgStepValue=\"12500\" PollEncoder=\"False\" "
                             "UseEncoderConf=\"false\" USANumFormat=\"True\" LCDBacklight=\"false\" "
                             "BlinkingCursor=\"true\"")
        << all;
    // Comments, processing instructions, text, nested children and unknown attributes or elements
    // are passed over. The options that ProgramConfig does not mention keep their defaults.
    QTest::newRow("other attributes and elements")
        << QByteArray("<?xml version=\"1.0\"?>\n<!-- kept by hand -->\n<KV284ControlConfig Extra=\"x\" "
                      "ConfigVersion=\"1\">\n  <Window Left=\"10\"><Nested/></Window>\n"
                      "  <SerialPort Speed=\"9600\" SerialPortName=\"/dev/ttyS1\"/>\n  <?note hi?>\n"
                      "  <ProgramConfig Colour=\"red\" USANumFormat=\"True\">text<Child/></ProgramConfig>\n"
                      "</KV284ControlConfig>\n")
        << usa;
    QTest::newRow("another root name")
        << QByteArray("<Settings ConfigVersion=\"1\"><SerialPort SerialPortName=\"/dev/ttyS1\"/>"
                      "<ProgramConfig USANumFormat=\"True\"/></Settings>")
        << usa;
    // The second SerialPort and the second ProgramConfig contradict the first ones. If later
    // elements won, the port would be x and USANumFormat false.
    QTest::newRow("the first element of a name counts")
        << QByteArray(
               "<a ConfigVersion=\"1\"><SerialPort SerialPortName=\"/dev/ttyS1\"/><SerialPort SerialPortName=\"x\"/>"
               "<ProgramConfig USANumFormat=\"True\"/><ProgramConfig USANumFormat=\"False\"/></a>")
        << usa;
    // Only direct children of the root are read. The ProgramConfig inside b asks for USANumFormat
    // True, yet the expected value is the default false, as the root has no ProgramConfig of its
    // own.
    QTest::newRow("deeper elements do not count")
        << QByteArray(
               "<a ConfigVersion=\"1\"><b><SerialPort SerialPortName=\"x\"/><ProgramConfig USANumFormat=\"True\"/>"
               "</b><SerialPort SerialPortName=\"/dev/ttyS1\"/></a>")
        << port;
    QTest::newRow("no elements give the defaults") << QByteArray("<a ConfigVersion=\"1\"/>") << ConfigValues();
    // A tab given as a reference survives, whereas a raw tab in an attribute would reach the
    // reader as a space. &#x41; is the letter A.
    QTest::newRow("character references in the port name")
        << QByteArray("<a ConfigVersion=\"1\"><SerialPort SerialPortName=\"x&#9;&#x41;&amp;\"/></a>")
        << withPort("x\tA&");
    // Byte C4 in Latin-1 is U+00C4, expected here as the UTF-8 bytes C3 84. The port name is thus
    // held as UTF-8 whatever encoding the file declares.
    QTest::newRow("declared latin-1 is read as such")
        << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a ConfigVersion=\"1\">"
                      "<SerialPort SerialPortName=\"/dev/tty\xC4\"/></a>")
        << withPort("/dev/tty\xC3\x84");
}

void TestConfig::readingRules()
{
    QFETCH(QByteArray, file);
    QFETCH(ConfigValues, expected);
    const ConfigReadResult result = parseConfig(file);
    QCOMPARE(result.status, ConfigReadResult::Ok);
    QCOMPARE(result.message, QString());
    QCOMPARE(result.values, expected);
}

// The version is compared as text, not as a number, so "1.0" and " 1" are refused although both
// could be read as 1. Messages quote the version as found, which gives the trailing space for a
// missing one and two spaces for " 1".
void TestConfig::refusedFiles_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<ConfigReadResult::Status>("status");
    QTest::addColumn<QString>("message");
    const QString unreadable = "Error reading config file";
    QTest::newRow("version 1.0") << QByteArray("<a ConfigVersion=\"1.0\"><SerialPort SerialPortName=\"x\"/></a>")
                                 << ConfigReadResult::BadVersion << "Unknown configuration version 1.0";
    QTest::newRow("no version") << QByteArray(
                                       "<KV284ControlConfig><SerialPort SerialPortName=\"x\"/></KV284ControlConfig>")
                                << ConfigReadResult::BadVersion << "Unknown configuration version ";
    QTest::newRow("version with a space") << QByteArray("<a ConfigVersion=\" 1\"/>") << ConfigReadResult::BadVersion
                                          << "Unknown configuration version  1";
    QTest::newRow("version on a child only") << QByteArray("<a><SerialPort ConfigVersion=\"1\"/></a>")
                                             << ConfigReadResult::BadVersion << "Unknown configuration version ";
    QTest::newRow("not xml") << QByteArray("SerialPort=/dev/ttyUSB0\n") << ConfigReadResult::Unreadable << unreadable;
    QTest::newRow("empty") << QByteArray() << ConfigReadResult::Unreadable << unreadable;
    // Dropping ten bytes leaves the end tag as "</KV284Contr". The settings before it are
    // complete, but a file that is not well formed is refused as a whole.
    QTest::newRow("cut short") << DefaultsFile.left(DefaultsFile.size() - 10) << ConfigReadResult::Unreadable
                               << unreadable;
    QTest::newRow("content after the root") << DefaultsFile + "<again/>" << ConfigReadResult::Unreadable << unreadable;
    QTest::newRow("not utf-8") << QByteArray("<a ConfigVersion=\"1\"><SerialPort SerialPortName=\"\xE9\xFF\"/></a>")
                               << ConfigReadResult::Unreadable << unreadable;
    QTest::newRow("control character") << QByteArray("<a ConfigVersion=\"1\"><SerialPort SerialPortName=\"\x01\"/></a>")
                                       << ConfigReadResult::Unreadable << unreadable;
    // The length 10 keeps the three NUL bytes at the end. The literal is split because the E of
    // ELF is a hex digit and would be taken into \x7F.
    QTest::newRow("binary") << QByteArray("\x7F"
                                          "ELF\x02\x01\x01\0\0\0",
                                          10)
                            << ConfigReadResult::Unreadable << unreadable;
    // The root with version 2 comes before the mismatched tag, yet the damage is what gets
    // reported. A bad version may therefore be announced only after the document has been read to
    // its end.
    QTest::newRow("wrong version and damaged")
        << QByteArray("<a ConfigVersion=\"2\"><b></a>") << ConfigReadResult::Unreadable << unreadable;
}

void TestConfig::refusedFiles()
{
    QFETCH(QByteArray, file);
    QFETCH(ConfigReadResult::Status, status);
    QFETCH(QString, message);
    const ConfigReadResult result = parseConfig(file);
    QCOMPARE(result.status, status);
    QCOMPARE(result.message, message);
    // A refused file yields plain defaults. Nothing already read from it may leak out, such as the
    // port x in the version 1.0 row.
    QCOMPARE(result.values, ConfigValues());
}

// The column kind picks the set-up in the test below. "missing" has no branch there, as a fresh
// temporary directory already lacks the file.
void TestConfig::readFileFailures_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<ConfigReadResult::Status>("status");
    QTest::newRow("no file") << "missing" << ConfigReadResult::Missing;
    QTest::newRow("dangling symbolic link") << "dangling" << ConfigReadResult::Missing;
    QTest::newRow("a directory") << "directory" << ConfigReadResult::Unreadable;
    QTest::newRow("a device") << "device" << ConfigReadResult::Unreadable;
    QTest::newRow("no read permission") << "unreadable" << ConfigReadResult::Unreadable;
    QTest::newRow("larger than any configuration") << "huge" << ConfigReadResult::Unreadable;
    QTest::newRow("symbolic link to a good file") << "link" << ConfigReadResult::Ok;
}

void TestConfig::readFileFailures()
{
    QFETCH(QString, kind);
    QFETCH(ConfigReadResult::Status, status);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(kConfigFileName);
    // The link exists but its target does not. Opening follows the link, so this has to count as a
    // missing file and not as an unreadable one.
    if (kind == "dangling") {
        QVERIFY(QFile::link(dir.filePath("gone"), path));
    } else if (kind == "directory") {
        QVERIFY(QDir().mkpath(path));
    } else if (kind == "device") {
        // /dev/zero never reaches an end, so reading it until the end of the file would not stop.
        // It must be refused as something other than a regular file or by a bound on the size.
        QVERIFY(QFile::link("/dev/zero", path));
    } else if (kind == "unreadable") {
        writeFile(path, DefaultsFile);
        QFile::setPermissions(path, QFileDevice::WriteOwner);
        // Root can open a file whatever its mode, and then there is no failure to test.
        if (QFile(path).open(QIODevice::ReadOnly))
            QSKIP("this user reads files without read permission");
    } else if (kind == "huge") {
        // The comment's filling alone is kMaxConfigFileSize bytes, so with the tags around it the
        // file is over the limit. It is well-formed XML with version 1, which leaves the size as
        // the only ground for refusing it.
        writeFile(path, "<a ConfigVersion=\"1\"><!--" + QByteArray(kMaxConfigFileSize, 'x') + "--></a>");
    } else if (kind == "link") {
        writeFile(dir.filePath("real.xml"), DefaultsFile);
        QVERIFY(QFile::link(dir.filePath("real.xml"), path));
    }
    const ConfigReadResult result = readConfigFile(path);
    QCOMPARE(result.status, status);
    if (status == ConfigReadResult::Missing)
        QCOMPARE(result.message, QString("No configuration file found.\nPlese select the encoder serial port\n\n"
                                         "Serial port configuration dialog will be automatically invoked."));
    else if (status == ConfigReadResult::Unreadable)
        QCOMPARE(result.message, QString("Error reading config file"));
    else
        QCOMPARE(result.values, withPort("/dev/ttyUSB0"));
}

// The first non-empty value among home, temp, tmp and tmpdir wins, and /tmp/ is used when all four
// are empty. A slash is added unless the value already ends in a slash or a backslash: "/home/op"
// gives "/home/op/", and "/" stays "/".
void TestConfig::pathRule_data()
{
    QTest::addColumn<QByteArray>("home");
    QTest::addColumn<QByteArray>("temp");
    QTest::addColumn<QByteArray>("tmp");
    QTest::addColumn<QByteArray>("tmpdir");
    QTest::addColumn<QString>("directory");
    QTest::newRow("home without slash") << QByteArray("/home/op") << QByteArray() << QByteArray() << QByteArray()
                                        << "/home/op/";
    QTest::newRow("home with slash") << QByteArray("/home/op/") << QByteArray() << QByteArray() << QByteArray()
                                     << "/home/op/";
    QTest::newRow("home with backslash") << QByteArray("C:\\op\\") << QByteArray() << QByteArray() << QByteArray()
                                         << "C:\\op\\";
    QTest::newRow("home wins over the temporary directories")
        << QByteArray("/home/op") << QByteArray("/t1") << QByteArray("/t2") << QByteArray("/t3") << "/home/op/";
    QTest::newRow("temp when home is empty")
        << QByteArray() << QByteArray("/t1") << QByteArray("/t2") << QByteArray("/t3") << "/t1/";
    QTest::newRow("tmp when temp is empty")
        << QByteArray() << QByteArray() << QByteArray("/t2/") << QByteArray("/t3") << "/t2/";
    QTest::newRow("tmpdir alone") << QByteArray() << QByteArray() << QByteArray() << QByteArray("/var/tmp")
                                  << "/var/tmp/";
    QTest::newRow("all empty") << QByteArray() << QByteArray() << QByteArray() << QByteArray() << "/tmp/";
    QTest::newRow("root directory") << QByteArray("/") << QByteArray() << QByteArray() << QByteArray() << "/";
    QTest::newRow("utf-8 home") << QByteArray("/home/j\xC3\xBCrgen") << QByteArray() << QByteArray() << QByteArray()
                                << QString::fromUtf8("/home/j\xC3\xBCrgen/");
}

// The candidates are passed as arguments, so the rule is tested without changing the environment
// of the process.
void TestConfig::pathRule()
{
    QFETCH(QByteArray, home);
    QFETCH(QByteArray, temp);
    QFETCH(QByteArray, tmp);
    QFETCH(QByteArray, tmpdir);
    QFETCH(QString, directory);
    QCOMPARE(configHomeFrom(home, temp, tmp, tmpdir), directory);
}

// The path is worked out on the first call and kept, so the later change of HOME must not move the
// file. HOME stays changed afterwards, which does not matter to tests that pass their own paths.
void TestConfig::filePathIsKeptForTheProcess()
{
    // Nothing else in this program calls configFilePath, so this is its first use.
    qputenv("HOME", "/home/op");
    QCOMPARE(configFilePath(), QString("/home/op/.KV284ControlConfig.xml"));
    qputenv("HOME", "/elsewhere");
    QCOMPARE(configFilePath(), QString("/home/op/.KV284ControlConfig.xml"));
}

void TestConfig::newFileGetsPermissionsLessUmask()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(kConfigFileName);
    // With the mask 027 a file created with mode 0666 ends up as 0640: the group loses write, and
    // others lose everything.
    const mode_t old = ::umask(027);
    QCOMPARE(saveConfigFile(path, ConfigValues()).error, QString());
    ::umask(old);
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
    // st_mode also holds the file type; 07777 keeps the permission, set-id and sticky bits for the
    // comparison.
    QCOMPARE(info.st_mode & 07777, mode_t(0640));
    QCOMPARE(currentUmask(), old);
}

void TestConfig::existingFileKeepsPermissions()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(kConfigFileName);
    writeFile(path, DefaultsFile);
    // 0604 is deliberately odd: a new file with mode 0666 would need the umask 062 to get it.
    // Finding it after the save therefore shows that the old file's mode was carried over.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0604) == 0);
    QCOMPARE(saveConfigFile(path, allChanged()).error, QString());
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
    QCOMPARE(info.st_mode & 07777, mode_t(0604));
    QCOMPARE(readFile(path), serializeConfig(allChanged()).bytes);
}

// The save has to reach the link's target and leave the link in place. Renaming a new file over
// the path itself would turn the link into a regular file and leave shared-config.xml with its old
// content.
void TestConfig::saveThroughSymbolicLink()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(kConfigFileName);
    const QString real = dir.filePath("shared-config.xml");
    writeFile(real, DefaultsFile);
    QVERIFY(QFile::link(real, path));
    QCOMPARE(saveConfigFile(path, allChanged()).error, QString());
    QVERIFY(QFileInfo(path).isSymLink());
    QCOMPARE(readFile(real), serializeConfig(allChanged()).bytes);
}

// The column error holds only the beginning of the message; the path and any details after it are
// checked separately or left open.
void TestConfig::failedSaveKeepsOldFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("error");
    QTest::newRow("forbidden character") << "character"
                                         << "Illegal character";
    // A usable file there is written in place instead (savedInPlaceInLockedDirectory); an unreadable one
    // could not be kept aside first.
    QTest::newRow("directory not writable, file unreadable") << "locked"
                                                             << "Cannot write the configuration file";
    QTest::newRow("disk full") << "full"
                               << "Cannot write the configuration file";
    QTest::newRow("path is a directory") << "directory"
                                         << "Cannot read the configuration file";
    QTest::newRow("no such directory") << "nodir"
                                       << "Cannot write the configuration file";
}

void TestConfig::failedSaveKeepsOldFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, error);
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    // The file lives one level below the temporary directory, so that home can be locked or listed
    // on its own.
    const QString dir = temp.filePath("home");
    QVERIFY(QDir().mkpath(dir));
    QString path = dir + "/" + kConfigFileName;
    // The locked case needs content that cannot be parsed, because a valid file would be saved in
    // place and the save would succeed.
    const QByteArray old = kind == "locked" ? QByteArray("not a configuration") : serializeConfig(allChanged()).bytes;
    writeFile(path, old);
    ConfigValues values;
    QString failure;

    if (kind == "full") {
        // Even the shortest configuration is longer than 100 bytes, so the write breaks off
        // partway. The old file was written before the limit applied and must survive whole.
        saveWithFileSizeLimit(100, path, values, &failure);
    } else {
        // Only the locked case creates the object. It is released at the end of this block, before
        // the checks below and before temp is removed.
        std::unique_ptr<LockedDirectory> lock;
        if (kind == "character") {
            values.serialPortName = "/dev/tty\x07";
        } else if (kind == "locked") {
            lock = std::make_unique<LockedDirectory>(dir);
            if (!lock->locked())
                QSKIP("cannot make a directory unwritable here");
        } else if (kind == "directory") {
            QVERIFY(QFile::remove(path));
            // The subdirectory makes the directory at path non-empty, so it can be neither removed
            // with rmdir nor replaced by a rename without being noticed.
            QVERIFY(QDir().mkpath(path + "/inside"));
        } else if (kind == "nodir") {
            // Only path moves to a directory that does not exist. The old file stays in home, and
            // the check at the end still looks for it there.
            path = dir + "/missing/" + kConfigFileName;
        }
        failure = saveConfigFile(path, values).error;
    }

    QVERIFY2(failure.startsWith(error), qPrintable(failure));
    // A forbidden character is a matter of the value and not of the file, so that message need not
    // name the path.
    if (kind != "character")
        QVERIFY2(failure.contains(path), qPrintable(failure));
    if (kind == "directory") {
        QVERIFY(QFileInfo(path + "/inside").isDir());
        QCOMPARE(entries(dir), QStringList{kConfigFileName});
    } else {
        QCOMPARE(readFile(dir + "/" + kConfigFileName), old);
        // No temporary file is left beside it.
        QCOMPARE(entries(dir), QStringList{kConfigFileName});
    }
}

void TestConfig::damagedFileIsKeptAsBad_data()
{
    QTest::addColumn<QByteArray>("damaged");
    QTest::newRow("not xml") << QByteArray("SerialPort=/dev/ttyUSB0\n");
    // The first line takes 39 bytes with its LF, so 60 bytes end inside the root's start tag, just
    // after "<KV284ControlConfig C".
    QTest::newRow("cut short") << DefaultsFile.left(60);
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not utf-8") << QByteArray("<a ConfigVersion=\"1\"><SerialPort SerialPortName=\"\xE9\"/></a>");
    QTest::newRow("too large") << QByteArray("<a ConfigVersion=\"1\"><!--" + QByteArray(kMaxConfigFileSize, 'x') +
                                             "--></a>");
}

// The damaged bytes must move aside unchanged before the new file takes their place. Only one such
// copy is kept: an older .bad file is overwritten. The directory listing also shows that no
// temporary file remains.
void TestConfig::damagedFileIsKeptAsBad()
{
    QFETCH(QByteArray, damaged);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(kConfigFileName);
    const QString bad = path + ".bad";
    writeFile(path, damaged);
    writeFile(bad, "an older damaged file");
    const ConfigSaveResult saved = saveConfigFile(path, allChanged());
    QCOMPARE(saved.error, QString());
    QCOMPARE(readFile(path), serializeConfig(allChanged()).bytes);
    QCOMPARE(readFile(bad), damaged);
    QCOMPARE(saved.note, "Unreadable configuration file kept as " + bad);
    QCOMPARE(entries(dir.path()), (QStringList{kConfigFileName, QString(kConfigFileName) + ".bad"}));
}

// The suffix is .v followed by the version without characters unfit for a file name. "../../x y"
// loses its slashes and its space and becomes "....xy", so the copy cannot land in another
// directory. An empty version is replaced by "unknown" in the name, while the note still shows it
// empty.
void TestConfig::otherVersionIsKeptAside_data()
{
    QTest::addColumn<QByteArray>("root");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("version");
    QTest::newRow("version 2") << QByteArray("<KV284ControlConfig ConfigVersion=\"2\"/>") << ".v2"
                               << "2";
    QTest::newRow("no version") << QByteArray("<KV284ControlConfig/>") << ".vunknown"
                                << "";
    QTest::newRow("a version that names a path stays in the folder")
        << QByteArray("<KV284ControlConfig ConfigVersion=\"../../x y\"/>") << ".v....xy"
        << "../../x y";
}

void TestConfig::otherVersionIsKeptAside()
{
    QFETCH(QByteArray, root);
    QFETCH(QString, suffix);
    QFETCH(QString, version);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(kConfigFileName);
    const QString aside = path + suffix;
    writeFile(path, root);
    writeFile(aside, "an older file of that version");
    // The box that reports the version says where the file will be kept.
    const ConfigReadResult read = readConfigFile(path);
    QCOMPARE(read.status, ConfigReadResult::BadVersion);
    // readConfigFile adds this sentence to what parseConfig reports, as only the former knows the
    // path. The name announced here has to be the one the save really uses, which is why both are
    // compared with aside.
    QVERIFY2(read.message.endsWith("\nThe file will be kept as " + aside + " when the options are next saved."),
             qPrintable(read.message));
    const ConfigSaveResult saved = saveConfigFile(path, ConfigValues());
    QCOMPARE(saved.error, QString());
    QCOMPARE(readFile(path), serializeConfig(ConfigValues()).bytes);
    QCOMPARE(readFile(aside), root);
    QCOMPARE(saved.note, "Configuration file of version " + version + " kept as " + aside);
    QCOMPARE(entries(dir.path()), (QStringList{kConfigFileName, QString(kConfigFileName) + suffix}));
}

void TestConfig::savedInPlaceInLockedDirectory()
{
    // A read-only home with a writable configuration file: no file can be made beside it, so the file itself
    // is written.
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QString dir = temp.filePath("home");
    QVERIFY(QDir().mkpath(dir));
    const QString path = dir + "/" + kConfigFileName;
    // The hundred spaces make the old file longer than the new one, so a missing truncation would
    // show. White space after the root is legal XML, so the file still counts as readable and
    // nothing has to be kept aside.
    writeFile(path, serializeConfig(allChanged()).bytes + QByteArray(100, ' '));
    {
        LockedDirectory lock(dir);
        if (!lock.locked())
            QSKIP("cannot make a directory unwritable here");
        const ConfigSaveResult saved = saveConfigFile(path, ConfigValues());
        QCOMPARE(saved.error, QString());
        // An empty note means that no old file was moved aside.
        QCOMPARE(saved.note, QString());
    }
    // Cut to the new content's length: nothing of the longer old file is left at its end.
    QCOMPARE(readFile(path), serializeConfig(ConfigValues()).bytes);
    QCOMPARE(entries(dir), QStringList{kConfigFileName});
}

// The set holds pointers to the members of ConfigValues that the user has set. Those fields are
// taken from the current values and all others from the stored ones, so one dialog does not
// overwrite options it never showed.
void TestConfig::mergeForSave_data()
{
    QTest::addColumn<ConfigKeys>("set");
    QTest::addColumn<ConfigValues>("expected");
    const ConfigValues stored = allChanged();
    QTest::newRow("nothing set keeps everything stored") << ConfigKeys() << stored;
    ConfigValues port = stored;
    port.serialPortName = "/dev/ttyUSB7";
    QTest::newRow("port dialog") << ConfigKeys{&ConfigValues::serialPortName} << port;
    ConfigValues step = stored;
    step.programStep = 100;
    QTest::newRow("step dialog") << ConfigKeys{&ConfigValues::programStep} << step;
    ConfigValues options = stored;
    options.programUsaFormat = false;
    options.pollEncoder = true;
    // The current values hold the defaults for these two, USA format false and poll true, and the
    // stored ones the opposite. The expected result differs from the stored values in just these
    // fields.
    QTest::newRow("two options") << ConfigKeys{&ConfigValues::programUsaFormat, &ConfigValues::pollEncoder} << options;
    // With each field named, nothing of the stored values remains and the result equals the
    // current values. The lambda builds them again just as the test below does, so the two have to
    // be changed together.
    QTest::newRow("everything set")
        << ConfigKeys{&ConfigValues::serialPortName,   &ConfigValues::programZeroSuppression,
                      &ConfigValues::programUsaFormat, &ConfigValues::blinkingCursor,
                      &ConfigValues::lcdBacklight,     &ConfigValues::useEncoderConf,
                      &ConfigValues::pollEncoder,      &ConfigValues::programStep}
        << [] {
               ConfigValues current;
               current.serialPortName = "/dev/ttyUSB7";
               current.programStep = 100;
               return current;
           }();
}

void TestConfig::mergeForSave()
{
    QFETCH(ConfigKeys, set);
    QFETCH(ConfigValues, expected);
    ConfigValues current;
    current.serialPortName = "/dev/ttyUSB7";
    current.programStep = 100;
    // The leading :: is needed because the slot of the same name hides the free function inside
    // this class.
    QCOMPARE(::mergeForSave(allChanged(), current, set), expected);
}

void TestConfig::saveBeforeFirstReadKeepsStoredValues()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(kConfigFileName);
    // The operator confirms the port dialog before the first connection: memory holds start-up values.
    ConfigValues current;
    current.serialPortName = "/dev/ttyUSB7";

    // No file exists yet, so there is nothing to merge with and the current values come back as
    // they are.
    QCOMPARE(mergeWithStoredConfig(path, current, ConfigKeys{&ConfigValues::serialPortName}), current);

    QCOMPARE(saveConfigFile(path, allChanged()).error, QString());
    QCOMPARE(
        saveConfigFile(path, mergeWithStoredConfig(path, current, ConfigKeys{&ConfigValues::serialPortName})).error,
        QString());
    // Only the port comes from memory. The step, for example, has to stay at the stored 12500 and
    // not fall back to the 5000 that current still holds.
    ConfigValues expected = allChanged();
    expected.serialPortName = "/dev/ttyUSB7";
    QCOMPARE(readConfigFile(path).values, expected);

    // A file that cannot be read counts like a missing one: the result is the current values, not
    // a mix with fragments of the damaged file.
    writeFile(path, "damaged");
    QCOMPARE(mergeWithStoredConfig(path, current, ConfigKeys{&ConfigValues::serialPortName}), current);
}

// Makes a main() with a QCoreApplication, so the tests run without a display. The .moc include
// after it is needed because a class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestConfig)
#include "tst_config.moc"
