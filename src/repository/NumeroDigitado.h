#pragma once

#include "platform/Variant.h"

#include <QLocale>
#include <QString>

#include <optional>

// Numbers that people type into the marker and goal-line editors. One rule:
// - what the user types is read in the program's language (its decimal and thousands separators);
// - it is stored in one invariant form ("1500.75"), whatever the language, so packages travel;
// - rows written by older versions hold the text as it was typed in the writer's language, and read
//   as that language meant them.
// The two stored kinds cannot be told apart for one shape only: a point followed by three digits
// ("1.500" is 1500 typed in Portuguese, or 1.5 written invariant). The invariant writer therefore
// never writes that shape (1.125 is stored as "1125e-3"), and readers take it as an old typed text.
class NumeroDigitado {
public:
    // The invariant text of a number typed in locale; nothing when the text is not a number.
    static std::optional<QString> paraGravar(const QString& digitado, const QLocale& locale = QLocale());
    // Each part of a ";"-separated list; nothing when one part is not a number.
    static std::optional<QString> listaParaGravar(const QString& digitado, const QLocale& locale = QLocale());

    // The number a stored value stands for: numbers as they are; the invariant form; else (an older
    // row) the text read in locale; nothing for anything else.
    static std::optional<double> ler(const platform::Variant& armazenado, const QLocale& locale = QLocale());
    // The stored value as the user's locale writes it (a text that is no number comes back as it is).
    static QString paraExibir(const platform::Variant& armazenado, const QLocale& locale = QLocale());
    static QString listaParaExibir(const QString& armazenado, const QLocale& locale = QLocale());
};
