#include "sources/files/FileTexts.h"

#include "sources/OleDbError.h"

namespace sources::files {

std::optional<ProviderPlan> FileTexts::plan(const ConnectionString& cs)
{
    if (cs.contains(QStringLiteral("WSS")))
        throw OleDbError::notInstalled(QStringLiteral("SharePoint lists"));
    const QString path = cs.value(QStringLiteral("Data Source"));
    if (path.trimmed().isEmpty())
        throw OleDbError::refused(QStringLiteral("The connection text names no file or folder (Data Source)."));
    // The extended properties are a list of words and key=value pairs, the first word naming the format.
    const ConnectionString ext = ConnectionString::parse(cs.value(QStringLiteral("Extended Properties")));
    const QString format = ext.pairs().isEmpty() ? QString() : ext.pairs().first().key.toLower();
    ProviderPlan plan;
    plan.dialect = ProviderPlan::Dialect::SQLite;
    plan.path = path;
    plan.header = ext.value(QStringLiteral("HDR")).trimmed().compare(QLatin1String("No"), Qt::CaseInsensitive) != 0;
    const QString lowerPath = path.trimmed().toLower();
    if (format == QLatin1String("text")) {
        plan.backend = ProviderPlan::Backend::TextFolder;
        plan.textFormat = ext.value(QStringLiteral("FMT"));
        plan.characterSet = ext.value(QStringLiteral("CharacterSet"));
    } else if (format.startsWith(QLatin1String("excel"))) {
        // The version in the extended properties decides; without one, the file's ending.
        const bool old = format.startsWith(QLatin1String("excel 8")) || format.startsWith(QLatin1String("excel 5"))
            || format.startsWith(QLatin1String("excel 97"));
        const bool current = format.startsWith(QLatin1String("excel 12"));
        if (lowerPath.endsWith(QLatin1String(".xlsb")))
            throw OleDbError::notInstalled(QStringLiteral("Excel binary workbooks"));
        else if (old || (!current && lowerPath.endsWith(QLatin1String(".xls"))))
            plan.backend = ProviderPlan::Backend::ExcelXls;
        else
            plan.backend = ProviderPlan::Backend::ExcelXlsx;
    } else if (!format.isEmpty()) {
        throw OleDbError::refused(QStringLiteral("The file format \"%1\" is not known.").arg(format));
    } else {
        return std::nullopt;
    }
    return plan;
}

} // namespace sources::files
