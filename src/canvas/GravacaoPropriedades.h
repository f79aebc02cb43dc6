#pragma once

#include <QString>

#include <array>
#include <optional>

class IDashboardHost;
class clsObjetos;

// The save of the properties dialog without the dialog: the entries it read from its pages go to
// the edited row (the columns of the object's kind, or the dashboard's colour), onto the live
// object of the dashboard window, and a chosen picture or linked file into Temp.
class GravacaoPropriedades {
public:
    // What the dialog's pages hold when Save is pressed.
    struct Entradas {
        // Text and link-text pages.
        QString texto;
        QString fonte;
        QString tamanho;
        qint32 cor = 0;
        bool negrito = false;
        bool italico = false;
        bool sublinhado = false;
        qint32 alinhamento = 0;
        // The link-target box of a link text or picture, and the data of its first entry of that
        // text (none when no entry has it).
        QString destino;
        std::optional<qint32> itemDestino;
        // Picture page: the picture's path or stored name.
        QString imagem;
        // Shape page.
        bool borda = false;
        // Pivot-view page, in the order of ObjetoPainel::CorVisao.
        std::array<qint32, 10> coresVisao{};
        // Chart page: the data of the drill-through entry chosen (none when nothing is chosen).
        std::optional<qint32> itemDetalhamento;
        // Dashboard page.
        qint32 corPainel = 0;
    };

    // The stored link of a link text or picture: a dashboard of the list by its id, a web address
    // or a number as typed, the file name of a path.
    static QString DestinoLigacao(const QString& texto, std::optional<qint32> item);
    // The stored drill-through of a chart: the chosen dashboard's id, or "".
    static QString DestinoDetalhamento(std::optional<qint32> item);

    // Saves the dashboard's colour (idPainel not 0) or the object's row (idObjeto not 0) held by the
    // shared entity instance, and shows the values on painel's Controle (painel may be null). The
    // marker is the copy taken when the dialog opened. False when a refusal was shown and nothing
    // was written; a failure to copy or read a file is thrown before anything is written. A row the
    // repository refuses does not stop the save.
    static bool Salvar(IDashboardHost* painel, qint32 idPainel, qint32 idObjeto, const Entradas& entradas,
                       const clsObjetos& marcador);
};
