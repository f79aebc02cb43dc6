#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>

class QTreeWidget;
class QTreeWidgetItem;

// The window of the main window's left-hand docking pane: the dashboard tree, business areas at
// the top level (key "C" and the area's id) and their dashboards under them (key "P" and the
// dashboard's id). frmPrincipal::CriarArvore fills it. A click on a dashboard opens it; the right
// button opens the tree menu of frmMenu with the entries that fit the node.
class frmBarraLateral : public QWidget {
    Q_OBJECT
public:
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
    // The node of that key, or null.
    QTreeWidgetItem* LocalizarNo(const QString& chave) const;

    // Set by a right-button click on a node so that the node click the tree raises with it opens
    // nothing; cleared by that click.
    bool IgnorarClique = false;

    // The tree's mouse-button event (the right button opens the tree menu at the pointer, given in
    // the tree's viewport coordinates) and its node click.
    void tvwBarraLateral_MouseUp(Qt::MouseButton botao, const QPoint& posicao);
    void tvwBarraLateral_NodeClick(QTreeWidgetItem* no);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    frmBarraLateral();
    // Enables the tree menu's entries for the kind of node (none: only what needs no node).
    void PrepararMenu(const QTreeWidgetItem* no);
    // "Move to" lists every business area, the dashboard's own included.
    void CarregarMoverPara();
    void Protegido(const QString& rotina, const std::function<void()>& acao);

    QTreeWidget* m_tvwBarraLateral;

    static QPointer<frmBarraLateral> s_instancia;
};
