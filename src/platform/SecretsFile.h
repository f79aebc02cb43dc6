#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

namespace platform {

// The run-time secrets file: one Name=value line per secret, '#' lines are comments.
// Values are never put into an error text or a log line.
class SecretsFile {
public:
    struct Required {
        QString name;
        int length; // exact length in characters
    };

    // Reads every required secret. Throws RuntimeError naming the file and the secret (never its
    // value) when the file cannot be read or a secret is missing or of the wrong length.
    static QHash<QString, QString> load(const QString& path, const QList<Required>& required);
};

} // namespace platform
