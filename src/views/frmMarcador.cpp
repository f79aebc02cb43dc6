/*
 * Edits performance markers: a name, a measure, two limit values and three colours, kept through
 * clsMarcadores. The base editor supplies the marker list and the save and delete buttons, while
 * the methods here list, show, check, store and delete a marker. They share the single
 * clsMarcadores instance as a record buffer, so the ID or the fields have to be set before a call
 * that uses them. Measures are shown by caption but stored by field name, and Preencher and Gravar
 * translate between the two.
 */
#include "views/frmMarcador.h"

#include "core/modSistema.h"
#include "platform/VbCompat.h"
#include "repository/NumeroDigitado.h"
#include "repository/clsMarcadores.h"
#include "ui/BotaoCor.h"
#include "ui/IDashboardHost.h"
#include "ui/IMainWindow.h"
#include "ui/modGeral.h"
#include "views/Marcadores.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <iterator>

frmMarcador::frmMarcador(IDashboardHost* pFormularioAtivo, QWidget* dono)
    : shell::EditorCadastro(dono,
                            {QStringLiteral("frmMarcador"), 7380, 8160, Texto::MarcadoresDesempenho,
                             QStringLiteral(":/icons/configuracoes.svg"), fontOf(QStringLiteral("Segoe UI"), 9.75)},
                            {QStringLiteral("cboMarcador"), QStringLiteral("ID_Marcador"), Texto::ConfirmaExcluirMarcador, 7320})
{
    m_lblMarcador = rotulo("lblMarcador", 720, 1200, 2400, 255);
    m_lblNome = rotulo("lblNome", 720, 2160, 585, 255);
    m_txtNome = campoTexto("txtNome", 720, 2520, 3375, 360);
    m_lblMedida = rotulo("lblMedida", 720, 3120, 720, 255);
    m_cboMedida = control<QComboBox>(this, QStringLiteral("cboMedida"), twips(720, 3480, 1695, 375));
    m_cboMedida->setEditable(true);
    // Otherwise Enter would add the typed text as an entry without a field name. Gravar would then
    // find that entry and store its empty data as the measure.
    m_cboMedida->setInsertPolicy(QComboBox::NoInsert);
    m_cboMedida->installEventFilter(this);
    m_lblVermelho = rotulo("lblVermelho", 720, 4080, 1005, 255);
    m_txtVermelho = campoTexto("txtVermelho", 720, 4440, 3375, 360);
    m_lblCorRuim = rotulo("lblCorRuim", 4440, 4080, 1740, 255);
    m_cboCorRuim = control<shell::BotaoCor>(this, QStringLiteral("cboCorRuim"), twips(4440, 4440, 2175, 360));
    m_lblCorRegular = rotulo("lblCorRegular", 4440, 5040, 1980, 255);
    m_cboCorRegular = control<shell::BotaoCor>(this, QStringLiteral("cboCorRegular"), twips(4440, 5400, 2175, 360));
    m_lblVerde = rotulo("lblVerde", 720, 6000, 1500, 255);
    m_txtVerde = campoTexto("txtVerde", 720, 6360, 3375, 360);
    m_lblCorBom = rotulo("lblCorBom", 4440, 6000, 1695, 255);
    m_cboCorBom = control<shell::BotaoCor>(this, QStringLiteral("cboCorBom"), twips(4440, 6360, 2175, 360));
    QWidget* const ordem[] = {lista(),      cmdExcluir(),      m_txtNome,  m_cboMedida, m_txtVermelho,
                              m_cboCorRuim, m_cboCorRegular, m_txtVerde, m_cboCorBom, cmdSalvar()};
    // setTabOrder links two controls at a time, so the loop starts at 1 and joins each control to
    // the one before it; the array order is the tab order.
    for (size_t i = 1; i < std::size(ordem); ++i)
        setTabOrder(ordem[i - 1], ordem[i]);

    // Load: the list with the new-marker entry selected, the texts, then the measures of the view
    // the user works in.
    CarregarLista();
    // Comes before CarregarMedidas, which blanks the measure text when it ends. That costs nothing
    // for a new marker, but would wipe the measure of an existing one already on show.
    Selecionar(0);
    AplicarIdioma();
    // Has to be set before CarregarMedidas, which lists nothing without a dashboard.
    FormularioAtivo = pFormularioAtivo;
    CarregarMedidas();
}

void frmMarcador::Mostrar()
{
    // The cast gives null when no dashboard window is active; the dialog then opens with an empty
    // measure list, and a measure can still be typed.
    Mostrar(dynamic_cast<IDashboardHost*>(modGeral::activeDashboardWindow()));
}

void frmMarcador::Mostrar(IDashboardHost* pFormularioAtivo)
{
    // Guarded because exec runs an event loop in which the main window may be destroyed; the
    // pointer is tested again before the focus goes back.
    QPointer<shell::IMainWindow> principal = shell::IMainWindow::Instancia();
    {
        // The main window owns the dialog, or the dashboard's window when there is none. The inner
        // block destroys the dialog before the main window is activated.
        frmMarcador dialogo(pFormularioAtivo, principal ? static_cast<QWidget*>(principal.data())
                                                        : (pFormularioAtivo ? pFormularioAtivo->Janela() : nullptr));
        dialogo.exec();
    }
    if (principal)
        principal->activateWindow();
}

void frmMarcador::CarregarMedidas()
{
    if (!FormularioAtivo)
        return;
    // Listed as the views show them; the marker stores the field's name.
    for (const Marcadores::Medida& m : Marcadores::MedidasDoPainel(*FormularioAtivo, FormularioAtivo->Controle()))
        m_cboMedida->addItem(m.legenda, m.nome);
    // The measure stays as typed until one is picked.
    m_cboMedida->setCurrentIndex(-1);
    m_cboMedida->setEditText(QString());
}

void frmMarcador::AplicarIdioma()
{
    EditorCadastro::AplicarIdioma();
    const std::pair<QWidget*, Texto> textos[] = {
        {m_lblMarcador, Texto::RotuloMarcadorDesempenho}, {m_lblNome, Texto::RotuloNome},
        {m_lblMedida, Texto::RotuloMedida}, {m_lblVermelho, Texto::RotuloAteValor},
        {m_lblCorRuim, Texto::RotuloCorValorRuim}, {m_lblCorRegular, Texto::RotuloCorValorRegular},
        {m_lblVerde, Texto::RotuloAPartirDoValor}, {m_lblCorBom, Texto::RotuloCorValorBom},
    };
    // The cast holds because the eight controls in the table are labels; a control of another type
    // must not be added to it.
    for (const auto& [controle, texto] : textos)
        static_cast<QLabel*>(controle)->setText(modSistema::ObterTexto(texto));
    m_cboCorRuim->setTitulo(modSistema::ObterTexto(Texto::RotuloCorValorRuim));
    m_cboCorRegular->setTitulo(modSistema::ObterTexto(Texto::RotuloCorValorRegular));
    m_cboCorBom->setTitulo(modSistema::ObterTexto(Texto::RotuloCorValorBom));
    // Last, so that the rows are adjusted to the new captions and not to those of the previous
    // language.
    AjustarLegendas();
}

void frmMarcador::AjustarLegendas()
{
    for (QWidget* sozinho : {static_cast<QWidget*>(m_lblMarcador), static_cast<QWidget*>(m_lblNome),
                             static_cast<QWidget*>(m_lblMedida), static_cast<QWidget*>(m_lblCorRegular)})
        AjustarLinha({sozinho});
    // These two labels share one row, at 4080 twips, as the next two do at 6000, so they are
    // adjusted together; a label alone in its row goes by itself.
    AjustarLinha({m_lblVermelho, m_lblCorRuim});
    AjustarLinha({m_lblVerde, m_lblCorBom});
}

platform::ado::RecordsetPtr frmMarcador::Listar()
{
    return clsMarcadores::instance().Listar();
}

void frmMarcador::Preencher(qint32 id)
{
    // ID 0 stands for the new marker: nothing is read from the repository, and the fields get
    // blank texts, zero limits and the default colours.
    if (id == 0) {
        m_txtNome->clear();
        m_cboMedida->setEditText(QString());
        m_txtVermelho->setText(QStringLiteral("0"));
        m_txtVerde->setText(QStringLiteral("0"));
        m_cboCorRuim->setCor(CorRuimPadrao);
        m_cboCorRegular->setCor(CorRegularPadrao);
        m_cboCorBom->setCor(CorBomPadrao);
        return;
    }
    auto& marcadores = clsMarcadores::instance();
    // Consultar works on the ID held by the shared instance, and the lines below copy its fields
    // to the controls.
    marcadores.ID_Marcador = id;
    marcadores.Consultar();
    m_txtNome->setText(marcadores.Nome);
    // The stored field name is looked up in the entry data. With an entry captioned "Vendas" for
    // the field "vlVendas", a stored "vlVendas" shows "Vendas". A measure that this dashboard does
    // not list is shown by its stored name, so saving it unchanged keeps it.
    const int listada = m_cboMedida->findData(marcadores.Medida);
    if (listada >= 0)
        m_cboMedida->setCurrentIndex(listada);
    else
        m_cboMedida->setEditText(marcadores.Medida);
    m_txtVermelho->setText(NumeroDigitado::paraExibir(marcadores.Valor_Vermelho));
    m_txtVerde->setText(NumeroDigitado::paraExibir(marcadores.Valor_Verde));
    m_cboCorRuim->setCor(marcadores.Cor_Ruim);
    m_cboCorRegular->setCor(marcadores.Cor_Regular);
    m_cboCorBom->setCor(marcadores.Cor_Bom);
}

// A condition that is true marks a failed check, paired with its message and the control it
// concerns. A blank limit is also not a number, so the blank tests stand before the numeric ones
// and can give the more exact message.
std::vector<FluxoCadastro::Verificacao> frmMarcador::Verificacoes()
{
    const auto vazio = [](const QString& t) { return t.trimmed().isEmpty(); };
    const auto numero = [](const QString& t) { return platform::VbCompat::IsNumeric(platform::Variant(t)); };
    return {
        {vazio(m_txtNome->text()), Texto::InformeNomeMarcadorDesempenho, m_txtNome},
        {vazio(m_cboMedida->currentText()), Texto::InformeNomeMedida, m_cboMedida},
        {vazio(m_txtVermelho->text()), Texto::InformeValorMarcadorVermelho, m_txtVermelho},
        {vazio(m_txtVerde->text()), Texto::InformeValorMarcadorVerde, m_txtVerde},
        {!numero(m_txtVermelho->text()), Texto::InformeValorValidoMarcadorVermelho, m_txtVermelho},
        {!numero(m_txtVerde->text()), Texto::InformeValorValidoMarcadorVerde, m_txtVerde},
    };
}

void frmMarcador::Gravar(qint32 id)
{
    auto& marcadores = clsMarcadores::instance();
    // The name is stored as typed; trimming is used only for the blank test in Verificacoes.
    marcadores.Nome = m_txtNome->text();
    // A caption picked or typed as listed stands for its field's name; any other text is kept as typed.
    const int listada = m_cboMedida->findText(m_cboMedida->currentText(), Qt::MatchExactly);
    marcadores.Medida = listada >= 0 ? m_cboMedida->itemData(listada).toString() : m_cboMedida->currentText();
    // Stored in invariant form, so that another locale reads the same number; validated above.
    marcadores.Valor_Vermelho = platform::Variant(NumeroDigitado::paraGravar(m_txtVermelho->text()).value_or(QString()));
    // A text that paraGravar cannot convert would be stored as an empty string, so the checks of
    // Verificacoes have to come before this method.
    marcadores.Valor_Verde = platform::Variant(NumeroDigitado::paraGravar(m_txtVerde->text()).value_or(QString()));
    marcadores.Cor_Ruim = m_cboCorRuim->Cor();
    marcadores.Cor_Regular = m_cboCorRegular->Cor();
    marcadores.Cor_Bom = m_cboCorBom->Cor();
    // The fields must be complete by now, since the shared instance may still hold values of the
    // marker last read. The id decides between adding and changing.
    FluxoCadastro::IncluirOuAlterar(marcadores, &clsMarcadores::ID_Marcador, id);
}

void frmMarcador::Apagar(qint32 id)
{
    auto& marcadores = clsMarcadores::instance();
    // Set explicitly because the shared instance may still carry the ID of another marker, and
    // Excluir takes no argument.
    marcadores.ID_Marcador = id;
    marcadores.Excluir();
}
