/*
 * Holds the fixed table of connection kinds, each with a code, a template of its connection text
 * and a flag that says whether it is offered. all() builds the table on first use, find() looks a
 * kind up by its code, and offered() copies out the flagged ones. Nothing changes the table
 * afterwards, so references and pointers into it stay valid until the program's statics are
 * destroyed.
 */
#include "sources/ConnectionKinds.h"

namespace sources {

const QList<ConnectionKind>& ConnectionKinds::all()
{
    // The words that begin with SET_ mark the places for the user's values. One may occur twice,
    // as SET_DATABASE does in the MySql53 row, so every occurrence has to be replaced. The Oracle
    // row has no SET_SERVER: its Data Source takes SET_DATABASE. Extended Properties stands in
    // quotes because its own ";" would otherwise end the property. Rows with an empty second
    // value, such as TextFile, carry no name of their own here.
    static const QList<ConnectionKind> kinds = {
        {ConnectionKind::Other, QString(), QString(), true},
        {ConnectionKind::TextFile, QString(),
         QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=SET_TXT_FILE_FOLDER;Extended Properties=\"text;HDR=Yes;FMT=Delimited\""),
         true},
        {ConnectionKind::Access97, QStringLiteral("Microsoft Access 97-2003 (*.mdb)"),
         QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=SET_DATA_SOURCE;Jet OLEDB:Database Password=SET_PASSWORD"),
         true},
        {ConnectionKind::Access2007, QStringLiteral("Microsoft Access 2007-2010 (*.accdb)"),
         QStringLiteral("Provider=Microsoft.ACE.OLEDB.12.0;Data Source=SET_DATA_SOURCE;Jet OLEDB:Database Password=SET_PASSWORD"),
         true},
        {ConnectionKind::Excel97, QStringLiteral("Microsoft Excel 97-2003 (*.xls)"),
         QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=SET_DATA_SOURCE;Extended Properties=\"Excel 8.0;HDR=Yes;IMEX=1\""),
         true},
        {ConnectionKind::Excel2007, QStringLiteral("Microsoft Excel 2007-2013 (*.xlsx)"),
         QStringLiteral("Provider=Microsoft.ACE.OLEDB.12.0;Data Source=SET_DATA_SOURCE;Extended Properties=\"Excel 12.0 Xml;HDR=YES\""),
         true},
        {ConnectionKind::SqlServer2000, QStringLiteral("Microsoft SQL Server 2000"),
         QStringLiteral("Provider=SQLOLEDB.1;Password=SET_PASSWORD;Persist Security Info=True;User ID=SET_USER;Initial Catalog=SET_DATABASE;Data Source=SET_SERVER"),
         true},
        {ConnectionKind::SqlServer2005, QStringLiteral("Microsoft SQL Server 2005-2012"),
         QStringLiteral("Provider=SQLNCLI10.1;Password=SET_PASSWORD;Persist Security Info=True;User ID=SET_USER;Initial Catalog=SET_DATABASE;Data Source=SET_SERVER"),
         true},
        {ConnectionKind::MySql351, QStringLiteral("MySQL (ODBC 3.51)"),
         QStringLiteral("Provider=MSDASQL.1;Persist Security Info=False;Extended Properties='Driver={MySQL ODBC 3.51 Driver};Server=SET_SERVER;Port=3306;Database=SET_DATABASE;User=SET_USER;Password=SET_PASSWORD;Option=3'"),
         true},
        {ConnectionKind::MySql53, QStringLiteral("MySQL (ODBC 5.3)"),
         QStringLiteral("Provider=MSDASQL;Password=SET_PASSWORD;Persist Security Info=True;User ID=SET_USER;Extended Properties='Driver={MySQL ODBC 5.3 ANSI Driver};Server=SET_SERVER;Database=SET_DATABASE;User=SET_USER;Option=3';Initial Catalog=SET_DATABASE"),
         true},
        {ConnectionKind::AnalysisServices, QString(), QStringLiteral("Provider=MSOLAP;Data Source=SET_SERVER;Initial Catalog=SET_DATABASE"), false},
        {ConnectionKind::Oracle, QStringLiteral("Oracle"),
         QStringLiteral("Provider=OraOLEDB.Oracle;Data Source=SET_DATABASE;User Id=SET_USER;Password=SET_PASSWORD"),
         true},
        {ConnectionKind::SharePointList, QString(),
         QStringLiteral("Provider=Microsoft.ACE.OLEDB.12.0;WSS;IMEX=1;RetrieveIds=Yes;DATABASE=SET_URL;LIST={SET_LIST_GUID}"),
         false},
    };
    return kinds;
}

// Gives nullptr for a code the table does not hold, so callers must test the result. The pointer
// leads into the shared table and must not be deleted. Kinds that are not offered are found as
// well.
const ConnectionKind* ConnectionKinds::find(int code)
{
    // The loop variable has to be a reference: the address of a copy would dangle once the
    // function returns.
    for (const ConnectionKind& k : all()) {
        if (k.code == code)
            return &k;
    }
    return nullptr;
}

// Returns a list of its own in the table's order, which the caller may change without touching the
// table. Of the 13 rows 11 pass; AnalysisServices and SharePointList are left out by their flag.
QList<ConnectionKind> ConnectionKinds::offered()
{
    QList<ConnectionKind> list;
    for (const ConnectionKind& k : all()) {
        if (k.offered)
            list.append(k);
    }
    return list;
}

QString ConnectionKinds::referenceAddress() { return QStringLiteral("https://www.connectionstrings.com/"); }

} // namespace sources
