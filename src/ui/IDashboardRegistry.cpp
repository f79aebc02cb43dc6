#include "ui/IDashboardRegistry.h"

#include "platform/TwipsPerPixel.h"
#include "ui/ObjectSlots.h"
#include "platform/ado/Recordset.h"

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

int IDashboardRegistry::IndiceGeral(qint32 pID_Painel_Objeto) const
{
    return ObjectSlots::PosicaoDoId(Controles(), pID_Painel_Objeto);
}

QWidget* IDashboardRegistry::Elemento(const QString& matriz, int indice) const
{
    return qobject_cast<QWidget*>(Controles().control(matriz, indice));
}
