#pragma once

#include <QString>
#include <QStringList>

// Starting further editor processes from a Windows-style command line text: the program,
// then its arguments, quoted by the Windows rules. The text is split here and handed to the
// new process as an argument vector; it never passes through a shell.
namespace process {

// Splits a command line as CommandLineToArgvW does. The first token is the program: up to the
// next double quote when it starts with one, else up to the first blank or tab, with
// backslashes taken literally. The arguments after it are separated by blanks and tabs outside
// quotes; 2n backslashes before a quote give n backslashes and the quote opens or closes
// quoting, 2n+1 give n backslashes and a literal quote, other backslashes are literal, and
// within quotes a doubled quote gives a literal quote (and ends the quoted part).
QStringList parseWindowsCommandLine(const QString &commandLine);

// Starts the command line as a new process with the current environment and folder and does
// not wait for it. An unquoted program path holding blanks is found as Windows finds it: the
// shortest blank-separated prefix that names an executable file. A failure is ignored.
void startInstance(const QString &commandLine);

// Starts program with exactly these arguments, one argv entry each, with the current
// environment and folder, and does not wait for it. Nothing is parsed or quoted: a file name
// holding quotes, backslashes, blanks or a leading '-' arrives as it was given. A failure is
// ignored.
void startProgram(const QString &program, const QStringList &arguments);

// The entry point's argument without one pair of enclosing double quotes.
QString stripEnclosingQuotes(const QString &arg);

} // namespace process
