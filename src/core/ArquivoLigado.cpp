#include "core/ArquivoLigado.h"

#include "core/ArquivoTemp.h"
#include "core/modSistema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <filesystem>
#include <system_error>

namespace {

// Endings the desktop starts as a program or hands to an interpreter.
const QSet<QString>& terminacoesExecutaveis()
{
    static const QSet<QString> terminacoes = {
        QStringLiteral("sh"),   QStringLiteral("bash"), QStringLiteral("zsh"),     QStringLiteral("ksh"),
        QStringLiteral("csh"),  QStringLiteral("tcsh"), QStringLiteral("fish"),    QStringLiteral("command"),
        QStringLiteral("py"),   QStringLiteral("pyw"),  QStringLiteral("pyc"),     QStringLiteral("pyz"),
        QStringLiteral("pl"),   QStringLiteral("rb"),   QStringLiteral("php"),     QStringLiteral("lua"),
        QStringLiteral("tcl"),  QStringLiteral("js"),   QStringLiteral("jse"),     QStringLiteral("jar"),
        QStringLiteral("desktop"), QStringLiteral("appimage"), QStringLiteral("run"), QStringLiteral("exe"),
        QStringLiteral("bat"),  QStringLiteral("cmd"),  QStringLiteral("com"),     QStringLiteral("msi"),
        QStringLiteral("ps1"),  QStringLiteral("psm1"), QStringLiteral("vbs"),     QStringLiteral("vbe"),
        QStringLiteral("wsf"),  QStringLiteral("wsh"),  QStringLiteral("scr"),     QStringLiteral("pif"),
        QStringLiteral("cpl"),  QStringLiteral("hta"),  QStringLiteral("reg"),     QStringLiteral("lnk"),
    };
    return terminacoes;
}

bool arquivoRegular(const QString& caminho)
{
    std::error_code erro;
    return std::filesystem::is_regular_file(std::filesystem::path(caminho.toStdString()), erro);
}

} // namespace

bool ArquivoLigado::TerminacaoExecutavel(const QString& nome)
{
    const qsizetype ponto = nome.lastIndexOf(QLatin1Char('.'));
    return ponto >= 0 && terminacoesExecutaveis().contains(nome.mid(ponto + 1).toLower());
}

bool ArquivoLigado::SeriaExecutado(const QString& caminho)
{
    const QString real = QFileInfo(caminho).canonicalFilePath();
    // Reading a pipe or a device could block; such things are never opened.
    if (real.isEmpty() || !arquivoRegular(real))
        return true;
    std::error_code erro;
    const auto permissoes = std::filesystem::status(std::filesystem::path(real.toStdString()), erro).permissions();
    if (erro)
        return true;
    using std::filesystem::perms;
    if ((permissoes & (perms::owner_exec | perms::group_exec | perms::others_exec)) != perms::none)
        return true;
    if (TerminacaoExecutavel(QFileInfo(caminho).fileName()) || TerminacaoExecutavel(QFileInfo(real).fileName()))
        return true;
    QFile arquivo(real);
    if (!arquivo.open(QIODevice::ReadOnly))
        return true;
    const QByteArray inicio = arquivo.read(4);
    return inicio.startsWith("\x7F" "ELF") || inicio.startsWith("#!");
}

ArquivoLigado::Situacao ArquivoLigado::Verificar(const QString& nome, QString* caminho)
{
    QString real;
    switch (ArquivoTemp::Resolver(nome, &real)) {
    case ArquivoTemp::Situacao::Fora: return Situacao::Recusado;
    case ArquivoTemp::Situacao::Ausente: return Situacao::Ausente;
    case ArquivoTemp::Situacao::Dentro: break;
    }
    // Hidden files are the program's own (a copy being written) or meant to stay unseen.
    if (nome.startsWith(QLatin1Char('.')) || QFileInfo(real).fileName().startsWith(QLatin1Char('.')))
        return Situacao::Ausente;
    if (SeriaExecutado(QDir(modSistema::PastaTemporaria()).filePath(nome)))
        return Situacao::Recusado;
    if (caminho)
        *caminho = real;
    return Situacao::Permitido;
}
