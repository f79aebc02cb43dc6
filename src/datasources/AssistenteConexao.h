#pragma once

#include "sources/ConnectionForm.h"

#include <QString>
#include <QStringList>

// The connection wizard without its window: the kinds of source it offers and the inputs each uses, as the source
// providers describe them; a connection text read into those inputs and written back from them by the provider of
// its kind (in the forms the connection layer reads like typed texts); and which inputs a driver could not carry.
class AssistenteConexao {
public:
    // The inputs of a kind, as bits.
    enum Campo : int {
        Servidor = sources::ConnectionForm::Server,  // the data source name for a kind of ODBC data sources
        Porta = sources::ConnectionForm::Port,
        Banco = sources::ConnectionForm::Database,
        Usuario = sources::ConnectionForm::User,
        Senha = sources::ConnectionForm::Password,
        Arquivo = sources::ConnectionForm::File,  // a folder for a kind of folders
    };

    struct Dados {
        QString tipo;  // the kind's id; empty for the first kind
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

    // The ids of the kinds offered, in order.
    static QStringList Tipos();
    // A kind as its provider describes it; an empty one for an id of none.
    static sources::ConnectionForm::Kind Tipo(const QString& tipo);
    static QString NomeTipo(const QString& tipo);
    static int CamposDe(const QString& tipo);

    static Leitura Ler(const QString& texto, Dados& dados);
    // The connection text of the inputs. When original is a text of the same kind, it is the
    // starting point, so keys the wizard does not show stay as they were.
    static QString Montar(const Dados& dados, const QString& original = QString());
    // The input (its campo bit) holding ";" or braces where the kind hands it to an ODBC driver,
    // which could read them as options of its own; 0 when every input can be carried.
    static int CampoRecusado(const Dados& dados);
};
