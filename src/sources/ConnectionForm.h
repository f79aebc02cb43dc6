#pragma once

#include <QString>

namespace sources {

// The connection wizard's view of a connection text: one kind of source and the values of the fields it shows. The
// provider of the kind reads the form from its texts and writes its texts from the form (ProviderRegistry finds it).
struct ConnectionForm {
    // The fields, as bits.
    enum Field : int {
        Server = 1,  // the name of a data source, for a kind whose kind says so
        Port = 2,
        Database = 4,
        User = 8,
        Password = 16,
        File = 32,  // a folder, for a kind whose kind says so
    };

    // One kind of source the wizard offers.
    struct Kind {
        QString id;    // the provider's name for the kind
        QString name;  // shown; empty where the program's own texts name the kind (a folder of files, a data source)
        int fields = 0;
        QString fileFilter;            // what the file picker offers
        bool fileIsFolder = false;
        bool serverIsDataSource = false;  // the server field names an ODBC data source
        // The values go to a driver through the ODBC driver manager, and drivers do not read ";" or braces alike.
        bool viaDriverManager = false;
    };

    QString kind;
    QString server, port, database, user, password, file;
};

} // namespace sources
