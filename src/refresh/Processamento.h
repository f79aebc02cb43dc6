#pragma once

#include "platform/ado/Recordset.h"
#include "refresh/LogProcessamento.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>

#include <lumetra/Texto.h>

#include <functional>
#include <memory>
#include <optional>

class clsBlowfish;

namespace platform::ado {
class Connection;
}
namespace pivot {
class PivotCube;
}

// The batch run: for every package of a processing and each of its source/destination pairs whose
// source exists, it unpacks the source into Temp, opens the repository there, refreshes the cube
// files of the active sources that import data, runs the active variable loads, stamps the file
// version and packs Temp into the destination, writing Log.csv in the program folder as it goes: a line
// for each source, a source passed over (inactive, of another developer, never built) with the reason.
// A source whose cube was built from another statement or connection text than the saved ones (a Save
// whose build did not finish) is built from the saved ones, as the designer would, and its line says so.
// It shows no message: a source package refused as the main window's Open refuses one is logged and
// the run goes on with the next pair; every other failure ends the run through its one handler and
// is written to the log. The processing window drives it; tests call it directly.
class Processamento {
public:
    // A package of the run: the text and item data of its entry in the selected-package list.
    struct ItemPacote {
        QString descricao;
        qint32 idProcessamentoDetalhe = 0;
    };

    // How a run ended, which the window turns into its state.
    enum class Desfecho {
        Concluido, // every package was done, or there was none: Idle
        Falhou,    // a failure numbered E_FAIL: Idle
        Retido,    // any other failure: Held until Stop
        Cancelado, // Stop was asked for: Idle
    };
    struct Resultado {
        Desfecho desfecho = Desfecho::Concluido;
        QString andamento; // the text the progress label shows afterwards
    };

    // What the run asks of its window.
    struct Janela {
        // The source/destination pairs of one package of the list, in ascending Ordem.
        std::function<platform::ado::RecordsetPtr(qint32 idProcessamentoDetalhe)> abrirArquivosPacote;
        std::function<void(const QString&)> mostrarAndamento; // the progress text of the pair begun
        std::function<void()> ceder;                           // lets the window handle its waiting events once
        std::function<bool()> pararPedido;                     // Stop was pressed
    };

    Processamento();
    ~Processamento();
    Processamento(const Processamento&) = delete;
    Processamento& operator=(const Processamento&) = delete;

    // The regional settings of the log's time stamps; the system's unless set.
    void setLocale(const QLocale& locale) { m_locale = locale; }

    // Runs the packages in order.
    Resultado Processar(const QList<ItemPacote>& pacotes, const Janela& janela);

    // The source/destination pairs of one package of a processing in the system database, in
    // ascending Ordem.
    static platform::ado::RecordsetPtr AbrirArquivosPacote(platform::ado::Connection& bancoSistema,
                                                           qint32 idProcessamentoDetalhe);

    // The engine of the cube file refreshed last; it stays until the next one replaces it.
    pivot::PivotCube* Cubo() const { return m_cubo.get(); }

    // Log.csv in the program folder.
    static QString CaminhoLog();
    // Seconds a cube's fetch may take in a run: the settings key "Batch Build Limit Seconds" when it holds a
    // positive whole number, else two hours (7200). Past it the fetch is stopped on the server and the run fails.
    static qint32 LimiteTempoCubo();

private:
    Resultado Executar(const QList<ItemPacote>& pacotes);
    void ProcessarPar(const QString& origem, const QString& destino, int posicao, int total);
    void AtualizarCubos();
    // Lets the window go on while the engine fetches, and stops the fetch at Stop.
    void OuvirCarga();
    // The cube of a source built from its saved definition as the designer's Save builds it, within the run's limit.
    void GerarDaDefinicao(qint32 idFonteDados);
    void ExecutarCargas();
    void Compactar(const QString& destino);
    void Registrar(int nivel, const QString& texto);
    // The line of a data source: refreshed, or passed over for the reason given.
    void RegistrarFonte(const QString& nome, std::optional<Texto> motivo = std::nullopt);
    // The line of a variable: written, or left as it was for the reason given.
    void RegistrarVariavel(const QString& coluna, std::optional<Texto> motivo = std::nullopt);
    // The ERRO and FIM lines of a run that a failure ends, when the log is open; then it is closed.
    void RegistrarErro(const QString& descricao);
    QString Carimbo() const;
    QString TempoDecorrido() const;
    void VerificarParada() const;

    QLocale m_locale = QLocale();
    std::unique_ptr<pivot::PivotCube> m_cubo;
    std::unique_ptr<clsBlowfish> m_criptografia;
    std::unique_ptr<LogProcessamento> m_log;
    const Janela* m_janela = nullptr; // while a run is going
    QDateTime m_inicio;
    QString m_pacoteAtual;
    QString m_pastaPacote;    // the folder of the package file being refreshed, for its sources' relative paths
    QString m_pacoteRecusado; // the last package of the run whose source was refused
};
