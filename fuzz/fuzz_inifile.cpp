// Feeds arbitrary settings files to the reader and the writer: neither may crash, and a write
// followed by a read must give the value back.
#include "platform/IniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fuzz.ini"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    const platform::IniFile ini(path);
    ini.read(QStringLiteral("Lumetra Dorodado Zarodoriruzo"), QStringLiteral("Language"));
    const QString value = QStringLiteral("v=1;x");
    if (ini.write(QStringLiteral("Lumetra Dorodado Zarodoriruzo"), QStringLiteral("Language"), value)
        && ini.read(QStringLiteral("Lumetra Dorodado Zarodoriruzo"), QStringLiteral("Language")) != value)
        std::abort();
    return 0;
}
