#include "passwordinput.h"

#include "adminerror.h"
#include "adminmessages.h"

#include <QStringDecoder>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

// The signals that end the tool at a prompt (Ctrl+C, Ctrl+\, a closed
// terminal, kill). A signal handler can reach only static data, so the mode to
// put back lives here while the echo is off.
constexpr int endingSignals[] = { SIGINT, SIGQUIT, SIGHUP, SIGTERM };
termios terminalModeToRestore {};

extern "C" void restoreTerminalAndDie(int signal)
{
    tcsetattr(STDIN_FILENO, TCSANOW, &terminalModeToRestore);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Turns the terminal's echo off for its lifetime; the line feed still echoes.
// A signal that ends the tool meanwhile turns the echo back on first, so the
// user's shell is not left typing blind.
class EchoOff
{
public:
    EchoOff()
    {
        if (tcgetattr(STDIN_FILENO, &m_saved) != 0)
            throw AdminError(AdminMessages::echoNotOff());
        terminalModeToRestore = m_saved;
        struct sigaction restoring = {};
        restoring.sa_handler = restoreTerminalAndDie;
        sigemptyset(&restoring.sa_mask);
        for (std::size_t i = 0; i < std::size(endingSignals); ++i) {
            sigaction(endingSignals[i], nullptr, &m_previous[i]);
            // A signal ignored by the caller (nohup, a background job) stays ignored.
            if (m_previous[i].sa_handler != SIG_IGN)
                sigaction(endingSignals[i], &restoring, nullptr);
        }
        termios quiet = m_saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        quiet.c_lflag |= ECHONL;
        if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) != 0) {
            restoreHandlers();
            throw AdminError(AdminMessages::echoNotOff());
        }
    }
    ~EchoOff()
    {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &m_saved);
        restoreHandlers();
    }
    EchoOff(const EchoOff &) = delete;
    EchoOff &operator=(const EchoOff &) = delete;

private:
    void restoreHandlers()
    {
        for (std::size_t i = 0; i < std::size(endingSignals); ++i)
            sigaction(endingSignals[i], &m_previous[i], nullptr);
    }

    termios m_saved {};
    struct sigaction m_previous[std::size(endingSignals)] {};
};

} // namespace

bool PasswordInput::isTerminal()
{
    return isatty(STDIN_FILENO) == 1;
}

QString PasswordInput::read(const QString &prompt) const
{
    if (!isTerminal())
        return readLine(QString());
    const EchoOff echoOff;
    return readLine(prompt);
}

QString PasswordInput::readConfirmed(
    const QString &prompt, const QString &repeatPrompt, Repeat repeat) const
{
    if (!isTerminal())
        return readLine(QString());
    const EchoOff echoOff;
    const QString first = readLine(prompt);
    if (first.isEmpty() && repeat == Repeat::UnlessEmpty)
        return first;
    if (readLine(repeatPrompt) != first)
        throw AdminError(AdminMessages::passwordsDiffer());
    return first;
}

QString PasswordInput::readLine(const QString &prompt) const
{
    if (!prompt.isEmpty()) {
        // The prompt goes to stderr so that stdout stays free for output.
        std::fputs(prompt.toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
    }
    // Read up to the line feed, but never more than the limit: a file without
    // line feeds (or /dev/zero) must not be read whole.
    std::string line;
    bool ended = true;
    for (int c; (c = std::cin.get()) != std::char_traits<char>::eof();) {
        ended = false;
        if (c == '\n')
            break;
        if (line.size() == maxBytes)
            throw AdminError(AdminMessages::passwordTooLong(maxBytes));
        line.push_back(char(c));
    }
    if (ended)
        throw InputEnded(AdminMessages::noInput());
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    // Bytes of another encoding (a GBK file) would be stored as U+FFFD.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString password = utf8(QByteArrayView(line.data(), qsizetype(line.size())));
    if (utf8.hasError())
        throw AdminError(AdminMessages::passwordNotUtf8());
    for (const QChar c : password) {
        if (c.category() == QChar::Other_Control)
            throw AdminError(AdminMessages::controlCharacterInPassword());
    }
    return password;
}
