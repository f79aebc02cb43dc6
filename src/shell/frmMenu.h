#pragma once

#include "shell/frmBarraLateral.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QAction;
class QMenu;

// A hidden window that is never shown: it holds the shell's two popup menus, the dashboard tree's
// menu and the settings menu, and their commands. The tree commands act on the tree's selected
// node and keep the repository, the tree and the open dashboard windows in step.
class frmMenu : public QWidget, public frmBarraLateral::Menu {
    Q_OBJECT
public:
    // Loaded on first use; it stays until the main window unloads the windows.
    static frmMenu* Instancia();
    static frmMenu* InstanciaCarregada();

    ~frmMenu() override;

    void AplicarIdioma();

    // The tree menu as the tree's right button opens it.
    void PrepararMenu(const QTreeWidgetItem* no) override;
    void CarregarMoverPara() override;
    void AbrirMenu(const QPoint& global) override;

    QMenu* mnuBarraLateral() const { return m_mnuBarraLateral; }
    QAction* mnuAtualizar() const { return m_mnuAtualizar; }
    QAction* mnuExpandir() const { return m_mnuExpandir; }
    QAction* mnuRecolher() const { return m_mnuRecolher; }
    QAction* mnuNovaCategoria() const { return m_mnuNovaCategoria; }
    QAction* mnuAlterarNomeCategoria() const { return m_mnuAlterarNomeCategoria; }
    QAction* mnuDeletarCategoria() const { return m_mnuDeletarCategoria; }
    QAction* mnuNovoPainel() const { return m_mnuNovoPainel; }
    QAction* mnuDuplicarPainel() const { return m_mnuDuplicarPainel; }
    QMenu* mnuMoverPara() const { return m_mnuMoverPara; }
    QAction* mnuAlterarNomePainel() const { return m_mnuAlterarNomePainel; }
    QAction* mnuAlterarDescricaoPainel() const { return m_mnuAlterarDescricaoPainel; }
    QAction* mnuDeletarPainel() const { return m_mnuDeletarPainel; }
    QAction* mnuTelaCheia() const { return m_mnuTelaCheia; }

    QMenu* mnuConfiguracoes() const { return m_mnuConfiguracoes; }
    QAction* mnuFontesDados() const { return m_mnuFontesDados; }
    QAction* mnuVariaveis() const { return m_mnuVariaveis; }
    QAction* mnuMarcadores() const { return m_mnuMarcadores; }
    QAction* mnuLinhaMeta() const { return m_mnuLinhaMeta; }
    QAction* mnuModoDesenvolvedor() const { return m_mnuModoDesenvolvedor; }

    // The entries of "Move to": entry 0 is the empty design entry, 1 and up one business area each
    // (caption its name, data its id).
    int mnuMoverItemCount() const { return int(m_mnuMoverItem.size()); }
    QAction* mnuMoverItem(int indice) const { return m_mnuMoverItem.value(indice); }
    // Adds the next entry; RemoverMoverItens drops every entry but 0.
    QAction* CarregarMoverItem(const QString& legenda, qint32 idCategoria);
    void RemoverMoverItens();

    void mnuAtualizar_Click();
    void mnuExpandir_Click();
    void mnuRecolher_Click();
    void mnuNovaCategoria_Click();
    void mnuAlterarNomeCategoria_Click();
    void mnuDeletarCategoria_Click();
    void mnuNovoPainel_Click();
    void mnuDuplicarPainel_Click();
    void mnuMoverItem_Click(int indice);
    void mnuAlterarNomePainel_Click();
    void mnuAlterarDescricaoPainel_Click();
    void mnuDeletarPainel_Click();
    void mnuTelaCheia_Click();

    void mnuFontesDados_Click();
    void mnuVariaveis_Click();
    void mnuMarcadores_Click();
    void mnuLinhaMeta_Click();
    void mnuModoDesenvolvedor_Click();

private:
    frmMenu();
    QAction* criarEntrada(QMenu* menu, const char* nome, void (frmMenu::*acao)());
    // Runs a command at the edge of its event: a failure is shown, never passed on.
    void Protegido(const QString& rotina, const std::function<void()>& acao);

    QMenu* m_mnuBarraLateral;
    QAction* m_mnuAtualizar;
    QAction* m_mnuExpandir;
    QAction* m_mnuRecolher;
    QAction* m_mnuNovaCategoria;
    QAction* m_mnuAlterarNomeCategoria;
    QAction* m_mnuDeletarCategoria;
    QAction* m_mnuNovoPainel;
    QAction* m_mnuDuplicarPainel;
    QMenu* m_mnuMoverPara;
    QList<QAction*> m_mnuMoverItem;
    QAction* m_mnuAlterarNomePainel;
    QAction* m_mnuAlterarDescricaoPainel;
    QAction* m_mnuDeletarPainel;
    QAction* m_mnuTelaCheia;
    QMenu* m_mnuConfiguracoes;
    QAction* m_mnuFontesDados;
    QAction* m_mnuVariaveis;
    QAction* m_mnuMarcadores;
    QAction* m_mnuLinhaMeta;
    QAction* m_mnuModoDesenvolvedor;

    static QPointer<frmMenu> s_instancia;
};
