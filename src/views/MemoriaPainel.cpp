#include "views/MemoriaPainel.h"

#include "pivot/PivotCube.h"

#include <QFileInfo>

namespace {

// A group's key code per dimension and its row count; a sum and a count per measure.
constexpr qint64 BytesPorChave = 4;
constexpr qint64 BytesPorMedida = 16;

QString chave(const QString& arquivo)
{
    const QString canonico = QFileInfo(arquivo).canonicalFilePath();
    return canonico.isEmpty() ? arquivo : canonico;
}

} // namespace

MemoriaPainel::MemoriaPainel(qint64 limite)
    : m_limite(limite > 0 ? limite : qint64(pivot::PivotCube::loadMemoryLimit()))
{
}

qint64 MemoriaPainel::CustoVisao(const pivot::PivotCube& cubo)
{
    const pivot::CubeData* dados = cubo.factData();
    if (!dados)
        return 0;
    qint64 porLinha = BytesPorChave;
    for (const pivot::Column& c : dados->columns)
        porLinha += c.measure ? BytesPorMedida : BytesPorChave;
    return qint64(dados->rows) * porLinha;
}

bool MemoriaPainel::Reservar(const QString& arquivo)
{
    Arquivo& a = m_arquivos[chave(arquivo)];
    const qint64 custo = a.porVisao >= 0 ? a.porVisao : qint64(pivot::PivotCube::loadBudget(quint64(QFileInfo(arquivo).size())));
    if (custo > m_limite - m_usada)
        return false;
    m_usada += custo;
    if (a.porVisao < 0)
        a.reservado += custo;
    return true;
}

void MemoriaPainel::Carregado(const QString& arquivo, const pivot::PivotCube& cubo, bool carregou)
{
    Arquivo& a = m_arquivos[chave(arquivo)];
    if (a.porVisao >= 0 || a.reservado == 0)
        return;
    m_usada -= a.reservado;
    a.reservado = 0;
    if (!carregou)
        return;
    a.porVisao = CustoVisao(cubo);
    m_usada += qint64(cubo.dataMemoryBytes()) + a.porVisao;
}
