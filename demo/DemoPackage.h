#pragma once

#include <QString>

// The demo package that ships with the program: three dashboards in two business areas over four
// data sources of the Chinook sample database (a music store's invoices, customers, staff and
// tracks). It is made by the program's own code paths, as a designer would make it: New on the
// template of the program folder, the entity classes for every row, the cube build of each source,
// the variable load, and the package save. No window is shown.
//
// The rows are the same at every build (same order, same ids, same stored texts): the clock stands
// still and the stored connection texts are enciphered with a fixed header sequence.
class DemoPackage {
public:
    // Builds the package at destino from the Chinook database file chinook, working in the program
    // folder in force (its template Repository.dat, its Temp, the secrets already loaded); the
    // connection texts name chinook by its absolute path. A package already at destino is removed
    // first. Throws platform::RuntimeError with a message saying what failed (the Chinook file,
    // the template, a source's cube, the save); nothing is then left at destino. Temp is emptied
    // and the repository connection closed afterwards in any case.
    static void Build(const QString& chinook, const QString& destino);

    // The dashboards in the order of their ids (1, 2, 3).
    static constexpr const char* PainelVendas = "Visão geral de vendas";
    static constexpr const char* PainelEquipe = "Equipe de vendas";
    static constexpr const char* PainelCatalogo = "Catálogo";
};
