// SPDX-License-Identifier: GPL-3.0-or-later
// The command line: the parser's answers, the real program's help, version and mistakes without a display,
// --port with --connect in the real program against the simulated encoder, and the port for this run in
// the session: used for the connection, shown in the port dialog, never saved.
#include "childprocess.h"
#include "commandline.h"
#include "programversion.h"
#include "serialportdialog.h"
#include "serveraddress.h"
#include "simwindow.h"

#include <QDir>
#include <QHostAddress>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <climits>
#include <cstdlib>
#include <unistd.h>
#include <variant>

using namespace std::chrono_literals;

namespace {

// Upper bound for each wait on the real program: start, finish, first polls and ending. The waits
// return as soon as their condition holds, so the minute costs time only in a run that is failing
// anyway.
constexpr int kProcessDeadlineMs = 60000;

// The program is looked for beside the test executable, so both have to be built into the same
// directory. applicationDirPath() needs the application object, which exists once the test slots
// run.
QString programPath()
{
    return QCoreApplication::applicationDirPath() + QLatin1String("/kv284control");
}

// The environment of a shell without any display.
QProcessEnvironment withoutDisplay()
{
    // A copy of the test's own environment; removing variables here changes nothing for the test
    // itself. QT_QPA_PLATFORM goes as well, because an inherited "offscreen" would let the program
    // open windows without a display and hide exactly what these runs check.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(name));
    return environment;
}

// The IPv4 TCP port on which the process listens, found by the inodes of its sockets; 0 when it listens
// on none.
quint16 listeningPort(qint64 pid)
{
    // The inodes stay as text, since both the link targets and the kernel's table spell them in
    // decimal and can be compared byte for byte.
    QSet<QByteArray> inodes;
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    // Links to sockets point at no real path, so QDir counts them as broken links and lists them
    // only with QDir::System. Without that flag the set stays empty and the answer is 0.
    for (const QString &fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[PATH_MAX] = {};
        // readlink() does not terminate its result and returns -1 when it fails, for instance when
        // the descriptor was closed after the listing. The length is therefore checked, and a
        // failed link becomes an empty one that matches no prefix.
        const ssize_t length = ::readlink(QFile::encodeName(fds.filePath(fd)).constData(), target, sizeof target - 1);
        const QByteArray link(target, length > 0 ? length : 0);
        if (link.startsWith("socket:["))
            inodes.insert(link.mid(8).chopped(1));
    }
    // This table holds the IPv4 sockets of the process's whole network namespace, other programs'
    // included, which is why the rows are matched against the inodes collected above.
    QFile table(QStringLiteral("/proc/%1/net/tcp").arg(pid));
    if (!table.open(QIODevice::ReadOnly))
        return 0;
    table.readLine(); // the heading
    while (!table.atEnd()) {
        // sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid timeout inode
        const QList<QByteArray> fields = table.readLine().simplified().split(' ');
        // State 0A is a listening socket and field 9 is the inode; the size check comes first so
        // that a short row is passed over. The port is the hexadecimal part after the colon of the
        // local address: "0100007F:11BA" gives 11BA, which is 4538. The first matching row wins.
        if (fields.size() > 9 && fields.at(3) == "0A" && inodes.contains(fields.at(9)))
            return quint16(fields.at(1).split(':').value(1).toUInt(nullptr, 16));
    }
    return 0;
}

// One rig-control command and its first answer line.
QByteArray askServer(quint16 port, const QByteArray &command)
{
    // A failure comes back as text instead of ending the test here, so the caller's single
    // QCOMPARE shows either the wrong answer or the reason there was none.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(10000))
        return "no connection: " + socket.errorString().toUtf8();
    // The bytes are only queued by this call. They leave, and the answer arrives, while qWaitFor()
    // below runs the event loop.
    socket.write(command);
    QByteArray answer;
    if (!QTest::qWaitFor(
            [&] {
                // Reading comes before the look at the state, so bytes that arrived together with
                // the server's closing are kept. A closed connection ends the wait too, and
                // whatever was received until then is returned, with or without a newline.
                answer += socket.readAll();
                return answer.contains('\n') || socket.state() != QAbstractSocket::ConnectedState;
            },
            30000))
        return "no answer: " + answer;
    return answer;
}

// Ends the program as a desktop session's end would. A program ended by a signal cannot remove the lock
// file of its port; that is done here so that no test leaves one behind.
void endProgram(QProcess &program, const QByteArray &portPath)
{
    // Taken before the program ends, since QProcess reports 0 as the process number afterwards and
    // the lock file could no longer be recognised.
    const qint64 pid = program.processId();
    endChildProcess(program, kProcessDeadlineMs);
    // The port may be given as a symbolic link, while the lock file is named after the device
    // behind it. The link must still exist here, so the simulator has to outlive this call; if it
    // does not resolve, no lock is looked for. The resolved name is allocated by realpath() and
    // freed below.
    char *device = ::realpath(portPath.constData(), nullptr);
    if (!device)
        return;
    const QByteArray name = QFileInfo(QFile::decodeName(device)).fileName().toLocal8Bit();
    std::free(device);
    // Only the last part of the device's path goes into the lock's name: /dev/ttyUSB1 would give
    // LCK..ttyUSB1.
    QFile lock(QLatin1String("/run/lock/LCK..") + QString::fromLocal8Bit(name));
    // The lock is removed only if the number in it is that of the program just ended. A lock that
    // another process has taken on the same device name is left alone; trimmed() drops the padding
    // around the number.
    if (lock.open(QIODevice::ReadOnly) && lock.readAll().trimmed().toLongLong() == pid) {
        lock.close();
        lock.remove();
    }
}

// A port dialog answer: notes what the dialog shows, types a name and presses OK.
std::function<int(QDialog &)> typeAndAccept(QString *shown, const QString &typed)
{
    // Captured by value, because the function runs later, when the dialog opens, and
    // typeAndAccept() has long returned. The string behind "shown" belongs to the caller and must
    // live until then. The cast holds only for the port dialog, so this answer has to be queued
    // where that dialog is the next to open.
    return [=](QDialog &d) {
        auto &dialog = static_cast<SerialPortDialog &>(d);
        *shown = dialog.portEdit()->text();
        // The old text has been noted just before this; after the replacement the port that the
        // dialog offered would be lost.
        dialog.portEdit()->setText(typed);
        // Pressing the button sends the name through the dialog's own handling, and the result
        // returned is the one the dialog then holds, not an acceptance assumed here.
        dialog.okButton()->click();
        return dialog.result();
    };
}

// Reads the file back through the program's own parser. An unreadable file only warns and still
// yields values, so the caller's comparison is what fails, with the parser's reason printed before
// it.
ConfigValues savedConfig()
{
    const ConfigReadResult saved = parseConfig(readTestConfig());
    if (saved.status != ConfigReadResult::Ok)
        qWarning("the saved configuration is not readable: %s", qPrintable(saved.detail));
    return saved.values;
}

// The port in the configuration differs from every port given for a run. It therefore shows which
// of the two was used: a session that took this one would not reach the simulator, and a save that
// kept it proves the given port was not written.
const QByteArray kStoredPort = "/dev/ttyKV284Stored7";

} // namespace

// Qt Test runs the private slots in the order declared here. A slot whose name ends in _data fills
// the table for the slot without that ending, which then runs once for each row with the columns
// fetched by name.
class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Called before anything touches the configuration, since init() and the later tests work
        // on the file at testConfigPath().
        testHome();
        setProgramIdentity();
    }
    // Runs before each row of each test, so no row sees a configuration saved by the one before
    // it. The row "no configuration file" depends on this. A file that is not there is no error:
    // the result of remove() is ignored.
    void init() { QFile::remove(testConfigPath()); }

    void parse_data();
    void radioForThisRun_data();
    void radioForThisRun();
    void radioOffsetForThisRun_data();
    void radioOffsetForThisRun();
    void serverForThisRun_data();
    void serverForThisRun();
    void parse();
    void addressReaders_data();
    void addressReaders();
    void programWithoutDisplay_data();
    void programWithoutDisplay();
    void programConnectsToThePortGiven();
    void portForThisRunIsNotSaved_data();
    void portForThisRunIsNotSaved();
    void portChosenInTheDialogIsSaved_data();
    void portChosenInTheDialogIsSaved();
};

// Each row is an argument list without the program's name, and exitCode decides which columns
// count: with -1 parse() compares port and connect only, otherwise the exit status and the texts.
// The columns that do not count hold fillers.
void TestCommandLine::parse_data()
{
    QTest::addColumn<QStringList>("arguments");
    // -1: the program runs with the options; else the program ends with this status and these texts.
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("port");
    QTest::addColumn<bool>("connect");
    // The whole standard output when not null, else texts it must hold.
    QTest::addColumn<QString>("output");
    QTest::addColumn<QStringList>("outputHolds");
    QTest::addColumn<QString>("error");

    const QString hint = QStringLiteral("Try 'kv284control --help' for more information.\n");
    const QStringList helpHolds = {"Usage: kv284control [options]",
                                   "-h, --help",
                                   "-v, --version",
                                   "--port <path>",
                                   "--connect",
                                   "--radio-model <number>",
                                   "--radio-port <path|host:port>",
                                   "--radio-speed <baud>",
                                   "--listen <address:port>",
                                   "--allow <cidr,...>"};
    const QString version = QLatin1String("KV284Control ") + QLatin1String(kProgramVersion) + QLatin1Char('\n');
    // Null and empty mean different things in the output column. Null skips the comparison of the
    // whole text and leaves it to outputHolds; empty demands that nothing at all is written to
    // standard output, as for the mistakes below.
    const QString none;
    const QString empty = QStringLiteral("");

    QTest::newRow("no options") << QStringList{} << -1 << QByteArray() << false << none << QStringList{} << none;
    QTest::newRow("--port PATH") << QStringList{"--port", "/dev/ttyUSB1"} << -1 << QByteArray("/dev/ttyUSB1") << false
                                 << none << QStringList{} << none;
    QTest::newRow("--port=PATH") << QStringList{"--port=/dev/serial/by-id/usb-1a86_USB_Serial-if00-port0"} << -1
                                 << QByteArray("/dev/serial/by-id/usb-1a86_USB_Serial-if00-port0") << false << none
                                 << QStringList{} << none;
    QTest::newRow("--connect") << QStringList{"--connect"} << -1 << QByteArray() << true << none << QStringList{}
                               << none;
    // The switch stands before the option with a value here, so the row also shows that --connect
    // does not take the next word for itself.
    QTest::newRow("--port and --connect") << QStringList{"--connect", "--port", "/dev/ttyACM0"} << -1
                                          << QByteArray("/dev/ttyACM0") << true << none << QStringList{} << none;
    // These options reach the parser still in the list. Neither "-platform" nor its separate value
    // "offscreen" may count as an unknown option or an unexpected argument.
    QTest::newRow("Qt's own options") << QStringList{"-platform", "offscreen", "-style=fusion", "-reverse"} << -1
                                      << QByteArray() << false << none << QStringList{} << none;
    QTest::newRow("--help") << QStringList{"--help"} << 0 << QByteArray() << false << QString() << helpHolds << none;
    // Help wins over the other options: a valid --port beside it does not make the program run.
    QTest::newRow("-h") << QStringList{"-h", "--port", "/dev/ttyUSB1"} << 0 << QByteArray() << false << QString()
                        << helpHolds << none;
    QTest::newRow("--version") << QStringList{"--version"} << 0 << QByteArray() << false << version << QStringList{}
                               << none;
    QTest::newRow("-v") << QStringList{"-v"} << 0 << QByteArray() << false << version << QStringList{} << none;
    // Only the option is reported. The number after it is not complained about as a second
    // mistake, because the expected error is compared as a whole.
    QTest::newRow("unknown option") << QStringList{"--frequency", "7074000"} << 2 << QByteArray() << false << empty
                                    << QStringList{} << "kv284control: Unknown option 'frequency'.\n" + hint;
    // --port stands last so that no word is left to be its value. The next row differs: "--port="
    // does give a value, an empty one, and gets a message of its own.
    QTest::newRow("--port without a value") << QStringList{"--connect", "--port"} << 2 << QByteArray() << false << empty
                                            << QStringList{} << "kv284control: Missing value after '--port'.\n" + hint;
    QTest::newRow("--port with an empty value")
        << QStringList{"--port="} << 2 << QByteArray() << false << empty << QStringList{}
        << "kv284control: The path after '--port' is empty.\n" + hint;
    QTest::newRow("an argument") << QStringList{"/dev/ttyUSB0"} << 2 << QByteArray() << false << empty << QStringList{}
                                 << "kv284control: Unexpected argument '/dev/ttyUSB0'.\n" + hint;
}

void TestCommandLine::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, port);
    QFETCH(bool, connect);
    QFETCH(QString, output);
    QFETCH(QStringList, outputHolds);
    QFETCH(QString, error);

    // The parser expects the program's path as the first element, as in argv. The expected
    // messages still begin with plain "kv284control:", so the directory must not show up in them.
    const CommandLineResult result = parseCommandLine(QStringList{"/usr/bin/kv284control"} + arguments);
    // The result holds either options to run with or a way to exit. get_if() gives null for the
    // alternative that is not held, so a wrong outcome fails with the parser's own message instead
    // of an exception.
    if (exitCode < 0) {
        const auto *options = std::get_if<CommandLineOptions>(&result);
        if (!options)
            QFAIL(qPrintable("the program ends: " + std::get<CommandLineExit>(result).standardError));
        QCOMPARE(options->port, port);
        QCOMPARE(options->connect, connect);
        return;
    }
    const auto *exit = std::get_if<CommandLineExit>(&result);
    QVERIFY(exit);
    QCOMPARE(exit->exitCode, exitCode);
    if (!output.isNull())
        QCOMPARE(exit->standardOutput, output);
    for (const QString &text : outputHolds)
        QVERIFY2(exit->standardOutput.contains(text), qPrintable(text + " missing from:\n" + exit->standardOutput));
    // Compared for help and version too, where the expected text is null. QString treats null and
    // empty as equal, so those rows demand a silent standard error.
    QCOMPARE(exit->standardError, error);
}

// The run's radio is written as one text, "model port speed", and a null text stands for no radio
// option at all. A row with an error expects the program to end, and its radio column is not
// looked at.
void TestCommandLine::radioForThisRun_data()
{
    QTest::addColumn<QStringList>("arguments");
    // "model port speed" as the run takes them, or the mistake the program ends with.
    QTest::addColumn<QString>("radio");
    QTest::addColumn<QString>("error");
    const QString hint = QStringLiteral("Try 'kv284control --help' for more information.\n");
    QTest::newRow("none") << QStringList{"--connect"} << QString() << QString();
    // No speed is given, so the expected text ends in 0. The port may be host:port as well as a
    // device path.
    QTest::newRow("a rigctld on the network")
        << QStringList{"--radio-model", "2", "--radio-port", "127.0.0.1:4532", "--connect"} << "2 127.0.0.1:4532 0"
        << QString();
    QTest::newRow("a serial radio at its speed")
        << QStringList{"--radio-model=1020", "--radio-port=/dev/ttyUSB1", "--radio-speed=38400"}
        << "1020 /dev/ttyUSB1 38400" << QString();
    // Model 0 is a choice, not the absence of one: the expected text is 0, an empty port and 0,
    // hence the two blanks. It is not empty, so radioForThisRun() demands that the radio is set,
    // unlike in the row "none".
    QTest::newRow("no radio in this run") << QStringList{"--radio-model", "0"} << "0  0" << QString();
    QTest::newRow("a model that is not a number") << QStringList{"--radio-model", "FT-817"} << QString()
                                                  << "kv284control: 'FT-817' is not a radio model number.\n" + hint;
    QTest::newRow("a speed that is not one") << QStringList{"--radio-model", "1020", "--radio-speed", "fast"}
                                             << QString() << "kv284control: 'fast' is not a serial speed.\n" + hint;
    // One message covers both options, so it names the speed although only the port was given.
    QTest::newRow("a port without a model")
        << QStringList{"--radio-port", "/dev/ttyUSB1"} << QString()
        << "kv284control: '--radio-port' and '--radio-speed' need '--radio-model'.\n" + hint;
}

void TestCommandLine::radioForThisRun()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, radio);
    QFETCH(QString, error);
    const CommandLineResult result = parseCommandLine(QStringList{"/usr/bin/kv284control"} + arguments);
    if (!error.isEmpty()) {
        const auto *exit = std::get_if<CommandLineExit>(&result);
        QVERIFY(exit);
        QCOMPARE(exit->exitCode, kUsageExitCode);
        QCOMPARE(exit->standardError, error);
        return;
    }
    const auto *options = std::get_if<CommandLineOptions>(&result);
    QVERIFY(options);
    // Presence is compared on its own first. Without this line a radio that the parser dropped
    // would pass, because the comparison below runs only when there is one.
    QCOMPARE(options->radio.has_value(), !radio.isEmpty());
    if (options->radio)
        QCOMPARE(
            QStringLiteral("%1 %2 %3").arg(options->radio->model).arg(options->radio->port).arg(options->radio->speed),
            radio);
}

// The limit is on the resulting radio frequency, not on the offset. The two rows at the range's
// foot give it away as 100000 Hz: -99000 leaves 1000 Hz and is taken, -100000 leaves 0 Hz and is
// refused.
void TestCommandLine::radioOffsetForThisRun_data()
{
    QTest::addColumn<QStringList>("arguments");
    // The offset the run takes, or none with the mistake the program ends with.
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<QString>("error");
    const QString hint = QStringLiteral("Try 'kv284control --help' for more information.\n");
    // The refusal quotes the text as it was typed, not a number read from it, so the same wording
    // serves for words and decimals.
    const auto refused = [&](const QString &text) {
        return "kv284control: '" + text + "' is not an offset in hertz that keeps the radio above 0 Hz.\n" + hint;
    };
    // Accepted without --radio-model, in contrast to --radio-port and --radio-speed, because the
    // offset can apply to a radio that is already saved.
    QTest::newRow("a 2 m transverter, over the saved radio")
        << QStringList{"--radio-offset", "116000000"} << qint64(116000000) << QString();
    // A leading plus and commas between the digit groups are allowed: "+125,000,000" is read as
    // 125000000.
    QTest::newRow("an upconverter, grouped and signed")
        << QStringList{"--radio-offset=+125,000,000", "--radio-model", "2"} << qint64(125000000) << QString();
    QTest::newRow("a downconverter just above 0 Hz at the range's foot")
        << QStringList{"--radio-offset=-99000"} << qint64(-99000) << QString();
    // The 0 in the offset column is only a filler; rows with an error return before it is
    // compared.
    QTest::newRow("0 Hz at the range's foot")
        << QStringList{"--radio-offset=-100000"} << qint64(0) << refused(QStringLiteral("-100000"));
    QTest::newRow("not a number") << QStringList{"--radio-offset", "2m"} << qint64(0) << refused(QStringLiteral("2m"));
    QTest::newRow("a decimal point") << QStringList{"--radio-offset", "116.5"} << qint64(0)
                                     << refused(QStringLiteral("116.5"));
}

void TestCommandLine::radioOffsetForThisRun()
{
    QFETCH(QStringList, arguments);
    QFETCH(qint64, offset);
    QFETCH(QString, error);
    const CommandLineResult result = parseCommandLine(QStringList{"/usr/bin/kv284control"} + arguments);
    if (!error.isEmpty()) {
        const auto *exit = std::get_if<CommandLineExit>(&result);
        QVERIFY(exit);
        QCOMPARE(exit->exitCode, kUsageExitCode);
        QCOMPARE(exit->standardError, error);
        return;
    }
    const auto *options = std::get_if<CommandLineOptions>(&result);
    QVERIFY(options);
    // The value is wrapped in an optional so that both sides have one type, and so that an offset
    // the parser left out fails the comparison instead of being read.
    QCOMPARE(options->radioOffset, std::optional<int64_t>(offset));
}

// A null allow column means that --allow was not given and the saved list applies; an empty one
// means a list was given with nothing in it. The difference decides who may connect, so the two
// must never be merged.
void TestCommandLine::serverForThisRun_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("listen");
    // The list as the run takes it; null: the saved one.
    QTest::addColumn<QString>("allow");
    QTest::addColumn<QString>("error");
    const QString hint = QStringLiteral("Try 'kv284control --help' for more information.\n");
    QTest::newRow("neither") << QStringList{} << QString() << QString() << QString();
    // The list comes back in the program's own spelling: the comma typed without a blank becomes a
    // comma and a blank.
    QTest::newRow("an address and a list")
        << QStringList{"--listen", "0.0.0.0:4538", "--allow", "127.0.0.0/8,192.168.1.0/24"} << "0.0.0.0:4538"
        << "127.0.0.0/8, 192.168.1.0/24" << QString();
    QTest::newRow("an empty list lets nobody in") << QStringList{"--allow="} << QString() << "" << QString();
    QTest::newRow("no port") << QStringList{"--listen", "127.0.0.1"} << QString() << QString()
                             << "kv284control: '127.0.0.1' is not address:port (no colon before the port).\n" + hint;
    QTest::newRow("a port beyond 65535")
        << QStringList{"--listen=127.0.0.1:70000"} << QString() << QString()
        << "kv284control: '127.0.0.1:70000' is not address:port (the port is past 65535).\n" + hint;
    // The address dialog's reading would take this as an empty host and start the default server with the
    // saved list: the list given would be dropped.
    QTest::newRow("an IPv6 address with a list")
        << QStringList{"--listen", "::1:4611", "--allow", "10.0.0.0/8"} << QString() << QString()
        << "kv284control: '::1:4611' is not address:port (an IPv6 address; the server listens on IPv4 only).\n" + hint;
    // The name is kept as typed and is not turned into 127.0.0.1.
    QTest::newRow("localhost") << QStringList{"--listen=localhost:4611"} << "localhost:4611" << QString() << QString();
    QTest::newRow("a list that is not one")
        << QStringList{"--allow", "192.168.1.0/33"} << QString() << QString()
        << "kv284control: '192.168.1.0/33' is not an IPv4 host or network (the prefix is 0 to 32).\n" + hint;
}

void TestCommandLine::serverForThisRun()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, listen);
    QFETCH(QString, allow);
    QFETCH(QString, error);
    const CommandLineResult result = parseCommandLine(QStringList{"/usr/bin/kv284control"} + arguments);
    if (!error.isEmpty()) {
        const auto *exit = std::get_if<CommandLineExit>(&result);
        QVERIFY(exit);
        QCOMPARE(exit->standardError, error);
        return;
    }
    const auto *options = std::get_if<CommandLineOptions>(&result);
    QVERIFY(options);
    QCOMPARE(options->listen, listen);
    // QCOMPARE on two QStrings takes null and empty as equal, so the next line alone would let
    // "--allow=" pass for a missing option. This line keeps the two apart.
    QCOMPARE(options->allow.isNull(), allow.isNull());
    QCOMPARE(options->allow, allow);
}

// The same text goes to two readers that differ on purpose. The one for --listen refuses whatever
// is not exactly an IPv4 address or localhost with a port from 1 to 65535; the one for the dialog
// splits at the colons and takes much more. The dialog column records what it takes, odd readings
// included, so that a change to either reader shows up here.
void TestCommandLine::addressReaders_data()
{
    QTest::addColumn<QString>("text");
    // --listen: "host:port" as the run takes it, or why the program ends.
    QTest::addColumn<QString>("listen");
    QTest::addColumn<QString>("listenRefusal");
    // The address dialog: "host port", "host ?" for a port that is not a number; null: "Invalid syntax".
    QTest::addColumn<QString>("dialog");
    const QString none;

    QTest::newRow("loopback") << "127.0.0.1:4538"
                              << "127.0.0.1:4538" << none << "127.0.0.1 4538";
    QTest::newRow("all interfaces") << "0.0.0.0:4538"
                                    << "0.0.0.0:4538" << none << "0.0.0.0 4538";
    QTest::newRow("localhost") << "localhost:4611"
                               << "localhost:4611" << none << "localhost 4611";
    QTest::newRow("the lowest port") << "10.0.0.1:1"
                                     << "10.0.0.1:1" << none << "10.0.0.1 1";
    QTest::newRow("the highest port") << "192.168.1.5:65535"
                                      << "192.168.1.5:65535" << none << "192.168.1.5 65535";

    // In these rows the dialog's reader gives nothing at all, since splitting at the colons leaves
    // the first or the second field empty: "::1:4611" begins with an empty host, and "[::1]:4611"
    // has nothing between its first two colons.
    const QString ipv6 = QStringLiteral("an IPv6 address; the server listens on IPv4 only");
    QTest::newRow("IPv6 loopback and a port") << "::1:4611" << none << ipv6 << none;
    QTest::newRow("IPv6 in brackets") << "[::1]:4611" << none << ipv6 << none;
    QTest::newRow("IPv6 without a port") << "::1" << none << ipv6 << none;
    QTest::newRow("IPv4-mapped IPv6") << "::ffff:127.0.0.1:4611" << none << ipv6 << none;
    // The dialog's reader looks at the second field only. Here that is "x", so the port is
    // unknown; in the next row it is 4611, and the third field, 9, is ignored.
    QTest::newRow("a second colon after a name")
        << "localhost:x:4611" << none << "a second colon; give one address and one port"
        << "localhost ?";
    QTest::newRow("a third field") << "127.0.0.1:4611:9" << none << "a second colon; give one address and one port"
                                   << "127.0.0.1 4611";
    QTest::newRow("port 0") << "127.0.0.1:0" << none
                            << "port 0 would be one the system chooses; give a port from 1 to 65535"
                            << "127.0.0.1 0";
    // The dialog's reader keeps the low 16 bits of the number: 70000 - 65536 = 4464. The listen
    // reader refuses instead, so the server cannot end up on a port nobody asked for.
    QTest::newRow("a port past 65535") << "127.0.0.1:70000" << none << "the port is past 65535"
                                       << "127.0.0.1 4464";
    // Too large even for 32 bits, so the dialog's reader finds no number and does not wrap as in
    // the row above.
    QTest::newRow("a port past 32 bits") << "127.0.0.1:99999999999" << none << "the port is past 65535"
                                         << "127.0.0.1 ?";
    // The same wrapping as for 70000: -1 in 16 bits is 65535. The listen reader lets no sign
    // through, and the next row shows that this includes a plus.
    QTest::newRow("a negative port") << "127.0.0.1:-1" << none << "the port '-1' is not a number"
                                     << "127.0.0.1 65535";
    QTest::newRow("a port with a sign") << "127.0.0.1:+4538" << none << "the port '+4538' is not a number"
                                        << "127.0.0.1 4538";
    QTest::newRow("a port that is no number") << "127.0.0.1:abc" << none << "the port 'abc' is not a number"
                                              << "127.0.0.1 ?";
    QTest::newRow("a host name") << "example.org:4538" << none
                                 << "'example.org' is a host name; give a dotted IPv4 address or localhost"
                                 << "example.org 4538";
    QTest::newRow("an empty host") << ":4538" << none << "the address before the colon is empty" << none;
    QTest::newRow("no port") << "127.0.0.1" << none << "no colon before the port" << none;
    QTest::newRow("an empty port") << "127.0.0.1:" << none << "the port after the colon is empty" << none;
    QTest::newRow("a shortened address") << "127.1:4538" << none << "'127.1' is not four numbers 0 to 255 with dots"
                                         << "127.1 4538";
    QTest::newRow("a number past 255") << "256.0.0.1:4538" << none
                                       << "'256.0.0.1' is not four numbers 0 to 255 with dots"
                                       << "256.0.0.1 4538";
    // The blank stays part of the host in the dialog's reading. The expected text therefore has
    // two blanks, the host's own and the one that addressReaders() puts before the port.
    QTest::newRow("a blank") << "127.0.0.1 :4538" << none << "'127.0.0.1 ' is not an IPv4 address"
                             << "127.0.0.1  4538";
}

void TestCommandLine::addressReaders()
{
    QFETCH(QString, text);
    QFETCH(QString, listen);
    QFETCH(QString, listenRefusal);
    QFETCH(QString, dialog);

    // The reader is called directly and also through the command line, so a row fails if the
    // parser stops using it or changes its verdict or wording.
    const ListenAddressReading strict = readListenAddress(text);
    const CommandLineResult result =
        parseCommandLine({QStringLiteral("kv284control"), QStringLiteral("--listen"), text});
    if (listenRefusal.isNull()) {
        QCOMPARE(strict.error, QString());
        QCOMPARE(strict.host + QLatin1Char(':') + QString::number(strict.port), listen);
        const auto *options = std::get_if<CommandLineOptions>(&result);
        QVERIFY(options);
        QCOMPARE(options->listen, listen);
    } else {
        // The two-argument form of arg() fills both places in one pass, so a percent sign in the
        // typed text could not be mistaken for a placeholder.
        const QString refusal = QStringLiteral("'%1' is not address:port (%2)").arg(text, listenRefusal);
        QCOMPARE(strict.error, refusal);
        const auto *exit = std::get_if<CommandLineExit>(&result);
        QVERIFY(exit);
        QCOMPARE(exit->exitCode, kUsageExitCode);
        // The reader's reason has no full stop; the command line adds it before the text is
        // wrapped as a usage error.
        QCOMPARE(exit->standardError, usageErrorText(refusal + QLatin1Char('.')));
    }

    const std::optional<ServerAddress> typed = parseServerAddress(text);
    QCOMPARE(typed.has_value(), !dialog.isNull());
    // The host and the port are judged separately: a reading can exist without a port, and that is
    // written as "?" to keep it apart from port 0.
    if (typed)
        QCOMPARE(typed->host + QLatin1Char(' ') + (typed->port ? QString::number(*typed->port) : QStringLiteral("?")),
                 dialog);
}

// The same kind of rows as in parse_data(), but for the real executable: the columns are byte
// arrays because they are compared with what the process wrote. As there, a null output skips the
// whole comparison and an empty one demands silence.
void TestCommandLine::programWithoutDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    // The whole standard output when not null, else texts it must hold.
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QByteArrayList>("outputHolds");
    QTest::addColumn<QByteArray>("error");
    // LANGUAGE for the run; empty: the C locale.
    QTest::addColumn<QString>("language");

    const QByteArray hint = "Try 'kv284control --help' for more information.\n";
    // The version is spelled out here, while parse_data() builds it from kProgramVersion. This row
    // and the Italian one have to be edited when the version changes.
    QTest::newRow("--version") << QStringList{"--version"} << 0 << QByteArray("KV284Control 1.2\n") << QByteArrayList{}
                               << QByteArray("") << QString();
    QTest::newRow("--help") << QStringList{"--help"} << 0 << QByteArray()
                            << QByteArrayList{"Usage: kv284control [options]", "-h, --help", "-v, --version",
                                              "--port <path>", "--connect"}
                            << QByteArray("") << QString();
    QTest::newRow("unknown option") << QStringList{"--connect", "--bogus"} << 2 << QByteArray("") << QByteArrayList{}
                                    << "kv284control: Unknown option 'bogus'.\n" + hint << QString();
    QTest::newRow("--port without a value") << QStringList{"--port"} << 2 << QByteArray("") << QByteArrayList{}
                                            << "kv284control: Missing value after '--port'.\n" + hint << QString();
    // Refused before any window: the server it names is not one the program can start.
    QTest::newRow("--listen an IPv6 address with --allow")
        << QStringList{"--listen", "::1:4611", "--allow", "10.0.0.0/8", "--connect"} << 2 << QByteArray("")
        << QByteArrayList{}
        << "kv284control: '::1:4611' is not address:port (an IPv6 address; the server listens on IPv4 only).\n" + hint
        << QString();
    QTest::newRow("--listen with port 0")
        << QStringList{"--listen=127.0.0.1:0"} << 2 << QByteArray("") << QByteArrayList{}
        << "kv284control: '127.0.0.1:0' is not address:port (port 0 would be one the system chooses; give a port "
           "from 1 to 65535).\n" +
               hint
        << QString();
    // The command line speaks the operator's language as the window does.
    QTest::newRow("--help in Italian") << QStringList{"--help"} << 0 << QByteArray()
                                       << QByteArrayList{"Uso: kv284control [opzioni]", "--port <percorso>",
                                                         "--connect"}
                                       << QByteArray("") << QStringLiteral("it");
    // The hint on the second line is translated too, so the shared English hint cannot be used.
    // The program's name, the option and the quoted word stay as they are.
    QTest::newRow("unknown option in Italian") << QStringList{"--bogus"} << 2 << QByteArray("") << QByteArrayList{}
                                               << QByteArray("kv284control: Opzione sconosciuta 'bogus'.\n"
                                                             "Usare 'kv284control --help' per maggiori informazioni.\n")
                                               << QStringLiteral("it");
    QTest::newRow("--version in Italian") << QStringList{"--version"} << 0 << QByteArray("KV284Control 1.2\n")
                                          << QByteArrayList{} << QByteArray("") << QStringLiteral("it");
}

void TestCommandLine::programWithoutDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, output);
    QFETCH(QByteArrayList, outputHolds);
    QFETCH(QByteArray, error);
    QFETCH(QString, language);

    QProcessEnvironment environment = withoutDisplay();
    // All four variables can choose the language, and LC_ALL overrides LC_MESSAGES, which
    // overrides LANG. Any of them left over from the tester's shell could change the texts that
    // are compared.
    for (const char *name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
        environment.remove(QLatin1String(name));
    if (language.isEmpty()) {
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    } else {
        // LANG names no Italian locale, so these rows do not need one installed on the machine;
        // the language comes from LANGUAGE alone.
        environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        environment.insert(QStringLiteral("LANGUAGE"), language);
    }
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(programPath(), arguments);
    // Also false when the program could not be started at all; errorString() then tells which of
    // the two it was.
    QVERIFY2(program.waitForFinished(kProcessDeadlineMs), qPrintable(program.errorString()));
    // A Qt program that tries to open a window without a display aborts, which counts as a crash
    // and not as a normal exit. This is the check that the options are answered before any window
    // is needed.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    const QByteArray standardOutput = program.readAllStandardOutput();
    // Compared before the exit code, so a failing run shows what the program complained about. The
    // whole text must match, so a stray warning from a library fails the row as well.
    QCOMPARE(program.readAllStandardError(), error);
    QCOMPARE(program.exitCode(), exitCode);
    if (!output.isNull())
        QCOMPARE(standardOutput, output);
    for (const QByteArray &text : outputHolds)
        QVERIFY2(standardOutput.contains(text), (text + " missing from:\n" + standardOutput).constData());
}

void TestCommandLine::programConnectsToThePortGiven()
{
    // A home of the program's own, whose configuration names a port that does not exist.
    QTemporaryDir home;
    QVERIFY(home.isValid());
    ConfigValues stored;
    stored.serialPortName = kStoredPort;
    stored.programStep = 1200;
    // Kept for the end of the test, where the file must still hold exactly these bytes.
    const QByteArray storedBytes = serializeConfig(stored).bytes;
    const QString configPath = home.filePath(QLatin1String(kConfigFileName));
    {
        // The file is closed at the end of this block, which puts the bytes on disk before the
        // program is started and reads them.
        QFile config(configPath);
        QVERIFY(config.open(QIODevice::WriteOnly));
        QCOMPARE(config.write(storedBytes), storedBytes.size());
    }

    EncoderSimulatorOptions options = SimWindow::fastOptions();
    options.linkPath = home.filePath(QStringLiteral("ttyKV284"));
    // The value asked for at the end through the server; getting it back shows that the whole way
    // from the encoder through the program to a network client works.
    options.memory.vfoFrequency = 7074000;
    EncoderSimulator sim(options);
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));
    const QByteArray linkPath = QFile::encodeName(options.linkPath);

    QProcessEnvironment environment = withoutDisplay();
    // Unlike the runs that only print, this one has to open its window, so it gets a platform that
    // draws without a display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), home.path());

    // The program's server always starts on 127.0.0.1:4538, which another program (another test's window)
    // may hold for a while: a run whose server could not listen there is started again.
    constexpr int kRuns = 10;
    quint16 serverPort = 0;
    for (int run = 1; run <= kRuns && serverPort == 0; ++run) {
        // The simulator serves all the runs, so the frames of the previous one are dropped.
        // Otherwise the first frame checked below, and the count of status requests, would be
        // those of an earlier run.
        sim.clearReceived();
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(programPath(), {QStringLiteral("--port"), options.linkPath, QStringLiteral("--connect")});
        QVERIFY2(program.waitForStarted(kProcessDeadlineMs), qPrintable(program.errorString()));
        // Connected on the port given: identified, the first status read, and the poll under way, so the
        // server has been started as well.
        QVERIFY(
            QTest::qWaitFor([&] { return sim.frames().count("S\r") >= 2 || program.state() == QProcess::NotRunning; },
                            kProcessDeadlineMs));
        // The wait above also ends when the program has stopped, so that an early exit does not
        // use up the whole minute. This line tells the two endings apart and shows what the
        // program wrote.
        QVERIFY2(program.state() == QProcess::Running, program.readAllStandardError().constData());
        QCOMPARE(sim.frames().value(0), QByteArray("R\r"));
        QVERIFY(sim.portOpen());

        // 0 means that the program is connected but listens nowhere; the loop then ends this run
        // and tries another. Any other value stops the loop after this run.
        serverPort = listeningPort(program.processId());
        if (serverPort != 0) {
            // The server answers with the simulated encoder's frequency.
            QCOMPARE(askServer(serverPort, "f\n"), QByteArray("7074000\n"));
        } else if (run == kRuns) {
            // A port that stays taken is no fault of the program, so this only warns. The
            // connection and the configuration have still been checked.
            qWarning("127.0.0.1:4538 stayed taken by another program; the frequency was not asked");
        }
        endProgram(program, linkPath);
        // The simulator must see its port closed before the next run opens it, or that run could
        // meet the rest of the old connection.
        QVERIFY(sim.waitUntilClosed(30s));
    }

    // The port given on the command line was never written to the configuration.
    QFile config(configPath);
    QVERIFY(config.open(QIODevice::ReadOnly));
    const QByteArray after = config.readAll();
    // The name alone is compared first for a readable failure; the comparison of all the bytes
    // below then rules out any other change to the file.
    QCOMPARE(parseConfig(after).values.serialPortName, kStoredPort);
    QCOMPARE(after, storedBytes);
}

// The port given for the run is kept apart from the stored one, and each save must write the
// stored one. The rows put the save on either side of Connect, since connecting is where the given
// port comes into use. Without a configuration file there is no stored port, so the saved name
// must be empty.
void TestCommandLine::portForThisRunIsNotSaved_data()
{
    QTest::addColumn<bool>("configured");
    QTest::addColumn<bool>("saveBeforeConnect");
    // What the configuration names after the save.
    QTest::addColumn<QByteArray>("savedPort");

    QTest::newRow("save after Connect") << true << false << kStoredPort;
    QTest::newRow("save before Connect") << true << true << kStoredPort;
    QTest::newRow("no configuration file") << false << false << QByteArray();
}

void TestCommandLine::portForThisRunIsNotSaved()
{
    QFETCH(bool, configured);
    QFETCH(bool, saveBeforeConnect);
    QFETCH(QByteArray, savedPort);

    SimWindow f;
    ConfigValues stored;
    stored.serialPortName = kStoredPort;
    // A second stored value, checked after the save: it shows that the save carried over the rest
    // of the file and did not write defaults around the port.
    stored.programStep = 1200;
    if (configured)
        writeTestConfig(stored);
    f.session().setPortForThisRun(f.sim.portPath());
    // Options, Zero suppression, OFF saves the configuration.
    if (saveBeforeConnect)
        f.session().actions().setZeroSuppression(false);
    QVERIFY(connectAndWait(f.session()));
    // The connection is checked from both ends: here the session's view, next the simulator's,
    // which proves that the port opened was the given one and not the stored one.
    QVERIFY(internals(f.session()).radio().connected);
    QVERIFY(f.sim.portOpen());
    QCOMPARE(f.sim.frames().value(0), QByteArray("R\r"));
    // With the port given there is no dialog and no box announcing one.
    QCOMPARE(f.seams.texts("dialog"), QStringList());
    QCOMPARE(f.seams.texts("message"), QStringList());
    if (!saveBeforeConnect)
        f.session().actions().setZeroSuppression(false);

    const ConfigValues saved = savedConfig();
    QCOMPARE(saved.serialPortName, savedPort);
    QCOMPARE(saved.programZeroSuppression, false);
    // Without a file the save starts from the defaults, so the expected step is taken from a fresh
    // ConfigValues and not written as a number.
    QCOMPARE(saved.programStep, configured ? 1200 : ConfigValues().programStep);
    // The session goes on with the port given.
    QCOMPARE(internals(f.session()).radio().stored.serialPortName, f.sim.portPath());
}

// The choice in the dialog has to be saved whether the run's port is already open or has only been
// announced, so both states get a row.
void TestCommandLine::portChosenInTheDialogIsSaved_data()
{
    QTest::addColumn<bool>("connectFirst");
    QTest::newRow("while connected") << true;
    QTest::newRow("before Connect") << false;
}

// The counterpart of portForThisRunIsNotSaved(): a port from the command line stays out of the
// file, but one that the operator picks in the dialog replaces the stored one, even while the run
// uses another.
void TestCommandLine::portChosenInTheDialogIsSaved()
{
    QFETCH(bool, connectFirst);

    SimWindow f;
    ConfigValues stored;
    stored.serialPortName = kStoredPort;
    stored.programStep = 1200;
    writeTestConfig(stored);
    f.session().setPortForThisRun(f.sim.portPath());
    if (connectFirst) {
        QVERIFY(connectAndWait(f.session()));
        QVERIFY(internals(f.session()).radio().connected);
    }

    // Options, Serial Port...: the dialog shows the port in use for this run; the operator's choice is saved.
    QString shown;
    // The answer is queued before choosePort() is called, because the dialog is opened and
    // answered inside that call.
    f.seams.dialogScript << typeAndAccept(&shown, QStringLiteral("/dev/ttyACM3"));
    f.session().choosePort();
    // Had the dialog shown the stored port, this would read kStoredPort; it must show the one
    // given for the run.
    QCOMPARE(shown, QString::fromUtf8(f.sim.portPath()));
    // Everything except the port name has to stay as stored, so the whole file is compared with
    // the stored values after that single change.
    ConfigValues expected = stored;
    expected.serialPortName = "/dev/ttyACM3";
    QCOMPARE(readTestConfig(), serializeConfig(expected).bytes);

    // From then on saves keep the chosen port.
    f.session().actions().setZeroSuppression(false);
    // This second save shows that the choice has replaced the stored port in the session as well.
    // If only the file had been changed, this save would bring back the old name.
    const ConfigValues saved = savedConfig();
    QCOMPARE(saved.serialPortName, QByteArray("/dev/ttyACM3"));
    QCOMPARE(saved.programZeroSuppression, false);
}

// Supplies main() with the application object that the windows and dialogs need. The class is
// declared in a source file, so its moc output has to be included below it.
QTEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
