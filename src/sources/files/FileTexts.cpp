/*
 * Translates Jet and ACE connection texts into plans and wizard forms, and forms back into texts.
 * The first word of the extended properties decides the path: plan() and readForm() both take it
 * from formatOf(), and no word at all means an Access database. plan() settles the reader's format
 * and the full path, and tables() later picks the reader from that plan alone. writeForm() goes
 * the other way, starting from a template or from the text being edited. Nothing is kept between
 * calls.
 */
#include "sources/files/FileTexts.h"

#include "sources/ConnectionKinds.h"
#include "sources/OleDbError.h"
#include "sources/PackageFolder.h"
#include "sources/files/TextFolderReader.h"
#include "sources/files/XlsReader.h"
#include "sources/files/XlsxReader.h"

namespace sources::files {

namespace {

// The formats, as plans name their readers.
const QLatin1String TextFormat("text");
const QLatin1String XlsFormat("xls");
const QLatin1String XlsxFormat("xlsx");

// The wizard's kinds.
const QLatin1String AccessKind("access");
const QLatin1String ExcelKind("excel");
const QLatin1String TextFolderKind("text-folder");

const QString AccessPassword = QStringLiteral("Jet OLEDB:Database Password");
const QString ExtendedProperties = QStringLiteral("Extended Properties");

// The first word of the extended properties names the format, in lower case; empty for none (an Access database).
QString formatOf(const ConnectionString& text)
{
    // The value is itself a list in connection text form: "Excel 8.0;HDR=No" has "Excel 8.0" as
    // its first key, which comes back as "excel 8.0".
    const ConnectionString ext = ConnectionString::parse(text.value(ExtendedProperties));
    return ext.pairs().isEmpty() ? QString() : ext.pairs().first().key.toLower();
}

bool endsWith(const QString& file, const char* ending)
{
    return file.trimmed().endsWith(QLatin1String(ending), Qt::CaseInsensitive);
}

// The connection kind whose template serves a file of the Access or Excel kind, by the file's ending.
int templateOf(const QString& kind, const QString& file)
{
    // Any ending but .mdb, a missing one too, falls to the newer Access family; likewise any but
    // .xls for Excel.
    if (kind == AccessKind)
        return endsWith(file, ".mdb") ? ConnectionKind::Access97 : ConnectionKind::Access2007;
    return endsWith(file, ".xls") ? ConnectionKind::Excel97 : ConnectionKind::Excel2007;
}

// The code must be one that ConnectionKinds knows, as the entry found is used at once.
ConnectionString templateText(int code) { return ConnectionString::parse(ConnectionKinds::find(code)->templateText); }

} // namespace

bool FileTexts::reads(const QString& provider)
{
    // Comparing the beginning alone accepts every version of the providers, such as
    // "microsoft.ace.oledb.12.0". The case matters, so the name has to come in lowered.
    return provider.startsWith(QLatin1String("microsoft.jet.oledb")) || provider.startsWith(QLatin1String("microsoft.ace.oledb"));
}

ProviderPlan FileTexts::plan(const ConnectionString& cs, const QString& packageFolder)
{
    // Tested before the path and the format, so that a SharePoint text gets its own message and is
    // not taken for an Access database when it names no format.
    if (cs.contains(QStringLiteral("WSS")))
        throw OleDbError::notInstalled(QStringLiteral("SharePoint lists"));
    const QString path = cs.value(QStringLiteral("Data Source"));
    if (path.trimmed().isEmpty())
        throw OleDbError::refused(QStringLiteral("The connection text names no file or folder (Data Source)."));
    // The extended properties are a list of words and key=value pairs, the first word naming the format.
    const ConnectionString ext = ConnectionString::parse(cs.value(ExtendedProperties));
    const QString format = formatOf(cs);
    ProviderPlan plan;
    if (format.isEmpty()) {
        // An Access database: read through the ODBC provider's driver of Access files.
        plan.handOverTo = QStringLiteral("odbc");
        // The whole text goes along unchanged; path and fileFormat stay unset, since the provider
        // it is handed to reads the text itself.
        plan.handOverText = cs.toString();
        return plan;
    }
    // Headers are on unless HDR is "No" in any case; a missing or unknown value leaves them on.
    plan.header = ext.value(QStringLiteral("HDR")).trimmed().compare(QLatin1String("No"), Qt::CaseInsensitive) != 0;
    const QString lowerPath = path.trimmed().toLower();
    if (format == TextFormat) {
        plan.fileFormat = TextFormat;
        plan.textFormat = ext.value(QStringLiteral("FMT"));
        plan.characterSet = ext.value(QStringLiteral("CharacterSet"));
    } else if (format.startsWith(QLatin1String("excel"))) {
        // The version in the extended properties decides; without one, the file's ending.
        const bool old = format.startsWith(QLatin1String("excel 8")) || format.startsWith(QLatin1String("excel 5"))
            || format.startsWith(QLatin1String("excel 97"));
        const bool current = format.startsWith(QLatin1String("excel 12"));
        // The ending is tested whatever version the text names, as neither of the two workbook
        // readers is meant for this format.
        if (lowerPath.endsWith(QLatin1String(".xlsb")))
            throw OleDbError::notInstalled(QStringLiteral("Excel binary workbooks"));
        // "Excel 8.0" with book.xlsx gives xls, and "Excel 12.0 Xml" with book.xls gives xlsx, as
        // the version wins. A plain "Excel" is neither old nor current, so there book.xls gives
        // xls and any other ending xlsx.
        plan.fileFormat = old || (!current && lowerPath.endsWith(QLatin1String(".xls"))) ? XlsFormat : XlsxFormat;
    } else {
        throw OleDbError::refused(QStringLiteral("The file format \"%1\" is not known.").arg(format));
    }
    plan.path = PackageFolder::pathOf(path, packageFolder);
    return plan;
}

// Any format other than text and xls ends at the xlsx reader, so a plan with handOverTo set, which
// carries no fileFormat, must not be passed in.
QList<SheetTable> FileTexts::tables(const ProviderPlan& plan)
{
    if (plan.fileFormat == TextFormat)
        return TextFolderReader::read(plan.path, plan.header, plan.textFormat, plan.characterSet);
    if (plan.fileFormat == XlsFormat)
        return XlsReader::read(plan.path, plan.header);
    return XlsxReader::read(plan.path, plan.header);
}

QList<ConnectionForm::Kind> FileTexts::formKinds()
{
    ConnectionForm::Kind access;
    access.id = AccessKind;
    access.name = QStringLiteral("Microsoft Access (*.mdb, *.accdb)");
    access.fields = ConnectionForm::File | ConnectionForm::Password;
    access.fileFilter = QStringLiteral("Microsoft Access (*.mdb *.accdb)");
    // Matches plan(), which hands Access texts over to the ODBC provider.
    access.viaDriverManager = true;
    ConnectionForm::Kind excel;
    excel.id = ExcelKind;
    excel.name = QStringLiteral("Microsoft Excel (*.xls, *.xlsx)");
    excel.fields = ConnectionForm::File;
    excel.fileFilter = QStringLiteral("Microsoft Excel (*.xls *.xlsx)");
    ConnectionForm::Kind folder;
    folder.id = TextFolderKind;
    folder.fields = ConnectionForm::File;
    // The folder travels in the form's file field, so reading and writing treat it like a file's
    // path.
    folder.fileIsFolder = true;
    return {access, excel, folder};
}

bool FileTexts::readForm(const ConnectionString& text, ConnectionForm& form)
{
    // Both ways to return false come before the first assignment, so the form is then left as it
    // was.
    const QString format = formatOf(text);
    // SharePoint lists have no kind here.
    if (text.contains(QStringLiteral("WSS")))
        return false;
    if (format == TextFormat)
        form.kind = TextFolderKind;
    else if (format.startsWith(QLatin1String("excel")))
        form.kind = ExcelKind;
    else if (format.isEmpty())
        form.kind = AccessKind;
    else
        return false;
    form.file = text.value(QStringLiteral("Data Source"));
    form.password = text.value(AccessPassword);
    return true;
}

QString FileTexts::writeForm(const ConnectionForm& form, ConnectionString text)
{
    // Must be taken before a template fills the text, as the choices below depend on whether it
    // came in empty.
    const bool edited = !text.isEmpty();
    if (form.kind == TextFolderKind) {
        if (!edited)
            text = templateText(ConnectionKind::TextFile);
    } else {
        // Another file family (.xls against .xlsx, .mdb against .accdb) takes its own template's provider and format.
        const int code = templateOf(form.kind, form.file);
        // Changing book.xls to book.xlsx moves from Excel97 to Excel2007: an edited text then
        // takes the template's Provider and Extended Properties, its own HDR setting included, and
        // keeps its other pairs. Within one family nothing is replaced. A new text takes every
        // pair of the template.
        if (!edited || templateOf(form.kind, text.value(QStringLiteral("Data Source"))) != code) {
            const ConnectionString family = templateText(code);
            for (const ConnectionString::Pair& pair : family.pairs()) {
                if (!edited || pair.key.compare(QLatin1String("Provider"), Qt::CaseInsensitive) == 0
                    || pair.key.compare(ExtendedProperties, Qt::CaseInsensitive) == 0)
                    text.set(pair.key, pair.value, pair.quote);
            }
        }
    }
    // Comes after the template and the family test: the first could bring its own Data Source, and
    // the second needs the old one to compare with.
    text.set(QStringLiteral("Data Source"), form.file);
    if (form.kind == AccessKind)
        text.set(AccessPassword, form.password);
    return text.toString();
}

} // namespace sources::files
