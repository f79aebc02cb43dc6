#pragma once

#include <QStringList>

namespace sources {

// The drivers of a database with a provider of its own that the driver manager would load for it, which the provider
// of the driver manager's texts hands over to that provider (ProviderRegistry): known by words that their registered
// names, or the file names of their libraries, hold (in lower case).
struct DriverWords {
    QStringList names;
    QStringList libraries;
};

} // namespace sources
