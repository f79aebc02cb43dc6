#pragma once

#include "platform/ado/Connection.h"

#include <QString>

#include <memory>

// The system database Lumetra.dat in the program folder: processing packages and processings.
// The program never creates it or changes its structure; each editor opens a connection of its
// own for as long as its window lives.
namespace modBancoSistema {

inline const QString ArquivoBancoSistema = QStringLiteral("Lumetra.dat");

// Full path of Lumetra.dat in the program folder.
QString CaminhoBancoSistema();

// A new connection on Lumetra.dat. A missing file or one that is not a database throws
// platform::RuntimeError (3617 or the refused-password number) naming the file.
std::shared_ptr<platform::ado::Connection> AbrirBancoSistema();

} // namespace modBancoSistema
