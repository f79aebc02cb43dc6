#pragma once

#include <QString>
#include <QStringList>

namespace testing_support {

// The files opened inside a folder while this lives, as the kernel reports them (inotify): what a test
// plants for nothing to read, and then asks whether anything did.
class AberturasVigiadas {
public:
    explicit AberturasVigiadas(const QString& pasta);
    ~AberturasVigiadas();
    AberturasVigiadas(const AberturasVigiadas&) = delete;
    AberturasVigiadas& operator=(const AberturasVigiadas&) = delete;

    // Whether the folder is watched.
    bool vigiando() const { return m_vigia >= 0; }
    // The names of the files opened since the last call, in order.
    QStringList abertos();

private:
    int m_vigia = -1;
};

} // namespace testing_support
