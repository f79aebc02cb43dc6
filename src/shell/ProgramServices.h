#pragma once

#include "platform/RealServices.h"

namespace shell {

// The desktop services of the running program: the platform's own, with the program's input box
// (frmEntradaDados) in place of the generic one. Installed by the program's main().
class ProgramServices : public platform::RealServices {
public:
    std::optional<QString> inputBox(const QString& prompt, const QString& title, const QString& defaultText) override;
};

} // namespace shell
