#include "views/CubosRecusados.h"

#include "core/modSistema.h"

#include <QFileInfo>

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

QString CubosRecusados::Mensagem() const
{
    QString texto = modSistema::ObterTexto(Texto::FalhaCarregarCubos);
    for (const auto& [nome, situacao] : m_cubos)
        texto += QStringLiteral("\n\n") + nome + QStringLiteral(": ") + modSistema::ObterTexto(Causa(situacao));
    return texto;
}
