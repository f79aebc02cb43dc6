/*
 * Carries the entries of the properties dialog into the shared entity, has it updated, then
 * repeats the values on the live control. Salvar handles either the dashboard's colour or one
 * object, and the object's kind decides the columns and setters used. For an object it first does
 * what can refuse or throw, then fills the row, then touches the screen. The entity must already
 * hold the edited row, since its Nome gives the kind and the columns not assigned keep their
 * values.
 */
#include "canvas/GravacaoPropriedades.h"

#include "ui/TiposObjeto.h"
#include "canvas/CopiaTemp.h"
#include "canvas/ObjetoPainel.h"
#include "canvas/PictureControl.h"
#include "ui/IDashboardHost.h"
#include "core/ArquivoTemp.h"
#include "core/modSistema.h"
#include "pivot/PivotCube.h"
#include "platform/Color.h"
#include "platform/RuntimeError.h"
#include "platform/Services.h"
#include "platform/VbCompat.h"
#include "refresh/Variaveis.h"
#include "repository/clsPaineis.h"
#include "repository/clsPaineis_Objetos.h"
#include "views/Marcadores.h"


namespace {

using namespace TiposObjeto;

// The ten colour columns of a view, in the order of ObjetoPainel::CorVisao.
QString clsPaineis_Objetos::* const ColunasVisao[] = {
    &clsPaineis_Objetos::BackColor,         &clsPaineis_Objetos::CubeBackColor,
    &clsPaineis_Objetos::FieldsBackColor,   &clsPaineis_Objetos::HeadingsBackColor,
    &clsPaineis_Objetos::TotalsBackColor,   &clsPaineis_Objetos::FilteredFieldBackColor,
    &clsPaineis_Objetos::FieldsForeColor,   &clsPaineis_Objetos::HeadingsForeColor,
    &clsPaineis_Objetos::FilteredFieldForeColor, &clsPaineis_Objetos::GridColor,
};

void avisar(Texto texto)
{
    platform::Services::instance().messageBox(modSistema::ObterTexto(texto), platform::vbExclamation | platform::vbOKOnly,
                                              modSistema::ObterTexto(Texto::Atencao));
}

// A refusal of a file the save would copy: its message; true when there is one.
bool recusado(const CopiaTemp& copia)
{
    switch (copia.situacao()) {
    case CopiaTemp::Situacao::Reservado: avisar(Texto::NomeArquivoReservado); return true;
    case CopiaTemp::Situacao::Executavel: avisar(Texto::ArquivoBloqueadoSeguranca); return true;
    default: return false;
    }
}

} // namespace

QString GravacaoPropriedades::DestinoLigacao(const QString& texto, std::optional<qint32> item)
{
    // The id of a listed dashboard wins over the text: item 12 is stored as "12". An item of 0 or
    // less counts as no dashboard, and the text decides.
    if (item && *item > 0)
        return QString::number(*item);
    if (modSistema::TipoLigacao(texto) != QStringLiteral("Arquivo"))
        return texto;
    return modSistema::ObterNomeArquivo(texto, false);
}

QString GravacaoPropriedades::DestinoDetalhamento(std::optional<qint32> item)
{
    // No choice, 0 and negative data all give an empty column.
    return item && *item > 0 ? QString::number(*item) : QString();
}

bool GravacaoPropriedades::Salvar(IDashboardHost* painel, qint32 idPainel, qint32 idObjeto, const Entradas& e,
                                  const clsObjetos& marcador)
{
    // The dashboard comes first: with both ids set, only its colour is saved and the object is
    // left alone.
    if (idPainel != 0) {
        auto& paineis = clsPaineis::instance();
        paineis.Cor = QString::number(e.corPainel);
        paineis.Alterar();
        if (painel)
            painel->setBackColor(e.corPainel);
        return true;
    }
    // Nothing to save counts as success, as does a kind without properties here; false is kept for
    // a refusal already shown to the user.
    if (idObjeto == 0)
        return true;
    auto& objetos = clsPaineis_Objetos::instance();
    const QString tipo = objetos.Nome;
    // A link text belongs to both groups: it takes the font columns with the texts and the link
    // target with the pictures.
    const bool texto = tipo == kTexto || tipo == kTextoLigacao;
    const bool ligado = tipo == kTextoLigacao || tipo == kImagem;
    if (!texto && !ligado && tipo != kForma && tipo != kVisao && tipo != kGrafico)
        return true;

    // Everything that can refuse or fail comes first: a refusal or failure writes nothing.
    const qint32 tamanho = texto ? platform::VbCompat::CLng(platform::Variant(e.tamanho)) : 0;
    const QString destino = ligado ? DestinoLigacao(e.destino, e.itemDestino) : QString();
    const QString nomeImagem = tipo == kImagem ? modSistema::ObterNomeArquivo(e.imagem, false) : QString();
    // The same nomeImagem goes to the copy and to the Nome_Imagem column, so the row names the
    // file that the copy is made under.
    CopiaTemp imagem(e.imagem, nomeImagem, false);
    const bool arquivoLigado = ligado && modSistema::TipoLigacao(e.destino) == QStringLiteral("Arquivo");
    // Only a link to a file has something to copy; a dashboard or web address passes an empty
    // source.
    CopiaTemp ligacao(arquivoLigado ? e.destino : QString(), destino, true);
    // The || stops at the first refusal, so one message at most is shown even when both files are
    // refused.
    if (recusado(imagem) || recusado(ligacao))
        return false;
    QImage figura;
    // Only a picture about to be copied is read here, so an unreadable one throws before the row
    // changes. For the others figura stays null and is looked up after the save.
    if (imagem.situacao() == CopiaTemp::Situacao::Copiar) {
        figura = PictureControl::LoadPicture(e.imagem);
        if (figura.isNull())
            throw platform::RuntimeError(481, QStringLiteral("Invalid picture: \"%1\"").arg(e.imagem),
                                         QStringLiteral("GravacaoPropriedades"));
    }
    // Both copies are prepared while the entity is still untouched, so an exception from either
    // leaves the columns as they were.
    imagem.Preparar();
    ligacao.Preparar();

    // The kind's columns; every other column keeps what the row held.
    if (texto) {
        objetos.Texto = e.texto;
        if (tipo == kTextoLigacao)
            objetos.ID_Painel_Ligacao = destino;
        objetos.Fonte = e.fonte;
        objetos.Fonte_Tamanho = tamanho;
        objetos.Cor = QString::number(e.cor);
        objetos.Fonte_Negrito = e.negrito;
        objetos.Fonte_Italico = e.italico;
        objetos.Fonte_Sublinhado = e.sublinhado;
        // Alignment is stored for plain text only; a link text keeps the value its row had.
        if (tipo == kTexto)
            objetos.Alinhamento = e.alinhamento;
    } else if (tipo == kImagem) {
        objetos.Nome_Imagem = nomeImagem;
        objetos.ID_Painel_Ligacao = destino;
    } else if (tipo == kForma) {
        objetos.Cor = QString::number(e.cor);
        objetos.Borda = e.borda;
    } else if (tipo == kVisao) {
        // The index ties three lists together: coresVisao, ColunasVisao and the CorVisao enum.
        // Reordering one alone would store or show colours under the wrong part of the view.
        for (size_t i = 0; i < e.coresVisao.size(); ++i)
            objetos.*ColunasVisao[i] = QString::number(e.coresVisao[i]);
    } else {
        objetos.ID_Painel_Ligacao = DestinoDetalhamento(e.itemDetalhamento);
        objetos.Cor = QString::number(e.cor);
    }
    // A refusal was shown by the repository; the object still shows what was chosen.
    objetos.Alterar();

    // Without a window there is no control to update, and the row is saved all the same.
    const std::unique_ptr<ObjetoPainel> controle = ObjetoPainel::De(painel ? painel->Controle() : nullptr);
    if (controle) {
        const auto corGravada = [](const QString& cor) { return platform::Color::parseDecimal(cor, 0); };
        if (texto) {
            // The row keeps the text as typed, with its variables, while the control shows it with
            // them replaced.
            controle->setCaption(modSistema::SubstituirVariaveis(e.texto));
            controle->setFonte(e.fonte, tamanho, e.negrito, e.italico, e.sublinhado);
            controle->setForeColor(e.cor);
            if (tipo == kTexto)
                controle->setAlignment(e.alinhamento);
            // Runs after the caption and the chosen colour are set: the marker is tested against
            // the replaced text, and its colour overrides the chosen one on screen only. The row
            // still holds e.cor.
            if (const std::optional<qint32> cor = Marcadores::CorDoTexto(marcador, controle->Caption()))
                controle->setForeColor(*cor);
        } else if (tipo == kImagem) {
            // The copy is concluded before the lookup by stored name below. That lookup serves a
            // picture that was not loaded above; if no file or picture is found, the control keeps
            // the one it shows.
            imagem.Concluir();
            if (figura.isNull()) {
                if (const QString arquivo = ArquivoTemp::Caminho(nomeImagem); !arquivo.isEmpty())
                    figura = PictureControl::LoadPicture(arquivo);
            }
            if (!figura.isNull())
                controle->setPicture(figura);
            // The typed target decides the pointer: 99 when there is a link, 0 when the box is
            // empty.
            controle->setMousePointer(e.destino.isEmpty() ? 0 : 99);
        } else if (tipo == kForma) {
            controle->setBackColor(corGravada(objetos.Cor));
            controle->setBorderStyle(e.borda ? 1 : 0);
        } else if (tipo == kVisao) {
            for (size_t i = 0; i < e.coresVisao.size(); ++i)
                controle->setCor(static_cast<ObjetoPainel::CorVisao>(i), corGravada(objetos.*ColunasVisao[i]));
        } else {
            controle->setBackColor(corGravada(objetos.Cor));
            controle->setInsideColor(corGravada(objetos.Cor));
        }
    } else {
        // With no control to show it, the picture's copy must still be concluded, because the row
        // already names it.
        imagem.Concluir();
    }

    if (painel)
        painel->ShowHandles(false);
    ligacao.Concluir();
    return true;
}
