// SPDX-License-Identifier: GPL-3.0-or-later
// The main window as a screen reader meets it: the window runs over the simulated encoder on an Xvfb of
// its own with accessibility on, a D-Bus session bus of its own carries the AT-SPI bus, and a pyatspi
// probe (tests/atspi_probe.py, a child process) reads the controls' names and hears their changes there,
// through the same calls and events a screen reader such as Orca uses.
#include "freeport.h"
#include "simwindow.h"
#include "xvfb.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <csignal>
#include <sys/prctl.h>

namespace {

// AT-SPI starts its own bus and registry on first use, and a loaded machine may be slow at it.
constexpr int kProbeStartMs = 120000;
constexpr int kEventMs = 60000;
// The probe's own limit, should the test hang; a test that dies closes the probe's standard input, which
// ends it at once.
constexpr int kProbeLifeS = 600;

// A D-Bus session bus of the test's own, so that the accessibility bus it starts on demand
// (at-spi-bus-launcher, with its own dbus-daemon and at-spi2-registryd) belongs to this test alone: their
// sockets go to a runtime directory of the test's own, and the bus is started without DISPLAY, so that
// the launcher publishes the accessibility bus on the session bus only, never on an X server's root
// window. The bus ends with the test, even when the test dies, and the launcher and its bus end with it.
class PrivateSessionBus {
public:
    bool start()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()) {
            m_error = QStringLiteral("dbus-daemon is not installed (tools/deps.sh installs it)");
            return false;
        }
        if (!m_runtimeDir.isValid()) {
            m_error = QStringLiteral("no runtime directory for the bus: ") + m_runtimeDir.errorString();
            return false;
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtimeDir.path());
        m_process.setProcessEnvironment(environment);
        // Files rather than pipes: the services the bus starts inherit its output, and nobody reads a pipe
        // before the application object exists.
        const QString addressFile = m_runtimeDir.filePath(QStringLiteral("address"));
        m_process.setStandardOutputFile(addressFile);
        m_process.setStandardErrorFile(m_runtimeDir.filePath(QStringLiteral("bus.log")));
        m_process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_process.start(QStringLiteral("dbus-daemon"),
                        {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        QFile address(addressFile);
        // dbus-daemon writes its address once it accepts connections.
        const bool ready = QTest::qWaitFor(
            [&] {
                if (m_process.state() == QProcess::NotRunning)
                    return true;
                address.close();
                return address.open(QIODevice::ReadOnly) && address.readLine().endsWith('\n');
            },
            30000);
        if (!ready || m_process.state() == QProcess::NotRunning) {
            QFile log(m_runtimeDir.filePath(QStringLiteral("bus.log")));
            m_error = QStringLiteral("dbus-daemon did not start: ") +
                      (log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll()) : m_process.errorString());
            return false;
        }
        address.seek(0);
        m_address = address.readLine().trimmed();
        return true;
    }
    ~PrivateSessionBus() { endChildProcess(m_process); }
    QByteArray address() const { return m_address; }
    QString error() const { return m_error; }

private:
    QTemporaryDir m_runtimeDir;
    QProcess m_process;
    QByteArray m_address;
    QString m_error;
};

// Why the bus could not be had, set by main() before the test object is made.
QString &sessionBusError()
{
    static QString error;
    return error;
}

// The child indexes from the application object down to the widget, as Qt's accessibility interfaces
// number them; the AT-SPI bridge numbers the children the same way.
QJsonArray accessiblePath(QObject *object)
{
    QList<int> indexes;
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(object);
    while (node) {
        QAccessibleInterface *parent = node->parent();
        if (!parent)
            break;
        indexes.prepend(parent->indexOfChild(node));
        node = parent;
    }
    QJsonArray path;
    for (int index : indexes)
        path.append(index);
    return path;
}

// What a row of nameChanges does to the encoder or the window.
enum class Change { VfoFrequency, MemoryModeOnEmptyChannel, StatusText };

} // namespace

Q_DECLARE_METATYPE(Change)

class TestAtSpi : public QObject {
    Q_OBJECT
public:
    explicit TestAtSpi(const QString &skipReason)
        : m_skipReason(sessionBusError().isEmpty() ? skipReason : sessionBusError())
    {
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void namesAsRead();
    void nameChanges_data();
    void nameChanges();

private:
    void setEncoder(int32_t vfo, bool memoryMode);
    void takeProbeOutput();
    // The probe's findings and standard error, written out when the check fails; returns the check.
    bool withProbeLog(bool holds) const;
    // The node of the probe's tree at the widget's path; empty when the probe did not see it.
    QJsonObject treeNode(QObject *widget) const;
    // The index of the first name change of the widget, from the given finding on, after which the probe
    // read the name back from the window; -1 while there is none.
    qsizetype nameChangeAt(QObject *widget, const QString &name, qsizetype from) const;
    // Waits for that name change and returns its index; -1 when it did not come.
    qsizetype waitForNameChange(QObject *widget, const QString &name, qsizetype from);

    QString m_skipReason;
    std::unique_ptr<SimWindow> f;
    QTcpSocket m_client;
    QProcess m_probe;
    QByteArray m_probeOutput;
    QByteArray m_probeErrors;
    QList<QJsonObject> m_findings;
    QJsonArray m_tree;
};

void TestAtSpi::initTestCase()
{
    if (!m_skipReason.isEmpty())
        QSKIP(qPrintable(m_skipReason));
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));

    f = std::make_unique<SimWindow>();
    // VFO mode on 14.074 MHz, channel 12 chosen and holding 29.9999 MHz.
    EncoderMemory memory = f->sim.memory();
    memory.vfoFrequency = 14074000;
    memory.memoryMode = false;
    memory.memoryNumber = 12;
    memory.channels[12] = 29999900;
    f->sim.setMemory(memory);
    QVERIFY(QTest::qWaitForWindowExposed(f->w.get()));
    const quint16 port = freePort();
    internals(f->session()).server().setPort(port);
    ConfigValues config;
    config.pollEncoder = false;
    QVERIFY(f->connect(config));
    QVERIFY(!f->session().statusText().isEmpty());

    m_client.connectToHost(QHostAddress::LocalHost, port);
    QTRY_COMPARE_WITH_TIMEOUT(internals(f->session()).radio().clientCount, 1, 30000);

    // The system's interpreter first: Debian installs pyatspi for it, not for one found earlier in PATH.
    QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
    if (python.isEmpty())
        python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    QVERIFY2(!python.isEmpty(), "python3 is not installed (tools/deps.sh installs it with python3-pyatspi)");
    connect(&m_probe, &QProcess::readyReadStandardOutput, this, &TestAtSpi::takeProbeOutput);
    connect(&m_probe, &QProcess::readyReadStandardError, this,
            [this] { m_probeErrors += m_probe.readAllStandardError(); });
    m_probe.start(python, {QStringLiteral(KV284_ATSPI_PROBE), QStringLiteral("--pid"),
                           QString::number(QCoreApplication::applicationPid()), QStringLiteral("--timeout"),
                           QString::number(kProbeLifeS)});
    QVERIFY2(m_probe.waitForStarted(30000), qPrintable(m_probe.errorString()));

    // The event loop keeps running meanwhile: the bridge answers the probe from it.
    QElapsedTimer startUp;
    startUp.start();
    const bool treeRead = QTest::qWaitFor(
        [this] {
            return m_probe.state() == QProcess::NotRunning ||
                   std::any_of(m_findings.cbegin(), m_findings.cend(),
                               [](const QJsonObject &o) { return o.contains(QLatin1String("tree")); });
        },
        kProbeStartMs);
    takeProbeOutput();
    QVERIFY(withProbeLog(treeRead && m_probe.state() == QProcess::Running));
    qInfo("The probe found the window on the AT-SPI desktop after %lld ms", startUp.elapsed());
    for (const QJsonObject &o : std::as_const(m_findings)) {
        if (o.contains(QLatin1String("tree")))
            m_tree = o.value(QLatin1String("tree")).toArray();
    }
}

void TestAtSpi::cleanupTestCase()
{
    if (m_probe.state() != QProcess::NotRunning) {
        // A closed standard input ends the probe.
        m_probe.closeWriteChannel();
        const bool ended = QTest::qWaitFor([this] { return m_probe.state() == QProcess::NotRunning; }, 30000);
        if (!ended) {
            m_probe.kill();
            m_probe.waitForFinished(10000);
        }
        QVERIFY(withProbeLog(ended && m_probe.exitStatus() == QProcess::NormalExit && m_probe.exitCode() == 0));
    }
    m_client.abort();
    f.reset();
}

void TestAtSpi::takeProbeOutput()
{
    m_probeOutput += m_probe.readAllStandardOutput();
    qsizetype end;
    while ((end = m_probeOutput.indexOf('\n')) >= 0) {
        const QByteArray line = m_probeOutput.left(end);
        m_probeOutput.remove(0, end + 1);
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        if (document.isObject())
            m_findings.append(document.object());
        else
            qWarning("The probe wrote a line that is not a JSON object (%s): %s", qPrintable(error.errorString()),
                     line.constData());
    }
}

bool TestAtSpi::withProbeLog(bool holds) const
{
    if (holds)
        return true;
    // The tree in short, one node a line; every other finding whole.
    QStringList lines;
    for (const QJsonObject &o : m_findings) {
        if (!o.contains(QLatin1String("tree"))) {
            lines << QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
            continue;
        }
        lines << QStringLiteral("tree:");
        for (const QJsonValue &node : o.value(QLatin1String("tree")).toArray()) {
            QStringList path;
            for (const QJsonValue &index : node[QLatin1String("path")].toArray())
                path << QString::number(index.toInt());
            lines << QStringLiteral("  [%1] %2 \"%3\"")
                         .arg(path.join(QLatin1Char(',')), node[QLatin1String("role")].toString(),
                              node[QLatin1String("name")].toString());
        }
    }
    qInfo("The probe is %s; its findings:\n%s\nits standard error:\n%s",
          m_probe.state() == QProcess::NotRunning ? qPrintable(QStringLiteral("ended with %1").arg(m_probe.exitCode()))
                                                  : "running",
          qPrintable(lines.join(QLatin1Char('\n'))), m_probeErrors.constData());
    return false;
}

QJsonObject TestAtSpi::treeNode(QObject *widget) const
{
    const QJsonArray path = accessiblePath(widget);
    for (const QJsonValue &node : m_tree) {
        if (node.toObject().value(QLatin1String("path")).toArray() == path)
            return node.toObject();
    }
    return {};
}

qsizetype TestAtSpi::nameChangeAt(QObject *widget, const QString &name, qsizetype from) const
{
    const QJsonArray path = accessiblePath(widget);
    for (qsizetype i = from; i < m_findings.size(); ++i) {
        const QJsonObject change = m_findings[i].value(QLatin1String("nameChange")).toObject();
        if (change.value(QLatin1String("path")).toArray() == path &&
            change.value(QLatin1String("name")).toString() == name)
            return i;
    }
    return -1;
}

qsizetype TestAtSpi::waitForNameChange(QObject *widget, const QString &name, qsizetype from)
{
    const bool arrived = QTest::qWaitFor(
        [&] {
            takeProbeOutput();
            return nameChangeAt(widget, name, from) >= 0 || m_probe.state() == QProcess::NotRunning;
        },
        kEventMs);
    const qsizetype at = nameChangeAt(widget, name, from);
    if (!withProbeLog(arrived && at >= 0))
        qWarning("No name change to \"%s\" was heard for %s", qPrintable(name), qPrintable(widget->objectName()));
    return at;
}

void TestAtSpi::setEncoder(int32_t vfo, bool memoryMode)
{
    EncoderMemory memory = f->sim.memory();
    memory.vfoFrequency = vfo;
    memory.memoryMode = memoryMode;
    f->sim.setMemory(memory);
    internals(f->session()).pollStatus();
    QVERIFY(f->settle());
    QCOMPARE(internals(f->session()).radio().vfoFrequency, vfo);
    QCOMPARE(internals(f->session()).radio().displayMode, memoryMode ? DisplayMode::Memory : DisplayMode::Vfo);
}

void TestAtSpi::namesAsRead()
{
    const QJsonObject vfo = treeNode(f->w->vfoLine());
    QVERIFY(withProbeLog(!vfo.isEmpty()));
    QCOMPARE(vfo.value(QLatin1String("name")).toString(), QStringLiteral("VFO 14.074 000 megahertz, active"));
    QVERIFY2(vfo.value(QLatin1String("description")).toString().contains(QLatin1String("(now the 1 kilohertz digit)")),
             qPrintable(vfo.value(QLatin1String("description")).toString()));

    const QJsonObject memory = treeNode(f->w->memoryLine());
    QVERIFY(withProbeLog(!memory.isEmpty()));
    QCOMPARE(memory.value(QLatin1String("name")).toString(),
             QStringLiteral("Memory 12: 29.999 900 megahertz, inactive"));

    // The status line is read as its text: the encoder's identity after Connect.
    QLabel *statusLine = f->w->findChild<QLabel *>(QStringLiteral("statusLine"));
    QVERIFY(statusLine);
    QVERIFY2(statusLine->text().contains(QLatin1String("Quelvan KV284 Encoder fw 1.2")),
             qPrintable(statusLine->text()));
    const QJsonObject status = treeNode(statusLine);
    QVERIFY(withProbeLog(!status.isEmpty()));
    QCOMPARE(status.value(QLatin1String("name")).toString(), statusLine->text());

    const QJsonObject clients = treeNode(f->w->findChild<QWidget *>(QStringLiteral("clientIndicator")));
    QVERIFY(withProbeLog(!clients.isEmpty()));
    QCOMPARE(clients.value(QLatin1String("name")).toString(), QStringLiteral("1 rig-control client connected"));
    QVERIFY(clients.value(QLatin1String("showing")).toBool());
}

void TestAtSpi::nameChanges_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");

    QTest::newRow("a new frequency") << Change::VfoFrequency << "vfoLine"
                                     << "VFO 7.074 000 megahertz, active";
    QTest::newRow("memory mode: the memory line") << Change::MemoryModeOnEmptyChannel << "memoryLine"
                                                  << "Memory 12: empty, active";
    QTest::newRow("memory mode: the VFO line") << Change::MemoryModeOnEmptyChannel << "vfoLine"
                                               << "VFO 14.074 000 megahertz, inactive";
    QTest::newRow("a new status text") << Change::StatusText << "statusLine"
                                       << "Writing channel 12 to encoder";
}

void TestAtSpi::nameChanges()
{
    QFETCH(Change, change);
    QFETCH(QString, control);
    QFETCH(QString, name);

    QLabel *statusLine = f->w->findChild<QLabel *>(QStringLiteral("statusLine"));
    QVERIFY(statusLine);
    QWidget *widget = f->w->findChild<QWidget *>(control);
    QVERIFY(widget);

    // Back to the state the window started in, then a status text of the row's own as a fence: the probe
    // tells the events in the order the window sent them, so once the fence is heard, every change before
    // it has been told, and only the row's own change can carry the awaited name.
    EncoderMemory memory = f->sim.memory();
    memory.channels[12] = 29999900;
    f->sim.setMemory(memory);
    setEncoder(14074000, false);
    const QString fence = QStringLiteral("Ready for %1").arg(QLatin1String(QTest::currentDataTag()));
    f->session().setStatusText(fence);
    const qsizetype fenceAt = waitForNameChange(statusLine, fence, 0);
    QVERIFY(fenceAt >= 0);

    QElapsedTimer heard;
    heard.start();
    switch (change) {
    case Change::VfoFrequency:
        setEncoder(7074000, false);
        break;
    case Change::MemoryModeOnEmptyChannel:
        memory.channels[12] = EncoderMemory::kEmptyChannel;
        f->sim.setMemory(memory);
        setEncoder(14074000, true);
        break;
    case Change::StatusText:
        f->session().setStatusText(name);
        break;
    }
    const qsizetype at = waitForNameChange(widget, name, fenceAt + 1);
    QVERIFY(at >= 0);
    qInfo("The name change reached the probe after %lld ms", heard.elapsed());
    // Qt 6.4 sends the control itself with the event rather than its new name; a text sent with it must be
    // that name.
    const QJsonObject event = m_findings[at].value(QLatin1String("nameChange")).toObject();
    if (event.value(QLatin1String("anyData")).isString())
        QCOMPARE(event.value(QLatin1String("anyData")).toString(), name);
}

int main(int argc, char **argv)
{
    PrivateSessionBus bus;
    if (bus.start()) {
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address());
        qunsetenv("AT_SPI_BUS_ADDRESS");
    } else {
        sessionBusError() = bus.error();
    }
    // The bridge then connects to the AT-SPI bus whether or not a screen reader has asked for it.
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    return execOnPrivateXServer<TestAtSpi>(argc, argv);
}

#include "tst_atspi.moc"
