#pragma once

#include "ui/FramedDialog.h"

#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class RotuloLigacao;

// The properties of one field of a data source: title, formula, aggregation, number format, data
// type, display mode, rank and sort, and a row field's total row. OK writes the field row at once
// (inside the designer's transaction); Close writes nothing.
class frmFonteDadosConfig : public shell::FramedDialog {
    Q_OBJECT
public:
    // idCampo: the field row to edit; idFonte: the source whose measures the lists and the
    // insert-measure menu offer (the temporary source 1 for a source never saved).
    frmFonteDadosConfig(qint32 idCampo, qint32 idFonte, QWidget* dono = nullptr);

    // The 26 number formats offered.
    static const QStringList& Formatos();

    void AplicarIdioma() override;
    void PreencherListas();
    void CarregarMedidasOrdenacao();
    void CarregarMedidasAgregacao();
    void CarregarCampo(qint32 id);
    void CriarMenus();

    // A menu entry chosen, by its id: the date parts 911..933 set the formula, any other id
    // inserts the entry's parameter at the caret.
    void Menu_Execute(int id, const QString& parametro);
    void cboAgregacaoTotal_Click();
    void cboOrdenacao_Click();
    void cmdOK_Click();

    qint32 ID_Fonte_Dados_Campos() const { return m_idCampo; }

    QLineEdit* txtTituloCampo() const { return m_txtTituloCampo; }
    QLineEdit* txtVariavel() const { return m_txtVariavel; }
    QLineEdit* txtFormula() const { return m_txtFormula; }
    RotuloLigacao* lblFormatoData() const { return m_lblFormatoData; }
    RotuloLigacao* lblInserirMedida() const { return m_lblInserirMedida; }
    QComboBox* cboAgregacao() const { return m_cboAgregacao; }
    QComboBox* cboFormato() const { return m_cboFormato; }
    QComboBox* cboMostrarComo() const { return m_cboMostrarComo; }
    QComboBox* cboTipoDados() const { return m_cboTipoDados; }
    QLineEdit* txtTextoTotal() const { return m_txtTextoTotal; }
    QComboBox* cboAgregacaoTotal() const { return m_cboAgregacaoTotal; }
    QComboBox* cboAgregarPor() const { return m_cboAgregarPor; }
    QLineEdit* txtFormulaTotal() const { return m_txtFormulaTotal; }
    QComboBox* cboOrdenacao() const { return m_cboOrdenacao; }
    QComboBox* cboOrdenarPor() const { return m_cboOrdenarPor; }
    QComboBox* cboClassificacao() const { return m_cboClassificacao; }
    QLabel* picAjuda1() const { return m_picAjuda1; }
    QPushButton* cmdOK() const { return m_cmdOK; }
    QMenu* menuFormatoData() const { return m_menuFormatoData; }
    QMenu* menuMedidas() const { return m_menuMedidas; }

private:
    void CriarControles();
    void HabilitarControles();
    // A calculated measure's formula, or a calculated total's, that names a field the source lacks is
    // named in a message and gets the focus: false.
    bool FormulasConhecidas();
    void Protegido(const QString& rotina, const std::function<void()>& acao);

    qint32 m_idCampo;
    qint32 m_idFonte;

    QGroupBox* m_grpTipo = nullptr;
    QGroupBox* m_groupBox1 = nullptr;
    QGroupBox* m_groupBox2 = nullptr;
    QGroupBox* m_groupBox3 = nullptr;
    QLabel* m_lblVariavel = nullptr;
    QLineEdit* m_txtVariavel = nullptr;
    QLabel* m_lblTituloCampo = nullptr;
    QLineEdit* m_txtTituloCampo = nullptr;
    QLabel* m_lblFormula = nullptr;
    QLineEdit* m_txtFormula = nullptr;
    RotuloLigacao* m_lblFormatoData = nullptr;
    RotuloLigacao* m_lblInserirMedida = nullptr;
    QLabel* m_lblAgregacao = nullptr;
    QComboBox* m_cboAgregacao = nullptr;
    QLabel* m_lblFormato = nullptr;
    QComboBox* m_cboFormato = nullptr;
    QLabel* m_lblMostrarComo = nullptr;
    QComboBox* m_cboMostrarComo = nullptr;
    QLabel* m_lblTipoDados = nullptr;
    QComboBox* m_cboTipoDados = nullptr;
    QLabel* m_lblTextoTotal = nullptr;
    QLineEdit* m_txtTextoTotal = nullptr;
    QLabel* m_lblAgregacaoTotal = nullptr;
    QComboBox* m_cboAgregacaoTotal = nullptr;
    QLabel* m_lblAgregarPor = nullptr;
    QComboBox* m_cboAgregarPor = nullptr;
    QLabel* m_lblFormulaTotal = nullptr;
    QLineEdit* m_txtFormulaTotal = nullptr;
    QLabel* m_picAjuda1 = nullptr;
    QLabel* m_lblOrdenacao = nullptr;
    QComboBox* m_cboOrdenacao = nullptr;
    QLabel* m_lblOrdenarPor = nullptr;
    QComboBox* m_cboOrdenarPor = nullptr;
    QLabel* m_lblClassificacao = nullptr;
    QComboBox* m_cboClassificacao = nullptr;
    QPushButton* m_cmdOK = nullptr;
    QMenu* m_menuFormatoData = nullptr;
    QMenu* m_menuMedidas = nullptr;
};
