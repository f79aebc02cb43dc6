/*
 * Builds two popup menus, one for the sidebar tree and one for settings, and carries out their
 * entries. A click goes through Protegido to its handler, which reads the selected tree node, asks
 * the user where needed, fills the shared clsCategorias or clsPaineis object and has it write the
 * change. Afterwards the tree is either rebuilt by the main window or, for a new name or
 * description, only the one node is updated. Modal questions let events run, so a handler takes
 * ids and keys from a node before asking and finds the node again by key afterwards. PrepararMenu
 * and CarregarMoverPara set up the sidebar menu for a node, and AbrirMenu only shows it.
 */
#include "shell/frmMenu.h"

#include "charts/frmMetas.h"
#include "core/ValorCampo.h"
#include "datasources/frmFonteDados.h"
#include "platform/RuntimeError.h"
#include "platform/Services.h"
#include "platform/ShownLine.h"
#include "platform/ShownText.h"
#include "refresh/frmVariaveis.h"
#include "repository/clsCategorias.h"
#include "repository/clsPaineis.h"
#include "shell/frmModoDesenvolvedor.h"
#include "ui/IMainWindow.h"
#include "ui/WindowRegistry.h"
#include "ui/mdlPublic.h"
#include "ui/modSistema.h"
#include "views/frmMarcador.h"

#include <QAction>
#include <QMenu>
#include <QTreeWidget>

#include <optional>

// A QPointer turns null by itself when the form is destroyed, so InstanciaCarregada() then reports
// nothing and the next Instancia() builds a new form instead of returning a dangling pointer.
QPointer<frmMenu> frmMenu::s_instancia;

namespace {

// Null both when the sidebar is not loaded and when the tree has no current item, so callers need
// a single test.
QTreeWidgetItem* noSelecionado()
{
    frmBarraLateral* barra = frmBarraLateral::InstanciaCarregada();
    return barra ? barra->tvwBarraLateral()->currentItem() : nullptr;
}

// The node of that key in the tree as it is now: a modal question lets events run, and the node
// read before it may be gone.
QTreeWidgetItem* noAtual(const QString& chave)
{
    frmBarraLateral* barra = frmBarraLateral::InstanciaCarregada();
    return barra ? barra->LocalizarNo(chave) : nullptr;
}

// Does nothing without a main window. The handlers call it as their last step, since node pointers
// read earlier must not be relied on once the tree is built again.
void criarArvore()
{
    if (shell::IMainWindow* principal = shell::IMainWindow::Instancia())
        principal->CriarArvore();
}

// A name or a description asked in the input box; nothing when the user cancelled or typed only blanks.
// What is typed is kept exactly, blanks around it included.
std::optional<QString> perguntar(Texto mensagem, Texto titulo, const QString& proposta)
{
    const QString resposta =
        modSistema::SolicitarTexto(modSistema::ObterTexto(mensagem), modSistema::ObterTexto(titulo), proposta, 0);
    // Trimming serves only the blank test: " Vendas " passes and is returned with its blanks,
    // while "   " counts as no answer.
    if (resposta == modSistema::TextoCancelado || resposta.trimmed().isEmpty())
        return std::nullopt;
    return resposta;
}

void avisarNomeRepetido(Texto texto)
{
    platform::Services::instance().messageBox(modSistema::ObterTexto(texto), platform::vbExclamation | platform::vbOKOnly,
                                              modSistema::ObterTexto(Texto::Atencao));
}

// A name asked for a new or renamed area or dashboard: nothing when the user cancelled, or when
// another one already has it (the user is told).
template <class T>
std::optional<QString> nomeLivre(T& entidade, Texto mensagem, Texto titulo, const QString& proposta, Texto repetido)
{
    const auto nome = perguntar(mensagem, titulo, proposta);
    // The lookup runs only when there is an answer, so a cancelled box brings no second message.
    if (nome && entidade.ConsultarPorNome(*nome)) {
        avisarNomeRepetido(repetido);
        return std::nullopt;
    }
    return nome;
}

// Asks for a new name of the area or dashboard of the node (read through its key member id), refuses one another
// of its kind has, and writes it; the node follows only a name the repository has taken. That name, when it did.
template <class T>
std::optional<QString> renomear(const QTreeWidgetItem* no, T& entidade, qint32 T::*id, Texto mensagem, Texto titulo,
                                Texto repetido)
{
    // The key is read while the node is certain to exist. After the question below, the node
    // pointer is not used again.
    const QString chave = frmBarraLateral::Chave(no);
    // The member pointer lets one template serve both kinds: ID_Categoria for an area, ID_Painel
    // for a dashboard. It must be set before Consultar, which reads the record that supplies the
    // name proposed in the input box.
    entidade.*id = frmBarraLateral::IdNo(no);
    entidade.Consultar();
    const auto nome = nomeLivre(entidade, mensagem, titulo, entidade.Nome, repetido);
    if (!nome)
        return std::nullopt;
    entidade.Nome = *nome;
    // When the write is refused, the node keeps its old text, and the empty result tells the
    // caller to leave window captions alone as well.
    if (!entidade.Alterar())
        return std::nullopt;
    // The node is missing if the sidebar was closed or the tree changed during the question. The
    // rename still counts, because the repository already holds it.
    if (QTreeWidgetItem* atual = noAtual(chave))
        frmBarraLateral::DefinirNome(atual, *nome);
    return nome;
}

// Puts the name in quotes after the question text, so a node called Vendas ends the message with
// 'Vendas'? and the user sees what is about to go. The second button, No, is the default, so
// pressing Enter at once deletes nothing.
bool confirmarExclusao(Texto pergunta, Texto titulo, const QString& nome)
{
    const int resposta = platform::Services::instance().messageBox(
        modSistema::ObterTexto(pergunta) + QStringLiteral(" '") + nome + QStringLiteral("'?"),
        platform::vbYesNo | platform::vbQuestion | platform::vbDefaultButton2, modSistema::ObterTexto(titulo));
    return resposta == platform::vbYes;
}

} // namespace

frmMenu* frmMenu::Instancia()
{
    // Creates the form on first use, or again after an earlier one was destroyed. Code that must
    // not create it uses InstanciaCarregada().
    if (!s_instancia)
        s_instancia = new frmMenu();
    return s_instancia;
}

frmMenu* frmMenu::InstanciaCarregada()
{
    return s_instancia;
}

frmMenu::frmMenu()
{
    setObjectName(QStringLiteral("frmMenu"));
    shell::WindowRegistry::instance().add(this, QStringLiteral("frmMenu"));

    // Both menus are children of the form and go with it. Entries appear in the order they are
    // created below, so moving a line moves the entry on screen.
    m_mnuBarraLateral = new QMenu(this);
    m_mnuBarraLateral->setObjectName(QStringLiteral("mnuBarraLateral"));
    m_mnuAtualizar = criarEntrada(m_mnuBarraLateral, "mnuAtualizar", &frmMenu::mnuAtualizar_Click);
    m_mnuBarraLateral->addSeparator()->setObjectName(QStringLiteral("mnu01"));
    m_mnuExpandir = criarEntrada(m_mnuBarraLateral, "mnuExpandir", &frmMenu::mnuExpandir_Click);
    m_mnuRecolher = criarEntrada(m_mnuBarraLateral, "mnuRecolher", &frmMenu::mnuRecolher_Click);
    m_mnuBarraLateral->addSeparator()->setObjectName(QStringLiteral("mnu02"));
    m_mnuNovaCategoria = criarEntrada(m_mnuBarraLateral, "mnuNovaCategoria", &frmMenu::mnuNovaCategoria_Click);
    m_mnuAlterarNomeCategoria =
        criarEntrada(m_mnuBarraLateral, "mnuAlterarNomeCategoria", &frmMenu::mnuAlterarNomeCategoria_Click);
    m_mnuDeletarCategoria = criarEntrada(m_mnuBarraLateral, "mnuDeletarCategoria", &frmMenu::mnuDeletarCategoria_Click);
    m_mnuBarraLateral->addSeparator()->setObjectName(QStringLiteral("mnu03"));
    m_mnuNovoPainel = criarEntrada(m_mnuBarraLateral, "mnuNovoPainel", &frmMenu::mnuNovoPainel_Click);
    m_mnuDuplicarPainel = criarEntrada(m_mnuBarraLateral, "mnuDuplicarPainel", &frmMenu::mnuDuplicarPainel_Click);
    m_mnuMoverPara = new QMenu(m_mnuBarraLateral);
    m_mnuMoverPara->setObjectName(QStringLiteral("mnuMoverPara"));
    m_mnuMoverPara->menuAction()->setObjectName(QStringLiteral("mnuMoverPara"));
    m_mnuBarraLateral->addMenu(m_mnuMoverPara);
    // Creates the placeholder entry, without caption and with area id 0. It has to be the first
    // call, while the list is empty, so that it gets index 0: RemoverMoverItens keeps that index
    // and CarregarMoverPara shows or hides it.
    CarregarMoverItem(QString(), 0);
    m_mnuAlterarNomePainel =
        criarEntrada(m_mnuBarraLateral, "mnuAlterarNomePainel", &frmMenu::mnuAlterarNomePainel_Click);
    m_mnuAlterarDescricaoPainel =
        criarEntrada(m_mnuBarraLateral, "mnuAlterarDescricaoPainel", &frmMenu::mnuAlterarDescricaoPainel_Click);
    m_mnuDeletarPainel = criarEntrada(m_mnuBarraLateral, "mnuDeletarPainel", &frmMenu::mnuDeletarPainel_Click);
    m_mnuBarraLateral->addSeparator()->setObjectName(QStringLiteral("mnu04"));
    m_mnuTelaCheia = criarEntrada(m_mnuBarraLateral, "mnuTelaCheia", &frmMenu::mnuTelaCheia_Click);
    modSistema::MarcarItemTelaCheia(m_mnuTelaCheia);

    m_mnuConfiguracoes = new QMenu(this);
    m_mnuConfiguracoes->setObjectName(QStringLiteral("mnuConfiguracoes"));
    m_mnuFontesDados = criarEntrada(m_mnuConfiguracoes, "mnuFontesDados", &frmMenu::mnuFontesDados_Click);
    m_mnuVariaveis = criarEntrada(m_mnuConfiguracoes, "mnuVariaveis", &frmMenu::mnuVariaveis_Click);
    m_mnuConfiguracoes->addSeparator()->setObjectName(QStringLiteral("mnu05"));
    m_mnuMarcadores = criarEntrada(m_mnuConfiguracoes, "mnuMarcadores", &frmMenu::mnuMarcadores_Click);
    m_mnuLinhaMeta = criarEntrada(m_mnuConfiguracoes, "mnuLinhaMeta", &frmMenu::mnuLinhaMeta_Click);
    m_mnuConfiguracoes->addSeparator()->setObjectName(QStringLiteral("mnu06"));
    m_mnuModoDesenvolvedor =
        criarEntrada(m_mnuConfiguracoes, "mnuModoDesenvolvedor", &frmMenu::mnuModoDesenvolvedor_Click);

    // Entries are created without text, so this gives them their captions. It must come after all
    // of them exist, because it goes through their pointers.
    AplicarIdioma();
}

frmMenu::~frmMenu() = default;

// Adds an entry owned by the menu and ties it to a handler. The object name also forms the routine
// name given with an error: "mnuAtualizar" is reported as "mnuAtualizar_Click". The outer lambda
// copies the name and the handler pointer because it outlives this call; the inner one may capture
// by reference because Protegido runs it before returning.
QAction* frmMenu::criarEntrada(QMenu* menu, const char* nome, void (frmMenu::*acao)())
{
    QAction* entrada = menu->addAction(QString());
    const QString rotina = QString::fromLatin1(nome);
    entrada->setObjectName(rotina);
    connect(entrada, &QAction::triggered, this,
            [this, acao, rotina] { Protegido(rotina + QStringLiteral("_Click"), [&] { (this->*acao)(); }); },
            Qt::DirectConnection);
    return entrada;
}

// Can be run again whenever the language changes, since it only replaces captions. The areas
// listed under the move submenu are left out: their captions are stored names, not translated
// texts.
void frmMenu::AplicarIdioma()
{
    using modSistema::ObterTexto;
    // A new fixed entry needs a row here, or it stays without a caption. A submenu's caption is
    // that of its menuAction().
    const struct {
        QAction* entrada;
        Texto texto;
    } legendas[] = {
        {m_mnuAtualizar, Texto::Atualizar},
        {m_mnuExpandir, Texto::ExpandirTudo},
        {m_mnuRecolher, Texto::RecolherTudo},
        {m_mnuNovaCategoria, Texto::NovaAreaNegocio},
        {m_mnuAlterarNomeCategoria, Texto::AlterarNomeAreaNegocio},
        {m_mnuDeletarCategoria, Texto::DeletarAreaNegocio},
        {m_mnuNovoPainel, Texto::NovoPainel},
        {m_mnuDuplicarPainel, Texto::DuplicarPainel},
        {m_mnuMoverPara->menuAction(), Texto::MoverPara},
        {m_mnuAlterarNomePainel, Texto::AlterarNomePainel},
        {m_mnuAlterarDescricaoPainel, Texto::AlterarDescricaoPainel},
        {m_mnuDeletarPainel, Texto::DeletarPainel},
        {m_mnuTelaCheia, Texto::TelaCheia},
        {m_mnuFontesDados, Texto::FontesDados},
        {m_mnuVariaveis, Texto::VariaveisInternas},
        {m_mnuMarcadores, Texto::MarcadoresDesempenho},
        {m_mnuLinhaMeta, Texto::LinhasMeta},
        {m_mnuModoDesenvolvedor, Texto::ModoDesenvolvedor},
    };
    for (const auto& l : legendas)
        l.entrada->setText(ObterTexto(l.texto));
}

QAction* frmMenu::CarregarMoverItem(const QString& legenda, qint32 idCategoria)
{
    // The size before appending is the position the new entry will take. With only the placeholder
    // present, the first area gets index 1. The click lambda keeps that number, so entries must
    // not be reordered or removed from the middle of the list.
    const int indice = int(m_mnuMoverItem.size());
    // The text is a name as stored, as one line shows it: an "&" in it is shown, not taken as a shortcut mark.
    QAction* entrada =
        m_mnuMoverPara->addAction(platform::ShownLine::cut(legenda).replace(QLatin1Char('&'), QStringLiteral("&&")));
    entrada->setObjectName(QStringLiteral("mnuMoverItem"));
    // The area id travels with the entry, and mnuMoverItem_Click reads it back as the destination.
    entrada->setData(idCategoria);
    connect(entrada, &QAction::triggered, this,
            [this, indice] { Protegido(QStringLiteral("mnuMoverItem_Click"), [&] { mnuMoverItem_Click(indice); }); },
            Qt::DirectConnection);
    m_mnuMoverItem.append(entrada);
    return entrada;
}

void frmMenu::RemoverMoverItens()
{
    // Removal from the end keeps the indexes of the remaining entries valid and stops at the
    // placeholder. Deleting a QAction also takes it out of its menu.
    while (m_mnuMoverItem.size() > 1)
        delete m_mnuMoverItem.takeLast();
}

// Enables entries by the kind of node: renaming and deleting an area need an area, the dashboard
// entries need a dashboard, and a new dashboard needs a node of either kind to tell its area.
// Entries not named here keep their state.
void frmMenu::PrepararMenu(const QTreeWidgetItem* no)
{
    const bool painel = frmBarraLateral::EhPainel(no);
    const bool area = no && !painel;
    m_mnuNovaCategoria->setEnabled(true);
    m_mnuAlterarNomeCategoria->setEnabled(area);
    // Business area 1 is the first area of every package and stays.
    m_mnuDeletarCategoria->setEnabled(area && frmBarraLateral::Chave(no) != QLatin1String("C1"));
    m_mnuNovoPainel->setEnabled(no != nullptr);
    for (QAction* entrada : {m_mnuDuplicarPainel, m_mnuMoverPara->menuAction(), m_mnuAlterarNomePainel,
                             m_mnuAlterarDescricaoPainel, m_mnuDeletarPainel})
        entrada->setEnabled(painel);
}

void frmMenu::CarregarMoverPara()
{
    // The placeholder is shown again before anything else, so that an early return or an empty
    // list leaves it as the submenu's one visible entry.
    mnuMoverItem(0)->setVisible(true);
    RemoverMoverItens();
    platform::ado::RecordsetPtr rs = clsCategorias::instance().Listar();
    if (!rs || !rs->isOpen())
        return;
    int listadas = 0;
    for (rs->MoveFirst(); !rs->isEOF(); rs->MoveNext()) {
        CarregarMoverItem(modSistema::ValorCampo(rs->field(QStringLiteral("Nome"))).toString(),
                          modSistema::ValorCampo(rs->field(QStringLiteral("ID_Categoria"))).toInt());
        ++listadas;
    }
    rs->Close();
    // Hidden only once real areas are listed: with three areas, entries 1 to 3 show and entry 0
    // does not.
    if (listadas > 0)
        mnuMoverItem(0)->setVisible(false);
}

// Expects a position in screen coordinates and returns at once, without waiting for a choice. It
// does not refresh the entries, so PrepararMenu and CarregarMoverPara have to run before it for
// the node in question.
void frmMenu::AbrirMenu(const QPoint& global)
{
    m_mnuBarraLateral->setDefaultAction(m_mnuNovoPainel);
    m_mnuBarraLateral->popup(global);
}

// Runs a handler and shows its errors to the user under the routine name. Exceptions must not
// travel through Qt's signal delivery and event loop, so they are caught here at the edge of the
// click. Other standard exceptions are wrapped in a RuntimeError, because ShowError is given that
// type.
void frmMenu::Protegido(const QString& rotina, const std::function<void()>& acao)
{
    try {
        acao();
    } catch (const platform::RuntimeError& e) {
        mdlPublic::ShowError(shell::IMainWindow::Instancia(), rotina, e);
    } catch (const std::exception& e) {
        mdlPublic::ShowError(shell::IMainWindow::Instancia(), rotina,
                             platform::RuntimeError(51, QString::fromLocal8Bit(e.what()), QStringLiteral("Lumetra")));
    }
}

void frmMenu::mnuAtualizar_Click()
{
    criarArvore();
}

void frmMenu::mnuExpandir_Click()
{
    if (frmBarraLateral* barra = frmBarraLateral::InstanciaCarregada())
        barra->tvwBarraLateral()->expandAll();
}

void frmMenu::mnuRecolher_Click()
{
    if (frmBarraLateral* barra = frmBarraLateral::InstanciaCarregada())
        barra->tvwBarraLateral()->collapseAll();
}

void frmMenu::mnuNovaCategoria_Click()
{
    auto& areas = clsCategorias::instance();
    // Proposes the word for a business area followed by the next id, so with 4 as the next id the
    // proposal ends in " 4". The user may type over it.
    const auto nome =
        nomeLivre(areas, Texto::DigiteNomeAreaNegocio, Texto::NovaAreaNegocio,
                  modSistema::ObterTexto(Texto::AreaNegocio) + QLatin1Char(' ') + QString::number(areas.ProximoID()),
                  Texto::AreaNegocioJaCadastrada);
    if (!nome)
        return;
    areas.Nome = *nome;
    areas.Incluir();
    criarArvore();
}

void frmMenu::mnuAlterarNomeCategoria_Click()
{
    // The result is not needed: renomear has already updated the node, and the tree is not
    // rebuilt.
    if (const QTreeWidgetItem* no = noSelecionado())
        renomear(no, clsCategorias::instance(), &clsCategorias::ID_Categoria, Texto::DigiteNovoNomeAreaNegocio,
                 Texto::AlterarNomeAreaNegocio, Texto::AreaNegocioJaCadastrada);
}

void frmMenu::mnuDeletarCategoria_Click()
{
    const QTreeWidgetItem* no = noSelecionado();
    if (!no)
        return;
    // Read before the question, because the node may be gone by the time the user answers.
    const qint32 id = frmBarraLateral::IdNo(no);
    if (!confirmarExclusao(Texto::ConfirmaExcluirAreaNegocio, Texto::DeletarAreaNegocio, no->text(0)))
        return;
    auto& areas = clsCategorias::instance();
    // The repository object is shared, so its id is set after the answer, right before the delete
    // that uses it.
    areas.ID_Categoria = id;
    // An area that still holds dashboards is refused by the repository, which says so itself.
    areas.Excluir();
    criarArvore();
}

void frmMenu::mnuNovoPainel_Click()
{
    const QTreeWidgetItem* no = noSelecionado();
    if (!no)
        return;
    // A dashboard node puts the new dashboard into its own area.
    const QTreeWidgetItem* area = frmBarraLateral::EhPainel(no) && no->parent() ? no->parent() : no;
    // Taken before the name is asked for; neither node pointer is used after the input box.
    const qint32 idCategoria = frmBarraLateral::IdNo(area);
    auto& paineis = clsPaineis::instance();
    const auto nome =
        nomeLivre(paineis, Texto::DigiteNomePainel, Texto::NovoPainel, paineis.NomeNovo(), Texto::PainelJaCadastrado);
    if (!nome)
        return;
    paineis.IncluirNovo(*nome, idCategoria);
    criarArvore();
}

void frmMenu::mnuDuplicarPainel_Click()
{
    const QTreeWidgetItem* no = noSelecionado();
    if (!no)
        return;
    clsPaineis::instance().Duplicar(frmBarraLateral::IdNo(no));
    criarArvore();
}

void frmMenu::mnuMoverItem_Click(int indice)
{
    const QTreeWidgetItem* no = noSelecionado();
    const QAction* entrada = mnuMoverItem(indice);
    if (!no || !entrada)
        return;
    auto& paineis = clsPaineis::instance();
    paineis.ID_Painel = frmBarraLateral::IdNo(no);
    // The dashboard is read first and only its area is then replaced, so the write keeps its other
    // fields. Moving dashboard 7 to area 3 reads 7, sets ID_Categoria to 3 and writes 7 back.
    paineis.Consultar();
    paineis.ID_Categoria = entrada->data().toInt();
    paineis.Alterar();
    criarArvore();
}

void frmMenu::mnuAlterarNomePainel_Click()
{
    const QTreeWidgetItem* no = noSelecionado();
    if (!no)
        return;
    // The key is read before the name is asked for: the tree may be built afresh meanwhile.
    const QString chave = frmBarraLateral::Chave(no);
    // Window captions follow only a name the repository has taken, like the node.
    const auto nome = renomear(no, clsPaineis::instance(), &clsPaineis::ID_Painel, Texto::DigiteNovoNomePainel,
                               Texto::AlterarNomePainel, Texto::PainelJaCadastrado);
    if (!nome)
        return;
    // The main window finds the dashboard's window by the node key, which a rename does not
    // change.
    if (shell::IMainWindow* principal = shell::IMainWindow::Instancia())
        principal->AlterarTituloJanela(chave, *nome);
}

void frmMenu::mnuAlterarDescricaoPainel_Click()
{
    const QTreeWidgetItem* no = noSelecionado();
    if (!no)
        return;
    const QString chave = frmBarraLateral::Chave(no);
    auto& paineis = clsPaineis::instance();
    paineis.ID_Painel = frmBarraLateral::IdNo(no);
    paineis.Consultar();
    // The stored description is the proposal. Cancelling or entering only blanks leaves it as it
    // is.
    const auto descricao = perguntar(Texto::DigiteDescricaoPainel, Texto::AlterarDescricaoPainel, paineis.Descricao);
    if (!descricao)
        return;
    paineis.Descricao = *descricao;
    // The tooltip follows only a description the repository has accepted, as names do in renomear.
    if (!paineis.Alterar())
        return;
    if (QTreeWidgetItem* atual = noAtual(chave))
        atual->setToolTip(0, platform::ShownText::tip(*descricao));
}

void frmMenu::mnuDeletarPainel_Click()
{
    const QTreeWidgetItem* no = noSelecionado();
    if (!no)
        return;
    // Key and id are both needed after the question: the id for the repository, the key for the
    // window to close. Neither may be read from the node by then.
    const QString chave = frmBarraLateral::Chave(no);
    const qint32 id = frmBarraLateral::IdNo(no);
    if (!confirmarExclusao(Texto::ConfirmaExcluirPainel, Texto::DeletarPainel, no->text(0)))
        return;
    auto& paineis = clsPaineis::instance();
    paineis.ID_Painel = id;
    paineis.Excluir();
    if (shell::IMainWindow* principal = shell::IMainWindow::Instancia())
        principal->FecharJanela(chave);
    criarArvore();
}

void frmMenu::mnuTelaCheia_Click()
{
    modSistema::AlternarTelaCheia();
}

// This and the next handlers only open a form through its static Mostrar(). They need no selected
// node, and an error raised while opening is shown by Protegido.
void frmMenu::mnuFontesDados_Click()
{
    frmFonteDados::Mostrar();
}

void frmMenu::mnuVariaveis_Click()
{
    frmVariaveis::Mostrar();
}

void frmMenu::mnuMarcadores_Click()
{
    frmMarcador::Mostrar();
}

void frmMenu::mnuLinhaMeta_Click()
{
    frmMetas::Mostrar();
}

void frmMenu::mnuModoDesenvolvedor_Click()
{
    frmModoDesenvolvedor::Mostrar();
}
