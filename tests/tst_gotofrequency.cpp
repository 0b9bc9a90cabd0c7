// SPDX-License-Identifier: GPL-3.0-or-later
// The Go to Frequency dialog on real widgets: the current frequency ready to be typed over, the reason for a
// refused text, and one report of a frequency that was read.
#include "frequencytext.h"
#include "gotofrequencydialog.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

// Drives the dialog as an operator would, with key and mouse events sent to its own widgets. A
// test prepares the dialog with setFrequency or startWithText, waits for the keyboard focus,
// types, and then looks at the field, the reason label and the signals. Each data row has its own
// dialog, so no text or reason carries over.
class TestGoToFrequency : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void fieldNamedByItsLabel();
    void currentFrequencySelected_data();
    void currentFrequencySelected();
    void startedTextGoesOn();
    void refusalShowsReason_data();
    void refusalShowsReason();
    void frequencyChosenOnce_data();
    void frequencyChosenOnce();
    void closedWithoutFrequency_data();
    void closedWithoutFrequency();

private:
    // Shows the dialog and waits until the field has the keyboard.
    bool showAndFocus();
    // Asks the current dialog each time and owns nothing. It may be used only between init() and
    // cleanup(), while m_dialog is set.
    QLineEdit *field() const { return m_dialog->frequencyEdit(); }

    std::unique_ptr<GoToFrequencyDialog> m_dialog;
};

// Qt Test runs this before each test function and again before each data row.
void TestGoToFrequency::init()
{
    m_dialog = std::make_unique<GoToFrequencyDialog>();
}

void TestGoToFrequency::cleanup()
{
    m_dialog.reset();
}

// Returns false if the window does not become active or the field does not get the focus in time.
// Activation is awaited first, since a widget in an inactive window does not have the focus.
// Callers wrap this in QVERIFY to stop there.
bool TestGoToFrequency::showAndFocus()
{
    m_dialog->show();
    return QTest::qWaitForWindowActive(m_dialog.get()) &&
           QTest::qWaitFor([this] { return field()->hasFocus(); }, 20000);
}

void TestGoToFrequency::fieldNamedByItsLabel()
{
    QCOMPARE(m_dialog->windowTitle(), QStringLiteral("Go to Frequency"));
    // Asks through the accessibility interface, as a screen reader does, so the name is checked as
    // it is given out.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(field());
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Frequency:"));
    // Until a text is refused the field describes what it takes.
    QCOMPARE(field()->accessibleDescription(), frequencyRuleText());
}

void TestGoToFrequency::currentFrequencySelected_data()
{
    QTest::addColumn<int>("hz");
    QTest::addColumn<bool>("usa");
    QTest::addColumn<QString>("text");
    QTest::newRow("USA") << 14074000 << true << "14,074.000";
    QTest::newRow("ITA") << 14074000 << false << "14.074,000";
    QTest::newRow("ITA below 10 MHz") << 7100000 << false << "7.100,000";
    QTest::newRow("USA below 1 MHz") << 500000 << true << "500.000";
}

void TestGoToFrequency::currentFrequencySelected()
{
    QFETCH(int, hz);
    QFETCH(bool, usa);
    QFETCH(QString, text);
    m_dialog->setFrequency(hz, usa);
    QVERIFY(showAndFocus());
    QCOMPARE(field()->text(), text);
    // The whole text must be selected, so that the first key replaces it.
    QCOMPARE(field()->selectedText(), text);
    QVERIFY(!m_dialog->reasonLabel()->isVisible());

    // The field is not cleared first. If the selection were missing, the old digits would remain
    // beside the typed ones.
    QTest::keyClicks(field(), QStringLiteral("3.5 MHz"));
    QCOMPARE(field()->text(), QStringLiteral("3.5 MHz"));
}

// The opposite of the selected frequency: the text given at the start is kept and the cursor
// stands after it, so 7 and then 074 make 7074, read as kHz.
void TestGoToFrequency::startedTextGoesOn()
{
    // The spy is made before any input, so an early report would be counted as well.
    QSignalSpy chosen(m_dialog.get(), &GoToFrequencyDialog::frequencyChosen);
    m_dialog->startWithText(QStringLiteral("7"));
    QVERIFY(showAndFocus());
    QCOMPARE(field()->text(), QStringLiteral("7"));
    QVERIFY(!field()->hasSelectedText());
    QCOMPARE(field()->cursorPosition(), 1);

    QTest::keyClicks(field(), QStringLiteral("074"));
    QCOMPARE(field()->text(), QStringLiteral("7074"));
    QTest::keyClick(field(), Qt::Key_Return);
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.at(0).at(0).toInt(), 7074000);
}

// One row for each kind of reason shown here. The texts are written out again, because the label
// must show them word for word.
void TestGoToFrequency::refusalShowsReason_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("reason");
    QTest::newRow("empty") << ""
                           << "Type a frequency";
    QTest::newRow("letters") << "abc"
                             << "\"abc\" is not a frequency";
    QTest::newRow("two decimal points") << "7.0.74"
                                        << "Decimal point or thousands separator out of place";
    QTest::newRow("outside the range") << "30 MHz"
                                       << "Outside the VFO's range, 0.1 to 29.9999 MHz";
    QTest::newRow("finer than 1 Hz") << "14.0741234 MHz"
                                     << "Finer than 1 Hz";
}

void TestGoToFrequency::refusalShowsReason()
{
    QFETCH(QString, typed);
    QFETCH(QString, reason);
    QSignalSpy chosen(m_dialog.get(), &GoToFrequencyDialog::frequencyChosen);
    m_dialog->setFrequency(14074000, true);
    QVERIFY(showAndFocus());
    // Delete removes the selected frequency. The empty row needs this, since typing no characters
    // would leave the old text in place.
    QTest::keyClick(field(), Qt::Key_Delete);
    QTest::keyClicks(field(), typed);
    QCOMPARE(field()->text(), typed);

    // A refused OK must leave the dialog open, the typed text untouched and the focus in the
    // field, so that the operator can go on typing. The reason also replaces the accessible
    // description.
    QTest::mouseClick(m_dialog->okButton(), Qt::LeftButton);
    QVERIFY(m_dialog->isVisible());
    QVERIFY(m_dialog->reasonLabel()->isVisible());
    QCOMPARE(m_dialog->reasonLabel()->text(), reason);
    QCOMPARE(field()->accessibleDescription(), reason);
    QCOMPARE(field()->text(), typed);
    QVERIFY(field()->hasFocus());
    QCOMPARE(chosen.count(), 0);

    // Enter refuses it again; changing the text takes the reason away.
    QTest::keyClick(field(), Qt::Key_Return);
    QVERIFY(m_dialog->isVisible());
    QCOMPARE(chosen.count(), 0);
    // One more character is enough to hide the reason, whether or not the new text could be read,
    // and the description returns to the general rule.
    QTest::keyClicks(field(), QStringLiteral("1"));
    QVERIFY(!m_dialog->reasonLabel()->isVisible());
    QCOMPARE(field()->accessibleDescription(), frequencyRuleText());

    // The operator puts it right, and the dialog goes.
    field()->selectAll();
    QTest::keyClicks(field(), QStringLiteral("7.074 MHz"));
    QTest::keyClick(field(), Qt::Key_Return);
    // The count covers the whole test, so this also shows that the two refusals reported nothing.
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.at(0).at(0).toInt(), 7074000);
    QVERIFY(!m_dialog->isVisible());
}

void TestGoToFrequency::frequencyChosenOnce_data()
{
    QTest::addColumn<bool>("byEnter");
    QTest::newRow("OK clicked") << false;
    QTest::newRow("Enter in the field") << true;
}

void TestGoToFrequency::frequencyChosenOnce()
{
    QFETCH(bool, byEnter);
    QSignalSpy chosen(m_dialog.get(), &GoToFrequencyDialog::frequencyChosen);
    // Spied on beside frequencyChosen, to show that the dialog ends once and with which result.
    QSignalSpy finished(m_dialog.get(), &QDialog::finished);
    // The field starts in the form with a decimal comma, yet 7.074 MHz typed with a point is read
    // the same.
    m_dialog->setFrequency(14074000, false);
    QVERIFY(showAndFocus());
    QTest::keyClicks(field(), QStringLiteral("7.074 MHz"));
    if (byEnter)
        QTest::keyClick(field(), Qt::Key_Return);
    else
        QTest::mouseClick(m_dialog->okButton(), Qt::LeftButton);

    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.at(0).at(0).toInt(), 7074000);
    QVERIFY(!m_dialog->isVisible());
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), int(QDialog::Accepted));
    QVERIFY(!m_dialog->reasonLabel()->isVisible());
}

void TestGoToFrequency::closedWithoutFrequency_data()
{
    QTest::addColumn<bool>("byEscape");
    QTest::newRow("Cancel clicked") << false;
    QTest::newRow("Escape") << true;
}

// Either way out must end the dialog once as rejected and report no frequency.
void TestGoToFrequency::closedWithoutFrequency()
{
    QFETCH(bool, byEscape);
    QSignalSpy chosen(m_dialog.get(), &GoToFrequencyDialog::frequencyChosen);
    QSignalSpy finished(m_dialog.get(), &QDialog::finished);
    m_dialog->setFrequency(14074000, true);
    QVERIFY(showAndFocus());
    // A text that would be read, so that only the way out decides.
    QTest::keyClicks(field(), QStringLiteral("7074"));
    if (byEscape)
        QTest::keyClick(field(), Qt::Key_Escape);
    else
        QTest::mouseClick(m_dialog->cancelButton(), Qt::LeftButton);

    QVERIFY(!m_dialog->isVisible());
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), int(QDialog::Rejected));
    QCOMPARE(chosen.count(), 0);
}

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(TestGoToFrequency)
#include "tst_gotofrequency.moc"
