#include "views/CubosRecusados.h"

#include "core/modSistema.h"
#include "platform/ado/Recordset.h"
#include "repository/clsFonte_Dados.h"
#include "ui/TiposObjeto.h"

#include <QFileInfo>
#include <QHash>
#include <QLocale>

using LoadStatus = pivot::PivotCube::LoadStatus;

void CubosRecusados::Anotar(const QString& arquivo, LoadStatus situacao)
{
    const QString nome = QFileInfo(arquivo).fileName();
    for (const auto& cubo : std::as_const(m_cubos))
        if (cubo.first == nome)
            return;
    m_cubos.append({nome, situacao});
}

Texto CubosRecusados::Causa(LoadStatus situacao)
{
    switch (situacao) {
    case LoadStatus::TooLarge: return Texto::CuboGrandeDemais;
    case LoadStatus::OutOfMemory: return Texto::CuboSemMemoria;
    case LoadStatus::FutureVersion: return Texto::CuboVersaoNova;
    case LoadStatus::Io: return Texto::CuboIlegivel;
    case LoadStatus::Ok:
    case LoadStatus::NotACube:
    case LoadStatus::Authentication:
    case LoadStatus::Truncated:
    case LoadStatus::Malformed: break;
    }
    return Texto::CuboDanificado;
}

void CubosRecusados::AnotarVisao(qint32 idObjeto, qint32 idFonte)
{
    m_objetos.append({idObjeto, Tipo::Visao, idFonte});
}

void CubosRecusados::AnotarGrafico(qint32 idObjeto)
{
    m_objetos.append({idObjeto, Tipo::Grafico, 0});
}

void CubosRecusados::AnotarObjeto(qint32 idObjeto, const QString& tipo, qint32 idFonte)
{
    if (tipo == TiposObjeto::kVisao)
        AnotarVisao(idObjeto, idFonte);
    else if (tipo == TiposObjeto::kGrafico)
        AnotarGrafico(idObjeto);
    else
        m_objetos.append({idObjeto, Tipo::Outro, 0});
}

QString CubosRecusados::Mensagem() const
{
    QString texto;
    if (!m_cubos.isEmpty()) {
        texto = modSistema::ObterTexto(Texto::FalhaCarregarCubos);
        for (const auto& [nome, situacao] : m_cubos)
            texto += QStringLiteral("\n\n") + nome + QStringLiteral(": ") + modSistema::ObterTexto(Causa(situacao));
    }
    if (!m_objetos.isEmpty())
        texto += (texto.isEmpty() ? QString() : QStringLiteral("\n\n")) + MensagemVisoes();
    return texto;
}

QString CubosRecusados::MensagemVisoes() const
{
    // The data sources' names, read once, only for a message that names views.
    QHash<qint32, QString> fontes;
    if (auto lista = clsFonte_Dados::instance().Listar())
        for (; !lista->isEOF(); lista->MoveNext())
            fontes.insert(lista->value(QStringLiteral("ID_Fonte_Dados")).toInt(), lista->value(QStringLiteral("Nome")).toString());
    const QLocale local;
    QString texto = modSistema::ObterTexto(Texto::ObjetosAcimaMemoriaPainel);
    for (qsizetype i = 0; i < m_objetos.size() && i < VisoesNomeadas; ++i) {
        const Objeto& o = m_objetos[i];
        if (o.tipo != Tipo::Visao) {
            const Texto rotulo = o.tipo == Tipo::Grafico ? Texto::RotuloGrafico : Texto::RotuloObjeto;
            texto += QLatin1Char('\n') + modSistema::ObterTexto(rotulo) + QLatin1Char(' ') + local.toString(o.id);
            continue;
        }
        texto += QLatin1Char('\n') + fontes.value(o.fonte, QString::number(o.fonte) + QStringLiteral(".cub"))
            + QStringLiteral(" (") + modSistema::ObterTexto(Texto::RotuloVisao) + QLatin1Char(' ') + local.toString(o.id)
            + QLatin1Char(')');
    }
    if (m_objetos.size() > VisoesNomeadas)
        texto += QLatin1Char('\n') + modSistema::ObterTexto(Texto::MaisVisoes).arg(local.toString(m_objetos.size() - VisoesNomeadas));
    return texto;
}
