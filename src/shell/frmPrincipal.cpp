#include "shell/frmPrincipal.h"

#include "canvas/frmPainel.h"
#include "core/ValorCampo.h"
#include "datasources/frmFonteDados.h"
#include "platform/ProgramFolder.h"
#include "platform/RuntimeError.h"
#include "platform/Services.h"
#include "platform/ShownLine.h"
#include "platform/ShownText.h"
#include "platform/TwipsPerPixel.h"
#include "platform/Variant.h"
#include "repository/ArquivoPacote.h"
#include "repository/clsPaineis.h"
#include "repository/modADO.h"
#include "shell/DockingPane.h"
#include "shell/frmBarraLateral.h"
#include "shell/frmInicio.h"
#include "shell/frmMenu.h"
#include "shell/frmSobre.h"
#include "ui/ImagemSvg.h"
#include "ui/ProgramResources.h"
#include "ui/WindowRegistry.h"
#include "ui/frmProcessando.h"
#include "ui/mdlPublic.h"
#include "ui/modGeral.h"
#include "ui/modSistema.h"
#include "views/frmFiltrosRapidos.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

using platform::TwipsPerPixel;

namespace {

// The header as designed: its height, and the width the right-anchored controls are measured from.
constexpr int AlturaCabecalho = 975;
constexpr int LarguraProjeto = 8400;
constexpr int AlturaProjeto = 6000;

QRect twips(int left, int top, int width, int height)
{
    return QRect(TwipsPerPixel::toPixelsX(left), TwipsPerPixel::toPixelsY(top), TwipsPerPixel::toPixelsX(width),
                 TwipsPerPixel::toPixelsY(height));
}

QIcon icone(const QString& nome)
{
    QIcon resultado;
    for (const int lado : {32, 64})
        resultado.addPixmap(ImagemSvg::Desenhar(QStringLiteral(":/icons/%1.svg").arg(nome), QSize(lado, lado)));
    return resultado;
}

bool semArgumento(const QString& linha)
{
    return linha.isEmpty() || linha == QLatin1String("%1");
}

} // namespace

frmPrincipal::frmPrincipal(QString linhaComando)
    : m_linhaComandoPrograma(std::move(linhaComando))
{
    shell::CarregarRecursos();
    setObjectName(QStringLiteral("frmPrincipal"));
    setAttribute(Qt::WA_DeleteOnClose);
    shell::WindowRegistry::instance().add(this, QStringLiteral("frmPrincipal"));
    setDockOptions(QMainWindow::AnimatedDocks);
    resize(twips(0, 0, LarguraProjeto, AlturaProjeto).size());

    m_mdiArea = new QMdiArea(this);
    m_mdiArea->setObjectName(QStringLiteral("mdiPrincipal"));
    m_mdiArea->setBackground(QColor(245, 245, 245));
    // Every child window is maximized, so the client area shows them as tabs.
    m_mdiArea->setViewMode(QMdiArea::TabbedView);
    m_mdiArea->setDocumentMode(true);
    m_mdiArea->setTabsClosable(true);
    m_mdiArea->setTabsMovable(true);
    m_abas = m_mdiArea->findChild<QTabBar*>();
    if (m_abas)
        m_abas->setExpanding(false);
    setCentralWidget(m_mdiArea);
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this,
            [this](QMdiSubWindow* sub) {
                auto* painel = sub ? qobject_cast<frmPainel*>(sub->widget()) : nullptr;
                if (!painel)
                    return;
                // The tree shows which dashboard is in front, however it came there (a link, a tab).
                if (frmBarraLateral* barra = frmBarraLateral::InstanciaCarregada())
                    barra->SelecionarNo(painel->Tag());
                Protegido(QStringLiteral("Form_Activate"), [painel] { painel->Form_Activate(); });
            },
            Qt::DirectConnection);

    // The header band spans the window above the panes and the client area.
    m_picCabecalho = new QWidget(this);
    m_picCabecalho->setObjectName(QStringLiteral("picCabecalho"));
    m_picCabecalho->setAttribute(Qt::WA_StyledBackground);
    m_picCabecalho->setFont(QFont(QStringLiteral("Segoe UI"), 10));
    QPalette pc = m_picCabecalho->palette();
    pc.setColor(QPalette::Window, Qt::white);
    m_picCabecalho->setPalette(pc);
    m_picCabecalho->setAutoFillBackground(true);
    m_picCabecalho->setFixedHeight(TwipsPerPixel::toPixelsY(AlturaCabecalho));
    // The header spans the window; its right edge is what the buttons keep their distance from.
    m_picCabecalho->resize(width(), m_picCabecalho->height());
    setMenuWidget(m_picCabecalho);

    m_picLogo = new QLabel(m_picCabecalho);
    m_picLogo->setObjectName(QStringLiteral("picLogo"));
    const QRect logo = twips(120, 120, 2655, 720);
    m_picLogo->setPixmap(ImagemSvg::Desenhar(QStringLiteral(":/icons/logo.svg"), logo.size()));
    m_picLogo->setGeometry(logo);
    m_picCurvas = new QLabel(m_picCabecalho);
    m_picCurvas->setObjectName(QStringLiteral("picCurvas"));
    const QRect curvas = twips(1800, 0, 1515, 1050);
    m_picCurvas->setPixmap(ImagemSvg::Desenhar(QStringLiteral(":/icons/curvas.svg"), curvas.size()));
    m_picCurvas->setGeometry(curvas);
    m_picCurvas->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_picConfiguracoes = criarBotao(QStringLiteral("picConfiguracoes"), QStringLiteral("configuracoes"), 3240);
    m_picNovo = criarBotao(QStringLiteral("picNovo"), QStringLiteral("novo"), 4080);
    m_picAbrir = criarBotao(QStringLiteral("picAbrir"), QStringLiteral("abrir"), 4920);
    m_picSalvar = criarBotao(QStringLiteral("picSalvar"), QStringLiteral("salvar"), 5760);
    m_picSobre = criarBotao(QStringLiteral("picSobre"), QStringLiteral("sobre"), 7440);
    m_picSobre->show();
    const struct {
        QToolButton* botao;
        void (frmPrincipal::*acao)();
        const char* rotina;
    } comandos[] = {
        {m_picNovo, &frmPrincipal::picNovo_Click, "picNovo_Click"},
        {m_picAbrir, &frmPrincipal::picAbrir_Click, "picAbrir_Click"},
        {m_picSalvar, &frmPrincipal::picSalvar_Click, "picSalvar_Click"},
        {m_picSobre, &frmPrincipal::picSobre_Click, "picSobre_Click"},
        {m_picConfiguracoes, &frmPrincipal::picConfiguracoes_Click, "picConfiguracoes_Click"},
    };
    for (const auto& c : comandos) {
        connect(c.botao, &QToolButton::clicked, this,
                [this, acao = c.acao, rotina = QString::fromLatin1(c.rotina)] { Protegido(rotina, [&] { (this->*acao)(); }); },
                Qt::DirectConnection);
    }

    AplicarSkin();
    modGeral::DefinirIcone(this, QStringLiteral("AAA"), true);
    setWindowTitle(modSistema::Secao);

    // The buttons and the curves keep their distance from the window's right edge (the header's,
    // which spans the window inside its frame); the logo stays at the left.
    m_posicionador = std::make_unique<clsAutoPositioner>();
    for (QWidget* w : {static_cast<QWidget*>(m_picSobre), static_cast<QWidget*>(m_picConfiguracoes),
                       static_cast<QWidget*>(m_picSalvar), static_cast<QWidget*>(m_picAbrir),
                       static_cast<QWidget*>(m_picNovo), static_cast<QWidget*>(m_picCurvas)})
        m_posicionador->AddAssignment(w, m_picCabecalho, 0);
    m_picCabecalho->installEventFilter(this);
    AplicarIdioma();
    CriarAtalhos();

    // What the package operations do to this window: close the dashboards, empty the tree.
    ArquivoPacote::FecharPaineis = [this] { FecharPaineis(); };
    ArquivoPacote::LimparArvore = [] {
        if (frmBarraLateral* barra = frmBarraLateral::InstanciaCarregada())
            barra->tvwBarraLateral()->clear();
    };
    // A package that takes a while to open or to save says how far it has come in the busy window.
    ArquivoPacote::Andamento = [this](Texto texto, int porcento) {
        static QElapsedTimer desde;
        if (porcento < 0) {
            if (desde.isValid())
                frmProcessando::Descarregar();
            desde.invalidate();
            return;
        }
        if (!desde.isValid())
            desde.start();
        if (desde.elapsed() < 300)
            return;
        frmProcessando* ocupado = frmProcessando::Carregar(this);
        ocupado->cmdCancelar()->setVisible(false);
        ocupado->lblMensagem()->setText(modSistema::ObterTexto(texto).arg(porcento));
        ocupado->lblMensagem()->adjustSize();
        ocupado->show();
    };
    // A dialog or the busy window may be inside a call on the package's windows or connection.
    ArquivoPacote::JanelasOcupadas = [] { return QApplication::activeModalWidget() != nullptr || frmProcessando::Visivel(); };
    // The tree's right button opens the tree menu of the menu window.
    frmBarraLateral::ObterMenu = []() -> frmBarraLateral::Menu* { return frmMenu::Instancia(); };
    // Maximized; without a window manager to maximize it, the window takes the screen's free area.
    if (const QScreen* tela = QGuiApplication::primaryScreen())
        setGeometry(tela->availableGeometry());
    setWindowState(Qt::WindowMaximized);
}

frmPrincipal::~frmPrincipal()
{
    ArquivoPacote::FecharPaineis = nullptr;
    ArquivoPacote::LimparArvore = nullptr;
    ArquivoPacote::JanelasOcupadas = nullptr;
    ArquivoPacote::Andamento = nullptr;
    frmBarraLateral::ObterMenu = nullptr;
    modSistema::BarraLateralEsquerda = nullptr;
    modSistema::BarraLateralDireita = nullptr;
}

frmPrincipal* frmPrincipal::Instancia()
{
    return qobject_cast<frmPrincipal*>(shell::IMainWindow::Instancia());
}

QToolButton* frmPrincipal::criarBotao(const QString& nome, const QString& nomeIcone, int esquerda)
{
    auto* botao = new QToolButton(m_picCabecalho);
    botao->setObjectName(nome);
    botao->setIcon(icone(nomeIcone));
    botao->setIconSize(QSize(32, 32));
    botao->setAutoRaise(true);
    botao->setCursor(Qt::PointingHandCursor);
    botao->setFocusPolicy(Qt::NoFocus);
    botao->setGeometry(twips(esquerda, 120, 720, 720));
    botao->hide();
    return botao;
}

void frmPrincipal::AplicarSkin()
{
    // A skin is a style sheet in the Skins folder named by the "Skin" setting; only a bare file name
    // is taken, so the setting cannot point outside that folder.
    const QString nome = modSistema::ConfigSkin;
    if (nome.isEmpty() || QFileInfo(nome).fileName() != nome || nome.contains(QLatin1Char('\\')))
        return;
    QFile arquivo(platform::ProgramFolder::filePath(QStringLiteral("Skins/") + nome));
    if (!arquivo.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    qApp->setStyleSheet(QString::fromUtf8(arquivo.readAll()));
}

void frmPrincipal::AplicarIdioma()
{
    m_picNovo->setToolTip(modSistema::ObterTexto(Texto::CriarArquivoPaineisBordo));
    m_picAbrir->setToolTip(modSistema::ObterTexto(Texto::AbrirArquivoPaineisBordo));
    m_picSalvar->setToolTip(modSistema::ObterTexto(Texto::SalvarArquivoPaineisBordo));
    m_picConfiguracoes->setToolTip(modSistema::ObterTexto(Texto::Configuracoes));
    m_picSobre->setToolTip(
        platform::ShownText::tip(modSistema::ObterTexto(Texto::Sobre) + QLatin1Char(' ') + modSistema::Secao));
}

QWidget* frmPrincipal::dckPrincipal_AttachPane(int id)
{
    switch (id) {
    case 1: return frmBarraLateral::Instancia();
    case 2: return frmFiltrosRapidos::Instancia();
    default: return nullptr;
    }
}

void frmPrincipal::CriarBarraLateralEsquerda()
{
    if (m_painelEsquerdo)
        return;
    m_painelEsquerdo = new shell::DockingPane(this, 1, modSistema::ObterTexto(Texto::PaineisBordo), Qt::LeftDockWidgetArea);
    m_painelEsquerdo->setId(1);
    m_painelEsquerdo->setContent(dckPrincipal_AttachPane(m_painelEsquerdo->id()));
    modSistema::BarraLateralEsquerda = m_painelEsquerdo;
}

void frmPrincipal::CriarBarraLateralDireita()
{
    if (m_painelDireito)
        return;
    m_painelDireito = new shell::DockingPane(this, 1, modSistema::ObterTexto(Texto::FiltrosRapidos), Qt::RightDockWidgetArea);
    m_painelDireito->setId(2);
    m_painelDireito->setContent(dckPrincipal_AttachPane(m_painelDireito->id()));
    m_painelDireito->setCollapsed(true);
    modSistema::BarraLateralDireita = m_painelDireito;
}

void frmPrincipal::CriarArvore()
{
    QPointer<QTreeWidget> arvore = frmBarraLateral::Instancia()->tvwBarraLateral();
    // The list is read while the window's events run: a fill begun meanwhile reads after this one and wins, and a
    // window or tree closed meanwhile is left alone.
    const QPointer<frmPrincipal> janela(this);
    const quint64 vez = ++m_preenchimentosArvore;
    platform::ado::RecordsetPtr rs = clsPaineis::instance().ListarCategoriaPainel();
    if (!janela || !arvore || vez != m_preenchimentosArvore)
        return;
    arvore->clear();
    if (!rs || !rs->isOpen())
        return;
    const QIcon iconeArea(ImagemSvg::Desenhar(QStringLiteral(":/icons/area.svg"), QSize(16, 16)));
    const QIcon iconePainel(ImagemSvg::Desenhar(QStringLiteral(":/icons/painel.svg"), QSize(16, 16)));
    qint32 categoriaAtual = 0;
    int areas = 0;
    QTreeWidgetItem* noArea = nullptr;
    for (rs->MoveFirst(); !rs->isEOF(); rs->MoveNext()) {
        const qint32 idCategoria = modSistema::ValorCampo(rs->field(QStringLiteral("ID_Categoria"))).toInt();
        if (idCategoria != categoriaAtual || !noArea) {
            categoriaAtual = idCategoria;
            noArea = new QTreeWidgetItem(arvore);
            frmBarraLateral::DefinirNome(noArea, rs->value(QStringLiteral("Nome_Categoria")).toString());
            noArea->setData(0, Qt::UserRole, QStringLiteral("C") + QString::number(idCategoria));
            noArea->setIcon(0, iconeArea);
            ++areas;
            noArea->setExpanded(areas == 1);
        }
        const platform::Variant idPainel = rs->value(QStringLiteral("ID_Painel"));
        if (idPainel.isNull() || idPainel.isEmpty())
            continue;
        auto* noPainel = new QTreeWidgetItem(noArea);
        frmBarraLateral::DefinirNome(noPainel, rs->value(QStringLiteral("Nome_Painel")).toString());
        noPainel->setData(0, Qt::UserRole, QStringLiteral("P") + QString::number(idPainel.toInt()));
        noPainel->setIcon(0, iconePainel);
        noPainel->setForeground(0, frmBarraLateral::CorPainel);
        const platform::Variant descricao = rs->value(QStringLiteral("Descricao_Painel"));
        noPainel->setToolTip(0, platform::ShownText::tip(descricao.isNull() ? QString() : descricao.toString()));
    }
    if (arvore->topLevelItemCount() > 0)
        arvore->setCurrentItem(arvore->topLevelItem(0));
}

void frmPrincipal::PrepararAreaTrabalho()
{
    CriarBarraLateralEsquerda();
    CriarBarraLateralDireita();
    CriarArvore();
    m_picNovo->show();
    m_picAbrir->show();
    m_picSalvar->show();
    m_picConfiguracoes->show();
}

bool frmPrincipal::AbrirArquivo(const QString& pArquivo)
{
    return ArquivoPacote::AbrirArquivo(pArquivo);
}

bool frmPrincipal::SalvarArquivo()
{
    return ArquivoPacote::SalvarArquivo();
}

bool frmPrincipal::CriarArquivo()
{
    return ArquivoPacote::CriarArquivo();
}

QMdiSubWindow* frmPrincipal::MostrarNaAreaCliente(QWidget* janela)
{
    auto* sub = new QMdiSubWindow;
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // Watched before the area watches it, so that a new title is shortened after the area set it on the tab.
    sub->installEventFilter(this);
    // The frame joins the area before the window goes into it: the skin then reaches the window's controls in
    // one pass instead of one per move.
    m_mdiArea->addSubWindow(sub);
    // The frame holds the window's title as one line shows it, given before the window so that the frame never
    // takes the whole of it: it lays out and elides its title each time its state changes, and a dashboard's name
    // may run to tens of thousands of characters. A later title of the window reaches the frame the same way.
    sub->setWindowTitle(platform::ShownLine::cut(janela->windowTitle()));
    sub->setWidget(janela);
    janela->installEventFilter(this);
    EncurtarAba(sub);
    sub->setWindowIcon(janela->windowIcon());
    sub->showMaximized();
    m_mdiArea->setActiveSubWindow(sub);
    return sub;
}

void frmPrincipal::EncurtarAba(QMdiSubWindow* sub)
{
    // A long title (a dashboard's name) is elided on its tab, so that the other tabs keep their
    // room; the tab's tip shows it whole.
    constexpr int CaracteresPorAba = 40;
    const int aba = int(m_mdiArea->subWindowList(QMdiArea::CreationOrder).indexOf(sub));
    if (!m_abas || aba < 0 || aba >= m_abas->count())
        return;
    const QFontMetrics medida(m_abas->font());
    const QString titulo = sub->widget() ? sub->widget()->windowTitle() : sub->windowTitle();
    m_abas->setTabText(aba, medida.elidedText(platform::ShownLine::cut(titulo), Qt::ElideRight,
                                              CaracteresPorAba * medida.averageCharWidth()));
    m_abas->setTabToolTip(aba, platform::ShownText::tip(titulo));
}

void frmPrincipal::MostrarInicio()
{
    const QList<QWidget*> abertos = shell::WindowRegistry::instance().windowsOfKind(QStringLiteral("frmInicio"));
    if (!abertos.isEmpty()) {
        modSistema::AtivarJanelaAberta(abertos.first()->windowTitle());
        return;
    }
    MostrarNaAreaCliente(new frmInicio());
}

void frmPrincipal::DescarregarInicio()
{
    for (QWidget* w : shell::WindowRegistry::instance().windowsOfKind(QStringLiteral("frmInicio")))
        Descarregar(w);
}

void frmPrincipal::Form_Activate()
{
    if (!modSistema::LinhaComando.isEmpty())
        return;
    modSistema::LinhaComando = m_linhaComandoPrograma;
    if (!m_inicioTratado) {
        m_inicioTratado = true;
        if (semArgumento(modSistema::LinhaComando))
            MostrarInicio();
    }
    if (semArgumento(modSistema::LinhaComando))
        return;
    modSistema::LinhaComando.remove(QLatin1Char('"'));
    // Nothing but quotes names no package: the start page, not the Open dialog.
    if (modSistema::LinhaComando.trimmed().isEmpty() || !AbrirArquivo(modSistema::LinhaComando)) {
        MostrarInicio();
        return;
    }
    DescarregarInicio();
    PrepararAreaTrabalho();
}

void frmPrincipal::EsvaziarFiltrosRapidos()
{
    frmFiltrosRapidos::Instancia()->LimparFiltrosRapidos();
}

bool frmPrincipal::PerguntarSeProssegue(Texto titulo)
{
    const int resposta = platform::Services::instance().messageBox(
        modSistema::ObterTexto(Texto::ArquivoAbertoDesejaProsseguir), platform::vbYesNo | platform::vbQuestion | platform::vbDefaultButton2,
        modSistema::ObterTexto(titulo));
    return resposta == platform::vbYes;
}

void frmPrincipal::picNovo_Click()
{
    if (!modSistema::ArquivoAtual.isEmpty()) {
        if (!PerguntarSeProssegue(Texto::NovoArquivo))
            return;
        FecharPaineis();
        modADO::Fecha_Conexao_ADO();
    } else {
        FecharPaineis();
    }
    // A package that could not be created (its reason already shown) gets no designer.
    const bool criado = CriarArquivo();
    CriarArvore();
    if (!criado)
        return;
    modSistema::EdicaoNovoArquivo = true;
    EsvaziarFiltrosRapidos();
    frmFonteDados::Mostrar();
}

void frmPrincipal::picAbrir_Click()
{
    if (!modSistema::ArquivoAtual.isEmpty()) {
        if (!PerguntarSeProssegue(Texto::AbrirArquivo))
            return;
        if (!AbrirArquivo(QString()))
            return;
        FecharPaineis();
    } else {
        FecharPaineis();
        if (!AbrirArquivo(QString()))
            return;
    }
    CriarArvore();
    modSistema::EdicaoNovoArquivo = false;
    EsvaziarFiltrosRapidos();
}

void frmPrincipal::picSalvar_Click()
{
    // With no package open there is nothing to save (and no repository to stamp).
    if (modSistema::ArquivoAtual.isEmpty())
        return;
    SalvarArquivo();
}

void frmPrincipal::picSobre_Click()
{
    frmSobre::Mostrar();
}

void frmPrincipal::picConfiguracoes_Click()
{
    // With no package open there is nothing to configure.
    if (modSistema::ArquivoAtual.isEmpty())
        return;
    // Just below the button, at its left edge.
    frmMenu::Instancia()->mnuConfiguracoes()->popup(m_picConfiguracoes->mapToGlobal(QPoint(0, m_picConfiguracoes->height())));
}

void frmPrincipal::Protegido(const QString& rotina, const std::function<void()>& acao)
{
    mdlPublic::Protegido(this, rotina, acao);
}

void frmPrincipal::Descarregar(QWidget* janela)
{
    // A child of the client area goes with its frame; any other window on its own.
    QWidget* alvo = janela;
    for (QWidget* p = janela->parentWidget(); p; p = p->parentWidget()) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(p)) {
            alvo = sub;
            break;
        }
    }
    QPointer<QWidget> guarda = alvo;
    alvo->close();
    delete guarda.data();
}

void frmPrincipal::FecharJanela(const QString& pTag)
{
    const QList<QWidget*> janelas = shell::WindowRegistry::instance().windows();
    for (qsizetype i = janelas.size() - 1; i >= 0; --i) {
        QWidget* w = janelas[i];
        if (w != this && shell::WindowRegistry::instance().tag(w) == pTag)
            Descarregar(w);
    }
}

void frmPrincipal::AlterarTituloJanela(const QString& pTag, const QString& pTitulo)
{
    for (QWidget* w : shell::WindowRegistry::instance().windows()) {
        if (w != this && shell::WindowRegistry::instance().tag(w) == pTag)
            w->setWindowTitle(pTitulo);
    }
}

void frmPrincipal::FecharPaineis()
{
    static const QStringList mantidas = {QStringLiteral("frmBarraLateral"), QStringLiteral("frmFiltrosRapidos"),
                                         QStringLiteral("frmInicio")};
    auto& registro = shell::WindowRegistry::instance();
    const QList<QWidget*> janelas = registro.windows();
    for (qsizetype i = janelas.size() - 1; i >= 0; --i) {
        QPointer<QWidget> w = janelas[i];
        if (w && w != this && !mantidas.contains(registro.kind(w)))
            Descarregar(w);
    }
}

void frmPrincipal::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Protegido(QStringLiteral("Form_Activate"), [this] { Form_Activate(); });
}

void frmPrincipal::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Without a window manager the window may never become active: its first showing counts.
    if (m_primeiraExibicao) {
        m_primeiraExibicao = false;
        QTimer::singleShot(0, this, [this] { Protegido(QStringLiteral("Form_Activate"), [this] { Form_Activate(); }); });
    }
}

bool frmPrincipal::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::WindowTitleChange) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(watched)) {
            // A whole title the frame took from its window (it copies one on its own) is cut again.
            const QString linha = platform::ShownLine::cut(sub->windowTitle());
            if (linha != sub->windowTitle())
                sub->setWindowTitle(linha);
            else
                EncurtarAba(sub);
        } else if (auto* janela = qobject_cast<QWidget*>(watched)) {
            if (auto* frame = qobject_cast<QMdiSubWindow*>(janela->parentWidget()); frame && frame->widget() == janela)
                frame->setWindowTitle(platform::ShownLine::cut(janela->windowTitle()));
        }
    }
    if (watched == m_picCabecalho && event->type() == QEvent::Resize) {
        // Escape is the window's only while it is in full screen, so the windows inside keep theirs.
        if (m_sairTelaCheia)
            m_sairTelaCheia->setEnabled(modSistema::EmTelaCheia(m_picCabecalho));
        try {
            m_posicionador->RefreshPositions();
        } catch (const platform::RuntimeError&) {
            // An anchored control already gone: the others keep their places.
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmPrincipal::CriarAtalhos()
{
    auto* alternar = new QShortcut(QKeySequence(Qt::Key_F11), this);
    alternar->setObjectName(QStringLiteral("atalhoTelaCheia"));
    connect(alternar, &QShortcut::activated, this, [] { modSistema::AlternarTelaCheia(); });
    m_sairTelaCheia = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    m_sairTelaCheia->setObjectName(QStringLiteral("atalhoSairTelaCheia"));
    m_sairTelaCheia->setEnabled(false);
    connect(m_sairTelaCheia, &QShortcut::activated, this, [] {
        if (modSistema::EmTelaCheia())
            modSistema::AlternarTelaCheia();
    });
    // F6 and Shift+F6 move the focus between the tree, the dashboard in front and the quick filters.
    auto* proxima = new QShortcut(QKeySequence(Qt::Key_F6), this);
    proxima->setObjectName(QStringLiteral("atalhoProximoPainel"));
    connect(proxima, &QShortcut::activated, this, [this] { FocarRegiao(true); });
    auto* anterior = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F6), this);
    anterior->setObjectName(QStringLiteral("atalhoPainelAnterior"));
    connect(anterior, &QShortcut::activated, this, [this] { FocarRegiao(false); });
}

QList<QWidget*> frmPrincipal::RegioesTeclado() const
{
    // A folded pane is reached at its tab (Space unfolds it).
    const auto regiaoDe = [](const shell::DockingPane* painel) -> QWidget* {
        if (!painel)
            return nullptr;
        return painel->isCollapsed() ? static_cast<QWidget*>(painel->stripTab()) : painel->content();
    };
    QList<QWidget*> regioes;
    for (QWidget* regiao : {regiaoDe(m_painelEsquerdo),
                            m_mdiArea->activeSubWindow() ? m_mdiArea->activeSubWindow()->widget() : nullptr,
                            regiaoDe(m_painelDireito)}) {
        if (regiao && regiao->isVisible())
            regioes << regiao;
    }
    return regioes;
}

void frmPrincipal::FocarRegiao(bool avancar)
{
    const QList<QWidget*> regioes = RegioesTeclado();
    if (regioes.isEmpty())
        return;
    const QWidget* foco = QApplication::focusWidget();
    qsizetype atual = -1;
    for (qsizetype i = 0; i < regioes.size() && foco; ++i) {
        if (regioes.at(i) == foco || regioes.at(i)->isAncestorOf(foco))
            atual = i;
    }
    const qsizetype n = regioes.size();
    const qsizetype proxima = atual < 0 ? (avancar ? 0 : n - 1) : ((atual + (avancar ? 1 : -1)) % n + n) % n;
    QWidget* regiao = regioes.at(proxima);
    // The region's first control that Tab would reach, else the region itself.
    QWidget* alvo = regiao;
    for (QWidget* w = regiao->nextInFocusChain(); w && w != regiao; w = w->nextInFocusChain()) {
        if (regiao->isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            alvo = w;
            break;
        }
    }
    alvo->setFocus(Qt::TabFocusReason);
}

void frmPrincipal::closeEvent(QCloseEvent* event)
{
    if (!modSistema::SairSemConfirmar) {
        const int resposta = platform::Services::instance().messageBox(
            modSistema::ObterTexto(Texto::ConfirmaSair), platform::vbYesNo | platform::vbQuestion | platform::vbDefaultButton2,
            modSistema::ObterTexto(Texto::Sair));
        if (resposta != platform::vbYes) {
            event->ignore();
            return;
        }
        // No save question: what was not saved is lost with Temp.
        modADO::Fecha_Conexao_ADO();
        modSistema::LimparPastaTemporaria();
    }
    DescarregarJanelas();
    event->accept();
}

void frmPrincipal::DescarregarJanelas()
{
    const QList<QWidget*> janelas = shell::WindowRegistry::instance().windows();
    for (qsizetype i = janelas.size() - 1; i >= 0; --i) {
        QPointer<QWidget> w = janelas[i];
        // Pending work of the windows that are closing runs before the next one goes.
        QCoreApplication::processEvents();
        if (w && w != this)
            Descarregar(w);
    }
    QCoreApplication::processEvents();
}
