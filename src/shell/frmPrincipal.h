#pragma once

#include "ui/IMainWindow.h"
#include "ui/clsAutoPositioner.h"

#include <QList>

#include <functional>
#include <memory>

#include <lumetra/Texto.h>

class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QShortcut;
class QTabBar;
class QToolButton;

namespace shell {
class DockingPane;
}

// The program's main window: the header band with its buttons, the client area in which the start
// page and the dashboard windows live, and the two docking panes (the dashboard tree on the left,
// the quick filters on the right, folded at first). It opens the package named on the command line
// at its first activation and asks before the program ends.
class frmPrincipal : public shell::IMainWindow {
    Q_OBJECT
public:
    // linhaComando: the program's command-line text, read at the first activation.
    explicit frmPrincipal(QString linhaComando = QString());
    ~frmPrincipal() override;

    // The main window of the run, or null before it exists.
    static frmPrincipal* Instancia();

    // Window management over the loaded windows, last loaded first, never this window.
    void FecharJanela(const QString& pTag) override;
    void AlterarTituloJanela(const QString& pTag, const QString& pTitulo) override;
    // Unloads every window but the tree, the quick filters and the start page.
    void FecharPaineis();

    void CriarBarraLateralEsquerda();
    void CriarBarraLateralDireita();
    // Empties the dashboard tree and fills it again from the repository.
    void CriarArvore() override;
    // The workspace after the first package of the run: both panes, the tree, the four buttons.
    void PrepararAreaTrabalho() override;
    void AplicarIdioma();

    // The package operations of the header buttons and the first activation.
    bool AbrirArquivo(const QString& pArquivo) override;
    bool SalvarArquivo();
    bool CriarArquivo() override;

    // Puts a child window (the start page, a dashboard) into the client area, maximized.
    QMdiSubWindow* MostrarNaAreaCliente(QWidget* janela) override;

    // Runs at every activation; only the first one acts (command line or start page).
    void Form_Activate();

    void picNovo_Click();
    void picAbrir_Click();
    void picSalvar_Click();
    void picSobre_Click();
    // Opens the settings menu below the button.
    void picConfiguracoes_Click();

    QWidget* picCabecalho() const override { return m_picCabecalho; }
    QLabel* picLogo() const { return m_picLogo; }
    QLabel* picCurvas() const { return m_picCurvas; }
    QToolButton* picConfiguracoes() const override { return m_picConfiguracoes; }
    QToolButton* picNovo() const override { return m_picNovo; }
    QToolButton* picAbrir() const override { return m_picAbrir; }
    QToolButton* picSalvar() const override { return m_picSalvar; }
    QToolButton* picSobre() const override { return m_picSobre; }
    QMdiArea* mdiArea() const { return m_mdiArea; }
    shell::DockingPane* painelEsquerdo() const { return m_painelEsquerdo; }
    shell::DockingPane* painelDireito() const { return m_painelDireito; }
    bool InicioTratado() const { return m_inicioTratado; }

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // F11 and Escape for full screen, F6 and Shift+F6 between the panes.
    void CriarAtalhos();
    // Where F6 goes, in order: the tree pane, the window in front, the quick-filter pane (a folded
    // pane by its tab); only those shown.
    QList<QWidget*> RegioesTeclado() const;
    // Gives the focus to the next (or previous) region, at its first control Tab reaches.
    void FocarRegiao(bool avancar);
    QToolButton* criarBotao(const QString& nome, const QString& icone, int esquerda);
    // The child window that pane id shows, loaded on first use; nothing for another id.
    QWidget* dckPrincipal_AttachPane(int id);
    void AplicarSkin();
    // The tab of a child window shows its title elided to a bounded width, whole in the tab's tip.
    void EncurtarAba(QMdiSubWindow* sub);
    void MostrarInicio();
    void DescarregarInicio();
    void EsvaziarFiltrosRapidos();
    bool PerguntarSeProssegue(Texto titulo);
    void DescarregarJanelas();
    void Protegido(const QString& rotina, const std::function<void()>& acao);
    static void Descarregar(QWidget* janela);

    QString m_linhaComandoPrograma;
    bool m_inicioTratado = false;
    // Fills of the tree begun, so that one overtaken while it read its list shows nothing.
    quint64 m_preenchimentosArvore = 0;
    bool m_primeiraExibicao = true;
    QWidget* m_picCabecalho;
    QLabel* m_picLogo;
    QLabel* m_picCurvas;
    QToolButton* m_picConfiguracoes;
    QToolButton* m_picNovo;
    QToolButton* m_picAbrir;
    QToolButton* m_picSalvar;
    QToolButton* m_picSobre;
    QMdiArea* m_mdiArea;
    QTabBar* m_abas = nullptr;
    shell::DockingPane* m_painelEsquerdo = nullptr;
    shell::DockingPane* m_painelDireito = nullptr;
    std::unique_ptr<clsAutoPositioner> m_posicionador;
    QShortcut* m_sairTelaCheia = nullptr;
};
