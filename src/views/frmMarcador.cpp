#include "views/frmMarcador.h"

#include "core/modSistema.h"
#include "pivotcontrol/Quadrixtended.h"
#include "platform/Services.h"
#include "platform/VbCompat.h"
#include "repository/NumeroDigitado.h"
#include "repository/clsMarcadores.h"
#include "ui/BotaoCor.h"
#include "ui/IDashboardHost.h"
#include "ui/IMainWindow.h"
#include "ui/modGeral.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>

frmMarcador::frmMarcador(QWidget* pFormularioAtivo, QWidget* dono)
    : shell::FramedDialog(dono, {QStringLiteral("frmMarcador"), 7380, 8160, 125,
                                 QStringLiteral(":/icons/configuracoes.svg"), fontOf(QStringLiteral("Segoe UI"), 9.75)})
{
    const auto rotulo = [this](const char* nome, int left, int top, int largura, int altura) {
        auto* l = control<QLabel>(this, QString::fromLatin1(nome), twips(left, top, largura, altura));
        l->setTextFormat(Qt::PlainText);
        return l;
    };
    const auto texto = [this](const char* nome, int left, int top, int largura, int altura) {
        auto* t = control<QLineEdit>(this, QString::fromLatin1(nome), twips(left, top, largura, altura));
        t->installEventFilter(this);
        return t;
    };
    m_lblMarcador = rotulo("lblMarcador", 720, 1200, 2400, 255);
    m_cboMarcador = control<QComboBox>(this, QStringLiteral("cboMarcador"), twips(720, 1560, 4935, 375));
    // Flat like the main window's header buttons.
    m_cmdExcluir = control<QToolButton>(this, QStringLiteral("cmdExcluir"), twips(5760, 1560, 855, 360));
    m_cmdExcluir->setAutoRaise(true);
    m_cmdExcluir->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_lblNome = rotulo("lblNome", 720, 2160, 585, 255);
    m_txtNome = texto("txtNome", 720, 2520, 3375, 360);
    m_lblMedida = rotulo("lblMedida", 720, 3120, 720, 255);
    m_cboMedida = control<QComboBox>(this, QStringLiteral("cboMedida"), twips(720, 3480, 1695, 375));
    m_cboMedida->setEditable(true);
    m_cboMedida->setInsertPolicy(QComboBox::NoInsert);
    m_cboMedida->installEventFilter(this);
    m_lblVermelho = rotulo("lblVermelho", 720, 4080, 1005, 255);
    m_txtVermelho = texto("txtVermelho", 720, 4440, 3375, 360);
    m_lblCorRuim = rotulo("lblCorRuim", 4440, 4080, 1740, 255);
    m_cboCorRuim = control<shell::BotaoCor>(this, QStringLiteral("cboCorRuim"), twips(4440, 4440, 2175, 360));
    m_lblCorRegular = rotulo("lblCorRegular", 4440, 5040, 1980, 255);
    m_cboCorRegular = control<shell::BotaoCor>(this, QStringLiteral("cboCorRegular"), twips(4440, 5400, 2175, 360));
    m_lblVerde = rotulo("lblVerde", 720, 6000, 1500, 255);
    m_txtVerde = texto("txtVerde", 720, 6360, 3375, 360);
    m_lblCorBom = rotulo("lblCorBom", 4440, 6000, 1695, 255);
    m_cboCorBom = control<shell::BotaoCor>(this, QStringLiteral("cboCorBom"), twips(4440, 6360, 2175, 360));
    m_cmdSalvar = control<QPushButton>(this, QStringLiteral("cmdSalvar"), twips(4320, 7320, 1335, 615));
    m_cmdSalvar->setAutoDefault(false);
    cmdFechar()->setGeometry(twips(5760, 7320, 1335, 615));
    setTabOrder(m_cboMarcador, m_cmdExcluir);
    setTabOrder(m_cmdExcluir, m_txtNome);
    setTabOrder(m_txtNome, m_cboMedida);
    setTabOrder(m_cboMedida, m_txtVermelho);
    setTabOrder(m_txtVermelho, m_cboCorRuim);
    setTabOrder(m_cboCorRuim, m_cboCorRegular);
    setTabOrder(m_cboCorRegular, m_txtVerde);
    setTabOrder(m_txtVerde, m_cboCorBom);
    setTabOrder(m_cboCorBom, m_cmdSalvar);

    // Load: the list with the new-marker entry selected, the texts, then the measures of the view
    // the user works in.
    CarregarMarcadores();
    Selecionar(0);
    AplicarIdioma();
    FormularioAtivo = pFormularioAtivo;
    CarregarMedidas();

    connect(m_cboMarcador, &QComboBox::currentIndexChanged, this, protegido([this] { cboMarcador_Click(); }));
    connect(m_cmdSalvar, &QPushButton::clicked, this, protegido([this] { cmdSalvar_Click(); }), Qt::DirectConnection);
    connect(m_cmdExcluir, &QToolButton::clicked, this, protegido([this] { cmdExcluir_Click(); }), Qt::DirectConnection);
}

void frmMarcador::Mostrar()
{
    Mostrar(modGeral::activeDashboardWindow());
}

void frmMarcador::Mostrar(QWidget* pFormularioAtivo)
{
    QPointer<shell::IMainWindow> principal = shell::IMainWindow::Instancia();
    {
        frmMarcador dialogo(pFormularioAtivo, principal ? static_cast<QWidget*>(principal.data()) : pFormularioAtivo);
        dialogo.exec();
    }
    if (principal)
        principal->activateWindow();
}

void frmMarcador::CarregarMedidas()
{
    auto* painel = qobject_cast<IDashboardHost*>(FormularioAtivo.data());
    auto* visao = painel ? qobject_cast<pivotcontrol::Quadrixtended*>(painel->Controle.data()) : nullptr;
    if (!visao)
        return;
    const pivot::FieldCollection campos = visao->Fields();
    for (int i = 0; i < campos.Count(); ++i) {
        const pivot::Field campo = campos.Item(i);
        if (campo.Orientation() == pivot::DataArea)
            m_cboMedida->addItem(campo.Name());
    }
    // The measure stays as typed until one is picked.
    m_cboMedida->setCurrentIndex(-1);
    m_cboMedida->setEditText(QString());
}

void frmMarcador::AplicarIdioma()
{
    FramedDialog::AplicarIdioma();
    const std::pair<QWidget*, int> textos[] = {
        {m_lblMarcador, 126}, {m_lblNome, 37},       {m_lblMedida, 127},     {m_lblVermelho, 128},
        {m_lblCorRuim, 129},  {m_lblCorRegular, 130}, {m_lblVerde, 131},     {m_lblCorBom, 132},
    };
    for (const auto& [controle, numero] : textos)
        static_cast<QLabel*>(controle)->setText(modSistema::ObterTexto(numero));
    m_cmdExcluir->setText(modSistema::ObterTexto(Texto::Excluir));
    m_cmdSalvar->setText(modSistema::ObterTexto(Texto::Salvar));
    m_cboCorRuim->setTitulo(modSistema::ObterTexto(Texto::RotuloCorValorRuim));
    m_cboCorRegular->setTitulo(modSistema::ObterTexto(Texto::RotuloCorValorRegular));
    m_cboCorBom->setTitulo(modSistema::ObterTexto(Texto::RotuloCorValorBom));
    AjustarLegendas();
}

void frmMarcador::AjustarLegendas()
{
    for (QWidget* sozinho : {static_cast<QWidget*>(m_lblMarcador), static_cast<QWidget*>(m_lblNome),
                             static_cast<QWidget*>(m_lblMedida), static_cast<QWidget*>(m_lblCorRegular)})
        AjustarLinha({sozinho});
    AjustarLinha({m_lblVermelho, m_lblCorRuim});
    AjustarLinha({m_lblVerde, m_lblCorBom});
    AjustarLinha({m_cboMarcador, m_cmdExcluir}, Qt::RightEdge);
    AjustarLinha({m_cmdSalvar, cmdFechar()}, Qt::RightEdge);
}

void frmMarcador::CarregarMarcadores()
{
    const QSignalBlocker bloqueio(m_cboMarcador);
    m_cboMarcador->clear();
    m_cboMarcador->addItem(QStringLiteral("<") + modSistema::ObterTexto(Texto::Adicionar) + QStringLiteral(">"), 0);
    auto marcadores = clsMarcadores::instance().Listar();
    for (; marcadores && !marcadores->isEOF(); marcadores->MoveNext())
        m_cboMarcador->addItem(marcadores->value(QStringLiteral("Nome")).toString(),
                               marcadores->value(QStringLiteral("ID_Marcador")).toInt());
}

void frmMarcador::Selecionar(int indice)
{
    {
        const QSignalBlocker bloqueio(m_cboMarcador);
        m_cboMarcador->setCurrentIndex(indice);
    }
    cboMarcador_Click();
}

void frmMarcador::cboMarcador_Click()
{
    const qint32 id = m_cboMarcador->currentData().toInt();
    if (id == 0) {
        m_cmdExcluir->setEnabled(false);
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
    marcadores.ID_Marcador = id;
    marcadores.Consultar();
    m_cmdExcluir->setEnabled(true);
    m_txtNome->setText(marcadores.Nome);
    m_cboMedida->setEditText(marcadores.Medida);
    m_txtVermelho->setText(NumeroDigitado::paraExibir(marcadores.Valor_Vermelho));
    m_txtVerde->setText(NumeroDigitado::paraExibir(marcadores.Valor_Verde));
    m_cboCorRuim->setCor(marcadores.Cor_Ruim);
    m_cboCorRegular->setCor(marcadores.Cor_Regular);
    m_cboCorBom->setCor(marcadores.Cor_Bom);
}

bool frmMarcador::Validar()
{
    const auto vazio = [](const QString& t) { return t.trimmed().isEmpty(); };
    const auto numero = [](const QString& t) { return platform::VbCompat::IsNumeric(platform::Variant(t)); };
    const struct {
        bool falha;
        int texto;
        QWidget* foco;
    } passos[] = {
        {vazio(m_txtNome->text()), 282, m_txtNome},
        {vazio(m_cboMedida->currentText()), 283, m_cboMedida},
        {vazio(m_txtVermelho->text()), 284, m_txtVermelho},
        {vazio(m_txtVerde->text()), 285, m_txtVerde},
        {!numero(m_txtVermelho->text()), 286, m_txtVermelho},
        {!numero(m_txtVerde->text()), 287, m_txtVerde},
    };
    for (const auto& p : passos) {
        if (!p.falha)
            continue;
        platform::Services::instance().messageBox(modSistema::ObterTexto(p.texto),
                                                  platform::vbExclamation | platform::vbOKOnly, modSistema::ObterTexto(Texto::Atencao));
        p.foco->setFocus();
        return false;
    }
    return true;
}

void frmMarcador::cmdSalvar_Click()
{
    if (!Validar())
        return;
    auto& marcadores = clsMarcadores::instance();
    const qint32 id = m_cboMarcador->currentData().toInt();
    marcadores.Nome = m_txtNome->text();
    marcadores.Medida = m_cboMedida->currentText();
    // Stored in invariant form, so that another locale reads the same number; validated above.
    marcadores.Valor_Vermelho = platform::Variant(NumeroDigitado::paraGravar(m_txtVermelho->text()).value_or(QString()));
    marcadores.Valor_Verde = platform::Variant(NumeroDigitado::paraGravar(m_txtVerde->text()).value_or(QString()));
    marcadores.Cor_Ruim = m_cboCorRuim->Cor();
    marcadores.Cor_Regular = m_cboCorRegular->Cor();
    marcadores.Cor_Bom = m_cboCorBom->Cor();
    if (id == 0) {
        marcadores.Incluir();
    } else {
        marcadores.ID_Marcador = id;
        marcadores.Alterar();
    }
    CarregarMarcadores();
    Selecionar(0);
}

void frmMarcador::cmdExcluir_Click()
{
    const int resposta = platform::Services::instance().messageBox(
        modSistema::ObterTexto(Texto::ConfirmaExcluirMarcador), platform::vbYesNo | platform::vbQuestion | platform::vbDefaultButton2,
        modSistema::ObterTexto(Texto::ConfirmacaoExclusao));
    if (resposta != platform::vbYes)
        return;
    auto& marcadores = clsMarcadores::instance();
    marcadores.ID_Marcador = m_cboMarcador->currentData().toInt();
    marcadores.Excluir();
    CarregarMarcadores();
    Selecionar(0);
}

void frmMarcador::cmdFechar_Click()
{
    reject();
    if (shell::IMainWindow* principal = shell::IMainWindow::Instancia())
        principal->activateWindow();
}

bool frmMarcador::eventFilter(QObject* watched, QEvent* event)
{
    // Each field's whole text is selected when it gets the focus, so that typing replaces it.
    if (event->type() == QEvent::FocusIn) {
        if (auto* campo = qobject_cast<QLineEdit*>(watched))
            campo->selectAll();
        else if (watched == m_cboMedida)
            m_cboMedida->lineEdit()->selectAll();
    }
    return FramedDialog::eventFilter(watched, event);
}
