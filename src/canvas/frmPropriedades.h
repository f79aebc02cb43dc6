#pragma once

#include "canvas/GravacaoPropriedades.h"
#include "ui/FramedDialog.h"
#include "ui/HostPointer.h"

#include <QPointer>

#include <array>
#include <optional>
#include <utility>

class IDashboardHost;
class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class QTabWidget;
namespace shell {
class BotaoCor;
}

// The properties of one object of a dashboard (text, link text, picture, shape, pivot view, chart)
// or of the dashboard's background: one page per kind, filled from the row, checked, then saved to
// the row and onto the live object. One dialog serves the whole program; each opening fills it
// afresh. Combo boxes keep their item data in Qt::UserRole.
class frmPropriedades : public shell::FramedDialog {
    Q_OBJECT
public:
    explicit frmPropriedades(QWidget* dono = nullptr);

    // The program's dialog, owned by the main window (built at the first opening).
    static frmPropriedades& Instancia();
    // Opens the dialog modally on the dashboard (idPainel) or one of its objects (idObjeto) from the
    // menu of origem; the main window gets the focus back.
    static void Mostrar(IDashboardHost* origem, qint32 idPainel, qint32 idObjeto);

    // The marker of the object whose properties the object menu opened last, copied from its slot.
    static inline QString MarcadorAtualNome;
    static inline float MarcadorAtualVermelho = 0;
    static inline float MarcadorAtualVerde = 0;
    static inline qint32 MarcadorAtualCorRuim = 0;
    static inline qint32 MarcadorAtualCorRegular = 0;
    static inline qint32 MarcadorAtualCorBom = 0;

    // Both 0 while closed; exactly one is set for an opening.
    qint32 ID_Painel = 0;
    qint32 ID_Painel_Objeto = 0;
    // The dashboard window the dialog was opened over.
    HostPointer PainelAtivo;

    // The opening: empty fields, texts, variables, the text page, then the row of the id set;
    // origem is the window whose menu opened it, taken when no dashboard window is active.
    void Form_Load(IDashboardHost* origem = nullptr);

    void CarregarFontes();
    void CarregarAlinhamentos();
    // Position of the first item whose text equals texto exactly; -1 when none.
    static int IndiceDoTexto(const QComboBox* combo, const QString& texto);
    // Text of the first item whose data is numero; else the number as decimal text.
    static QString TextoDoItemData(const QComboBox* combo, qint32 numero);
    void CarregarApontamentos(QComboBox* combo);
    void CarregarDetalhamento();
    void CarregarVariaveis();
    void CarregarObjeto(qint32 pID_Painel_Objeto);
    void CarregarPainel(qint32 pID_Painel);
    void AplicarIdioma() override;
    bool Validar();

    // ---- handlers
    // An item of a link-target box picked by the user.
    void cboApontamento_Click(QComboBox* combo, int indice);
    // A link-target box left: an address typed as "www." gets "http://" in front.
    void cboApontamento_LostFocus(QComboBox* combo);
    void cmdLocalizarArquivo_Click(QComboBox* combo);
    void cmdLocalizarImagem_Click();
    void lblVariaveis_Click();
    void mnuVariavel_Execute(QAction* item);
    void tabOpcoes_SelectedChanged(int indice);
    void cmdSalvar_Click();
    void cmdFechar_Click() override;
    // What the pages hold, as the save reads it.
    GravacaoPropriedades::Entradas Entradas() const;

    // ---- controls
    QTabWidget* tabOpcoes() const { return m_tabOpcoes; }
    QPushButton* cmdSalvar() const { return m_cmdSalvar; }
    QMenu* Menu() const { return m_menu; }
    QLineEdit* txtTextoCaixaTexto() const { return m_txtTextoCaixaTexto; }
    QLabel* lblVariaveis1() const { return m_lblVariaveis1; }
    QComboBox* cboFonteCaixaTexto() const { return m_cboFonteCaixaTexto; }
    QComboBox* cboTamanhoCaixaTexto() const { return m_cboTamanhoCaixaTexto; }
    shell::BotaoCor* cboCorCaixaTexto() const { return m_cboCorCaixaTexto; }
    QCheckBox* chkNegritoCaixaTexto() const { return m_chkNegritoCaixaTexto; }
    QCheckBox* chkItalicoCaixaTexto() const { return m_chkItalicoCaixaTexto; }
    QCheckBox* chkSublinhadoCaixaTexto() const { return m_chkSublinhadoCaixaTexto; }
    QComboBox* cboAlinhamento() const { return m_cboAlinhamento; }
    QLineEdit* txtTextoLigacao() const { return m_txtTextoLigacao; }
    QLabel* lblVariaveis2() const { return m_lblVariaveis2; }
    QComboBox* cboApontamento1() const { return m_cboApontamento1; }
    QPushButton* cmdLocalizarArquivo1() const { return m_cmdLocalizarArquivo1; }
    QComboBox* cboFonteTextoLigacao() const { return m_cboFonteTextoLigacao; }
    QComboBox* cboTamanhoTextoLigacao() const { return m_cboTamanhoTextoLigacao; }
    shell::BotaoCor* cboCorTextoLigacao() const { return m_cboCorTextoLigacao; }
    QCheckBox* chkNegritoTextoLigacao() const { return m_chkNegritoTextoLigacao; }
    QCheckBox* chkItalicoTextoLigacao() const { return m_chkItalicoTextoLigacao; }
    QCheckBox* chkSublinhadoTextoLigacao() const { return m_chkSublinhadoTextoLigacao; }
    QLineEdit* txtImagem() const { return m_txtImagem; }
    QPushButton* cmdLocalizarImagem() const { return m_cmdLocalizarImagem; }
    QComboBox* cboApontamento2() const { return m_cboApontamento2; }
    QPushButton* cmdLocalizarArquivo2() const { return m_cmdLocalizarArquivo2; }
    shell::BotaoCor* cboCorForma() const { return m_cboCorForma; }
    QCheckBox* chkBorda() const { return m_chkBorda; }
    shell::BotaoCor* cboCorPainel() const { return m_cboCorPainel; }
    // The ten colours of a pivot view, in the order of ObjetoPainel::CorVisao.
    const std::array<shell::BotaoCor*, 10>& CoresVisao() const { return m_coresVisao; }
    QComboBox* cboApontamentoGrafico() const { return m_cboApontamentoGrafico; }
    shell::BotaoCor* cboCorGrafico() const { return m_cboCorGrafico; }

protected:
    void done(int resultado) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The dashboards in list order, all but the one whose name is the active window's caption.
    void AcrescentarOutrosPaineis(QComboBox* combo);
    QWidget* Pagina(int indice) const;
    // Every field empty, every page shown, the Localizar buttons hidden and both links enabled.
    void Limpar();
    // Shows only the page of that index and selects it.
    void MostrarSomente(int indice);
    // A stored link target into a link-target box.
    void MostrarDestino(QComboBox* combo, const QString& destino);
    // Selects the item of that text in a choose-only box, added first when the box lacks it.
    static void SelecionarOuAcrescentar(QComboBox* combo, const QString& texto, qint32 dado);
    static void DefinirCor(shell::BotaoCor* botao, const QString& armazenada);
    // The data of the first item of that text, none when no item has it.
    static std::optional<qint32> DadoDoTexto(const QComboBox* combo, const QString& texto);
    QPushButton* BotaoLocalizar(const QComboBox* combo) const;
    void Avisar(Texto texto, QWidget* foco);
    void Fechar();
    // Gives each caption the room its text needs in the current language, font and density.
    void AjustarLegendas();

    // A line of controls whose captions grow, listed left to right, and its edge that stays.
    struct Linha {
        QList<QWidget*> controles;
        Qt::Edge fixa = Qt::LeftEdge;
    };

    QTabWidget* m_tabOpcoes;
    QPushButton* m_cmdSalvar;
    QMenu* m_menu;
    // Labels, check boxes and buttons with the number of their caption's text.
    QList<std::pair<QWidget*, Texto>> m_legendas;
    QList<Linha> m_linhas;

    QLineEdit* m_txtTextoCaixaTexto;
    QLabel* m_lblVariaveis1;
    QComboBox* m_cboFonteCaixaTexto;
    QComboBox* m_cboTamanhoCaixaTexto;
    shell::BotaoCor* m_cboCorCaixaTexto;
    QCheckBox* m_chkNegritoCaixaTexto;
    QCheckBox* m_chkItalicoCaixaTexto;
    QCheckBox* m_chkSublinhadoCaixaTexto;
    QComboBox* m_cboAlinhamento;

    QLineEdit* m_txtTextoLigacao;
    QLabel* m_lblVariaveis2;
    QComboBox* m_cboApontamento1;
    QPushButton* m_cmdLocalizarArquivo1;
    QComboBox* m_cboFonteTextoLigacao;
    QComboBox* m_cboTamanhoTextoLigacao;
    shell::BotaoCor* m_cboCorTextoLigacao;
    QCheckBox* m_chkNegritoTextoLigacao;
    QCheckBox* m_chkItalicoTextoLigacao;
    QCheckBox* m_chkSublinhadoTextoLigacao;

    QLineEdit* m_txtImagem;
    QPushButton* m_cmdLocalizarImagem;
    QComboBox* m_cboApontamento2;
    QPushButton* m_cmdLocalizarArquivo2;

    shell::BotaoCor* m_cboCorForma;
    QCheckBox* m_chkBorda;
    shell::BotaoCor* m_cboCorPainel;
    std::array<shell::BotaoCor*, 10> m_coresVisao{};
    std::array<QLabel*, 10> m_rotulosVisao{};
    QComboBox* m_cboApontamentoGrafico;
    shell::BotaoCor* m_cboCorGrafico;
};
