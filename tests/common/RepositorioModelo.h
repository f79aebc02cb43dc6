#pragma once

#include <QString>

namespace testing_support {

// A repository at caminho built anew from resources/repository.sql with a connection of its own,
// as the template of the program folder or the working copy of a package.
void construirRepositorio(const QString& caminho);

// The working copy of a package for a test: Temp/Repository.dat built anew and the repository
// connection (modADO::Conexao) open on it.
void abrirRepositorioTemp();

} // namespace testing_support
