// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen reader gets from the main window through Qt's accessibility interfaces: the names and
// descriptions of the controls, and the change events that make it speak a new frequency, mode or status.
#include "clientindicator.h"
#include "freeport.h"
#include "simwindow.h"
#include "spokentext.h"
#include "tuning.h"

#include <QAccessible>
#include <QLabel>
#include <QTcpServer>
#include <QTcpSocket>
// Qt sends its change events only while a screen reader's bridge has made accessibility active; the test
// plays that bridge through the platform's accessibility object.
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>

namespace {

QString accessibleText(QObject *object, QAccessible::Text which)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(object);
    return iface ? iface->text(which) : QStringLiteral("<no interface>");
}

// The change events of the window's controls, as a screen reader's bridge would receive them.
struct EventLog {
    EventLog()
    {
        QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(true);
        current() = this;
        QAccessible::installUpdateHandler([](QAccessibleEvent *event) {
            if (current())
                current()->events.append({event->object(), event->type()});
        });
    }
    ~EventLog()
    {
        QAccessible::installUpdateHandler(nullptr);
        QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(false);
        current() = nullptr;
    }
    static EventLog *&current()
    {
        static EventLog *log = nullptr;
        return log;
    }
    bool has(QObject *object, QAccessible::Event type) const
    {
        return events.contains(std::pair<QObject *, QAccessible::Event>(object, type));
    }
    QList<std::pair<QObject *, QAccessible::Event>> events;
};

} // namespace

class TestAccessibility : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { testHome(); }
    void spokenText_data();
    void spokenText();
    void everyControlIsNamed();
    void linesReadAsTheirValues();
    void changesRaiseEvents();
    void indicatorCountsClients();
};

void TestAccessibility::spokenText_data()
{
    QTest::addColumn<QString>("spoken");
    QTest::addColumn<QString>("expected");

    QTest::newRow("VFO, active") << spokenVfoLine(14074000, true) << "VFO 14.074 000 megahertz, active";
    QTest::newRow("VFO below 10 MHz") << spokenVfoLine(7074500, false) << "VFO 7.074 500 megahertz, inactive";
    QTest::newRow("VFO at the lower limit") << spokenVfoLine(100000, true) << "VFO 0.100 000 megahertz, active";
    QTest::newRow("a step below zero keeps its sign") << spokenFrequency(-5000) << "-0.005 000 megahertz";
    QTest::newRow("memory channel") << spokenMemoryLine(12, 29999900, true)
                                    << "Memory 12: 29.999 900 megahertz, active";
    QTest::newRow("memory channel without a frequency")
        << spokenMemoryLine(999, -1, false) << "Memory 999: empty, inactive";
    QTest::newRow("one client") << spokenClientCount(1) << "1 rig-control client connected";
    QTest::newRow("two clients") << spokenClientCount(2) << "2 rig-control clients connected";
    QTest::newRow("no client") << spokenClientCount(0) << "0 rig-control clients connected";
    QTest::newRow("the kilohertz digit") << spokenVfoDigit(11) << "1 kilohertz digit";
    QTest::newRow("the channel's tens") << spokenMemoryDigit(2) << "tens of channels digit";
}

void TestAccessibility::spokenText()
{
    QFETCH(QString, spoken);
    QFETCH(QString, expected);
    QCOMPARE(spoken, expected);
}

void TestAccessibility::everyControlIsNamed()
{
    SimWindow f;
    QVERIFY(f.connect());
    f.w->clientIndicator()->setClientCount(1);
    const QList<QWidget *> controls{f.w->vfoLine(), f.w->memoryLine(), f.w->statusLine(), f.w->progStepAnnunciator(),
                                    f.w->clientIndicator()};
    for (QWidget *control : controls) {
        QVERIFY2(!accessibleText(control, QAccessible::Name).trimmed().isEmpty(), qPrintable(control->objectName()));
        QVERIFY2(!accessibleText(control, QAccessible::Description).trimmed().isEmpty(),
                 qPrintable(control->objectName()));
    }
    // Every menu item reads as its caption, without the access key's ampersand.
    for (QAction *action : f.w->findChildren<QAction *>()) {
        if (action->isSeparator() || action->text().isEmpty())
            continue;
        QVERIFY2(!action->text().remove(QLatin1Char('&')).trimmed().isEmpty(), qPrintable(action->objectName()));
    }
    // The lines are reached by Tab, the frequency line first.
    QCOMPARE(f.w->vfoLine()->focusPolicy(), Qt::StrongFocus);
    QCOMPARE(f.w->memoryLine()->focusPolicy(), Qt::StrongFocus);
    QCOMPARE(f.w->vfoLine()->nextInFocusChain(), f.w->memoryLine());
    QVERIFY(accessibleText(f.w->vfoLine(), QAccessible::Description).contains(QLatin1String("1 kilohertz digit")));
}

void TestAccessibility::linesReadAsTheirValues()
{
    SimWindow f;
    EncoderMemory m = f.sim.memory();
    m.vfoFrequency = 14074000;
    m.memoryNumber = 12;
    m.memoryMode = false;
    f.sim.setMemory(m);
    QCOMPARE(accessibleText(f.w->vfoLine(), QAccessible::Name), QStringLiteral("VFO, encoder not connected"));
    QVERIFY(f.connect());
    QCOMPARE(accessibleText(f.w->vfoLine(), QAccessible::Name), QStringLiteral("VFO 14.074 000 megahertz, active"));
    const QString memory = accessibleText(f.w->memoryLine(), QAccessible::Name);
    QVERIFY2(memory.startsWith(QLatin1String("Memory 12: ")) && memory.endsWith(QLatin1String(", inactive")),
             qPrintable(memory));
    QCOMPARE(accessibleText(f.w->statusLine(), QAccessible::Name), f.w->statusLine()->text());

    // The memory line becomes the active one.
    f.w->memoryLine()->setFocus();
    QTest::keyClick(f.w->memoryLine(), Qt::Key_Space);
    QCOMPARE(internals(f.session()).radio().displayMode, DisplayMode::Memory);
    QVERIFY(accessibleText(f.w->vfoLine(), QAccessible::Name).endsWith(QLatin1String(", inactive")));
    QVERIFY(accessibleText(f.w->memoryLine(), QAccessible::Name).endsWith(QLatin1String(", active")));
}

void TestAccessibility::changesRaiseEvents()
{
    SimWindow f;
    ConfigValues config;
    config.pollEncoder = false;
    QVERIFY(f.connect(config));
    EventLog log;

    // A frequency changed at the encoder, as the poll finds it.
    EncoderMemory m = f.sim.memory();
    m.vfoFrequency = 7074000;
    m.memoryMode = false;
    f.sim.setMemory(m);
    internals(f.session()).pollStatus();
    QVERIFY(f.settle());
    QVERIFY(log.has(f.w->vfoLine(), QAccessible::NameChanged));
    QCOMPARE(accessibleText(f.w->vfoLine(), QAccessible::Name), QStringLiteral("VFO 7.074 000 megahertz, active"));

    // A poll that finds nothing new says nothing: a screen reader would repeat the line three times a second.
    log.events.clear();
    internals(f.session()).pollStatus();
    QVERIFY(f.settle());
    QCOMPARE(log.events, (QList<std::pair<QObject *, QAccessible::Event>>{}));

    // A tuning notch from the keyboard.
    log.events.clear();
    f.w->vfoLine()->setFocus();
    QTest::keyClick(f.w->vfoLine(), Qt::Key_Up);
    QCOMPARE(internals(f.session()).radio().vfoFrequency, 7075000);
    // The line follows the encoder's answer.
    QVERIFY(f.settle());
    QVERIFY(log.has(f.w->vfoLine(), QAccessible::NameChanged));

    // The cursor moved: the description names the new digit.
    log.events.clear();
    QTest::keyClick(f.w->vfoLine(), Qt::Key_Left);
    QVERIFY(log.has(f.w->vfoLine(), QAccessible::DescriptionChanged));
    QVERIFY(accessibleText(f.w->vfoLine(), QAccessible::Description).contains(QLatin1String("10 kilohertz digit")));

    // The mode: both lines change their state.
    log.events.clear();
    f.w->memoryLine()->setFocus();
    QTest::keyClick(f.w->memoryLine(), Qt::Key_Space);
    QVERIFY(log.has(f.w->vfoLine(), QAccessible::NameChanged));
    QVERIFY(log.has(f.w->memoryLine(), QAccessible::NameChanged));

    // The status text.
    log.events.clear();
    f.session().setStatusText(QStringLiteral("Something to say"));
    QVERIFY(log.has(f.w->statusLine(), QAccessible::NameChanged));
    QCOMPARE(accessibleText(f.w->statusLine(), QAccessible::Name), QStringLiteral("Something to say"));
}

void TestAccessibility::indicatorCountsClients()
{
    SimWindow f;
    const quint16 port = freePort();
    internals(f.session()).server().setPort(port);
    QVERIFY(f.connect());
    EventLog log;
    QTcpSocket a, b;
    a.connectToHost(QHostAddress::LocalHost, port);
    b.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(a.waitForConnected(10000) && b.waitForConnected(10000));
    QTRY_COMPARE_WITH_TIMEOUT(internals(f.session()).radio().clientCount, 2, 10000);
    QCOMPARE(accessibleText(f.w->clientIndicator(), QAccessible::Name),
             QStringLiteral("2 rig-control clients connected"));
    // Read as a label, not passed over as a filler.
    QCOMPARE(QAccessible::queryAccessibleInterface(f.w->clientIndicator())->role(), QAccessible::StaticText);
    QVERIFY(log.has(f.w->clientIndicator(), QAccessible::NameChanged));
    a.disconnectFromHost();
    QTRY_COMPARE_WITH_TIMEOUT(internals(f.session()).radio().clientCount, 1, 10000);
    QCOMPARE(accessibleText(f.w->clientIndicator(), QAccessible::Name),
             QStringLiteral("1 rig-control client connected"));
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
