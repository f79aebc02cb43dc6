#pragma once

#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"
#include "sources/StoredLogins.h"

namespace testing_support {

// The settings file of the test's program folder with stored logins allowed, while this lives.
class StoredLoginsAllowed {
public:
    StoredLoginsAllowed() { write(QStringLiteral("1")); }
    ~StoredLoginsAllowed() { write(QStringLiteral("0")); }
    StoredLoginsAllowed(const StoredLoginsAllowed&) = delete;
    StoredLoginsAllowed& operator=(const StoredLoginsAllowed&) = delete;

private:
    static void write(const QString& value)
    {
        platform::IniFile(platform::ProgramFolder::filePath(QStringLiteral("Lumetra.ini")))
            .write(QStringLiteral("Lumetra Dorodado Zarodoriruzo"), QString::fromLatin1(sources::StoredLogins::Key),
                   value);
    }
};

} // namespace testing_support
