#pragma once

#include "ui/FramedDialog.h"
#include "ui/HostPointer.h"

#include <QPointer>

class IDashboardHost;
class QCheckBox;
class QGroupBox;
class QRadioButton;

// "Exportar visão": writes the view whose menu was opened last on a dashboard window to an Excel
// workbook or a web page through the view's own export.
class frmExportar : public shell::FramedDialog {
    Q_OBJECT
public:
    // pPainelAtivo: the dashboard window whose Controle is exported.
    explicit frmExportar(IDashboardHost* pPainelAtivo, QWidget* dono = nullptr);

    // Shows the dialog modally for the window; the main window gets the focus back.
    static void Mostrar(IDashboardHost* pPainelAtivo);

    void AplicarIdioma() override;
    // Exports as the chosen kind with the four options, then closes, whatever the export did.
    void cmdExportar_Click();
    // Closes; the main window gets the focus.
    void cmdFechar_Click() override;

    // Asks for a file and exports the view there; nothing happens when the dialog is cancelled.
    void ExportarExcel(bool totais, bool formatados, bool cores, bool mesclar);
    void ExportarHTML(bool totais, bool formatados, bool cores, bool mesclar);

    HostPointer PainelAtivo;

    QGroupBox* grpTipo() const { return m_grpTipo; }
    QRadioButton* optExcel() const { return m_optExcel; }
    QRadioButton* optWeb() const { return m_optWeb; }
    QGroupBox* grpConfiguracoes() const { return m_grpConfiguracoes; }
    QCheckBox* chkTotais() const { return m_chkTotais; }
    QCheckBox* chkNumerosFormatados() const { return m_chkNumerosFormatados; }
    QCheckBox* chkCores() const { return m_chkCores; }
    QCheckBox* chkMesclar() const { return m_chkMesclar; }
    QPushButton* cmdExportar() const { return m_cmdExportar; }

private:
    enum class Formato { Excel, Html };
    void Exportar(Formato formato, bool totais, bool formatados, bool cores, bool mesclar);

    QGroupBox* m_grpTipo;
    QRadioButton* m_optExcel;
    QRadioButton* m_optWeb;
    QGroupBox* m_grpConfiguracoes;
    QCheckBox* m_chkTotais;
    QCheckBox* m_chkNumerosFormatados;
    QCheckBox* m_chkCores;
    QCheckBox* m_chkMesclar;
    QPushButton* m_cmdExportar;
};
