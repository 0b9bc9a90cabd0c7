// SPDX-License-Identifier: GPL-3.0-or-later
#include "translation.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

QString catalogueFile(const QString &language)
{
    return QLatin1String(kCatalogueDirectory) + QStringLiteral("/kv284control_") + language + QStringLiteral(".qm");
}

// "C" and "POSIX" (with or without a code set) name the plain C locale: the texts as written.
bool isCLocaleName(const QString &name)
{
    const QString base = name.section(QLatin1Char('.'), 0, 0);
    return base == QLatin1String("C") || base == QLatin1String("POSIX");
}

} // namespace

QString translationLanguage(const QStringList &uiLanguages)
{
    for (const QString &entry : uiLanguages) {
        if (isCLocaleName(entry))
            return {};
        const QLocale locale(entry);
        // A name QLocale does not know comes back as the C locale: it is passed over, not taken for English.
        if (locale.language() == QLocale::C)
            continue;
        if (locale.language() == QLocale::English)
            return {};
        for (const QString &candidate : {locale.name(), QLocale::languageToCode(locale.language())}) {
            if (QFileInfo::exists(catalogueFile(candidate)))
                return candidate;
        }
    }
    return {};
}

QString installTranslations(QCoreApplication &app, const QStringList &uiLanguages)
{
    const QString language = translationLanguage(uiLanguages);
    if (language.isEmpty())
        return {};
    auto *program = new QTranslator(&app);
    if (!program->load(catalogueFile(language))) {
        delete program;
        return {};
    }
    // Qt's own texts: the buttons of the message boxes (Yes, No, Cancel...), the file dialogs. Without its
    // catalogue they stay English and the program's texts are translated all the same.
    auto *qt = new QTranslator(&app);
    if (qt->load(QLocale(language), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt);
    else
        delete qt;
    QCoreApplication::installTranslator(program);
    return language;
}

QString installTranslations(QCoreApplication &app)
{
    return installTranslations(app, QLocale::system().uiLanguages());
}
