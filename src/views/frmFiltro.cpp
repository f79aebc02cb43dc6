/*
 * Edits which items of one dimension field a pivot view shows. Choosing a dimension loads its
 * items into a checkable list through FormularioAtivo; finding and select-all change only that
 * list, and nothing reaches the view until cmdAplicar_Click writes the checks back. Row i of the
 * list stands for item i of the field in both directions, so the rows must keep their loading
 * order. Each load or apply asks IndiceVisao for the view's element number, which throws when
 * there is no view to address.
 */
#include "views/frmFiltro.h"

#include "core/modSistema.h"
#include "pivot/PivotCube.h"
#include "pivot/UpdateBatch.h"
#include "pivotcontrol/Quadrixtended.h"
#include "pivotgrid/LineDelegate.h"
#include "platform/Services.h"
#include "platform/TwipsPerPixel.h"
#include "platform/VbCompat.h"
#include "platform/VbFormat.h"
#include "platform/WaitCursor.h"
#include "ui/IDashboardHost.h"
#include "ui/IMainWindow.h"
#include "views/CuboVisao.h"
#include "views/DicaLista.h"
#include "views/FilterPropagation.h"

#include <QCoreApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>

using platform::TwipsPerPixel;

frmFiltro::frmFiltro(IDashboardHost* pFormularioAtivo, QWidget* dono)
    : shell::FramedDialog(dono, {QStringLiteral("frmFiltro"), 6150, 8160, Texto::FiltroAvancado, QStringLiteral(":/icons/painel.svg"),
                                 fontOf(QStringLiteral("Tahoma"), 8.25)})
{
    m_lblDimensao = control<QLabel>(this, QStringLiteral("lblDimensao"), twips(720, 1320, 915, 255));
    m_cboDimensao = control<QComboBox>(this, QStringLiteral("cboDimensao"), twips(720, 1680, 4695, 375));
    m_lblItens = control<QLabel>(this, QStringLiteral("lblItens"), twips(720, 2280, 450, 255));
    m_txtItem = control<QLineEdit>(this, QStringLiteral("txtItem"), twips(720, 2640, 3495, 360));
    m_cmdLocalizar = control<QPushButton>(this, QStringLiteral("cmdLocalizar"), twips(4320, 2640, 1095, 360));
    m_chkSelecionarEncontrados =
        control<QCheckBox>(this, QStringLiteral("chkSelecionarEncontrados"), twips(720, 3120, 3615, 255));
    m_lstItens = control<QListWidget>(this, QStringLiteral("lstItens"), twips(720, 3720, 4695, 2655));
    m_chkSelecionar = control<QCheckBox>(this, QStringLiteral("chkSelecionar"), twips(720, 6480, 3255, 255));
    m_cmdAplicar = control<QPushButton>(this, QStringLiteral("cmdAplicar"), twips(3120, 7320, 1335, 615));
    cmdFechar()->setGeometry(twips(4560, 7320, 1335, 615));
    for (QLabel* rotulo : {m_lblDimensao, m_lblItens})
        rotulo->setTextFormat(Qt::PlainText);
    // Both buttons start disabled: Find waits for text in txtItem_Change, Apply for a dimension in
    // cboDimensao_Click.
    m_cmdLocalizar->setEnabled(false);
    m_cmdLocalizar->setAutoDefault(false);
    m_cmdAplicar->setEnabled(false);
    m_cmdAplicar->setAutoDefault(false);
    // Must be set before AplicarIdioma runs, which picks the Find button's caption from this box.
    m_chkSelecionarEncontrados->setChecked(true);
    // The items of a cube: each list row is one line of the same height, and shows one line of its item.
    m_lstItens->setUniformItemSizes(true);
    // A view does not take ownership of its delegate; the list as parent is what deletes it.
    m_lstItens->setItemDelegate(new pivotgrid::LineDelegate(m_lstItens));
    // Without tracking, Qt sends mouse moves only while a button is held, and eventFilter could
    // not follow the row under the mouse. Both calls go to the viewport because that is the widget
    // of an item view that receives the mouse.
    m_lstItens->viewport()->setMouseTracking(true);
    m_lstItens->viewport()->installEventFilter(this);
    // Each call places the second widget right after the first, so the calls form a chain and have
    // to stay in this order.
    setTabOrder(m_cboDimensao, m_txtItem);
    setTabOrder(m_txtItem, m_cmdLocalizar);
    setTabOrder(m_cmdLocalizar, m_chkSelecionarEncontrados);
    setTabOrder(m_chkSelecionarEncontrados, m_lstItens);
    setTabOrder(m_lstItens, m_chkSelecionar);
    setTabOrder(m_chkSelecionar, m_cmdAplicar);
    AplicarIdioma();

    // Load: the dimension fields of the view, none chosen.
    FormularioAtivo = pFormularioAtivo;
    if (FormularioAtivo) {
        // Without a window, or with a Controle that is not a pivot view, the combo box stays empty
        // and Apply can never be enabled.
        if (auto* visao = qobject_cast<pivotcontrol::Quadrixtended*>(FormularioAtivo->Controle())) {
            const pivot::FieldCollection campos = visao->Fields();
            for (int i = 0; i < campos.Count(); ++i) {
                const pivot::Field campo = campos.Item(i);
                if (FilterPropagation::Dimensao(campo.Orientation()))
                    m_cboDimensao->addItem(campo.Caption());
            }
        }
    }
    // A combo box selects its first entry as it is filled; without this a dimension would be
    // displayed while the list below is still empty.
    m_cboDimensao->setCurrentIndex(-1);

    // Enter in the find box finds when Find is offered, and goes no further either way; the box's
    // text is selected when it gets the focus.
    ConfirmarComEnter(m_txtItem, [this] {
        if (m_cmdLocalizar->isEnabled())
            cmdLocalizar_Click();
    });
    // activated comes only from the user, and also when the same entry is chosen again; that
    // reloads the list from the view and drops checks not yet applied.
    connect(m_cboDimensao, &QComboBox::activated, this, protegido([this] { cboDimensao_Click(); }));
    connect(m_txtItem, &QLineEdit::textChanged, this, [this] { txtItem_Change(); });
    connect(m_chkSelecionarEncontrados, &QCheckBox::clicked, this, [this] { chkSelecionarEncontrados_Click(); });
    connect(m_cmdLocalizar, &QPushButton::clicked, this, protegido([this] { cmdLocalizar_Click(); }));
    // Only the user's clicks select or unselect everything; the dialog's own settings of the box do not.
    connect(m_chkSelecionar, &QCheckBox::clicked, this, [this] { chkSelecionar_Click(); });
    connect(m_cmdAplicar, &QPushButton::clicked, this, protegido([this] { cmdAplicar_Click(); }));
}

void frmFiltro::Mostrar(IDashboardHost* pFormularioAtivo)
{
    // A QPointer, since the main window can go away while exec() runs its event loop; the dialog
    // itself is destroyed at the end of the inner block, before the activation.
    QPointer<shell::IMainWindow> principal = shell::IMainWindow::Instancia();
    {
        frmFiltro dialogo(pFormularioAtivo, principal ? static_cast<QWidget*>(principal.data()) : (pFormularioAtivo ? pFormularioAtivo->Janela() : nullptr));
        dialogo.exec();
    }
    if (principal)
        principal->activateWindow();
}

void frmFiltro::AplicarIdioma()
{
    FramedDialog::AplicarIdioma();
    m_lblDimensao->setText(modSistema::ObterTexto(Texto::RotuloDimensao));
    m_lblItens->setText(modSistema::ObterTexto(Texto::RotuloItens));
    // The same choice as in chkSelecionarEncontrados_Click; the two must agree, or a change of
    // language would alter what the button says it does.
    m_cmdLocalizar->setText(modSistema::ObterTexto(m_chkSelecionarEncontrados->isChecked() ? Texto::Selecionar : Texto::Localizar));
    m_chkSelecionarEncontrados->setText(modSistema::ObterTexto(Texto::SelecionarTodosItensEncontrados));
    m_chkSelecionar->setText(modSistema::ObterTexto(Texto::SelecionarTodosItensLista));
    m_cmdAplicar->setText(modSistema::ObterTexto(Texto::Filtrar));
    for (QWidget* sozinho : {static_cast<QWidget*>(m_lblDimensao), static_cast<QWidget*>(m_lblItens),
                             static_cast<QWidget*>(m_chkSelecionarEncontrados), static_cast<QWidget*>(m_chkSelecionar)})
        AjustarLinha({sozinho});
    // The Find button ends at 4320 + 1095 = 5415 twips, where the combo box and the list end too
    // (720 + 4695), hence the right edge as the reference.
    AjustarLinha({m_txtItem, m_cmdLocalizar}, Qt::RightEdge);
    AjustarLinha({m_cmdAplicar, cmdFechar()}, Qt::RightEdge);
}

// Finds the element number of the window's current Controle in its control registry. Throws error
// 91 when the window is gone or the Controle is not registered, so callers that get a number may
// use FormularioAtivo without testing it.
int frmFiltro::IndiceVisao() const
{
    const ControlRegistry::Entry* entrada =
        FormularioAtivo ? FormularioAtivo->Controles().entryOf(FormularioAtivo->Controle()) : nullptr;
    if (!entrada)
        throw platform::RuntimeError(91, QStringLiteral("Object variable or With block variable not set"));
    return entrada->index;
}

// Share of checked rows, from 0 to 1, cut to two decimals by formatting it and reading the text
// back: 1 of 3 gives 0.33. Both conversions need the same locale, or the decimal separator would
// be misread. An empty list gives 0 before the division.
float frmFiltro::ProporcaoMarcados() const
{
    const int total = m_lstItens->count();
    if (total == 0)
        return 0;
    int marcados = 0;
    for (int i = 0; i < total; ++i)
        marcados += m_lstItens->item(i)->checkState() == Qt::Checked;
    const QLocale local = QLocale();
    const QString texto = platform::VbFormat::format(double(marcados) / total, QStringLiteral("#,###.00"), local);
    return platform::VbCompat::CSng(platform::Variant(texto), local);
}

// True for an empty list, as NenhumMarcado is; cmdLocalizar_Click therefore tests the count before
// showing the result in the box.
bool frmFiltro::TodosMarcados() const
{
    for (int i = 0; i < m_lstItens->count(); ++i) {
        if (m_lstItens->item(i)->checkState() != Qt::Checked)
            return false;
    }
    return true;
}

bool frmFiltro::NenhumMarcado() const
{
    for (int i = 0; i < m_lstItens->count(); ++i) {
        if (m_lstItens->item(i)->checkState() == Qt::Checked)
            return false;
    }
    return true;
}

int frmFiltro::ItemSobCursor(QWidget* lista, int x, int y)
{
    return DicaLista::ItemSobCursor(lista, x, y);
}

void frmFiltro::MarcarSelecionarTodos(bool marcado)
{
    // setChecked raises no click, so the box's action does not run.
    m_chkSelecionar->setChecked(marcado);
}

void frmFiltro::cboDimensao_Click()
{
    const QString dimensao = m_cboDimensao->currentText();
    // With no dimension chosen the list and the Apply button stay as they are.
    if (dimensao.isEmpty())
        return;
    m_cmdAplicar->setEnabled(true);
    m_lstItens->clear();
    platform::WaitCursor ampulheta;
    const int visao = IndiceVisao();
    // Items are appended in index order, which gives each row the number that cmdAplicar_Click
    // later passes to PassarCheck. Sorting the list or leaving out an item would write checks to
    // the wrong items.
    const int n = FormularioAtivo->PegarNumeroItens(visao, dimensao);
    for (int i = 0; i < n; ++i) {
        auto* entrada = new QListWidgetItem(FormularioAtivo->PegarCaptionItem(visao, dimensao, i), m_lstItens);
        entrada->setFlags(entrada->flags() | Qt::ItemIsUserCheckable);
        // A list item gets a check box only once a check state is set, so unchecked items need the
        // explicit value too.
        entrada->setCheckState(FormularioAtivo->PegarCheckItem(visao, dimensao, i) ? Qt::Checked : Qt::Unchecked);
    }
    MarcarSelecionarTodos(TodosMarcados());
    ampulheta.restore();
    m_txtItem->setFocus();
}

void frmFiltro::txtItem_Change()
{
    // Blanks alone do not enable Find; they would match nearly any caption that has a space in it.
    m_cmdLocalizar->setEnabled(!m_txtItem->text().trimmed().isEmpty());
}

void frmFiltro::chkSelecionarEncontrados_Click()
{
    m_cmdLocalizar->setText(modSistema::ObterTexto(m_chkSelecionarEncontrados->isChecked() ? Texto::Selecionar : Texto::Localizar));
}

void frmFiltro::cmdLocalizar_Click()
{
    // Searched as typed, blanks at the ends included: "sul " does not find "Sul", while "sul"
    // does.
    const QString procura = m_txtItem->text();
    const auto encontra = [&procura](const QListWidgetItem* item) {
        return item->text().contains(procura, Qt::CaseInsensitive);
    };
    int primeiro = -1;
    if (m_chkSelecionarEncontrados->isChecked()) {
        // On a list with everything checked the find narrows the checks to what it finds; on one
        // with some unchecked it adds what it finds.
        const bool todos = TodosMarcados();
        for (int i = 0; i < m_lstItens->count(); ++i) {
            QListWidgetItem* item = m_lstItens->item(i);
            if (encontra(item)) {
                item->setCheckState(Qt::Checked);
                if (primeiro < 0)
                    primeiro = i;
            } else if (todos) {
                item->setCheckState(Qt::Unchecked);
            }
        }
        if (m_lstItens->count() > 0) {
            // Moves to the first hit, or to the top row when there was none.
            m_lstItens->setCurrentRow(primeiro < 0 ? 0 : primeiro);
            m_lstItens->setFocus();
        }
    } else {
        // Clearing first leaves no row highlighted after a find without a hit. The search starts
        // at the top each time, so repeating it stops at the same row; checks are not touched in
        // this mode.
        m_lstItens->clearSelection();
        for (int i = 0; i < m_lstItens->count(); ++i) {
            if (encontra(m_lstItens->item(i))) {
                primeiro = i;
                m_lstItens->setCurrentRow(i);
                m_lstItens->setFocus();
                break;
            }
        }
    }
    // Serves both modes: primeiro is still -1 when no row matched, which includes an empty list.
    if (primeiro < 0)
        platform::Services::instance().messageBox(modSistema::ObterTexto(Texto::NenhumItemLocalizado), platform::vbExclamation | platform::vbOKOnly,
                                                  modSistema::ObterTexto(Texto::Atencao));
    // An empty list has nothing to show in the box.
    if (m_lstItens->count() > 0)
        MarcarSelecionarTodos(TodosMarcados());
}

void frmFiltro::chkSelecionar_Click()
{
    // clicked arrives after the box has changed, so this is the new state, and every row takes it.
    const Qt::CheckState estado = m_chkSelecionar->isChecked() ? Qt::Checked : Qt::Unchecked;
    for (int i = 0; i < m_lstItens->count(); ++i)
        m_lstItens->item(i)->setCheckState(estado);
}

void frmFiltro::cmdAplicar_Click()
{
    if (m_lstItens->count() == 0)
        return;
    const HostPointer painel = FormularioAtivo;
    // Throws when the window is missing, so it has to come before painel is used below.
    const int indice = IndiceVisao();
    const QString dimensao = m_cboDimensao->currentText();
    // One batch: the view recomputes, stores and passes its filter on once, as after the last write.
    {
        // The batch lasts until the end of this block, so it is closed before the events below are
        // processed. Every row is written, changed or not.
        const pivot::UpdateBatch lote(CuboVisao::Cubo(painel->cubCubo(indice)));
        for (int i = 0; i < m_lstItens->count(); ++i)
            painel->PassarCheck(indice, dimensao, i, m_lstItens->item(i)->checkState() == Qt::Checked);
    }
    // processEvents can run handlers that close or destroy this dialog; the pointer is tested
    // before any member is used again.
    const QPointer<frmFiltro> vivo(this);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    if (!vivo)
        return;
    // With no item checked the success message is left out; a filter that leaves nothing gets the
    // window's own message through ViewController::Error.
    if (!NenhumMarcado())
        platform::Services::instance().messageBox(modSistema::ObterTexto(Texto::FiltroAplicadoSucesso), platform::vbInformation | platform::vbOKOnly,
                                                  modSistema::ObterTexto(Texto::Informacao));
}

// Checks not yet applied are dropped, since only cmdAplicar_Click writes to the view.
void frmFiltro::cmdFechar_Click()
{
    reject();
    if (shell::IMainWindow* principal = shell::IMainWindow::Instancia())
        principal->activateWindow();
}

// x and y are in twips, as eventFilter converts them. The row found there becomes the one whose
// hint DicaLista handles.
void frmFiltro::lstItens_MouseMove(int x, int y)
{
    DicaLista::Definir(m_lstItens, ItemSobCursor(m_lstItens, x, y));
}

bool frmFiltro::eventFilter(QObject* watched, QEvent* event)
{
    // Moves are only noted and still reach the list. Other viewport events are offered to
    // DicaLista, and one that it handles stops here.
    if (watched == m_lstItens->viewport()) {
        if (event->type() == QEvent::MouseMove) {
            const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
            lstItens_MouseMove(TwipsPerPixel::toTwipsX(p.x()), TwipsPerPixel::toTwipsY(p.y()));
        } else if (DicaLista::Mostrar(m_lstItens, event)) {
            return true;
        }
    }
    return FramedDialog::eventFilter(watched, event);
}
