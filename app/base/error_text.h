#pragma once
// What a caught failure says, for a notice or a log line.
#include <QString>
#include <exception>

namespace plumwick {

// The message of the exception in `e`; "Unknown error" for one that is no
// std::exception.
QString errorText(const std::exception_ptr& e);

}  // namespace plumwick
