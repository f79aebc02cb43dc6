#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>

class QTreeWidget;
class QTreeWidgetItem;

// The window of the main window's left-hand docking pane: the dashboard tree, business areas at
// the top level (key "C" and the area's id) and their dashboards under them (key "P" and the
// dashboard's id). frmPrincipal::CriarArvore fills it. A click on a dashboard opens it, and so do
// Return, Enter and Space on the selected one; the right button opens the tree menu with the entries
// that fit the node.
class frmBarraLateral : public QWidget {
    Q_OBJECT
public:
    // The tree menu as the right button needs it. frmMenu serves it; the main window hands it over
    // through ObterMenu, so the tree does not know the window that holds the menu.
    class Menu {
    public:
        virtual ~Menu() = default;
        // Enables the entries for the kind of node (none: only what needs no node).
        virtual void PrepararMenu(const QTreeWidgetItem* no) = 0;
        // Lists every business area under "Move to", the dashboard's own included.
        virtual void CarregarMoverPara() = 0;
        // Pops the menu up at that point of the screen, New dashboard its default entry.
        virtual void AbrirMenu(const QPoint& global) = 0;
    };
    // The tree menu of the run, loaded on first use; nothing while no main window has set it.
    static inline std::function<Menu*()> ObterMenu;

    // The window of the run, loaded on first use; it lives until the program ends.
    static frmBarraLateral* Instancia();
    static frmBarraLateral* InstanciaCarregada();

    ~frmBarraLateral() override;

    QTreeWidget* tvwBarraLateral() const { return m_tvwBarraLateral; }

    // A dashboard node is told from a business area by its text colour alone (pure blue).
    static inline const QColor CorPainel{0, 0, 255};
    static bool EhPainel(const QTreeWidgetItem* no);
    // The node's key ("C1", "P12") and its id, the key without its first character.
    static QString Chave(const QTreeWidgetItem* no);
    static qint32 IdNo(const QTreeWidgetItem* no);
    // Gives the node the name of its area or dashboard as one line shows a name (platform::ShownLine), which is all
    // the tree holds, measures and paints of it; a dashboard opens under its whole name, read when it opens.
    static void DefinirNome(QTreeWidgetItem* no, const QString& nome);
    // The node of that key, or null.
    QTreeWidgetItem* LocalizarNo(const QString& chave) const;
    // Selects the node of that key, when the tree has it, without a node click.
    void SelecionarNo(const QString& chave);

    // Set by a right-button click on a node so that the node click the tree raises with it opens
    // nothing; cleared by that click.
    bool IgnorarClique = false;

    // The tree's mouse-button event (the right button opens the tree menu at the pointer, given in
    // the tree's viewport coordinates) and its node click.
    void tvwBarraLateral_MouseUp(Qt::MouseButton botao, const QPoint& posicao);
    void tvwBarraLateral_NodeClick(QTreeWidgetItem* no);
    // A key pressed on the tree: Return, the keypad's Enter and Space open the selected dashboard.
    void tvwBarraLateral_KeyDown(int tecla);
    static bool TeclaAbre(int tecla);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    frmBarraLateral();
    void Protegido(const QString& rotina, const std::function<void()>& acao);
    // Opens the node when it is a dashboard; an area opens nothing.
    void AbrirNo(QTreeWidgetItem* no);

    QTreeWidget* m_tvwBarraLateral;

    static QPointer<frmBarraLateral> s_instancia;
};
