#include "views/CarregamentoVisao.h"

#include "core/ValorCampo.h"
#include "core/modSistema.h"
#include "pivot/CubeFile.h"
#include "pivot/PivotCube.h"
#include "pivot/PivotFont.h"
#include "pivotcontrol/Quadrixtended.h"
#include "platform/BackgroundWork.h"
#include "platform/Color.h"
#include "platform/ado/Recordset.h"
#include "repository/clsPaineis_Objetos_Config.h"
#include "ui/IDashboardRegistry.h"
#include "views/CuboVisao.h"
#include "views/CubosRecusados.h"
#include "views/FilterPropagation.h"
#include "views/MemoriaPainel.h"
#include "views/Marcadores.h"
#include "views/RestauracaoVisao.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QSignalBlocker>

namespace {

// A cube file this large takes long enough to read to hold the window still.
constexpr qint64 kLeituraAParte = qint64(1) << 20;

// Reads a large cube file's data on a thread of its own while the window keeps painting (no input reaches it), and
// holds it for the view's load that follows, which then reads only the file's small sections.
std::shared_ptr<const void> lerAParte(const QString& cubo)
{
    if (QFileInfo(cubo).size() <= kLeituraAParte)
        return nullptr;
    std::shared_ptr<const void> lido;
    const QString senha = modSistema::SenhaCubo;
    platform::BackgroundWork::run([&] { lido = pivot::CubeFile::readShared(cubo, senha); },
                                  [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
    return lido;
}

} // namespace

void CarregamentoVisao::Preparar(pivotcontrol::Quadrixtended* visao)
{
    visao->setPrinterJobName(QStringLiteral("Lumetra Dorodado Zarodoriruzo"));
    visao->setPrinterSizeToFit(true);
    visao->setTopMargin(0.49f);
    visao->setBottomMargin(0.49f);
    visao->setHeaderMargin(0.49f);
    visao->setFooterMargin(0.49f);
    visao->setLeftMargin(0.75f);
    visao->setRightMargin(0.75f);
    visao->setPrinterColumnSpacing(0.01f);
    auto fonte = [] {
        auto f = QSharedPointer<pivot::PivotFont>::create();
        f->setName(QStringLiteral("MS Sans Serif"));
        f->setSize(8.25);
        return f;
    };
    visao->setFieldFont(fonte());
    visao->setFilteredFieldFont(fonte());
    visao->setFont(fonte());
    visao->setFooterFont(fonte());
    visao->setHeaderFont(fonte());
    visao->setHeadingsFont(fonte());
    visao->setTotalsFont(fonte());
    visao->setFilteredFieldBackColor(-1);
    visao->setFooterBackColor(-1);
    visao->setHeaderBackColor(-1);
    visao->setSQLYearPart(QStringLiteral("datepart(\"yyyy\",<field>)"));
    visao->setSQLQuarterPart(QStringLiteral("datepart(\"q\",<field>)"));
    visao->setSQLMonthPart(QStringLiteral("datepart(\"m\",<field>)"));
    visao->setSQLWeekPart(QStringLiteral("datepart(\"ww\",<field>)"));
}

pivotcontrol::Quadrixtended* CarregamentoVisao::Carregar(IDashboardRegistry& janela, FilterPropagation& propagacao,
                                                         const platform::ado::Recordset& linha,
                                                         CubosRecusados& recusados, MemoriaPainel& memoria)
{
    const QPointer<pivotcontrol::Quadrixtended> visao =
        static_cast<pivotcontrol::Quadrixtended*>(janela.CarregarElemento(TiposObjeto::kVisao));
    janela.LigarEventosVisao(visao);
    visao->setPassword(modSistema::SenhaCubo);
    const qint32 idObjeto = linha.value(QStringLiteral("ID_Painel_Objeto")).toInt();
    const qint32 idFonte = linha.value(QStringLiteral("ID_Fonte_Dados")).toInt();
    const QString cubo = QDir(modSistema::PastaTemporaria()).filePath(QString::number(idFonte) + QStringLiteral(".cub"));
    auto layout = clsPaineis_Objetos_Config::instance().ListarEx(idObjeto);
    const QString assinatura = layout ? AssinaturaLayout(*layout) : QString();
    // A cube file that is missing, that the grid refuses or whose data the open's objects cannot afford together
    // leaves the view without fields; a refusal is said when the open is over.
    bool carregou = false;
    if (QFileInfo(cubo).isFile()) {
        if (memoria.Recusada(cubo, assinatura) || !memoria.ReservarCubo(cubo)) {
            recusados.AnotarVisao(idObjeto, idFonte);
        } else {
            const std::shared_ptr<const void> lido = lerAParte(cubo);
            // The window closed while it painted: its view went with it.
            if (!visao)
                return nullptr;
            carregou = visao->Load(cubo);
            memoria.Carregado(cubo, *CuboVisao::Cubo(visao), carregou);
            if (!carregou)
                recusados.Anotar(cubo, CuboVisao::Cubo(visao)->lastLoadStatus());
        }
    }
    visao->setAutoDataRefresh(true);
    // Until the view is built its cube raises nothing, not even the empty-result error a stored
    // filter that leaves no data would bring.
    const pivot::EventSuppressor quieto(CuboVisao::Cubo(visao));
    {
        // What the restore changes is the stored state itself: nothing may be stored back.
        const QSignalBlocker bloqueio(visao);
        if (layout) {
            layout->MoveFirst();
            RestauracaoVisao::RestaurarLayout(visao->Fields(), *layout);
        }
        // Nothing has computed yet: with its layout in place, what its result may take must fit, or the view stays
        // empty.
        if (carregou && !memoria.AdmitirVisao(*CuboVisao::Cubo(visao), cubo, assinatura)) {
            visao->Fields().Clear();
            recusados.AnotarVisao(idObjeto, idFonte);
        }
    }
    QCoreApplication::processEvents();
    // The window closed while events ran: its view went with it, and nothing of it is left to touch.
    if (!visao)
        return nullptr;

    janela.PosicionarDaLinha(visao, linha);
    visao->setAllowFiltering(false);
    visao->setAllowSplitters(false);
    visao->setAllowUserPivotFields(false);
    auto cor = [&linha](const char* coluna, qint32 atual) {
        return platform::Color::parseDecimal(linha.value(QString::fromLatin1(coluna)).toString(), atual);
    };
    visao->setBackColor(cor("BackColor", visao->BackColor()));
    visao->setCubeBackColor(cor("CubeBackColor", visao->CubeBackColor()));
    visao->setFieldsBackColor(cor("FieldsBackColor", visao->FieldsBackColor()));
    visao->setHeadingsBackColor(cor("HeadingsBackColor", visao->HeadingsBackColor()));
    visao->setTotalsBackColor(cor("TotalsBackColor", visao->TotalsBackColor()));
    visao->setFilteredFieldBackColor(cor("FilteredFieldBackColor", visao->FilteredFieldBackColor()));
    visao->setFieldsForeColor(cor("FieldsForeColor", visao->FieldsForeColor()));
    visao->setHeadingsForeColor(cor("HeadingsForeColor", visao->HeadingsForeColor()));
    visao->setFilteredFieldForeColor(cor("FilteredFieldForeColor", visao->FilteredFieldForeColor()));
    visao->setGridColor(cor("GridColor", visao->GridColor()));
    visao->raise();

    clsObjetos& slot = janela.SlotDoControle(visao);
    auto flag = [&linha](const char* coluna) { return linha.value(QString::fromLatin1(coluna)).toBool(); };
    slot.Aplicar_Filtros = flag("Aplicar_Filtros");
    slot.Ignorar_Filtros_Externos = flag("Ignorar_Filtros_Externos");
    slot.Ocultar_Totais = flag("Ocultar_Totais");
    slot.ID_Marcador = modSistema::ValorCampo(linha.field(QStringLiteral("ID_Marcador"))).toInt();
    slot.ID_Meta = linha.value(QStringLiteral("ID_Meta")).toInt();
    slot.ID_Painel_Objeto_Base = linha.value(QStringLiteral("ID_Painel_Objeto_Base")).toInt();
    slot.Visivel = flag("Visivel");
    {
        const QSignalBlocker bloqueio(visao);
        RestaurarItensOcultos(janela, propagacao, visao);
        Marcadores::CopiarMarcador(slot, slot.ID_Marcador);
        if (slot.Ocultar_Totais) {
            const pivot::FieldCollection campos = visao->Fields();
            for (int i = 0; i < campos.Count(); ++i) {
                if (campos.Item(i).Orientation() != pivot::DataArea)
                    campos.Item(i).setGroupFooterVisible(false);
            }
        }
    }
    const bool visivel = slot.Visivel;
    QCoreApplication::processEvents();
    if (!visao)
        return nullptr;
    visao->CollapseAll();
    visao->setVisible(visivel);
    return visao;
}

QString CarregamentoVisao::AssinaturaLayout(platform::ado::Recordset& linhas)
{
    QString assinatura;
    for (linhas.MoveFirst(); !linhas.isEOF(); linhas.MoveNext())
        for (const char* coluna : {"Posicao", "Ordem", "VarName", "Visivel", "Ordenacao"})
            assinatura += linhas.value(QString::fromLatin1(coluna)).toString() + QLatin1Char('\t');
    return assinatura;
}

void CarregamentoVisao::RestaurarItensOcultos(const IDashboardRegistry& janela, FilterPropagation& propagacao,
                                              pivotcontrol::Quadrixtended* visao)
{
    const qint32 idObjeto = janela.TagDe(visao).toInt();
    const pivot::FieldCollection campos = visao->Fields();
    for (int j = 0; j < campos.Count(); ++j) {
        const pivot::Field campo = campos.Item(j);
        const int orientacao = campo.Orientation();
        if (orientacao != pivot::ColumnArea && orientacao != pivot::RowArea && orientacao != pivot::PageArea)
            continue;
        propagacao.EstadoItens() = RestauracaoVisao::LerEstadoItens(idObjeto, campo.VarName());
        propagacao.AplicarEstadoItens(campo);
    }
}
