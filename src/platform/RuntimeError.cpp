/*
 * Builds the text of what() once, as "description (number)", so that the pointer what() returns
 * stays valid as long as the error does.
 */
#include "platform/RuntimeError.h"

namespace platform {

// The text is made from m_description because the parameter has already been moved from; m_what
// must therefore stay declared after m_description and m_number.
RuntimeError::RuntimeError(int number, QString description, QString source)
    : m_number(number)
    , m_description(std::move(description))
    , m_source(std::move(source))
    , m_what(QStringLiteral("%1 (%2)").arg(m_description).arg(m_number).toStdString())
{
}

} // namespace platform
