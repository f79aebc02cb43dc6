#pragma once

#include <QLocale>

// The program's language decides every number, date and Qt text it shows, whatever the process's
// locale: Portuguese (Brazil) writes 2.328,60, English 2,328.60, and Qt's own buttons and dialogs
// ("Sim", "Não", "Nome do arquivo") follow the same choice.
class IdiomaPrograma {
public:
    // The locale of a language number: 2 English (United States), anything else Portuguese (Brazil).
    static QLocale Localidade(int idioma);

    // Makes the language the process's: the default QLocale (which every formatter and reader of
    // typed numbers uses) and Qt's translations. False when Qt's translations for it are missing.
    static bool Aplicar(int idioma);
};
