#pragma once
// Passwords come from the terminal without echo, or line by line from standard input
// when that is no terminal; never from the command line, where the process list shows them.

#include <optional>
#include <string>

// Reads one password; prompt goes to standard error and only on a terminal. Nothing when
// input ended or a stop signal arrived (the terminal's echo is restored in every case).
std::optional<std::string> ReadPassword(const std::string& prompt);

// Empty when password is one the board can store, else the reason, as one sentence.
std::string PasswordProblem(const std::string& password);

// ReadPassword, then PasswordProblem; on any failure a message is printed on standard
// error and nothing is returned.
std::optional<std::string> AskPassword(const std::string& prompt);

// True when passwords are typed at a terminal (and can be asked twice).
bool PasswordFromTerminal();
