#pragma once

#include "shell/AtualizacaoPrograma.h"

#include <QColor>
#include <QList>
#include <QMap>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <functional>

#include <lumetra/Texto.h>

class QComboBox;
class QLabel;
class QMenu;
class QPushButton;

// The start page: the child window of the client area shown while no package is open. Six tiles
// (new, open, download, contact, site, help), the update link, the language box and the options
// popup. The tiles are laid out once, at the first resize after load or after a refused close.
class frmInicio : public QWidget {
    Q_OBJECT
public:
    frmInicio();
    ~frmInicio() override;

    // The maker's site (scheme and host, no path) and contact mail address.
    static inline const QString& EnderecoSite = AtualizacaoPrograma::EnderecoSite;
    static inline const QString EmailContato = QStringLiteral("contato@lumetra.example.com");
    // Help pages in the program folder, Portuguese and English.
    static inline const QString AjudaPortugues = QStringLiteral("Lumetra-PtBr.html");
    static inline const QString AjudaIngles = QStringLiteral("Lumetra-Eng.html");

    // The layout in twips for a window W by H: every control's place by name. tamanhos gives the
    // current size of the controls that keep theirs (the six pictures, lblTitulo, lblAtualizacao,
    // cboIdioma, lblIdioma, cmdOpcoes); the first row and lblAtualizacao keep their design tops.
    static QMap<QString, QRectF> CalcularDisposicao(double W, double H, const QMap<QString, QSizeF>& tamanhos);

    void AplicarIdioma();
    void PosicionarObjetos();
    void DestacarOpcao(const QString& nome);
    void CriarMenuOpcoes();
    void AbrirSite();
    void EnviarEmail();
    void AbrirAjuda();

    // The click of a tile, named by any of its three controls.
    void ClicarOpcao(const QString& nome);
    void cboIdioma_Click();
    void cmdOpcoes_Click();
    // A popup entry was chosen: 11 developer mode, 12 processing packages, 13 batch run.
    void Menu_Execute(int id);
    // Where the options popup opens, in twips of the main window.
    QPointF PosicaoMenuOpcoes() const;

    // The program update's download and its progress text (AtualizacaoPrograma does the work).
    static bool BaixarArquivo(const QString& endereco, const QString& arquivo, bool* cancelado = nullptr);
    static void ExibirProgresso(const QString& percentual);
    // The update link: the program update, which unloads the start page before it ends the program.
    void lblAtualizacao_Click();

    // Unloads the page from code (a close the user asks for is refused).
    void Descarregar();
    // Unloads every start page that is loaded.
    static void DescarregarPaginas();

    bool ObjetosPosicionados() const { return m_objetosPosicionados; }
    // The place of a control in twips, as the layout set it.
    QRectF Posicao(const QString& nome) const { return m_disposicao.value(nome); }

    QLabel* lblTitulo() const { return m_lblTitulo; }
    QLabel* lblAtualizacao() const { return m_lblAtualizacao; }
    QLabel* lblIdioma() const { return m_lblIdioma; }
    QComboBox* cboIdioma() const { return m_cboIdioma; }
    QPushButton* cmdOpcoes() const { return m_cmdOpcoes; }
    QMenu* Menu() const { return m_menu; }
    // A tile's control by its name (shpNovo, lblAbrir, picAjuda, ...), or null.
    QLabel* Controle(const QString& nome) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // The layout of the first size the page is seen at (the Resize rule).
    void PosicionarNaPrimeiraVez();

    struct Opcao {
        QString nome; // Novo, Abrir, ...
        Texto texto;
        QColor cor;
        QLabel* shp;
        QLabel* lbl;
        QLabel* pic;
    };

    void criarOpcao(const QString& nome, const QString& figura, Texto texto, const QColor& cor);
    void AplicarLegendas();
    void PreencherIdiomas();
    const Opcao* opcaoDe(const QObject* controle) const;
    void Protegido(const QString& rotina, const std::function<void()>& acao);

    bool m_objetosPosicionados = false;
    bool m_descarregando = false;
    QList<Opcao> m_opcoes;
    QMap<QString, QRectF> m_disposicao;
    QLabel* m_lblTitulo;
    QLabel* m_lblAtualizacao;
    QLabel* m_lblIdioma;
    QComboBox* m_cboIdioma;
    QPushButton* m_cmdOpcoes;
    QMenu* m_menu = nullptr;
};
