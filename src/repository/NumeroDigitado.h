#pragma once

#include "platform/Variant.h"

#include <QLocale>
#include <QString>

#include <optional>

// Numbers that people type into the marker and goal-line editors travel inside packages between
// locales, so they are stored in one invariant form ("1500.75") and shown in the user's locale.
// Readers take both the invariant and the localised form, so older rows still read.
class NumeroDigitado {
public:
    // The invariant text of a number typed in locale; nothing when the text is not a number.
    static std::optional<QString> paraGravar(const QString& digitado, const QLocale& locale = QLocale::system());
    // Each part of a ";"-separated list; nothing when one part is not a number.
    static std::optional<QString> listaParaGravar(const QString& digitado, const QLocale& locale = QLocale::system());

    // The number a stored value stands for: invariant text first, then the locale's form;
    // numbers as they are; nothing for anything else.
    static std::optional<double> ler(const platform::Variant& armazenado, const QLocale& locale = QLocale::system());
    // The stored value as the user's locale writes it (a text that is no number comes back as it is).
    static QString paraExibir(const platform::Variant& armazenado, const QLocale& locale = QLocale::system());
    static QString listaParaExibir(const QString& armazenado, const QLocale& locale = QLocale::system());
};
