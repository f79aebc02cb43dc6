#pragma once

#include <QString>

#include <exception>
#include <string>

namespace platform {

// A run-time error as the program reports it: a number, a description and where it was raised.
// Thrown where the program raises an error and caught where it traps one.
class RuntimeError : public std::exception {
public:
    // Error numbers the program gives a meaning to.
    enum Number : int {
        InvalidProcedureCall = 5,
        Overflow = 6,
        SubscriptOutOfRange = 9,
        TypeMismatch = 13,
        FileNotFound = 53,
        FileAlreadyOpen = 55,
        FileAlreadyExists = 58,
        PermissionDenied = 70,
        PathFileAccessError = 75,
        PathNotFound = 76,
        ObjectRequired = 424,
        ResourceNotFound = 326,
        InterfaceNotSupported = 430,
    };

    RuntimeError(int number, QString description, QString source = QString());

    int number() const noexcept { return m_number; }
    const QString& description() const noexcept { return m_description; }
    const QString& source() const noexcept { return m_source; }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    int m_number;
    QString m_description;
    QString m_source;
    std::string m_what;
};

} // namespace platform
