#pragma once

#include <QString>

#include <stdexcept>

// An error raised inside a handler: it ends the handler and its text is shown in the standard
// error box, after which the window carries on.
class AppError : public std::runtime_error {
public:
    explicit AppError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// The user's Cancel at a prompt: ends the command without any message.
class SilentAbort final : public std::exception {
public:
    const char *what() const noexcept override { return "aborted"; }
};
