// SPDX-License-Identifier: GPL-3.0-or-later
// The rule that keeps the knob and the radio on one frequency, step by step: each row is a script of what the
// radio read, what the encoder showed and how the sets ended, with what the rule must send after each step.
#include "radiofollower.h"
#include "tuning.h"

#include <QTest>

namespace {

// One step: "read 7074000" (the encoder can take a frequency), "read! 7074000" (it cannot), "shows 7074000",
// "answered" / "refused" (the encoder's answer to the frequency sent to it), "done" / "failed" (the set in
// flight), "open 10" (the link opened with this tolerance), "encoder" (the encoder went away or came back).
// "=> enc 7074000" or "=> set 7074000" is what the step must send; a step without it must send nothing.
QString run(RadioFollower &follower, const QString &step)
{
    const QStringList words = step.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString verb = words.value(0);
    const qint64 value = words.value(1).toLongLong();
    std::optional<int64_t> sent;
    QString kind;
    if (verb == QLatin1String("open")) {
        follower.radioOpened(value);
    } else if (verb == QLatin1String("encoder")) {
        follower.encoderReset();
    } else if (verb == QLatin1String("read") || verb == QLatin1String("read!")) {
        sent = follower.reading(double(value), verb == QLatin1String("read"));
        kind = QStringLiteral("enc");
    } else if (verb == QLatin1String("answered") || verb == QLatin1String("refused")) {
        follower.encoderAnswered(verb == QLatin1String("answered"));
    } else if (verb == QLatin1String("shows")) {
        sent = follower.encoderShows(value);
        kind = QStringLiteral("set");
    } else if (verb == QLatin1String("done") || verb == QLatin1String("failed")) {
        sent = follower.setFinished(verb == QLatin1String("done"));
        kind = QStringLiteral("set");
    } else {
        return QStringLiteral("unknown step ") + step;
    }
    return sent ? kind + QLatin1Char(' ') + QString::number(*sent) : QString();
}

} // namespace

class TestRadioFollower : public QObject {
    Q_OBJECT
private slots:
    void script_data();
    void script();
};

void TestRadioFollower::script_data()
{
    QTest::addColumn<QString>("script");
    QTest::newRow("the radio's first frequency goes to the encoder before anything is set")
        << "open 10; shows 14000000; read 7074000 => enc 7074000; shows 14000000; answered; shows 7074000; "
           "read 7074000";
    QTest::newRow("nothing is set while the encoder cannot take the radio's frequency")
        << "open 10; read! 7074000; shows 7080000; read 7074000 => enc 7074000";
    QTest::newRow("an encoder that shows the radio's frequency already is not sent it")
        << "open 10; shows 7074000; read 7074000; shows 7075000 => set 7075000";
    QTest::newRow("the knob sets the radio once they follow each other")
        << "open 10; read 7074000 => enc 7074000; shows 7074000; answered; shows 7075000 => set 7075000; done; "
           "read 7075000; shows 7076000 => set 7076000";
    QTest::newRow("a fast spin: one set in flight, the latest waits and arrives")
        << "open 10; read 7074000 => enc 7074000; answered; shows 7074000; shows 7075000 => set 7075000; "
           "shows 7076000; shows 7077000; shows 7078000; done => set 7078000; done; read 7078000";
    QTest::newRow("back to the value in flight needs no second set")
        << "open 10; read 7074000 => enc 7074000; answered; shows 7074000; shows 7075000 => set 7075000; "
           "shows 7076000; shows 7075000; done; read 7075000";
    QTest::newRow("the program's own set, read back within the radio's step, is not the dial")
        << "open 10; read 7074000 => enc 7074000; answered; shows 7074000; shows 7074005 => set 7074005; done; "
           "read 7074000; read 7074010";
    QTest::newRow("readings while a set is in flight are not the dial")
        << "open 10; read 7074000 => enc 7074000; answered; shows 7074000; shows 7080000 => set 7080000; "
           "read 7074000; done; read 7080000";
    QTest::newRow("the radio's dial goes to the encoder, and the encoder's answer sets nothing")
        << "open 10; read 7074000 => enc 7074000; answered; shows 7074000; read 14074000 => enc 14074000; "
           "shows 7074000; answered; shows 14074000; read 14074000";
    QTest::newRow("after a dial change, a return to the program's last set is the dial too")
        << "open 1; read 7074000 => enc 7074000; answered; shows 7074000; shows 7075000 => set 7075000; done; "
           "read 7090000 => enc 7090000; answered; shows 7090000; read 7075000 => enc 7075000";
    QTest::newRow("outside the encoder's range: nothing goes either way until the radio comes back")
        << "open 10; read 7074000 => enc 7074000; answered; shows 7074000; read 50313000; shows 7080000; "
           "read 50313000; read 14074000 => enc 14074000; answered; shows 14074000; shows 14075000 => set 14075000";
    QTest::newRow("a failed set: the radio's own frequency goes to the encoder before the knob moves it again")
        << "open 10; read 7074000 => enc 7074000; answered; shows 7074000; shows 7075000 => set 7075000; "
           "shows 7076000; failed; shows 7077000; read 7074000 => enc 7074000";
    QTest::newRow("an encoder that refused the frequency gets it again at the next reading")
        << "open 10; read 7074000 => enc 7074000; refused; shows 7080000; read 7074000 => enc 7074000";
    QTest::newRow("an encoder that went away and came back gets the radio's frequency first")
        << "open 10; read 7074000 => enc 7074000; answered; shows 7074000; encoder; shows 12345600; "
           "read 7074000 => enc 7074000";
    QTest::newRow("a link opened again forgets the set in flight and the radio")
        << "open 10; read 7074000 => enc 7074000; answered; shows 7074000; shows 7075000 => set 7075000; "
           "open 10; shows 7076000; read 7074000 => enc 7074000";
    QTest::newRow("the encoder's range ends are in it")
        << QString("open 0; read %1 => enc %1; answered; shows %1; read %2 => enc %2")
               .arg(kVfoLowerLimit)
               .arg(kVfoUpperLimit);
}

void TestRadioFollower::script()
{
    QFETCH(QString, script);
    RadioFollower follower(kVfoLowerLimit, kVfoUpperLimit);
    int index = 0;
    for (const QString &step : script.split(QLatin1Char(';'))) {
        ++index;
        const QStringList parts = step.split(QStringLiteral("=>"));
        const QString expected = parts.value(1).trimmed();
        const QString sent = run(follower, parts.value(0));
        QVERIFY2(sent == expected, qPrintable(QStringLiteral("step %1 (%2): sent \"%3\", expected \"%4\"")
                                                  .arg(index)
                                                  .arg(step.trimmed(), sent, expected)));
    }
}

QTEST_APPLESS_MAIN(TestRadioFollower)
#include "tst_radiofollower.moc"
