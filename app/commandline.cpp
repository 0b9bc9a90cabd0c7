// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandline.h"

#include "allowlist.h"
#include "radiooffset.h"
#include "serveraddress.h"

#include "programversion.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace {

// The application's name as Qt knows it and as --version tells it, and the name the program is started by.
constexpr char kApplicationName[] = "KV284Control";
// Fallback for the usage line and prefix of the error text. The hint in usageErrorText() spells
// the name out inside a translated text, so a change here needs one there and in the catalogues.
constexpr char kInvokedName[] = "kv284control";

// The options that QGuiApplication and QApplication take from argv themselves. They are accepted here
// unlisted, so that "-platform offscreen" or "-style fusion" work as they did before this parser.
const char *const kQtValueOptions[] = {"platform",        "platformpluginpath", "platformtheme", "plugin",
                                       "qwindowgeometry", "qwindowicon",        "qwindowtitle",  "session",
                                       "display",         "geometry",           "style",         "stylesheet",
                                       "qmljsdebugger"};
// These stand alone. The split matters: a flag moved to the list above would swallow the argument
// after it, and a value option moved here would leave its value as a positional argument, which
// the parse refuses.
const char *const kQtFlagOptions[] = {"reverse", "widgetcount"};

CommandLineExit usageError(const QString &text)
{
    CommandLineExit exit;
    exit.standardError = usageErrorText(text);
    exit.exitCode = kUsageExitCode;
    return exit;
}

} // namespace

// The name goes in front and the hint on a second line; both lines carry their own line break,
// since fputs() adds none. "No such port." becomes "kv284control: No such port." and then the
// hint. main() uses it too, for values refused after the parse.
QString usageErrorText(const QString &text)
{
    return QLatin1String(kInvokedName) + QLatin1String(": ") + text + QLatin1Char('\n') +
           QCoreApplication::translate("CommandLine", "Try 'kv284control --help' for more information.") +
           QLatin1Char('\n');
}

void setProgramIdentity()
{
    QCoreApplication::setApplicationName(QLatin1String(kApplicationName));
    QCoreApplication::setApplicationVersion(QLatin1String(kProgramVersion));
}

// The order of checks decides what wins. An unknown option or a missing value comes first, then
// help, then version, and only then stray arguments and the values: "--help --radio-speed x"
// prints the help, "--help --nonsense" is a mistake. The first mistake found ends the parse.
CommandLineResult parseCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    // Qt's own options are words after a single dash.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QCoreApplication::translate("CommandLine", "Controls the Quelvan KV284 Encoder over its serial port and serves "
                                                   "its frequency to rig-control clients."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QCoreApplication::translate("CommandLine", "Prints this help and exits."));
    const QCommandLineOption version(
        {QStringLiteral("v"), QStringLiteral("version")},
        QCoreApplication::translate("CommandLine", "Prints the program's name and version and exits."));
    // The last argument names the value: it makes the option take one and stands as the
    // placeholder in the help. An option without it, such as connect below, is a plain flag.
    const QCommandLineOption port(
        QStringLiteral("port"),
        QCoreApplication::translate("CommandLine",
                                    "Uses the serial port at <path> in this run instead of the configured "
                                    "one, without saving it."),
        QCoreApplication::translate("CommandLine", "path"));
    const QCommandLineOption connect(
        QStringLiteral("connect"),
        QCoreApplication::translate("CommandLine",
                                    "Connects to the encoder once the window is shown (Encoder, Connect)."));
    const QCommandLineOption radioModel(
        QStringLiteral("radio-model"),
        QCoreApplication::translate("CommandLine",
                                    "Uses libhamlib's radio model <number> in this run, without saving it "
                                    "(1: the dummy rig, 2: a rigctld on the network; 0: no radio)."),
        QCoreApplication::translate("CommandLine", "number"));
    const QCommandLineOption radioPort(
        QStringLiteral("radio-port"),
        QCoreApplication::translate("CommandLine", "The radio's serial device, or host:port for a network model."),
        QCoreApplication::translate("CommandLine", "path|host:port"));
    const QCommandLineOption radioSpeed(QStringLiteral("radio-speed"),
                                        QCoreApplication::translate("CommandLine", "The radio's serial speed."),
                                        QCoreApplication::translate("CommandLine", "baud"));
    const QCommandLineOption radioOffset(
        QStringLiteral("radio-offset"),
        QCoreApplication::translate("CommandLine", "The radio's frequency is the encoder's plus HZ in this run."),
        QStringLiteral("HZ"));
    const QCommandLineOption listen(
        QStringLiteral("listen"),
        QCoreApplication::translate("CommandLine",
                                    "The rig-control server listens on <address:port> in this run instead of "
                                    "127.0.0.1:4538, without asking: a dotted IPv4 address or localhost, and a "
                                    "port from 1 to 65535."),
        QCoreApplication::translate("CommandLine", "address:port"));
    const QCommandLineOption allow(
        QStringLiteral("allow"),
        QCoreApplication::translate("CommandLine",
                                    "Only these IPv4 hosts and networks may connect to the rig-control server in "
                                    "this run, for example 127.0.0.0/8,192.168.1.0/24."),
        QCoreApplication::translate("CommandLine", "cidr,..."));
    parser.addOptions({help, version, port, connect, radioModel, radioPort, radioSpeed, radioOffset, listen, allow});
    for (const char *name : kQtValueOptions) {
        // The value name is what makes the parser take the next word: in "-platform offscreen",
        // offscreen becomes the option's value and is not counted as an unexpected argument below.
        QCommandLineOption option(QLatin1String(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char *name : kQtFlagOptions) {
        QCommandLineOption option{QLatin1String(name)};
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }

    // parse() only reports, where process() would print and end the program itself; the result has
    // to go back to main() instead.
    if (!parser.parse(arguments))
        return usageError(parser.errorText());
    if (parser.isSet(help)) {
        // The parser's usage line names the program by the application object's arguments, and there is
        // none yet: the line is made here, with the name the program was started by.
        QString text = parser.helpText();
        // "/usr/bin/kv284control" gives "kv284control"; an empty argument list gives an empty
        // name, and the constant steps in.
        const QString invoked = QFileInfo(arguments.value(0)).fileName();
        text.replace(0, text.indexOf(QLatin1Char('\n')),
                     QCoreApplication::translate("CommandLine", "Usage: %1 [options]")
                         .arg(invoked.isEmpty() ? QLatin1String(kInvokedName) : invoked));
        return CommandLineExit{text, QString(), 0};
    }
    if (parser.isSet(version)) {
        return CommandLineExit{QLatin1String(kApplicationName) + QLatin1Char(' ') + QLatin1String(kProgramVersion) +
                                   QLatin1Char('\n'),
                               QString(), 0};
    }
    if (!parser.positionalArguments().isEmpty())
        return usageError(QCoreApplication::translate("CommandLine", "Unexpected argument '%1'.")
                              .arg(parser.positionalArguments().constFirst()));

    CommandLineOptions options;
    if (parser.isSet(port)) {
        // Back to the bytes of a file name, the reverse of decodeName() in argumentsFrom(). An
        // empty path is refused because an empty port in the options means the configured one:
        // "--port=" would otherwise pass unnoticed.
        options.port = QFile::encodeName(parser.value(port));
        if (options.port.isEmpty())
            return usageError(QCoreApplication::translate("CommandLine", "The path after '--port' is empty."));
    }
    options.connect = parser.isSet(connect);
    if (parser.isSet(radioModel)) {
        RadioSettings radio;
        bool ok = false;
        radio.model = parser.value(radioModel).toInt(&ok);
        // ok is false for text that is no whole decimal number or does not fit an int, so "2x" and
        // "" end here, as does -1. 0 passes: it asks for no radio.
        if (!ok || radio.model < 0)
            return usageError(QCoreApplication::translate("CommandLine", "'%1' is not a radio model number.")
                                  .arg(parser.value(radioModel)));
        radio.port = parser.value(radioPort);
        if (parser.isSet(radioSpeed)) {
            radio.speed = parser.value(radioSpeed).toInt(&ok);
            if (!ok || radio.speed <= 0)
                return usageError(QCoreApplication::translate("CommandLine", "'%1' is not a serial speed.")
                                      .arg(parser.value(radioSpeed)));
        }
        // Set only when the parts have passed, since main() takes its mere presence as the order
        // to replace the saved radio.
        options.radio = radio;
    }
    if (parser.isSet(radioOffset)) {
        options.radioOffset = readRadioOffset(parser.value(radioOffset));
        // Tests for a missing value, not for zero: an offset read as 0 is kept and overrides the
        // saved one in main().
        if (!options.radioOffset)
            return usageError(QCoreApplication::translate(
                                  "CommandLine", "'%1' is not an offset in hertz that keeps the radio above 0 Hz.")
                                  .arg(parser.value(radioOffset)));
    }
    if (parser.isSet(listen)) {
        // Exactly the server the operator names, or none: the address dialog's reading would take an IPv6
        // address, a third field or port 0 as something else.
        const ListenAddressReading reading = readListenAddress(parser.value(listen));
        if (!reading.ok())
            return usageError(reading.error + QLatin1Char('.'));
        // Put together again from the parts that were read: host localhost and port 4538 give
        // "localhost:4538". It is never empty, so it cannot be mistaken for the default.
        options.listen = reading.host + QLatin1Char(':') + QString::number(reading.port);
    }
    if (parser.isSet(allow)) {
        const AllowListReading reading = readAllowList(parser.value(allow));
        if (!reading.ok())
            return usageError(reading.error + QLatin1Char('.'));
        options.allow = allowListText(reading.subnets);
        // An empty list is a list: nobody may connect.
        if (options.allow.isNull())
            options.allow = QLatin1String("");
    }
    // The radio block above reads these two only along with a model; without this check they would
    // be dropped in silence.
    if (!parser.isSet(radioModel) && (parser.isSet(radioPort) || parser.isSet(radioSpeed))) {
        return usageError(
            QCoreApplication::translate("CommandLine", "'--radio-port' and '--radio-speed' need '--radio-model'."));
    }
    // Fields whose option was not given keep their defaults, by which main() leaves the configured
    // values in place.
    return options;
}

// Decodes by the local file name encoding, which lets parseCommandLine() turn a port's path back
// into the same kind of bytes. argc is the bound; 0 gives an empty list.
QStringList argumentsFrom(int argc, const char *const *argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QFile::decodeName(argv[i]);
    return arguments;
}
