/*
 * Edits batch processings, each a description and an ordered list of packages, and runs the one on
 * show at a chosen minute. Picking a combo entry loads both lists from the database; drops,
 * deletions and reorders there are written at once, but inside a transaction that is kept open
 * from load to close. Save and Delete commit it and begin the next, and closing rolls back the
 * rest. Packages of an unsaved processing wait under id 1 until Save gives them the new key. Start
 * only arms a timer; the matching tick runs the list, and the window refuses to close until the
 * timer and the run have ended.
 */
#include "refresh/frmProcessamento.h"

#include "core/ValorCampo.h"
#include "datasources/RotuloLigacao.h"
#include "platform/RuntimeError.h"
#include "platform/Services.h"
#include "platform/TwipsPerPixel.h"
#include "platform/ado/ErrorNumbers.h"
#include "refresh/modBancoSistema.h"
#include "ui/modSistema.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

#include <algorithm>

using platform::Services;
using platform::TwipsPerPixel;
using platform::Variant;

namespace {

const QString kID_Processamento = QStringLiteral("ID_Processamento");
const QString kID_Processamento_Detalhe = QStringLiteral("ID_Processamento_Detalhe");
const QString kDescricao = QStringLiteral("Descricao");
const QString kOrdem = QStringLiteral("Ordem");
// Used for the date box and for the timer's comparison alike, so times are equal when they share a
// minute: 14:30:05 and 14:30:59 give the same text.
const QString kFormatoMinuto = QStringLiteral("dd/MM/yyyy HH:mm");
// The combo entry of a processing not yet saved, whose packages are kept under this id.
constexpr qint32 kNovo = 1;

// The zero date of OLE Automation, used here to mean that no time is scheduled.
QDateTime dataZero()
{
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

// Auto-default is turned off because a QDialog would otherwise let Enter in the description field
// press one of these buttons.
QPushButton* botao(QWidget* dono, const QString& nome, const QRect& lugar)
{
    auto* b = shell::FramedDialog::control<QPushButton>(dono, nome, lugar);
    b->setAutoDefault(false);
    return b;
}

// Separates changes that break a database constraint from every other failure; Save and Delete
// choose their message box by it.
bool recusaDoBanco(const platform::RuntimeError& erro)
{
    return erro.number() == platform::ado::ErrorNumbers::Integrity
           || erro.number() == platform::ado::ErrorNumbers::IntegrityViolation;
}

} // namespace

// Builds the controls from twip coordinates, then connects the signals, and only then loads the
// data, because the first selection in the combo reaches cboProcessamento_Click through its
// signal.
frmProcessamento::frmProcessamento(QWidget* dono)
    : shell::FramedDialog(dono, {.name = QStringLiteral("frmProcessamento"),
                                 .width = 10350,
                                 .height = 8760,
                                 .titleText = Texto::ProcessamentoLote,
                                 .font = fontOf(QStringLiteral("Segoe UI"), 9.75),
                                 .titleFont = fontOf(QStringLiteral("Segoe UI"), 15.75),
                                 .errorText = Texto::ErroDesconhecido})
{
    cmdFechar()->setGeometry(twips(8760, 7920, 1335, 615));

    m_lblProcessamento = control<QLabel>(this, QStringLiteral("lblProcessamento"), twips(240, 1200, 1380, 255));
    m_cboProcessamento = control<QComboBox>(this, QStringLiteral("cboProcessamento"), twips(240, 1560, 4815, 375));
    m_cmdExcluir = botao(this, QStringLiteral("cmdExcluir"), twips(5160, 1560, 855, 360));
    m_lblDescricao = control<QLabel>(this, QStringLiteral("lblDescricao"), twips(240, 2160, 900, 255));
    m_txtDescricao = control<QLineEdit>(this, QStringLiteral("txtDescricao"), twips(240, 2520, 9855, 360));

    m_lblPacotes = control<QLabel>(this, QStringLiteral("lblPacotes"), twips(240, 3120, 1755, 255));
    m_lstPacotes = control<QListWidget>(this, QStringLiteral("lstPacotes"), twips(240, 3480, 4815, 2355));
    m_lstPacotes->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_lstPacotes->setDragEnabled(true);
    // Packages can only be dragged out of this list. The copy action leaves its items in place;
    // they go away when the list is read again after the drop.
    m_lstPacotes->setDragDropMode(QAbstractItemView::DragOnly);
    m_lstPacotes->setDefaultDropAction(Qt::CopyAction);
    QPalette amarelo = m_lstPacotes->palette();
    amarelo.setColor(QPalette::Base, QColor(255, 255, 237));
    m_lstPacotes->setPalette(amarelo);

    m_lblPacotesSelecionados =
        control<QLabel>(this, QStringLiteral("lblPacotesSelecionados"), twips(5280, 3120, 1920, 255));
    m_lstPacotesSelecionados =
        control<QListWidget>(this, QStringLiteral("lstPacotesSelecionados"), twips(5280, 3480, 4815, 2355));
    m_lstPacotesSelecionados->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_lstPacotesSelecionados->viewport()->setAcceptDrops(true);
    // Both filters are needed: key presses arrive at the list itself, while mouse and drag events
    // arrive at its viewport.
    m_lstPacotesSelecionados->installEventFilter(this);
    m_lstPacotesSelecionados->viewport()->installEventFilter(this);

    m_grpAgendamento = control<QGroupBox>(this, QStringLiteral("grpAgendamento"), twips(240, 6000, 9855, 1455));
    m_lblData = control<QLabel>(m_grpAgendamento, QStringLiteral("lblData"), twips(360, 600, 960, 255));
    m_txtData = control<QDateTimeEdit>(m_grpAgendamento, QStringLiteral("txtData"), twips(1440, 600, 2055, 375));
    m_txtData->setDisplayFormat(kFormatoMinuto);
    m_cmdIniciar = botao(m_grpAgendamento, QStringLiteral("cmdIniciar"), twips(3720, 360, 1095, 375));
    m_cmdParar = botao(m_grpAgendamento, QStringLiteral("cmdParar"), twips(3720, 840, 1095, 375));
    m_cmdParar->setEnabled(false);
    m_lblAndamento = control<QLabel>(m_grpAgendamento, QStringLiteral("lblAndamento"), twips(5040, 360, 4335, 855));
    // Progress text is shown literally, so a description that contains markup is not rendered as
    // rich text.
    m_lblAndamento->setTextFormat(Qt::PlainText);
    m_lblAndamento->setWordWrap(true);
    m_lblAndamento->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_picExclamacao1 = control<QLabel>(m_grpAgendamento, QStringLiteral("picExclamacao1"), twips(9480, 1080, 240, 240));
    const QSize sinal = twips(0, 0, 240, 240).size();
    m_picExclamacao1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(sinal));
    m_picExclamacao1->setScaledContents(true);

    m_lblAbrir = new RotuloLigacao(QStringLiteral("lblAbrir"), this);
    m_lblAbrir->setGeometry(twips(240, 8040, 2280, 255));
    m_cmdSalvar = botao(this, QStringLiteral("cmdSalvar"), twips(7320, 7920, 1335, 615));

    m_tmrProcessamento = new QTimer(this);
    m_tmrProcessamento->setObjectName(QStringLiteral("tmrProcessamento"));
    // One tick a second gives many ticks within the scheduled minute; m_emExecucao keeps the later
    // ones from starting another run.
    m_tmrProcessamento->setInterval(1000);

    connect(m_cboProcessamento, &QComboBox::currentIndexChanged, this,
            protegido([this](int) { cboProcessamento_Click(); }), Qt::DirectConnection);
    connect(m_cmdSalvar, &QPushButton::clicked, this, protegido([this](bool) { cmdSalvar_Click(); }),
            Qt::DirectConnection);
    connect(m_cmdExcluir, &QPushButton::clicked, this, protegido([this](bool) { cmdExcluir_Click(); }),
            Qt::DirectConnection);
    connect(m_cmdIniciar, &QPushButton::clicked, this, protegido([this](bool) { cmdIniciar_Click(); }),
            Qt::DirectConnection);
    connect(m_cmdParar, &QPushButton::clicked, this, protegido([this](bool) { cmdParar_Click(); }),
            Qt::DirectConnection);
    connect(m_tmrProcessamento, &QTimer::timeout, this, protegido([this] { tmrProcessamento_Timer(); }),
            Qt::DirectConnection);
    connect(m_lblAbrir, &RotuloLigacao::clicado, this, protegido([this] { lblAbrir_Click(); }), Qt::DirectConnection);

    // Load.
    try {
        m_conexao = modBancoSistema::AbrirBancoSistema();
        // Begun before anything is read or changed, so that every later edit can be rolled back.
        m_conexao->beginTransaction();
        CarregarProcessamentos();
        // The combo was left at -1, so this is a real change of index and fires the signal that
        // loads the lists for the new entry.
        m_cboProcessamento->setCurrentIndex(0);
    } catch (const platform::RuntimeError& e) {
        if (m_conexao && m_conexao->isOpen())
            m_conexao->close();
        // A null connection marks the window as not loaded; the timer handler and the closing code
        // test for it.
        m_conexao.reset();
        MostrarErro(e);
        // Nothing to edit or run: the window only shows that and closes.
        for (QWidget* w : std::initializer_list<QWidget*>{m_cboProcessamento, m_cmdExcluir, m_txtDescricao, m_lstPacotes,
                                                          m_lstPacotesSelecionados, m_txtData, m_cmdIniciar, m_cmdSalvar})
            w->setEnabled(false);
    }
    // Proposes one hour from now: opened at 14:10, the box shows 15:10.
    m_txtData->setDateTime(Services::instance().now().addSecs(3600));
    AplicarIdioma();
    m_picExclamacao1->setVisible(modSistema::SenhaDesenvolvedor.isEmpty());
}

frmProcessamento::~frmProcessamento()
{
    // Covers a window destroyed without passing through done(); after done() the call returns at
    // once.
    Descarregar();
}

void frmProcessamento::Mostrar()
{
    showModal<frmProcessamento>();
}

// Sets all captions first and measures afterwards, since the size hints depend on the text. Labels
// and buttons only ever grow here: each new width is the larger of the present one and the hint,
// so a later change to shorter captions leaves them wide.
void frmProcessamento::AplicarIdioma()
{
    FramedDialog::AplicarIdioma();
    m_lblProcessamento->setText(modSistema::ObterTexto(Texto::RotuloProcessamento));
    m_cmdExcluir->setText(modSistema::ObterTexto(Texto::Excluir));
    m_lblDescricao->setText(modSistema::ObterTexto(Texto::RotuloDescricao));
    m_lblData->setText(modSistema::ObterTexto(Texto::RotuloDataHora));
    m_lblPacotes->setText(modSistema::ObterTexto(Texto::RotuloPacotesDisponiveis));
    m_lblPacotesSelecionados->setText(modSistema::ObterTexto(Texto::RotuloPacotesSelecionados));
    m_grpAgendamento->setTitle(modSistema::ObterTexto(Texto::Agendamento));
    m_cmdIniciar->setText(modSistema::ObterTexto(Texto::Iniciar));
    m_cmdParar->setText(modSistema::ObterTexto(Texto::Parar));
    m_picExclamacao1->setToolTip(modSistema::ObterTexto(Texto::TextoConexaoDesprotegido));
    m_lblAbrir->setText(modSistema::ObterTexto(Texto::AbrirArquivoRegistros));
    m_cmdSalvar->setText(modSistema::ObterTexto(Texto::Salvar));
    // The captions keep their places but grow to their text where the font runs wider.
    for (QLabel* l : {m_lblProcessamento, m_lblDescricao, m_lblPacotes, m_lblPacotesSelecionados,
                      static_cast<QLabel*>(m_lblAbrir)})
        l->resize(qMax(l->width(), l->sizeHint().width()), l->height());
    AjustarLinha({m_cboProcessamento, m_cmdExcluir});
    // The date box gives up what its caption needs.
    AjustarLinha({m_lblData, m_txtData});
    // Start and Stop share one width that fits both captions; the progress text begins after them
    // and still ends before the warning sign.
    const int largura = std::max({m_cmdIniciar->width(), m_cmdIniciar->sizeHint().width(), m_cmdParar->sizeHint().width()});
    m_cmdIniciar->resize(largura, m_cmdIniciar->height());
    m_cmdParar->resize(largura, m_cmdParar->height());
    // The right edge is taken before the label moves, so that only its left side gives way to the
    // buttons.
    const int direita = m_lblAndamento->geometry().right();
    const int esquerda = std::max(m_lblAndamento->x(), m_cmdIniciar->geometry().right() + twips(0, 0, 225, 0).width());
    // QRect::right() is x + width - 1, hence the + 1. A label at x 100 with width 50 has its right
    // edge at 149; moved to x 110 it gets 149 - 110 + 1 = 40 and still ends at 149.
    m_lblAndamento->setGeometry(esquerda, m_lblAndamento->y(), direita - esquerda + 1, m_lblAndamento->height());
}

// Rereads the processings and refills the combo, leaving nothing selected. The caller must set an
// index afterwards: that change is what loads the description and lists and places the recordset
// on a row.
void frmProcessamento::CarregarProcessamentos()
{
    if (m_rsProcessamentos && m_rsProcessamentos->isOpen())
        m_rsProcessamentos->Close();
    // Row 1 is left out because its id only holds the packages of a processing not yet saved.
    m_rsProcessamentos = m_conexao->openUpdatable(
        QStringLiteral("SELECT * FROM Processamento WHERE ID_Processamento <> 1 ORDER BY Descricao"));
    // Filling an empty combo selects its first item, which would run cboProcessamento_Click
    // halfway through the refill. The blocker lasts to the end of the method and so covers the
    // reset to -1 as well.
    const QSignalBlocker bloqueio(m_cboProcessamento);
    m_cboProcessamento->clear();
    m_cboProcessamento->addItem(QLatin1Char('<') + modSistema::ObterTexto(Texto::Adicionar) + QLatin1Char('>'), kNovo);
    if (m_rsProcessamentos->RecordCount() > 0)
        for (m_rsProcessamentos->MoveFirst(); !m_rsProcessamentos->isEOF(); m_rsProcessamentos->MoveNext())
            m_cboProcessamento->addItem(modSistema::ValorCampo(m_rsProcessamentos->field(kDescricao)).toString(),
                                        m_rsProcessamentos->value(kID_Processamento).toInt());
    m_cboProcessamento->setCurrentIndex(-1);
}

// Lists the packages the given processing does not hold yet, so one already chosen is not offered
// for a second drop.
void frmProcessamento::CarregarPacotesDisponiveis(qint32 idProcessamento)
{
    m_rsDisponiveis = m_conexao->execute(
        QStringLiteral("SELECT * FROM Pacotes p WHERE p.ID_Pacote NOT IN (SELECT pd.ID_Pacote FROM Processamento_Detalhe pd "
                       "WHERE pd.ID_Processamento = ?) ORDER BY p.Descricao"),
        {Variant(idProcessamento)});
    m_lstPacotes->clear();
    for (; !m_rsDisponiveis->isEOF(); m_rsDisponiveis->MoveNext()) {
        auto* item = new QListWidgetItem(modSistema::ValorCampo(m_rsDisponiveis->field(kDescricao)).toString());
        // The key stored here is the package's own. The other list stores the key of the detail
        // row instead, so the two lists' item data must not be mixed.
        item->setData(Qt::UserRole, m_rsDisponiveis->value(QStringLiteral("ID_Pacote")).toInt());
        m_lstPacotes->addItem(item);
    }
}

// Opens two views of the same table: an updatable one, through which rows are added, renumbered
// and deleted, and a joined one that only fills the list. Reading both again after a change keeps
// the list and the rows LocalizarDetalhe can find in step.
void frmProcessamento::CarregarPacotesSelecionados(qint32 idProcessamento)
{
    if (m_rsDetalhe && m_rsDetalhe->isOpen())
        m_rsDetalhe->Close();
    // Opened over the whole table, not just this processing; rows are picked out by their key.
    m_rsDetalhe = m_conexao->openUpdatable(QStringLiteral("SELECT * FROM Processamento_Detalhe"));
    // Packages of one drop share their Ordem; their keys keep them in drop order.
    m_rsSelecionados = m_conexao->execute(
        QStringLiteral("SELECT pd.ID_Processamento_Detalhe AS ID_Processamento_Detalhe, p.Descricao AS Descricao "
                       "FROM Pacotes p INNER JOIN Processamento_Detalhe pd ON p.ID_Pacote = pd.ID_Pacote "
                       "WHERE pd.ID_Processamento = ? ORDER BY pd.Ordem, pd.ID_Processamento_Detalhe"),
        {Variant(idProcessamento)});
    m_lstPacotesSelecionados->clear();
    for (; !m_rsSelecionados->isEOF(); m_rsSelecionados->MoveNext()) {
        auto* item = new QListWidgetItem(modSistema::ValorCampo(m_rsSelecionados->field(kDescricao)).toString());
        // The detail row's key travels with the item, and LocalizarDetalhe uses it to find the row
        // to renumber or delete.
        item->setData(Qt::UserRole, m_rsSelecionados->value(kID_Processamento_Detalhe).toInt());
        m_lstPacotesSelecionados->addItem(item);
    }
}

// Keeps the recordset in a member as well as returning it, so that Descarregar can close it if it
// is still open.
platform::ado::RecordsetPtr frmProcessamento::AbrirArquivosPacote(qint32 idProcessamentoDetalhe)
{
    m_rsArquivos = Processamento::AbrirArquivosPacote(*m_conexao, idProcessamentoDetalhe);
    return m_rsArquivos;
}

// Hands the packages held under id 1 to the processing just added. The statement bypasses
// m_rsDetalhe, which is therefore closed first; it stays closed until CarregarPacotesSelecionados
// opens it again, and LocalizarDetalhe must not be called in between.
void frmProcessamento::AlterarTemporarios(qint32 idProcessamento)
{
    if (m_rsDetalhe && m_rsDetalhe->isOpen())
        m_rsDetalhe->Close();
    m_conexao->execute(QStringLiteral("UPDATE Processamento_Detalhe SET ID_Processamento = ? WHERE ID_Processamento = 1"),
                       {Variant(idProcessamento)});
}

// A description of blanks alone counts as empty. The trimming is for this test only: Save stores
// the text as typed.
bool frmProcessamento::Validar() const
{
    return !m_txtDescricao->text().trimmed().isEmpty();
}

// With no entry selected the combo has no data, and the answer is the new entry's id, so callers
// always get an id they can store packages under.
qint32 frmProcessamento::ProcessamentoMostrado() const
{
    const QVariant dado = m_cboProcessamento->currentData();
    return dado.isValid() ? dado.toInt() : kNovo;
}

// Scans from the first row on every call and, when it succeeds, leaves m_rsDetalhe on the row
// found, ready for the caller to change or delete. After false there is no row to work on.
bool frmProcessamento::LocalizarDetalhe(qint32 idProcessamentoDetalhe)
{
    if (m_rsDetalhe->RecordCount() <= 0)
        return false;
    for (m_rsDetalhe->MoveFirst(); !m_rsDetalhe->isEOF(); m_rsDetalhe->MoveNext())
        if (m_rsDetalhe->value(kID_Processamento_Detalhe).toInt() == idProcessamentoDetalhe)
            return true;
    return false;
}

// Numbers the detail rows 1, 2, 3 from their places in the list, which removes both gaps and
// shared numbers: rows ordered 1, 1, 4 become 1, 2, 3. A key that is not found is skipped, though
// its place still uses up a number. The result is final only when the transaction is committed.
void frmProcessamento::GravarOrdem()
{
    for (int i = 0; i < m_lstPacotesSelecionados->count(); ++i) {
        if (!LocalizarDetalhe(m_lstPacotesSelecionados->item(i)->data(Qt::UserRole).toInt()))
            continue;
        m_rsDetalhe->setValue(kOrdem, Variant(i + 1));
        m_rsDetalhe->Update();
    }
}

// Takes viewport coordinates in twips and turns them back into pixels for indexAt. At 96 dpi a
// pixel is 15 twips, so y = 600 is pixel 40. The result is -1 where no item lies under the point.
qint32 frmProcessamento::ItemSobCursor(const QListWidget* lista, qint32 x, qint32 y) const
{
    const QPoint ponto(x / TwipsPerPixel::x(), y / TwipsPerPixel::y());
    return lista->indexAt(ponto).row();
}

// Brings the window in line with the combo entry. It does not touch the transaction: package
// changes made to the entry shown before stay pending and go with the next commit or rollback.
void frmProcessamento::cboProcessamento_Click()
{
    if (m_cboProcessamento->currentIndex() < 0)
        return;
    const qint32 id = ProcessamentoMostrado();
    if (id == kNovo) {
        // The new entry has no row in m_rsProcessamentos for Delete to act on.
        m_cmdExcluir->setEnabled(false);
        m_txtDescricao->clear();
        // Packages dropped for a new processing that was never saved belong to nobody; the next
        // Save would otherwise hand them to another new processing unseen.
        m_conexao->execute(QStringLiteral("DELETE FROM Processamento_Detalhe WHERE ID_Processamento = 1"));
        CarregarPacotesDisponiveis(0);
        // The selected list starts out empty. Packages dropped from here on are stored, and then
        // read back, under kNovo.
        CarregarPacotesSelecionados(0);
        return;
    }
    m_cmdExcluir->setEnabled(true);
    // The row found stays current: Save and Delete work on it.
    if (m_rsProcessamentos->RecordCount() > 0)
        m_rsProcessamentos->MoveFirst();
    while (!m_rsProcessamentos->isEOF() && m_rsProcessamentos->value(kID_Processamento).toInt() != id)
        m_rsProcessamentos->MoveNext();
    // Raised before the description and lists are filled, because Save and Delete would have no
    // current row to work on.
    if (m_rsProcessamentos->isEOF())
        throw platform::RuntimeError(platform::ado::ErrorNumbers::NoCurrentRecord,
                                     QStringLiteral("The processing is no longer in the list."), objectName());
    m_txtDescricao->setText(modSistema::ValorCampo(m_rsProcessamentos->field(kDescricao)).toString());
    CarregarPacotesDisponiveis(id);
    CarregarPacotesSelecionados(id);
}

// Adds a detail row for each package selected in the left list, then reads both lists again so
// that those packages move across. With three packages chosen, a drop of two gives both of them
// Ordem 4.
void frmProcessamento::lstPacotesSelecionados_DragDrop(const QObject* origem)
{
    if (!origem || origem->objectName() != QLatin1String("lstPacotes"))
        return;
    const QListWidgetItem* atual = m_lstPacotes->currentItem();
    if (!atual || atual->text().isEmpty())
        return;
    const qint32 id = ProcessamentoMostrado();
    // Every package of one drop takes the same number: the list is not refilled in between.
    const int ordem = m_lstPacotesSelecionados->count() + 1;
    // Walks the list from top to bottom, so the rows are added in the order shown there, not in
    // the order in which they were clicked.
    for (int i = 0; i < m_lstPacotes->count(); ++i) {
        const QListWidgetItem* item = m_lstPacotes->item(i);
        if (!item->isSelected())
            continue;
        m_rsDetalhe->AddNew();
        m_rsDetalhe->setValue(kID_Processamento, Variant(id));
        m_rsDetalhe->setValue(QStringLiteral("ID_Pacote"), Variant(item->data(Qt::UserRole).toInt()));
        m_rsDetalhe->setValue(kOrdem, Variant(ordem));
        m_rsDetalhe->Update();
    }
    CarregarPacotesDisponiveis(id);
    CarregarPacotesSelecionados(id);
}

// Returns true when the key was a delete key, even if there was nothing to remove, so that the
// list does not process it as well.
bool frmProcessamento::lstPacotesSelecionados_KeyDown(int tecla, Qt::KeyboardModifiers modificadores)
{
    // With Num Lock on, the keypad's Del key arrives as a period, or as a comma in layouts with a
    // decimal comma.
    const bool remover = tecla == Qt::Key_Delete
                         || ((modificadores & Qt::KeypadModifier) && (tecla == Qt::Key_Period || tecla == Qt::Key_Comma));
    if (!remover)
        return false;
    if (m_lstPacotesSelecionados->count() == 0 || !m_lstPacotesSelecionados->currentItem())
        return true;
    // The widget is left alone until all rows are deleted, so the indexes stay valid, and each
    // lookup starts again from the first row, so it does not depend on where the last deletion
    // left the recordset.
    for (int i = 0; i < m_lstPacotesSelecionados->count(); ++i) {
        const QListWidgetItem* item = m_lstPacotesSelecionados->item(i);
        if (!item->isSelected() || !LocalizarDetalhe(item->data(Qt::UserRole).toInt()))
            continue;
        m_rsDetalhe->Delete();
    }
    // The others keep their numbers, gaps included, until the next reorder.
    const qint32 id = ProcessamentoMostrado();
    // The removed packages become available again, so the left list has to be read anew too.
    CarregarPacotesDisponiveis(id);
    CarregarPacotesSelecionados(id);
    return true;
}

// Remembers the pressed entry's text, key and place for a possible drag. A press on the empty area
// below the items starts none.
void frmProcessamento::lstPacotesSelecionados_MouseDown(qint32 x, qint32 y)
{
    const int indice = ItemSobCursor(m_lstPacotesSelecionados, x, y);
    if (indice < 0)
        return;
    const QListWidgetItem* item = m_lstPacotesSelecionados->item(indice);
    m_arrastando = true;
    m_textoArrastado = item->text();
    m_dadoArrastado = item->data(Qt::UserRole).toString();
    m_indiceArrastado = indice;
}

// Reorders while the button is held by exchanging the contents of two items, not the items
// themselves. Dragging A down through A, B, C gives B, A, C and then B, C, A. The exchange is with
// whichever row is under the cursor, so a jump straight from A to C gives C, B, A. Nothing is
// written to the database until the button is released.
void frmProcessamento::lstPacotesSelecionados_MouseMove(qint32 x, qint32 y)
{
    if (!m_arrastando)
        return;
    const int indice = ItemSobCursor(m_lstPacotesSelecionados, x, y);
    if (indice < 0 || indice == m_indiceArrastado)
        return;
    // The dragged entry moves one place; the one it passes takes its old place.
    QListWidgetItem* sob = m_lstPacotesSelecionados->item(indice);
    QListWidgetItem* anterior = m_lstPacotesSelecionados->item(m_indiceArrastado);
    anterior->setText(sob->text());
    // Text and key must move together: GravarOrdem numbers the rows by the key found at each
    // place.
    anterior->setData(Qt::UserRole, sob->data(Qt::UserRole));
    sob->setText(m_textoArrastado);
    sob->setData(Qt::UserRole, m_dadoArrastado.toInt());
    m_indiceArrastado = indice;
    // Keeps the selection on the dragged entry in its new place.
    m_lstPacotesSelecionados->setCurrentRow(indice, QItemSelectionModel::ClearAndSelect);
}

// Runs on every release over the list, so a plain click renumbers the rows too. The drag flag is
// cleared first and is therefore off even if the writing fails.
void frmProcessamento::lstPacotesSelecionados_MouseUp()
{
    m_arrastando = false;
    GravarOrdem();
}

// Shows the two likely reasons first and the database's own description last.
void frmProcessamento::MostrarRecusa(const platform::RuntimeError& erro)
{
    Services::instance().messageBox(modSistema::ObterTexto(Texto::RegistroPodeJaExistir) + QStringLiteral("\r\r") + modSistema::ObterTexto(Texto::ExcluaRegistrosDependentes)
                                        + QStringLiteral("\r\r\r") + modSistema::ObterTexto(Texto::RotuloDescricaoErro) + QStringLiteral("\r\r")
                                        + erro.description(),
                                    platform::vbOKOnly | platform::vbCritical, modSistema::ObterTexto(Texto::Erro));
}

// Writes the description, commits and reopens the transaction, then reloads the combo. The commit
// takes in everything pending since the last one, including package changes made to other
// processings that were shown in the meantime.
void frmProcessamento::cmdSalvar_Click()
{
    if (!Validar()) {
        Services::instance().messageBox(modSistema::ObterTexto(Texto::InformeDescricaoProcessamento), platform::vbOKOnly | platform::vbExclamation,
                                        modSistema::ObterTexto(Texto::Atencao));
        m_txtDescricao->setFocus();
        return;
    }
    // Stays at kNovo until the commit and the new transaction have both succeeded, so after the
    // try block it also tells whether the save failed.
    qint32 salvo = kNovo;
    try {
        if (ProcessamentoMostrado() == kNovo) {
            m_rsProcessamentos->AddNew();
            m_rsProcessamentos->setValue(kDescricao, Variant(m_txtDescricao->text()));
            m_rsProcessamentos->Update();
            // The key is read from the row just added, so this has to follow Update. It precedes
            // the commit so that the processing and its packages are stored together.
            AlterarTemporarios(m_rsProcessamentos->value(kID_Processamento).toInt());
        } else {
            // Works on the row where cboProcessamento_Click left the recordset.
            m_rsProcessamentos->setValue(kDescricao, Variant(m_txtDescricao->text()));
            m_rsProcessamentos->Update();
        }
        const qint32 id = m_rsProcessamentos->value(kID_Processamento).toInt();
        m_conexao->commitTransaction();
        m_conexao->beginTransaction();
        salvo = id;
    } catch (const platform::RuntimeError& e) {
        // A change the database refuses gets the refusal box (Texto::RegistroPodeJaExistir,
        // Texto::ExcluaRegistrosDependentes, Texto::RotuloDescricaoErro); any other
        // failure is shown as it is rather than passed over as if the processing were saved.
        if (recusaDoBanco(e))
            MostrarRecusa(e);
        else
            MostrarErro(e);
        // Drops the record being added or edited before the recordset is closed and reopened
        // below.
        m_rsProcessamentos->CancelUpdate();
        // A failure before the commit leaves the transaction open; one after it may not. The rest
        // of the window relies on there being one.
        if (!m_conexao->inTransaction())
            m_conexao->beginTransaction();
    }
    // The saved processing stays on show with its packages; a failed save goes back to the new entry.
    CarregarProcessamentos();
    const int indice = salvo == kNovo ? -1 : m_cboProcessamento->findData(salvo);
    // A result of -1 becomes 0, the new entry, whose handler clears the description and deletes
    // the packages held under id 1.
    m_cboProcessamento->setCurrentIndex(std::max(indice, 0));
}

// Deletes the row cboProcessamento_Click made current; the button is disabled for the new entry,
// which has none. No is the default answer, so Enter alone deletes nothing. As with Save, the
// commit also makes other pending changes final.
void frmProcessamento::cmdExcluir_Click()
{
    if (Services::instance().messageBox(modSistema::ObterTexto(Texto::ConfirmaExcluirProcessamento),
                                        platform::vbYesNo | platform::vbQuestion | platform::vbDefaultButton2,
                                        modSistema::ObterTexto(Texto::ConfirmacaoExclusao))
        != platform::vbYes)
        return;
    try {
        // The processing's packages go with it (the schema's cascade).
        m_rsProcessamentos->Delete();
        m_conexao->commitTransaction();
        m_conexao->beginTransaction();
    } catch (const platform::RuntimeError& e) {
        if (recusaDoBanco(e))
            MostrarRecusa(e);
        else
            MostrarErro(e);
        if (!m_conexao->inTransaction())
            m_conexao->beginTransaction();
    }
    // Done after a failure too, so the combo again shows what the database holds.
    CarregarProcessamentos();
    m_cboProcessamento->setCurrentIndex(0);
}

// Locks the window while a run is scheduled, active or held, and unlocks it afterwards; Stop is
// enabled exactly when the rest is not. The left list stays enabled, but the disabled right list
// takes no drops, so the packages to be run cannot change.
void frmProcessamento::HabilitarEdicao(bool habilitar)
{
    for (QWidget* w : std::initializer_list<QWidget*>{m_cboProcessamento, m_lstPacotesSelecionados, m_txtData, m_cmdIniciar,
                                                      m_cmdSalvar, cmdFechar()})
        w->setEnabled(habilitar);
    m_cmdExcluir->setEnabled(habilitar && ProcessamentoMostrado() != kNovo);
    m_cmdParar->setEnabled(!habilitar);
}

void frmProcessamento::cmdIniciar_Click()
{
    // A run of no package would end at once, reporting nothing done as done.
    if (m_lstPacotesSelecionados->count() == 0) {
        Services::instance().messageBox(modSistema::ObterTexto(Texto::InformePacotesProcessamento),
                                        platform::vbOKOnly | platform::vbExclamation, modSistema::ObterTexto(Texto::Atencao));
        m_lstPacotesSelecionados->setFocus();
        return;
    }
    // Cleared before the timer starts, because the handler ignores its ticks while this flag is
    // set.
    m_emExecucao = false;
    m_horaAgendada = m_txtData->dateTime();
    HabilitarEdicao(false);
    m_tmrProcessamento->start();
    m_lblAndamento->setText(modSistema::ObterTexto(Texto::Aguardando));
}

// During a run this only leaves a request, since the click arrives from inside Processar, when it
// yields to the event loop. When the window is waiting or held no run is active, and it is reset
// here directly.
void frmProcessamento::cmdParar_Click()
{
    if (m_rodando) {
        // The run stops at its next yield and brings the window back itself.
        m_pararPedido = true;
        m_cmdParar->setEnabled(false);
        return;
    }
    Reiniciar();
    m_lblAndamento->clear();
}

// Returns to the idle state from any other. The progress text is left alone, so that Processar can
// show the outcome and cmdParar_Click can clear it.
void frmProcessamento::Reiniciar()
{
    m_tmrProcessamento->stop();
    m_emExecucao = false;
    m_horaAgendada = dataZero();
    HabilitarEdicao(true);
}

// Derives the state from the timer and two flags. m_rodando is tested first because the timer goes
// on ticking during a run. Once the run is over, an active timer with m_emExecucao set means held,
// and without it means still waiting.
frmProcessamento::Estado frmProcessamento::EstadoAtual() const
{
    if (m_rodando)
        return Estado::Executando;
    if (!m_tmrProcessamento->isActive())
        return Estado::Ocioso;
    return m_emExecucao ? Estado::Retido : Estado::Aguardando;
}

void frmProcessamento::tmrProcessamento_Timer()
{
    if (m_emExecucao || !m_conexao)
        return;
    // The test is for equality to the minute: a schedule of 14:30 starts on the first tick between
    // 14:30:00 and 14:30:59.
    if (Services::instance().now().toString(kFormatoMinuto) != m_horaAgendada.toString(kFormatoMinuto))
        return;
    // Set before the run, since Processar lets events through and further ticks in the same minute
    // would otherwise start a second run inside the first. It stays set while a run is held.
    m_emExecucao = true;
    Processar();
}

// Runs the packages in the order shown, saved or not: the keys come from the list, and the files
// are read over the connection that holds the open transaction.
void frmProcessamento::Processar()
{
    QList<Processamento::ItemPacote> pacotes;
    for (int i = 0; i < m_lstPacotesSelecionados->count(); ++i) {
        const QListWidgetItem* item = m_lstPacotesSelecionados->item(i);
        pacotes.append({item->text(), item->data(Qt::UserRole).toInt()});
    }
    // The pointer turns null if the label is destroyed, and progress text that arrives after that
    // is dropped.
    QPointer<QLabel> andamento = m_lblAndamento;
    Processamento::Janela janela;
    janela.abrirArquivosPacote = [this](qint32 id) { return AbrirArquivosPacote(id); };
    janela.mostrarAndamento = [andamento](const QString& texto) {
        if (andamento)
            andamento->setText(texto);
    };
    // Lets the window handle events between steps of the run; without it a click on Stop would not
    // be noticed until the end.
    janela.ceder = [] { QCoreApplication::processEvents(); };
    janela.pararPedido = [this] { return m_pararPedido; };

    // Set before the call, because cmdParar_Click and reject, reached through the yields, depend
    // on it.
    m_rodando = true;
    m_pararPedido = false;
    const Processamento::Resultado resultado = m_processamento.Processar(pacotes, janela);
    m_rodando = false;
    m_pararPedido = false;
    if (resultado.desfecho == Processamento::Desfecho::Retido)
        m_cmdParar->setEnabled(true);
    else
        Reiniciar();
    m_lblAndamento->setText(resultado.andamento);
}

// Does nothing when there is no log file yet.
void frmProcessamento::lblAbrir_Click()
{
    const QString caminho = Processamento::CaminhoLog();
    if (QFileInfo(caminho).isFile())
        Services::instance().openFile(caminho);
}

void frmProcessamento::cmdFechar_Click()
{
    reject();
}

// The Close button and Esc both end here. While the timer is active, that is waiting, running or
// held, the request is ignored and Stop has to come first.
void frmProcessamento::reject()
{
    if (m_tmrProcessamento->isActive() || m_rodando)
        return;
    if (m_conexao && m_conexao->inTransaction())
        m_conexao->rollbackTransaction();
    FramedDialog::reject();
}

// Frees the database before the dialog ends, whatever the result code.
void frmProcessamento::done(int resultado)
{
    Descarregar();
    FramedDialog::done(resultado);
}

// Reached from both done() and the destructor, so the flag lets the work happen only once.
// Recordsets are closed before their connection, and the rollback comes before the close. After a
// failed load the pointers are null and little more than the timer is left to stop.
void frmProcessamento::Descarregar()
{
    if (m_descarregado)
        return;
    m_descarregado = true;
    m_tmrProcessamento->stop();
    for (const platform::ado::RecordsetPtr& rs :
         {platform::ado::RecordsetPtr(m_rsProcessamentos), platform::ado::RecordsetPtr(m_rsDetalhe), m_rsSelecionados,
          m_rsDisponiveis, m_rsArquivos})
        if (rs && rs->isOpen())
            rs->Close();
    if (m_conexao && m_conexao->isOpen()) {
        // What was not saved is dropped.
        if (m_conexao->inTransaction())
            m_conexao->rollbackTransaction();
        m_conexao->close();
    }
    m_emExecucao = false;
}

// Routes the right list's events to the handlers above. A handled event goes no further; the
// others go on to the base class and the list. After Descarregar nothing is routed, since the
// handlers need open recordsets.
bool frmProcessamento::eventFilter(QObject* objeto, QEvent* evento)
{
    if (m_descarregado)
        return FramedDialog::eventFilter(objeto, evento);
    // Event positions are in pixels, while the mouse handlers take twips, which ItemSobCursor
    // converts back.
    auto emTwips = [](const QMouseEvent* e) {
        return QPoint(e->position().toPoint().x() * TwipsPerPixel::x(), e->position().toPoint().y() * TwipsPerPixel::y());
    };
    bool tratado = false;
    protegido([&] {
        if (objeto == m_lstPacotesSelecionados && evento->type() == QEvent::KeyPress) {
            const auto* e = static_cast<QKeyEvent*>(evento);
            tratado = lstPacotesSelecionados_KeyDown(e->key(), e->modifiers());
        } else if (objeto == m_lstPacotesSelecionados->viewport()) {
            switch (evento->type()) {
            case QEvent::DragEnter:
            case QEvent::DragMove: {
                // Drag-enter and drag-move events both derive from QDropEvent, so one cast serves
                // the two cases.
                auto* e = static_cast<QDropEvent*>(evento);
                if (e->source() == m_lstPacotes) {
                    e->setDropAction(Qt::CopyAction);
                    e->accept();
                } else {
                    e->ignore();
                }
                tratado = true;
                break;
            }
            case QEvent::Drop: {
                auto* e = static_cast<QDropEvent*>(evento);
                // Reported as a copy, so the source list does not remove the dragged items itself.
                e->setDropAction(Qt::CopyAction);
                e->accept();
                // Set before the handler is called, so the list's own drop handling is skipped
                // however the handler ends.
                tratado = true;
                lstPacotesSelecionados_DragDrop(e->source());
                break;
            }
            case QEvent::MouseButtonPress: {
                const QPoint p = emTwips(static_cast<QMouseEvent*>(evento));
                // Not marked as handled: the list must still select the pressed entry.
                lstPacotesSelecionados_MouseDown(p.x(), p.y());
                break;
            }
            case QEvent::MouseMove:
                if (m_arrastando) {
                    const QPoint p = emTwips(static_cast<QMouseEvent*>(evento));
                    lstPacotesSelecionados_MouseMove(p.x(), p.y());
                    // The list's own drag selection would fight the reorder.
                    tratado = true;
                }
                break;
            case QEvent::MouseButtonRelease: lstPacotesSelecionados_MouseUp(); break;
            default: break;
            }
        }
    })();
    return tratado || FramedDialog::eventFilter(objeto, evento);
}
