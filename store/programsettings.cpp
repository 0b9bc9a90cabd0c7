// SPDX-License-Identifier: GPL-3.0-or-later
#include "programsettings.h"

#include "allowlist.h"
#include "radiooffset.h"

#include <QCoreApplication>
#include <QSettings>
#include <QStandardPaths>

namespace {

// Keeps the radio choice and the allow-list text in one INI file, opened afresh through QSettings
// in each call. Reading the radio checks its numbers before taking them over; saving writes the
// values as given and returns an empty text, or a message naming the file.
const QString kModel = QStringLiteral("radio/model");
const QString kPort = QStringLiteral("radio/port");
const QString kSpeed = QStringLiteral("radio/speed");
const QString kInterval = QStringLiteral("radio/intervalMs");
const QString kOffset = QStringLiteral("radio/offsetHz");
const QString kFollowKnob = QStringLiteral("radio/followKnob");
const QString kAllowList = QStringLiteral("server/allow");

QString savedOrWhyNot(QSettings &file, const QString &what)
{
    // setValue changes only the copy in memory; syncing here writes it out, so that the status
    // below already covers the write.
    file.sync();
    if (file.status() == QSettings::NoError)
        return {};
    return QCoreApplication::translate("ProgramSettings", "%1 could not be saved in %2").arg(what, file.fileName());
}

} // namespace

QString programSettingsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/KV284Control/KV284Control.conf");
}

RadioSettings readRadioSettings()
{
    const QSettings file(programSettingsPath(), QSettings::IniFormat);
    RadioSettings settings;
    bool ok = false;
    const int model = file.value(kModel).toInt(&ok);
    // A missing key fails the conversion too, so without a valid model the defaults are returned
    // and the other keys are not looked at.
    if (!ok || model <= RadioSettings::kNoRadio)
        return settings;
    settings.model = model;
    settings.port = file.value(kPort).toString();
    const int speed = file.value(kSpeed).toInt(&ok);
    // Unreadable text, zero and negatives all become 0: 9600 stays 9600, -5 gives 0.
    settings.speed = ok && speed > 0 ? speed : 0;
    const int interval = file.value(kInterval).toInt(&ok);
    // Both limits are allowed; outside them the default interval stays.
    if (ok && interval >= RadioSettings::kMinimumIntervalMs && interval <= RadioSettings::kMaximumIntervalMs)
        settings.intervalMs = interval;
    // An offset the program would refuse is no offset.
    const qlonglong offset = file.value(kOffset).toLongLong(&ok);
    if (ok && radioOffsetAllowed(offset))
        settings.offsetHz = offset;
    const QVariant follow = file.value(kFollowKnob);
    // A missing key would convert to false, so the default is replaced only when the key exists.
    if (follow.isValid())
        settings.followKnob = follow.toBool();
    return settings;
}

QString saveRadioSettings(const RadioSettings &settings)
{
    QSettings file(programSettingsPath(), QSettings::IniFormat);
    file.setValue(kModel, settings.model);
    file.setValue(kPort, settings.port);
    file.setValue(kSpeed, settings.speed);
    file.setValue(kInterval, settings.intervalMs);
    file.setValue(kOffset, qlonglong(settings.offsetHz));
    file.setValue(kFollowKnob, settings.followKnob);
    return savedOrWhyNot(file, QCoreApplication::translate("ProgramSettings", "The radio"));
}

QString readAllowListText()
{
    const QSettings file(programSettingsPath(), QSettings::IniFormat);
    // The default stands in only for a missing key; a list saved empty reads back empty.
    return file.value(kAllowList, defaultAllowListText()).toString();
}

QString saveAllowListText(const QString &text)
{
    QSettings file(programSettingsPath(), QSettings::IniFormat);
    file.setValue(kAllowList, text);
    return savedOrWhyNot(file, QCoreApplication::translate("ProgramSettings", "The allow-list"));
}
