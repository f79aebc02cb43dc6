/*
 * Lets the user pick a file kind and four options, then writes the pivot view of a dashboard
 * window to that file. Mostrar runs the dialog modally; cmdExportar_Click reads the boxes and
 * passes them through ExportarExcel or ExportarHTML to Exportar, the one place that asks for a
 * name, calls the view's writer and reports the outcome. The dialog does not hold the view:
 * Exportar takes it from PainelAtivo's Controle when it is needed.
 */
#include "views/frmExportar.h"

#include "core/PastaExportacao.h"
#include "core/modSistema.h"
#include "pivot/PivotError.h"
#include "pivotcontrol/Quadrixtended.h"
#include "platform/Services.h"
#include "ui/IDashboardHost.h"
#include "ui/IMainWindow.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

frmExportar::frmExportar(IDashboardHost* pPainelAtivo, QWidget* dono)
    : shell::FramedDialog(dono, {QStringLiteral("frmExportar"), 6255, 6600, Texto::ExportarVisao, QStringLiteral(":/icons/salvar.svg")})
    , PainelAtivo(pPainelAtivo)
{
    m_grpTipo = control<QGroupBox>(this, QStringLiteral("grpTipo"), twips(240, 1200, 5775, 1455));
    m_optExcel = control<QRadioButton>(m_grpTipo, QStringLiteral("optExcel"), twips(360, 480, 3495, 360));
    m_optWeb = control<QRadioButton>(m_grpTipo, QStringLiteral("optWeb"), twips(360, 840, 3495, 360));
    // Radio buttons with the same parent exclude each other, so with this start value one of the
    // two is on when Export is clicked.
    m_optExcel->setChecked(true);

    m_grpConfiguracoes = control<QGroupBox>(this, QStringLiteral("grpConfiguracoes"), twips(240, 2880, 5775, 2295));
    m_chkTotais = control<QCheckBox>(m_grpConfiguracoes, QStringLiteral("chkTotais"), twips(360, 600, 2175, 255));
    m_chkNumerosFormatados =
        control<QCheckBox>(m_grpConfiguracoes, QStringLiteral("chkNumerosFormatados"), twips(360, 960, 3975, 255));
    m_chkCores = control<QCheckBox>(m_grpConfiguracoes, QStringLiteral("chkCores"), twips(360, 1320, 2175, 255));
    m_chkMesclar = control<QCheckBox>(m_grpConfiguracoes, QStringLiteral("chkMesclar"), twips(360, 1680, 3375, 255));
    for (QCheckBox* caixa : {m_chkTotais, m_chkNumerosFormatados, m_chkCores, m_chkMesclar})
        caixa->setChecked(true);

    m_cmdExportar = control<QPushButton>(this, QStringLiteral("cmdExportar"), twips(3240, 5760, 1335, 615));
    // Push buttons in a QDialog are auto-default; left that way, Enter in another control could
    // start the export.
    m_cmdExportar->setAutoDefault(false);
    // Ends at 4680 + 1335 = 6015 twips, level with the right edge of the group boxes (240 + 5775).
    cmdFechar()->setGeometry(twips(4680, 5760, 1335, 615));
    setTabOrder(m_cmdExportar, cmdFechar());
    connect(m_cmdExportar, &QPushButton::clicked, this, protegido([this] { cmdExportar_Click(); }), Qt::DirectConnection);

    // Comes last because it writes to the controls created above; their pointers hold nothing
    // usable before that.
    AplicarIdioma();
}

void frmExportar::Mostrar(IDashboardHost* pPainelAtivo)
{
    // exec() runs its own event loop, in which the main window can be destroyed; the QPointer then
    // reads null and the activation is skipped. The inner block destroys the dialog before the
    // focus moves.
    QPointer<shell::IMainWindow> principal = shell::IMainWindow::Instancia();
    {
        // The owner is the main window, else the dashboard's own window, else none.
        frmExportar dialogo(pPainelAtivo, principal ? static_cast<QWidget*>(principal.data()) : (pPainelAtivo ? pPainelAtivo->Janela() : nullptr));
        dialogo.exec();
    }
    if (principal)
        principal->activateWindow();
}

void frmExportar::AplicarIdioma()
{
    FramedDialog::AplicarIdioma();
    m_grpTipo->setTitle(modSistema::ObterTexto(Texto::TipoArquivo));
    m_optExcel->setText(modSistema::ObterTexto(Texto::PlanilhaExcel));
    m_optWeb->setText(modSistema::ObterTexto(Texto::PaginaWeb));
    m_grpConfiguracoes->setTitle(modSistema::ObterTexto(Texto::Configuracoes));
    m_chkTotais->setText(modSistema::ObterTexto(Texto::IncluirTotais));
    m_chkNumerosFormatados->setText(modSistema::ObterTexto(Texto::ExportarNumerosFormatados));
    m_chkCores->setText(modSistema::ObterTexto(Texto::IncluirCores));
    m_chkMesclar->setText(modSistema::ObterTexto(Texto::MesclarLinhasColunas));
    m_cmdExportar->setText(modSistema::ObterTexto(Texto::Exportar));
    // A caption longer than its place (English, large fonts, the skin's padding) widens its control.
    AjustarLinha({m_optExcel});
    AjustarLinha({m_optWeb});
    // These two share a row and are fitted in one call; the radio buttons stand one to a row and
    // get a call each.
    AjustarLinha({m_cmdExportar, cmdFechar()}, Qt::RightEdge);
}

void frmExportar::cmdExportar_Click()
{
    const bool totais = m_chkTotais->isChecked();
    const bool formatados = m_chkNumerosFormatados->isChecked();
    const bool cores = m_chkCores->isChecked();
    const bool mesclar = m_chkMesclar->isChecked();
    if (m_optExcel->isChecked())
        ExportarExcel(totais, formatados, cores, mesclar);
    else if (m_optWeb->isChecked())
        ExportarHTML(totais, formatados, cores, mesclar);
    // Also reached after a cancelled file dialog or a failed write: Exportar returns early in the
    // first case and catches std::exception in the second.
    accept();
}

void frmExportar::cmdFechar_Click()
{
    reject();
    if (shell::IMainWindow* principal = shell::IMainWindow::Instancia())
        principal->activateWindow();
}

void frmExportar::ExportarExcel(bool totais, bool formatados, bool cores, bool mesclar)
{
    Exportar(Formato::Excel, totais, formatados, cores, mesclar);
}

void frmExportar::ExportarHTML(bool totais, bool formatados, bool cores, bool mesclar)
{
    Exportar(Formato::Html, totais, formatados, cores, mesclar);
}

// Common body of both exports: formato selects the texts, the extension and the writer, while the
// four flags go to the writer unchanged.
void frmExportar::Exportar(Formato formato, bool totais, bool formatados, bool cores, bool mesclar)
{
    auto& services = platform::Services::instance();
    try {
        const bool excel = formato == Formato::Excel;
        // The grid writes an .xlsx workbook whatever the name ends with, so that is what is offered.
        platform::FileDialogRequest pedido;
        pedido.title = modSistema::ObterTexto(excel ? Texto::PlanilhaExcel : Texto::PaginaWeb);
        pedido.filter = excel ? QStringLiteral("Microsoft Excel (*.xlsx)") : QStringLiteral("HyperText Markup Language (*.html)");
        pedido.defaultSuffix = excel ? QStringLiteral("xlsx") : QStringLiteral("html");
        pedido.folder = PastaExportacao::Inicial();
        const QString arquivo = services.saveFileName(pedido);
        // An empty name means the dialog was cancelled; nothing on the view has been changed yet.
        if (arquivo.isEmpty())
            return;
        // Looked up after the file dialog has closed, so it is the Controle of that moment. The
        // cast gives null when there is no Controle or it is not a pivot view, and the export then
        // ends without a message.
        auto* visao = PainelAtivo ? qobject_cast<pivotcontrol::Quadrixtended*>(PainelAtivo->Controle()) : nullptr;
        if (!visao)
            return;
        visao->setHeaderCaption(QString());
        // The sheet and the page are called after the dashboard.
        visao->cubCubo()->setExportTitle(PainelAtivo->Caption());
        if (excel)
            visao->ExportToExcel(arquivo, totais, formatados, cores, mesclar);
        else
            visao->ExportToHTML(arquivo, totais, formatados, cores, mesclar);
        // Reached only when the writer did not throw, so a failed export is neither remembered nor
        // reported as done.
        PastaExportacao::Lembrar(arquivo);
        services.messageBox(modSistema::ObterTexto(Texto::CuboExportadoSucesso), platform::vbInformation | platform::vbOKOnly, modSistema::ObterTexto(Texto::Informacao));
    } catch (const platform::RuntimeError& e) {
        // A file that could not be written must not pass for the export: an older file of that
        // name is still there. Other failures end the export quietly.
        if (e.number() == pivot::PivotError::FileAccess)
            services.messageBox(e.description(), platform::vbCritical | platform::vbOKOnly, modSistema::ObterTexto(Texto::Erro));
    } catch (const std::exception&) {
    }
}
