// SPDX-License-Identifier: GPL-3.0-or-later
// The translations: the Italian catalogue is complete and covers every text of the sources, the language is
// chosen from the operator's UI languages, and the program started with LANGUAGE=it shows its dialogs, Qt's
// standard buttons, its status texts and its manual in Italian, with the English of today otherwise.
#include "channelfile.h"
#include "encoderprotocol.h"
#include "mainwindow.h"
#include "manualwindow.h"
#include "scriptedseams.h"
#include "serialportdialog.h"
#include "serveraddressdialog.h"
#include "stepdialog.h"
#include "translation.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QXmlStreamReader>

#include <cstring>

namespace {

// The test binary started with this argument prints the texts of a program set up as main() sets it up.
constexpr char kPrintTextsOption[] = "--print-texts";

// One message element of a .ts file. The type field holds the type attribute of its translation
// element and stays empty when there is none, which the tests below take to mean a finished
// translation.
struct CatalogueMessage {
    QString context;
    QString source;
    QString comment;
    QString translation;
    QString type;
};

// Identifies a message by context, source and comment together, since the same source text may
// appear in several contexts. The unit separator keeps the parts apart: without it, context "ab"
// with source "c" and context "a" with source "bc" would give one key.
QString messageKey(const QString &context, const QString &source, const QString &comment)
{
    return context + QLatin1Char('\x1f') + source + QLatin1Char('\x1f') + comment;
}

// Leaves translation and type out of the key, so a message in a freshly extracted catalogue finds
// its translated counterpart in the committed one.
QString messageKey(const CatalogueMessage &message)
{
    return messageKey(message.context, message.source, message.comment);
}

// Every message of a .ts file; an empty list with the error when the file cannot be read.
QList<CatalogueMessage> readCatalogue(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = path + QStringLiteral(": ") + file.errorString();
        // The error string is written on failure only. Callers pass it in empty and check it
        // before they use the list.
        return {};
    }
    QList<CatalogueMessage> messages;
    QXmlStreamReader xml(&file);
    QString context;
    CatalogueMessage message;
    while (!xml.atEnd()) {
        // Only opening tags matter here. readElementText() below reads on to the matching end tag,
        // so the loop carries on after the element.
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto name = xml.name();
        if (name == QLatin1String("context")) {
            // Forgets the previous context's name, so a context without one cannot pass its
            // messages off as belonging to the one before.
            context.clear();
        } else if (name == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (name == QLatin1String("message")) {
            // Starts from a blank message because the comment element is optional: a comment left
            // from the previous message would change this one's key.
            message = {};
            message.context = context;
        } else if (name == QLatin1String("source")) {
            message.source = xml.readElementText();
        } else if (name == QLatin1String("comment")) {
            message.comment = xml.readElementText();
        } else if (name == QLatin1String("translation")) {
            // The attributes belong to the start tag the reader stands on, so they are read before
            // readElementText() moves past it.
            message.type = xml.attributes().value(QLatin1String("type")).toString();
            // The default behaviour treats a child element as an error. Including children joins
            // their text instead, as needed where a translation holds several plural forms.
            message.translation = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            // The translation element completes a message. Source and comment have to come before
            // it in the file to be part of what is stored.
            messages << message;
        }
    }
    // Malformed XML ends the loop as the end of the file does. The messages read up to that point
    // are still returned, so the error string, not the list, tells whether the catalogue was read
    // whole.
    if (xml.hasError())
        *error = QStringLiteral("%1: %2 (line %3)").arg(path, xml.errorString(), QString::number(xml.lineNumber()));
    return messages;
}

// The placeholders of a text, sorted: %1, %L2, %s.
QStringList placeholders(const QString &text)
{
    static const QRegularExpression placeholder(QStringLiteral("%(L?\\d+|s)"));
    QStringList found;
    for (const QRegularExpressionMatch &match : placeholder.globalMatch(text))
        found << match.captured();
    // Sorting lets a translation change the word order: "%1 of %2" and "%2 di %1" both give %1,
    // %2. Duplicates stay in the list, so a placeholder used twice has to be used twice in both
    // texts.
    found.sort();
    return found;
}

// The access key a caption marks with "&" ("&&" is a plain ampersand), lower case; none is a null char.
QChar accessKey(const QString &caption)
{
    // Stops one short of the end, since each "&" is judged by the character after it. A lone "&"
    // at the very end marks nothing.
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != QLatin1Char('&'))
            continue;
        if (caption[i + 1] != QLatin1Char('&'))
            return caption[i + 1].toLower();
        // Steps over the second half of "&&", which would otherwise be taken as a marker itself.
        // In "A&&B&C" the pair at 1 and 2 is passed, and the "&" at 4 gives "c".
        ++i;
    }
    return {};
}

// Counts the marked keys rather than naming them, because a translation may choose another letter:
// "&Yes" and "&Sì" both count 1, while "Save && quit" counts 0.
qsizetype accessKeyCount(const QString &caption)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&')) {
            count += caption[i + 1] != QLatin1Char('&');
            ++i;
        }
    }
    return count;
}

QString italianCatalogue()
{
    return QStringLiteral(KV284_ITALIAN_CATALOGUE);
}

// The child's side: the program's texts as main() would show them, one "name<TAB>text" line each.
int printTexts(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Comes before any dialog or window is built: tr() looks a text up at the moment it is called,
    // so captions set in a constructor would otherwise stay in the source language.
    const QString language = installTranslations(app);
    QTextStream out(stdout);
    // The parent decodes the output with fromUtf8(), so the encoding is fixed here. Some rows run
    // under the C locale and still expect "&Sì".
    out.setEncoding(QStringConverter::Utf8);
    const auto print = [&out](const QString &name, const QString &text) {
        // Keeps each text on one line, since the parent splits the output at line feeds: a real
        // line break is written as a backslash and an "n". The copy is needed because replace()
        // changes the string in place.
        out << name << '\t' << QString(text).replace(QLatin1Char('\n'), QLatin1String("\\n")) << '\n';
    };
    print(QStringLiteral("language"), language);

    SerialPortDialog serialPort;
    print(QStringLiteral("serial port title"), serialPort.windowTitle());
    print(QStringLiteral("serial port cancel"), serialPort.cancelButton()->text());
    print(QStringLiteral("serial port abort"), serialPort.abortButton()->text());
    ScriptedSeams seams;
    StepDialog step(seams);
    print(QStringLiteral("step label"), step.stepEdit()->label()->text());
    // These two captions come from Qt's own catalogue, not the program's, so they show whether
    // that one was loaded too.
    QDialogButtonBox buttons(QDialogButtonBox::Cancel | QDialogButtonBox::Yes);
    print(QStringLiteral("qt cancel"), buttons.button(QDialogButtonBox::Cancel)->text());
    print(QStringLiteral("qt yes"), buttons.button(QDialogButtonBox::Yes)->text());
    print(QStringLiteral("status text"), readingChannelFromEncoderText(5));
    print(QStringLiteral("file filter"), channelFileFilterText());
    print(QStringLiteral("conversion error"), invalidIntegerText("7x"));
    // The small dialogs place their controls at fixed sizes: a caption must fit its control.
    ServerAddressDialog serverAddress;
    QStringList cutShort;
    const QList<QWidget *> fixed{
        serialPort.okButton(), serialPort.cancelButton(), serialPort.abortButton(), step.stepEdit()->label(),
        step.okButton(),       step.cancelButton(),       serverAddress.okButton(), serverAddress.cancelButton()};
    for (QWidget *control : fixed) {
        // The size hint is the width the control wants for its present caption. A control 80
        // pixels wide whose caption asks for 95 is listed as window/control, which tells the
        // reader of a failure where to look.
        if (control->sizeHint().width() > control->width())
            cutShort << control->window()->objectName() + QLatin1Char('/') + control->objectName();
    }
    // Printed even when the list is empty, so the parent can tell that nothing was cut short from
    // a child that never got this far.
    print(QStringLiteral("cut short"), cutShort.join(QLatin1Char(' ')));
    ManualWindow manual;
    print(QStringLiteral("manual title"), manual.windowTitle());
    // Fields count from 0, so this is the fifth line of the manual's text, with empty lines
    // counted.
    print(QStringLiteral("manual heading"),
          manual.textView()->toPlainText().section(QLatin1Char('\n'), 4, 4).trimmed());

    // Each menu's captions, the menu bar's too, to see their access keys.
    MainWindow window(seams);
    const QList<QMenuBar *> bars = window.findChildren<QMenuBar *>();
    const QList<QMenu *> menus = window.findChildren<QMenu *>();
    // Bars and menus are handled alike through QWidget::actions(). A list of derived pointers does
    // not convert to a list of QWidget pointers, hence the copying by iterators.
    QList<QWidget *> holders(bars.cbegin(), bars.cend());
    holders.append(QList<QWidget *>(menus.cbegin(), menus.cend()));
    for (QWidget *holder : holders) {
        QStringList captions;
        for (const QAction *action : holder->actions()) {
            if (!action->isSeparator())
                captions << action->text();
        }
        // The parent splits the captions at "|" again, so no caption may contain that character.
        print(QStringLiteral("menu ") + holder->objectName(), captions.join(QLatin1Char('|')));
    }
    out.flush();
    return 0;
}

} // namespace

class TestTranslations : public QObject {
    Q_OBJECT
private slots:
    void catalogueEntryIsFinished_data();
    void catalogueEntryIsFinished();
    void catalogueCoversEverySourceText();
    void languageChoice_data();
    void languageChoice();
    void programShowsTheLanguage_data();
    void programShowsTheLanguage();
};

void TestTranslations::catalogueEntryIsFinished_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("translation");
    QTest::addColumn<QString>("type");
    QString error;
    const QList<CatalogueMessage> messages = readCatalogue(italianCatalogue(), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // A catalogue without messages would add no rows and leave nothing to check, so it is a
    // failure here.
    QVERIFY(!messages.isEmpty());
    for (const CatalogueMessage &message : messages) {
        // The row name carries the context and at most 60 characters of the source on a single
        // line, so a failure points at its entry.
        const QString row = message.context + QStringLiteral(": ") +
                            message.source.left(60).replace(QLatin1Char('\n'), QLatin1Char(' '));
        QTest::newRow(qPrintable(row)) << message.source << message.translation << message.type;
    }
}

void TestTranslations::catalogueEntryIsFinished()
{
    QFETCH(QString, source);
    QFETCH(QString, translation);
    QFETCH(QString, type);
    // A text that left the sources is dropped at the next update, not translated.
    if (type == QLatin1String("vanished") || type == QLatin1String("obsolete"))
        return;
    // A type that is still set at this point, such as "unfinished", means that nobody has
    // confirmed the translation.
    QCOMPARE(type, QString());
    QVERIFY(!translation.trimmed().isEmpty());
    QCOMPARE(placeholders(translation), placeholders(source));
    QCOMPARE(translation.count(QLatin1Char('\n')), source.count(QLatin1Char('\n')));
    QCOMPARE(accessKeyCount(translation), accessKeyCount(source));
    QCOMPARE(translation.endsWith(QLatin1String("...")), source.endsWith(QLatin1String("...")));
}

// Extracts the texts of the present sources into a new catalogue with lupdate and looks each one
// up in the committed catalogue. The check runs one way: a committed entry whose text has left the
// sources is not reported.
void TestTranslations::catalogueCoversEverySourceText()
{
#ifndef KV284_LUPDATE
    QSKIP("lupdate was not found when the build was configured");
#else
    // The same sources and include folders as the update target's.
    QStringList arguments{QStringLiteral("-silent"), QStringLiteral("-locations"), QStringLiteral("none")};
    QStringList sources;
    const QDir sourceDir(QStringLiteral(KV284_SOURCE_DIR));
    for (const QString &layer : QStringLiteral(KV284_TRANSLATED_LAYERS).split(QLatin1Char(','))) {
        const QDir dir(sourceDir.filePath(layer));
        QVERIFY2(dir.exists(), qPrintable(dir.path()));
        arguments << QStringLiteral("-I") + dir.path();
        // Lists the files directly in the layer's folder only; subfolders are not searched.
        for (const QString &name : dir.entryList({QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files))
            sources << dir.filePath(name);
    }
    QVERIFY(!sources.isEmpty());
    QTemporaryDir work;
    QVERIFY(work.isValid());
    // Written to a temporary folder, so the committed catalogue is left alone and the new one
    // holds only what the sources contain now. Its translations are never looked at.
    const QString fresh = work.filePath(QStringLiteral("kv284control_it.ts"));
    QProcess lupdate;
    // Merged so that readAll() in the failure message below includes what lupdate wrote to
    // standard error.
    lupdate.setProcessChannelMode(QProcess::MergedChannels);
    lupdate.start(QStringLiteral(KV284_LUPDATE), arguments + sources + QStringList{QStringLiteral("-ts"), fresh});
    QVERIFY2(lupdate.waitForFinished(180000), qPrintable(lupdate.errorString()));
    QVERIFY2(lupdate.exitStatus() == QProcess::NormalExit && lupdate.exitCode() == 0, lupdate.readAll().constData());

    QString error;
    const QList<CatalogueMessage> found = readCatalogue(fresh, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(!found.isEmpty());
    const QList<CatalogueMessage> committed = readCatalogue(italianCatalogue(), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QMap<QString, CatalogueMessage> byKey;
    for (const CatalogueMessage &message : committed)
        byKey.insert(messageKey(message), message);
    QStringList untranslated;
    for (const CatalogueMessage &message : found) {
        const auto it = byKey.constFind(messageKey(message));
        // A text counts as untranslated when the committed catalogue lacks it, has it with a type
        // such as "unfinished" or "vanished", or has only blanks as its translation. The lookup
        // comes first because the iterator must not be followed at cend().
        if (it == byKey.cend() || !it->type.isEmpty() || it->translation.trimmed().isEmpty())
            untranslated << message.context + QStringLiteral(": ") + message.source;
    }
    // Checked after the loop, so one run names all the texts that need work.
    QVERIFY2(untranslated.isEmpty(),
             qPrintable(QStringLiteral("Not translated in %1 (build the update_translations target, then translate):\n")
                            .arg(italianCatalogue()) +
                        untranslated.join(QLatin1Char('\n'))));
#endif
}

// The rows fix the rule: names are tried in order, and the first one that can be served decides.
// English and C can be served without a catalogue, so they end the search with an empty result,
// while German, French or an unknown name is passed over.
void TestTranslations::languageChoice_data()
{
    QTest::addColumn<QStringList>("uiLanguages");
    QTest::addColumn<QString>("language");
    QTest::newRow("Italian") << QStringList{"it"} << "it";
    QTest::newRow("Italian of Italy") << QStringList{"it-IT"} << "it";
    QTest::newRow("Italian of Switzerland") << QStringList{"it-CH", "de-CH"} << "it";
    QTest::newRow("German without catalogue, then Italian") << QStringList{"de-DE", "de", "it-IT"} << "it";
    QTest::newRow("English before Italian") << QStringList{"en-GB", "it-IT"} << QString();
    QTest::newRow("C locale before Italian") << QStringList{"C", "it"} << QString();
    QTest::newRow("unknown name passed over") << QStringList{"xx-YY", "it"} << "it";
    QTest::newRow("French only") << QStringList{"fr-FR", "fr"} << QString();
    QTest::newRow("none") << QStringList() << QString();
}

void TestTranslations::languageChoice()
{
    QFETCH(QStringList, uiLanguages);
    QFETCH(QString, language);
    QCOMPARE(translationLanguage(uiLanguages), language);
}

// Covers the way from environment variables to the shown language: LANGUAGE goes before LANG, and
// its colon-separated names are tried in order, so "de:it" gives Italian and "en:it" English.
void TestTranslations::programShowsTheLanguage_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QString>("language");

    QTest::newRow("LANGUAGE=it") << QStringList{"LANGUAGE=it"} << "it";
    QTest::newRow("LANGUAGE=it_IT, LANG=C") << QStringList{"LANGUAGE=it_IT", "LANG=C"} << "it";
    QTest::newRow("LANGUAGE=de:it") << QStringList{"LANGUAGE=de:it"} << "it";
    QTest::newRow("LANG=it_IT.UTF-8") << QStringList{"LANG=it_IT.UTF-8"} << "it";
    QTest::newRow("LANGUAGE=en, LANG=it_IT.UTF-8") << QStringList{"LANGUAGE=en", "LANG=it_IT.UTF-8"} << "";
    QTest::newRow("LANGUAGE=en:it") << QStringList{"LANGUAGE=en:it"} << "";
    QTest::newRow("LC_ALL=C") << QStringList{"LC_ALL=C"} << "";
    QTest::newRow("no language at all") << QStringList() << "";
}

void TestTranslations::programShowsTheLanguage()
{
    QFETCH(QStringList, environment);
    QFETCH(QString, language);

    // A home of its own: the main window reads and may write its configuration there.
    QTemporaryDir home;
    QVERIFY(home.isValid());
    // Starts from the real environment, which the child may need to run, but drops the four locale
    // variables so that the tester's own language cannot decide a row.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Splits at the first "=" only: "LANGUAGE=de:it" sets LANGUAGE to "de:it", and a further "="
    // would stay in the value.
    for (const QString &setting : environment)
        env.insert(setting.section(QLatin1Char('='), 0, 0), setting.section(QLatin1Char('='), 1));

    QProcess child;
    child.setProcessEnvironment(env);
    // A new process is needed because the language is chosen from the environment when the program
    // starts. The option makes main() print the texts instead of running the tests.
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kPrintTextsOption)});
    QVERIFY2(child.waitForFinished(180000), qPrintable(child.errorString()));
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             child.readAllStandardError().constData());

    QMap<QString, QString> shown;
    // Menus are kept in a list besides the map, where two holders with the same object name would
    // overwrite each other.
    QList<QStringList> menus;
    const QStringList lines =
        QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const QString name = line.section(QLatin1Char('\t'), 0, 0);
        const QString text = line.section(QLatin1Char('\t'), 1);
        shown.insert(name, text);
        if (name.startsWith(QLatin1String("menu ")))
            menus << QStringList{name, text};
    }

    QCOMPARE(shown.value(QStringLiteral("language")), language);
    const bool italian = language == QLatin1String("it");
    const QMap<QString, QString> expected = italian
        ? QMap<QString, QString>{
              {"serial port title", "Porta seriale"},
              {"serial port cancel", "Annulla"},
              {"serial port abort", "&Interrompi"},
              {"step label", "Inserire il passo in hertz"},
              {"qt cancel", "Annulla"},
              {"qt yes", "&Sì"},
              {"status text", "Lettura del canale #5 dall'encoder."},
              {"file filter", "File dei canali (*.chn);;Tutti i file (*.*)"},
              {"conversion error", "\"7x\" non è un numero intero valido"},
              {"manual title", "Breve riassunto d'uso"},
              {"manual heading", "MANUALE D'USO"},
          }
        : QMap<QString, QString>{
              {"serial port title", "Serial port"},
              {"serial port cancel", "Cancel"},
              {"serial port abort", "&Abort"},
              {"step label", "Enter step value in hertz"},
              {"qt cancel", "Cancel"},
              {"qt yes", "&Yes"},
              {"status text", "Reading channel #5 from encoder."},
              {"file filter", "Channel files (*.chn);;All files (*.*)"},
              {"conversion error", "\"7x\" is an invalid integer"},
              {"manual title", "Short usage summary"},
              {"manual heading", "USER MANUAL"},
          };
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(shown.value(it.key()), it.value());
    // value() returns an empty string for a missing line as well, so the line's presence is
    // checked before its emptiness.
    QVERIFY(shown.contains(QStringLiteral("cut short")));
    QCOMPARE(shown.value(QStringLiteral("cut short")), QString());

    // Within each menu, and on the menu bar, no access key serves two captions.
    QVERIFY(menus.size() > 1);
    for (const QStringList &menu : menus) {
        // Begins anew for each menu, since a key has to be unique only among the captions shown
        // together. accessKey() gives lower case, so "&Save" and "Re&set" clash on "s".
        QMap<QChar, QString> taken;
        for (const QString &caption : menu[1].split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
            const QChar key = accessKey(caption);
            if (key.isNull())
                continue;
            QVERIFY2(!taken.contains(key), qPrintable(QStringLiteral("%1: \"%2\" and \"%3\" share the key %4")
                                                          .arg(menu[0], taken.value(key), caption, QString(key))));
            taken.insert(key, caption);
        }
    }
}

// Written out instead of QTEST_MAIN because the child's option has to be caught before Qt Test
// parses the arguments, and before a QApplication exists: printTexts() creates its own, and a
// process may have only one.
int main(int argc, char **argv)
{
    if (argc >= 2 && std::strcmp(argv[1], kPrintTextsOption) == 0)
        return printTexts(argc, argv);
    QApplication app(argc, argv);
    TestTranslations test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_translations.moc"
