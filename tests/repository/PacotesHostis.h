#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Packages made by hand the way another tool could make them, each refused on open for a reason of its
// own. The package tests check the refusal; bench/repository measures what a refusal costs.
namespace pacotes_hostis {

// One entry of a package: a file under a name, encrypted or not, deflated or stored.
struct Entrada {
    QString nome;
    QString arquivo;
    bool cifrar = true;
    bool comprimir = true;
};

struct Caso {
    const char* nome;
    QList<Entrada> entradas;
    const char* limiteMb;  // "Package Size Limit MB" for this case
    int texto;             // the message that names the cause
};

// Runs sql on the SQLite file at caminho, as another tool could; throws std::runtime_error.
void alterar(const QString& caminho, const char* sql);

// Writes a zip package of the entries, encrypted under senha; throws std::runtime_error.
void montarPacote(const QString& destino, const QList<Entrada>& entradas, const QString& senha);

// Writes into oficina the repositories and files the cases are made of, from the template repository
// modelo, and returns the cases; throws std::runtime_error.
QList<Caso> casos(const QString& oficina, const QString& modelo);

// Bytes that do not compress, the same on every run.
QByteArray aoAcaso(qsizetype tamanho);

} // namespace pacotes_hostis
