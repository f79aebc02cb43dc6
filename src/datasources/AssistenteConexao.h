#pragma once

#include <QString>

// The connection wizard without its window: the kinds it offers, the inputs each kind uses, how a
// connection text is read into those inputs and written back from them (in the forms the
// connection layer reads like typed texts), and which inputs a driver could not carry.
class AssistenteConexao {
public:
    enum Tipo : int {
        SQLite = 1,
        PostgreSQL,
        MariaDB,
        SqlServer,
        Oracle,
        Access,
        Excel,
        PastaTexto,
        OdbcDsn,
    };
    static constexpr int PrimeiroTipo = SQLite;
    static constexpr int UltimoTipo = OdbcDsn;

    // The inputs of a kind, as bits.
    enum Campo : int {
        Servidor = 1,  // the data source name for OdbcDsn
        Porta = 2,
        Banco = 4,
        Usuario = 8,
        Senha = 16,
        Arquivo = 32,  // a folder for PastaTexto
    };

    struct Dados {
        int tipo = SQLite;
        QString servidor;
        QString porta;
        QString banco;
        QString usuario;
        QString senha;
        QString arquivo;
    };

    enum class Leitura {
        Lida,         // the kind and its inputs were found
        Invalida,     // not a connection text, or one naming no provider
        Desconhecida, // a provider the wizard has no kind for
    };

    static QString NomeTipo(int tipo);
    static int CamposDe(int tipo);

    static Leitura Ler(const QString& texto, Dados& dados);
    // The connection text of the inputs. When original is a text of the same kind, it is the
    // starting point, so keys the wizard does not show stay as they were.
    static QString Montar(const Dados& dados, const QString& original = QString());
    // The input (its campo bit) holding ";" or braces where the kind hands it to an ODBC driver,
    // which could read them as options of its own; 0 when every input can be carried.
    static int CampoRecusado(const Dados& dados);
};
