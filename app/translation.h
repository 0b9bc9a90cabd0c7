// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

class QCoreApplication;

// Where the program's catalogues are: kv284control_<language>.qm, built from translations/*.ts into the
// program's resources.
inline constexpr char kCatalogueDirectory[] = ":/i18n";

// The language of the program's texts for the operator's UI languages, in the order of preference (as
// QLocale::uiLanguages() gives them: LANGUAGE first, then LC_ALL, LC_MESSAGES or LANG): the first one that
// the program has a catalogue for, by its full name ("it_IT") or its language ("it"). English and the C
// locale end the search, since the texts in the code are English; a language without a catalogue is passed
// over. The catalogue's name ("it"), or an empty text for English.
QString translationLanguage(const QStringList &uiLanguages);

// Installs the program's catalogue and Qt's own (qtbase, for the standard buttons and dialogs) for the
// language translationLanguage() picks from uiLanguages. Call it once the application object exists and
// before any window is built. Returns the language installed, empty when the program stays in English.
QString installTranslations(QCoreApplication &app, const QStringList &uiLanguages);
// The same for the system locale's UI languages.
QString installTranslations(QCoreApplication &app);
