#pragma once

// A file that could not be read or written. what() holds the message for the error box in UTF-8,
// naming the file and the system's reason.

#include <QString>

#include <stdexcept>

class EFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    explicit EFileError(const QString& message)
        : std::runtime_error(message.toStdString())
    {
    }
};
