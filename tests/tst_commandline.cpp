// SPDX-License-Identifier: GPL-3.0-or-later
// The command line: the parser's answers, the real program's help, version and mistakes without a display,
// --port with --connect in the real program against the simulated encoder, and the port for this run in
// the session: used for the connection, shown in the port dialog, never saved.
#include "childprocess.h"
#include "commandline.h"
#include "programversion.h"
#include "serialportdialog.h"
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

constexpr int kProcessDeadlineMs = 60000;

QString programPath()
{
    return QCoreApplication::applicationDirPath() + QLatin1String("/kv284control");
}

// The environment of a shell without any display.
QProcessEnvironment withoutDisplay()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(name));
    return environment;
}

// The IPv4 TCP port on which the process listens, found by the inodes of its sockets; 0 when it listens
// on none.
quint16 listeningPort(qint64 pid)
{
    QSet<QByteArray> inodes;
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString &fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[PATH_MAX] = {};
        const ssize_t length = ::readlink(QFile::encodeName(fds.filePath(fd)).constData(), target, sizeof target - 1);
        const QByteArray link(target, length > 0 ? length : 0);
        if (link.startsWith("socket:["))
            inodes.insert(link.mid(8).chopped(1));
    }
    QFile table(QStringLiteral("/proc/%1/net/tcp").arg(pid));
    if (!table.open(QIODevice::ReadOnly))
        return 0;
    table.readLine(); // the heading
    while (!table.atEnd()) {
        // sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid timeout inode
        const QList<QByteArray> fields = table.readLine().simplified().split(' ');
        if (fields.size() > 9 && fields.at(3) == "0A" && inodes.contains(fields.at(9)))
            return quint16(fields.at(1).split(':').value(1).toUInt(nullptr, 16));
    }
    return 0;
}

// One rig-control command and its first answer line.
QByteArray askServer(quint16 port, const QByteArray &command)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(10000))
        return "no connection: " + socket.errorString().toUtf8();
    socket.write(command);
    QByteArray answer;
    if (!QTest::qWaitFor(
            [&] {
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
    const qint64 pid = program.processId();
    endChildProcess(program, kProcessDeadlineMs);
    char *device = ::realpath(portPath.constData(), nullptr);
    if (!device)
        return;
    const QByteArray name = QFileInfo(QFile::decodeName(device)).fileName().toLocal8Bit();
    std::free(device);
    QFile lock(QLatin1String("/run/lock/LCK..") + QString::fromLocal8Bit(name));
    if (lock.open(QIODevice::ReadOnly) && lock.readAll().trimmed().toLongLong() == pid) {
        lock.close();
        lock.remove();
    }
}

// A port dialog answer: notes what the dialog shows, types a name and presses OK.
std::function<int(QDialog &)> typeAndAccept(QString *shown, const QString &typed)
{
    return [=](QDialog &d) {
        auto &dialog = static_cast<SerialPortDialog &>(d);
        *shown = dialog.portEdit()->text();
        dialog.portEdit()->setText(typed);
        dialog.okButton()->click();
        return dialog.result();
    };
}

ConfigValues savedConfig()
{
    const ConfigReadResult saved = parseConfig(readTestConfig());
    if (saved.status != ConfigReadResult::Ok)
        qWarning("the saved configuration is not readable: %s", qPrintable(saved.detail));
    return saved.values;
}

const QByteArray kStoredPort = "/dev/ttyKV284Stored7";

} // namespace

class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        testHome();
        setProgramIdentity();
    }
    void init() { QFile::remove(testConfigPath()); }

    void parse_data();
    void radioForThisRun_data();
    void radioForThisRun();
    void parse();
    void programWithoutDisplay_data();
    void programWithoutDisplay();
    void programConnectsToThePortGiven();
    void portForThisRunIsNotSaved_data();
    void portForThisRunIsNotSaved();
    void portChosenInTheDialogIsSaved_data();
    void portChosenInTheDialogIsSaved();
};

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
                                   "--radio-speed <baud>"};
    const QString version = QLatin1String("KV284Control ") + QLatin1String(kProgramVersion) + QLatin1Char('\n');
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
    QTest::newRow("--port and --connect") << QStringList{"--connect", "--port", "/dev/ttyACM0"} << -1
                                          << QByteArray("/dev/ttyACM0") << true << none << QStringList{} << none;
    QTest::newRow("Qt's own options") << QStringList{"-platform", "offscreen", "-style=fusion", "-reverse"} << -1
                                      << QByteArray() << false << none << QStringList{} << none;
    QTest::newRow("--help") << QStringList{"--help"} << 0 << QByteArray() << false << QString() << helpHolds << none;
    QTest::newRow("-h") << QStringList{"-h", "--port", "/dev/ttyUSB1"} << 0 << QByteArray() << false << QString()
                        << helpHolds << none;
    QTest::newRow("--version") << QStringList{"--version"} << 0 << QByteArray() << false << version << QStringList{}
                               << none;
    QTest::newRow("-v") << QStringList{"-v"} << 0 << QByteArray() << false << version << QStringList{} << none;
    QTest::newRow("unknown option") << QStringList{"--frequency", "7074000"} << 2 << QByteArray() << false << empty
                                    << QStringList{} << "kv284control: Unknown option 'frequency'.\n" + hint;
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

    const CommandLineResult result = parseCommandLine(QStringList{"/usr/bin/kv284control"} + arguments);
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
    QCOMPARE(exit->standardError, error);
}

void TestCommandLine::radioForThisRun_data()
{
    QTest::addColumn<QStringList>("arguments");
    // "model port speed" as the run takes them, or the mistake the program ends with.
    QTest::addColumn<QString>("radio");
    QTest::addColumn<QString>("error");
    const QString hint = QStringLiteral("Try 'kv284control --help' for more information.\n");
    QTest::newRow("none") << QStringList{"--connect"} << QString() << QString();
    QTest::newRow("a rigctld on the network")
        << QStringList{"--radio-model", "2", "--radio-port", "127.0.0.1:4532", "--connect"} << "2 127.0.0.1:4532 0"
        << QString();
    QTest::newRow("a serial radio at its speed")
        << QStringList{"--radio-model=1020", "--radio-port=/dev/ttyUSB1", "--radio-speed=38400"}
        << "1020 /dev/ttyUSB1 38400" << QString();
    QTest::newRow("no radio in this run") << QStringList{"--radio-model", "0"} << "0  0" << QString();
    QTest::newRow("a model that is not a number") << QStringList{"--radio-model", "FT-817"} << QString()
                                                  << "kv284control: 'FT-817' is not a radio model number.\n" + hint;
    QTest::newRow("a speed that is not one") << QStringList{"--radio-model", "1020", "--radio-speed", "fast"}
                                             << QString() << "kv284control: 'fast' is not a serial speed.\n" + hint;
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
    QCOMPARE(options->radio.has_value(), !radio.isEmpty());
    if (options->radio)
        QCOMPARE(
            QStringLiteral("%1 %2 %3").arg(options->radio->model).arg(options->radio->port).arg(options->radio->speed),
            radio);
}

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
    // The command line speaks the operator's language as the window does.
    QTest::newRow("--help in Italian") << QStringList{"--help"} << 0 << QByteArray()
                                       << QByteArrayList{"Uso: kv284control [opzioni]", "--port <percorso>",
                                                         "--connect"}
                                       << QByteArray("") << QStringLiteral("it");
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
    for (const char *name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
        environment.remove(QLatin1String(name));
    if (language.isEmpty()) {
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    } else {
        environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        environment.insert(QStringLiteral("LANGUAGE"), language);
    }
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(programPath(), arguments);
    QVERIFY2(program.waitForFinished(kProcessDeadlineMs), qPrintable(program.errorString()));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    const QByteArray standardOutput = program.readAllStandardOutput();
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
    const QByteArray storedBytes = serializeConfig(stored).bytes;
    const QString configPath = home.filePath(QLatin1String(kConfigFileName));
    {
        QFile config(configPath);
        QVERIFY(config.open(QIODevice::WriteOnly));
        QCOMPARE(config.write(storedBytes), storedBytes.size());
    }

    EncoderSimulatorOptions options = SimWindow::fastOptions();
    options.linkPath = home.filePath(QStringLiteral("ttyKV284"));
    options.memory.vfoFrequency = 7074000;
    EncoderSimulator sim(options);
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));
    const QByteArray linkPath = QFile::encodeName(options.linkPath);

    QProcessEnvironment environment = withoutDisplay();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), home.path());

    // The program's server always starts on 127.0.0.1:4538, which another program (another test's window)
    // may hold for a while: a run whose server could not listen there is started again.
    constexpr int kRuns = 10;
    quint16 serverPort = 0;
    for (int run = 1; run <= kRuns && serverPort == 0; ++run) {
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
        QVERIFY2(program.state() == QProcess::Running, program.readAllStandardError().constData());
        QCOMPARE(sim.frames().value(0), QByteArray("R\r"));
        QVERIFY(sim.portOpen());

        serverPort = listeningPort(program.processId());
        if (serverPort != 0) {
            // The server answers with the simulated encoder's frequency.
            QCOMPARE(askServer(serverPort, "f\n"), QByteArray("7074000\n"));
        } else if (run == kRuns) {
            qWarning("127.0.0.1:4538 stayed taken by another program; the frequency was not asked");
        }
        endProgram(program, linkPath);
        QVERIFY(sim.waitUntilClosed(30s));
    }

    // The port given on the command line was never written to the configuration.
    QFile config(configPath);
    QVERIFY(config.open(QIODevice::ReadOnly));
    const QByteArray after = config.readAll();
    QCOMPARE(parseConfig(after).values.serialPortName, kStoredPort);
    QCOMPARE(after, storedBytes);
}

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
    stored.programStep = 1200;
    if (configured)
        writeTestConfig(stored);
    f.session().setPortForThisRun(f.sim.portPath());
    // Options, Zero suppression, OFF saves the configuration.
    if (saveBeforeConnect)
        f.session().actions().setZeroSuppression(false);
    QVERIFY(connectAndWait(f.session()));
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
    QCOMPARE(saved.programStep, configured ? 1200 : ConfigValues().programStep);
    // The session goes on with the port given.
    QCOMPARE(internals(f.session()).radio().stored.serialPortName, f.sim.portPath());
}

void TestCommandLine::portChosenInTheDialogIsSaved_data()
{
    QTest::addColumn<bool>("connectFirst");
    QTest::newRow("while connected") << true;
    QTest::newRow("before Connect") << false;
}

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
    f.seams.dialogScript << typeAndAccept(&shown, QStringLiteral("/dev/ttyACM3"));
    f.session().choosePort();
    QCOMPARE(shown, QString::fromUtf8(f.sim.portPath()));
    ConfigValues expected = stored;
    expected.serialPortName = "/dev/ttyACM3";
    QCOMPARE(readTestConfig(), serializeConfig(expected).bytes);

    // From then on saves keep the chosen port.
    f.session().actions().setZeroSuppression(false);
    const ConfigValues saved = savedConfig();
    QCOMPARE(saved.serialPortName, QByteArray("/dev/ttyACM3"));
    QCOMPARE(saved.programZeroSuppression, false);
}

QTEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
