// SPDX-License-Identifier: GPL-3.0-or-later
// Who may connect to the rig-control server, and when the window says that it is open to the network: the
// allow-list as typed, peers against lists, and the addresses that count as loopback.
#include "allowlist.h"
#include "rigserver.h"

#include <QHostAddress>
#include <QTest>

// Checks the allow-list reader, the peer check and the loopback and exposure texts on plain
// strings and addresses, with no server started. Qt Test runs each function once per row of the
// one named like it with _data, and QFETCH picks up the row's columns by name. The reading rows
// pin how typed text is normalised or refused. The peer rows send their list through the same
// reader before matching, so they rely on its results. The exposure rows take a host as typed and
// need no list.
class TestAllowList : public QObject {
    Q_OBJECT
private slots:
    void reading_data();
    void reading();
    void peers_data();
    void peers();
    void exposure_data();
    void exposure();
};

// A row whose expected text begins with an apostrophe is a refusal, since the error quotes the bad
// entry first. Other rows must be read without error and match in full.
void TestAllowList::reading_data()
{
    QTest::addColumn<QString>("text");
    // The list as the program writes it back, or the start of the refusal.
    QTest::addColumn<QString>("expected");
    QTest::newRow("the default") << "127.0.0.0/8"
                                 << "127.0.0.0/8";
    QTest::newRow("a host is /32") << "192.168.1.20"
                                   << "192.168.1.20/32";
    // Blanks and commas both separate entries, and a repeated network is kept once at its first
    // place: three entries typed, two written back.
    QTest::newRow("commas and blanks, twice the same") << " 10.0.0.0/8,192.168.1.0/24  10.0.0.0/8 "
                                                       << "10.0.0.0/8, 192.168.1.0/24";
    // A /24 keeps the first three bytes, so the 7 in the last byte becomes 0.
    QTest::newRow("host bits cleared") << "192.168.1.7/24"
                                       << "192.168.1.0/24";
    QTest::newRow("everyone") << "0.0.0.0/0"
                              << "0.0.0.0/0";
    // Empty text is a valid list with no networks, not an error, so this row goes down the
    // accepting path.
    QTest::newRow("empty: nobody") << ""
                                   << "";
    QTest::newRow("prefix too long") << "10.0.0.0/33"
                                     << "'10.0.0.0/33' is not an IPv4 host or network";
    // Qt's own number conversion takes a leading plus, so the sign has to be refused separately.
    QTest::newRow("prefix with a sign") << "10.0.0.0/+8"
                                        << "'10.0.0.0/+8' is not";
    QTest::newRow("empty prefix") << "10.0.0.0/"
                                  << "'10.0.0.0/' is not";
    QTest::newRow("shortened address") << "10.1"
                                       << "'10.1' is not";
    QTest::newRow("a part over 255") << "10.0.0.256"
                                     << "'10.0.0.256' is not";
    QTest::newRow("a name") << "localhost"
                            << "'localhost' is not";
    QTest::newRow("IPv6") << "::1/128"
                          << "'::1/128' is not";
    // What follows a NUL is part of the entry, though a C string's reading would stop there.
    QTest::newRow("a NUL after the prefix")
        << QStringLiteral("10.0.0.0/8") + QChar(0) + QStringLiteral("junk") << "'10.0.0.0/8";
    QTest::newRow("a NUL after the address")
        << QStringLiteral("10.0.0.1") + QChar(0) + QStringLiteral("junk") << "'10.0.0.1";
    QTest::newRow("one bad entry refuses the list") << "127.0.0.0/8, 192.168.1.x"
                                                    << "'192.168.1.x' is not";
}

void TestAllowList::reading()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const AllowListReading reading = readAllowList(text);
    if (expected.startsWith(QLatin1Char('\''))) {
        QVERIFY2(reading.error.startsWith(expected), qPrintable(reading.error));
        // A refused list yields no subnets at all, even when a good entry came before the bad one.
        QVERIFY(reading.subnets.empty());
        return;
    }
    QVERIFY2(reading.ok(), qPrintable(reading.error));
    QCOMPARE(allowListText(reading.subnets), expected);
    // The written form must read back to the same subnets, so saving and loading a list does not
    // change it.
    QCOMPARE(readAllowList(allowListText(reading.subnets)).subnets, reading.subnets);
}

void TestAllowList::peers_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("peer");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("loopback network, this machine") << "127.0.0.0/8"
                                                    << "127.0.0.1" << true;
    QTest::newRow("loopback network, another loopback address") << "127.0.0.0/8"
                                                                << "127.0.0.3" << true;
    QTest::newRow("loopback network, a LAN host") << "127.0.0.0/8"
                                                  << "192.168.1.20" << false;
    QTest::newRow("one host only, that host") << "127.0.0.2"
                                              << "127.0.0.2" << true;
    QTest::newRow("one host only, its neighbour") << "127.0.0.2"
                                                  << "127.0.0.3" << false;
    QTest::newRow("a LAN, inside") << "192.168.1.0/24"
                                   << "192.168.1.254" << true;
    QTest::newRow("a LAN, next network") << "192.168.1.0/24"
                                         << "192.168.2.1" << false;
    // A dual-stack socket reports IPv4 peers in this form, so the embedded IPv4 address is what
    // has to match.
    QTest::newRow("IPv4-mapped IPv6 of an allowed host") << "127.0.0.0/8"
                                                         << "::ffff:127.0.0.1" << true;
    QTest::newRow("IPv4-mapped IPv6 of a host not allowed") << "127.0.0.0/8"
                                                            << "::ffff:192.168.1.20" << false;
    QTest::newRow("IPv6 loopback: the list is IPv4") << "127.0.0.0/8"
                                                     << "::1" << false;
    QTest::newRow("empty list") << ""
                                << "127.0.0.1" << false;
    QTest::newRow("everyone") << "0.0.0.0/0"
                              << "203.0.113.9" << true;
}

void TestAllowList::peers()
{
    QFETCH(QString, list);
    QFETCH(QString, peer);
    QFETCH(bool, allowed);
    const AllowListReading reading = readAllowList(list);
    QVERIFY(reading.ok());
    const QHostAddress address(peer);
    // A mistyped peer would parse to a null address, and a row expecting false could then pass for
    // the wrong reason.
    QVERIFY(!address.isNull());
    QCOMPARE(peerAllowed(reading.subnets, address), allowed);
}

void TestAllowList::exposure_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("loopback");
    QTest::addColumn<QString>("label");
    const QString open = QStringLiteral("Rig control open to the network on %1:4538");
    QTest::newRow("the default") << "127.0.0.1" << true << QString();
    QTest::newRow("another loopback address") << "127.0.0.5" << true << QString();
    QTest::newRow("localhost") << "localhost" << true << QString();
    QTest::newRow("IPv6 loopback") << "::1" << true << QString();
    QTest::newRow("all interfaces") << "0.0.0.0" << false << open.arg(QLatin1String("0.0.0.0"));
    QTest::newRow("a LAN address") << "192.168.1.2" << false << open.arg(QLatin1String("192.168.1.2"));
    // Not loopback, yet without a label: QHostAddress does not resolve names, so the text function
    // is handed a null address.
    QTest::newRow("a name") << "shack-pc" << false << QString();
}

void TestAllowList::exposure()
{
    QFETCH(QString, host);
    QFETCH(bool, loopback);
    QFETCH(QString, label);
    QCOMPARE(hostIsLoopback(host), loopback);
    // The label names the address listened on, which a name never is.
    QCOMPARE(networkExposureText(QHostAddress(host), 4538), label);
}

QTEST_APPLESS_MAIN(TestAllowList)
#include "tst_allowlist.moc"
