#pragma once

#include <QCursor>
#include <QObject>
#include <QString>

#include <lumetra/Texto.h>

class IDashboardHost;
class QAction;
class QLabel;
class QWidget;
class clsObjetos;
namespace pivotcontrol {
class Quadrixtended;
}

// The object commands of one dashboard window: the mouse releases of texts, link texts, pictures
// and shapes (their object menu in design mode, their link outside it), the marker commands of
// the object menu, deleting the object whose menu is open, and inserting new objects where the
// canvas menu was opened. The window's members of the same names hand over to it. Every handler is
// an event boundary: a failure is shown, never passed on.
class ObjectCommands : public QObject {
    Q_OBJECT
public:
    // At most this many controls (menu items included) on a window; inserts stop there.
    static constexpr int LimiteControles = 250;

    explicit ObjectCommands(IDashboardHost* painel);

    // Hands the mouse releases of an element of the four kinds to the window.
    void LigarObjeto(const QString& tipo, QWidget* controle);

    // ---- mouse releases: Button 1 left, 2 right
    void lblTexto_MouseUp(int Index, Qt::MouseButton Button);
    void lblTextoLigacao_MouseUp(int Index, Qt::MouseButton Button);
    void picImagem_MouseUp(int Index, Qt::MouseButton Button);
    void shpForma_MouseUp(int Index, Qt::MouseButton Button);

    // ---- object menu
    void mnuExcluir_Click();
    void mnuPropriedades_Click();
    void mnuPropriedadesGrafico_Click();
    void mnuPropriedadesPainel_Click();

    // ---- canvas menu
    void mnuAdicionarFonteDados_Click();
    void mnuInserirTexto_Click();
    void mnuInserirTextoLigacao_Click();
    void mnuInserirImagem_Click();
    void mnuInserirForma_Click();
    void mnuOpcaoBases_Click(int Index);

protected:
    bool eventFilter(QObject* alvo, QEvent* evento) override;

private:
    // A menu item and the member that runs its command.
    struct Comando {
        const char* item;
        const char* rotina;
        void (ObjectCommands::*membro)();
    };
    // A submenu whose elements of an array run one command with their index.
    struct ComandoMatriz {
        const char* submenu;
        const char* matriz;
        const char* rotina;
        void (ObjectCommands::*membro)(int);
    };
    void Executar(const Comando& comando);
    void Executar(const ComandoMatriz& comando, QAction* acao);
    // The object menu for a text, link text, picture or shape.
    void AbrirMenuObjeto(QWidget* controle, Texto textoTipo, bool comMarcadores);
    // Follows the link of a link text or a picture (view mode).
    void SeguirLigacao(QWidget* controle, bool imagem);
    void AbrirArquivo(const QString& ligacao);
    void AbrirEndereco(const QString& ligacao);
    void AbrirPainelLigado(const QString& ligacao);
    // A text, link text, picture or shape at the canvas menu's point, with its row and slot.
    void InserirObjeto(const QString& tipo);
    // The stages of inserting a view: the cube file of the source behind an element of the bases
    // submenu ("" after telling the user there is none), the new view's place and look, its row
    // (false when the repository refused it), and its tag, fields and slot.
    QString CuboDaOpcao(int Index, QString* fonte);
    void ArrumarVisaoNova(pivotcontrol::Quadrixtended* visao);
    bool GravarVisaoNova(qint32 fonte, qint32 x, qint32 y);
    void RegistrarVisaoNova(pivotcontrol::Quadrixtended* visao, qint32 id, qint32 x, qint32 y);
    bool LimiteAtingido() const;
    void TrazerBarrasFrente();
    // A message box with the warning icon titled "Atenção".
    static void Avisar(Texto texto);
    template <typename F>
    void Protegido(const char* rotina, F&& f);

    IDashboardHost* m_painel;
    // The pointer of a linked picture outside design mode: the link texts' own.
    QCursor m_cursorLigacao;
};
