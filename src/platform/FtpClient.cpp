#include "platform/FtpClient.h"

#include "platform/FtpClientCurl.h"
#include "platform/ZipArchive.h"

namespace platform {

std::unique_ptr<FtpClient> FtpClient::create(const Options& options)
{
    return std::make_unique<FtpClientCurl>(options);
}

FtpClient::~FtpClient() = default;

bool FtpClient::tlsFromSetting(const QString& value)
{
    return value.trimmed() != QLatin1String("0");
}

bool FtpClient::isBareFileName(const QString& name)
{
    // The archive rule (no folder parts, drive, "." or "..", control characters) plus DEL.
    return ZipArchive::isBareFileName(name) && !name.contains(QChar(0x7f));
}

QString FtpClient::withoutSecret(QString text, const QString& secret)
{
    // Also the short ones: a garbled message is better than a disclosed password.
    if (!secret.isEmpty())
        text.replace(secret, QStringLiteral("***"));
    return text;
}

} // namespace platform
