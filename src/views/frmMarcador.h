#pragma once

#include "ui/EditorCadastro.h"
#include "ui/HostPointer.h"

class QComboBox;
class QLabel;
class QLineEdit;
namespace shell {
class BotaoCor;
}

// The performance-marker editor: the package's markers in a list whose first entry stands for a new
// one; the fields of the entry selected (name, measure, the two thresholds and the three colours);
// Save inserts or updates, Delete asks first. Saving and deleting return to a new marker. When the
// window the user works in is a dashboard, the measure list offers the data fields of its views, those
// of the view whose menu was opened last first. Thresholds are stored in invariant form and shown in
// the user's.
class frmMarcador : public shell::EditorCadastro {
    Q_OBJECT
public:
    // pFormularioAtivo: the dashboard the user works in when the editor opens; null for none.
    explicit frmMarcador(IDashboardHost* pFormularioAtivo = nullptr, QWidget* dono = nullptr);

    // Shows a fresh editor modally for the window the user works in (the settings menu), a dashboard or not.
    static void Mostrar();
    // Shows a fresh editor modally for that dashboard; the main window gets the focus back.
    static void Mostrar(IDashboardHost* pFormularioAtivo);

    void AplicarIdioma() override;

    HostPointer FormularioAtivo;

    QLabel* lblMarcador() const { return m_lblMarcador; }
    QComboBox* cboMarcador() const { return lista(); }
    QLineEdit* txtNome() const { return m_txtNome; }
    QComboBox* cboMedida() const { return m_cboMedida; }
    QLineEdit* txtVermelho() const { return m_txtVermelho; }
    QLineEdit* txtVerde() const { return m_txtVerde; }
    shell::BotaoCor* cboCorRuim() const { return m_cboCorRuim; }
    shell::BotaoCor* cboCorRegular() const { return m_cboCorRegular; }
    shell::BotaoCor* cboCorBom() const { return m_cboCorBom; }

    // Colours of a new marker.
    static constexpr qint32 CorRuimPadrao = 0x2B30C4;
    static constexpr qint32 CorRegularPadrao = 0x5EDAFA;
    static constexpr qint32 CorBomPadrao = 0x71B33C;

protected:
    platform::ado::RecordsetPtr Listar() override;
    void Preencher(qint32 id) override;
    std::vector<FluxoCadastro::Verificacao> Verificacoes() override;
    void Gravar(qint32 id) override;
    void Apagar(qint32 id) override;

private:
    void CarregarMedidas();
    // Widens what the captions of this language need.
    void AjustarLegendas();

    QLabel* m_lblMarcador;
    QLabel* m_lblNome;
    QLineEdit* m_txtNome;
    QLabel* m_lblMedida;
    QComboBox* m_cboMedida;
    QLabel* m_lblVermelho;
    QLineEdit* m_txtVermelho;
    QLabel* m_lblCorRuim;
    shell::BotaoCor* m_cboCorRuim;
    QLabel* m_lblCorRegular;
    shell::BotaoCor* m_cboCorRegular;
    QLabel* m_lblVerde;
    QLineEdit* m_txtVerde;
    QLabel* m_lblCorBom;
    shell::BotaoCor* m_cboCorBom;
};
