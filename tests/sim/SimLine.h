#pragma once
// Test helpers: a private port directory and a plain raw terminal handle that speaks
// frames, without any of the console's code.

#include <chrono>
#include <string>
#include <vector>

// Points VORELDRV_PORT_DIR at a fresh temporary directory for the life of the object.
class TScopedPortDir {
public:
    TScopedPortDir();
    ~TScopedPortDir();
    const std::string& Path() const { return Dir; }

private:
    std::string Dir;
};

class TLine {
public:
    explicit TLine(const std::string& path);  // opens raw, non-blocking
    ~TLine();
    bool IsOpen() const { return Fd >= 0; }
    int Handle() const { return Fd; }

    bool SendRaw(const std::string& bytes);
    bool Send(const std::string& body) ;  // framed with its checksum
    // Everything that arrives until a carriage return (or until timeout).
    std::string ReadReply(std::chrono::milliseconds timeout = std::chrono::milliseconds(1000));
    // Everything that arrives within the given time.
    std::string ReadFor(std::chrono::milliseconds time);
    // Send, then the reply.
    std::string Ask(const std::string& body, std::chrono::milliseconds timeout = std::chrono::milliseconds(1000));

private:
    int Fd = -1;
};

// The body's fields between the lead character and the checksum, split at commas;
// a trailing comma does not add an empty field.
std::vector<std::string> ReplyFields(const std::string& frame);
