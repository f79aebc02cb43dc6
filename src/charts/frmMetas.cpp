/*
 * Edits the goal lines in a modal dialog built on shell::EditorCadastro, which is given the
 * dialog's layout, its list and the texts it needs. Preencher copies a record into the fields,
 * Verificacoes tests what was typed, and Gravar copies the fields back. Records travel through the
 * shared clsMetas::instance(): its properties are set or read around each call to the repository.
 * Values are shown and typed under m_locale but stored in a form independent of it.
 */
#include "charts/frmMetas.h"

#include "platform/VbCompat.h"
#include "repository/NumeroDigitado.h"
#include "repository/clsMetas.h"
#include "ui/BotaoCor.h"
#include "ui/IMainWindow.h"
#include "ui/modSistema.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>
#include <iterator>

namespace {

// The widths a goal line may have.
constexpr int EspessuraMinima = 1, EspessuraMaxima = 100;
// Estilo: 1 solid, 2 dotted.
constexpr int Solida = 1, Pontilhada = 2;

} // namespace

frmMetas::frmMetas(QWidget* dono)
    : shell::EditorCadastro(dono,
                            {QStringLiteral("frmMetas"), 7380, 7200, Texto::LinhasMeta, QStringLiteral(":/icons/configuracoes.svg"),
                             fontOf(QStringLiteral("Segoe UI"), 9.75)},
                            {QStringLiteral("cboLinhaMeta"), QStringLiteral("ID_Meta"), Texto::ConfirmaExcluirLinhaMeta, 6360})
{
    m_lblLinhaMeta = rotulo("lblLinhaMeta", 720, 1200, 1275, 255);
    m_lblNome = rotulo("lblNome", 720, 2160, 585, 255);
    m_txtNome = campoTexto("txtNome", 720, 2520, 3375, 360);
    m_lblValor = rotulo("lblValor", 720, 3120, 510, 255);
    m_txtValor = campoTexto("txtValor", 720, 3480, 2175, 360);
    m_lblCor = rotulo("lblCor", 3240, 3120, 360, 255);
    m_cboCor = control<shell::BotaoCor>(this, QStringLiteral("cboCor"), twips(3240, 3480, 855, 360));
    m_cmdAlternar = control<QPushButton>(this, QStringLiteral("cmdAlternar"), twips(4200, 3480, 975, 360));
    // Push buttons in a dialog are auto-default, so without this Enter would press the button
    // while it has the focus and change the colour.
    m_cmdAlternar->setAutoDefault(false);
    m_lblEspessura = rotulo("lblEspessura", 720, 4080, 930, 255);
    // The field and its up-down arrows as one control: whole numbers in range only.
    m_txtEspessura = control<QSpinBox>(this, QStringLiteral("txtEspessura"), twips(720, 4440, 2175, 360));
    // The spin box clamps whatever it is given: a stored thickness of 0 shows as 1, and saving the
    // record then writes 1.
    m_txtEspessura->setRange(EspessuraMinima, EspessuraMaxima);
    m_txtEspessura->installEventFilter(this);
    m_lblEstilo = rotulo("lblEstilo", 3240, 4080, 510, 255);
    m_cboEstilo = control<QComboBox>(this, QStringLiteral("cboEstilo"), twips(3240, 4440, 1935, 375));
    m_lblEixo = rotulo("lblEixo", 720, 5040, 405, 255);
    m_cboEixo = control<QComboBox>(this, QStringLiteral("cboEixo"), twips(720, 5400, 975, 375));
    QWidget* const ordem[] = {lista(),       cmdExcluir(),   m_txtNome,   m_txtValor, m_cboCor,
                              m_cmdAlternar, m_txtEspessura, m_cboEstilo, m_cboEixo,  cmdSalvar()};
    // Each call links a field to the one before it, so the loop starts at 1 and the array's order
    // is the order of the Tab key.
    for (size_t i = 1; i < std::size(ordem); ++i)
        setTabOrder(ordem[i - 1], ordem[i]);

    // Load: the lists, the new-line entry selected with its defaults, then the texts.
    CarregarLista();
    // Both boxes are filled before an entry is selected, because the defaults are chosen by
    // position. On an empty box setCurrentIndex(1) selects nothing, and the first item added later
    // would make X current instead of Y.
    CarregarEstilos();
    CarregarEixos();
    Selecionar(0);
    AplicarIdioma();

    connect(m_cmdAlternar, &QPushButton::clicked, this, protegido([this] { cmdAlternar_Click(); }), Qt::DirectConnection);
}

void frmMetas::Mostrar()
{
    QPointer<shell::IMainWindow> principal = shell::IMainWindow::Instancia();
    {
        // The inner block destroys the dialog before the main window is activated.
        frmMetas dialogo(principal);
        dialogo.exec();
    }
    if (principal)
        principal->activateWindow();
}

void frmMetas::AplicarIdioma()
{
    EditorCadastro::AplicarIdioma();
    const std::pair<QLabel*, Texto> textos[] = {
        {m_lblLinhaMeta, Texto::RotuloLinhaMeta}, {m_lblNome, Texto::RotuloNome}, {m_lblValor, Texto::RotuloValor},
        {m_lblCor, Texto::RotuloCorLinhaMeta}, {m_lblEspessura, Texto::RotuloEspessura},
        {m_lblEstilo, Texto::RotuloEstilo}, {m_lblEixo, Texto::RotuloEixo},
    };
    for (const auto& [rotulo, texto] : textos)
        rotulo->setText(modSistema::ObterTexto(texto));
    m_cmdAlternar->setText(modSistema::ObterTexto(Texto::Alternar));
    m_cboCor->setTitulo(modSistema::ObterTexto(Texto::RotuloCorLinhaMeta));
    // Comes last, since the captions' lengths change with the language.
    AjustarLegendas();
}

void frmMetas::AjustarLegendas()
{
    for (QWidget* sozinho : {static_cast<QWidget*>(m_lblLinhaMeta), static_cast<QWidget*>(m_lblNome),
                             static_cast<QWidget*>(m_lblEspessura), static_cast<QWidget*>(m_lblEixo)})
        AjustarLinha({sozinho});
    // Controls side by side go in one call, left to right: these two captions share the top 3120.
    AjustarLinha({m_lblValor, m_lblCor});
    AjustarLinha({m_lblEstilo});
    AjustarLinha({m_cboCor, m_cmdAlternar});
}

// ---- lists

platform::ado::RecordsetPtr frmMetas::Listar()
{
    return clsMetas::instance().Listar();
}

void frmMetas::CarregarEstilos()
{
    // The item's data is the stored number and its text only a translation, so records don't
    // depend on the language.
    m_cboEstilo->clear();
    m_cboEstilo->addItem(modSistema::ObterTexto(Texto::Solida), Solida);
    m_cboEstilo->addItem(modSistema::ObterTexto(Texto::Pontilhada), Pontilhada);
}

void frmMetas::CarregarEixos()
{
    // Gravar stores the item's text and Preencher selects by position, so the letters must stay
    // untranslated and X must stay first.
    m_cboEixo->clear();
    m_cboEixo->addItem(QStringLiteral("X"), 1);
    m_cboEixo->addItem(QStringLiteral("Y"), 2);
}

// ---- the record

void frmMetas::Preencher(qint32 id)
{
    // Id 0 is the new entry: nothing is read, and the defaults are value 0, red, thickness 1,
    // solid, Y axis.
    if (id == 0) {
        m_txtNome->clear();
        m_txtValor->setText(QStringLiteral("0"));
        m_cboCor->setCor(Vermelho);
        m_txtEspessura->setValue(1);
        m_cboEstilo->setCurrentIndex(0);
        m_cboEixo->setCurrentIndex(1);
        return;
    }
    auto& metas = clsMetas::instance();
    // The id goes in first; Consultar looks the record up by it, and the properties read below are
    // its result.
    metas.ID_Meta = id;
    metas.Consultar();
    m_txtNome->setText(metas.Nome);
    m_txtValor->setText(NumeroDigitado::listaParaExibir(metas.Valor, m_locale));
    m_cboCor->setCor(metas.Cor);
    m_txtEspessura->setValue(metas.Espessura);
    m_cboEstilo->setCurrentIndex(modSistema::LocalizarItemPorValor(m_cboEstilo, metas.Estilo));
    // Only an exact "X" puts the marks on the X axis; the list says where they go.
    m_cboEixo->setCurrentIndex(metas.Eixo == QStringLiteral("X") ? 0 : 1);
}

std::vector<FluxoCadastro::Verificacao> frmMetas::Verificacoes()
{
    const auto vazio = [](const QString& t) { return t.trimmed().isEmpty(); };
    const auto valido = [this](const QString& valor) {
        // Split keeps empty parts: "10;20" gives two numbers and passes, while "10;" gives "10"
        // and an empty part and is refused.
        const QStringList partes = valor.split(QLatin1Char(';'));
        return std::all_of(partes.cbegin(), partes.cend(), [this](const QString& parte) {
            return !parte.trimmed().isEmpty() && platform::VbCompat::IsNumeric(platform::Variant(parte), m_locale);
        });
    };
    // An empty value meets both the second and the third condition, so the message about a missing
    // value stands before the one about an invalid value.
    return {
        {vazio(m_txtNome->text()), Texto::InformeNomeLinhaMeta, m_txtNome},
        {vazio(m_txtValor->text()), Texto::InformeValorLinhaMeta, m_txtValor},
        {!valido(m_txtValor->text()), Texto::InformeValorValidoLinhaMeta, m_txtValor},
    };
}

void frmMetas::Gravar(qint32 id)
{
    // The object still holds whatever record was last read, so every field of the form is copied
    // before the write.
    auto& metas = clsMetas::instance();
    metas.Nome = m_txtNome->text();
    // Stored in invariant form, so that another locale reads the same numbers; validated above.
    metas.Valor = NumeroDigitado::listaParaGravar(m_txtValor->text(), m_locale).value_or(QString());
    metas.Cor = m_cboCor->Cor();
    metas.Espessura = m_txtEspessura->value();
    // A stored style the list does not know was drawn solid, and stays so.
    metas.Estilo = m_cboEstilo->currentIndex() < 0 ? Solida : m_cboEstilo->currentData().toInt();
    metas.Eixo = m_cboEixo->currentText();
    FluxoCadastro::IncluirOuAlterar(metas, &clsMetas::ID_Meta, id);
}

void frmMetas::Apagar(qint32 id)
{
    auto& metas = clsMetas::instance();
    metas.ID_Meta = id;
    metas.Excluir();
}

void frmMetas::cmdAlternar_Click()
{
    const qint32 cor = m_cboCor->Cor();
    // Red turns yellow, yellow green, and green or any other colour red. Only the button changes;
    // the record keeps its colour until Gravar runs.
    m_cboCor->setCor(cor == Vermelho ? Amarelo : cor == Amarelo ? Verde : Vermelho);
}
