// make_demo PROGRAM_FOLDER PACKAGE
//
// Writes the demo package from PROGRAM_FOLDER/Repository/Chinook.sqlite, with the template
// Repository.dat and the secrets Lumetra.secrets of PROGRAM_FOLDER. It works in a private program
// folder of its own, so that the Temp of the program folder (a package the user has open) is left
// alone. Exit code 0 when the package was written; otherwise 1 with the reason on the error output,
// and no package.

#include "core/modSistema.h"
#include "demo/DemoPackage.h"
#include "platform/CNumbers.h"
#include "platform/RuntimeError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

namespace {

int falha(const QString& motivo)
{
    std::fprintf(stderr, "make_demo: %s\n", motivo.toLocal8Bit().constData());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    platform::CNumbers::adopt();
    const QStringList argumentos = QCoreApplication::arguments();
    if (argumentos.size() != 3)
        return falha(QStringLiteral("usage: make_demo PROGRAM_FOLDER PACKAGE"));
    const QDir programa(argumentos.at(1));
    const QString pacote = QFileInfo(argumentos.at(2)).absoluteFilePath();
    const QString chinook = programa.absoluteFilePath(QStringLiteral("Repository/Chinook.sqlite"));

    QTemporaryDir trabalho;
    if (!trabalho.isValid())
        return falha(QStringLiteral("no working folder: %1").arg(trabalho.errorString()));
    for (const QString& nome : {modSistema::ArquivoSegredos, QStringLiteral("Repository.dat")}) {
        if (!QFile::copy(programa.absoluteFilePath(nome), QDir(trabalho.path()).filePath(nome))) {
            QFile::remove(pacote);
            return falha(QStringLiteral("%1 cannot be read").arg(programa.absoluteFilePath(nome)));
        }
    }
    qputenv("LUMETRA_HOME", trabalho.path().toUtf8());
    modSistema::PastaLocal = QDir(trabalho.path()).filePath(QStringLiteral("Repository"));
    try {
        modSistema::CarregarSegredos();
        DemoPackage::Build(chinook, pacote);
    } catch (const platform::RuntimeError& e) {
        QFile::remove(pacote);
        return falha(e.description());
    }
    std::printf("make_demo: %s written\n", pacote.toLocal8Bit().constData());
    return 0;
}
