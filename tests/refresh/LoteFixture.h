#pragma once

#include "platform/ScriptedServices.h"
#include "platform/Variant.h"
#include "platform/ado/Connection.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <tuple>

// The program folder of a batch run: Lumetra.dat from its schema, the repository template, the
// run-time secrets, Portuguese texts and a clock double standing at 14/12/2024 10:30:00. Files of
// the test (sources, packages, destinations) live in pasta.
class LoteTest : public ::testing::Test {
public:
    static QByteArray ler(const QString& arquivo);

protected:
    static inline const QString kSenhaPacote = QStringLiteral("Pk9#zX2!qa");
    static inline const QString kSenhaCubo = QStringLiteral("Cb4$wQ8@nm1!");
    static inline const QString kChave = QStringLiteral("Vm2&kHs7Ld4Qz9");
    static inline const QDateTime kRelogio = QDateTime(QDate(2024, 12, 14), QTime(10, 30, 0));

    void SetUp() override;
    void TearDown() override;

    // A row of Pacotes with its pairs (Ordem, source, destination); the new ID_Pacote.
    qint32 pacote(const QString& descricao, const QList<std::tuple<int, QString, QString>>& pares = {});
    // A row of Processamento with one detail row per package, numbered 1, 2, ...; the new id.
    qint32 processamento(const QString& descricao, const QList<qint32>& pacotes);
    int contar(const QString& sql) const;
    QList<platform::Variant> coluna(const QString& sql) const;

    QString caminho(const QString& nome) const { return pasta.filePath(nome); }
    static void gravar(const QString& arquivo, const QByteArray& bytes);
    static QStringList arquivosTemp();
    QList<platform::ScriptedServices::Request> caixas() const { return services->requestsOf(QStringLiteral("messageBox")); }

    // The SQLite source of the fixture packages: Vendas(Regiao TEXT, Valor REAL).
    void criarFonte(const QList<std::pair<QString, double>>& linhas);
    QString textoConexaoFonte() const;
    // Regiao and SUM(Valor) of the source, by region.
    QMap<QString, double> somasPorRegiao() const;

    // A package made the way the program makes one: a new package, data sources with their cube
    // files, a variable load, saved to arquivo. Options name what it holds.
    struct Fonte {
        QString nome;
        bool ativo = true;
        bool importar = true;
        QString senhaDesenvolvedor = {}; // the password the stored connection text carries
        QString instrucao = QString(); // the statement the source and its cube keep for a refresh, when not the one
                                       // the cube's rows came from
        bool construida = true; // false: never built, no cube file
    };
    struct Conteudo {
        QList<Fonte> fontes = {};
        QStringList consultas = {};   // SELECTs of one active variable load; none: no load
        QList<std::pair<QString, QByteArray>> arquivosTemp = {}; // files put into Temp as given
    };
    struct PacoteFeito {
        QList<qint32> ids;       // ID_Fonte_Dados of the sources, in order
        QMap<QString, QByteArray> cubos; // bytes of each cube file as packed
    };
    PacoteFeito fazerPacote(const QString& arquivo, const Conteudo& conteudo);

    // Unpacks a package into a fresh folder of pasta and gives the folder.
    QString desempacotar(const QString& arquivo);

    std::unique_ptr<platform::ScriptedServices> services;
    std::shared_ptr<platform::ado::Connection> banco;
    QTemporaryDir pasta;
    int paineisFechados = 0;
    int arvoresLimpas = 0;
};
