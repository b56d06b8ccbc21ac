#pragma once

#include "adminerror.h"

#include <QString>
#include <cstddef>

// Reads a password: from the terminal without echo, or, when standard input is
// not a terminal, one line of it. The line feed and one carriage return before
// it (a line written on Windows) are removed; any other control character is
// refused, since the password could then never be typed again. The line must
// be UTF-8 and at most maxBytes long.
class PasswordInput
{
public:
    static constexpr std::size_t maxBytes = 4096;

    // Thrown at the end of the input.
    class InputEnded : public AdminError
    {
    public:
        using AdminError::AdminError;
    };

    // When the repeat is asked for: always, or only after a first answer that is not empty.
    enum class Repeat { Always, UnlessEmpty };

    static bool isTerminal();

    // Throws InputEnded at the end of the input, AdminError when the echo cannot
    // be turned off or the password holds a control character.
    QString read(const QString &prompt) const;
    // On a terminal asks twice and throws AdminError when the answers differ.
    QString readConfirmed(
        const QString &prompt, const QString &repeatPrompt, Repeat repeat = Repeat::Always) const;

private:
    QString readLine(const QString &prompt) const;
};
