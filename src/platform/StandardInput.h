#pragma once

// The program reads nothing from its standard input, and no library it loads may either: a database client asked
// by a server for a password (MariaDB's "dialog" login) would read a terminal or a launcher's pipe, and wait there
// with no limit that Cancel or a time limit could reach.
namespace platform::StandardInput {

// Points the process's standard input at the null device, where every read ends at once. The program calls it first
// thing, so that it holds for the program's whole life. Returns false when the null device could not be opened.
bool useNullDevice();

} // namespace platform::StandardInput
