#include "platform/ShownText.h"

#include <QTextDocument>

namespace platform::ShownText {

QString tip(const QString& text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style=\"white-space:pre\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

} // namespace platform::ShownText
