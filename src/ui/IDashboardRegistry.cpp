/*
 * Moves an object's data between its repository row, its control and its registry slot. The
 * control's tag carries the row's id, so PosicionarDaLinha has to tag a control before
 * SlotDoControle can find its slot. Settings go to the slot and the row together, through gravar.
 */
#include "ui/IDashboardRegistry.h"

#include "platform/TwipsPerPixel.h"
#include "platform/ado/Recordset.h"
#include "repository/clsPaineis_Objetos.h"

#include <QWidget>

void IDashboardRegistry::PosicionarDaLinha(QWidget* controle, const platform::ado::Recordset& linha)
{
    using platform::TwipsPerPixel;
    auto twips = [&linha](const char* coluna) { return linha.value(QString::fromLatin1(coluna)).toInt(); };
    controle->setGeometry(TwipsPerPixel::toPixelsX(twips("Posicao_X")), TwipsPerPixel::toPixelsY(twips("Posicao_Y")),
                          TwipsPerPixel::toPixelsX(twips("Largura")), TwipsPerPixel::toPixelsY(twips("Altura")));
    DefinirTag(controle, QString::number(twips("ID_Painel_Objeto")));
}

clsObjetos& IDashboardRegistry::SlotDoControle(const QWidget* controle)
{
    const qint32 id = TagDe(controle).toInt();
    clsObjetos& slot = PosicaoInicial(IndicePosicaoInicial(id, false));
    slot.ID = id;
    slot.X_Inicial = platform::TwipsPerPixel::toTwipsX(controle->x());
    slot.Y_Inicial = platform::TwipsPerPixel::toTwipsY(controle->y());
    return slot;
}

namespace {

// One body for both GravarOpcao overloads: campo names a field that slot and row object share
// through OpcoesObjeto.
template <typename T>
void gravar(IDashboardRegistry& janela, qint32 id, T OpcoesObjeto::*campo, T valor)
{
    clsObjetos& slot = janela.PosicaoInicial(janela.IndicePosicaoInicial(id, false));
    slot.*campo = valor;
    auto& objeto = clsPaineis_Objetos::instance();
    objeto.ID_Painel_Objeto = id;
    objeto.Consultar();
    // Set after Consultar, since reading the row would put the old value back over it.
    objeto.*campo = slot.*campo;
    objeto.Alterar();
}

} // namespace

void IDashboardRegistry::GravarOpcao(qint32 id, bool OpcoesObjeto::*campo, bool valor) { gravar(*this, id, campo, valor); }
void IDashboardRegistry::GravarOpcao(qint32 id, qint32 OpcoesObjeto::*campo, qint32 valor)
{
    gravar(*this, id, campo, valor);
}

int IDashboardRegistry::IndiceGeral(qint32 pID_Painel_Objeto) const
{
    return Controles().indexOfId(pID_Painel_Objeto);
}

QWidget* IDashboardRegistry::Elemento(const QString& matriz, int indice) const
{
    // The cast also gives null for a listed object that is no widget, such as a menu's action.
    return qobject_cast<QWidget*>(Controles().control(matriz, indice));
}
