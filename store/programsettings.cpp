// SPDX-License-Identifier: GPL-3.0-or-later
#include "programsettings.h"

#include <QCoreApplication>
#include <QSettings>
#include <QStandardPaths>

namespace {

const QString kModel = QStringLiteral("radio/model");
const QString kPort = QStringLiteral("radio/port");
const QString kSpeed = QStringLiteral("radio/speed");
const QString kInterval = QStringLiteral("radio/intervalMs");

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
    if (!ok || model <= RadioSettings::kNoRadio)
        return settings;
    settings.model = model;
    settings.port = file.value(kPort).toString();
    const int speed = file.value(kSpeed).toInt(&ok);
    settings.speed = ok && speed > 0 ? speed : 0;
    const int interval = file.value(kInterval).toInt(&ok);
    if (ok && interval >= RadioSettings::kMinimumIntervalMs && interval <= RadioSettings::kMaximumIntervalMs)
        settings.intervalMs = interval;
    return settings;
}

QString saveRadioSettings(const RadioSettings &settings)
{
    QSettings file(programSettingsPath(), QSettings::IniFormat);
    file.setValue(kModel, settings.model);
    file.setValue(kPort, settings.port);
    file.setValue(kSpeed, settings.speed);
    file.setValue(kInterval, settings.intervalMs);
    file.sync();
    if (file.status() == QSettings::NoError)
        return {};
    return QCoreApplication::translate("ProgramSettings", "The radio could not be saved in %1").arg(file.fileName());
}
